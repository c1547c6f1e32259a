#pragma once
// AVX2 per-row loops for the busiest pairs (packed and planar YUV to 32-bit
// RGB, 32-bit RGB to packed YUV and to 4:2:0). Each 128-bit half of a vector
// runs the SSE2 arithmetic unchanged, so the bytes are the plain loops' own;
// the halves are put back in pixel order before storing. Whatever a loop
// leaves over goes to the SSE2 loop, then the plain one. Every function here
// carries the AVX2 target attribute, so the rest of the build keeps its
// baseline instruction set.

#include <immintrin.h>

#include "Sse2Rows.h"

#define TARVEL_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace rows::avx2 {

TARVEL_AVX2 __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
TARVEL_AVX2 void Store32(uint8_t* p, __m256i v, bool stream) {
  if (stream)
    _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
  else
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

TARVEL_AVX2 __m256i Words(int16_t v) { return _mm256_set1_epi16(v); }
// See sse2::Factor.
TARVEL_AVX2 __m256i Factor(int16_t v) {
  __m256i f = _mm256_set1_epi16(v);
  __asm__("" : "+x"(f));
  return f;
}
TARVEL_AVX2 __m256i WordPairs(int16_t low, int16_t high) {
  return _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16) |
                                                static_cast<uint16_t>(low)));
}

// --- YUV to RGB: sse2::ChromaOf, YuvToBgr and ToRgb32 per half ----------

struct Bgr16 {
  __m256i b, g, r;
};
struct ChromaTerms {
  __m256i e, d2, rf, gf, bf;
};

// u, v: each pixel's U and V in its 16-bit lane.
TARVEL_AVX2 ChromaTerms ChromaOf(__m256i u, __m256i v) {
  const __m256i d = _mm256_sub_epi16(u, Words(128));
  const __m256i e = _mm256_sub_epi16(v, Words(128));
  return {e, _mm256_add_epi16(d, d), _mm256_mullo_epi16(e, Factor(153)),
          _mm256_sub_epi16(_mm256_mullo_epi16(e, Factor(48)), _mm256_mullo_epi16(d, Factor(100))),
          _mm256_slli_epi16(d, 2)};
}

TARVEL_AVX2 Bgr16 YuvToBgr(__m256i y, const ChromaTerms& t) {
  const __m256i c = _mm256_sub_epi16(y, Words(16));
  const __m256i l = _mm256_add_epi16(_mm256_mullo_epi16(c, Factor(42)), Words(128));
  const __m256i r = _mm256_add_epi16(_mm256_add_epi16(c, t.e), _mm256_srai_epi16(_mm256_add_epi16(l, t.rf), 8));
  const __m256i g = _mm256_add_epi16(_mm256_sub_epi16(c, t.e), _mm256_srai_epi16(_mm256_add_epi16(l, t.gf), 8));
  const __m256i b = _mm256_add_epi16(_mm256_add_epi16(c, t.d2), _mm256_srai_epi16(_mm256_add_epi16(l, t.bf), 8));
  return {b, g, r};
}

// 16 pixels -> B G R 0: `lo` holds the first 4 pixels of each half, `hi` the last 4.
TARVEL_AVX2 void PackRgb32(const Bgr16& p, __m256i& lo, __m256i& hi) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i br = _mm256_packus_epi16(p.b, p.r);
  const __m256i bg = _mm256_unpacklo_epi8(br, _mm256_packus_epi16(p.g, zero));
  const __m256i r0 = _mm256_unpackhi_epi8(br, zero);
  lo = _mm256_unpacklo_epi16(bg, r0);
  hi = _mm256_unpackhi_epi16(bg, r0);
}

// 16 pixels (8 per half) -> 64 bytes of B G R 0 in pixel order.
TARVEL_AVX2 void StoreRgb32(uint8_t* d, const Bgr16& p, bool stream) {
  __m256i lo, hi;  // pixels 0-3 | 8-11 and 4-7 | 12-15
  PackRgb32(p, lo, hi);
  Store32(d, _mm256_permute2x128_si256(lo, hi, 0x20), stream);
  Store32(d + 32, _mm256_permute2x128_si256(lo, hi, 0x31), stream);
}

// Byte `at` of each packed pixel pair, zero-extended, to both of its pixels.
template <int At>
TARVEL_AVX2 __m256i SpreadPairByte(__m256i v) {
  const __m256i m = _mm256_setr_epi8(At, -1, At, -1, At + 4, -1, At + 4, -1, At + 8, -1, At + 8, -1, At + 12, -1,
                                     At + 12, -1, At, -1, At, -1, At + 4, -1, At + 4, -1, At + 8, -1, At + 8, -1,
                                     At + 12, -1, At + 12, -1);
  return _mm256_shuffle_epi8(v, m);
}

