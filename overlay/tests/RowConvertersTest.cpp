#include "RowConverters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "ConverterEngine.h"

namespace {

const ColourCode kAllCodes[] = {ColourCode::YUY2, ColourCode::YUYV, ColourCode::UYVY, ColourCode::YVYU,
                                ColourCode::YV12, ColourCode::I420, ColourCode::IYUV, ColourCode::Planar422,
                                ColourCode::RGB32, ColourCode::RGB24};

bool IsPlanar(ColourCode c) { return c >= ColourCode::YV12 && c <= ColourCode::Planar422; }

// One side of a conversion: three planes in separate buffers, each exactly
// as large as the rows the row converter may touch (so that the sanitizer
// catches any row outside them), plane 0 starting `misalign` bytes into a
// 32-byte aligned buffer.
struct Planes {
  std::vector<uint8_t> storage[3];
  size_t start[3] = {};
  uint8_t* pointers[4] = {};

  Planes(ColourCode code, int pitch, int rows, int chromaRows, size_t misalign, uint32_t seed) {
    std::mt19937 random(seed);
    const int count = IsPlanar(code) ? 3 : 1;
    for (int p = 0; p < count; ++p) {
      const size_t bytes = static_cast<size_t>(p == 0 ? pitch : pitch / 2) * (p == 0 ? rows : chromaRows);
      storage[p].resize(bytes + 32);
      const size_t align = (32 - (reinterpret_cast<uintptr_t>(storage[p].data()) & 31)) & 31;
      start[p] = align + (p == 0 ? misalign : 0);
      storage[p].resize(start[p] + bytes);
      pointers[p] = storage[p].data() + start[p];
      // The same bytes from the start whatever the buffer's alignment.
      for (size_t i = start[p]; i < storage[p].size(); ++i) storage[p][i] = static_cast<uint8_t>(random());
    }
  }
};

int BytesPerPixel(ColourCode c) {
  if (c == ColourCode::RGB32) return 4;
  if (c == ColourCode::RGB24) return 3;
  return IsPlanar(c) ? 1 : 2;
}

int ChromaRows(ColourCode c, int rows) {
  if (c >= ColourCode::YV12 && c <= ColourCode::IYUV) return (rows + 1) / 2;
  return rows;
}

// Plain, SSE2 and, where the processor runs them, SSSE3, AVX2 and the two
// AVX-512 variants.
std::vector<RowKernels> RunnableVariants() {
  std::vector<RowKernels> v = {RowKernels::Plain, RowKernels::Sse2};
  for (RowKernels k : {RowKernels::Ssse3, RowKernels::Avx2, RowKernels::Avx512, RowKernels::Avx512VbmiVnni})
    if (DetectRowKernels() >= k) v.push_back(k);
  return v;
}

// Every vector variant the processor runs (SSE2, SSSE3, AVX2, AVX-512 and
// AVX-512 with VBMI and VNNI) gives the plain variant's bytes for every pair,
// at aligned and unaligned addresses and pitches, with widths that leave each
// wider loop a remainder for the narrower ones (250 columns: 7 steps of 32,
// then 16, 8 and 2; 251 for RGB to RGB, where the 64-pixel loops leave 59),
// and pitches equal to the row's bytes, where rows join into one. 97 x 4
// with pad 14 gives 24-bit rows of 320 bytes, which take the SSE2 and SSSE3
// variants' streaming stores.
TEST(RowConverters, VectorVariantsMatchPlainForEveryPair) {
  const struct { int columns, rows; size_t misalign; int pad; } shapes[] = {
      {96, 4, 0, 0}, {96, 4, 0, 14}, {134, 4, 0, 32}, {134, 2, 3, 5},
      {38, 6, 1, 0}, {6, 2, 0, 0},   {250, 4, 0, 16},  {122, 2, 2, 3}};
  const std::vector<RowKernels> variants = RunnableVariants();
  for (RowKernels variant : std::vector<RowKernels>(variants.begin() + 1, variants.end()))
  for (ColourCode s : kAllCodes)
    for (ColourCode d : kAllCodes)
      for (const auto& shape : shapes) {
        const bool rgbOnly = BytesPerPixel(s) >= 3 && BytesPerPixel(d) >= 3;
        const int columns = rgbOnly ? shape.columns + 1 : shape.columns;
        SCOPED_TRACE(testing::Message() << "variant " << static_cast<int>(variant) << " " << static_cast<int>(s)
                                        << "->" << static_cast<int>(d) << " " << columns
                                        << "x" << shape.rows << " misalign " << shape.misalign);
        const int sp = ((BytesPerPixel(s) * columns + 1) & ~1) + shape.pad * 2;
        const int dp = ((BytesPerPixel(d) * columns + 1) & ~1) + shape.pad * 2;
        const Planes src(s, sp, shape.rows, ChromaRows(s, shape.rows), shape.misalign, 1);
        Planes plain(d, dp, shape.rows, ChromaRows(d, shape.rows), shape.misalign, 2);
        Planes wide(d, dp, shape.rows, ChromaRows(d, shape.rows), shape.misalign, 2);
        const uint8_t* const* source = const_cast<const uint8_t* const*>(src.pointers);
        ChooseRowConverter(s, d, RowKernels::Plain)(source, plain.pointers, columns, shape.rows, sp, dp);
        ChooseRowConverter(s, d, variant)(source, wide.pointers, columns, shape.rows, sp, dp);
        const bool fourthByteFree = d == ColourCode::RGB32 && BytesPerPixel(s) < 3;
        for (int p = 0; p < 3; ++p)
          for (size_t i = 0; plain.start[p] + i < plain.storage[p].size(); ++i) {
            const uint8_t a = plain.storage[p][plain.start[p] + i], b = wide.storage[p][wide.start[p] + i];
            if (fourthByteFree && i % dp % 4 == 3 && b == 0) continue;
            ASSERT_EQ(a, b) << "plane " << p << " byte " << i;
          }
      }
}

// RGB to YUV on channels at the ends of their range and at the centring step
// (0, 1, 127, 128, 254, 255) in every combination, each colour as a 2 x 2
// block of its own (rows 0-1) and crossed with its mirror colour (rows 2-3):
// the sums behind luma and chroma reach their extremes, where a vector
// variant whose intermediates overflow or saturate parts from the plain one.
TEST(RowConverters, VectorVariantsMatchPlainOnExtremeColours) {
  const uint8_t levels[] = {0, 1, 127, 128, 254, 255};
  std::vector<std::array<uint8_t, 3>> colours;
  for (uint8_t b : levels)
    for (uint8_t g : levels)
      for (uint8_t r : levels) colours.push_back({b, g, r});
  const int n = static_cast<int>(colours.size()), columns = 2 * n, rows = 4;
  for (ColourCode s : {ColourCode::RGB32, ColourCode::RGB24}) {
    const int bpp = BytesPerPixel(s), sp = bpp * columns;
    std::vector<uint8_t> source(static_cast<size_t>(sp) * rows);
    for (int r = 0; r < rows; ++r)
      for (int x = 0; x < columns; ++x) {
        const bool mirror = r >= 2 && (x % 2 == 1) != (r == 3);
        const auto& c = colours[mirror ? n - 1 - x / 2 : x / 2];
        uint8_t* p = &source[static_cast<size_t>(r) * sp + bpp * x];
        std::copy(c.begin(), c.end(), p);
        if (bpp == 4) p[3] = static_cast<uint8_t>(37 * x);
      }
    const uint8_t* src[4] = {source.data()};
    for (ColourCode d : {ColourCode::YUY2, ColourCode::UYVY, ColourCode::YVYU, ColourCode::YV12,
                         ColourCode::Planar422})
      for (RowKernels variant : RunnableVariants()) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(s) << "->" << static_cast<int>(d) << " variant "
                                        << static_cast<int>(variant));
        const int dp = BytesPerPixel(d) * columns;
        Planes plain(d, dp, rows, ChromaRows(d, rows), 0, 2), wide(d, dp, rows, ChromaRows(d, rows), 0, 2);
        ChooseRowConverter(s, d, RowKernels::Plain)(src, plain.pointers, columns, rows, sp, dp);
        ChooseRowConverter(s, d, variant)(src, wide.pointers, columns, rows, sp, dp);
        for (int p = 0; p < 3; ++p)
          EXPECT_EQ(std::vector<uint8_t>(plain.storage[p].begin() + plain.start[p], plain.storage[p].end()),
                    std::vector<uint8_t>(wide.storage[p].begin() + wide.start[p], wide.storage[p].end()))
              << "plane " << p;
      }
  }
}

