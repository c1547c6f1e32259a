/*
 * Shows name and value pairs in a two-column grid and copies the selected cell to the clipboard.
 * SetInfo splits the text and feeds AddRow, which keeps a blank row at the end that SetInfo
 * finally trims. The grid calls back into DrawCell for its colours, and a right click selects a
 * row and opens the menu that leads to CopyClick.
 */
#include "Info.h"

#include "CoreServices.h"
#include "ToolRules.h"
#include "Utf8.h"
#include "WinUtils.h"

#include <cstring>

using namespace classlib;

TfrInfo::TfrInfo() {
  frInfo = this;
  // The form must see Escape and Enter before the focused grid or button does, or they would not
  // close the window from there.
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  SetClientSize(383, 344);
  sgInfo.SetParent(this);
  sgInfo.SetBounds(4, 4, 375, 300);
  sgInfo.SetAnchors(akLeft | akTop | akRight | akBottom);
  sgInfo.SetColCount(2);
  sgInfo.SetFixedCols(1);
  sgInfo.SetFixedRows(0);
  sgInfo.SetRowCount(1);
  sgInfo.GridLines = false;
  sgInfo.SetColor(clBtnFace);
  sgInfo.OnDrawCell = [this](TObject*, int col, int row, const TRect& rect, TGridDrawState state) {
    DrawCell(col, row, rect, state);
  };
  sgInfo.OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (button != mbRight) return;
    // The cell under the cursor becomes the selection before the menu opens.
    int col = 0, row = 0;
    if (sgInfo.MouseToCell(x, y, col, row)) sgInfo.SetRow(row);
    const TPoint at = sgInfo.ClientToScreen({x, y});
    sgPopupMenu.Popup(at.X, at.Y);
  };
  sgPopupMenu.Items.Add("Копировать", [this](TObject*) { CopyClick(); });
  btOk.SetParent(this);
  btOk.SetCaption("OK");
  btOk.SetBounds(0, 312, 75, 25);
  btOk.SetAnchors(akLeft | akBottom);
  btOk.OnClick = [this](TObject*) { SetModalResult(mrOk); };
  OnResize = [this](TObject*) { Resized(); };
  OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_ESCAPE || key == VK_RETURN) {
      key = 0;
      SetModalResult(mrOk);
    }
  };

  SetCaption(LangText("Info.Caption"));
  sgInfo.SetColWidths(0, sgInfo.Width() / 3);
  sgInfo.SetColWidths(1, sgInfo.Width() - sgInfo.Width() / 3);
  sgInfo.SetDefaultRowHeight(std::abs(sgInfo.Font().Height) + 5);
  Resized();
}

TfrInfo::~TfrInfo() {
  // A window created later may have taken over the global, and its pointer must survive this
  // destructor.
  if (frInfo == this) frInfo = nullptr;
}

void TfrInfo::Resized() {
  // The value column takes what the fixed 146 pixels leave, and never a negative width: a form 400
  // wide gives it 254.
  sgInfo.SetColWidths(1, std::max(0, Width() - 146));
  btOk.SetLeft(Width() / 2 - btOk.Width() / 2);
}

// Fills the last row and appends a blank one for the next call: with one row, row 0 is written and
// the count becomes 2.
void TfrInfo::AddRow(const std::string& name, const std::string& value) {
  const int row = sgInfo.RowCount() - 1;
  sgInfo.SetCells(0, row, name);
  sgInfo.SetCells(1, row, value);
  sgInfo.SetRowCount(row + 2);
}

void TfrInfo::SetInfo(const std::string& text) {
  sgInfo.SetRowCount(1);
  sgInfo.SetCells(0, 0, "");
  sgInfo.SetCells(1, 0, "");
  for (const auto& [name, value] : tools::SplitInfo(text)) AddRow(name, value);
  // The row AddRow always leaves last; a grid keeps one row.
  sgInfo.SetRowCount(std::max(1, sgInfo.RowCount() - 1));
}

void TfrInfo::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  // A selected cell keeps what the grid itself has drawn.
  if (state & gdSelected) return;
  TCanvas& canvas = sgInfo.Canvas();
  canvas.Brush = TBrush{col == 1 ? clWhite : RGBColor(223, 223, 223), bsSolid};
  // The last pixel column and row of the cell stay unpainted, which sets neighbouring cells apart.
  canvas.FillRect({rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1});
  canvas.Brush.Style = bsClear;
  canvas.Font = sgInfo.Font();
  canvas.TextOut(rect.Left + 2, rect.Top, sgInfo.Cells(col, row));
}

std::string TfrInfo::CopyText() const {
  // The current cell is passed as a one-cell rectangle, its column and row serving as both
  // corners.
  const tools::TGridRect sel = tools::ClampCopyRect({sgInfo.Col(), sgInfo.Row(), sgInfo.Col(), sgInfo.Row()},
                                                    sgInfo.ColCount(), sgInfo.RowCount(), sgInfo.FixedCols(),
                                                    sgInfo.FixedRows());
  std::vector<std::vector<std::string>> cells;
  for (int row = 0; row < sgInfo.RowCount(); ++row) {
    std::vector<std::string> line;
    for (int col = 0; col < sgInfo.ColCount(); ++col) line.push_back(sgInfo.Cells(col, row));
    cells.push_back(std::move(line));
  }
  return tools::CopyCells(cells, sel);
}

void TfrInfo::CopyClick() {
  // The cells hold screen texts: the clipboard gets them in UTF-16.
  const std::wstring text = Utf8ToWide(CopyText());
  const classlib::TClipboardOpen clipboard(Handle());
  if (!clipboard) return;
  EmptyClipboard();
  // The clipboard needs movable memory and a terminating null: "ab" takes three characters, 6
  // bytes.
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    // On success the system owns the memory and it must not be freed here; after a failure it is
    // still ours.
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
}
