// The play grid's rows, cursor, selection and drags and the playlist
// view's selection operations, on a playlist without windows.
#include "ListRules.h"
#include "TestPlayList.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace classlib;

// Durations count 100-nanosecond units, so 61 * Second is one minute and one second.
constexpr std::int64_t Second = 10000000;

// A list of entries "e0", "e1", ... with the given bookmark counts.
void Fill(TTestPlayList& list, std::initializer_list<int> bookmarks) {
  // The name takes i++ after the file name has read i, so both carry the same number; bookmark b
  // sits at b + 1 seconds.
  int i = 0;
  for (int marks : bookmarks) {
    auto entry = std::make_unique<TPlayEntry>();
    entry->FileName = "C:\\m\\e" + std::to_string(i) + ".wav";
    entry->Name = "e" + std::to_string(i++);
    for (int b = 0; b < marks; ++b) entry->AddBookmark("b" + std::to_string(b), (b + 1) * Second);
    list.Entries.push_back(std::move(entry));
  }
}

std::vector<bool> Selection(const TPlayListBase& list) {
  std::vector<bool> s;
  for (const auto& e : list.Entries) s.push_back(e->Selected);
  return s;
}

TEST(ListTexts, NumbersDurationsAndTotals) {
  // The number is padded to as many digits as the count has: 7 of 12 is 07, 1 of 100 is 001. A
  // count of 0 still gives one digit.
  struct {
    int index, count;
    const char* text;
  } numbers[] = {{8, 9, " 9. n"}, {0, 10, " 01. n"}, {9, 10, " 10. n"}, {6, 12, " 07. n"}, {0, 100, " 001. n"},
                 {0, 0, " 1. n"}};
  for (const auto& n : numbers) EXPECT_EQ(GridEntryText(n.index, n.count, "n", true), n.text) << n.count;
  EXPECT_EQ(GridEntryText(6, 12, "n", false), " n");

  // -1 stands for an unknown duration. Hours appear only from a full hour on, so 59 minutes stay
  // 59:00.
  EXPECT_EQ(DurationText(-1), " --:--");
  EXPECT_EQ(DurationText((9 * 60 + 5) * Second), " 9:05");
  EXPECT_EQ(DurationText((4 * 60 + 5) * Second), " 4:05");
  EXPECT_EQ(DurationText(59 * 60 * Second), " 59:00");
  EXPECT_EQ(DurationText(2 * 3600 * Second), " 2:00:00");

  EXPECT_EQ(ViewNumberText(0, false), "001.");
  EXPECT_EQ(ViewNumberText(4, true), "005.>");
  EXPECT_EQ(ViewNumberText(1233, false), "1234.");

  TTestPlayList list;
  EXPECT_EQ(TotalDurationText(list), "00:00:00+");
  Fill(list, {0, 0});
  // 61 + 3600 seconds are 3661, or 1:01:01. When the second entry becomes unknown, its -1 is left
  // out of the sum and the plus sign marks the total as incomplete.
  list.Entries[0]->Duration = 61 * Second;
  list.Entries[1]->Duration = 3600 * Second;
  EXPECT_EQ(TotalDurationText(list), "1:01:01");
  list.Entries[1]->Duration = -1;
  EXPECT_EQ(TotalDurationText(list), "0:01:01+");
}

TEST(ListTexts, CopyToBufferStaysInsideTheBuffer) {
  char buffer[8];
  // The x bytes show how far a copy reaches: with size 5 it writes four characters and the
  // terminator into bytes 0 to 4 and leaves byte 5 alone.
  std::memset(buffer, 'x', sizeof buffer);
  CopyToBuffer(buffer, 5, "a long name");
  EXPECT_STREQ(buffer, "a lo");
  EXPECT_EQ(buffer[5], 'x');
  CopyToBuffer(buffer, 8, "ok");
  EXPECT_STREQ(buffer, "ok");
  CopyToBuffer(buffer, 0, "nothing"); // no write at all
  EXPECT_STREQ(buffer, "ok");
}

TEST(GridRows, BookmarksFollowTheirEntry) {
  TTestPlayList list;
  // Entry 0 takes row 0 and its three bookmarks rows 1 to 3, which puts entry 1 in row 4. Rows
  // outside 0 to 4 give -1 for both parts.
  Fill(list, {3, 0});
  EXPECT_EQ(GridRowCount(list, true), 5);
  EXPECT_EQ(GridRowCount(list, false), 2);
  struct {
    int row, entry, bookmark;
  } rows[] = {{0, 0, -1}, {1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 1, -1}, {5, -1, -1}, {-1, -1, -1}};
  for (const auto& r : rows) {
    const TGridCell c = RowToEntry(list, true, r.row);
    EXPECT_EQ(c.Entry, r.entry) << r.row;
    EXPECT_EQ(c.Bookmark, r.bookmark) << r.row;
    if (r.entry >= 0) EXPECT_EQ(EntryToRow(list, true, r.entry, r.bookmark), r.row);
  }
  EXPECT_EQ(RowToEntry(list, false, 1).Entry, 1);
  // With bookmarks hidden a row is simply the entry's index, and the bookmark asked for is
  // ignored.
  EXPECT_EQ(EntryToRow(list, false, 1, 2), 1);
  // An entry past the end maps to the row count.
  EXPECT_EQ(EntryToRow(list, true, 7, -1), 5);
}

