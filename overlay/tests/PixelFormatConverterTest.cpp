/*
 * Runs frames through PixelFormatConverter and compares the bytes written with a reference
 * conversion or with values worked out by hand. A Frame carries its code, size, stride, row order
 * and bytes; SetupFor turns a source and a destination Frame into a ConversionSetup, which
 * Configure must receive before Convert is given the raw buffers. CheckCase does this for the
 * sweeps over codes, sizes, row orders and interlacing, while the other tests build small frames
 * themselves and adjust the setup for origins and borders. The last test converts one picture
 * repeatedly while the number of workers changes.
 */
#include "PixelFormatConverter.h"

#include <gtest/gtest.h>

#include <string>

#include "FrameReference.h"

namespace {

using reference::Frame;
using reference::Kind;
using reference::KindOf;

// A code added here enters the pairwise and bottom-up sweeps; the interlaced test lists its codes
// itself.
const ColourCode kAllCodes[] = {ColourCode::YUY2, ColourCode::YUYV, ColourCode::UYVY, ColourCode::YVYU,
                                ColourCode::YV12, ColourCode::I420, ColourCode::IYUV, ColourCode::Planar422,
                                ColourCode::RGB32, ColourCode::RGB24};

// Planar codes take the default branch and count the Y plane alone, one byte a pixel. A width of 8
// gives 16 for packed codes, 32 for RGB32, 24 for RGB24 and 8 for planar ones.
int BytesPerRow(ColourCode code, int width) {
  switch (KindOf(code)) {
    case Kind::Packed: return 2 * width;
    case Kind::Rgb: return (code == ColourCode::RGB32 ? 4 : 3) * width;
    default: return width;
  }
}

// The converted area is the whole destination, and origins and border mode keep the defaults of
// ConversionSetup. A test whose source is smaller than its destination must lower rows and columns
// afterwards, or the setup asks for more pixels than the source has.
ConversionSetup SetupFor(const Frame& src, const Frame& dst, bool interlaced) {
  ConversionSetup s;
  s.sourceCode = src.code;
  s.destinationCode = dst.code;
  s.rows = dst.height;
  s.columns = dst.width;
  s.sourceStride = src.stride;
  s.destinationStride = dst.stride;
  s.sourceHeight = src.height;
  s.destinationHeight = dst.height;
  s.sourceWidth = src.width;
  s.destinationWidth = dst.width;
  s.sourceBottomUp = src.bottomUp;
  s.destinationBottomUp = dst.bottomUp;
  s.interlaced = interlaced;
  return s;
}

// Frames of `width` x `height` in both codes; padded strides are multiples of
// 32 (so that SSE2 stores may stream), tight ones are the row's bytes.
struct Case {
  ColourCode source, destination;
  int width, height;
  bool padded, sourceBottomUp, destinationBottomUp, interlaced;
  // Codes appear as their enum numbers and flags only when set, so a plain case ends after its
  // size.
  std::string Name() const {
    return std::to_string(static_cast<int>(source)) + "->" + std::to_string(static_cast<int>(destination)) + " " +
           std::to_string(width) + "x" + std::to_string(height) + (padded ? " padded" : "") +
           (sourceBottomUp ? " source-bottom-up" : "") + (destinationBottomUp ? " destination-bottom-up" : "") +
           (interlaced ? " interlaced" : "");
  }
};

int StrideFor(ColourCode code, int width, bool padded) {
  const int bytes = BytesPerRow(code, width);
  // Tight planar strides are rounded up to an even number, so 37 becomes 38 and halves without a
  // remainder; packed and RGB rows keep their exact bytes.
  if (!padded) return KindOf(code) == Kind::Packed || KindOf(code) == Kind::Rgb ? bytes : (bytes + 1) & ~1;
  // Adding 63 before rounding down leaves at least 32 spare bytes after each row, even when the
  // row is already a multiple of 32: 128 gives 160, and 140 gives 192.
  return (bytes + 63) & ~31;
}

// One converter per row variant, configured anew for every case.
struct Converters {
  PixelFormatConverter byProcessor{PixelFormatConverter::RowVariants::ByProcessor};
  PixelFormatConverter plain{PixelFormatConverter::RowVariants::PlainOnly};
};

// Converts a random frame with both row variants; each must equal the
// reference, and the destination outside the converted area stays untouched.
void CheckCase(Converters& converters, const Case& c) {
  SCOPED_TRACE(c.Name());
  const Kind sk = KindOf(c.source), dk = KindOf(c.destination);
  Frame src(c.source, c.width, c.height, StrideFor(c.source, c.width, c.padded), c.sourceBottomUp);
  src.Randomise(static_cast<uint32_t>(c.width * 131 + c.height));
  Frame prefilled(c.destination, c.width, c.height, StrideFor(c.destination, c.width, c.padded), c.destinationBottomUp);
  // Expected and actual frames both start as copies of this noise, so a stray write into padding
  // or past the area shows up as a difference.
  prefilled.Randomise(7);

  const bool bothRgb = sk == Kind::Rgb && dk == Kind::Rgb;
  // SetupFor passes the full size, so the converter has to do this rounding itself. Two columns
  // share chroma unless both sides are RGB, and two rows share it in 4:2:0: YUY2 to YV12 at 37 x 5
  // converts 36 x 4, RGB24 to RGB32 all 37 x 5.
  const int columns = bothRgb ? c.width : c.width & ~1;
  const int rows = sk == Kind::Planar420 || dk == Kind::Planar420 ? c.height & ~1 : c.height;
  Frame expected = prefilled;
  reference::Convert(src, expected, columns, rows, c.interlaced);

  for (PixelFormatConverter* converter : {&converters.byProcessor, &converters.plain}) {
    SCOPED_TRACE(converter == &converters.plain ? "plain" : "by processor");
    // The converters live on from case to case, so Configure must replace everything the previous
    // setup left behind.
    converter->Configure(SetupFor(src, prefilled, c.interlaced));
    Frame dst = prefilled;
    converter->Convert(src.bytes.data(), dst.bytes.data());
    // RGB to RGB32 gets no such freedom and must match in the fourth byte too. The exemption below
    // ends at the converted columns: at width 37 it covers row bytes 0 to 143, so the last pixel
    // must stay as it was. Testing i % 4 works because RGB32 strides here are multiples of 4.
    const bool fourthByteFree = sk != Kind::Rgb && c.destination == ColourCode::RGB32;
    size_t mismatches = 0;
    // Walks the whole buffer, padding included, and stops after five mismatches to keep a failure
    // readable.
    for (size_t i = 0; i < dst.bytes.size() && mismatches < 5; ++i) {
      if (dst.bytes[i] == expected.bytes[i]) continue;
      // YUV to RGB32 leaves the fourth byte alone or writes 0 there.
      if (fourthByteFree && i % dst.stride < static_cast<size_t>(4 * columns) && i % 4 == 3 && dst.bytes[i] == 0) continue;
      ADD_FAILURE() << "byte " << i << " (row " << i / dst.stride << ", column byte " << i % dst.stride
                    << "): " << int(dst.bytes[i]) << ", expected " << int(expected.bytes[i]);
      ++mismatches;
    }
  }
}

// Ten codes on each side in four sizes make 400 cases, each run by both converters; a code paired
// with itself is among them.
TEST(PixelFormatConverter, EveryPairOfCodesMatchesTheReference) {
  Converters converters;
  const struct { int width, height; bool padded; } sizes[] = {
      {70, 6, true},   // SSE2 groups and a tail, streaming stores allowed
      {70, 6, false},  // tight strides
      {37, 5, false},  // odd width and height
      {2, 2, true},    // smaller than every SSE2 group
  };
  for (ColourCode source : kAllCodes)
    for (ColourCode destination : kAllCodes)
      for (const auto& size : sizes)
        CheckCase(converters, {source, destination, size.width, size.height, size.padded, false, false, false});
}

TEST(PixelFormatConverter, BottomUpRgbIsVisitedTopRowFirst) {
  Converters converters;
  for (ColourCode rgb : {ColourCode::RGB32, ColourCode::RGB24})
    for (ColourCode other : kAllCodes) {
      // Only RGB frames are marked bottom-up. With a YUV partner one side is flipped, and with an
      // RGB partner both are, which covers the two directions and the case where the flips meet.
      const bool otherRgb = KindOf(other) == Kind::Rgb;
      CheckCase(converters, {rgb, other, 38, 6, false, true, otherRgb, false});
      CheckCase(converters, {other, rgb, 38, 6, true, otherRgb, true, false});
    }
}

// Each pair has a 4:2:0 side, where the field decides which two rows share chroma. Eight rows give
// two fields of four, so each field has whole row pairs.
TEST(PixelFormatConverter, InterlacedFramesConvertFieldByField) {
  Converters converters;
  for (ColourCode planar : {ColourCode::YV12, ColourCode::I420})
    for (ColourCode other : {ColourCode::YUY2, ColourCode::UYVY, ColourCode::YVYU, ColourCode::Planar422,
                             ColourCode::RGB32, ColourCode::RGB24}) {
      CheckCase(converters, {planar, other, 36, 8, true, false, false, true});
      CheckCase(converters, {other, planar, 36, 8, false, false, false, true});
    }
}

TEST(PixelFormatConverter, KnownColours) {
  // YUY2 pairs (Y0, U, Y1, V) and the RGB32 pixels they give.
  const struct { uint8_t yuy2[4]; uint8_t bgr[2][3]; } cases[] = {
      {{16, 128, 235, 128}, {{0, 0, 0}, {255, 255, 255}}},
      {{81, 90, 81, 240}, {{0, 0, 255}, {0, 0, 255}}},
      {{145, 54, 145, 34}, {{1, 255, 0}, {1, 255, 0}}},
      {{41, 240, 41, 110}, {{255, 0, 0}, {255, 0, 0}}},
      {{0, 128, 0, 255}, {{0, 0, 184}, {0, 0, 184}}},
  };
  for (const auto& c : cases) {
    Frame src(ColourCode::YUY2, 2, 2, 4);
    // Both rows hold the same pair; the check reads row 1, so it also depends on the strides being
    // followed.
    for (int r = 0; r < 2; ++r) std::copy(c.yuy2, c.yuy2 + 4, src.bytes.begin() + 4 * r);
    Frame dst(ColourCode::RGB32, 2, 2, 8);
    PixelFormatConverter converter;
    converter.Configure(SetupFor(src, dst, false));
    converter.Convert(src.bytes.data(), dst.bytes.data());
    // Three bytes are compared, since the fourth byte of RGB32 may be left alone or zeroed.
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(std::vector<uint8_t>(dst.Pixel(x, 1), dst.Pixel(x, 1) + 3), std::vector<uint8_t>(c.bgr[x], c.bgr[x] + 3))
          << int(c.yuy2[0]) << " " << int(c.yuy2[1]) << " " << int(c.yuy2[3]) << " pixel " << x;
  }
}

// Red is about 1.164 x (0 - 16) + 1.596 x (255 - 128) = 184. Raising Y to 16 first would give
// about 203, so a row variant that clamps early in its groups but not in its tail, or the other
// way round, fails in some columns.
TEST(PixelFormatConverter, LumaBelowBlackConvertsAlikeInEveryColumn) {
  // Y 0, U 128, V 255 gives R 184 wherever the pixel falls in a planar row.
  Frame src(ColourCode::YV12, 48, 2, 48);
  for (int x = 0; x < 48; ++x) src.Y(x, 0) = src.Y(x, 1) = 0;
  // One chroma row of 24 samples serves both luma rows; true selects U and false V.
  for (int k = 0; k < 24; ++k) src.Chroma(true, k, 0) = 128, src.Chroma(false, k, 0) = 255;
  Frame dst(ColourCode::RGB24, 48, 2, 144);
  PixelFormatConverter converter;
  converter.Configure(SetupFor(src, dst, false));
  converter.Convert(src.bytes.data(), dst.bytes.data());
  for (int x = 0; x < 48; ++x) EXPECT_EQ(dst.GetRgb(x, 1).r, 184) << x;
}

TEST(PixelFormatConverter, RgbToYuvKnownValues) {
  // The destination stride is tight, so the returned bytes are exactly one Y, U, Y, V group.
  auto toYuy2 = [](reference::Rgb a, reference::Rgb b) {
    Frame src(ColourCode::RGB24, 2, 1, 6), dst(ColourCode::YUY2, 2, 1, 4);
    src.SetRgb(0, 0, a);
    src.SetRgb(1, 0, b);
    PixelFormatConverter converter;
    converter.Configure(SetupFor(src, dst, false));
    converter.Convert(src.bytes.data(), dst.bytes.data());
    return dst.bytes;
  };
  using V = std::vector<uint8_t>;
  EXPECT_EQ(toYuy2({255, 255, 255}, {255, 255, 255}), (V{235, 128, 235, 128}));
  EXPECT_EQ(toYuy2({0, 0, 0}, {0, 0, 0}), (V{16, 128, 16, 128}));
  // Red becomes Y 82 here, while KnownColours decodes Y 81 to full red: the two directions are not
  // exact inverses.
  EXPECT_EQ(toYuy2({255, 0, 0}, {255, 0, 0}), (V{82, 90, 82, 240}));
  EXPECT_EQ(toYuy2({0, 0, 255}, {0, 0, 255}), (V{41, 240, 41, 110}));
  // Each pixel keeps its own Y, but chroma is the mean of the pair: U (90 + 240) / 2 = 165 and V
  // (240 + 110) / 2 = 175.
  EXPECT_EQ(toYuy2({255, 0, 0}, {0, 0, 255}), (V{82, 165, 41, 175}));

  // A red 2 x 2 block: V 240 in the plane after Y for YV12, U 90 there for I420.
  for (ColourCode code : {ColourCode::YV12, ColourCode::I420}) {
    // Four Y bytes and one byte for each chroma plane make six, so the comparison covers the whole
    // buffer.
    Frame src(ColourCode::RGB32, 2, 2, 8), dst(code, 2, 2, 2);
    for (int i = 0; i < 4; ++i) src.SetRgb(i % 2, i / 2, {255, 0, 0});
    PixelFormatConverter converter;
    converter.Configure(SetupFor(src, dst, false));
    converter.Convert(src.bytes.data(), dst.bytes.data());
    EXPECT_EQ(dst.bytes, code == ColourCode::YV12 ? (V{82, 82, 82, 82, 240, 90}) : (V{82, 82, 82, 82, 90, 240}));
  }
}

TEST(PixelFormatConverter, PackedReorderingsAndAverages) {
  // The list replaces the source buffer outright and must therefore hold 4 x height bytes. In the
  // last call V 50 and 53 give 51, which shows that the average of two rows rounds down.
  auto convert = [](ColourCode from, ColourCode to, std::vector<uint8_t> bytes, int height) {
    Frame src(from, 2, height, 4), dst(to, 2, height, KindOf(to) == Kind::Packed ? 4 : 2);
    src.bytes = bytes;
    PixelFormatConverter converter;
    converter.Configure(SetupFor(src, dst, false));
    converter.Convert(src.bytes.data(), dst.bytes.data());
    return dst.bytes;
  };
  using V = std::vector<uint8_t>;
  // These four calls carry the same pair, Y 0x10 and 0x30, U 0x20, V 0x40, so only the byte order
  // differs.
  EXPECT_EQ(convert(ColourCode::YUY2, ColourCode::UYVY, {0x10, 0x20, 0x30, 0x40}, 1), (V{0x20, 0x10, 0x40, 0x30}));
  EXPECT_EQ(convert(ColourCode::YUY2, ColourCode::YVYU, {0x10, 0x20, 0x30, 0x40}, 1), (V{0x10, 0x40, 0x30, 0x20}));
  EXPECT_EQ(convert(ColourCode::UYVY, ColourCode::YVYU, {0x20, 0x10, 0x40, 0x30}, 1), (V{0x10, 0x40, 0x30, 0x20}));
  EXPECT_EQ(convert(ColourCode::YVYU, ColourCode::UYVY, {0x10, 0x40, 0x30, 0x20}, 1), (V{0x20, 0x10, 0x40, 0x30}));
  // U 100 and 101 in the two rows average to 100 (I420: U plane first).
  EXPECT_EQ(convert(ColourCode::YUY2, ColourCode::I420, {1, 100, 2, 50, 3, 101, 4, 53}, 2), (V{1, 2, 3, 4, 100, 51}));
}

TEST(PixelFormatConverter, OddSizesLeaveTheLastColumnOrRowAlone) {
  // YUY2 to RGB32, width 5: four columns converted, the fifth untouched.
  Frame src(ColourCode::YUY2, 5, 1, 12), dst(ColourCode::RGB32, 5, 1, 20);
  // YUY2 bytes of 128 are a grey that comes out near 130, well away from the marker 7.
  std::fill(src.bytes.begin(), src.bytes.end(), 128);
  std::fill(dst.bytes.begin(), dst.bytes.end(), 7);
  PixelFormatConverter converter;
  converter.Configure(SetupFor(src, dst, false));
  converter.Convert(src.bytes.data(), dst.bytes.data());
  EXPECT_NE(dst.Pixel(3, 0)[0], 7);
  EXPECT_EQ(std::vector<uint8_t>(dst.Pixel(4, 0), dst.Pixel(4, 0) + 4), std::vector<uint8_t>(4, 7));

  // YV12 with 3 rows: two converted, the third untouched.
  Frame planar(ColourCode::YV12, 2, 3, 2);
  Frame rgb(ColourCode::RGB24, 2, 3, 6);
  std::fill(rgb.bytes.begin(), rgb.bytes.end(), 7);
  // Reuses the converter, so the second setup must fully replace the YUY2 one.
  converter.Configure(SetupFor(planar, rgb, false));
  converter.Convert(planar.bytes.data(), rgb.bytes.data());
  EXPECT_NE(rgb.Pixel(0, 1)[0], 7);
  EXPECT_EQ(std::vector<uint8_t>(rgb.Pixel(0, 2), rgb.Pixel(0, 2) + 6), std::vector<uint8_t>(6, 7));
}

TEST(PixelFormatConverter, OriginsSelectTheArea) {
  // I420 from origin (2, 2) of a 6 x 6 frame into a 4 x 4 frame.
  Frame src(ColourCode::I420, 6, 6, 6), dst(ColourCode::I420, 4, 4, 4);
  src.Randomise(3);
  ConversionSetup s = SetupFor(src, dst, false);
  // The origin is in luma pixels and is even because 4:2:0 chroma covers 2 x 2 blocks: (2, 2) in Y
  // is (1, 1) in U and V. The 4 x 4 area then ends exactly at the source's edge.
  s.sourceX = s.sourceY = 2;
  PixelFormatConverter converter;
  converter.Configure(s);
  converter.Convert(src.bytes.data(), dst.bytes.data());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Y(x, y), src.Y(x + 2, y + 2));
  for (bool isU : {true, false})
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) EXPECT_EQ(dst.Chroma(isU, k, j), src.Chroma(isU, k + 1, j + 1));

  // RGB24 pixels from origin (1, 1) into a bottom-up RGB32 frame at (2, 1).
  Frame rgb(ColourCode::RGB24, 3, 3, 9), out(ColourCode::RGB32, 4, 3, 16, true);
  rgb.Randomise(4);
  s = SetupFor(rgb, out, false);
  s.sourceX = s.sourceY = 1;
  s.destinationX = 2;
  s.destinationY = 1;
  // SetupFor took 4 x 3 from the destination, but only 2 x 2 pixels remain after either origin.
  // Odd origins are usable here because RGB pixels share no chroma.
  s.rows = s.columns = 2;
  converter.Configure(s);
  converter.Convert(rgb.bytes.data(), out.bytes.data());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(out.GetRgb(x + 2, y + 1).r, rgb.GetRgb(x + 1, y + 1).r);
      EXPECT_EQ(out.GetRgb(x + 2, y + 1).b, rgb.GetRgb(x + 1, y + 1).b);
    }
}

