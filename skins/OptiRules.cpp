/*
 * Turns skin coordinates, clicks and playback times into pixel positions and back, using nothing
 * but the arguments. Intermediate values are 64 or 128 bits wide and pixel results are held to the
 * int range. For the time scale, SeekerLabelStep picks a round interval and SeekerScale lays
 * labels and ticks along it.
 */
#include "OptiRules.h"

#include <algorithm>
#include <limits>

using classlib::TPoint;
using classlib::TRect;

namespace {
constexpr std::int64_t Second = 10000000;

int ToInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// a * b / c without overflow for the sizes a control and a duration take.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  // Truncates toward zero; c must not be 0, so callers rule that out first.
  return static_cast<std::int64_t>(static_cast<__int128>(a) * b / c);
}
} // namespace

// Negative x values count from the parent's right edge. In a parent 300 wide, pos -50 gives Left
// 250 pinned right only; size -20 with Left 10 gives Width 270, pinned on both sides by default.
// The position is applied first because the width depends on Left.
TOptiPlacement PlaceOpti(const std::optional<TPoint>& pos, const std::optional<TPoint>& size, TOptiPlacement p,
                         int parentWidth) {
  if (pos) {
    p.Left = pos->X;
    if (pos->X < 0) {
      p.PinLeft = false;
      p.PinRight = true;
      p.Left = ToInt(std::int64_t{parentWidth} + pos->X);
    }
    p.Top = pos->Y;
  }
  if (size) {
    p.Width = size->X;
    if (size->X < 0) {
      p.PinRight = true;
      p.Width = ToInt(std::int64_t{parentWidth} + size->X - p.Left);
    }
    p.Height = size->Y;
  }
  p.Width = std::max(p.Width, 0);
  p.Height = std::max(p.Height, 0);
  return p;
}

TRect ButtonCell(TPoint o, int w, int h, int row, int column) {
  const std::int64_t l = o.X + std::int64_t{column} * (std::int64_t{w} + 1);
  const std::int64_t t = o.Y + std::int64_t{row} * (std::int64_t{h} + 1);
  return {ToInt(l), ToInt(t), ToInt(l + w), ToInt(t + h)};
}

std::optional<int> SliderVolumeFromX(int x, int w) {
  if (w == 10) return std::nullopt;
  // With w 110 a click at 54 gives 50.
  const std::int64_t v = (std::int64_t{x} - 4) * 100 / (std::int64_t{w} - 10);
  return static_cast<int>(std::clamp<std::int64_t>(v, 0, 100));
}

// Truncation can cost a step on the way back: with w 60, volume 33 puts the thumb at 16, and a
// click at 20 reads 32.
int SliderThumbX(int w, int v) { return ToInt((std::int64_t{w} - 10) * v / 100); }

std::optional<std::int64_t> SeekerTimeFromX(int x, int w, std::int64_t d) {
  if (w == 24 || d <= 0) return std::nullopt;
  const std::int64_t t = MulDiv(std::int64_t{x} - 12, d, std::int64_t{w} - 24);
  return std::clamp<std::int64_t>(t, 0, d);
}

int SeekerFillRight(int w, std::int64_t position, std::int64_t duration) {
  if (duration == 0) return 16;
  return ToInt(MulDiv(std::int64_t{w} - 29, position, duration) + 16);
}

int SeekerThumbX(int w, std::int64_t position, std::int64_t duration) {
  // A zero duration gives the same spot as position 0 and avoids the division.
  if (duration == 0) return 2;
  return ToInt(MulDiv(std::int64_t{w} - 29, position, duration) + 2);
}

std::int64_t SeekerLabelStep(int a, std::int64_t duration) {
  const int k = a / 34;
  if (k < 2) return duration;
  // For 340 pixels and 600 s, k is 10 and the raw step of about 67 s rounds up to 300 s. A step
  // equal to a listed value, or above the last one, is returned as it is.
  std::int64_t step = duration / (k - 1);
  if (step < Second) step = Second;
  static constexpr std::int64_t steps[] = {1, 5, 10, 15, 30, 60, 300, 600, 900, 1800, 3600, 7200, 18000};
  for (std::size_t i = 0; i + 1 < std::size(steps); ++i)
    if (step > steps[i] * Second && step < steps[i + 1] * Second) return steps[i + 1] * Second;
  return step;
}

TSeekerScale SeekerScale(int w, std::int64_t duration) {
  TSeekerScale scale;
  scale.EndMarkX = w - 14;
  if (duration <= 0) return scale;
  const int a = w - 28;
  const std::int64_t step = SeekerLabelStep(a, duration);
  if (step <= 0) return scale;
  const std::int64_t n = duration / step;
  for (std::int64_t b = 0; b <= n; ++b) {
    for (int i = 1; i <= 4; ++i) {
      // Ticks split each interval into fifths; those after the last label may pass the end and are
      // dropped. With w 368 and 600 s, labels fall at 14, 184 and 354, the first tick at 48.
      const std::int64_t t = b * step + step * i / 5;
      if (t < duration) scale.MinorTicks.push_back(ToInt(MulDiv(a, t, duration) + 14));
    }
    scale.Labels.push_back({b * step, ToInt(MulDiv(a, b * step, duration) + 14)});
  }
  return scale;
}