class GridModel : public testing::Test {
protected:
  // The model reaches the list through this function. The list is declared before the grid, so it
  // is built first and outlives the model.
  GridModel() : grid([this] { return &list; }) {}
  TTestPlayList list;
  TPlayGridModel grid;
};

TEST_F(GridModel, PlainClickOnAMultiSelectionCollapsesItAtTheRelease) {
  Fill(list, {0, 0, 0, 0});
  grid.MouseDown(0, mbLeft, ssCtrl);
  grid.MouseDown(2, mbLeft, ssCtrl);
  EXPECT_EQ(Selection(list), (std::vector<bool>{true, false, true, false}));
  EXPECT_FALSE(grid.Dragging);
  // Row 2 already belongs to a selection of two, so this press may begin a drag: the selection
  // stays, and PendingSingle leaves the reduction to row 2 to the release.
  grid.MouseDown(2, mbLeft, 0);
  EXPECT_TRUE(grid.PendingSingle);
  EXPECT_EQ(Selection(list), (std::vector<bool>{true, false, true, false}));
  grid.MouseUp(2);
  EXPECT_EQ(Selection(list), (std::vector<bool>{false, false, true, false}));
  EXPECT_FALSE(grid.MultiSelected);

  // Shift selects from the cursor's row on, keeping what was selected.
  grid.MouseDown(0, mbLeft, ssCtrl);
  grid.MouseDown(3, mbLeft, ssShift);
  EXPECT_EQ(Selection(list), (std::vector<bool>{true, true, true, true}));
  // Presses past the entries change nothing.
  grid.MouseDown(9, mbLeft, 0);
  EXPECT_EQ(grid.CursorRow, 3);
}

TEST_F(GridModel, DragsMoveTheSelectedBlockOrNothing) {
  Fill(list, {0, 0, 0, 0, 0});
  grid.MouseDown(1, mbLeft, 0);
  grid.MouseDown(2, mbLeft, ssShift);
  grid.MouseDown(2, mbLeft, 0); // a plain press on the block starts the drag
  ASSERT_TRUE(grid.Dragging);
  EXPECT_TRUE(grid.MouseMove(3)); // first selected (1) under row 3: two down
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"e0", "e3", "e4", "e1", "e2"}));
  EXPECT_EQ(Selection(list), (std::vector<bool>{false, false, false, true, true}));
  const std::vector<std::string> before = list.Names();
  // The block now starts at row 3. Starting it at row 4 would need a row 5 for its second entry,
  // and the list ends at row 4.
  grid.MouseMove(4); // the block's end would pass the last entry
  grid.MouseMove(-1);
  EXPECT_EQ(list.Names(), before);
  grid.MouseMove(2); // one up
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"e0", "e3", "e1", "e2", "e4"}));
  grid.MouseUp(2);
  EXPECT_FALSE(grid.Dragging);
  EXPECT_FALSE(grid.MouseMove(0));
}

TEST_F(GridModel, APressOnABookmarkRowDragsNoEntry) {
  Fill(list, {2, 0, 0});
  grid.MouseDown(0, mbLeft, 0);
  grid.MouseDown(1, mbLeft, 0); // bookmark 0 of entry 0
  EXPECT_TRUE(list.Entries[0]->Bookmarks[0].Selected);
  // Row 4 is the row of e2, a place e0 could be dragged to; the press on the bookmark has left
  // nothing to drag.
  EXPECT_FALSE(grid.MouseMove(4));
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"e0", "e1", "e2"}));
}

TEST_F(GridModel, DeleteSelectedKeepsASelectionAtTheGap) {
  Fill(list, {0, 0, 0, 0, 0, 2});
  for (int i : {3, 4, 5}) list.Entries[i]->Selected = true;
  // With entries 3 to 5 gone, no entry follows the gap, so the selection falls on entry 2 before
  // it.
  grid.DeleteSelected();
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"e0", "e1", "e2"}));
  EXPECT_EQ(Selection(list), (std::vector<bool>{false, false, true}));

  list.Entries[2]->Selected = false;
  grid.DeleteSelected(); // nothing selected: nothing changes
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"e0", "e1", "e2"}));
  EXPECT_EQ(Selection(list), (std::vector<bool>{false, false, false}));

  // A selected bookmark of an unselected entry goes alone.
  list.Entries[1]->AddBookmark("m", Second);
  list.Entries[1]->Bookmarks[0].Selected = true;
  grid.DeleteSelected();
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Entries[1]->BookmarkCount(), 0);
  // The entry that lost its bookmark becomes selected, though it was not before.
  EXPECT_TRUE(list.Entries[1]->Selected);
}

