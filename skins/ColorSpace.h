// One colour converted between red-green-blue and hue-saturation-lightness,
// every component on 0..255. Hue runs around the circle in 255 steps (0 red,
// 85 green, 170 blue); 255 also marks a colour without hue. Results are cut
// toward zero, so a round trip may move a component by a few steps.
#pragma once

#include <cstdint>

class TColorSpace {
public:
  std::int32_t Red = 0;
  std::int32_t Green = 0;
  std::int32_t Blue = 0;
  std::int32_t Hue = 0;
  std::int32_t Saturation = 0;
  std::int32_t Lightness = 0;

  // Reads Red, Green, Blue (0..255); writes Hue, Saturation, Lightness.
  void RGBToHSL();
  // Reads Hue, Saturation, Lightness; writes Red, Green, Blue.
  void HSLToRGB();
};
