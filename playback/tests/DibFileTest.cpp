/*
 * Checks two sets of helpers: those that turn a packed DIB in memory into a BMP file, and the
 * arithmetic for volume, balance, mixer, equalizer and registry data. The bitmap tests share one
 * path: MakeDib lays out header, table, pixels and slack, Cases supplies three pixel forms of one
 * colour, and BmpFile reads the layout and joins the file header to the used bytes. The results
 * are compared by offset and size and, outside Windows, through ImageMagick's identify, which has
 * to be installed. The sound tests keep no state and compare worked values.
 */
#include "DibFile.h"
#include "SoundMath.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the low byte first, as the DIB header needs on any host; the caller must leave four bytes
// free from at onward.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A packed DIB of w x h pixels, every one the given pixel bytes, with
// whatever the table holds between header and pixels; plus slack bytes at
// the end as a renderer's oversized buffer leaves them.
std::vector<std::uint8_t> MakeDib(int w, int h, int bits, std::uint32_t compression,
                                  const std::vector<std::uint8_t>& table, const std::vector<std::uint8_t>& pixel,
                                  std::size_t slack = 100) {
  // Rows are padded to a multiple of four bytes: 5 pixels of 16 bits are 80 bits, which round up
  // to three 32-bit words, so 12 bytes with 2 of padding.
  const std::size_t stride = (static_cast<std::size_t>(w) * bits + 31) / 32 * 4;
  std::vector<std::uint8_t> dib(40 + table.size() + stride * h + slack, 0xEE);
  // Zeroing the header leaves the image size and colours-used fields at 0, so the reader has to
  // work out the pixel length and the full 256-entry palette from the other fields.
  std::fill(dib.begin(), dib.begin() + 40, 0);
  Put32(dib, 0, 40);
  Put32(dib, 4, w);
  Put32(dib, 8, h);
  dib[12] = 1;
  dib[14] = static_cast<std::uint8_t>(bits);
  Put32(dib, 16, compression);
  std::copy(table.begin(), table.end(), dib.begin() + 40);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      std::copy(pixel.begin(), pixel.end(), dib.begin() + 40 + table.size() + y * stride + x * pixel.size());
  return dib;
}

// Fills layout for the caller too. Length() counts from the start of the info header to the last
// pixel row, so the slack is dropped here.
std::string BmpFile(const std::vector<std::uint8_t>& dib, TDibLayout& layout) {
  EXPECT_TRUE(ReadDibLayout(dib.data(), dib.size(), layout));
  const auto header = BitmapFileHeader(layout);
  return std::string(header.begin(), header.end()) + std::string(dib.begin(), dib.begin() + layout.Length());
}

// Copies instead of casting because the file header's fields at offsets 2 and 10 are not aligned
// to four bytes. The bytes are taken in the host's order, so a little-endian host is assumed.
std::uint32_t Read32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

struct TBitmapCase {
  const char* what;
  std::vector<std::uint8_t> dib;
  std::size_t pixelOffset;
};

std::vector<TBitmapCase> Cases() {
  // 0x3366CC in each form.
  const std::vector<std::uint8_t> masks565 = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  // The channels become 6, 25 and 25, which pack to 0x3339; the low byte is stored first in the
  // pixel below.
  const std::uint16_t rgb565 = ((0x33 >> 3) << 11) | ((0x66 >> 2) << 5) | (0xCC >> 3);
  std::vector<std::uint8_t> palette(256 * 4, 0);
  palette[5 * 4 + 0] = 0xCC; // blue, green, red
  palette[5 * 4 + 1] = 0x66;
  palette[5 * 4 + 2] = 0x33;
  // The expected offset is 54, from the 14-byte file header and the 40-byte info header, plus 12
  // bytes of masks or 256 palette entries of 4 bytes.
  return {
      {"32 bits", MakeDib(6, 4, 32, 0, {}, {0xCC, 0x66, 0x33, 0}), 54},
      {"16 bits with masks", MakeDib(5, 3, 16, 3, masks565, {static_cast<std::uint8_t>(rgb565), static_cast<std::uint8_t>(rgb565 >> 8)}), 54 + 12},
      {"8 bits with palette", MakeDib(7, 2, 8, 0, palette, {5}), 54 + 1024},
  };
}

} // namespace

TEST(DibFile, HeaderPointsPastMasksAndPalette) {
  for (const TBitmapCase& c : Cases()) {
    TDibLayout layout;
    const std::string file = BmpFile(c.dib, layout);
    EXPECT_EQ(file.substr(0, 2), "BM") << c.what;
    EXPECT_EQ(Read32(file, 2), file.size()) << c.what;
    EXPECT_EQ(Read32(file, 10), c.pixelOffset) << c.what;
    EXPECT_LT(layout.Length(), c.dib.size()) << c.what << ": the slack is not written";
  }
}

