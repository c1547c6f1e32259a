#pragma once
// AVX-512 per-row loops (F, DQ, BW and VL) for the busiest pairs: the AVX2
// loops' arithmetic on 512-bit vectors, so the bytes are the plain loops'
// own. Whatever a loop leaves over goes to the AVX2 loop, then the narrower
// ones. Every function here carries the AVX-512 target attribute, so the
// rest of the build keeps its baseline instruction set.

#include <immintrin.h>

#include <array>

#include "Avx2Rows.h"

#define TARVEL_AVX512_TARGET __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl")))
#define TARVEL_AVX512 TARVEL_AVX512_TARGET __attribute__((always_inline)) inline

namespace rows::avx512 {

TARVEL_AVX512 __m512i Load64(const uint8_t* p) { return _mm512_loadu_si512(p); }
TARVEL_AVX512 void Store64(uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }

TARVEL_AVX512 __m512i Words(int16_t v) { return _mm512_set1_epi16(v); }
// See sse2::Factor.
TARVEL_AVX512 __m512i Factor(int16_t v) {
  __m512i f = _mm512_set1_epi16(v);
  __asm__("" : "+v"(f));
  return f;
}
// Bytes low, high in every 16-bit lane (as signed or unsigned bytes).
TARVEL_AVX512 __m512i BytePairs(int low, int high) {
  return _mm512_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint8_t>(high) << 8) |
                                                                      static_cast<uint8_t>(low))));
}

// --- YUV to RGB ----------------------------------------------------------
// avx2::YuvToBgr's arithmetic. 32 pixels a step: 128-bit lane k of a vector
// holds pixels 4k to 4k + 3 and 16 + 4k to 19 + 4k, so that the packed
// results come out in pixel order with no lane crossing.

struct Bgr32 {
  __m512i b, g, r;
};
struct ChromaTerms {
  __m512i oR, oG, oB, iR, iG, iB;
};

// uv: each pixel's U and V bytes in its 16-bit lane, U low.
TARVEL_AVX512 ChromaTerms ChromaOf(__m512i uv) {
  const __m512i de = _mm512_xor_si512(uv, _mm512_set1_epi8(static_cast<char>(0x80)));  // D, E as signed bytes
  const __m512i e = _mm512_maddubs_epi16(BytePairs(0, 1), de);
  const __m512i d2 = _mm512_maddubs_epi16(BytePairs(2, 0), de);
  return {e,
          _mm512_sub_epi16(Words(26), e),
          d2,
          _mm512_maddubs_epi16(BytePairs(0, 153), de),
          _mm512_maddubs_epi16(uv, BytePairs(-100, 48)),
          _mm512_add_epi16(d2, d2)};
}

TARVEL_AVX512 Bgr32 YuvToBgr(__m512i y, const ChromaTerms& t) {
  const __m512i l = _mm512_add_epi16(_mm512_mullo_epi16(y, Factor(42)), Words(-4640));
  const __m512i r = _mm512_add_epi16(_mm512_add_epi16(y, t.oR), _mm512_srai_epi16(_mm512_add_epi16(l, t.iR), 8));
  const __m512i g = _mm512_add_epi16(_mm512_add_epi16(y, t.oG), _mm512_srai_epi16(_mm512_add_epi16(l, t.iG), 8));
  const __m512i b = _mm512_add_epi16(_mm512_add_epi16(y, t.oB), _mm512_srai_epi16(_mm512_add_epi16(l, t.iB), 8));
  return {b, g, r};
}

// 32 pixels in the split order above -> 128 bytes of B G R 0 in pixel order.
TARVEL_AVX512 void StoreRgb32(uint8_t* d, const Bgr32& p) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i br = _mm512_packus_epi16(p.b, p.r);
  const __m512i bg = _mm512_unpacklo_epi8(br, _mm512_packus_epi16(p.g, zero));
  const __m512i r0 = _mm512_unpackhi_epi8(br, zero);
  Store64(d, _mm512_unpacklo_epi16(bg, r0));
  Store64(d + 64, _mm512_unpackhi_epi16(bg, r0));
}

