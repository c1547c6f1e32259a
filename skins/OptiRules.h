// Arithmetic of the classic skin controls: placement against the parent,
// the button's picture cell, the volume slider and the seek bar with its
// time scale. Portable.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Types.h"

struct TOptiPlacement {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool PinLeft = true;  // keeps its distance to the parent's left edge
  bool PinRight = false; // ... and to its right edge
};

// pos and size as read ("x,y"; nullopt when missing) applied to the
// control's current bounds inside a parent of that width.
TOptiPlacement PlaceOpti(const std::optional<classlib::TPoint>& pos, const std::optional<classlib::TPoint>& size,
                         TOptiPlacement current, int parentWidth);

// The cell of a w x h button in a grid starting at (left, top) with one
// pixel between cells.
classlib::TRect ButtonCell(classlib::TPoint gridOrigin, int w, int h, int row, int column);

// Volume 0..100 for a click at x on a slider w wide; nullopt when w is 10.
std::optional<int> SliderVolumeFromX(int x, int w);
// Left edge of the thumb for volume v.
int SliderThumbX(int w, int v);

// The position for a click at x on a seek bar w wide over duration d;
// nullopt when w is 24 or d is 0 or below.
std::optional<std::int64_t> SeekerTimeFromX(int x, int w, std::int64_t d);
// Right edge of the filled part, and left edge of the thumb.
int SeekerFillRight(int w, std::int64_t position, std::int64_t duration);
int SeekerThumbX(int w, std::int64_t position, std::int64_t duration);

// Time between two labels (100-ns units) on a scale a pixels wide.
std::int64_t SeekerLabelStep(int a, std::int64_t duration);

struct TSeekerLabel {
  std::int64_t Time = 0;
  int X = 0;
};
struct TSeekerScale {
  std::vector<TSeekerLabel> Labels;
  std::vector<int> MinorTicks; // x of each
  int EndMarkX = 0;
};
// The scale of a seek bar w wide over duration (> 0).
TSeekerScale SeekerScale(int w, std::int64_t duration);
