/*
 * Checks the rules behind the configuration pages against fixed values: the display mode list,
 * colour preferences, the key grid's row numbering and the preview's row height. The tests share
 * no state and can run in any order.
 */
#include "ConfigRules.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

TEST(ConfigRules, DisplayModesDedupedAndSortedDeepestWidestFirst) {
  std::vector<TDisplayModeRec> modes;
  // Refresh rates repeat a mode; the list keeps one of each.
  for (const TDisplayModeRec m : {TDisplayModeRec{800, 600, 32}, {1024, 768, 16}, {1024, 768, 32}, {1024, 768, 32},
                                  {1280, 1024, 32}, {1024, 768, 16}, {640, 480, 8}, {1280, 1024, 8}})
    AddDisplayMode(modes, m);
  // Eight modes go in and two are repeats.
  ASSERT_EQ(modes.size(), 6u);
  SortDisplayModes(modes);
  EXPECT_EQ(modes, (std::vector<TDisplayModeRec>{
                       {1280, 1024, 32}, {1024, 768, 32}, {800, 600, 32}, {1024, 768, 16}, {1280, 1024, 8}, {640, 480, 8}}));
  // The key joins depth 0032, width 1280 and height 1024, so depth decides before width: 800 x 600
  // at 32 bits precedes 1024 x 768 at 16.
  EXPECT_EQ(DisplayModeSortKey({1280, 1024, 32}), "003212801024");
  EXPECT_EQ(DisplayModeCaption({1280, 1024, 32}), "1280 x 1024, 32 Bits");
}

TEST(ConfigRules, ColourPreferencesKeepNamesAndDecimals) {
  using namespace classlib;
  EXPECT_EQ(ColorPrefText(clYellow, clYellow), "clYellow");
  EXPECT_EQ(ColorPrefText(clWindow, 0xFFFFFF), "clWindow");
  EXPECT_EQ(ColorPrefText(0x123456, 0x123456), "1193046");
  struct {
    const char* text;
    // Colours are 0x00BBGGRR, so 16711680, or 0xFF0000, is blue.
    TColor color;
  } loads[] = {{"16711680", clBlue}, {"clWindow", clWindow}, {"CLYELLOW", clYellow}, {"", 0}, {"zzz", 0}, {"-5", -5}};
  for (const auto& l : loads) EXPECT_EQ(ColorFromPrefText(l.text), l.color) << l.text;
  // An unknown name starting with "cl" throws, whereas "zzz" above gives 0.
  EXPECT_THROW(ColorFromPrefText("clNoSuch"), EConvertError);
}

// Row 1 opens group 0, whose ids 50 to 53 fill rows 2 to 5; row 6 opens the next group.
TEST(ConfigRules, KeyGridRowsAndIds) {
  EXPECT_EQ(KeyGridRowCount(), 108);
  EXPECT_EQ(KeyGridGroupOfRow(1), 0);
  EXPECT_EQ(KeyGridRowToId(1), -1);
  EXPECT_EQ(KeyGridRowToId(0), -1);
  EXPECT_EQ(KeyGridRowToId(2), 50);
  EXPECT_EQ(KeyGridRowToId(5), 53);
  EXPECT_EQ(KeyGridGroupOfRow(6), 1);
  EXPECT_EQ(KeyGridRowToId(7), 100);
  EXPECT_EQ(KeyGridRowToId(107), 502);
  EXPECT_EQ(KeyGridRowToId(108), -1);
  int commands = 0;
  for (int row = 0; row < KeyGridRowCount(); ++row) {
    const int id = KeyGridRowToId(row);
    if (id < 0) continue;
    ++commands;
    EXPECT_EQ(KeyGridIdToRow(id), row) << id;
  }
  // The other 11 of the 108 rows, row 0 among them, have no command.
  EXPECT_EQ(commands, 97);
  for (const int id : {0, 54, 99, 150 + 11, 503, 550}) EXPECT_EQ(KeyGridIdToRow(id), -1) << id;
}

TEST(ConfigRules, PreviewRowsFollowTheFontSize) {
  // The heights fit size * dpi / 72, cut to whole pixels, plus 5: 12 at 96 gives 16 + 5.
  EXPECT_EQ(PreviewItemHeight(8, 96), 15);
  EXPECT_EQ(PreviewItemHeight(12, 96), 21);
  EXPECT_EQ(PreviewItemHeight(11, 120), 23);
}