// The same 16 bytes in every 128-bit lane.
TARVEL_AVX512 __m512i EveryLane(__m128i v) { return _mm512_broadcast_i32x4(v); }

template <const PackedOrder& O>
TARVEL_AVX512_TARGET void PackedRowToRgb32(const uint8_t* s, uint8_t* d, unsigned columns) {
  // Quadwords 0, 4 | 1, 5 | 2, 6 | 3, 7: pixels 4k.. and 16 + 4k.. in lane k.
  const __m512i split = _mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7);
  // Bytes U, V of each pixel pair to both of its pixels.
  const __m512i spread = EveryLane(_mm_setr_epi8(O.u, O.v, O.u, O.v, O.u + 4, O.v + 4, O.u + 4, O.v + 4, O.u + 8,
                                                 O.v + 8, O.u + 8, O.v + 8, O.u + 12, O.v + 12, O.u + 12, O.v + 12));
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    const __m512i p = _mm512_permutexvar_epi64(split, Load64(s + 2 * x));
    const __m512i y = O.y0 == kUYVY.y0 ? _mm512_srli_epi16(p, 8) : _mm512_and_si512(p, Words(0x00FF));
    StoreRgb32(d + 4 * x, YuvToBgr(y, ChromaOf(_mm512_shuffle_epi8(p, spread))));
  }
  if (x < columns) avx2::PackedRowToRgb32<O>(s + 2 * x, d + 4 * x, columns - x);
}

// Byte `At` of 128-bit lane k: the sample of pixel pair 2k, 2k, 2k + 1,
// 2k + 1, 8 + 2k, 8 + 2k, 9 + 2k, 9 + 2k for pixel words 0-7, in the low
// (At 0) or high (At 1) byte of each word; -1 elsewhere.
template <int At>
TARVEL_AVX512 __m512i PairSamples() {
  alignas(64) static constexpr auto kBytes = [] {
    std::array<int8_t, 64> b{};
    for (int i = 0; i < 64; ++i) {
      const int lane = i / 16, word = i % 16 / 2;
      b[i] = static_cast<int8_t>(i % 2 != At ? -1 : (word < 4 ? 2 * lane : 8 + 2 * lane) + word % 4 / 2);
    }
    return b;
  }();
  return _mm512_load_si512(kBytes.data());
}

// 16 U and 16 V samples (32 pixels) -> each pixel's (U, V) in the split order,
// U low: both broadcast to every lane, each lane takes its pixel pairs.
TARVEL_AVX512 __m512i LoadChroma32(const uint8_t* u, const uint8_t* v) {
  const __m512i us = _mm512_shuffle_epi8(EveryLane(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u))), PairSamples<0>());
  const __m512i vs = _mm512_shuffle_epi8(EveryLane(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v))), PairSamples<1>());
  return _mm512_or_si512(us, vs);
}

// 32 luma samples of each of two rows -> 16-bit lanes in the split order.
TARVEL_AVX512 void LoadLuma32Pair(const uint8_t* y0, const uint8_t* y1, __m512i& row0, __m512i& row1) {
  // Lane k: dwords k and 4 + k of row 0, then the same of row 1.
  const __m512i gather = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m512i both = _mm512_inserti64x4(
      _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(y0))),
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y1)), 1);
  const __m512i split = _mm512_permutexvar_epi32(gather, both);
  row0 = _mm512_unpacklo_epi8(split, _mm512_setzero_si512());
  row1 = _mm512_unpackhi_epi8(split, _mm512_setzero_si512());
}

// Two rows sharing one chroma row: chroma terms formed once per 32 columns.
TARVEL_AVX512_TARGET inline void PlanarRowPairToRgb32(const uint8_t* y0, const uint8_t* y1, const uint8_t* v,
                                                      const uint8_t* u, uint8_t* d0, uint8_t* d1, unsigned columns) {
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    const ChromaTerms t = ChromaOf(LoadChroma32(u + x / 2, v + x / 2));
    __m512i l0, l1;
    LoadLuma32Pair(y0 + x, y1 + x, l0, l1);
    StoreRgb32(d0 + 4 * x, YuvToBgr(l0, t));
    StoreRgb32(d1 + 4 * x, YuvToBgr(l1, t));
  }
  if (x < columns)
    avx2::PlanarRowPairToRgb32(y0 + x, y1 + x, v + x / 2, u + x / 2, d0 + 4 * x, d1 + 4 * x, columns - x);
}