// Packed YUV to 32-bit RGB for every (Y, U, V): the vector variants clamp
// their sums in other ways than the plain one, so every sum at and around
// the clamp limits is met. Rows of 256 pixels take every Y against one (U, V).
TEST(RowConverters, VectorVariantsMatchPlainOnEveryPackedYuvTriple) {
  const int columns = 256, rows = 256, sp = 2 * columns, dp = 4 * columns;
  const struct { ColourCode code; int y0, y1, u, v; } formats[] = {
      {ColourCode::YUY2, 0, 2, 1, 3}, {ColourCode::UYVY, 1, 3, 0, 2}, {ColourCode::YVYU, 0, 2, 3, 1}};
  std::vector<uint8_t> source(static_cast<size_t>(sp) * rows), plain(static_cast<size_t>(dp) * rows),
      wide(plain.size());
  for (const auto& f : formats)
    for (int u = 0; u < 256; ++u) {
      for (int v = 0; v < rows; ++v)
        for (int k = 0; k < columns / 2; ++k) {
          uint8_t* p = &source[static_cast<size_t>(v) * sp + 4 * k];
          p[f.y0] = static_cast<uint8_t>(2 * k);
          p[f.y1] = static_cast<uint8_t>(2 * k + 1);
          p[f.u] = static_cast<uint8_t>(u);
          p[f.v] = static_cast<uint8_t>(v);
        }
      const uint8_t* src[4] = {source.data()};
      uint8_t* plainRows[4] = {plain.data()};
      ChooseRowConverter(f.code, ColourCode::RGB32, RowKernels::Plain)(src, plainRows, columns, rows, sp, dp);
      for (RowKernels variant : RunnableVariants()) {
        std::fill(wide.begin(), wide.end(), uint8_t{0});
        uint8_t* wideRows[4] = {wide.data()};
        ChooseRowConverter(f.code, ColourCode::RGB32, variant)(src, wideRows, columns, rows, sp, dp);
        if (plain == wide) continue;
        for (size_t i = 0; i < plain.size(); ++i) {
          if (i % 4 == 3) continue;  // the fourth byte is free
          ASSERT_EQ(plain[i], wide[i]) << "format " << static_cast<int>(f.code) << " variant "
                                       << static_cast<int>(variant) << " Y " << i / 4 % columns << " U " << u
                                       << " V " << i / dp;
        }
      }
    }
}

