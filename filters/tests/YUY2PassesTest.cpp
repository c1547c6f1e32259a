// The video processor's arithmetic: picture conversion and drawing, the
// colour tables, the turn, the kernels and one frame's whole run.
#include "YUY2Passes.h"
#include "YVImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

using namespace yuy2;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A W × H YUY2 frame with every luma byte y and every chroma byte c.
Bytes Flat(int w, int h, std::uint8_t y, std::uint8_t c = 128) {
  Bytes f(static_cast<std::size_t>(w) * h * 2);
  for (std::size_t i = 0; i < f.size(); i += 2) {
    f[i] = y;
    f[i + 1] = c;
  }
  return f;
}

// A frame whose bytes count up, so that every byte is told apart.
Bytes Ramp(int w, int h) {
  Bytes f(static_cast<std::size_t>(w) * h * 2);
  std::iota(f.begin(), f.end(), std::uint8_t{1});
  return f;
}

const TYVImageCreator& Creator() {
  static const TYVImageCreator creator;
  return creator;
}

} // namespace

TEST(YVImage, ConvertsColoursThroughTheTables) {
  // One row: black, white, grey, the key colour, pure red, pure blue.
  const std::uint32_t row[] = {0x000000, 0xFFFFFF, 0x808080, 0x040004, 0xFF0000, 0x0000FF};
  auto image = Creator().CreateImage(row, 6, 1, 0x040004);
  ASSERT_EQ(image->Pixels.size(), 12u);
  const auto& p = image->Pixels;
  EXPECT_EQ(p[0], 16) << "black is never transparent";
  EXPECT_EQ(p[2], 233) << "white";
  EXPECT_EQ(p[6], 0) << "the key colour is transparent";
  EXPECT_EQ(Creator().Luma(65025), 233);
  EXPECT_EQ(Creator().Luma(0), 16);
  // Chroma: V at even columns, U at odd ones.
  EXPECT_EQ(p[8 + 1], Creator().V(255, 0)) << "red, even column: V";
  EXPECT_EQ(p[10 + 1], Creator().U(255, 0)) << "blue, odd column: U";
  EXPECT_GT(p[9], 200);
  EXPECT_GT(p[11], 200);
  for (int grey : {0, 1, 64, 127, 128, 200, 255}) {
    EXPECT_NEAR(Creator().V(grey, grey), 128, 1) << grey;
    EXPECT_NEAR(Creator().U(grey, grey), 128, 1) << grey;
  }
  for (int c = 0; c < 256; c += 5)
    for (int a = 0; a < 256; a += 3) {
      ASSERT_GE(Creator().V(c, a), 16);
      ASSERT_LE(Creator().V(c, a), 241);
      ASSERT_GE(Creator().U(c, a), 16);
      ASSERT_LE(Creator().U(c, a), 241);
    }
  // Without a transparent colour nothing is transparent.
  EXPECT_EQ(Creator().CreateImage(row, 6, 1, std::nullopt)->Pixels[6], Creator().Luma(76 * 4 + 29 * 4));
}

TEST(YVImage, DrawsInsideTheFrameOnly) {
  // A 3 × 2 picture of distinct opaque pixels, the middle one of the top
  // row transparent.
  TYVImage image(3, 2);
  for (std::size_t i = 0; i < image.Pixels.size(); ++i)
    image.Pixels[i] = static_cast<std::uint8_t>(100 + i);
  image.Pixels[2] = 0;

  struct {
    int x, y;
  } places[] = {{1, 1}, {0, 0}, {-1, 0}, {0, -1}, {3, 2}, {4, 3}, {-3, 0}, {5, 0}, {-100, -100}, {100, 100}};
  const int w = 5, h = 4;
  for (const auto& at : places) {
    Bytes frame = Flat(w, h, 50, 60);
    image.Draw(at.x, at.y, frame.data(), w, h);
    for (int fy = 0; fy < h; ++fy)
      for (int fx = 0; fx < w; ++fx) {
        const int r = fy - at.y, k = fx - at.x;
        const std::size_t f = (static_cast<std::size_t>(fy) * w + fx) * 2;
        const bool inside = r >= 0 && r < 2 && k >= 0 && k < 3;
        const std::size_t s = (static_cast<std::size_t>(r) * 3 + k) * 2;
        if (inside && image.Pixels[s] != 0) {
          ASSERT_EQ(frame[f], image.Pixels[s]) << at.x << "," << at.y;
          ASSERT_EQ(frame[f + 1], image.Pixels[s + 1]);
        } else {
          ASSERT_EQ(frame[f], 50) << at.x << "," << at.y << " at " << fx << "," << fy;
          ASSERT_EQ(frame[f + 1], 60);
        }
      }
  }
}

