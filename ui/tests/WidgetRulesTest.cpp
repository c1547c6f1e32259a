/*
 * Checks the arithmetic behind the widgets on plain numbers, strings and pixel buffers, without
 * creating a window. The bar tests turn a time or level into a column and back, and the text tests
 * turn characters into glyph positions or cut a title to a width. The border tests sort points and
 * rectangles into zones and then change pixels in memory. No state passes from one test to
 * another.
 */
#include "WidgetRules.h"

#include "SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {
// Times count in units of 100 ns, ten million to the second.
constexpr std::int64_t Second = 10000000;
constexpr std::int64_t Minute = 60 * Second;

// The track is the width less a margin on both sides, 436 - 2 * 18 = 400 pixels. Without a
// duration the thumb sits at 0, not at the margin.
TEST(SeekBar, ThumbAndPositionFromAColumn) {
  // A bar never given a duration maps its track onto one second.
  EXPECT_EQ(SeekThumbX(Second / 2, Second, 436, 18), 18 + 200);
  EXPECT_EQ(SeekThumbX(5, 0, 436, 18), 0);
  EXPECT_EQ(SeekPositionFromX(18 + 100, 0, 436, 18, Second), Second / 4);
  EXPECT_EQ(SeekPositionFromX(3, 0, 436, 18, Second), 0) << "left of the track";
  EXPECT_EQ(SeekPositionFromX(430, 0, 436, 18, Second), Second) << "right of the track";
  // 36 - 2 * 18 leaves no pixels to divide by, so the result is empty instead of 0.
  EXPECT_EQ(SeekPositionFromX(10, 0, 36, 18, Second), std::nullopt) << "a track without width";
  // Durations up to 2^63 - 1 neither overflow nor lose the column.
  const std::int64_t longest = INT64_MAX;
  EXPECT_EQ(SeekThumbX(longest, longest, 436, 18), 418);
  EXPECT_EQ(SeekPositionFromX(418, 0, 436, 18, longest), longest);
  const std::int64_t large = 4000000000000000000; // times 400 pixels needs more than 64 bits
  EXPECT_EQ(SeekThumbX(large / 2, large, 436, 18), 218);
  EXPECT_EQ(SeekPositionFromX(218, 0, 436, 18, large), large / 2);
  // MarkX is given the track's 400 pixels, not the bar's 436: 18 + 400 / 4 = 118.
  EXPECT_EQ(MarkX(large / 4, large, 400, 18), 118);
}

// The labels that fit set the number of gaps, and the duration divided by it is raised to a ladder
// step: 100 s over 8 gaps is 12.5 s, raised to 15 s. Past the ladder the quotient itself is the
// step.
TEST(SeekBar, ScaleStepsLieOnTheLadder) {
  const struct {
    std::int64_t max;
    int track, label;
    std::int64_t step;
  } cases[] = {
      {90 * Minute, 400, 26, 15 * Minute}, // 9 labels: 11:15 raised to 15:00
      {90 * Minute, 400, 70, 30 * Minute}, // 4 labels: 30:00 exactly
      {90 * Minute, 30, 26, 90 * Minute},  // fewer than two: the whole duration
      {100 * Second, 400, 26, 15 * Second},
      {3 * Second, 400, 26, Second},       // at least a second
      {50 * 3600 * Second, 400, 26, 50 * 3600 * Second / 8}, // past the ladder
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleStep(c.max, c.track, c.label), c.step) << c.max << " " << c.track;

  // Six steps of 15 minutes give seven labels, both ends included. Columns are cut to whole
  // pixels: 400 / 6 gives 66, and the first dot, a fifth of a step, 400 / 30 = 13.
  const TSeekScale scale = SeekScale(90 * Minute, 18, 400, 26);
  ASSERT_EQ(scale.Labels.size(), 7u);
  EXPECT_EQ(scale.Labels[1], (TScaleLabel{18 + 66, 15 * Minute}));
  EXPECT_EQ(scale.Labels.back(), (TScaleLabel{18 + 400, 90 * Minute}));
  EXPECT_EQ(scale.Dots.size(), 24u) << "four between labels, none at or past the end";
  EXPECT_EQ(scale.Dots[0], 18 + 13);
  EXPECT_TRUE(SeekScale(0, 18, 400, 26).Labels.empty());
  // INT64_MAX / 8 drops a remainder of 7, so the ninth label falls just short of the end. One more
  // step added to it would overflow 64 bits.
  const TSeekScale huge = SeekScale(INT64_MAX, 18, 400, 26);
  EXPECT_EQ(huge.Labels.size(), 9u);
  EXPECT_LE(huge.Labels.back().X, 418);
}

