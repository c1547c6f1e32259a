#pragma once
// AVX2 per-row loops for the busiest pairs (packed and planar YUV to 32-bit
// RGB, 32-bit RGB to packed YUV and to 4:2:0, 24-bit to and from 32-bit
// RGB). Each 128-bit half of a vector runs the SSE2 arithmetic, unchanged or
// rearranged into the same sums, so the bytes are the plain loops' own; the
// halves are put back in pixel order before storing. Whatever a loop leaves
// over goes to a narrower loop, then the plain one. Every function here
// carries the AVX2 target attribute, so the rest of the build keeps its
// baseline instruction set.

#include <immintrin.h>

#include <cstring>

#include "Sse2Rows.h"
#include "Ssse3Rows.h"

#define TARVEL_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace rows::avx2 {

TARVEL_AVX2 __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
TARVEL_AVX2 void Store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

TARVEL_AVX2 __m256i Words(int16_t v) { return _mm256_set1_epi16(v); }
// See sse2::Factor.
TARVEL_AVX2 __m256i Factor(int16_t v) {
  __m256i f = _mm256_set1_epi16(v);
  __asm__("" : "+x"(f));
  return f;
}

// --- YUV to RGB ----------------------------------------------------------
// The SSE2 arithmetic with its constants moved: with l = 42Y - 4640,
//   R = Y + E + ((l + 153E) >> 8)
//   G = Y + (26 - E) + ((l + 48V - 100U) >> 8)
//   B = Y + 2D + ((l + 4D) >> 8)
// are the SSE2 loops' R = C + E + ((42C + 128 + 153E) >> 8) and so on:
// 42C + 128 = l + 16 * 256 and 48E - 100D = 48V - 100U + 26 * 256, whole
// multiples of 256 that move out of the shift into Y's term. Every sum stays
// within 16 bits, so the clamped bytes are the same. The chroma terms come
// from (U, V) byte pairs with pmaddubsw.
//
// 16 pixels a step: the low half of a vector holds pixels 0-3 and 8-11, the
// high half 4-7 and 12-15, so that the packed results need no lane crossing.

// Bytes low, high in every 16-bit lane (as signed or unsigned bytes).
TARVEL_AVX2 __m256i BytePairs(int low, int high) {
  return _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint8_t>(high) << 8) |
                                                                      static_cast<uint8_t>(low))));
}

struct Bgr16 {
  __m256i b, g, r;
};
// Per pixel: the term added to Y (outer) and to l (inner) for each channel.
struct ChromaTerms {
  __m256i oR, oG, oB, iR, iG, iB;
};

// uv: each pixel's U and V bytes in its 16-bit lane, U low.
TARVEL_AVX2 ChromaTerms ChromaOf(__m256i uv) {
  const __m256i de = _mm256_xor_si256(uv, _mm256_set1_epi8(static_cast<char>(0x80)));  // D, E as signed bytes
  const __m256i e = _mm256_maddubs_epi16(BytePairs(0, 1), de);
  const __m256i d2 = _mm256_maddubs_epi16(BytePairs(2, 0), de);
  return {e,
          _mm256_sub_epi16(Words(26), e),
          d2,
          _mm256_maddubs_epi16(BytePairs(0, 153), de),
          _mm256_maddubs_epi16(uv, BytePairs(-100, 48)),
          _mm256_add_epi16(d2, d2)};
}

// y: 16 luma samples in 16-bit lanes.
TARVEL_AVX2 Bgr16 YuvToBgr(__m256i y, const ChromaTerms& t) {
  const __m256i l = _mm256_add_epi16(_mm256_mullo_epi16(y, Factor(42)), Words(-4640));
  const __m256i r = _mm256_add_epi16(_mm256_add_epi16(y, t.oR), _mm256_srai_epi16(_mm256_add_epi16(l, t.iR), 8));
  const __m256i g = _mm256_add_epi16(_mm256_add_epi16(y, t.oG), _mm256_srai_epi16(_mm256_add_epi16(l, t.iG), 8));
  const __m256i b = _mm256_add_epi16(_mm256_add_epi16(y, t.oB), _mm256_srai_epi16(_mm256_add_epi16(l, t.iB), 8));
  return {b, g, r};
}

