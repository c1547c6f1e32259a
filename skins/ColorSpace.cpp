/*
 * Converts one colour between two component triples held by the same object. RGBToHSL derives the
 * hue from the largest channel and how far the other two lie below it. HSLToRGB reads one
 * piecewise curve, HueValue, at three points a third of the circle apart. Both compute in double
 * and go back to int through Cut.
 */
#include "ColorSpace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Toward zero; values an int cannot hold (from inputs outside 0..255) are
// pinned to its range instead of being undefined.
std::int32_t Cut(double v) {
  // Negated so that NaN, which fails every ordered comparison, enters here too and becomes 0.
  if (!(v > std::numeric_limits<std::int32_t>::min())) {
    return std::isnan(v) ? 0 : std::numeric_limits<std::int32_t>::min();
  }
  if (v >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

std::int32_t Clamp255(std::int32_t v) { return std::clamp(v, 0, 255); }

constexpr double kThirdOfCircle = 256.0 / 3.0;

double HueValue(double m1, double m2, double h) {
  if (h < 0) h += 255;
  if (h > 255) h -= 255;
  if (h < 42.5) return m1 + ((m2 - m1) * h + 21.25) / 42.5;
  if (h < 128) return m2;
  if (h < 170) return m1 + ((m2 - m1) * (170 - h) + 21.25) / 42.5;
  return m1;
}

} // namespace

void TColorSpace::RGBToHSL() {
  const double max = std::max({Red, Green, Blue});
  const double min = std::min({Red, Green, Blue});
  const double sum = max + min;
  const double spread = max - min;
  Lightness = Cut(sum * 255 / 510);
  if (spread == 0) {
    Saturation = 0;
    Hue = 255;
  } else {
    // Not zero for channels within 0..255: they differ here, so their sum lies strictly between 0
    // and 510.
    const double d = Lightness <= 128 ? sum : 510 - sum;
    Saturation = Cut((spread * 255 + d / 2) / d);
    auto delta = [&](double c) { return ((max - c) * 42.5 + sum / 2) / spread; };
    if (Red == max) {
      Hue = Cut(delta(Blue) - delta(Green));
    } else if (Green == max) {
      Hue = Cut(85 + delta(Red) - delta(Blue));
    } else {
      Hue = Cut(170 + delta(Green) - delta(Red));
    }
    // Magenta (255, 0, 255) gives 0.5 - 43 = -42.5, cut to -42 and wrapped to 213.
    if (Hue < 0) Hue += 255;
    if (Hue > 255) Hue -= 255;
  }
  Saturation = Clamp255(Saturation);
  Lightness = Clamp255(Lightness);
}

void TColorSpace::HSLToRGB() {
  if (Saturation == 0) {
    Red = Green = Blue = Lightness;
  } else {
    const double s = Saturation;
    const double l = Lightness;
    const double m2 = Lightness <= 128 ? (s + 255) * l / 255 : l + s - l * s / 255;
    // Mirrors m2 around the lightness: hue 0, saturation 255, lightness 127 give m2 = 254, m1 = 0
    // and the colour 254, 0, 2.
    const double m1 = 2 * l - m2;
    Red = Cut(HueValue(m1, m2, Hue + kThirdOfCircle));
    Green = Cut(HueValue(m1, m2, Hue));
    Blue = Cut(HueValue(m1, m2, Hue - kThirdOfCircle));
  }
  Red = Clamp255(Red);
  Green = Clamp255(Green);
  Blue = Clamp255(Blue);
}
