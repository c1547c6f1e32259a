/*
 * Shows the playlist as rows of equal height and turns scroll, mouse and key input into scrolling
 * or into calls on Model. The list is fetched through Site.List at each use, so it may be absent
 * at any moment. Model tells which entry or bookmark a row stands for, and TopRow decides which
 * rows are in view. TopRow is set through SetTopRow, which keeps it in range and the scroll bar in
 * step; after a change of row count, row height or window height it has to run again, even with
 * the same value.
 */
#include "PlayGrid.h"

#include "CmdC.h"
#include "CoreServices.h"
#include "MainRules.h"
#include "SysUtils.h"

#include <algorithm>

using namespace classlib;

// Model gets a function, not the list itself, because Site is still empty here and is filled in
// after construction.
TPlayGrid::TPlayGrid() : Model([this] { return List(); }) {
  SetColor(clRed);
  SetDoubleBuffered(true);
  const int last = PrefsOrNone().ReadInteger("Last.PlayListIdx");
  Model.CursorRow = Model.CursorEntry = last;
  SetMessageHandler(WM_VSCROLL, &TPlayGrid::WMVScroll);
  SetMessageHandler(WM_MOUSEWHEEL, &TPlayGrid::WMMouseWheel);
  LoadFont();
  if (Core && Core->ModelManager) {
    Core->ModelManager->Subscribe("PlayList", MakeHandler<&TPlayGrid::PlayListChanged>(this));
    // Remembered so that the destructor takes back a subscription that was really made; Core is
    // tested again there because it may be gone by then.
    subscribed_ = true;
  }
  HomeCursor();
}

TPlayGrid::~TPlayGrid() {
  if (subscribed_ && Core && Core->ModelManager)
    Core->ModelManager->Unsubscribe("PlayList", MakeHandler<&TPlayGrid::PlayListChanged>(this));
}

void TPlayGrid::CreateParams(TCreateParams& params) const {
  TWinControl::CreateParams(params);
  params.Style |= WS_VSCROLL;
}

void TPlayGrid::SetShowBookmarks(bool show) {
  if (show == Model.ShowBookmarks) return;
  Model.ShowBookmarks = show;
  Refresh();
}

void TPlayGrid::Refresh() {
  // Done before the early return, so a negative cursor entry becomes 0 even while the list is
  // missing or being updated.
  if (Model.CursorEntry < 0) Model.CursorEntry = 0;
  TPlayListBase* list = List();
  // While UpdateCount is above zero the rows are left as they are, so whoever ends the update has
  // to cause another refresh.
  if (!list || list->UpdateCount > 0) return;
  const int rows = Model.RowCount();
  SetVisible(rows > 0);
  if (const TPlayEntry* current = list->CurrentEntry(); current && Site.ShowMarks) Site.ShowMarks(*current);
  // The same value is set again to fit it to the new row count: with 10 rows in view, TopRow 40
  // becomes 20 when the list shrinks to 30 rows.
  SetTopRow(TopRow);
  Invalidate();
}

void TPlayGrid::HomeCursor() {
  Model.HomeCursor();
  Invalidate();
}

void TPlayGrid::PlaySelected() { Model.PlaySelected(); }

void TPlayGrid::DeleteSelected() {
  Model.DeleteSelected();
  Invalidate();
}

void TPlayGrid::MoveSelectedUp() {
  Model.MoveSelectedUp();
  Invalidate();
}

void TPlayGrid::MoveSelectedDown() {
  Model.MoveSelectedDown();
  Invalidate();
}

void TPlayGrid::SelectPrevious() {
  if (Model.SelectPrevious()) Invalidate();
}

void TPlayGrid::SelectNext() {
  if (Model.SelectNext()) Invalidate();
}

void TPlayGrid::ClearSelection() {
  Model.ClearSelection();
  Invalidate();
}

void TPlayGrid::ScrollToEntry(int index) {
  const bool open = Site.MediaOpen && Site.MediaOpen();
  const bool centered = PrefsOrNone().ReadBool("PlayList.Centered");
  // The model decides whether scrolling is needed; without a value the view stays where it is.
  if (const std::optional<int> top = Model.ScrollTopFor(index, TopRow, LastVisibleRow(), centered, open)) SetTopRow(*top);
}