TARVEL_AVX512_TARGET inline void PlanarRowToRgb32(const uint8_t* y, const uint8_t* v, const uint8_t* u, uint8_t* d,
                                                  unsigned columns) {
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    __m512i l0, l1;
    LoadLuma32Pair(y + x, y + x, l0, l1);
    StoreRgb32(d + 4 * x, YuvToBgr(l0, ChromaOf(LoadChroma32(u + x / 2, v + x / 2))));
  }
  if (x < columns) avx2::PlanarRowToRgb32(y + x, v + x / 2, u + x / 2, d + 4 * x, columns - x);
}

// --- 24-bit and 32-bit RGB ----------------------------------------------

// 16 pixels a step: a 64-byte load holds their 48 bytes; the dwords of each
// group of 4 pixels go to a lane of their own (vpermd), then spread to
// B G R 0 within it. The loads read 16 bytes past the 48, so the loop stops
// while those still lie in the row.
TARVEL_AVX512_TARGET inline void Rgb24RowTo32(const uint8_t* s, uint8_t* d, unsigned columns) {
  const __m512i gather = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
  const __m512i spread = EveryLane(_mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
  unsigned x = 0;
  for (; x + 22 <= columns; x += 16)
    Store64(d + 4 * x, _mm512_shuffle_epi8(_mm512_permutexvar_epi32(gather, Load64(s + 3 * x)), spread));
  if (x < columns) avx2::Rgb24RowTo32(s + 3 * x, d + 4 * x, columns - x);
}

// 64 pixels a step: each vector of 16 squeezed to 12 bytes per lane, then
// pairs of vectors merged by dword (vpermt2d) into three whole stores.
TARVEL_AVX512_TARGET inline void Rgb32RowTo24(const uint8_t* s, uint8_t* d, unsigned columns) {
  const __m512i squeeze = EveryLane(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  // The 12 squeezed dwords of a vector are 0-2, 4-6, 8-10, 12-14; of the
  // second source they count from 16.
  const __m512i first = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20);
  const __m512i second = _mm512_setr_epi32(5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25);
  const __m512i third = _mm512_setr_epi32(10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25, 26, 28, 29, 30);
  unsigned x = 0;
  for (; x + 64 <= columns; x += 64) {
    const uint8_t* p = s + 4 * x;
    uint8_t* q = d + 3 * x;
    const __m512i a = _mm512_shuffle_epi8(Load64(p), squeeze), b = _mm512_shuffle_epi8(Load64(p + 64), squeeze);
    const __m512i c = _mm512_shuffle_epi8(Load64(p + 128), squeeze), e = _mm512_shuffle_epi8(Load64(p + 192), squeeze);
    Store64(q, _mm512_permutex2var_epi32(a, first, b));
    Store64(q + 64, _mm512_permutex2var_epi32(b, second, c));
    Store64(q + 128, _mm512_permutex2var_epi32(c, third, e));
  }
  if (x < columns) avx2::Rgb32RowTo24(s + 4 * x, d + 3 * x, columns - x);
}

// --- 32-bit RGB to YUV ----------------------------------------------------
// Per pixel, pmaddubsw gives two 16-bit parts of a weighted sum and pmaddwd
// by ones adds them in 32 bits; packssdw of two such vectors brings 32
// pixels back to 16-bit lanes in the split order above. The sums are the
// plain loops' own, so are the bytes.

TARVEL_AVX512 __m512i Ones() { return _mm512_set1_epi16(1); }

// Bytes b, g, r, 0 in every 32-bit lane.
TARVEL_AVX512 __m512i PixelFactors(int b, int g, int r) {
  return _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint8_t>(b) | static_cast<uint8_t>(g) << 8 |
                                                static_cast<uint32_t>(static_cast<uint8_t>(r)) << 16));
}

