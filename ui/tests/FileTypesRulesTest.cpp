#include "FileTypesRules.h"

#include <gtest/gtest.h>

using namespace filetypes;

namespace {
const std::vector<std::string> Rows{"------- PlayLists -------", "KZP - Tarvel Playlist", "M3U - Winamp Playlist",
                                    "------- Video -------",     "AVI - Video",          "MKV - Matroska",
                                    "MOV - QuickTime",           "------- Sound -------"};
}

TEST(FileTypesRules, HeadingClickTogglesOnlyItsGroupByItsFirstRow) {
  struct Case {
    int heading;
    std::vector<bool> before, after;
  };
  for (const Case& c : {
           // First video row checked: the whole group is cleared.
           Case{3, {0, 1, 0, 0, 1, 0, 1, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
           // First row clear: the whole group is checked, the playlists stay.
           Case{3, {0, 1, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 1, 1, 1, 0}},
           Case{0, {0, 0, 1, 0, 1, 0, 0, 0}, {0, 1, 1, 0, 1, 0, 0, 0}},
           // The last heading has no rows: nothing, and nothing read past the end.
           Case{7, {0, 1, 1, 0, 1, 1, 1, 0}, {0, 1, 1, 0, 1, 1, 1, 0}},
           // A row that is no heading does nothing.
           Case{4, {0, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0}},
       }) {
    std::vector<bool> marks = c.before;
    ToggleGroup(Rows, marks, c.heading);
    EXPECT_EQ(marks, c.after) << c.heading;
  }
}

TEST(FileTypesRules, PresetsOnlyAddMarksOfExactExtensions) {
  std::vector<bool> marks{0, 0, 1, 0, 0, 0, 0, 0};
  for (const std::string& ext : VideoPreset()) CheckExtensions(Rows, marks, ext);
  // KZP is in both presets; M3U stays as it was; headings never get marks.
  EXPECT_EQ(marks, (std::vector<bool>{0, 1, 1, 0, 1, 1, 1, 0}));
  EXPECT_EQ(VideoPreset().size(), 24u);
  EXPECT_EQ(AudioPreset().size(), 35u);
  std::vector<bool> lower(Rows.size(), false);
  CheckExtensions(Rows, lower, "avi");
  EXPECT_EQ(lower, std::vector<bool>(Rows.size(), false));
  EXPECT_EQ(RowExtension("AVI - Video"), "AVI");
  EXPECT_EQ(RowExtension("NOBLANK"), "NOBLANK");
}

TEST(FileTypesRules, AverageQuartersEachChannelWithoutCarry) {
  EXPECT_EQ(AverageColor(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF), 0xFCFCFCu);
  EXPECT_EQ(AverageColor(0x000003, 0x000003, 0x000003, 0x000003), 0u); // cut before adding
  EXPECT_EQ(AverageColor(0xFF000000, 0, 0, 0), 0u);                    // alpha dropped
  EXPECT_EQ(AverageColor(0x0000FF, 0x00FF00, 0xFF0000, 0x000000), 0x3F3F3Fu);
}

TEST(FileTypesRules, HalvingMapsEachTwoByTwoBlockToOnePixel) {
  std::vector<std::uint32_t> pixels(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) pixels[y * 32 + x] = (x < 16 ? 0x0000FF : 0x00FF00) | (y >= 16 ? 0xFF0000 : 0);
  pixels[1] = 0; // one dark pixel in the first block
  int width = 32, height = 32;
  HalveIcon(pixels.data(), 32, width, height);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 16);
  EXPECT_EQ(pixels[0], 0x0000BDu); // three quarters of red
  EXPECT_EQ(pixels[7], 0x0000FCu);
  EXPECT_EQ(pixels[8], 0x00FC00u);
  EXPECT_EQ(pixels[8 * 32 + 8], 0xFCFC00u);
}