void TPlayGrid::MoveRowTo(int row) {
  if (row < 0 || row >= Model.RowCount()) return;
  Model.CursorRow = row;
  // A row above the view becomes the top one, a row below it the last full one: with 10 visible
  // rows, row 12 gives 12 - 10 + 1 = 3, so rows 3 to 12 show.
  if (row < TopRow) SetTopRow(row);
  else if (row > LastVisibleRow()) SetTopRow(row - VisibleRows() + 1);
  Repaint();
}

void TPlayGrid::LoadFont() {
  TFont font = Font();
  if (Core && Core->FontHelper) Core->FontHelper->LoadFont(font, "PlayList.Font");
  SetFont(font);
  // Points to pixels at 72 points per inch, plus 5 pixels of space. Size 8 at 96 pixels per inch
  // gives 768 / 72 = 10, rounded down, and so a height of 15.
  DefaultRowHeight = font.Size() * ScreenPixelsPerInch() / 72 + 5;
  const TXMLPrefs prefs = PrefsOrNone();
  ShowNumbers = prefs.ReadBool("PlayList.ShowNumbers");
  ShowDuration = prefs.ReadBool("PlayList.ShowDuration");
  // The new row height changes how many rows fit, so the top row and the scroll bar's page are
  // worked out again.
  SetTopRow(TopRow);
  Invalidate();
}

void TPlayGrid::LoadColors() {
  const TXMLPrefs prefs = PrefsOrNone();
  if (prefs.ReadBool("PlayList.UseSkinColor") && Site.SkinPixel) {
    SetColor(Site.SkinPixel(773, 109));
    TextColor = Site.SkinPixel(771, 104);
    CurrentColor = Site.SkinPixel(762, 104);
    // The colour of a skin package goes before the skin's own pixel.
    const std::optional<TColor> package = Site.PackageSelectionColor ? Site.PackageSelectionColor() : std::nullopt;
    SelectionColor = package ? *package : Site.SkinPixel(773, 107);
  } else {
    // A text that names no colour keeps the colour.
    if (const std::optional<TColor> c = ColorFromText(prefs.ReadString("PlayList.SelectionColor"))) SelectionColor = *c;
    if (const std::optional<TColor> c = ColorFromText(prefs.ReadString("PlayList.BackgroundColor"))) SetColor(*c);
    TextColor = prefs.ReadInteger("PlayList.Font.Color");
    CurrentColor = clWhite;
  }
  Invalidate();
}

bool TPlayGrid::IsMouseOver() {
  if (!Visible() || !HandleAllocated() || !IsWindowVisible(Handle())) return false;
  RECT r{};
  GetWindowRect(Handle(), &r);
  POINT p{};
  GetCursorPos(&p);
  return PtInRect(&r, p) != FALSE;
}

// Counts full rows: a height of 100 with rows of 15 gives 6, though Paint also draws the cut-off
// seventh. Both lower limits matter: one prevents a division by zero, the other keeps paging from
// standing still in a tiny window.
int TPlayGrid::VisibleRows() const { return std::max(1, ClientHeight() / std::max(1, DefaultRowHeight)); }

int TPlayGrid::RowAt(int y) const {
  // Needed because division rounds towards zero: y = -5 would otherwise hit the top row.
  if (y < 0) return -1;
  const int row = TopRow + y / std::max(1, DefaultRowHeight);
  return row < Model.RowCount() ? row : -1;
}

void TPlayGrid::SetTopRow(int top) {
  // The highest top row still fills the view: 30 rows with 8 visible allow 0 to 22, and a list
  // shorter than the view allows just 0. Callers may therefore pass values out of range.
  const int highest = std::max(0, Model.RowCount() - VisibleRows());
  TopRow = std::clamp(top, 0, highest);
  UpdateScrollBar();
  Invalidate();
}

