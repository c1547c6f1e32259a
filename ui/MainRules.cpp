/*
 * Turns settings, key numbers, sizes and coordinates into decisions through free functions that
 * work on their arguments and keep no state from call to call, so they can be called in any order.
 * An input that fits no rule ends in command 0, a default-made value, false or an empty optional,
 * and the caller has to look at that before acting. Position and size results are only computed
 * here; moving or resizing a window is left to the caller. Integer divisions cut off the fraction,
 * so percentages and centres can be one pixel short.
 */
#include "MainRules.h"

#include "Commands.h"
#include "SysUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

using classlib::TPoint;
using classlib::TRect;
using classlib::TSize;

// ---- input

TLeftAction MouseLeftAction(int setting, bool fullScreen, bool controlPanelVisible) {
  // Setting 1 and unlisted values reach the default, whose Command 0 lets the window start moving.
  // Settings 3 and 4 give that same 0 while their condition is not met, so dragging still works
  // there.
  switch (setting) {
  case 0: return {cmd::PlayStop};
  case 2: return {cmd::Mute};
  case 3: return {fullScreen ? cmd::PlayStop : 0};
  case 4: return {fullScreen || controlPanelVisible ? cmd::PlayStop : 0};
  default: return {};
  }
}

std::int32_t MouseLeftDblCommand(int setting) {
  return setting == 0 ? cmd::PlayStop : setting == 1 ? cmd::WindowFullScreen : 0;
}

std::int32_t MouseMiddleCommand(int setting) {
  static constexpr std::int32_t commands[] = {cmd::WindowFullScreen, cmd::Minimize, cmd::PlayStop};
  return setting >= 0 && setting < 3 ? commands[setting] : 0;
}

int NextWheelMode(int mode) { return mode >= 6 ? 0 : mode + 1; }

std::int32_t WheelCommand(int mode, bool away) {
  // The row is the wheel mode; column 0 is the wheel turned away, column 1 turned towards the
  // user. A new row also needs the limit 5 in the check below.
  static constexpr std::int32_t commands[][2] = {{cmd::VolumeUp, cmd::VolumeDown},
                                                 {cmd::SeekForward, cmd::SeekBackward},
                                                 {cmd::IncreaseBrightness, cmd::DecreaseBrightness},
                                                 {cmd::IncreaseContrast, cmd::DecreaseContrast},
                                                 {cmd::IncreaseSaturation, cmd::DecreaseSaturation}};
  return mode >= 0 && mode < 5 ? commands[mode][away ? 0 : 1] : 0;
}

int WheelSpeedRate(int rate, bool away) {
  // Past either end the rate returns to 10 instead of stopping: 19 goes to 20 and then 20 gives 9
  // + 1 = 10; downwards 5 goes to 4 and then 4 gives 11 - 1 = 10.
  if (away) return (rate >= 20 ? 9 : rate) + 1;
  return (rate < 5 ? 11 : rate) - 1;
}

std::optional<int> WheelSizePercent(int panelWidth, int nativeWidth, bool away) {
  if (nativeWidth <= 0) return std::nullopt;
  // The step starts from the present size and not from a stored percentage: a panel of 640 for a
  // video of 1280 is 50, so the result is 53 or 47. Shrinking stops at 14, so the smallest size it
  // returns is 15 - 3 = 12.
  const int p = panelWidth * 100 / nativeWidth;
  if (away) return p + 3;
  if (p > 14) return p - 3;
  return std::nullopt;
}

std::int32_t ExtraButtonCommand(int setting, int button) {
  // The column is the button number, and the backward command comes first here, the other way
  // round than in WheelCommand.
  static constexpr std::int32_t commands[][2] = {{cmd::VolumeDown, cmd::VolumeUp},
                                                 {cmd::PreviousInPlaylist, cmd::NextInPlaylist},
                                                 {cmd::SeekBackward, cmd::SeekForward},
                                                 {cmd::JumpBackward, cmd::JumpForward}};
  return setting >= 0 && setting < 4 && (button == 0 || button == 1) ? commands[setting][button] : 0;
}

bool IsSubtitleFileName(const std::string& name) {
  // Searching for separators along with the dot keeps a dot in a folder name from counting: in
  // "a.srt\film" the last hit is the backslash, so the name has no extension.
  const std::size_t dot = name.find_last_of(".\\/:");
  if (dot == std::string::npos || name[dot] != '.') return false;
  std::string ext = name.substr(dot);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // letters beyond ASCII can have as plain char.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".srt" || ext == ".sub" || ext == ".txt" || ext == ".ass";
}