TEST(RowConverters, BottomUpPitchesVisitRowsUpwards) {
  // RGB24 rows stored bottom row first; a negative pitch from the last stored row.
  std::vector<uint8_t> rgb = {0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255};  // stored: black row, white row
  std::vector<uint8_t> yuy2(8);
  const uint8_t* src[4] = {rgb.data() + 6};
  uint8_t* dst[4] = {yuy2.data()};
  for (RowKernels simd : RunnableVariants()) {
    ChooseRowConverter(ColourCode::RGB24, ColourCode::YUY2, simd)(src, dst, 2, 2, -6, 4);
    EXPECT_EQ(yuy2, (std::vector<uint8_t>{235, 128, 235, 128, 16, 128, 16, 128}));
  }
}

// With an odd row count (interlaced fields of a slice), the members that take
// rows in pairs touch no row outside the call: 3 rows of 4:2:0 have only
// chroma rows 0 and 1 in the slice, and 2 rows in the next slice's chroma
// row 1 are not theirs.
TEST(RowConverters, OddRowCountsStayInsideTheSlice) {
  const int columns = 40, rows = 3;
  for (ColourCode other : {ColourCode::YUY2, ColourCode::UYVY, ColourCode::YVYU, ColourCode::Planar422,
                           ColourCode::RGB32, ColourCode::RGB24})
    for (RowKernels simd : RunnableVariants()) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(other) << " variant " << static_cast<int>(simd));
      const int op = BytesPerPixel(other) * columns;
      // 4:2:0 source: one chroma row for three luma rows; the lone third row
      // borrows it.
      {
        const Planes src(ColourCode::YV12, columns, rows, 1, 0, 3);
        Planes dst(other, op, rows, rows, 0, 4);
        ChooseRowConverter(ColourCode::YV12, other, simd)(const_cast<const uint8_t* const*>(src.pointers),
                                                          dst.pointers, columns, rows, columns, op);
        if (BytesPerPixel(other) == 2) {
          // Packed: the third row equals the first one wherever luma agrees.
          const uint8_t* r0 = dst.pointers[0];
          const uint8_t* r2 = dst.pointers[0] + 2 * op;
          const int u = other == ColourCode::UYVY ? 0 : other == ColourCode::YVYU ? 3 : 1;
          for (int k = 0; k < columns / 2; ++k) EXPECT_EQ(r2[4 * k + u], r0[4 * k + u]) << k;
        }
      }
      // 4:2:0 destination: one chroma row is written for the first pair; the
      // third row gets luma only.
      {
        const Planes src(other, op, rows, rows, 0, 5);
        Planes dst(ColourCode::I420, columns, rows, 1, 0, 6);
        Planes before = dst;
        ChooseRowConverter(other, ColourCode::I420, simd)(const_cast<const uint8_t* const*>(src.pointers),
                                                          dst.pointers, columns, rows, op, columns);
        EXPECT_NE(dst.storage[0], before.storage[0]);
      }
    }
}