TEST(YVImage, TheListDrawsItsItemsInOrder) {
  TYVOSD osd;
  Bytes frame = Flat(4, 2, 50);
  osd.Draw(frame.data(), 4, 2);
  EXPECT_EQ(frame, Flat(4, 2, 50)) << "an empty list draws nothing";

  const std::uint32_t key[4] = {0x040004, 0x040004, 0x040004, 0x040004};
  auto invisible = Creator().CreateImage(key, 4, 1, 0x040004);
  const std::uint32_t white[2] = {0xFFFFFF, 0xFFFFFF};
  auto first = Creator().CreateImage(white, 2, 1, 0x040004);
  const std::uint32_t black[1] = {0};
  auto second = Creator().CreateImage(black, 1, 1, 0x040004);
  osd.BeginWrite();
  osd.Items = {{0, 0, std::move(invisible)}, {1, 1, std::move(first)}, {2, 1, std::move(second)}};
  osd.EndWrite();
  osd.Draw(frame.data(), 4, 2);
  Bytes expected = Flat(4, 2, 50);
  expected[(4 + 1) * 2] = 233;
  expected[(4 + 2) * 2] = 16; // the later item over the earlier one
  for (std::size_t i = 0; i < frame.size(); i += 2)
    EXPECT_EQ(frame[i], expected[i]) << i;
}

TEST(YUY2Tables, FollowBrightnessContrastAndSaturation) {
  Table luma, u, v;
  BuildTables(0, 100, 0, luma, u, v);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(luma[i], std::clamp(2 * i - 128, 0, 255)) << i;
  EXPECT_EQ(luma[64], 0);
  EXPECT_EQ(luma[192], 255);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(u[i], i) << "saturation 0 keeps the chroma";

  BuildTables(0, 0, -100, luma, u, v);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(u[i], 128);
    ASSERT_EQ(v[i], 128);
    ASSERT_EQ(luma[i], i);
  }

  BuildTables(100, 0, 0, luma, u, v);
  EXPECT_EQ(luma[0], 100);
  EXPECT_EQ(luma[154], 254);
  EXPECT_EQ(luma[155], 255);
  EXPECT_EQ(luma[255], 255);

  // Truncation toward zero: (1 × 50 − (−50) × 128) div 100 = 64 (64.5).
  BuildTables(-100, -50, 0, luma, u, v);
  EXPECT_EQ(luma[1], 0);
  EXPECT_EQ(luma[255], 191 - 100);
}

TEST(YUY2Turn, ReversesAllButTheLastByte) {
  for (auto [w, h] : {std::pair{4, 3}, {2, 1}, {6, 5}}) {
    const Bytes original = Ramp(w, h);
    Bytes turned = original;
    TurnInPlace(turned.data(), w, h);
    const std::size_t n = original.size();
    for (std::size_t i = 0; i + 1 < n; ++i)
      ASSERT_EQ(turned[i], original[n - 2 - i]);
    EXPECT_EQ(turned[n - 1], original[n - 1]);
    // Luma stays on luma: the picture turns by 180°.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(turned[(y * w + x) * 2], original[((h - 1 - y) * w + (w - 1 - x)) * 2]);
    Bytes copy(n);
    TurnCopy(original.data(), copy.data(), w, h);
    EXPECT_EQ(copy, turned);
    TurnInPlace(turned.data(), w, h);
    EXPECT_EQ(turned, original) << "twice is none";
  }
}

TEST(YUY2Kernels, FlatPicturesAndSmallFrames) {
  // Kernel 6 keeps a flat picture, kernel 7 blackens its inside, the
  // smoothing kernels keep it.
  const Bytes flat = Flat(6, 5, 77, 99);
  for (int kernel = 1; kernel <= KernelCount; ++kernel) {
    Bytes out(flat.size(), 0xEE);
    KernelPass(flat.data(), out.data(), 6, 5, kernel);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const std::size_t i = (y * 6 + x) * 2;
        const bool inner = y > 0 && y < 4 && x > 0 && x < 5;
        const int expected = kernel == 7 && inner ? 0 : 77;
        ASSERT_EQ(out[i], expected) << "kernel " << kernel << " at " << x << "," << y;
        ASSERT_EQ(out[i + 1], 99);
      }
  }
  EXPECT_EQ(KernelDivisor(6), -1);
  EXPECT_EQ(KernelDivisor(7), 1);
  EXPECT_EQ(KernelDivisor(4), 3);

  // One bright dot: kernel 5 sharpens it and clamps its neighbours.
  Bytes dot = Flat(3, 3, 10);
  dot[(1 * 3 + 1) * 2] = 100;
  Bytes out(dot.size());
  KernelPass(dot.data(), out.data(), 3, 3, 5);
  EXPECT_EQ(out[(1 * 3 + 1) * 2], 255) << "9 × 100 − 8 × 10 = 820, clamped";

  // Frames under three pixels: outer rows and pixels copied, nothing
  // computed (kernel 7 would blacken an inner pixel).
  for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {2, 5}, {5, 2}, {1, 4}}) {
    const Bytes frame = Ramp(w, h);
    Bytes copy(frame.size(), 0xEE);
    KernelPass(frame.data(), copy.data(), w, h, 7);
    EXPECT_EQ(copy, frame) << w << "x" << h;
  }
}