// 16 pixels in the split order above -> 64 bytes of B G R 0 in pixel order.
TARVEL_AVX2 void StoreRgb32(uint8_t* d, const Bgr16& p) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i br = _mm256_packus_epi16(p.b, p.r);
  const __m256i bg = _mm256_unpacklo_epi8(br, _mm256_packus_epi16(p.g, zero));
  const __m256i r0 = _mm256_unpackhi_epi8(br, zero);
  Store32(d, _mm256_unpacklo_epi16(bg, r0));
  Store32(d + 32, _mm256_unpackhi_epi16(bg, r0));
}

// Bytes `At` and `At2` of each packed pixel pair to both of its pixels, as a byte pair.
template <int At, int At2>
TARVEL_AVX2 __m256i SpreadPairBytes(__m256i v) {
  const __m128i m = _mm_setr_epi8(At, At2, At, At2, At + 4, At2 + 4, At + 4, At2 + 4, At + 8, At2 + 8, At + 8,
                                  At2 + 8, At + 12, At2 + 12, At + 12, At2 + 12);
  return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(m));
}

template <const PackedOrder& O>
__attribute__((target("avx2"))) void PackedRowToRgb32(const uint8_t* s, uint8_t* d, unsigned columns) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    const __m256i p = _mm256_permute4x64_epi64(Load32(s + 2 * x), _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i y = O.y0 == kUYVY.y0 ? _mm256_srli_epi16(p, 8) : _mm256_and_si256(p, Words(0x00FF));
    StoreRgb32(d + 4 * x, YuvToBgr(y, ChromaOf(SpreadPairBytes<O.u, O.v>(p))));
  }
  if (x < columns) sse2::PackedRowToRgb<O, 4>(s + 2 * x, d + 4 * x, columns - x, false);
}

// 8 U and 8 V samples (16 pixels) -> each pixel's (U, V) in the split order.
TARVEL_AVX2 __m256i LoadChroma16(const uint8_t* u, const uint8_t* v) {
  int64_t u8, v8;
  std::memcpy(&u8, u, 8);
  std::memcpy(&v8, v, 8);
  const __m256i uv = _mm256_unpacklo_epi8(_mm256_set1_epi64x(u8), _mm256_set1_epi64x(v8));
  return _mm256_shuffle_epi8(uv, _mm256_setr_epi8(0, 1, 0, 1, 2, 3, 2, 3, 8, 9, 8, 9, 10, 11, 10, 11,  //
                                                  4, 5, 4, 5, 6, 7, 6, 7, 12, 13, 12, 13, 14, 15, 14, 15));
}

// 16 luma samples -> 16-bit lanes in the split order.
TARVEL_AVX2 __m256i LoadLuma16(const uint8_t* y) {
  const __m256i b = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)));
  return _mm256_shuffle_epi8(b, _mm256_setr_epi8(0, -1, 1, -1, 2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11, -1,  //
                                                 4, -1, 5, -1, 6, -1, 7, -1, 12, -1, 13, -1, 14, -1, 15, -1));
}

// Two rows sharing one chroma row: chroma terms formed once per 16 columns.
__attribute__((target("avx2"))) inline void PlanarRowPairToRgb32(const uint8_t* y0, const uint8_t* y1,
                                                                 const uint8_t* v, const uint8_t* u, uint8_t* d0,
                                                                 uint8_t* d1, unsigned columns) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    const ChromaTerms t = ChromaOf(LoadChroma16(u + x / 2, v + x / 2));
    StoreRgb32(d0 + 4 * x, YuvToBgr(LoadLuma16(y0 + x), t));
    StoreRgb32(d1 + 4 * x, YuvToBgr(LoadLuma16(y1 + x), t));
  }
  if (x < columns)
    sse2::PlanarRowPairToRgb<4>(y0 + x, y1 + x, v + x / 2, u + x / 2, d0 + 4 * x, d1 + 4 * x, columns - x, false);
}

__attribute__((target("avx2"))) inline void PlanarRowToRgb32(const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                                             uint8_t* d, unsigned columns) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16)
    StoreRgb32(d + 4 * x, YuvToBgr(LoadLuma16(y + x), ChromaOf(LoadChroma16(u + x / 2, v + x / 2))));
  if (x < columns) sse2::PlanarRowToRgb<4>(y + x, v + x / 2, u + x / 2, d + 4 * x, columns - x, false);
}

