/*
 * Holds the playlist windows' logic apart from any drawing: row texts, the mapping between grid
 * rows and entries or bookmarks, and two kinds of selection. The grid's model keeps the selected
 * flags in the entries and bookmarks themselves, beside a cursor and drag state that MouseDown,
 * MouseMove and MouseUp hand on to each other. The functions at the end work for a view that keeps
 * its selection in a separate vector of flags, one per entry, which must be moved in step with the
 * list.
 */
#include "ListRules.h"

#include "SysUtils.h"
#include "SystemHelper.h"

#include <algorithm>
#include <cstring>

using namespace classlib;

// ---- texts

int EntryDigits(int count) {
  // Counts decimal digits by repeated division: 250 goes to 25 and 2, giving 3; a count of 0 still
  // gives 1.
  int digits = 1;
  for (int n = count; n >= 10; n /= 10) ++digits;
  return digits;
}

// Numbers start at 1 and are padded to the width of the highest one, so the names line up: index 4
// of 120 entries gives " 005. name".
std::string GridEntryText(int index, int count, const std::string& name, bool numbers) {
  if (!numbers) return " " + name;
  std::string number = std::to_string(index + 1);
  const std::size_t width = static_cast<std::size_t>(EntryDigits(count));
  if (number.size() < width) number.insert(0, width - number.size(), '0');
  return " " + number + ". " + name;
}

// A second is 10000000 units here, and a negative duration means unknown. The limits belong to the
// longer form: exactly ten minutes already uses "{M}:{S}", exactly one hour "{H}:{M}:{S}".
std::string DurationText(std::int64_t duration) {
  if (duration < 0) return " --:--";
  constexpr std::int64_t hour = 36000000000, tenMinutes = 6000000000;
  const char* templ = duration < tenMinutes ? "{m}:{S}" : duration < hour ? "{M}:{S}" : "{H}:{M}:{S}";
  return " " + TSystemHelper::FormatTime(templ, duration);
}

// Pads to at least three digits whatever the list's length: index 6 gives "007.", or "007.>" for
// the current entry, and index 999 gives "1000.".
std::string ViewNumberText(int index, bool current) {
  std::string number = std::to_string(index + 1);
  if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
  return number + (current ? ".>" : ".");
}

std::string TotalDurationText(const TPlayListBase& list) {
  if (list.Count() == 0) return "00:00:00+";
  std::int64_t total = list.GetTotalDuration();
  // A negative total carries the sum in its magnitude and marks it as incomplete, which the "+"
  // shows.
  const bool unknown = total < 0;
  if (unknown) total = -total;
  return TSystemHelper::FormatTime("{H}:{M}:{S}", total) + (unknown ? "+" : "");
}

