// A grid of text cells drawn by the control itself: fixed rows and columns
// at the top and left, a current cell moved by mouse and keys, a vertical
// scroll bar, and a per-cell drawing event after the grid's own drawing.
#pragma once

#include "Controls.h"

#include <string>
#include <vector>

namespace classlib {

using TGridDrawState = std::uint8_t;
enum : TGridDrawState { gdSelected = 0x01, gdFocused = 0x02, gdFixed = 0x04 };
using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)>;

class TStringGrid : public TWinControl {
public:
  TStringGrid();

  int ColCount() const { return colCount_; }
  void SetColCount(int count);
  int RowCount() const { return rowCount_; }
  void SetRowCount(int count);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int count);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int count);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int width);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int height);
  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  bool GridLines = true;

  // Empty outside the grid.
  std::string Cells(int col, int row) const;
  void SetCells(int col, int row, const std::string& text);

  // The current cell, never a fixed one.
  int Col() const { return col_; }
  int Row() const { return row_; }
  void SetCol(int col);
  void SetRow(int row);
  // The first scrolled row shown below the fixed ones.
  int TopRow() const { return topRow_; }
  void SetTopRow(int row);
  int VisibleRowCount() const;
  // The cell's rectangle in client coordinates (empty when not shown).
  TRect CellRect(int col, int row) const;
  // The cell under a client point; false when there is none.
  bool MouseToCell(int x, int y, int& col, int& row) const;

  // Runs after the grid has drawn the cell; Canvas draws on the grid.
  TDrawCellEvent OnDrawCell;
  // The current cell moved.
  TNotifyEvent OnSelectCell;

protected:
  void CreateParams(TCreateParams& params) const override;
  void WndProc(TMessage& message) override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  // OnKeyDown first: a key it consumed (set to 0) moves nothing.
  void KeyDown(WORD& key, TShiftState shift) override;
  void Resize() override;
  virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);

private:
  void MoveCurrent(int col, int row);
  void Scroll(int code, int thumb);
  void UpdateScrollBar();
  void EnsureVisible(int row);
  int ColLeft(int col) const;

  int colCount_ = 5;
  int rowCount_ = 5;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int defaultColWidth_ = 64;
  int defaultRowHeight_ = 24;
  std::vector<int> colWidths_;
  std::vector<std::vector<std::string>> cells_;
  int col_ = 1;
  int row_ = 1;
  int topRow_ = 1;
};

} // namespace classlib
