/*
 * Pins the integer conversions between RGB and HSL, with all components from 0 to 255. Known
 * colours are checked for exact results in both directions, and a walk through the colour cube
 * bounds the loss of a round trip.
 */
#include "ColorSpace.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

using TTriple = std::array<int, 3>;

TTriple ToHSL(TTriple rgb) {
  TColorSpace c;
  c.Red = rgb[0];
  c.Green = rgb[1];
  c.Blue = rgb[2];
  c.RGBToHSL();
  return {c.Hue, c.Saturation, c.Lightness};
}

TTriple ToRGB(TTriple hsl) {
  TColorSpace c;
  c.Hue = hsl[0];
  c.Saturation = hsl[1];
  c.Lightness = hsl[2];
  c.HSLToRGB();
  return {c.Red, c.Green, c.Blue};
}

} // namespace

TEST(ColorSpace, KnownColoursBothWays) {
  // back is kept apart from rgb because the way back is not exact: pure red returns as (254, 0,
  // 2).
  struct TCase {
    TTriple rgb, hsl, back;
  };
  // Greys have no hue of their own and are expected to report 255 with saturation 0.
  const TCase cases[] = {
      {{128, 128, 128}, {255, 0, 128}, {128, 128, 128}},
      {{0, 0, 0}, {255, 0, 0}, {0, 0, 0}},
      {{255, 255, 255}, {255, 0, 255}, {255, 255, 255}},
      {{255, 0, 0}, {0, 255, 127}, {254, 0, 2}},
      {{0, 255, 0}, {85, 255, 127}, {0, 254, 0}},
      {{0, 0, 255}, {170, 255, 127}, {2, 0, 254}},
      {{200, 100, 50}, {14, 153, 125}, {200, 99, 50}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToHSL(c.rgb), c.hsl) << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2];
    EXPECT_EQ(ToRGB(c.hsl), c.back) << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2];
  }
}

TEST(ColorSpace, RoundTripsStayInRangeAndClose) {
  for (int grey = 0; grey < 256; ++grey) {
    EXPECT_EQ(ToHSL({grey, grey, grey}), (TTriple{255, 0, grey}));
    EXPECT_EQ(ToRGB(ToHSL({grey, grey, grey})), (TTriple{grey, grey, grey}));
  }
  // Cutting instead of rounding moves a component by up to 9 steps over the
  // whole cube, the most at (0, 245, 242).
  EXPECT_EQ(ToRGB(ToHSL({0, 245, 242})), (TTriple{0, 244, 233}));
  int worst = 0;
  for (int r = 0; r < 256; r += 3) {
    for (int g = 0; g < 256; g += 5) {
      for (int b = 0; b < 256; b += 7) {
        const TTriple hsl = ToHSL({r, g, b});
        for (int v : hsl) ASSERT_TRUE(v >= 0 && v <= 255);
        const TTriple back = ToRGB(hsl);
        for (int i = 0; i < 3; ++i) {
          ASSERT_TRUE(back[i] >= 0 && back[i] <= 255);
          worst = std::max(worst, std::abs(back[i] - TTriple{r, g, b}[i]));
        }
      }
    }
  }
  EXPECT_LE(worst, 9);
}