// Cuts the text to fit and terminates it in every case where there is room: "abcdef" in a buffer
// of 4 becomes "abc".
void CopyToBuffer(char* buffer, std::size_t size, const std::string& text) {
  if (!buffer || size == 0) return;
  const std::size_t n = std::min(size - 1, text.size());
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// ---- rows

TGridCell RowToEntry(const TPlayListBase& list, bool showBookmarks, int row) {
  // Walks the entries, r being the row of the entry in hand; its bookmarks follow directly below.
  // With 2 bookmarks in entry 0, row 2 gives entry 0, bookmark 1, and row 3 gives entry 1. A row
  // outside the list gives the default cell.
  if (row < 0) return {};
  int r = 0;
  for (int e = 0; e < list.Count(); ++e) {
    if (r == row) return {e, -1};
    ++r;
    if (!showBookmarks) continue;
    const int marks = list.Entries[e]->BookmarkCount();
    if (row < r + marks) return {e, row - r};
    r += marks;
  }
  return {};
}

// The inverse of RowToEntry: with 2 bookmarks in entry 0, its bookmark 1 is row 2 and entry 1 is
// row 3. While bookmarks are hidden, a bookmark maps to its entry's row.
int EntryToRow(const TPlayListBase& list, bool showBookmarks, int entry, int bookmark) {
  int r = 0;
  for (int e = 0; e < list.Count(); ++e) {
    if (e == entry) return showBookmarks && bookmark >= 0 ? r + 1 + bookmark : r;
    r += 1 + (showBookmarks ? list.Entries[e]->BookmarkCount() : 0);
  }
  // An entry not met in the loop gives the total number of rows; GridRowCount relies on this by
  // asking for the entry at Count().
  return r;
}

int GridRowCount(const TPlayListBase& list, bool showBookmarks) {
  return EntryToRow(list, showBookmarks, list.Count(), -1);
}

// ---- the grid's model

TGridCell TPlayGridModel::Cell(int row) const {
  const TPlayListBase* list = List();
  return list ? RowToEntry(*list, ShowBookmarks, row) : TGridCell{};
}

int TPlayGridModel::Row(int entry, int bookmark) const {
  const TPlayListBase* list = List();
  return list ? EntryToRow(*list, ShowBookmarks, entry, bookmark) : 0;
}

int TPlayGridModel::RowCount() const {
  const TPlayListBase* list = List();
  return list ? GridRowCount(*list, ShowBookmarks) : 0;
}

// Adds to the selection without clearing it; a bookmark index past the entry's last one is
// ignored.
void TPlayGridModel::Select(int entry, int bookmark) {
  TPlayListBase* list = List();
  TPlayEntry* e = list ? list->Entry(entry) : nullptr;
  if (!e) return;
  if (bookmark < 0) e->Selected = true;
  else if (bookmark < e->BookmarkCount()) e->Bookmarks[bookmark].Selected = true;
}

void TPlayGridModel::ClearSelection() {
  if (TPlayListBase* list = List())
    for (auto& e : list->Entries) {
      e->Selected = false;
      for (TBookMark& b : e->Bookmarks) b.Selected = false;
    }
  MultiSelected = false;
}

void TPlayGridModel::HomeCursor() {
  CursorRow = 0;
  CursorBookmark = -1;
}

// Returns false, with the cursor unchanged, when no entry lies under the row. Otherwise the
// clicked cell becomes the cursor, from which the next Shift click measures its range.
bool TPlayGridModel::MouseDown(int row, TMouseButton button, TShiftState shift) {
  PendingSingle = false;
  TPlayListBase* list = List();
  if (!list || row < 0) return false;
  const TGridCell cell = Cell(row);
  if (cell.Entry < 0 || cell.Entry >= list->Count()) return false;
  TPlayEntry& entry = *list->Entries[cell.Entry];
  const TShiftState mods = shift & (ssShift | ssAlt | ssCtrl);
  Dragging = true;
  if (button == mbLeft && mods == ssCtrl) {
    bool& selected = cell.Bookmark < 0 ? entry.Selected : entry.Bookmarks[cell.Bookmark].Selected;
    selected = !selected;
    MultiSelected = true;
    Dragging = false;
  } else if ((button == mbLeft || button == mbRight) && mods == 0) {
    if (MultiSelected) {
      // A plain press on a multiple selection may start dragging the whole group, so reducing it
      // to one item waits for MouseUp.
      PendingSingle = true;
    } else {
      ClearSelection();
      Select(cell.Entry, cell.Bookmark);
    }
  } else if (button == mbLeft && mods == ssShift) {
    // The range works in both directions: with the cursor on row 5, a Shift click on row 2 selects
    // rows 2 to 5 in addition to what was selected.
    for (int r = std::min(CursorRow, row); r <= std::max(CursorRow, row); ++r) {
      const TGridCell c = Cell(r);
      Select(c.Entry, c.Bookmark);
    }
    MultiSelected = true;
    Dragging = false;
  }
  CursorEntry = cell.Entry;
  CursorRow = row;
  CursorBookmark = cell.Bookmark;
  return true;
}

// Drags the selected entries by one common distance, keeping the gaps between them. Bookmarks can
// neither be dragged nor be a drop target.
bool TPlayGridModel::MouseMove(int row) {
  TPlayListBase* list = List();
  if (!list || !Dragging || CursorBookmark >= 0) return false;
  int first = -1, last = -1;
  for (int i = 0; i < list->Count(); ++i)
    if (list->Entries[i]->Selected) {
      if (first < 0) first = i;
      last = i;
    }
  const TGridCell target = Cell(row);
  const int delta = target.Entry - (ShowBookmarks ? first : CursorEntry);
  if (delta == 0 || target.Bookmark >= 0 || first < 0) return false;
  // The group moves as a whole or not at all: both its first and its last entry must land inside
  // the list.
  if (last + delta < list->Count() && first + delta >= 0) {
    if (delta > 0) {
      // Going down, the last entry moves first. With entries 1 and 2 selected and a distance of 1,
      // 2 goes to 3 and then 1 to 2; the other order would shift entry 2 before its turn. Going up
      // mirrors this.
      for (int i = last; i >= first; --i)
        if (list->Entries[i]->Selected) MoveEntry(i, i + delta);
    } else {
      for (int i = first; i <= last; ++i)
        if (list->Entries[i]->Selected) MoveEntry(i, i + delta);
    }
    // The cursor follows the drop, and MouseUp uses it if it reduces the selection.
    CursorEntry = target.Entry;
  }
  return true;
}

void TPlayGridModel::MouseUp(int row) {
  if (Dragging) CursorRow = row;
  if (PendingSingle) {
    ClearSelection();
    Select(CursorEntry, CursorBookmark);
    PendingSingle = false;
  }
  Dragging = false;
}

void TPlayGridModel::DblClick() {
  // Selected first: the list may change while the file opens.
  TPlayListBase* list = List();
  if (list && list->Entry(CursorEntry)) Select(CursorEntry, CursorBookmark);
  // Cleared before playing, so that mouse moves arriving while the file opens reorder nothing.
  Dragging = false;
  PlaySelected();
}

// Plays the item at the cursor; the selected flags are not consulted.
void TPlayGridModel::PlaySelected() {
  TPlayListBase* list = List();
  if (list && list->Count() > 0) list->PlayIndex(CursorEntry, CursorBookmark);
}

void TPlayGridModel::DeleteSelected() {
  TPlayListBase* list = List();
  if (!list || list->Count() == 0) return;
  int lowest = -1;
  // Runs backwards, so a deletion does not shift the indexes still to be visited. A selected entry
  // goes as a whole, and the loop must then continue at once because the reference to it is no
  // longer valid.
  for (int i = list->Count() - 1; i >= 0; --i) {
    TPlayEntry& entry = *list->Entries[i];
    if (entry.Selected) {
      list->Delete(i);
      lowest = i;
      continue;
    }
    for (int b = entry.BookmarkCount() - 1; b >= 0; --b)
      if (entry.Bookmarks[b].Selected) {
        list->DeleteBookmark(i, b);
        lowest = i;
      }
  }
  if (lowest < 0) return;
  // Selects the entry that moved into the lowest gap, or the new last one: deleting 3 and 4 of
  // five entries leaves lowest at 3 and the count at 3, so entry 2 is selected. For an emptied
  // list it becomes -1, which the next check keeps from use.
  if (lowest == list->Count()) --lowest;
  if (list->Count() > 0) list->Entries[lowest]->Selected = true;
}

// Requests outside the list or without a distance are ignored.
void TPlayGridModel::MoveEntry(int from, int to) {
  TPlayListBase* list = List();
  if (list && from != to && from >= 0 && to >= 0 && from < list->Count() && to < list->Count()) list->Move(from, to);
}

void TPlayGridModel::MoveSelectedUp() {
  const TPlayListBase* list = List();
  if (!list || list->Count() < 2 || CursorEntry < 1) return;
  MoveEntry(CursorEntry, CursorEntry - 1);
  --CursorEntry;
}

void TPlayGridModel::MoveSelectedDown() {
  const TPlayListBase* list = List();
  if (!list || list->Count() < 2 || CursorEntry < 0 || CursorEntry + 1 > list->Count() - 1) return;
  MoveEntry(CursorEntry, CursorEntry + 1);
  ++CursorEntry;
}

// False means the cursor had no entry before it, and the selection is then left untouched.
bool TPlayGridModel::SelectPrevious() {
  const TPlayListBase* list = List();
  if (!list || list->Count() == 0 || CursorEntry <= 0 || CursorEntry >= list->Count()) return false;
  ClearSelection();
  --CursorEntry;
  Select(CursorEntry, -1);
  return true;
}

bool TPlayGridModel::SelectNext() {
  const TPlayListBase* list = List();
  if (!list || list->Count() == 0 || CursorEntry < 0 || CursorEntry >= list->Count() - 1) return false;
  ClearSelection();
  ++CursorEntry;
  Select(CursorEntry, -1);
  return true;
}

// Looks at the entries' own flags; a selected bookmark does not count.
int TPlayGridModel::FirstSelected() const {
  const TPlayListBase* list = List();
  if (!list) return -1;
  for (int i = 0; i < list->Count(); ++i)
    if (list->Entries[i]->Selected) return i;
  return -1;
}

// Gives the new top row, or nothing when the view should stay. Index -1 means following the
// current entry, which needs open media. The examples below take hidden bookmarks, where an
// entry's index is its row.
std::optional<int> TPlayGridModel::ScrollTopFor(int index, int top, int lastVisible, bool centered,
                                                bool mediaOpen) const {
  const TPlayListBase* list = List();
  if (!list) return std::nullopt;
  const int visible = lastVisible - top;
  const int half = visible / 2;
  const int t = index == -1 ? list->GetCurrentIndex() : index;
  const int count = list->Count();
  const bool centring = centered && half <= t && t <= count - half - 1;
  if (index == -1 && !mediaOpen) return std::nullopt;
  if (centring) {
    // Away from both ends of the list the entry is kept near the middle: with rows 0 to 10 in
    // view, half is 5 and entry 50 of 100 gives top row 44.
    if (t > half) return Row(t - 1, -1) - half;
    return std::nullopt;
  }
  if (index != -1) {
    // A given entry is scrolled just into view: with rows 0 to 10 showing, entry 20 gives top row
    // 10 and so appears last.
    if (t > lastVisible) return Row(t, -1) - visible;
    if (t < top) return Row(t, -1);
    return std::nullopt;
  }
  if (t <= lastVisible && t >= top) return std::nullopt;
  const int r = Row(t, -1);
  const int rows = RowCount();
  // The followed entry goes to the top unless that would leave space below the list: with 30 rows
  // and visible 10, entry 25 gives 19, which puts row 29 at the bottom.
  return visible < rows - r ? r : rows - visible - 1;
}

int TPlayGridModel::WheelTop(int top, int lastVisible, int wheelDelta) const {
  const int wanted = top + (wheelDelta > 0 ? -3 : 3);
  // The highest top still fills the view: with 30 rows and 18 to 28 showing, a step down wants 21
  // and gets 19. When all rows fit, this can be negative and the result is 0.
  const int highest = RowCount() - 1 - (lastVisible - top);
  return std::max(0, std::min(wanted, highest));
}

// ---- the view's selection

std::vector<bool> SelectMatches(const TPlayListBase& list, const std::string& upperText) {
  std::vector<bool> selected(static_cast<std::size_t>(list.Count()), false);
  // An empty text is found in every name and would select the whole list. The caller passes the
  // text in upper case, as it is not converted here.
  if (upperText.empty()) return selected;
  for (int i = 0; i < list.Count(); ++i)
    selected[i] = AnsiUpperCase(list.Entries[i]->Name).find(upperText) != std::string::npos;
  return selected;
}

// Lets each selected entry change places with the one above, from the top down: flags 0,1,1,0
// become 1,0,1,0 and then 1,1,0,0. A selected first entry blocks the whole move, so the group
// keeps its shape.
void MoveSelectedUp(TPlayListBase& list, std::vector<bool>& selected) {
  const int count = std::min(list.Count(), static_cast<int>(selected.size()));
  if (count == 0 || selected[0]) return;
  for (int i = 0; i + 1 < count; ++i)
    if (selected[i + 1]) {
      list.Move(i, i + 1);
      std::vector<bool>::swap(selected[i], selected[i + 1]);
    }
}

void MoveSelectedDown(TPlayListBase& list, std::vector<bool>& selected) {
  const int count = std::min(list.Count(), static_cast<int>(selected.size()));
  if (count == 0 || selected[count - 1]) return;
  // From the end upwards, so that no entry is carried along twice: 0,1,1,0 becomes 0,1,0,1 and
  // then 0,0,1,1.
  for (int i = count - 1; i >= 1; --i)
    if (selected[i - 1]) {
      list.Move(i, i - 1);
      std::vector<bool>::swap(selected[i], selected[i - 1]);
    }
}

void DeleteSelected(TPlayListBase& list, std::vector<bool>& selected) {
  list.BeginUpdate();
  int index = 0;
  for (bool s : selected) {
    // After a deletion the next entry slides into the same index, so it advances past kept entries
    // alone: flags 1,0,1 delete index 0 and then index 1, leaving the middle entry.
    if (s) list.Delete(index);
    else ++index;
  }
  list.EndUpdate();
  // The flags keep their old number although the list is shorter, which is why the two moving
  // functions take the smaller of both counts.
  selected.assign(selected.size(), false);
}

// Clears the flag it reports, so repeated calls hand out the selection in ascending order: 0,1,1
// gives 1, then 2, then -1.
int TakeFirstSelected(std::vector<bool>& selected) {
  const auto it = std::find(selected.begin(), selected.end(), true);
  if (it == selected.end()) return -1;
  *it = false;
  return static_cast<int>(it - selected.begin());
}