// One pixel's weighted sum of B, G and R in its 32-bit lane: 16 pixels.
TARVEL_AVX512 __m512i PixelSums(__m512i p, __m512i factors) {
  return _mm512_madd_epi16(_mm512_maddubs_epi16(p, factors), Ones());
}

// 32 pixels (two vectors of 16) -> their luma in 16-bit lanes, split order:
// the unsigned factors 25, 129, 66 by the bytes less 128 give
// 66R + 129G + 25B - 28160, within 16 bits; then as avx2::LumaOf16.
TARVEL_AVX512 __m512i LumaOf32(__m512i p0, __m512i p1) {
  const __m512i factors = _mm512_set1_epi32(0x00428119);
  const __m512i centre = _mm512_set1_epi8(static_cast<char>(0x80));
  const __m512i sums = _mm512_packs_epi32(PixelSums(factors, _mm512_xor_si512(p0, centre)),
                                          PixelSums(factors, _mm512_xor_si512(p1, centre)));
  return _mm512_srli_epi16(_mm512_add_epi16(sums, Words(32384)), 8);
}

// 16 pixels -> the U and V sums of their pixel pairs in 32-bit lanes: lane k
// holds U of pairs 2k and 2k + 1, then V of the same. `p` may be the column
// sums of two rows, in 16-bit parts (see Rgb32RowPairTo420).
TARVEL_AVX512 __m512i PairSums(__m512i u, __m512i v) {
  // Per pixel (column) sums fit 16 bits: |56 * 255 * 2| = 28560.
  return _mm512_madd_epi16(_mm512_packs_epi32(_mm512_madd_epi16(u, Ones()), _mm512_madd_epi16(v, Ones())), Ones());
}

template <const PackedOrder& O>
TARVEL_AVX512_TARGET void Rgb32RowToPacked(const uint8_t* s, uint8_t* d, unsigned columns) {
  const __m512i uf = PixelFactors(56, -37, -19), vf = PixelFactors(-9, -47, 56);
  // Lane k of the chroma words: U, U, V, V of pairs 2k, 2k + 1, then of pairs
  // 8 + 2k, 9 + 2k; each to the byte of its pixel in the packed layout.
  const int c = O.y0 == kUYVY.y0 ? 0 : 1;  // the chroma byte of a pixel's word
  const int first = O.u < O.v ? 0 : 4, second = 4 - first;  // chroma words of the pair's first pixel, its second
  const __m512i place = EveryLane(_mm_setr_epi8(
      c ? -1 : first, c ? first : -1, c ? -1 : second, c ? second : -1, c ? -1 : first + 2, c ? first + 2 : -1,
      c ? -1 : second + 2, c ? second + 2 : -1, c ? -1 : first + 8, c ? first + 8 : -1, c ? -1 : second + 8,
      c ? second + 8 : -1, c ? -1 : first + 10, c ? first + 10 : -1, c ? -1 : second + 10, c ? second + 10 : -1));
  // Quadwords of the split order back to pixel order.
  const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    const __m512i p0 = Load64(s + 4 * x), p1 = Load64(s + 4 * x + 64);
    const __m512i sums = _mm512_packs_epi32(PairSums(_mm512_maddubs_epi16(p0, uf), _mm512_maddubs_epi16(p0, vf)),
                                            PairSums(_mm512_maddubs_epi16(p1, uf), _mm512_maddubs_epi16(p1, vf)));
    const __m512i chroma = _mm512_srli_epi16(_mm512_add_epi16(sums, Words(static_cast<int16_t>(32896))), 8);
    __m512i luma = LumaOf32(p0, p1);
    if (c == 0) luma = _mm512_slli_epi16(luma, 8);
    const __m512i packed = _mm512_or_si512(luma, _mm512_shuffle_epi8(chroma, place));
    Store64(d + 2 * x, _mm512_permutexvar_epi64(order, packed));
  }
  if (x < columns) avx2::Rgb32RowToPacked<O>(s + 4 * x, d + 2 * x, columns - x);
}