TDropAction DropAction(const std::vector<std::string>& names, bool intoPlaylist, bool addInsteadReplacing) {
  // This test comes before the playlist test, so a subtitle in last place wins even over the
  // playlist. An empty list skips it, because back() needs an element.
  if (!names.empty() && IsSubtitleFileName(names.back())) return TDropAction::LoadSubtitle;
  if (intoPlaylist) return TDropAction::AddToList;
  return addInsteadReplacing ? TDropAction::AddAndPlay : TDropAction::ReplaceList;
}

TAppCommandAction AppCommandAction(int appCommand) {
  using enum TAppCommandKind;
  // Command is filled for the Post kind alone; the other kinds leave it 0 and the caller acts on
  // Kind. Numbers without a case give kind None.
  switch (appCommand) {
  case 8: return {Post, cmd::Mute};
  case 9: return {Post, cmd::VolumeDown};
  case 10: return {Post, cmd::VolumeUp};
  case 11:
  case 52: return {Next};
  case 12:
  case 51: return {Previous};
  case 13:
  case 47: return {Pause};
  case 14: return {PlayPause};
  case 46: return {Play};
  case 27: return {Help};
  case 30: return {Open};
  case 31: return {Exit};
  case 49: return {Post, cmd::SeekForward};
  case 50: return {Rewind};
  default: return {};
  }
}