TEST_F(GridModel, MovesAndSelectionStepsStopAtTheEnds) {
  Fill(list, {0, 0, 0});
  grid.CursorEntry = 0;
  grid.MoveSelectedUp();
  EXPECT_EQ(grid.CursorEntry, 0);
  // No entry is marked here, so the one at the cursor moves, and the cursor goes with it.
  grid.MoveSelectedDown();
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"e1", "e0", "e2"}));
  EXPECT_EQ(grid.CursorEntry, 1);
  EXPECT_TRUE(grid.SelectNext());
  EXPECT_FALSE(grid.SelectNext());
  EXPECT_EQ(Selection(list), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(grid.SelectPrevious());
  EXPECT_EQ(grid.FirstSelected(), 1);
  grid.DblClick();
  EXPECT_EQ(list.Played, (std::vector<int>{1}));
}

TEST_F(GridModel, ScrollingBringsTheEntryIntoView) {
  Fill(list, std::initializer_list<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Rows 0 ... 4 visible.
  EXPECT_EQ(grid.ScrollTopFor(12, 0, 4, false, false), 8);
  EXPECT_EQ(grid.ScrollTopFor(3, 5, 9, false, false), 3);
  EXPECT_EQ(grid.ScrollTopFor(3, 0, 4, false, false), std::nullopt);
  list.SetCurrentIndex(15);
  EXPECT_EQ(grid.ScrollTopFor(-1, 0, 4, false, false), std::nullopt); // nothing plays
  // The last argument asks for the current entry even when nothing plays. Top row 15 is also the
  // limit for 20 entries with five rows visible.
  EXPECT_EQ(grid.ScrollTopFor(-1, 0, 4, false, true), 15);
  list.SetCurrentIndex(18);
  EXPECT_EQ(grid.ScrollTopFor(-1, 0, 4, false, true), 15); // no room below: the last rows
  EXPECT_EQ(grid.ScrollTopFor(10, 0, 4, true, false), 7); // centred
  EXPECT_EQ(grid.WheelTop(0, 4, 120), 0);
  EXPECT_EQ(grid.WheelTop(0, 4, -120), 3);
  // 14 + 3 would be 17, which is cut to that limit of 15.
  EXPECT_EQ(grid.WheelTop(14, 18, -120), 15);
}

TEST(ViewSelection, SearchMovesDeletesAndCrops) {
  TTestPlayList list;
  Fill(list, {0, 0, 0, 0, 0});
  list.Entries[0]->Name = "BEatles";
  list.Entries[2]->Name = "the best";
  list.Entries[4]->Name = "Other";
  // Matching ignores case and finds the text anywhere in the name. An empty search selects nothing
  // rather than everything.
  EXPECT_EQ(SelectMatches(list, "BE"), (std::vector<bool>{true, false, true, false, false}));
  EXPECT_EQ(SelectMatches(list, ""), (std::vector<bool>(5, false)));

  std::vector<bool> s{true, false, true, false, false};
  const std::vector<std::string> names = list.Names();
  MoveSelectedUp(list, s); // the first row is selected: nothing
  EXPECT_EQ(list.Names(), names);

  s = {false, false, true, true, false};
  // The flags move along with their entries, so the same vector can go straight to MoveSelectedUp,
  // which restores the old order.
  MoveSelectedDown(list, s);
  EXPECT_EQ(s, (std::vector<bool>{false, false, false, true, true}));
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"BEatles", "e1", "Other", "the best", "e3"}));
  MoveSelectedUp(list, s);
  EXPECT_EQ(list.Names(), names);

  s = {false, true, false, true, false};
  DeleteSelected(list, s);
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"BEatles", "the best", "Other"}));
  // The flags are cleared, but the vector keeps its five places although three entries are left,
  // so the next step assigns one of the right length.
  EXPECT_EQ(s, (std::vector<bool>(5, false)));

  // Crop: the inverted selection deleted.
  s = {false, true, false};
  s.flip();
  DeleteSelected(list, s);
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"the best"}));

  s = {false, true, true};
  // The flag returned is also cleared, so repeated calls walk the selection in order and end with
  // -1.
  EXPECT_EQ(TakeFirstSelected(s), 1);
  EXPECT_EQ(TakeFirstSelected(s), 2);
  EXPECT_EQ(TakeFirstSelected(s), -1);
}

} // namespace
