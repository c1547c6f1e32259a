// Arithmetic of the classic skin controls: placement, button cells, the
// volume slider and the seek bar's scale.
#include "OptiRules.h"

#include <gtest/gtest.h>

using classlib::TPoint;

namespace {
// Ten million units make a second, so durations need 64 bits: 5400 * Second is 54000000000, too
// large for an int.
constexpr std::int64_t Second = 10000000;
}

TEST(OptiRulesTest, PlacementPinsNegativeValuesToTheRightEdge) {
  struct Case {
    std::optional<TPoint> Pos, Size;
    int ParentWidth;
    int Left, Top, Width, Height;
    bool PinLeft, PinRight;
  };
  // What a missing position or size falls back to, pins included; a given one replaces it.
  const TOptiPlacement start{3, 4, 50, 60, true, false};
  const Case cases[] = {
      {TPoint{-20, 1}, TPoint{19, 19}, 400, 380, 1, 19, 19, false, true},
      {TPoint{39, 4}, TPoint{-60, 16}, 400, 39, 4, 301, 16, true, true},
      {TPoint{7, 45}, TPoint{-7, 21}, 400, 7, 45, 386, 21, true, true},
      {std::nullopt, std::nullopt, 400, 3, 4, 50, 60, true, false},
      {TPoint{-20, 1}, std::nullopt, 0, -20, 1, 50, 60, false, true}, // no parent: width 0
      {TPoint{10, 0}, TPoint{-100, 5}, 50, 10, 0, 0, 5, true, true},  // no room: nothing wide
  };
  // A negative X counts back from the parent's right edge: 400 - 20 gives left 380, pinned right
  // only. A negative width ends the control that far before the edge, so it depends on the left
  // already found: 400 - 60 - 39 gives 301, pinned on both sides. Where 50 - 100 - 10 falls below
  // zero, the width becomes 0.
  for (const Case& c : cases) {
    const TOptiPlacement p = PlaceOpti(c.Pos, c.Size, start, c.ParentWidth);
    EXPECT_EQ(p.Left, c.Left);
    EXPECT_EQ(p.Top, c.Top);
    EXPECT_EQ(p.Width, c.Width);
    EXPECT_EQ(p.Height, c.Height);
    EXPECT_EQ(p.PinLeft, c.PinLeft);
    EXPECT_EQ(p.PinRight, c.PinRight);
  }
}

TEST(OptiRulesTest, ButtonCellsSitOnePixelApart) {
  EXPECT_EQ(ButtonCell({100, 50}, 19, 19, 0, 0), (classlib::TRect{100, 50, 119, 69}));
  // The last two arguments are row, then column. The pitch is the cell size plus one: row 2 adds 2
  // * 20 to the top, column 1 adds 20 to the left.
  EXPECT_EQ(ButtonCell({100, 50}, 19, 19, 2, 1), (classlib::TRect{120, 90, 139, 109}));
}

TEST(OptiRulesTest, SliderVolume) {
  // The expected values fit a track of width - 10 starting at x = 4: (26 - 4) * 100 / 45 truncates
  // to 48, and clicks beyond either end clamp.
  const std::pair<int, int> clicks[] = {{4, 0}, {49, 100}, {60, 100}, {26, 48}, {-30, 0}};
  for (const auto& [x, v] : clicks) EXPECT_EQ(SliderVolumeFromX(x, 55), v) << x;
  // Width 10 leaves a track of zero, which has no answer; a narrower one still yields 0.
  EXPECT_EQ(SliderVolumeFromX(20, 10), std::nullopt);
  EXPECT_EQ(SliderVolumeFromX(20, 5), 0);
  EXPECT_EQ(SliderThumbX(55, 50), 22); // fill up to 27
}

TEST(OptiRulesTest, SeekerClicks) {
  const std::int64_t d = 100 * Second;
  EXPECT_EQ(SeekerTimeFromX(5, 386, d), 0);
  EXPECT_EQ(SeekerTimeFromX(380, 386, d), d);
  // Twelve pixels come off each side: (193 - 12) of 386 - 24.
  EXPECT_EQ(SeekerTimeFromX(193, 386, d), 181 * d / 362);
  EXPECT_EQ(SeekerTimeFromX(100, 24, d), std::nullopt);
  EXPECT_EQ(SeekerTimeFromX(100, 386, 0), std::nullopt);
  EXPECT_EQ(SeekerTimeFromX(100, 386, -5), std::nullopt);
  // The fill and thumb run over 357 pixels, not the 362 used for clicks.
  EXPECT_EQ(SeekerFillRight(386, d / 2, d), 357 / 2 + 16);
  EXPECT_EQ(SeekerThumbX(386, d, d), 357 + 2);
}

TEST(OptiRulesTest, SeekerLabelSteps) {
  struct Case {
    int Width;
    std::int64_t Duration, Step;
    std::size_t Labels;
    std::int64_t LastLabel;
  };
  const Case cases[] = {
      {386, 5400 * Second, 600 * Second, 10, 5400 * Second},  // 90 minutes: every 10 minutes
      {386, 100 * Second, 15 * Second, 7, 90 * Second},        // 11.1 s raised to 15 s
      {90, 100 * Second, 100 * Second, 2, 100 * Second},      // no room: start and end
      {386, 5 * Second, Second, 6, 5 * Second},               // below a second
      {386, 9 * 7200 * Second, 7200 * Second, 10, 9 * 7200 * Second}, // a list value stays
      {386, 9 * 20000 * Second, 20000 * Second, 10, 9 * 20000 * Second}, // above the list stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Duration / Second);
    // The step is chosen from the width between the two 14-pixel margins.
    EXPECT_EQ(SeekerLabelStep(c.Width - 28, c.Duration), c.Step);
    const TSeekerScale scale = SeekerScale(c.Width, c.Duration);
    ASSERT_EQ(scale.Labels.size(), c.Labels);
    EXPECT_EQ(scale.Labels.front().X, 14);
    EXPECT_EQ(scale.Labels.back().Time, c.LastLabel);
    EXPECT_EQ(scale.EndMarkX, c.Width - 14);
  }
  // 90 minutes: minor ticks every 2 minutes, none at or past the end.
  const TSeekerScale scale = SeekerScale(386, 5400 * Second);
  // Of the 44 two-minute marks inside the duration, 8 fall on ten-minute labels and are left out.
  EXPECT_EQ(scale.MinorTicks.size(), 36u);
  EXPECT_EQ(scale.MinorTicks[0], static_cast<int>(358 * 120 / 5400 + 14));
  EXPECT_EQ(scale.Labels.back().X, 386 - 14);
  EXPECT_TRUE(SeekerScale(386, 0).Labels.empty());
}