// 16-bit lanes of each pixel's luma, U and V from 16 packed pixels.
template <const PackedOrder& O>
TARVEL_AVX2 void SplitPacked(__m256i p, __m256i& y, __m256i& u, __m256i& v) {
  if constexpr (O.y0 == kUYVY.y0)
    y = _mm256_srli_epi16(p, 8);
  else
    y = _mm256_and_si256(p, Words(0x00FF));
  u = SpreadPairByte<O.u>(p);
  v = SpreadPairByte<O.v>(p);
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

template <const PackedOrder& O>
__attribute__((target("avx2"))) void PackedRowToRgb32(const uint8_t* s, uint8_t* d, unsigned columns, bool stream) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    // Pixels 0-3 and 8-11 to the low half, 4-7 and 12-15 to the high one,
    // so that the packed results come out in pixel order.
    const __m256i p = _mm256_permute4x64_epi64(Load32(s + 2 * x), _MM_SHUFFLE(3, 1, 2, 0));
    __m256i y, u, v, lo, hi;
    SplitPacked<O>(p, y, u, v);
    PackRgb32(YuvToBgr(y, ChromaOf(u, v)), lo, hi);
    Store32(d + 4 * x, lo, stream);
    Store32(d + 4 * x + 32, hi, stream);
  }
  sse2::PackedRowToRgb<O, 4>(s + 2 * x, d + 4 * x, columns - x, stream);
}

// 8 chroma samples -> each in both 16-bit lanes of a 32-bit lane, for the
// pixel pair it belongs to.
TARVEL_AVX2 __m256i LoadChroma8(const uint8_t* c) {
  const __m256i w = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)));
  return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

// 16 luma samples -> 16-bit lanes, 8 per half.
TARVEL_AVX2 __m256i LoadLuma16(const uint8_t* y) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)));
}

// Two rows sharing one chroma row: 32 pixels a step, chroma terms formed once.
__attribute__((target("avx2"))) inline void PlanarRowPairToRgb32(const uint8_t* y0, const uint8_t* y1,
                                                                 const uint8_t* v, const uint8_t* u, uint8_t* d0,
                                                                 uint8_t* d1, unsigned columns, bool stream) {
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    const ChromaTerms lo = ChromaOf(LoadChroma8(u + x / 2), LoadChroma8(v + x / 2));
    const ChromaTerms hi = ChromaOf(LoadChroma8(u + x / 2 + 8), LoadChroma8(v + x / 2 + 8));
    StoreRgb32(d0 + 4 * x, YuvToBgr(LoadLuma16(y0 + x), lo), stream);
    StoreRgb32(d0 + 4 * x + 64, YuvToBgr(LoadLuma16(y0 + x + 16), hi), stream);
    StoreRgb32(d1 + 4 * x, YuvToBgr(LoadLuma16(y1 + x), lo), stream);
    StoreRgb32(d1 + 4 * x + 64, YuvToBgr(LoadLuma16(y1 + x + 16), hi), stream);
  }
  sse2::PlanarRowPairToRgb<4>(y0 + x, y1 + x, v + x / 2, u + x / 2, d0 + 4 * x, d1 + 4 * x, columns - x, stream);
}

__attribute__((target("avx2"))) inline void PlanarRowToRgb32(const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                                             uint8_t* d, unsigned columns, bool stream) {
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    StoreRgb32(d + 4 * x, YuvToBgr(LoadLuma16(y + x), ChromaOf(LoadChroma8(u + x / 2), LoadChroma8(v + x / 2))),
               stream);
    StoreRgb32(d + 4 * x + 64,
               YuvToBgr(LoadLuma16(y + x + 16), ChromaOf(LoadChroma8(u + x / 2 + 8), LoadChroma8(v + x / 2 + 8))),
               stream);
  }
  sse2::PlanarRowToRgb<4>(y + x, v + x / 2, u + x / 2, d + 4 * x, columns - x, stream);
}

// --- 32-bit RGB to YUV: sse2::LoadRgb8, Luma8, PairSums, ChromaFromSums
// per half. 16 pixels come in as pixels 0-3 | 4-7 and 8-11 | 12-15, so each
// half's results cover pixels 0-3 and 8-11 (low half) or 4-7 and 12-15.

struct RgbWords {
  __m256i br[2], gx[2];
};