std::optional<std::pair<int, int>> SwitchNumbers(const std::string& value, bool singleAllowed) {
  const auto number = [](const std::string& text) -> std::optional<int> {
    std::int64_t n = 0;
    // The number is parsed in 64 bits so that a value too large for int is refused here and not
    // cut down by the cast.
    if (!classlib::TryStrToInt(text, n) || n < INT32_MIN || n > INT32_MAX) return std::nullopt;
    return static_cast<int>(n);
  };
  // The first colon splits the value: "16:9" gives (16, 9). Without a colon "150" gives (150, 150)
  // if single numbers are allowed, else nothing.
  const std::size_t colon = value.find(':');
  if (colon == std::string::npos) {
    const std::optional<int> n = singleAllowed ? number(value) : std::nullopt;
    if (!n) return std::nullopt;
    return std::pair{*n, *n};
  }
  const std::optional<int> x = number(value.substr(0, colon)), y = number(value.substr(colon + 1));
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

// ---- geometry

TRect FullScreenRect(const TRect& window, const std::vector<TMonitorArea>& monitors, TSize screen) {
  const TPoint c{window.Left + window.Width() / 2, window.Top + window.Height() / 2};
  TRect result{0, 0, screen.cx, screen.cy};
  double best = 0;
  bool first = true;
  for (const TMonitorArea& m : monitors) {
    const TRect& b = m.Bounds;
    if (b.Width() <= 0 || b.Height() <= 0) continue;
    // Offsets are measured in widths and heights of the monitor itself. A window centre at X 1900
    // is 940 / 1920 = 0.49 from the middle of a monitor spanning 0 to 1920, but 660 / 1280 = 0.52
    // from one spanning 1920 to 3200, so with similar heights the first wins though its centre is
    // further away in pixels.
    const double dx = static_cast<double>(c.X - (b.Left + b.Width() / 2)) / b.Width();
    const double dy = static_cast<double>(c.Y - (b.Top + b.Height() / 2)) / b.Height();
    const double d = std::sqrt(dx * dx + dy * dy);
    if (first || d < best) {
      result = b;
      best = d;
      first = false;
    }
  }
  return result;
}

TRect SnapArea(const std::vector<TMonitorArea>& monitors, std::size_t windowMonitor) {
  if (windowMonitor >= monitors.size()) return {};
  TRect area = monitors[windowMonitor].WorkArea;
  // The index check above also guarantees that monitors[0] exists.
  if (windowMonitor != 0) area.Right += monitors[0].Bounds.Width() + 1;
  return area;
}

TPoint SnapWindow(const TSnapInput& in) {
  const TRect& a = in.Area;
  const int w = in.Size.cx, h = in.Size.cy, s = in.Distance;
  int left = in.Proposed.X, top = in.Proposed.Y;
  if (in.KeepInside) {
    // The difference keeps its sign, so a window far beyond the left or top edge is pulled back
    // too: with edge 0 and distance 22, a left of -300 becomes 0.
    if (left - a.Left < s) left = a.Left;
    if (top - a.Top < s) top = a.Top;
    // Right and bottom come last and therefore win when the window is larger than the area: 2000
    // wide in an area from 0 to 1920 ends at left -80.
    if (std::abs(left + w - a.Right) < s || left > a.Right - w) left = a.Right - w;
    if (std::abs(top + h - a.Bottom) < s || top > a.Bottom - h) top = a.Bottom - h;
  } else if (in.Sticky) {
    // Here the absolute distance counts, so the window may be dragged across an edge: with
    // distance 22 it snaps from 21 pixels on either side and stays free from 22 on.
    if (std::abs(left - a.Left) < s) left = a.Left;
    if (std::abs(top - a.Top) < s) top = a.Top;
    if (std::abs(left + w - a.Right) < s) left = a.Right - w;
    if (std::abs(top + h - a.Bottom) < s) top = a.Bottom - h;
  }
  return {left, top};
}

bool HoverZoneHit(TPoint cursor, const TRect& monitor, int captionHeight, int controlHeight, bool neverCaption) {
  const bool inRange = monitor.Left < cursor.X && cursor.X < monitor.Right;
  // The limits are exclusive: with a monitor top of 0 and a caption height of 20, Y 19 hits and 20
  // does not.
  const bool top = !neverCaption && cursor.Y < monitor.Top + captionHeight && inRange;
  const bool bottom = cursor.Y > monitor.Bottom - controlHeight && inRange;
  return top || bottom;
}

std::optional<TSize> VideoWindowSize(const TVideoSizeInput& in) {
  const int w = in.Native.cx, h = in.Native.cy;
  if (w <= 0 || h <= 0) return std::nullopt;
  // What the window needs around the video panel. It does not scale with the picture, so it is
  // taken off before the aspect is applied and added again afterwards.
  const int dx = in.Window.cx - in.VideoPanel.cx, dy = in.Window.cy - in.VideoPanel.cy;
  // A percentage is not limited to the monitor. Half of 640 x 480 with 20 and 120 around the panel
  // gives 340 x 360.
  if (in.Percent != -1) return TSize{in.Percent * w / 100 + dx, in.Percent * h / 100 + dy};
  const double aspect = static_cast<double>(w) / h;
  int width = w + dx, height = h + dy;
  if (in.MonitorWidth < width) {
    width = in.MonitorWidth;
    height = static_cast<int>(std::lround((in.MonitorWidth - dx) / aspect)) + dy;
  }
  // The height is checked after the width fit and can only shrink the width further, so both
  // limits hold. A 1920 x 1080 video with 120 of extra height and a work area of 1040 becomes 920
  // high, and the window 1636 x 1040.
  if (in.WorkAreaHeight < height) {
    height = in.WorkAreaHeight;
    width = static_cast<int>(std::lround((height - dy) * aspect)) + dx;
  }
  return TSize{width, height};
}

TSize MinimumWindowSize(const TPanelState& s, bool sizing) {
  int w = 50, h = 50;
  // Bars that are hidden take no room beside the playlist's bottom part.
  const int h0 = (s.ControlVisible ? s.ControlHeight : 0) + (s.CaptionVisible ? s.CaptionHeight : 0);
  if (s.PlayListVisible) {
    // Each visible panel can only raise the minimum. A playlist 160 wide asks for 335 while sizing
    // and 185 otherwise, but a visible control panel lifts either to 380.
    w = std::max(w, s.PlayListWidth + (sizing ? 175 : 25));
    h = std::max(h, h0 + s.PlayListBottomHeight + 8);
  }
  if (s.CaptionVisible) {
    h = std::max(h, s.CaptionHeight + 8);
    w = std::max(w, 150);
  }
  if (s.ControlVisible) {
    w = std::max(w, 380);
    h = std::max(h, s.ControlHeight + s.CaptionHeight + (sizing ? 8 : 0));
  }
  return {w, h};
}

TRect ApplyMinimumSize(TRect r, int edge, TSize minimum) {
  // The side opposite the dragged one stays where it is: dragging the left edge to 300 with the
  // right at 400 and a minimum of 150 sets the left to 250. Edge numbers outside these lists grow
  // the rectangle to the right and downwards.
  const bool leftEdge = edge == 1 || edge == 4 || edge == 7;
  const bool topEdge = edge == 3 || edge == 4 || edge == 5;
  if (r.Width() < minimum.cx) {
    if (leftEdge) r.Left = r.Right - minimum.cx;
    else r.Right = r.Left + minimum.cx;
  }
  if (r.Height() < minimum.cy) {
    if (topEdge) r.Top = r.Bottom - minimum.cy;
    else r.Bottom = r.Top + minimum.cy;
  }
  return r;
}

TPoint CenteredWindow(TSize window, const TMonitorArea& m) {
  return {(std::abs(m.WorkArea.Right - m.WorkArea.Left) - window.cx) / 2 + m.Bounds.Left,
          (std::abs(m.WorkArea.Top - m.WorkArea.Bottom) - window.cy) / 2 + m.Bounds.Top};
}

TRect VideoAreaWithPanels(TRect area, const TMonitorArea& monitor, int controlHeight, int captionHeight,
                          bool alwaysCaption) {
  const int a = std::abs(monitor.Bounds.Top - monitor.WorkArea.Bottom);
  // The bottom moves up only if the area ends above the limit but the panel would cross it: with
  // limit 1040 and a panel of 79, a bottom of 1000 becomes 961, while 950 stays.
  if (area.Bottom < a && a < area.Bottom + controlHeight) area.Bottom = a - controlHeight;
  if (!alwaysCaption && area.Top >= 0 && area.Top < captionHeight) area.Top = captionHeight;
  return area;
}

std::optional<classlib::TColor> ColorFromText(const std::string& text) {
  using namespace classlib;
  static constexpr std::pair<const char*, TColor> names[] = {
      {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen},     {"clOlive", clOlive},
      {"clNavy", clNavy},   {"clPurple", clPurple}, {"clTeal", clTeal},       {"clGray", clGray},
      {"clSilver", clSilver}, {"clRed", clRed},     {"clLime", clLime},       {"clYellow", clYellow},
      {"clBlue", clBlue},   {"clFuchsia", clFuchsia}, {"clAqua", clAqua},     {"clWhite", clWhite}};
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  for (const auto& [name, colour] : names)
    if (lower(name) == lower(text)) return colour;
  // strtoll reads nothing from an empty text and leaves end at the terminator, which would pass
  // below as the number 0.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // The whole text must be used up, so "12x" is refused. A number too long for strtoll comes back
  // as its largest or smallest value and fails the range check.
  if (*end != '\0' || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<TColor>(value);
}

// ---- video area

TSize CoverPictureSize(TSize cover, TSize panel, bool fullScreen, bool coverResize) {
  // The test for empty covers stands before the divisions by the cover's sides.
  if ((cover.cx <= panel.cx && cover.cy <= panel.cy) || coverResize || cover.cx <= 0 || cover.cy <= 0) return cover;
  const int m = fullScreen ? 99 : 0;
  double scale = static_cast<double>(panel.cy + m) / cover.cy;
  // In a window the tighter side sets the scale: a 1000 x 500 cover in a 400 x 300 panel has 0.75
  // against 0.5, so the width decides and it becomes 400 x 200. In full screen the height alone
  // decides.
  if (!fullScreen && panel.cx > 0 &&
      static_cast<double>(panel.cy) / panel.cx > static_cast<double>(cover.cy) / cover.cx)
    scale = static_cast<double>(panel.cx) / cover.cx;
  return {static_cast<int>(cover.cx * scale), static_cast<int>(cover.cy * scale)};
}

TAspectText AspectRatioText(int x, int y) {
  if (x == 0 && y == 0) return {"OSD.AspectRatioAsIs", ""};
  if (x > 0 && y > 0) return {"OSD.AspectRatio", " " + std::to_string(x) + ":" + std::to_string(y)};
  if (x == 1 && y == 0) return {"OSD.AspectRatioByWidth", ""};
  if (x == 0 && y == 1) return {"OSD.AspectRatioByHeight", ""};
  if (x == -1 && y == -1) return {"OSD.AspectRatioFree", ""};
  return {};
}

bool AspectCommandChecked(std::int32_t command, int x, int y) {
  switch (command) {
  case cmd::AspectAsIs: return x == 0 && y == 0;
  case cmd::Aspect16x9: return x == 16 && y == 9;
  case cmd::Aspect4x3: return x == 4 && y == 3;
  case cmd::AspectByWidth: return x == 1 && y == 0;
  case cmd::AspectByHeight: return x == 0 && y == 1;
  // The two ratios with commands of their own are left out, so a pair such as 16:9 does not tick
  // this entry as well.
  case cmd::AspectCustom: return x > 0 && y > 0 && !(x == 16 && y == 9) && !(x == 4 && y == 3);
  case cmd::AspectFree: return x < 0 && y < 0;
  default: return false;
  }
}

TSubtitlePlace SubtitlePlace(int p, int videoTop, int videoHeight, int panelHeight) {
  // With the video at 20 and 400 high, p 90 gives 380, and a panel 60 high starts at 320 to end
  // there; p 10 gives 60, where the panel starts.
  const int at = videoTop + p * videoHeight / 100;
  if (p >= 50) return {1, at - panelHeight};
  return {0, at};
}