// --- 24-bit and 32-bit RGB ----------------------------------------------

// 32 pixels a step: 96 bytes in three loads; each group of 8 pixels has its
// dwords gathered to 3 + 3 per half (vpermd, a blend where it spans two
// loads), then spread to B G R 0 within the halves.
__attribute__((target("avx2"))) inline void Rgb24RowTo32(const uint8_t* s, uint8_t* d, unsigned columns) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  // Dwords of a load to 3 + 3 per half for each group.
  const __m256i g0 = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0), g1 = _mm256_setr_epi32(6, 7, 0, 0, 1, 2, 3, 0),
                g2 = _mm256_setr_epi32(4, 5, 6, 0, 7, 0, 1, 0), g3 = _mm256_setr_epi32(2, 3, 4, 0, 5, 6, 7, 0);
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    const uint8_t* p = s + 3 * x;
    uint8_t* q = d + 4 * x;
    const __m256i l0 = Load32(p), l1 = Load32(p + 32), l2 = Load32(p + 64);
    // Group 1: dwords 6, 7 of l0, then 0-3 of l1; group 2: 4-7 of l1, then 0, 1 of l2.
    const __m256i m1 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(l0, g1), _mm256_permutevar8x32_epi32(l1, g1), 0xFC);
    const __m256i m2 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(l1, g2), _mm256_permutevar8x32_epi32(l2, g2), 0xE0);
    Store32(q, _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(l0, g0), spread));
    Store32(q + 32, _mm256_shuffle_epi8(m1, spread));
    Store32(q + 64, _mm256_shuffle_epi8(m2, spread));
    Store32(q + 96, _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(l2, g3), spread));
  }
  if (x < columns) ssse3::Rgb24RowTo32(s + 3 * x, d + 4 * x, columns - x, false);
}

// 32 pixels a step: each group of 8 squeezed to 12 bytes per half, the
// dwords gathered and blended into three whole 32-byte stores.
__attribute__((target("avx2"))) inline void Rgb32RowTo24(const uint8_t* s, uint8_t* d, unsigned columns) {
  const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  // Squeezed dwords 0 1 2 and 4 5 6 hold the 24 bytes of a group.
  const __m256i ga = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0), gb = _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 1),
                gc = _mm256_setr_epi32(5, 6, 0, 0, 0, 1, 2, 4), gd = _mm256_setr_epi32(0, 0, 0, 1, 2, 4, 5, 6);
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    const uint8_t* p = s + 4 * x;
    uint8_t* q = d + 3 * x;
    const __m256i a = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(Load32(p), squeeze), ga);
    const __m256i b = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(Load32(p + 32), squeeze), gb);
    const __m256i c = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(Load32(p + 64), squeeze), gc);
    const __m256i e = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(Load32(p + 96), squeeze), gd);
    Store32(q, _mm256_blend_epi32(a, b, 0xC0));
    Store32(q + 32, _mm256_blend_epi32(b, c, 0xF0));
    Store32(q + 64, _mm256_blend_epi32(c, e, 0xFC));
  }
  if (x < columns) ssse3::Rgb32RowTo24(s + 4 * x, d + 3 * x, columns - x, false);
}

// --- 32-bit RGB to YUV ----------------------------------------------------
// Luma by pmaddubsw of each pixel; chroma of pixel pairs by pmaddubsw and
// horizontal adds in 16 bits, of 2 x 2 blocks from byte-shuffled block sums
// (B and G in one vector, R in another) by pmaddwd in 32 bits. The sums are
// the plain loops' own, so are the bytes. 16 pixels come in as two vectors
// of 8, so results cover pixels 0-3 and 8-11 in the low half and 4-7 and
// 12-15 in the high one.

