/*
 * Holds a table of strings with a width per column and one shared row height, and paints and
 * scrolls it by whole rows. The fixed rows stay at the top and topRow_ is the row drawn directly
 * under them; Paint, CellRect and MouseToCell share this mapping and must change together. Mouse,
 * keys and setters move the current cell through MoveCurrent, and scrolling goes through
 * SetTopRow. Both clamp their arguments, so callers may pass targets outside the grid.
 */
#include "Grids.h"

#include <windowsx.h>

#include <algorithm>

namespace classlib {

namespace {
// The line pixel lies right of and below a cell, outside its rectangle, so a 24-pixel row takes a
// band of 25.
constexpr int LineWidth = 1;
} // namespace

TStringGrid::TStringGrid() {
  SetColor(clWindow);
  colWidths_.assign(static_cast<std::size_t>(colCount_), defaultColWidth_);
  cells_.assign(static_cast<std::size_t>(rowCount_), std::vector<std::string>(static_cast<std::size_t>(colCount_)));
}

// At least one column stays unfixed, so a count of 1 drops fixedCols_ to 0. The vectors are
// resized before MoveCurrent because OnSelectCell may run there and read cells.
void TStringGrid::SetColCount(int count) {
  colCount_ = std::max(1, count);
  colWidths_.resize(static_cast<std::size_t>(colCount_), defaultColWidth_);
  for (auto& row : cells_) row.resize(static_cast<std::size_t>(colCount_));
  fixedCols_ = std::min(fixedCols_, colCount_ - 1);
  MoveCurrent(col_, row_);
  Invalidate();
}

void TStringGrid::SetRowCount(int count) {
  rowCount_ = std::max(1, count);
  cells_.resize(static_cast<std::size_t>(rowCount_), std::vector<std::string>(static_cast<std::size_t>(colCount_)));
  fixedRows_ = std::min(fixedRows_, rowCount_ - 1);
  MoveCurrent(col_, row_);
  SetTopRow(topRow_);
  // SetTopRow updates the scroll bar only when the top row changes, but the range also depends on
  // rowCount_.
  UpdateScrollBar();
  Invalidate();
}

void TStringGrid::SetFixedCols(int count) {
  fixedCols_ = std::clamp(count, 0, colCount_ - 1);
  MoveCurrent(col_, row_);
  Invalidate();
}

void TStringGrid::SetFixedRows(int count) {
  fixedRows_ = std::clamp(count, 0, rowCount_ - 1);
  MoveCurrent(col_, row_);
  SetTopRow(topRow_);
  Invalidate();
}

void TStringGrid::SetDefaultColWidth(int width) {
  defaultColWidth_ = std::max(0, width);
  colWidths_.assign(static_cast<std::size_t>(colCount_), defaultColWidth_);
  Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int height) {
  defaultRowHeight_ = std::max(1, height);
  UpdateScrollBar();
  Invalidate();
}

int TStringGrid::ColWidths(int col) const {
  return col >= 0 && col < colCount_ ? colWidths_[static_cast<std::size_t>(col)] : 0;
}

void TStringGrid::SetColWidths(int col, int width) {
  if (col < 0 || col >= colCount_) return;
  colWidths_[static_cast<std::size_t>(col)] = std::max(0, width);
  Invalidate();
}

std::string TStringGrid::Cells(int col, int row) const {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return {};
  return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return;
  cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = text;
  Invalidate();
}

void TStringGrid::SetCol(int col) { MoveCurrent(col, row_); }
void TStringGrid::SetRow(int row) { MoveCurrent(col_, row); }

// The fields are set and the row is scrolled into view before OnSelectCell runs, so a handler sees
// the new cell. A target that clamps to the current cell raises no event.
void TStringGrid::MoveCurrent(int col, int row) {
  col = std::clamp(col, std::min(fixedCols_, colCount_ - 1), colCount_ - 1);
  row = std::clamp(row, std::min(fixedRows_, rowCount_ - 1), rowCount_ - 1);
  if (col == col_ && row == row_) return;
  col_ = col;
  row_ = row;
  EnsureVisible(row);
  Invalidate();
  if (OnSelectCell) OnSelectCell(this);
}

// Counts whole rows below the fixed ones, at least 1 however small the client area. A height of
// 200 with one fixed row and 25-pixel bands gives (200 - 25) / 25 = 7.
int TStringGrid::VisibleRowCount() const {
  const int fixedHeight = fixedRows_ * (defaultRowHeight_ + LineWidth);
  return std::max(1, (ClientHeight() - fixedHeight) / (defaultRowHeight_ + LineWidth));
}

void TStringGrid::SetTopRow(int row) {
  // The last top row still fills the page: 20 rows with 7 visible give 13. The max keeps the
  // clamp's bounds in order when everything fits.
  const int last = std::max(fixedRows_, rowCount_ - VisibleRowCount());
  row = std::clamp(row, fixedRows_, last);
  if (row == topRow_) return;
  topRow_ = row;
  UpdateScrollBar();
  Invalidate();
}

// Scrolls no further than needed: with top row 3 and 7 visible, row 12 makes the top 6, showing
// rows 6 to 12.
void TStringGrid::EnsureVisible(int row) {
  if (row < fixedRows_) return;
  if (row < topRow_) SetTopRow(row);
  else if (row >= topRow_ + VisibleRowCount()) SetTopRow(row - VisibleRowCount() + 1);
}

int TStringGrid::ColLeft(int col) const {
  int x = 0;
  for (int c = 0; c < col; ++c) x += ColWidths(c) + LineWidth;
  return x;
}

// Rows between the fixed ones and topRow_ are scrolled away and give an empty rectangle; rows past
// the bottom edge still get one. With one fixed row, top row 5 and 25-pixel bands, row 7 starts at
// (1 + 7 - 5) * 25 = 75.
TRect TStringGrid::CellRect(int col, int row) const {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return {};
  int top = 0;
  if (row < fixedRows_) top = row * (defaultRowHeight_ + LineWidth);
  else if (row >= topRow_) top = (fixedRows_ + row - topRow_) * (defaultRowHeight_ + LineWidth);
  else return {};
  const int left = ColLeft(col);
  return {left, top, left + ColWidths(col), top + defaultRowHeight_};
}

// A cell's line pixel counts as part of it, so there are no gaps between cells. On false, one of
// col and row may still hold a valid index.
bool TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
  col = row = -1;
  for (int c = 0, left = 0; c < colCount_; left += ColWidths(c) + LineWidth, ++c)
    if (x >= left && x < left + ColWidths(c) + LineWidth) col = c;
  const int band = defaultRowHeight_ + LineWidth;
  const int line = y / band;
  if (y >= 0) row = line < fixedRows_ ? line : topRow_ + line - fixedRows_;
  if (row >= rowCount_) row = -1;
  return col >= 0 && row >= 0;
}

