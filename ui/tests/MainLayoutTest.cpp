/*
 * Checks the main window's geometry as plain calculations, without creating a window. The button
 * table is compared with its columns in the skin strip, and StartPlacement is run over saved
 * rectangles and monitor layouts. The last test converts between the video area and the window
 * around it, which adds a caption above and controls below.
 */
#include "MainLayout.h"

#include <gtest/gtest.h>

#include <set>

using classlib::TRect;

TEST(MainLayout, ButtonColumnsRunThroughTheSkinStrip) {
  const std::vector<TMainButton>& buttons = MainButtons();
  ASSERT_EQ(buttons.size(), static_cast<std::size_t>(MainButtonCount));
  std::set<int> indexes;
  for (const TMainButton& b : buttons) indexes.insert(b.Index);
  EXPECT_EQ(indexes.size(), 35u);
  EXPECT_EQ(*indexes.rbegin(), 34);

  // A missing index gives -1, which matches none of the expected columns.
  auto strip = [&](int index) {
    for (const TMainButton& b : buttons)
      if (b.Index == index) return b.StripX;
    return -1;
  };
  EXPECT_EQ(strip(0), 0);
  // Columns are 21 wide: 13 * 21 = 273, and 14 lands at 15 * 21 = 315.
  EXPECT_EQ(strip(13), 273);
  EXPECT_EQ(strip(14), 315); // one column left out after 13
  EXPECT_EQ(strip(17), 357); // 17 is made before 16
  EXPECT_EQ(strip(16), 378);
  EXPECT_EQ(strip(29), 630);
  EXPECT_EQ(strip(30), 651); // caption buttons are 15 wide
  EXPECT_EQ(strip(34), 711);
  EXPECT_EQ(buttons.back().StripX + buttons.back().Size, SkinDigitsX);
  // A negative position counts from the right edge, 380 - 25 = 355; others count from the left.
  EXPECT_EQ(ButtonLeft(-25, 380), 355);
  EXPECT_EQ(ButtonLeft(4, 380), 4);
}

namespace {
// Caption and controls take 20 + 79 = 99 of the window's 320, leaving a default video height of
// 221. The work area is 24 shorter than the screen.
TStartPlacementInput OneMonitor(TRect saved, bool resize) {
  TStartPlacementInput in;
  in.Saved = saved;
  in.Resize = resize;
  in.CaptionHeight = 20;
  in.ControlHeight = 79;
  in.Window = {380, 320};
  in.Screen = {1280, 1024};
  in.Monitors = {{{0, 0, 1280, 1024}, {0, 0, 1280, 1000}, true}};
  return in;
}
} // namespace

TEST(MainLayout, StartPlacement) {
  struct Case {
    const char* what;
    TStartPlacementInput in;
    TRect video;
    bool showPanels;
  };
  TStartPlacementInput secondary = OneMonitor({1500, 100, 1800, 300}, false);
  secondary.Monitors.push_back({{1280, 0, 2560, 1024}, {1280, 0, 2560, 1024}, false});
  TStartPlacementInput primaryOnly = secondary;
  primaryOnly.AlwaysPrimary = true;
  TStartPlacementInput resizedOnSecondary = secondary;
  resizedOnSecondary.Resize = true;
  // For the default size, (1280 - 380) / 2 - 11 = 439 and (1000 - 320) / 2 + 9 = 349. On the
  // second monitor the left edge starts from 1280, giving 1719. Falling back to the default size
  // also shows the panels; recentring a saved size does not.
  const Case cases[] = {
      // The saved rectangle as it is.
      {"kept", OneMonitor({450, 372, 830, 593}, false), {450, 372, 830, 593}, false},
      // The default size 380 x (320 - panels), centred in the work area, 11 left and 9 down.
      {"resized", OneMonitor({450, 372, 830, 593}, true), {439, 349, 819, 570}, true},
      {"right <= left", OneMonitor({450, 372, 450, 593}, false), {439, 349, 819, 570}, true},
      {"bottom <= top", OneMonitor({450, 372, 830, 300}, false), {439, 349, 819, 570}, true},
      // Off every monitor: centred on the primary screen, above its middle.
      {"off screen", OneMonitor({-5000, 10, -4700, 210}, false), {490, 383, 790, 583}, false},
      // Wider than the screen: halves rounded toward zero.
      {"too wide", OneMonitor({-5000, 10, -3499, 211}, false), {-110, 382, 1391, 583}, false},
      {"secondary", secondary, {1500, 100, 1800, 300}, false},
      {"secondary, primary only", primaryOnly, {490, 383, 790, 583}, false},
      {"resized on the secondary", resizedOnSecondary, {1719, 361, 2099, 582}, true},
  };
  for (const Case& c : cases) {
    const TStartPlacement p = StartPlacement(c.in);
    EXPECT_EQ(p.VideoArea, c.video) << c.what;
    EXPECT_EQ(p.ShowPanels, c.showPanels) << c.what;
  }
}

TEST(MainLayout, VideoAreaAndWindowRectangle) {
  const TRect video{100, 120, 480, 341};
  // The window reaches 20 above and 79 below the video: 120 - 20 = 100 and 341 + 79 = 420. The two
  // functions undo each other when given the same heights.
  const TRect window = WindowRectFromVideoArea(video, 20, 79);
  EXPECT_EQ(window, (TRect{100, 100, 480, 420}));
  EXPECT_EQ(VideoAreaFromWindowRect(window, 20, 79), video);
  EXPECT_EQ(WindowRectFromVideoArea(video, 0, 0), video);
}
