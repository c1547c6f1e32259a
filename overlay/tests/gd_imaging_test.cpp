/*
 * Exercises the gd library in memory: FreeType text, PNG and JPEG round trips, and the refusal of
 * bad input. Images and encoded blobs sit in owners that give them back to gd, so an ASSERT that
 * leaves a test early still releases them. The fixture silences gd's error output before a test
 * and resets the library's global state after it. Text is judged by counting pixels that differ
 * from a white background, the round trips by comparing decoded pixels with a computed gradient.
 */
#include <gd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// unique_ptr skips the deleter for null, so the result of a failed gd call can be wrapped directly
// and compared with nullptr.
struct ImageDeleter {
  void operator()(gdImage* im) const { gdImageDestroy(im); }
};
using Image = std::unique_ptr<gdImage, ImageDeleter>;

// Owns a blob that gd allocated. It has to go back through gdFree, since the library may use
// another heap than the test. A copy would free the same block twice, so keep one owner per blob.
struct Buffer {
  void* data = nullptr;
  int size = 0;
  ~Buffer() { gdFree(data); }
};

// Swallows gd's messages, which the tests with broken input provoke on purpose.
void quiet(int, const char*, va_list) {}

class GdImaging : public ::testing::Test {
 protected:
  void SetUp() override { gdSetErrorMethod(quiet); }
  void TearDown() override {
    // The font cache is global to gd. Closing it here keeps a font opened by one test from staying
    // open in the next.
    gdFontCacheShutdown();
    gdClearErrorMethod();
  }

  // Red rises from left to right and green from top to bottom, 0 to 255, with blue fixed at 128.
  // At width 64, x = 32 gives 32 * 255 / 63 = 129. Width and height must be at least 2, or the
  // division is by zero.
  static Image gradient(int w, int h) {
    Image im(gdImageCreateTrueColor(w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        gdImageSetPixel(im.get(), x, y, gdTrueColor(x * 255 / (w - 1), y * 255 / (h - 1), 128));
    return im;
  }
};

constexpr int kWhite = 0xFFFFFF;

// Both corners are included. The rectangle has to lie inside the image, because gd returns 0 for a
// pixel outside it and that would count as ink.
int inked(gdImage* im, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (gdImageGetTrueColorPixel(im, x, y) != kWhite) ++n;
  return n;
}

TEST_F(GdImaging, DrawsFreeTypeTextInsideItsBoundingBox) {
  const int w = 240, h = 80;
  Image im(gdImageCreateTrueColor(w, h));
  // A new true-color image is black, so it is painted white before ink can be counted.
  gdImageFilledRectangle(im.get(), 0, 0, w - 1, h - 1, kWhite);
  int box[8] = {};
  char text[] = "Tarvel 4.4";
  char* err = gdImageStringFT(im.get(), box, gdTrueColor(0, 0, 0), const_cast<char*>(TEST_FONT),
                              24.0, 0.0, 10, 50, text);
  ASSERT_EQ(err, nullptr) << err;

  // box: lower left, lower right, upper right, upper left.
  const int left = box[0], bottom = box[1], right = box[2], top = box[5];
  // y grows downward, so the height is bottom minus top.
  EXPECT_GT(right - left, 100);
  EXPECT_GT(bottom - top, 15);
  const int inside = inked(im.get(), left, top, right, bottom);
  EXPECT_GT(inside, 200);
  // A pixel of slack for antialiasing at the edges.
  EXPECT_EQ(inked(im.get(), 0, 0, w - 1, h - 1),
            inked(im.get(), left - 1, top - 1, right + 1, bottom + 1));
}

TEST_F(GdImaging, MissingFontIsAnErrorAndDrawsNothing) {
  Image im(gdImageCreateTrueColor(64, 32));
  gdImageFilledRectangle(im.get(), 0, 0, 63, 31, kWhite);
  int box[8] = {};
  char font[] = "Z:/nonexistent/NoSuchFont.ttf";
  char text[] = "x";
  // Success is a null return, failure a message. The color 0 is black, so even a single drawn
  // pixel would show in the count below.
  EXPECT_NE(gdImageStringFT(im.get(), box, 0, font, 12.0, 0.0, 4, 20, text), nullptr);
  EXPECT_EQ(inked(im.get(), 0, 0, 63, 31), 0);
}

TEST_F(GdImaging, PngRoundTripIsLossless) {
  Image src = gradient(64, 48);
  Buffer png;
  png.data = gdImagePngPtr(src.get(), &png.size);
  ASSERT_NE(png.data, nullptr);
  ASSERT_GT(png.size, 8);
  EXPECT_EQ(std::memcmp(png.data, "\x89PNG\r\n\x1a\n", 8), 0);

  Image back(gdImageCreateFromPngPtr(png.size, png.data));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(gdImageSX(back.get()), 64);
  ASSERT_EQ(gdImageSY(back.get()), 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(gdImageGetTrueColorPixel(back.get(), x, y),
                gdImageGetTrueColorPixel(src.get(), x, y))
          << x << "," << y;
}

TEST_F(GdImaging, JpegRoundTripStaysClose) {
  Image src = gradient(64, 48);
  Buffer jpg;
  jpg.data = gdImageJpegPtr(src.get(), &jpg.size, 90);
  ASSERT_NE(jpg.data, nullptr);
  ASSERT_GT(jpg.size, 2);
  EXPECT_EQ(std::memcmp(jpg.data, "\xFF\xD8", 2), 0);

  Image back(gdImageCreateFromJpegPtr(jpg.size, jpg.data));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(gdImageSX(back.get()), 64);
  ASSERT_EQ(gdImageSY(back.get()), 48);
  int worst = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // The loop takes blue, green and red by shifts of 0, 8 and 16 and keeps the largest
      // difference found. JPEG is lossy, so up to 12 of 255 steps are accepted at quality 90.
      const int a = gdImageGetTrueColorPixel(src.get(), x, y);
      const int b = gdImageGetTrueColorPixel(back.get(), x, y);
      for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)));
    }
  EXPECT_LE(worst, 12);
}

// The decoders report bad input through longjmp out of the library.
TEST_F(GdImaging, ReadersRejectDataOfTheWrongKind) {
  std::vector<unsigned char> junk(256);
  // The bytes start with 11, 48, 85, so they match neither signature.
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<unsigned char>(i * 37 + 11);
  // Right signatures, then junk.
  std::vector<unsigned char> png(junk), jpg(junk);
  // With a valid signature the data gets past the first check, and the decoder has to fail on what
  // follows.
  std::memcpy(png.data(), "\x89PNG\r\n\x1a\n", 8);
  jpg[0] = 0xFF;
  jpg[1] = 0xD8;

  EXPECT_EQ(Image(gdImageCreateFromPngPtr(int(junk.size()), junk.data())), nullptr);
  EXPECT_EQ(Image(gdImageCreateFromPngPtr(int(png.size()), png.data())), nullptr);
  EXPECT_EQ(Image(gdImageCreateFromJpegPtr(int(junk.size()), junk.data())), nullptr);
  EXPECT_EQ(Image(gdImageCreateFromJpegPtr(int(jpg.size()), jpg.data())), nullptr);
  // A size of zero must be refused although the pointer is valid.
  EXPECT_EQ(Image(gdImageCreateFromPngPtr(0, png.data())), nullptr);
}

}  // namespace