TEST(ConverterSlicing, RowsAreSharedInOrder) {
  const struct { uint32_t rows, workers, multiple; std::vector<uint32_t> counts; } cases[] = {
      {600, 4, 2, {150, 150, 150, 150}},
      {602, 4, 2, {150, 150, 150, 152}},
      {602, 4, 1, {150, 150, 151, 151}},
      {72, 8, 4, {8, 8, 8, 8, 8, 8, 12, 12}},
      {5, 1, 1, {5}},
      {3, 4, 2, {0, 0, 0, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(SliceRowCounts(c.rows, c.workers, c.multiple), c.counts) << c.rows;
}

TEST(ConverterSlicing, WorkerTimeLeavesOutOutliers) {
  using S = std::array<uint64_t, kTimedFrames>;
  EXPECT_EQ(WorkerTime(S{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}), 10u);
  // Sorted: 8 samples of 100 and 3 of 1000; 1000 > 4 x 100 ends the run.
  EXPECT_EQ(WorkerTime(S{1000, 100, 100, 1000, 100, 100, 100, 100, 1000, 100, 100}), 100u);
  // 100, 300 (<= 4 x 100), 1300 (> 4 x 300).
  EXPECT_EQ(WorkerTime(S{100, 100, 100, 100, 100, 100, 100, 100, 100, 300, 1300}), 1200u / 10);
  // A first sample of 0 makes every later non-zero sample an outlier.
  EXPECT_EQ(WorkerTime(S{0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}), 0u);
}

}  // namespace