void TStringGrid::CreateParams(TCreateParams& params) const {
  TWinControl::CreateParams(params);
  params.Style |= WS_VSCROLL | WS_TABSTOP;
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TStringGrid::UpdateScrollBar() {
  HWND wnd = WindowHandle();
  // Calls before the window exists do nothing; WndProc calls again after WM_CREATE.
  if (!wnd) return;
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
  si.nMin = fixedRows_;
  si.nMax = rowCount_ - 1;
  // With a page set, Windows stops the thumb at nMax - nPage + 1, the same limit as in SetTopRow:
  // 19 - 7 + 1 = 13.
  si.nPage = static_cast<UINT>(VisibleRowCount());
  si.nPos = topRow_;
  SetScrollInfo(wnd, SB_VERT, &si, TRUE);
}

void TStringGrid::Scroll(int code, int thumb) {
  switch (code) {
  case SB_LINEUP: SetTopRow(topRow_ - 1); break;
  case SB_LINEDOWN: SetTopRow(topRow_ + 1); break;
  case SB_PAGEUP: SetTopRow(topRow_ - VisibleRowCount()); break;
  case SB_PAGEDOWN: SetTopRow(topRow_ + VisibleRowCount()); break;
  case SB_THUMBTRACK:
  case SB_THUMBPOSITION: SetTopRow(thumb); break;
  case SB_TOP: SetTopRow(fixedRows_); break;
  case SB_BOTTOM: SetTopRow(rowCount_); break;
  }
}

void TStringGrid::WndProc(TMessage& message) {
  switch (message.Msg) {
  case WM_VSCROLL: {
    // The message itself carries only 16 bits of the thumb position; SIF_TRACKPOS gives all 32.
    SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(message.Wnd, SB_VERT, &si);
    Scroll(LOWORD(message.WParam), si.nTrackPos);
    message.Result = 0;
    return;
  }
  case WM_MOUSEWHEEL:
    SetTopRow(topRow_ - GET_WHEEL_DELTA_WPARAM(message.WParam) / WHEEL_DELTA * 3);
    message.Result = 0;
    return;
  case WM_GETDLGCODE:
    // Without this answer a dialog would use the arrows and Tab to move between its controls.
    message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    return;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    Invalidate();
    break;
  case WM_SIZE:
    TWinControl::WndProc(message);
    UpdateScrollBar();
    return;
  }
  TWinControl::WndProc(message);
  if (message.Msg == WM_CREATE) UpdateScrollBar();
}

void TStringGrid::Resize() {
  // A taller client lowers the last allowed top row: with 20 rows, going from 7 to 10 visible
  // pulls row 13 back to 10.
  SetTopRow(topRow_);
  UpdateScrollBar();
  TWinControl::Resize();
}

void TStringGrid::Paint() {
  // One more than the whole rows, for a row cut off at the bottom.
  const int rows = fixedRows_ + VisibleRowCount() + 1;
  const bool focused = Focused();
  for (int line = 0; line < rows; ++line) {
    const int row = line < fixedRows_ ? line : topRow_ + line - fixedRows_;
    if (row >= rowCount_) break;
    for (int col = 0; col < colCount_; ++col) {
      const TRect rect = CellRect(col, row);
      if (rect.Width() <= 0 || rect.Left >= ClientWidth()) continue;
      TGridDrawState state = 0;
      if (col < fixedCols_ || row < fixedRows_) state |= gdFixed;
      if (col == col_ && row == row_) state |= gdSelected | (focused ? gdFocused : 0);
      DrawCell(col, row, rect, state);
    }
  }
  TWinControl::Paint();
}

void TStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  TCanvas& canvas = Canvas();
  canvas.Font = Font();
  canvas.Pen = TPen{clSystemColor | COLOR_BTNSHADOW};
  if (GridLines) {
    canvas.MoveTo(rect.Right, rect.Top);
    // LineTo leaves out its end point, hence the + 1. The lines lie outside rect, so the FillRect
    // below does not erase them.
    canvas.LineTo(rect.Right, rect.Bottom + 1);
    canvas.MoveTo(rect.Left, rect.Bottom);
    canvas.LineTo(rect.Right + 1, rect.Bottom);
  }
  if (state & gdFixed) canvas.Brush = TBrush{clBtnFace, bsSolid};
  else if (state & gdSelected) {
    canvas.Brush = TBrush{clSystemColor | COLOR_HIGHLIGHT, bsSolid};
    canvas.Font.Color = clSystemColor | COLOR_HIGHLIGHTTEXT;
  } else {
    canvas.Brush = TBrush{Color(), bsSolid};
  }
  canvas.FillRect(rect);
  if (state & gdFixed) {
    RECT edge{rect.Left, rect.Top, rect.Right, rect.Bottom};
    DrawEdge(canvas.Handle(), &edge, BDR_RAISEDINNER, BF_BOTTOMRIGHT | BF_TOPLEFT);
  }
  canvas.TextRect(rect, rect.Left + 2, rect.Top + 2, Cells(col, row));
  if ((state & gdFocused) && !(state & gdFixed)) {
    RECT focus{rect.Left, rect.Top, rect.Right, rect.Bottom};
    DrawFocusRect(canvas.Handle(), &focus);
  }
  if (OnDrawCell) {
    // The handler starts from the plain font and brush even in a selected cell, so it must read
    // state to draw a highlight of its own.
    canvas.Font = Font();
    canvas.Brush = TBrush{Color(), bsSolid};
    OnDrawCell(this, col, row, rect, state);
  }
}

void TStringGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  SetFocus();
  int col = 0, row = 0;
  // The test against the fixed counts matters: MoveCurrent would clamp a click on a header to the
  // nearest unfixed cell and select that.
  if (button == mbLeft && MouseToCell(x, y, col, row) && col >= fixedCols_ && row >= fixedRows_) MoveCurrent(col, row);
  TWinControl::MouseDown(button, shift, x, y);
}

void TStringGrid::KeyDown(WORD& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  switch (key) {
  case VK_UP: MoveCurrent(col_, row_ - 1); break;
  case VK_DOWN: MoveCurrent(col_, row_ + 1); break;
  case VK_LEFT: MoveCurrent(col_ - 1, row_); break;
  case VK_RIGHT: MoveCurrent(col_ + 1, row_); break;
  case VK_PRIOR: MoveCurrent(col_, row_ - VisibleRowCount()); break;
  case VK_NEXT: MoveCurrent(col_, row_ + VisibleRowCount()); break;
  case VK_HOME: MoveCurrent(col_, fixedRows_); break;
  case VK_END: MoveCurrent(col_, rowCount_ - 1); break;
  default: return;
  }
  // Reached only for keys handled above; 0 tells the caller that the key is used up.
  key = 0;
}

} // namespace classlib