void TPlayGrid::UpdateScrollBar() {
  // The constructor gets here through LoadFont, before there is a window.
  if (!HandleAllocated()) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The range includes its end, hence the count less one. With the page size Windows then stops
  // the thumb at 29 - 8 + 1 = 22 for 30 rows, the same limit as in SetTopRow.
  si.nMax = std::max(0, Model.RowCount() - 1);
  si.nPage = static_cast<UINT>(VisibleRows());
  si.nPos = TopRow;
  SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
}

void TPlayGrid::WMVScroll(TMessage& m) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  // The message carries just 16 bits of the thumb position, so the full value is asked of the
  // scroll bar.
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(Handle(), SB_VERT, &si);
  int top = TopRow;
  switch (LOWORD(m.WParam)) {
  case SB_LINEUP: --top; break;
  case SB_LINEDOWN: ++top; break;
  case SB_PAGEUP: top -= VisibleRows(); break;
  case SB_PAGEDOWN: top += VisibleRows(); break;
  case SB_THUMBTRACK:
  case SB_THUMBPOSITION: top = si.nTrackPos; break;
  case SB_TOP: top = 0; break;
  // One past the last row is fine here, as SetTopRow cuts it back to the last full page.
  case SB_BOTTOM: top = Model.RowCount(); break;
  default: break;
  }
  SetTopRow(top);
  m.Result = 0;
}

void TPlayGrid::WMMouseWheel(TMessage& m) {
  // Windows may send the wheel to the focused window, not to the one under the pointer, so the
  // pointer's place decides who scrolls.
  if (!IsMouseOver()) {
    if (Site.ForwardWheel) Site.ForwardWheel(m);
    return;
  }
  // The wheel's distance is signed: the high word 0xFF88 has to become -120, not 65416.
  SetTopRow(Model.WheelTop(TopRow, LastVisibleRow(), static_cast<short>(HIWORD(m.WParam))));
  m.Result = 0;
}

void TPlayGrid::Resize() {
  TWinControl::Resize();
  // A higher window may leave room below the last row: at top row 22 of 30, growing from 8 to 12
  // visible rows moves the top to 18.
  SetTopRow(TopRow);
}

void TPlayGrid::Paint() {
  const int rows = Model.RowCount();
  const int width = ClientWidth();
  for (int r = TopRow, y = 0; r < rows && y < ClientHeight(); ++r, y += DefaultRowHeight)
    DrawCell(r, Bounds(0, y, width, DefaultRowHeight));
  TWinControl::Paint();
}

// Takes the duration from the entry, else from the "Dur" attribute of its cache node, else from
// the probe, and writes the result to the node. An unknown duration is stored as -1 too, so the
// file is not probed again while that attribute stays. This runs during painting, so a slow probe
// holds up the drawing.
std::int64_t TPlayGrid::EntryDuration(TPlayEntry& entry) {
  TPlayListBase* list = List();
  TXMLNode* node = list && list->CacheNode ? list->CacheNode(entry.FileName, true) : nullptr;
  if (entry.Duration == -1) {
    const std::string cached = node ? node->GetAttr("Dur") : std::string();
    if (!cached.empty()) entry.Duration = StrToIntDef(cached, -1);
    else entry.Duration = Site.ProbeDuration ? Site.ProbeDuration(entry.FileName) : -1;
  }
  if (node) node->SetAttr("Dur", std::to_string(entry.Duration));
  return entry.Duration;
}