TEST(YUY2FrameWork, RunsTheStepsInOrder) {
  TVideoSettings settings;
  TFrameWork work(settings);
  settings.FormatKnown = 1;
  const int w = 4, h = 3;
  Bytes input = Ramp(w, h);

  // All zero: rows copied at the output stride, the rest untouched.
  Bytes output(6 * 2 * h, 0xEE);
  EXPECT_EQ(work.Process(input.data(), input.size(), true, output.data(), output.size(), w, h, 6), output.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 12; ++x)
      ASSERT_EQ(output[y * 12 + x], x < 8 ? input[y * 8 + x] : 0xEE);

  // Values first, then the flag: the tables follow at the next frame.
  settings.Saturation = -100;
  settings.TablesDirty = 1;
  work.Process(input.data(), input.size(), true, output.data(), output.size(), w, h, 6);
  EXPECT_EQ(settings.TablesDirty, 0);
  EXPECT_EQ(output[1], 128);
  EXPECT_EQ(output[0], input[0]);

  // A read-only input is turned in a buffer of the filter's own.
  settings.Saturation = 0;
  settings.Flip = 1;
  const Bytes before = input;
  work.Process(input.data(), input.size(), false, output.data(), output.size(), w, h, 6);
  EXPECT_EQ(input, before);
  EXPECT_EQ(output[0], input[(w * h - 1) * 2]);
  // A writable one in place.
  work.Process(input.data(), input.size(), true, output.data(), output.size(), w, h, 6);
  EXPECT_NE(input, before);
  EXPECT_EQ(output[0], before[(w * h - 1) * 2]);
}

TEST(YUY2FrameWork, FramesThatDoNotFitPassUnprocessed) {
  TVideoSettings settings;
  settings.FormatKnown = 1;
  settings.Flip = 1;
  settings.Kernel = 7;
  TFrameWork work(settings);
  const int w = 4, h = 4;
  struct {
    const char* what;
    std::size_t inputLength, outputSize;
    int outputWidth;
  } cases[] = {
      {"short input", 20, 64, 4},
      {"small output", 32, 20, 4},
      {"output narrower than the input", 32, 64, 2},
      {"wider stride than the output holds", 32, 40, 8},
  };
  for (const auto& c : cases) {
    Bytes input(c.inputLength);
    std::iota(input.begin(), input.end(), std::uint8_t{1});
    const Bytes before = input;
    Bytes output(c.outputSize, 0xEE);
    const std::size_t n = work.Process(input.data(), input.size(), true, output.data(), output.size(), w, h,
                                       c.outputWidth);
    EXPECT_EQ(n, std::min(c.inputLength, c.outputSize)) << c.what;
    EXPECT_EQ(input, before) << c.what;
    EXPECT_TRUE(std::equal(output.begin(), output.begin() + n, input.begin())) << c.what;
  }
  // Unknown format: unprocessed too.
  settings.FormatKnown = 0;
  Bytes input = Ramp(w, h), output(input.size());
  work.Process(input.data(), input.size(), true, output.data(), output.size(), w, h, w);
  EXPECT_EQ(output, input);
}

TEST(YUY2FrameWork, WorkBufferFollowsTheFrameSizeAndUnknownKernelsAreNone) {
  TVideoSettings settings;
  settings.FormatKnown = 1;
  settings.Kernel = 1;
  TFrameWork work(settings);
  for (auto [w, h] : {std::pair{4, 4}, {16, 12}, {2, 2}}) {
    Bytes input = Flat(w, h, 40), output(input.size());
    work.Process(input.data(), input.size(), true, output.data(), output.size(), w, h, w);
    EXPECT_EQ(output, input) << w << "x" << h;
  }
  settings.Kernel = 8;
  Bytes input = Ramp(4, 4), output(input.size());
  work.Process(input.data(), input.size(), true, output.data(), output.size(), 4, 4, 4);
  EXPECT_EQ(output, input);
}