TARVEL_AVX2 RgbWords LoadRgb16(const uint8_t* s) {
  const __m256i p0 = Load32(s), p1 = Load32(s + 32);
  const __m256i m = Words(0x00FF);
  return {{_mm256_and_si256(p0, m), _mm256_and_si256(p1, m)}, {_mm256_srli_epi16(p0, 8), _mm256_srli_epi16(p1, 8)}};
}

TARVEL_AVX2 __m256i Luma16(const RgbWords& w) {
  const __m256i cbr = WordPairs(25, 66), cg = WordPairs(129, 0);
  const __m256i round = _mm256_set1_epi32(128 + (16 << 8));
  __m256i y[2];
  for (int i = 0; i < 2; ++i)
    y[i] = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(w.br[i], cbr), _mm256_madd_epi16(w.gx[i], cg)), round), 8);
  return _mm256_packs_epi32(y[0], y[1]);
}

TARVEL_AVX2 __m256i PairSum(__m256i a, __m256i b) {
  const __m256i sa = _mm256_add_epi16(a, _mm256_srli_epi64(a, 32));
  const __m256i sb = _mm256_add_epi16(b, _mm256_srli_epi64(b, 32));
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castsi256_ps(sa), _mm256_castsi256_ps(sb), _MM_SHUFFLE(2, 0, 2, 0)));
}

template <int Shift>
TARVEL_AVX2 __m256i ChromaFromSums(__m256i sbr, __m256i sgx) {
  const __m256i round = _mm256_set1_epi32(Shift == 8 ? 32896 : 65792);
  const __m256i u = _mm256_srai_epi32(
      _mm256_add_epi32(
          _mm256_add_epi32(_mm256_madd_epi16(sbr, WordPairs(56, -19)), _mm256_madd_epi16(sgx, WordPairs(-37, 0))),
          round),
      Shift);
  const __m256i v = _mm256_srai_epi32(
      _mm256_add_epi32(
          _mm256_add_epi32(_mm256_madd_epi16(sbr, WordPairs(-9, 56)), _mm256_madd_epi16(sgx, WordPairs(-47, 0))),
          round),
      Shift);
  return _mm256_or_si256(u, _mm256_slli_epi32(v, 16));
}

template <const PackedOrder& O>
__attribute__((target("avx2"))) void Rgb32RowToPacked(const uint8_t* s, uint8_t* d, unsigned columns) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    const RgbWords w = LoadRgb16(s + 4 * x);
    const __m256i uv = ChromaFromSums<8>(PairSum(w.br[0], w.br[1]), PairSum(w.gx[0], w.gx[1]));
    // 64-bit groups hold pixels 0-3, 8-11, 4-7, 12-15.
    const __m256i packed = JoinPacked<O>(Luma16(w), uv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * x), _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
  }
  sse2::RgbRowToPacked<4, O>(s + 4 * x, d + 2 * x, columns - x);
}

// 32 pixels of a row pair a step: two steps of 16 pixels per row, whose
// 32-bit groups of results come out in the order 0 2 4 6 | 1 3 5 7.
__attribute__((target("avx2"))) inline void Rgb32RowPairTo420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0,
                                                              uint8_t* y1, uint8_t* v, uint8_t* u,
                                                              unsigned columns) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  // U bytes to the low 8 bytes of each half, V bytes to the high 8.
  const __m256i split = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10,
                                         12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    __m256i luma0[2], luma1[2], uv[2];
    for (int h = 0; h < 2; ++h) {
      const RgbWords a = LoadRgb16(s0 + 4 * (x + 16 * h));
      const RgbWords b = LoadRgb16(s1 + 4 * (x + 16 * h));
      luma0[h] = Luma16(a);
      luma1[h] = Luma16(b);
      uv[h] = ChromaFromSums<9>(PairSum(_mm256_add_epi16(a.br[0], b.br[0]), _mm256_add_epi16(a.br[1], b.br[1])),
                                PairSum(_mm256_add_epi16(a.gx[0], b.gx[0]), _mm256_add_epi16(a.gx[1], b.gx[1])));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + x),
                        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(luma0[0], luma0[1]), order));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + x),
                        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(luma1[0], luma1[1]), order));
    // U0 V0 ... U15 V15 in order, then U and V apart.
    const __m256i chroma = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(_mm256_packus_epi16(uv[0], uv[1]), order), split);
    const __m256i uvHalves = _mm256_permute4x64_epi64(chroma, _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(uvHalves));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm256_extracti128_si256(uvHalves, 1));
  }
  sse2::RgbRowPairTo420<4>(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, v + x / 2, u + x / 2, columns - x);
}

}  // namespace rows::avx2

#undef TARVEL_AVX2
