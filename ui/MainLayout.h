// Layout arithmetic of the classic main window: its picture buttons and
// their columns in the skin image, the start position from the saved
// video-area rectangle, and the conversion between the video area and the
// window rectangle. Portable.
#pragma once

#include "Types.h"

#include <cstdint>
#include <vector>

enum class TButtonPanel { Standard, Advanced, PlayListBottom, CaptionBar };

struct TMainButton {
  int Index;            // place in the window's button array
  TButtonPanel Panel;
  int X;                // negative: from the parent's right edge, anchored there
  int Y;
  std::int32_t Command; // posted on a click
  int Size;             // square: 21 on the panels, 15 on the caption bar
  int StripX;           // the column of its pictures in the skin image
};

constexpr int MainButtonCount = 35;
// Where the digit cells of the displays begin in the skin image, right of
// the button columns.
constexpr int SkinDigitsX = 726;

// The buttons in creation order.
const std::vector<TMainButton>& MainButtons();

// A button's left edge in a parent of that width.
constexpr int ButtonLeft(int x, int parentWidth) { return x < 0 ? x + parentWidth : x; }

// The window rectangle around a video area with the caption bar above and
// the control panel below (heights 0 for hidden ones), and back.
classlib::TRect WindowRectFromVideoArea(const classlib::TRect& video, int captionHeight, int controlHeight);
classlib::TRect VideoAreaFromWindowRect(const classlib::TRect& window, int captionHeight, int controlHeight);

struct TMonitorArea {
  classlib::TRect Bounds;
  classlib::TRect WorkArea;
  bool Primary = false;
};

struct TStartPlacementInput {
  classlib::TRect Saved;      // "FrontEnd.Pos": Left, Top, Right, Bottom of the video area
  bool AlwaysPrimary = false; // "OnStart.AlwaysPrMonitor"
  bool Resize = false;        // "OnStart.Resize"
  int CaptionHeight = 0;
  int ControlHeight = 0;
  classlib::TSize Window;     // the window's size before it is placed
  classlib::TSize Screen;     // the primary screen
  std::vector<TMonitorArea> Monitors;
};

struct TStartPlacement {
  classlib::TRect VideoArea;
  bool ShowPanels = false; // the default size brings back caption bar and control panel
};

// The video area the window starts around.
TStartPlacement StartPlacement(const TStartPlacementInput& in);

// The monitor whose bounds hold the point, else the one nearest to it; null
// without monitors.
const TMonitorArea* NearestMonitor(const std::vector<TMonitorArea>& monitors, classlib::TPoint p);