// 16 pixels (two vectors of 8) -> their luma in 16-bit lanes, pixels 0-3 and
// 8-11 in the low half: pmaddubsw of the unsigned factors 25, 129, 66, 0 by
// the bytes less 128, the pairs summed by horizontal adds (the sum
// 66R + 129G + 25B - 28160 stays within 16 bits), then
// ((sum + 28160 + 128) >> 8) + 16, taken as unsigned once shifted into
// 4224..60324.
TARVEL_AVX2 __m256i LumaOf16(__m256i p0, __m256i p1) {
  const __m256i factors = _mm256_set1_epi32(0x00428119);
  const __m256i centre = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i sums = _mm256_hadd_epi16(_mm256_maddubs_epi16(factors, _mm256_xor_si256(p0, centre)),
                                         _mm256_maddubs_epi16(factors, _mm256_xor_si256(p1, centre)));
  return _mm256_srli_epi16(_mm256_add_epi16(sums, Words(32384)), 8);
}

// 8 pixels of each of two rows -> the sums over their 2 x 2 blocks in 16-bit
// lanes: B, G of blocks 0 and 1 in the low 64 bits of a half, R, 0 of the
// same blocks in the high 64 bits.
TARVEL_AVX2 __m256i BlockSums8(__m256i a, __m256i b) {
  const __m256i bgThenR = _mm256_setr_epi8(0, 4, 1, 5, 8, 12, 9, 13, 2, 6, -1, -1, 10, 14, -1, -1,  //
                                           0, 4, 1, 5, 8, 12, 9, 13, 2, 6, -1, -1, 10, 14, -1, -1);
  const __m256i one = _mm256_set1_epi8(1);
  return _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(a, bgThenR), one),
                          _mm256_maddubs_epi16(_mm256_shuffle_epi8(b, bgThenR), one));
}

// Two 16-bit factors in every 32-bit lane.
TARVEL_AVX2 __m256i WordPairs(int low, int high) {
  return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(low) | static_cast<uint32_t>(high) << 16));
}

template <const PackedOrder& O>
TARVEL_AVX2 __m256i JoinPacked(__m256i y, __m256i uv) {
  if constexpr (O.y0 == kUYVY.y0) {
    return _mm256_or_si256(uv, _mm256_slli_epi16(y, 8));
  } else if constexpr (O.v == kYVYU.v) {
    const __m256i vu =
        _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(uv, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
    return _mm256_or_si256(y, _mm256_slli_epi16(vu, 8));
  } else {
    return _mm256_or_si256(y, _mm256_slli_epi16(uv, 8));
  }
}

// Bytes b, g, r, x in every 32-bit lane.
TARVEL_AVX2 __m256i PixelFactors(int b, int g, int r) {
  return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint8_t>(b) | static_cast<uint8_t>(g) << 8 |
                                                static_cast<uint32_t>(static_cast<uint8_t>(r)) << 16));
}

// 16 pixels -> (U, V) of their pairs, each to both pixels of its pair as
// U V in 16-bit lanes: 56B - 37G and -19R per pixel (pmaddubsw), summed to
// the pixel, then the pair (within 16 bits: |sum| <= 28560), plus 32896,
// shifted as unsigned.
TARVEL_AVX2 __m256i PairChroma16(__m256i p0, __m256i p1) {
  const __m256i uf = PixelFactors(56, -37, -19), vf = PixelFactors(-9, -47, 56);
  const __m256i u = _mm256_hadd_epi16(_mm256_maddubs_epi16(p0, uf), _mm256_maddubs_epi16(p1, uf));
  const __m256i v = _mm256_hadd_epi16(_mm256_maddubs_epi16(p0, vf), _mm256_maddubs_epi16(p1, vf));
  // U of pairs 0 1 4 5, then V of the same | pairs 2 3 6 7.
  const __m256i c = _mm256_srli_epi16(_mm256_add_epi16(_mm256_hadd_epi16(u, v), Words(static_cast<int16_t>(32896))), 8);
  return _mm256_shuffle_epi8(c, _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,  //
                                                 0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
}

template <const PackedOrder& O>
__attribute__((target("avx2"))) void Rgb32RowToPacked(const uint8_t* s, uint8_t* d, unsigned columns) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    const __m256i p0 = Load32(s + 4 * x), p1 = Load32(s + 4 * x + 32);
    // 64-bit groups hold pixels 0-3, 8-11, 4-7, 12-15.
    const __m256i packed = JoinPacked<O>(LumaOf16(p0, p1), PairChroma16(p0, p1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * x), _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
  }
  if (x < columns) sse2::RgbRowToPacked<4, O>(s + 4 * x, d + 2 * x, columns - x);
}