TEST(PixelFormatConverter, BordersAreBlackOutsideTheArea) {
  // A 704-pixel picture in the middle of a 720 x 576 YUY2 frame.
  Frame src(ColourCode::YUY2, 704, 576, 1408), dst(ColourCode::YUY2, 720, 576, 1440);
  src.Randomise(5);
  // The value 1 occurs in neither black nor the border's chroma, so an unfilled border byte is
  // noticed.
  std::fill(dst.bytes.begin(), dst.bytes.end(), 1);
  ConversionSetup s = SetupFor(src, dst, false);
  // The destination is 720 wide but the source has 704 columns; the 16 left over are split into 8
  // on each side, or 16 bytes of YUY2.
  s.columns = 704;
  s.destinationX = 8;
  s.borderMode = 1;
  PixelFormatConverter converter;
  converter.Configure(s);
  converter.Convert(src.bytes.data(), dst.bytes.data());
  for (int y : {0, 300, 575}) {
    for (int i = 0; i < 16; ++i) {
      // Black is Y 16 at even bytes and chroma 128 at odd ones. The right border starts at byte 16
      // + 1408 = 1424.
      EXPECT_EQ(dst.bytes[y * 1440 + i], i % 2 ? 128 : 16) << y << " left " << i;
      EXPECT_EQ(dst.bytes[y * 1440 + 1424 + i], i % 2 ? 128 : 16) << y << " right " << i;
    }
    // The picture's first and last bytes must survive, so the fill may not reach over its edges.
    EXPECT_EQ(dst.bytes[y * 1440 + 16], src.bytes[y * 1408]);
    EXPECT_EQ(dst.bytes[y * 1440 + 1423], src.bytes[y * 1408 + 1407]);
  }

  // Planar and bottom-up RGB destinations: a picture of 4 x 2 at (2, 2) in 8 x 6.
  for (ColourCode code : {ColourCode::YV12, ColourCode::Planar422, ColourCode::RGB24, ColourCode::UYVY}) {
    SCOPED_TRACE(static_cast<int>(code));
    Frame small(ColourCode::RGB32, 4, 2, 16);
    std::fill(small.bytes.begin(), small.bytes.end(), 200);
    Frame framed(code, 8, 6, BytesPerRow(code, 8), code == ColourCode::RGB24);
    std::fill(framed.bytes.begin(), framed.bytes.end(), 1);
    ConversionSetup b = SetupFor(small, framed, false);
    b.rows = 2;
    b.columns = 4;
    b.destinationX = b.destinationY = 2;
    b.borderMode = 1;
    converter.Configure(b);
    converter.Convert(small.bytes.data(), framed.bytes.data());
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 2 && y < 4;
        if (KindOf(code) == Kind::Rgb) {
          EXPECT_EQ(framed.GetRgb(x, y).g, inside ? 200 : 0) << x << "," << y;
        } else {
          EXPECT_EQ(framed.Y(x, y), inside ? reference::LumaOf({200, 200, 200}) : 16) << x << "," << y;
          const int chromaRow = KindOf(code) == Kind::Planar420 ? y / 2 : y;
          // In 4:2:0 a chroma row serves two luma rows, so it is checked once, on the even one.
          // The picture is grey, so U is 128 inside the area as well as in the border.
          if (KindOf(code) != Kind::Planar420 || y % 2 == 0) {
            EXPECT_EQ(framed.Chroma(true, x / 2, chromaRow), 128) << x << "," << y;
          }
        }
      }
  }

  // Nothing is filled when the area covers the whole destination.
  Frame whole(ColourCode::YUY2, 704, 576, 1408);
  std::fill(whole.bytes.begin(), whole.bytes.end(), 1);
  s = SetupFor(src, whole, false);
  s.borderMode = 1;
  converter.Configure(s);
  converter.Convert(src.bytes.data(), whole.bytes.data());
  // Equal codes and strides make this a plain copy, so one border byte written by mistake would
  // break the equality.
  EXPECT_EQ(whole.bytes, src.bytes);
}