void TPlayGrid::DrawCell(int row, const TRect& cell) {
  TPlayListBase* list = List();
  if (!list) return;
  const TGridCell at = Model.Cell(row);
  // Past the end (even of an empty list) only the background shows.
  if (at.Entry < 0 || at.Entry >= list->Count()) return;
  TPlayEntry& entry = *list->Entries[at.Entry];
  const TRect r{cell.Left - 1, cell.Top - 1, cell.Right, cell.Bottom};
  const int L = r.Left, T = r.Top, R = r.Right;
  TCanvas& canvas = Canvas();
  // Font and brush are set anew for each cell, because the previous one may have left them bold or
  // in other colours.
  canvas.Font = Font();
  canvas.Font.Color = TextColor;
  canvas.Brush.Color = Color();
  canvas.Brush.Style = bsSolid;
  // Silver marks the current entry while no file is open. The test is on the entry, so its
  // bookmark rows take the same colour.
  if (at.Entry == list->GetCurrentIndex()) {
    canvas.Font.Color = clSilver;
    if (Site.CurrentFileName && !Site.CurrentFileName().empty()) {
      canvas.Font.Color = CurrentColor;
      if (list->IsRepeatOne())
        if (const std::optional<TColor> c = ColorFromText(PrefsOrNone().ReadString("PlayList.RepeatFileColor")))
          canvas.Font.Color = *c;
    }
  }
  const bool selected = at.Bookmark < 0 ? entry.Selected
                                        : at.Bookmark < entry.BookmarkCount() && entry.Bookmarks[at.Bookmark].Selected;
  if (selected) canvas.Brush.Color = SelectionColor;
  canvas.FillRect(r);
  auto boldBlank = [&] {
    canvas.Font.Style |= fsBold;
    canvas.TextOut(R - 1, T + 1, " ");
  };
  if (at.Bookmark >= 0) {
    if (Site.DrawSkin) Site.DrawSkin(canvas, Bounds(652, 91, 11, 11), L + 19, T + 2);
    const int k = at.Bookmark;
    // One digit is set further right than two, which lines up the units; from the hundredth
    // bookmark on no number is drawn.
    if (k < 9) canvas.TextOut(L + 7, T, std::to_string(k + 1));
    else if (k < 99) canvas.TextOut(L + 1, T, std::to_string(k + 1));
    canvas.TextOut(L + 32, T, AnsiToUtf8(entry.Bookmarks[k].Name));
    boldBlank();
    return;
  }
  canvas.TextOut(L, T + 1, AnsiToUtf8(GridEntryText(at.Entry, list->Count(), entry.Name, ShowNumbers)));
  if (!ShowDuration) {
    boldBlank();
    return;
  }
  // Bold has to be set before the text is measured, or the width would be that of the normal font.
  // The nine blanks count in the width and keep the digits away from the right edge.
  canvas.Font.Style |= fsBold;
  const std::string text = DurationText(EntryDuration(entry)) + std::string(9, ' ');
  canvas.TextOut(R - canvas.TextWidth(text) - 20, T + 1, text);
}

void TPlayGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseDown(button, shift, x, y);
  // A click below the rows reaches the model as row -1.
  if (Model.MouseDown(RowAt(y), button, shift)) Invalidate();
}

void TPlayGrid::MouseMove(TShiftState shift, int x, int y) {
  TWinControl::MouseMove(shift, x, y);
  if (Model.MouseMove(RowAt(y))) Invalidate();
}

void TPlayGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseUp(button, shift, x, y);
  // The model handles the release before the menu opens.
  Model.MouseUp(RowAt(y));
  Invalidate();
  if (button == mbRight && Site.ContextMenu) Site.ContextMenu();
}

void TPlayGrid::DblClick() {
  TWinControl::DblClick();
  Model.DblClick();
  Invalidate();
}

void TPlayGrid::KeyDown(WORD& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  const bool panel = Site.PanelVisible && Site.PanelVisible();
  // Paging needs the panel shown and the grid focused, and is left out when the key's command is
  // bound to that very key. Without a command centre the name stays empty and the grid pages.
  if (panel && Focused() && (key == VK_NEXT || key == VK_PRIOR)) {
    std::string bound;
    if (CommandCenter) bound = CommandCenter->GetKey(CommandCenter->FindCommand(TCommandCenter::KeyToText(key, shift), ""));
    if (key == VK_NEXT && bound != "PageDown") SetTopRow(TopRow + VisibleRows());
    if (key == VK_PRIOR && bound != "PageUp") SetTopRow(TopRow - VisibleRows());
  }
  // The arrows do not move the selection here; the view just follows the first selected entry.
  if (key == VK_UP || key == VK_DOWN) ScrollToEntry(Model.FirstSelected());
}