// 32 pixels of a row pair a step: luma by pmaddubsw of each pixel, chroma from
// the block sums.
__attribute__((target("avx2"))) inline void Rgb32RowPairTo420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0,
                                                              uint8_t* y1, uint8_t* v, uint8_t* u,
                                                              unsigned columns) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  // Block sums B, G and R, -32768 by these: 128 times 56B - 37G - 19R + 65792
  // for U, 56R - 47G - 9B + 65792 for V, so that bits 16-23 hold the byte and
  // bits 24-31 are clear.
  const __m256i uBG = WordPairs(56 * 128, -37 * 128), uR = WordPairs(-19 * 128, -257);
  const __m256i vBG = WordPairs(-9 * 128, -47 * 128), vR = WordPairs(56 * 128, -257);
  const __m256i bias = WordPairs(0, -32768);
  // Even bytes, then odd ones, per half.
  const __m256i uvBytes = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15,  //
                                           0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    __m256i luma0[2], luma1[2], bu[2], bv[2];
    for (int h = 0; h < 2; ++h) {
      const uint8_t* a = s0 + 4 * (x + 16 * h);
      const uint8_t* b = s1 + 4 * (x + 16 * h);
      // Eight cache lines ahead in each of the two source rows.
      _mm_prefetch(reinterpret_cast<const char*>(a + 512), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(b + 512), _MM_HINT_T0);
      const __m256i a0 = Load32(a), a1 = Load32(a + 32), b0 = Load32(b), b1 = Load32(b + 32);
      luma0[h] = LumaOf16(a0, a1);
      luma1[h] = LumaOf16(b0, b1);
      // B, G of blocks 0 1 4 5 | 2 3 6 7, and R, -32768 of the same.
      const __m256i sums0 = BlockSums8(a0, b0), sums1 = BlockSums8(a1, b1);
      const __m256i bg = _mm256_unpacklo_epi64(sums0, sums1);
      const __m256i r = _mm256_add_epi16(_mm256_unpackhi_epi64(sums0, sums1), bias);
      bu[h] = _mm256_add_epi32(_mm256_madd_epi16(bg, uBG), _mm256_madd_epi16(r, uR));
      bv[h] = _mm256_add_epi32(_mm256_madd_epi16(bg, vBG), _mm256_madd_epi16(r, vR));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + x),
                        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(luma0[0], luma0[1]), order));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + x),
                        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(luma1[0], luma1[1]), order));
    // U (then V) of blocks k and k + 8 in the two words of each 32-bit lane;
    // after the dword permutation and the byte shuffle, U0..U15 fill the low
    // half and V0..V15 the high one.
    const __m256i us = _mm256_blend_epi16(_mm256_srli_epi32(bu[0], 16), bu[1], 0xAA);
    const __m256i vs = _mm256_blend_epi16(_mm256_srli_epi32(bv[0], 16), bv[1], 0xAA);
    const __m256i chroma =
        _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(_mm256_packus_epi16(us, vs), order), uvBytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(chroma));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm256_extracti128_si256(chroma, 1));
  }
  if (x < columns) sse2::RgbRowPairTo420<4>(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, v + x / 2, u + x / 2, columns - x);
}

// This file's loops, for the table of the wide variants (RowVariants.h).
struct Loops {
  template <const PackedOrder& O>
  static constexpr auto PackedRowToRgb32 = &avx2::PackedRowToRgb32<O>;
  static constexpr auto PlanarRowToRgb32 = &avx2::PlanarRowToRgb32;
  static constexpr auto PlanarRowPairToRgb32 = &avx2::PlanarRowPairToRgb32;
  template <const PackedOrder& O>
  static constexpr auto Rgb32RowToPacked = &avx2::Rgb32RowToPacked<O>;
  static constexpr auto Rgb32RowPairTo420 = &avx2::Rgb32RowPairTo420;
  static constexpr auto Rgb24RowTo32 = &avx2::Rgb24RowTo32;
  static constexpr auto Rgb32RowTo24 = &avx2::Rgb32RowTo24;
};

}  // namespace rows::avx2

#undef TARVEL_AVX2