TEST(PixelFormatConverter, ConvertBeforeConfigureDoesNothing) {
  std::vector<uint8_t> src(64, 1), dst(64, 2);
  PixelFormatConverter converter;
  converter.Convert(src.data(), dst.data());
  EXPECT_EQ(dst, std::vector<uint8_t>(64, 2));
}

// The pool times 11 frames with one worker, then spreads slices over one
// worker per processor (as many as the frame is worth): every frame must
// come out the same.
TEST(PixelFormatConverter, WorkersConvertTheSameFrameAsOne) {
  for (bool interlaced : {false, true}) {
    Frame src(ColourCode::YV12, 330, 316, 352), one(ColourCode::RGB32, 330, 316, 1320);
    src.Randomise(9);
    PixelFormatConverter converter(PixelFormatConverter::RowVariants::PlainOnly);
    // Read before Configure, while the pool still has one worker per processor.
    const uint32_t processors = converter.WorkerCount();
    converter.Configure(SetupFor(src, one, interlaced));
    EXPECT_EQ(converter.WorkerCount(), 1u);
    converter.Convert(src.bytes.data(), one.bytes.data());
    uint32_t most = 1;
    // The frame converted above counts as the first of the 11, so the pool can grow after loop
    // frame 10 and the remaining frames run spread out.
    for (int frame = 1; frame < 16; ++frame) {
      Frame dst(ColourCode::RGB32, 330, 316, 1320);
      converter.Convert(src.bytes.data(), dst.bytes.data());
      most = std::max(most, converter.WorkerCount());
      for (int y = 0; y < 316; ++y)
        ASSERT_TRUE(std::equal(dst.Pixel(0, y), dst.Pixel(0, y) + 4 * 330, one.Pixel(0, y)))
            << "frame " << frame << " with " << converter.WorkerCount() << " workers, row " << y;
    }
    // On a machine with one processor the minimum is 1, and the test still passes.
    EXPECT_GE(most, std::min(processors, 2u)) << "the frame is worth two workers";
    // A new configuration starts over with one worker.
    converter.Configure(SetupFor(src, one, interlaced));
    EXPECT_EQ(converter.WorkerCount(), 1u);
  }
}

}  // namespace