// The duration, not the time shown, picks the form, so the labels of one scale match.
TEST(SeekBar, LabelFormFollowsTheDuration) {
  const struct {
    std::int64_t time, max;
    const char* text;
  } cases[] = {
      {5 * Minute, 10 * Minute - 1, "5:00"},
      {9 * Minute + 59 * Second, 10 * Minute - 1, "9:59"},
      {5 * Minute, 10 * Minute, "05:00"},
      {10 * Minute, 59 * Minute, "10:00"},
      {5 * Minute, 60 * Minute, "0:05:00"},
      {60 * Minute, 2 * 60 * Minute, "1:00:00"},
      {0, 2 * 60 * Minute, "0:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleLabel(c.time, c.max), c.text);
}

TEST(VolumeBar, ThumbAndPosition) {
  // The track is 65 - 2 * 5 = 55 pixels, and half of it, 27.5, is cut to 27.
  EXPECT_EQ(VolumeThumbX(50, 100, 65, 5), 5 + 27);
  EXPECT_EQ(VolumePositionFromX(5 + 55, 0, 65, 5, 100), 100);
  EXPECT_EQ(VolumePositionFromX(0, 0, 65, 5, 100), 0);
  EXPECT_EQ(VolumePositionFromX(5 + 11, 0, 65, 5, 100), 20);
}

TEST(DigitDisplays, CellsAndAdvances) {
  // Advances 7 for digits, 2 for the colon, 4 for the separator, one pixel
  // between characters and one more on each side of the eighth.
  const std::vector<TGlyph> pos = PosBarGlyphs("1:23:45/0:00:09");
  ASSERT_EQ(pos.size(), 15u);
  // A glyph lists its column, its cell's x and its width. Digit cells lie 8 apart, starting at 1;
  // columns add up as 4 + 7 + 1 = 12.
  EXPECT_EQ(pos[0], (TGlyph{4, 8 + 1, 7}));
  EXPECT_EQ(pos[1], (TGlyph{12, 80 + 1, 2}));
  EXPECT_EQ(pos[2], (TGlyph{15, 16 + 1, 7}));
  EXPECT_EQ(pos[6], (TGlyph{42, 40 + 1, 7}));
  EXPECT_EQ(pos[7], (TGlyph{51, 83 + 1, 4}));
  EXPECT_EQ(pos[8], (TGlyph{57, 0 + 1, 7}));
  EXPECT_EQ(PosBarGlyphs("0\\1")[1], (TGlyph{12, 88 + 1, 4}));
  EXPECT_EQ(PosBarGlyphs("x")[0].CellX, 1) << "unknown characters are drawn as 0";
  EXPECT_EQ(PosBarGlyphs(" 1")[0].X, 7) << "a blank advances 2 and draws nothing";

  // Here cells lie 9 apart and two pixels part the characters: 5 + 8 + 2 = 15.
  EXPECT_EQ(TimeBarGlyphs("12:34"),
            (std::vector<TGlyph>{{5, 10, 8}, {15, 19, 8}, {25, 91, 2}, {29, 28, 8}, {39, 37, 8}}));
  EXPECT_EQ(TimeBarGlyphs("12 34").size(), 4u) << "the blinking colon";
  EXPECT_EQ(TimeBarGlyphs("7").size(), 1u) << "a short text is filled with blanks";

  EXPECT_EQ(CPULoadFill(21, 0), 0);
  EXPECT_EQ(CPULoadFill(21, 100), 20);
  EXPECT_EQ(CPULoadFill(21, 50), 10);
}

TEST(Caption, TitleShortenedToFit) {
  // At six pixels a byte the dots take 18, so 24 is the least that keeps a letter.
  const auto width = [](std::string_view s) { return static_cast<int>(s.size()) * 6; };
  EXPECT_EQ(ShortenTitle("Tarvel 4.4", 60, width), "Tarvel 4.4");
  EXPECT_EQ(ShortenTitle("A long title of a film", 60, width), "A long ...");
  EXPECT_EQ(ShortenTitle("Tarvel", 20, width), "") << "\"...\" never stands alone";
  EXPECT_EQ(ShortenTitle("Tarvel", 24, width), "T...");
  // A screen text loses whole characters; a broken one would measure nothing.
  const auto letters = [](std::string_view s) {
    const std::u16string text = classlib::Utf8ToUtf16(s);
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char16_t c) { return c != u'\uFFFD'; })) * 6;
  };
  // Five letters and three dots measure 48. Half of a sixth letter would count 0 and still fit, so
  // a cut between its two bytes shows up here.
  EXPECT_EQ(ShortenTitle("Перемотка", 48, letters), "Перем...");
}