// The two 16-bit parts of each column's weighted sum over two rows.
TARVEL_AVX512 __m512i ColumnParts(__m512i top, __m512i bottom, __m512i factors) {
  return _mm512_add_epi16(_mm512_maddubs_epi16(top, factors), _mm512_maddubs_epi16(bottom, factors));
}

// 32 pixels of a row pair a step. Chroma: each pixel's two 16-bit parts of
// its U and V sums, added over the two rows (|56 * 255 * 2| = 28560 stays
// within 16 bits), give the 2 x 2 block sums as pair sums do in
// Rgb32RowToPacked; then (sum + 65792) >> 9 in 32 bits.
TARVEL_AVX512_TARGET inline void Rgb32RowPairTo420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                                                   uint8_t* v, uint8_t* u, unsigned columns) {
  const __m512i uf = PixelFactors(56, -37, -19), vf = PixelFactors(-9, -47, 56);
  // Dwords of the packed luma rows (lane k: row 0 at 4k.., 16 + 4k.., row 1
  // the same) to row 0 in the low half and row 1 in the high half.
  const __m512i lumaOrder = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  // Words of the packed chroma (lane k: U of blocks 2k, 2k + 1, V of the
  // same, U of blocks 8 + 2k, 9 + 2k, V of the same) to U of blocks 0-15,
  // then V of blocks 0-15.
  alignas(64) static constexpr int16_t kChromaOrder[32] = {0, 8, 16, 24, 2, 10, 18, 26, 1, 9, 17, 25, 3, 11, 19, 27};
  const __m512i chromaOrder = _mm512_load_si512(kChromaOrder);
  const __m512i round = _mm512_set1_epi32(65792);
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    const __m512i a0 = Load64(s0 + 4 * x), a1 = Load64(s0 + 4 * x + 64);
    const __m512i b0 = Load64(s1 + 4 * x), b1 = Load64(s1 + 4 * x + 64);
    const __m512i lumas = _mm512_packus_epi16(LumaOf32(a0, a1), LumaOf32(b0, b1));
    const __m512i rowsY = _mm512_permutexvar_epi32(lumaOrder, lumas);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + x), _mm512_castsi512_si256(rowsY));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + x), _mm512_extracti64x4_epi64(rowsY, 1));
    const __m512i sums0 = PairSums(ColumnParts(a0, b0, uf), ColumnParts(a0, b0, vf));
    const __m512i sums1 = PairSums(ColumnParts(a1, b1, uf), ColumnParts(a1, b1, vf));
    const __m512i chroma = _mm512_packs_epi32(_mm512_srai_epi32(_mm512_add_epi32(sums0, round), 9),
                                              _mm512_srai_epi32(_mm512_add_epi32(sums1, round), 9));
    const __m512i uv = _mm512_permutexvar_epi16(chromaOrder, _mm512_packus_epi16(chroma, chroma));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm512_castsi512_si128(uv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm512_extracti32x4_epi32(uv, 1));
  }
  if (x < columns) avx2::Rgb32RowPairTo420(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, v + x / 2, u + x / 2, columns - x);
}

// This file's loops, for the table of the wide variants (RowVariants.h).
struct Loops {
  template <const PackedOrder& O>
  static constexpr auto PackedRowToRgb32 = &avx512::PackedRowToRgb32<O>;
  static constexpr auto PlanarRowToRgb32 = &avx512::PlanarRowToRgb32;
  static constexpr auto PlanarRowPairToRgb32 = &avx512::PlanarRowPairToRgb32;
  template <const PackedOrder& O>
  static constexpr auto Rgb32RowToPacked = &avx512::Rgb32RowToPacked<O>;
  static constexpr auto Rgb32RowPairTo420 = &avx512::Rgb32RowPairTo420;
  static constexpr auto Rgb24RowTo32 = &avx512::Rgb24RowTo32;
  static constexpr auto Rgb32RowTo24 = &avx512::Rgb32RowTo24;
};

}  // namespace rows::avx512

#undef TARVEL_AVX512
#undef TARVEL_AVX512_TARGET
