/*
 * Computes the main window's fixed geometry without drawing or touching a window. The button table
 * is expanded once into a list that pairs each button's place with its column in the skin image.
 * Two inverse conversions add or remove the bar heights around the video area. The start placement
 * keeps, centres or resets the saved area, and for a reset it asks the nearest-monitor search
 * where to go.
 */
#include "MainLayout.h"

#include "Commands.h"

#include <algorithm>
#include <cstdlib>

using classlib::TPoint;
using classlib::TRect;

const std::vector<TMainButton>& MainButtons() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<TMainButton> buttons = [] {
    using enum TButtonPanel;
    struct Row {
      int index;
      TButtonPanel panel;
      int x, y;
      std::int32_t command;
    };
    static constexpr Row rows[] = {
        {0, Standard, 4, 4, cmd::OpenFile},         {1, Standard, 32, 4, cmd::Stop},        {2, Standard, 56, 4, cmd::FrameStep},
        {3, Standard, 80, 4, cmd::Play},       {4, Standard, 104, 4, cmd::SpeedChange},       {5, Standard, 244, 4, cmd::WindowFullScreen},
        {6, Standard, 268, 4, cmd::OriginalSize},      {7, Standard, -73, 4, cmd::PreviousInPlaylist},       {8, Standard, -49, 4, cmd::Playlist},
        {9, Standard, -25, 4, cmd::NextInPlaylist},      {10, Advanced, 4, 4, cmd::Mute},        {11, Advanced, 96, 4, cmd::SoundSettings},
        {12, Advanced, 122, 4, cmd::VideoSettings},     {13, Advanced, 146, 4, cmd::Screenshot},      {14, Advanced, 170, 4, cmd::SubtitleSettings},
        {15, Advanced, -129, 4, cmd::DirectShowFilters},    {17, Advanced, -105, 4, cmd::FileInfo},      {16, Advanced, -25, 4, cmd::Preferences},
        {18, PlayListBottom, 4, 4, cmd::PlaySelected}, {19, PlayListBottom, 4, 28, cmd::Repeat}, {20, PlayListBottom, 32, 4, cmd::AddFiles},
        {21, PlayListBottom, 32, 28, cmd::AddFolder}, {22, PlayListBottom, 56, 4, cmd::RemoveFromPlaylist}, {23, PlayListBottom, 56, 28, cmd::ClearPlaylist},
        {24, PlayListBottom, 80, 4, cmd::MoveUp}, {25, PlayListBottom, 80, 28, cmd::MoveDown}, {26, PlayListBottom, 104, 4, cmd::ShufflePlaylist},
        {27, PlayListBottom, 104, 28, cmd::Report}, {28, PlayListBottom, 132, 4, cmd::ShowBookmarks}, {29, PlayListBottom, 132, 28, cmd::SavePlaylist},
        {30, CaptionBar, 2, 2, cmd::About},     {31, CaptionBar, 19, 2, cmd::StayOnTop},     {32, CaptionBar, -51, 2, cmd::Minimize},
        {33, CaptionBar, -34, 2, cmd::Maximize},   {34, CaptionBar, -17, 2, cmd::Exit},
    };
    std::vector<TMainButton> v;
    int strip = 0;
    // Columns follow the order of the rows, not Index: 17 stands before 16, so it gets column 357
    // and 16 gets 378.
    for (const Row& r : rows) {
      const int size = r.panel == CaptionBar ? 15 : 21;
      // Fourteen buttons of 21 end at 294, so button 14 starts at 315. The last caption button
      // ends at 30 * 21 + 21 + 5 * 15 = 726, which is SkinDigitsX.
      if (r.index == 14) strip += 21; // a column the buttons leave out
      v.push_back({r.index, r.panel, r.x, r.y, r.command, size, strip});
      strip += size;
    }
    return v;
  }();
  return buttons;
}

TRect WindowRectFromVideoArea(const TRect& video, int captionHeight, int controlHeight) {
  return {video.Left, video.Top - captionHeight, video.Right, video.Bottom + controlHeight};
}

TRect VideoAreaFromWindowRect(const TRect& window, int captionHeight, int controlHeight) {
  return {window.Left, window.Top + captionHeight, window.Right, window.Bottom - controlHeight};
}

const TMonitorArea* NearestMonitor(const std::vector<TMonitorArea>& monitors, TPoint p) {
  const TMonitorArea* nearest = nullptr;
  long long best = 0;
  for (const TMonitorArea& m : monitors) {
    // Right and Bottom lie outside the bounds, hence the + 1: with bounds 0 to 1920, x = 1920 is
    // at distance 1, while a neighbour starting at 1920 gets 0.
    const long long dx = p.X < m.Bounds.Left ? m.Bounds.Left - p.X : p.X >= m.Bounds.Right ? p.X - m.Bounds.Right + 1 : 0;
    const long long dy = p.Y < m.Bounds.Top ? m.Bounds.Top - p.Y : p.Y >= m.Bounds.Bottom ? p.Y - m.Bounds.Bottom + 1 : 0;
    const long long d = dx * dx + dy * dy;
    // On a tie the earlier monitor stays. The result points into the caller's vector and lives no
    // longer than its elements.
    if (!nearest || d < best) {
      nearest = &m;
      best = d;
    }
  }
  return nearest;
}

TStartPlacement StartPlacement(const TStartPlacementInput& in) {
  int x = in.Saved.Left;
  int y = in.Saved.Top;
  int w = in.Saved.Right - x;
  int h = in.Saved.Bottom - y;
  // Only the top left corner of the saved area decides whether it is still on a monitor.
  const auto on = std::find_if(in.Monitors.begin(), in.Monitors.end(),
                               [&](const TMonitorArea& m) { return m.Bounds.Contains({x, y}); });
  if (on == in.Monitors.end() || (in.AlwaysPrimary && !on->Primary)) {
    x = (in.Screen.cx - w) / 2;
    // A 640 x 360 area on a 1920 x 1080 screen with a caption of 20 lands at 640, 331.
    y = (in.Screen.cy - h) / 2 - in.CaptionHeight - 9;
  }
  TStartPlacement result;
  // An empty or inverted saved rectangle is reset just as if Resize were set.
  if (in.Resize || w <= 0 || h <= 0) {
    result.ShowPanels = true;
    w = 380;
    h = 320 - in.CaptionHeight - in.ControlHeight;
    // Centres by the window's present size, not by w and h. Without monitors x and y keep their
    // values from above.
    if (const TMonitorArea* m = NearestMonitor(in.Monitors, {x, y}))
      x = (std::abs(m->WorkArea.Right - m->WorkArea.Left) - in.Window.cx) / 2 + m->Bounds.Left - 11;
    if (const TMonitorArea* m = NearestMonitor(in.Monitors, {x, y}))
      y = (std::abs(m->WorkArea.Top - m->WorkArea.Bottom) - in.Window.cy) / 2 + m->Bounds.Top + 9;
  }
  result.VideoArea = {x, y, x + w, y + h};
  return result;
}