// An inactive window's row wins over hover, and holding the button down adds 3 to the row. Pressed
// alone picks the same row as down.
TEST(HoverButton, RowByState) {
  const struct {
    bool hover, active, down, pressed;
    int row;
  } cases[] = {
      {false, true, false, false, 0}, {true, true, false, false, 1}, {true, false, false, false, 2},
      {false, true, true, false, 3},  {true, true, true, false, 4},  {true, false, true, false, 5},
      {true, true, false, true, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(HoverButtonRow(c.hover, c.active, c.down, c.pressed), c.row);
}

TEST(BrandBorder, HitTestZones) {
  const struct {
    int x, y, area;
  } cases[] = {
      {3, 100, haLeft},       {3, 10, haTopLeft},    {10, 3, haTopLeft},        {20, 20, haClient},
      {20, 3, haTop},         {396, 100, haRight},   {394, 100, haClient},      {396, 10, haTopRight},
      {100, 296, haBottom},   {3, 290, haBottomLeft}, {390, 296, haBottomRight}, {-2, 100, haLeft},
  };
  for (const auto& c : cases) EXPECT_EQ(BorderHitTest(c.x, c.y, 400, 300), c.area) << c.x << "," << c.y;
  // A window at a negative screen X: the message's coordinates are signed.
  const classlib::TPoint p = PointFromHitTestParam(0x00640000u | 0xFC16u); // (-1002, 100)
  EXPECT_EQ(p.X, -1002);
  EXPECT_EQ(p.Y, 100);
  EXPECT_EQ(BorderHitTest(p.X - -1005, p.Y - 50, 400, 300), haLeft);
}

TEST(BrandBorder, TintTakesTheColourAtTheGreyLevel) {
  std::uint8_t pixels[4 * 4] = {255, 255, 255, 9, 0, 0, 0, 9, 128, 128, 128, 9, 30, 60, 90, 9};
  // Bytes run blue, green, red. The last pixel counts as grey 60, so its red becomes 60 * 200 /
  // 255 = 47; the fourth byte is cleared.
  TintPixels({pixels, 4, 1, 16}, classlib::RGBColor(200, 100, 50));
  const std::uint8_t expected[4 * 4] = {50, 100, 200, 0, 0, 0, 0, 0, 25, 50, 100, 0, 11, 23, 47, 0};
  EXPECT_EQ(std::memcmp(pixels, expected, sizeof pixels), 0);
}

TEST(BrandBorder, CellsOfTheRingAndTouchUps) {
  const std::vector<TBorderCell> cells = BorderCells(24, 53, 400, 300);
  ASSERT_EQ(cells.size(), 10u);
  EXPECT_EQ(cells[0].Source, (classlib::TRect{0, 0, 5, 5}));
  EXPECT_EQ(cells[1].Source, (classlib::TRect{5, 0, 19, 5}));
  EXPECT_EQ(cells[1].Dest, (classlib::TRect{5, 0, 395, 5}));
  EXPECT_EQ(cells[3].Source, (classlib::TRect{0, 5, 5, 24})) << "the caption band";
  EXPECT_EQ(cells[5].Dest, (classlib::TRect{0, 24, 5, 295}));
  EXPECT_EQ(cells[9].Dest, (classlib::TRect{395, 295, 400, 300}));

  // The default frame: each pixel's value is its row, in all four bytes.
  std::vector<std::uint8_t> frame(24 * 53 * 4);
  const TPixels px{frame.data(), 24, 53, 24 * 4};
  auto reset = [&] {
    for (int y = 0; y < 53; ++y)
      for (int x = 0; x < 24; ++x) std::fill_n(px.At(x, y), 4, static_cast<std::uint8_t>(y));
  };
  // The touch-up changes the frame in place, so each variant needs a fresh one. As values equal
  // rows, a changed value names the row it came from.
  reset();
  TouchUpFrame(px, true);
  EXPECT_EQ(*px.At(1, 1), 4);
  EXPECT_EQ(*px.At(10, 4), 3);
  EXPECT_EQ(*px.At(0, 1), 1) << "the outer column stays";
  reset();
  TouchUpFrame(px, false);
  EXPECT_EQ(*px.At(4, 10), 30);
  // Column 4 has to be filled before this row: (4, 21) then already holds 41, where the untouched
  // frame had 21.
  EXPECT_EQ(*px.At(10, 4), 41) << "(4, 21) as the rows above left it";
  EXPECT_EQ(*px.At(10, 1), 51);
  EXPECT_EQ(*px.At(10, 2), 50);
}
} // namespace
