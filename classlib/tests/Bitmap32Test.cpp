// The Windows bitmap reader against files made by ImageMagick, and against
// headers that promise more than their data holds.
#include "Bitmap32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::string& name) {
  std::ifstream in(std::string(TARVEL_BITMAP_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// A binary PPM (P6, 8 bits) as pixels.
TBitmap32 ReadPPM(const std::string& name) {
  std::istringstream in(ReadFile(name));
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  // Takes the single whitespace byte after maxval. Left in the stream, it would be read as the
  // first red value and shift every channel by one.
  in.get();
  TBitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Declarators in one declaration are evaluated from left to right, so the three bytes are
      // taken in file order. As arguments of one call their order would be unspecified.
      const int r = in.get(), g = in.get(), b = in.get();
      bmp.SetPixel(x, y, static_cast<std::uint32_t>(r << 16 | g << 8 | b));
    }
  return bmp;
}

TBitmap32 Read(const std::string& bytes) {
  classlib::TMemoryStream stream(bytes);
  return ReadBitmap32(stream);
}

// The sizes are compared first, so the loop never asks either picture for a pixel outside it. A
// failed ASSERT leaves only this helper; the calling test goes on with its next file.
void ExpectSame(const TBitmap32& got, const TBitmap32& want, int tolerance) {
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  for (int y = 0; y < want.Height(); ++y)
    for (int x = 0; x < want.Width(); ++x)
      for (int shift : {0, 8, 16}) {
        const int a = (got.Pixel(x, y) >> shift) & 0xFF, b = (want.Pixel(x, y) >> shift) & 0xFF;
        ASSERT_LE(std::abs(a - b), tolerance) << "pixel " << x << "," << y;
      }
}

// Overwrites four bytes in place. The copy works at unaligned offsets such as 18 and 22, and the
// caller must leave at least four bytes from the offset on.
void Put32(std::string& s, std::size_t at, std::int32_t v) { std::memcpy(&s[at], &v, 4); }

} // namespace

TEST(Bitmap32Test, ReadsEveryLayoutImageMagickWrites) {
  struct Case {
    const char* File;
    const char* Reference;
    int Tolerance; // 16-bit fields hold fewer levels
  };
  const Case cases[] = {
      {"four-24.bmp", "four.ppm", 0},        {"four-24-os2.bmp", "four.ppm", 0},
      {"four-4.bmp", "four.ppm", 0},         {"four-32-fields.bmp", "four.ppm", 0},
      {"four-16-fields.bmp", "four.ppm", 8}, {"twenty-8.bmp", "twenty.ppm", 0},
      {"two-1.bmp", "two.ppm", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    ExpectSame(Read(ReadFile(c.File)), ReadPPM(c.Reference), c.Tolerance);
  }
}

TEST(Bitmap32Test, TopDownRowsComeOutInTheSameOrder) {
  // The 24-bit file turned top-down: negative height, rows reversed.
  const std::string bottomUp = ReadFile("four-24.bmp");
  std::string topDown = bottomUp;
  std::int32_t offBits, height;
  std::memcpy(&offBits, &bottomUp[10], 4);
  std::memcpy(&height, &bottomUp[22], 4);
  Put32(topDown, 22, -height);
  // The row length comes from the file's size and so includes the padding of each row. This needs
  // the pixel rows to run to the very end of the file.
  const std::size_t stride = (bottomUp.size() - offBits) / height;
  // Rows are read from the untouched copy, since reading from the string being written would give
  // back rows already replaced. With a height of 4, row 0 gets row 3 and row 1 gets row 2.
  for (int r = 0; r < height; ++r)
    topDown.replace(offBits + r * stride, stride, bottomUp.substr(offBits + (height - 1 - r) * stride, stride));
  ExpectSame(Read(topDown), ReadPPM("four.ppm"), 0);
}

TEST(Bitmap32Test, EmptyStreamGivesNoPicture) {
  const TBitmap32 bmp = Read("");
  EXPECT_EQ(bmp.Width(), 0);
  EXPECT_EQ(bmp.Height(), 0);
}

TEST(Bitmap32Test, RefusesHeadersTheDataCannotFill) {
  const std::string good = ReadFile("four-24.bmp");
  auto with = [&good](std::size_t at, std::int32_t value) {
    std::string s = good;
    Put32(s, at, value);
    return s;
  };
  // The depth is a 16-bit field, so only two bytes are written; four would also change the
  // compression field that follows it.
  auto bpp = [&good](std::uint16_t value) {
    std::string s = good;
    std::memcpy(&s[28], &value, 2);
    return s;
  };
  // Each case damages one thing in a file that otherwise reads well. The first sets both width and
  // height to 100000, whose little-endian bytes are A0 86 01 00; the explicit length 4 keeps the
  // final zero byte in the string.
  const std::pair<const char*, std::string> cases[] = {
      {"huge both ways", with(18, 100000).replace(22, 4, std::string("\xA0\x86\x01\x00", 4))},
      {"wide beyond the data", with(18, 60000)},
      {"negative width", with(18, -5)},
      {"data offset past the end", with(10, 0x7FFFFFF0)},
      {"header size", with(14, 1000)},
      {"bit depth 7", bpp(7)},
      {"not a bitmap", "PNG........................................"},
      {"truncated", good.substr(0, good.size() - 4)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(Read(bytes), EInvalidGraphic);
  }
}
