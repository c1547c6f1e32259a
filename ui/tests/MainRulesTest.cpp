/*
 * Checks the plain functions that turn mouse, wheel, media-key, drop and command-line input into
 * command ids or actions, and those that work out window, monitor and picture rectangles. The
 * tests pass values in and compare what comes back, so no window or player has to exist. Larger
 * sets of inputs sit in local tables, and the loops over them stream the input into the failure
 * message, since the line alone would not tell which row failed. Some geometry tests change single
 * fields of one input struct between checks, so the order of their statements matters.
 */
#include "MainRules.h"

#include "Commands.h"

#include <gtest/gtest.h>

using classlib::TPoint;
using classlib::TRect;
using classlib::TSize;

namespace {

// The first argument selects a mouse setting, and a Command of 0 means that no command is sent.
// Left-button settings 3 and 4 depend on different flags: 3 gives PlayStop when the second
// argument is set, 4 when the third is.
TEST(MainInput, MouseSettingsGiveTheirCommands) {
  EXPECT_EQ(MouseLeftAction(0, false, false).Command, cmd::PlayStop);
  EXPECT_EQ(MouseLeftAction(1, true, true).Command, 0) << "moves the window";
  EXPECT_EQ(MouseLeftAction(2, false, false).Command, cmd::Mute);
  EXPECT_EQ(MouseLeftAction(3, false, true).Command, 0);
  EXPECT_EQ(MouseLeftAction(3, true, false).Command, cmd::PlayStop);
  EXPECT_EQ(MouseLeftAction(4, false, true).Command, cmd::PlayStop);
  EXPECT_EQ(MouseLeftAction(4, false, false).Command, 0);
  EXPECT_EQ(MouseLeftDblCommand(1), cmd::WindowFullScreen);
  EXPECT_EQ(MouseLeftDblCommand(2), 0);
  EXPECT_EQ(MouseMiddleCommand(1), cmd::Minimize);
  EXPECT_EQ(MouseMiddleCommand(3), 0);
  // The wheel modes form a ring: 2 steps on to 3, while 6 goes back to 0.
  EXPECT_EQ(NextWheelMode(6), 0);
  EXPECT_EQ(NextWheelMode(2), 3);
  EXPECT_EQ(ExtraButtonCommand(2, 0), cmd::SeekBackward);
  EXPECT_EQ(ExtraButtonCommand(3, 1), cmd::JumpForward);
  EXPECT_EQ(ExtraButtonCommand(4, 0), 0);
}

TEST(MainInput, WheelModes) {
  EXPECT_EQ(WheelCommand(0, true), cmd::VolumeUp);
  EXPECT_EQ(WheelCommand(0, false), cmd::VolumeDown);
  EXPECT_EQ(WheelCommand(1, true), cmd::SeekForward);
  EXPECT_EQ(WheelCommand(4, false), cmd::DecreaseSaturation);
  EXPECT_EQ(WheelCommand(5, true), 0);
  // One notch changes the rate by 1, as 13 goes to 14 or 12. A step that would leave the range
  // from 4 to 20 returns to 10 instead, and so does a rate that already lies outside it, such as
  // 25.
  const struct {
    int rate;
    bool away;
    int next;
  } rates[] = {{20, true, 10}, {13, true, 14}, {25, true, 10}, {13, false, 12}, {4, false, 10}, {5, false, 4}};
  for (const auto& r : rates) EXPECT_EQ(WheelSpeedRate(r.rate, r.away), r.next) << r.rate << " " << r.away;
  // 320 over 160 is 200 %, and a notch adds or takes 3 points, giving 203 or 197. For 20 over 160
  // the start is about 12 %, so a further step down gives no value. A second size of 0 has no
  // percentage at all and also gives none.
  EXPECT_EQ(WheelSizePercent(320, 160, true), 203);
  EXPECT_EQ(WheelSizePercent(320, 160, false), 197);
  EXPECT_EQ(WheelSizePercent(20, 160, false), std::nullopt) << "no smaller than 15 %";
  EXPECT_EQ(WheelSizePercent(320, 0, true), std::nullopt) << "a video of unknown size";
}

TEST(MainInput, DroppedNamesTheLastOneDecides) {
  // Both lists mix a video and a subtitle in opposite order, so the different results can come
  // only from which name is last. With the subtitle last, the first flag makes no difference; with
  // the video last, the flags choose between replacing the list, adding, and adding with playback.
  const std::vector<std::string> subtitleLast{"C:\\a\\film.avi", "C:\\a\\film.SRT"};
  const std::vector<std::string> videoLast{"C:\\a\\film.srt", "C:\\a\\film.avi"};
  EXPECT_EQ(DropAction(subtitleLast, false, false), TDropAction::LoadSubtitle);
  EXPECT_EQ(DropAction(subtitleLast, true, false), TDropAction::LoadSubtitle);
  EXPECT_EQ(DropAction(videoLast, false, false), TDropAction::ReplaceList);
  EXPECT_EQ(DropAction(videoLast, false, true), TDropAction::AddAndPlay);
  EXPECT_EQ(DropAction(videoLast, true, false), TDropAction::AddToList);
  for (const char* name : {"x.sub", "x.TXT", "x.ass"}) EXPECT_TRUE(IsSubtitleFileName(name)) << name;
  // Only the text after the last dot counts: a dot in a folder name, an earlier ".srt" or a name
  // without a dot does not make a subtitle.
  for (const char* name : {"x.ssa", "srt", "C:\\a.srt\\film", "x.srt.avi"}) EXPECT_FALSE(IsSubtitleFileName(name)) << name;
}

TEST(MainInput, MediaKeys) {
  using enum TAppCommandKind;
  // Post is the kind that carries a command id to send. The other kinds say by themselves what to
  // do, so their Command must stay 0.
  const struct {
    int key;
    TAppCommandKind kind;
    std::int32_t command;
  } cases[] = {{8, Post, cmd::Mute}, {10, Post, cmd::VolumeUp}, {52, Next, 0}, {51, Previous, 0}, {47, Pause, 0},
               {14, PlayPause, 0}, {46, Play, 0}, {31, Exit, 0}, {49, Post, cmd::SeekForward}, {50, Rewind, 0},
               {7, None, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(AppCommandAction(c.key).Kind, c.kind) << c.key;
    EXPECT_EQ(AppCommandAction(c.key).Command, c.command) << c.key;
  }
}

TEST(MainInput, CommandLineSwitchNumbers) {
  using P = std::optional<std::pair<int, int>>;
  // The flag allows a lone number, which then fills both halves: "150" becomes 150 and 150. Pairs
  // are taken with either flag value and may have blanks around the numbers. A missing half, a
  // third part, plain words, an empty value or a number too large for int give no pair.
  const struct {
    const char* value;
    bool single;
    P expected;
  } cases[] = {{"150", true, P{{150, 150}}},  {"150", false, P{}},          {"120:80", true, P{{120, 80}}},
               {"16:9", false, P{{16, 9}}},   {" 4 : 3 ", false, P{{4, 3}}}, {"wide", true, P{}},
               {"16:", false, P{}},           {":9", false, P{}},           {"", true, P{}},
               {"1:2:3", false, P{}},         {"99999999999", true, P{}}};
  for (const auto& c : cases) EXPECT_EQ(SwitchNumbers(c.value, c.single), c.expected) << c.value << " " << c.single;
}

// Builds a monitor whose work area is its bounds less a taskbar strip at the bottom. The last
// member is true only for a monitor that starts at 0,0.
TMonitorArea Monitor(TRect bounds, int taskbar = 0) {
  return {bounds, {bounds.Left, bounds.Top, bounds.Right, bounds.Bottom - taskbar}, bounds.Left == 0 && bounds.Top == 0};
}

// Distance counts in proportion to the monitor's size, not in pixels. The window on the seam has
// its centre at 1280,540: 640 pixels from the first monitor's centre and 960 from the second's,
// which is half a width for both. The height decides, as the first monitor's centre lies at 512
// and the second's at 540. Measured in pixels, the first would win.
TEST(MainGeometry, FullScreenOnTheRelativelyNearestMonitor) {
  const std::vector<TMonitorArea> monitors{Monitor({0, 0, 1280, 1024}), Monitor({1280, 0, 3200, 1080})};
  const TSize screen{1280, 1024};
  EXPECT_EQ(FullScreenRect({100, 100, 500, 400}, monitors, screen), (TRect{0, 0, 1280, 1024}));
  EXPECT_EQ(FullScreenRect({1500, 100, 1900, 400}, monitors, screen), monitors[1].Bounds);
  // Centred on the seam: half of each width across, level with the second's
  // centre.
  EXPECT_EQ(FullScreenRect({1180, 440, 1380, 640}, monitors, screen), monitors[1].Bounds);
  // Equally far: the first in the system's order wins.
  const std::vector<TMonitorArea> twins{Monitor({0, 0, 1000, 800}), Monitor({1000, 0, 2000, 800})};
  EXPECT_EQ(FullScreenRect({900, 300, 1100, 500}, twins, screen), twins[0].Bounds);
  // Without monitors the given screen size, placed at 0,0, is the fallback.
  EXPECT_EQ(FullScreenRect({900, 300, 1100, 500}, {}, screen), (TRect{0, 0, 1280, 1024}));
}

TEST(MainGeometry, SnappingWhileMoving) {
  const std::vector<TMonitorArea> monitors{Monitor({0, 0, 1280, 1024}, 30), Monitor({1280, 0, 2560, 1024})};
  EXPECT_EQ(SnapArea(monitors, 0), (TRect{0, 0, 1280, 994}));
  EXPECT_EQ(SnapArea(monitors, 1), (TRect{1280, 0, 2560 + 1281, 1024})) << "reaches past the first's width";
  TSnapInput in;
  in.Size = {400, 300};
  in.Area = SnapArea(monitors, 0);
  // Integer division makes this 15 pixels, which is why a left edge at 10 snaps in the table below
  // and one at 20 does not.
  in.Distance = 1280 / 85;
  // With a 400 x 300 window and an area ending at 1280 and 994, the position 870,690 puts the
  // right edge at 1270 and the bottom at 990. Both are within 15 pixels, so the window moves to
  // 880,694. Keeping inside pulls near edges in as well, even when sticky is off.
  const struct {
    TPoint proposed;
    bool keepInside, sticky;
    TPoint result;
  } cases[] = {
      {{10, 500}, false, true, {0, 500}},    // the left edge snaps
      {{20, 500}, false, true, {20, 500}},   // too far to snap
      {{870, 690}, false, true, {880, 694}}, // right and bottom snap
      {{-50, 500}, false, true, {-50, 500}}, // outside is allowed
      {{-50, 500}, true, false, {0, 500}},   // kept inside
      {{10, 500}, true, false, {0, 500}},
      {{950, 800}, true, false, {880, 694}},
      {{10, 500}, false, false, {10, 500}},  // neither: nothing snaps
  };
  for (const auto& c : cases) {
    in.Proposed = c.proposed;
    in.KeepInside = c.keepInside;
    in.Sticky = c.sticky;
    EXPECT_EQ(SnapWindow(in), c.result) << c.proposed.X << "," << c.proposed.Y;
  }
}

TEST(MainGeometry, HoverZones) {
  // The zones are a strip of 20 pixels at the top and one of 79 at the bottom, so on the primary
  // monitor the lower one begins near 945. For the monitor below, they lie near 1024 to 1044 and
  // 1969 to 2048. The last flag switches off the top strip only.
  const TRect primary{0, 0, 1280, 1024}, below{0, 1024, 1280, 2048};
  EXPECT_TRUE(HoverZoneHit({640, 10}, primary, 20, 79, false));
  EXPECT_FALSE(HoverZoneHit({640, 10}, primary, 20, 79, true)) << "the caption never shows";
  EXPECT_TRUE(HoverZoneHit({640, 1000}, primary, 20, 79, true));
  EXPECT_FALSE(HoverZoneHit({640, 500}, primary, 20, 79, false));
  EXPECT_FALSE(HoverZoneHit({0, 1000}, primary, 20, 79, false)) << "the monitor's very edge is out of range";
  // A monitor below the primary one: its own edges count.
  EXPECT_TRUE(HoverZoneHit({640, 2000}, below, 20, 79, false));
  EXPECT_TRUE(HoverZoneHit({640, 1030}, below, 20, 79, false));
  EXPECT_FALSE(HoverZoneHit({640, 1500}, below, 20, 79, false));
}

TEST(MainGeometry, WindowSizeForTheVideo) {
  TVideoSizeInput in;
  in.Native = {320, 240};
  in.Window = {400, 340};
  in.VideoPanel = {390, 230}; // 10 wide and 110 high around the picture
  in.MonitorWidth = 1280;
  in.WorkAreaHeight = 994;
  // 200 % of 320 x 240 is 640 x 480; the surround of 10 and 110 makes 650 x 590. A percentage of
  // -1 below gives the native size plus the same surround.
  in.Percent = 200;
  EXPECT_EQ(VideoWindowSize(in), (TSize{650, 590}));
  in.Percent = -1;
  EXPECT_EQ(VideoWindowSize(in), (TSize{330, 350}));
  // The window is cut to the monitor's 1280, which leaves 1270 for the picture. Its height is 1270
  // * 800 / 1920 = 529, and 110 more make 639.
  in.Native = {1920, 800}; // wider than the monitor: its aspect is kept
  EXPECT_EQ(VideoWindowSize(in), (TSize{1280, 639}));
  // Here the height is the limit: 994 - 110 leaves 884 for the picture, so its width is 442 and
  // the window's 452.
  in.Native = {800, 1600}; // taller than the work area
  EXPECT_EQ(VideoWindowSize(in), (TSize{452, 994}));
  in.Native = {0, 0};
  EXPECT_EQ(VideoWindowSize(in), std::nullopt);
}

TEST(MainGeometry, MinimumSizesMoveTheDraggedSide) {
  TPanelState s;
  s.CaptionHeight = 20;
  s.ControlHeight = 79;
  s.PlayListWidth = 160;
  s.PlayListBottomHeight = 54;
  EXPECT_EQ(MinimumWindowSize(s, true), (TSize{50, 50}));
  s.CaptionVisible = s.ControlVisible = true;
  // The heights of caption and control panel add up to 99. The second argument costs 8 more pixels
  // of height here; with the playlist shown, it raises the width from 380 to 475 instead.
  EXPECT_EQ(MinimumWindowSize(s, true), (TSize{380, 107}));
  EXPECT_EQ(MinimumWindowSize(s, false), (TSize{380, 99}));
  s.PlayListVisible = true;
  s.PlayListWidth = 300;
  EXPECT_EQ(MinimumWindowSize(s, true), (TSize{475, 161}));
  EXPECT_EQ(MinimumWindowSize(s, false), (TSize{380, 161}));

  // The edge under the mouse gives way and the opposite one stays. Dragging left, the new left is
  // 300 - 380 = -80; dragging the top left corner, the new top is 150 - 107 = 43. A side that is
  // long enough is left alone, like the width of 400 in the corner cases.
  const TSize minimum{380, 107};
  EXPECT_EQ(ApplyMinimumSize({100, 100, 300, 400}, 1, minimum), (TRect{-80, 100, 300, 400})) << "left edge";
  EXPECT_EQ(ApplyMinimumSize({100, 100, 300, 400}, 2, minimum), (TRect{100, 100, 480, 400}));
  EXPECT_EQ(ApplyMinimumSize({100, 100, 500, 150}, 4, minimum), (TRect{100, 43, 500, 150})) << "top left";
  EXPECT_EQ(ApplyMinimumSize({100, 100, 500, 150}, 8, minimum), (TRect{100, 100, 500, 207}));
}

TEST(MainGeometry, CentringAndPanelsComingBack) {
  const TMonitorArea m = Monitor({0, 0, 1280, 1024}, 30);
  // Centring uses the work area, so the y is (994 - 300) / 2 = 347. Odd remainders round down, as
  // 439 and 361 show in the next check.
  EXPECT_EQ(CenteredWindow({400, 300}, m), (TPoint{440, 347}));
  EXPECT_EQ(CenteredWindow({401, 301}, Monitor({1280, 0, 2560, 1024})), (TPoint{1280 + 439, 361}));
  // At the bottom of the work area the control panel stays above it.
  EXPECT_EQ(VideoAreaWithPanels({100, 500, 500, 950}, m, 79, 20, false), (TRect{100, 500, 500, 915}));
  EXPECT_EQ(VideoAreaWithPanels({100, 500, 500, 800}, m, 79, 20, false), (TRect{100, 500, 500, 800}));
  EXPECT_EQ(VideoAreaWithPanels({100, 5, 500, 800}, m, 79, 20, false), (TRect{100, 20, 500, 800}));
  EXPECT_EQ(VideoAreaWithPanels({100, 5, 500, 800}, m, 79, 20, true), (TRect{100, 5, 500, 800}));
}

TEST(MainVideoArea, PictureCoversAndTexts) {
  // The picture is never enlarged here, and shrinking keeps its proportions. With the first flag
  // the height limit is 300 + 99 = 399, hence a width of 798; with the second flag the picture
  // keeps its own size.
  EXPECT_EQ(CoverPictureSize({200, 100}, {400, 300}, false, false), (TSize{200, 100})) << "smaller: 1:1";
  EXPECT_EQ(CoverPictureSize({800, 400}, {400, 300}, false, false), (TSize{400, 200})) << "fits the width";
  EXPECT_EQ(CoverPictureSize({400, 800}, {400, 300}, false, false), (TSize{150, 300})) << "fits the height";
  EXPECT_EQ(CoverPictureSize({800, 400}, {1280, 300}, true, false), (TSize{798, 399})) << "height + 99";
  EXPECT_EQ(CoverPictureSize({800, 400}, {400, 300}, false, true), (TSize{800, 400}));

  EXPECT_EQ(AspectRatioText(16, 9).Key, "OSD.AspectRatio");
  EXPECT_EQ(AspectRatioText(16, 9).Suffix, " 16:9");
  EXPECT_EQ(AspectRatioText(0, 0).Key, "OSD.AspectRatioAsIs");
  EXPECT_EQ(AspectRatioText(0, 1).Key, "OSD.AspectRatioByHeight");
  EXPECT_EQ(AspectRatioText(-1, -1).Key, "OSD.AspectRatioFree");
  EXPECT_EQ(AspectRatioText(2, 0).Key, "") << "no text, still applied";

  // Black is a valid colour with the value 0, so failure has to be an empty optional and not 0.
  EXPECT_EQ(ColorFromText("0"), 0);
  EXPECT_EQ(ColorFromText("clNavy"), classlib::clNavy);
  EXPECT_EQ(ColorFromText("16711680"), 0xFF0000);
  EXPECT_EQ(ColorFromText("navy"), std::nullopt);
  EXPECT_EQ(ColorFromText(""), std::nullopt);

  EXPECT_EQ(SubtitlePlace(50, 20, 400, 30).Top, 20 + 200 - 30) << "its bottom edge at the middle";
  EXPECT_EQ(SubtitlePlace(50, 20, 400, 30).Align, 1);
  // 25 % of 400 is 100, and the top edge goes there: 20 + 100 = 120. At 50 % the bottom edge is
  // placed instead, so Align tells the two cases apart.
  EXPECT_EQ(SubtitlePlace(25, 20, 400, 30).Top, 120);
  EXPECT_EQ(SubtitlePlace(25, 20, 400, 30).Align, 0);
}

// The context menu ticks the one aspect command of the open file's pair.
TEST(MainVideoArea, AspectPairTicksItsCommand) {
  // Collects all ticked commands in the range, so a second tick by mistake would show up in the
  // text as well as a missing one.
  const auto ticked = [](int x, int y) {
    std::string commands;
    for (std::int32_t c = cmd::Scale200; c <= cmd::ZoomIn; ++c)
      if (AspectCommandChecked(c, x, y)) commands += std::to_string(c) + " ";
    return commands;
  };
  // The pair is compared as given, not reduced: 32:18 ticks 310 although 16:9 ticks 306. Two
  // negative numbers tick 311 whatever their values, while mixed pairs such as -1:5 or 2:0 tick
  // nothing.
  const struct {
    int x, y;
    const char* commands;
  } cases[] = {
      {0, 0, "305 "},   {16, 9, "306 "}, {4, 3, "307 "}, {1, 0, "308 "},   {0, 1, "309 "},
      {47, 20, "310 "}, {32, 18, "310 "}, {-1, -1, "311 "}, {-2, -7, "311 "}, {2, 0, ""},
      {-1, 5, ""},      {0, -1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ticked(c.x, c.y), c.commands) << c.x << ":" << c.y;
}
} // namespace