TEST(DibFile, RefusesWhatIsNoPicture) {
  // With no slack the buffer is exactly 40 + 4 * 16 = 104 bytes, so taking away one byte already
  // cuts into the pixels.
  std::vector<std::uint8_t> dib = MakeDib(4, 4, 32, 0, {}, {1, 2, 3, 4}, 0);
  TDibLayout layout;
  EXPECT_FALSE(ReadDibLayout(dib.data(), dib.size() - 1, layout)) << "pixels cut short";
  EXPECT_FALSE(ReadDibLayout(dib.data(), 39, layout)) << "header cut short";
  Put32(dib, 4, 0);
  EXPECT_FALSE(ReadDibLayout(dib.data(), dib.size(), layout)) << "no width";
  EXPECT_FALSE(ReadDibLayout(nullptr, 0, layout));
}

#ifndef _WIN32
TEST(DibFile, ImageMagickReadsEachForm) {
  testsupport::TTempDir dir("dibfile");
  for (const TBitmapCase& c : Cases()) {
    TDibLayout layout;
    const std::string path = dir / "shot.bmp";
    testsupport::WriteFile(path, BmpFile(c.dib, layout));
    // Error output is merged into the pipe, so a complaint from identify shows up in the compared
    // text instead of being lost.
    const std::string command = "identify -format '%w %h %[hex:p{1,1}]' '" + path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char out[256] = {};
    const std::size_t n = std::fread(out, 1, sizeof out - 1, pipe);
    pclose(pipe);
    const std::string text(out, n);
    const int w = static_cast<int>(Read32(std::string(c.dib.begin(), c.dib.begin() + 12), 4));
    const int h = static_cast<int>(Read32(std::string(c.dib.begin(), c.dib.begin() + 12), 8));
    // 565 keeps the top bits of each channel: 0x3366CC reads back as 0x3165CE.
    const char* colour = c.pixelOffset == 66 ? "3165CE" : "3366CC";
    EXPECT_EQ(text, std::to_string(w) + " " + std::to_string(h) + " " + colour) << c.what;
  }
}
#endif

TEST(SoundMath, Scales) {
  // Each step below 100 costs 40 hundredths of a decibel: 50 steps give -2000 and 99 give -3960. A
  // muted track goes straight to -10000.
  EXPECT_EQ(VolumeToHundredthsDB(TrackVolume(100, 50, false)), -2000);
  EXPECT_EQ(VolumeToHundredthsDB(TrackVolume(100, 1, false)), -3960);
  EXPECT_EQ(VolumeToHundredthsDB(TrackVolume(100, 100, true)), -10000);
  EXPECT_EQ(VolumeToHundredthsDB(100), 0);
  EXPECT_EQ(BalanceToHundredthsDB(0), -10000);
  EXPECT_EQ(BalanceToHundredthsDB(50), 0);
  EXPECT_EQ(BalanceToHundredthsDB(100), 10000);
  // Balance uses the same 40 per step from the centre, 49 * 40 = 1960, but the two ends jump to
  // the full 10000.
  EXPECT_EQ(BalanceToHundredthsDB(99), 1960);
  // Half of 65535 is 32767.5 and is cut to 32767; inputs outside 0 to 100 are clamped to the ends.
  EXPECT_EQ(MixerValue(50), 32767u);
  EXPECT_EQ(MixerValue(130), 65535u);
  EXPECT_EQ(MixerValue(-5), 0u);
  // The slider runs against the gain at a tenth per step, so 60 gives -6 and -15 gives +1.5.
  EXPECT_FLOAT_EQ(EqualizerGain(60), -6.0f);
  EXPECT_FLOAT_EQ(EqualizerGain(-15), 1.5f);
}

TEST(SoundMath, ClickSamplesSaturate) {
  // 1001 at 50 percent is 500.5 and is cut towards zero, for negative samples as well; results
  // beyond 16 bits stop at the limits instead of wrapping.
  EXPECT_EQ(ScaleSample(1001, 50), 500);
  EXPECT_EQ(ScaleSample(-1001, 50), -500);
  EXPECT_EQ(ScaleSample(30000, 200), 32767);
  EXPECT_EQ(ScaleSample(-30000, 200), -32768);
}

TEST(SoundMath, RegistryRecords) {
  // The merit is the little-endian value in bytes 4 to 7, here 00 00 60 00; the ninth byte is
  // ignored, and 7 bytes are too few, which gives 0.
  const std::uint8_t data[] = {2, 0, 0, 0, 0, 0, 0x60, 0, 1};
  EXPECT_EQ(MeritOfFilterData(data, sizeof data), 0x600000u);
  EXPECT_EQ(MeritOfFilterData(data, 7), 0u);
  // Two little-endian words, language 0x0409 and code page 0x04B0, are each printed as four hex
  // digits; with fewer than four bytes there is no block name.
  const std::uint8_t translation[] = {0x09, 0x04, 0xB0, 0x04};
  EXPECT_EQ(CompanyNameBlock(translation, 4), "\\StringFileInfo\\040904B0\\CompanyName");
  EXPECT_EQ(CompanyNameBlock(translation, 3), "");
}