TEST(YUY2FrameWork, DrawsThePicturesIntoTheOutput) {
  TVideoSettings settings;
  settings.FormatKnown = 1;
  TYVOSD osd;
  settings.OSD = &osd;
  TFrameWork work(settings);
  const std::uint32_t white[3] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  auto picture = Creator().CreateImage(white, 3, 1, 0x040004);
  osd.Items = {{1, 2, std::move(picture)}};
  Bytes input = Flat(4, 3, 30), output(6 * 2 * 3, 0);
  work.Process(input.data(), input.size(), true, output.data(), output.size(), 4, 3, 6);
  // The output's own width: row 2 at stride 12, columns 1..3.
  for (int x = 0; x < 6; ++x)
    EXPECT_EQ(output[2 * 12 + x * 2], x >= 1 && x <= 3 ? 233 : x < 4 ? 30 : 0) << x;
}

// BT.601 studio range: black, white, grey and the primaries at 75 %, each
// within one of the exact values.
TEST(YUY2ToRGB, StudioRangeColours) {
  const struct {
    std::uint8_t y, u, v;
    int b, g, r;
  } cases[] = {
      {16, 128, 128, 0, 0, 0},     {235, 128, 128, 255, 255, 255}, {126, 128, 128, 128, 128, 128},
      {65, 100, 212, 0, 0, 191},   {112, 72, 58, 0, 191, 0},       {35, 212, 114, 191, 0, 0},
      {0, 0, 0, 0, 135, 0},        {255, 255, 255, 255, 125, 255},
  };
  for (const auto& c : cases) {
    const Bytes pair = {c.y, c.u, c.y, c.v};
    std::uint8_t rgb[8] = {};
    ToRGB32(pair.data(), 2, 1, rgb, 8, false);
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(rgb[4 * k], c.b, 1) << int(c.y) << " " << int(c.u) << " " << int(c.v);
      EXPECT_NEAR(rgb[4 * k + 1], c.g, 1) << int(c.y) << " " << int(c.u) << " " << int(c.v);
      EXPECT_NEAR(rgb[4 * k + 2], c.r, 1) << int(c.y) << " " << int(c.u) << " " << int(c.v);
      EXPECT_EQ(rgb[4 * k + 3], 0);
    }
  }
}

// RGB output: every step done in YUY2, pictures drawn, then turned into
// rows of the output's width, the last row first when bottom-up.
TEST(YUY2FrameWork, RGBOutputAfterEveryStep) {
  TVideoSettings settings;
  settings.FormatKnown = 1;
  TYVOSD osd;
  settings.OSD = &osd;
  TFrameWork work(settings);
  const std::uint32_t white[2] = {0xFFFFFF, 0xFFFFFF};
  osd.Items = {{1, 0, Creator().CreateImage(white, 2, 1, 0x040004)}};
  settings.Brightness = 100;
  settings.TablesDirty = 1;
  Bytes input = Flat(4, 2, 16), output(6 * 4 * 2, 0xEE);
  for (bool bottomUp : {false, true}) {
    EXPECT_EQ(work.Process(input.data(), input.size(), false, output.data(), output.size(), 4, 2,
                           TOutputLayout{true, bottomUp, 6}),
              output.size());
    const std::size_t top = bottomUp ? 24 : 0, second = bottomUp ? 0 : 24;
    // Row 0: the picture's white at pixels 1 and 2 (luma 233), else 116.
    EXPECT_NEAR(output[top + 0], 116 * 298 / 256 - 18, 2);
    EXPECT_EQ(output[top + 4], 253) << "white of luma 233";
    EXPECT_EQ(output[top + 8], 253);
    EXPECT_NEAR(output[second + 4], 116 * 298 / 256 - 18, 2);
    EXPECT_EQ(output[top + 16], 0xEE) << "past the frame's width, the row is not written";
  }
  EXPECT_EQ(input, Flat(4, 2, 16)) << "the input stays";
  // An RGB frame that does not fit is not written at all.
  Bytes small(10, 0xEE);
  EXPECT_EQ(work.Process(input.data(), input.size(), true, small.data(), small.size(), 4, 2,
                         TOutputLayout{true, false, 4}),
            0u);
  EXPECT_EQ(small, Bytes(10, 0xEE));
}
