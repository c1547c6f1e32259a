// What the playlist windows compute, without a window: the rows of the play
// grid (entries followed by their bookmarks), its cursor, selection and
// drags, the texts of its rows, scrolling, and the selection operations of
// the playlist view. Portable.
#pragma once

#include "PlayListBase.h"
#include "Types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// ---- texts

// Decimal digits of a count; 1 for none.
int EntryDigits(int count);
// " 07. name" in a list of 12 (numbers padded to the count's digits), or
// " name" without numbers.
std::string GridEntryText(int index, int count, const std::string& name, bool numbers);
// " --:--" for a negative duration, else a blank and "{m}:{S}" below ten
// minutes, "{M}:{S}" below an hour, "{H}:{M}:{S}" from there.
std::string DurationText(std::int64_t duration);
// The view's number column: "005." and "005.>" for the current entry.
std::string ViewNumberText(int index, bool current);
// The advanced playlist's total: "00:00:00+" when empty; the sum, with "+"
// when some duration is unknown.
std::string TotalDurationText(const TPlayListBase& list);
// Copies text into a buffer of size bytes, cut to fit, always terminated;
// nothing for a null buffer or size 0.
void CopyToBuffer(char* buffer, std::size_t size, const std::string& text);

// ---- the play grid's rows

struct TGridCell {
  int Entry = -1;
  int Bookmark = -1; // -1: the entry's own row
};
// Entry and bookmark of a row; both -1 past the end.
TGridCell RowToEntry(const TPlayListBase& list, bool showBookmarks, int row);
// The row of an entry (bookmark -1) or of one of its bookmarks; the row
// count for an entry past the end.
int EntryToRow(const TPlayListBase& list, bool showBookmarks, int entry, int bookmark);
int GridRowCount(const TPlayListBase& list, bool showBookmarks);

// The cursor and selection of the play grid, and what its mouse, keys and
// commands do to the playlist. The selection lives in the entries' and
// bookmarks' Selected flags.
class TPlayGridModel {
public:
  explicit TPlayGridModel(std::function<TPlayListBase*()> list) : list_(std::move(list)) {}

  bool ShowBookmarks = true;
  bool Dragging = false;
  bool MultiSelected = false;
  bool PendingSingle = false;
  int CursorRow = -1;
  int CursorEntry = -1;
  int CursorBookmark = -1;

  TPlayListBase* List() const { return list_ ? list_() : nullptr; }
  TGridCell Cell(int row) const;
  int Row(int entry, int bookmark) const;
  int RowCount() const;

  void ClearSelection();
  // The cursor to the first row.
  void HomeCursor();
  // Mouse handling by grid row (-1 outside every row). Each answers whether
  // the grid must repaint.
  bool MouseDown(int row, classlib::TMouseButton button, classlib::TShiftState shift);
  bool MouseMove(int row);
  void MouseUp(int row);
  // Plays the cursor's entry and selects it.
  void DblClick();
  // Plays the cursor's entry (and bookmark) when the list has entries.
  void PlaySelected();
  void DeleteSelected();
  void MoveSelectedUp();
  void MoveSelectedDown();
  // Refuses equal or out-of-range indexes.
  void MoveEntry(int from, int to);
  // The Up and Down keys: the selection becomes the entry above or below
  // the cursor's; false when the cursor cannot move.
  bool SelectPrevious();
  bool SelectNext();
  // The first selected entry; -1 when none.
  int FirstSelected() const;

  // The top row that brings an entry (-1: the current one) into view, or
  // none when the view stays. top and lastVisible are the rows at the top
  // and the last fully visible one; centred with "PlayList.Centered";
  // mediaOpen: the current media has picture or sound.
  std::optional<int> ScrollTopFor(int index, int top, int lastVisible, bool centered, bool mediaOpen) const;
  // The top row after a wheel turn: three rows up or down, kept in range.
  int WheelTop(int top, int lastVisible, int wheelDelta) const;

private:
  void Select(int entry, int bookmark);

  std::function<TPlayListBase*()> list_;
};

// ---- the playlist view's selection (one flag per row)

// An empty text selects nothing; otherwise every entry whose upper-cased
// name holds the (upper-cased) text.
std::vector<bool> SelectMatches(const TPlayListBase& list, const std::string& upperText);
// Every selected row up (down) by one; nothing when the first (last) row is
// selected.
void MoveSelectedUp(TPlayListBase& list, std::vector<bool>& selected);
void MoveSelectedDown(TPlayListBase& list, std::vector<bool>& selected);
// Deletes the entries of the selected rows in one update and clears the
// selection.
void DeleteSelected(TPlayListBase& list, std::vector<bool>& selected);
// The first selected row, then unselected; -1 when none.
int TakeFirstSelected(std::vector<bool>& selected);
