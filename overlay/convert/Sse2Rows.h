#pragma once
// SSE2 per-row loops. Each converts whole groups of pixels with vector
// arithmetic that gives the same bytes as the plain loops, then finishes the
// row's remaining columns with the plain loop.

#include <emmintrin.h>

#include <cstring>

#include "RowArithmetic.h"

namespace rows::sse2 {

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(uint8_t* p, __m128i v, bool stream) {
  if (stream)
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
  else
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

inline __m128i Words(int16_t v) { return _mm_set1_epi16(v); }
// A multiplier whose value the compiler may not see: left alone, it turns
// each _mm_mullo_epi16 by a constant into a longer chain of shifts and adds.
inline __m128i Factor(int16_t v) {
  __m128i f = _mm_set1_epi16(v);
  __asm__("" : "+x"(f));
  return f;
}
inline __m128i WordPairs(int16_t low, int16_t high) {
  return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16) |
                                             static_cast<uint16_t>(low)));
}

// --- YUV to RGB ---------------------------------------------------------

struct Bgr16 {
  __m128i b, g, r;  // 8 pixels, 16-bit lanes, not yet clamped
};

// The chroma of 8 pixels in the form YuvToBgr takes it: E, 2D, and the
// chroma parts of the three fractions below, in 16-bit lanes. Rows that share
// chroma share these.
struct ChromaTerms {
  __m128i e, d2, rf, gf, bf;
};

// uv: U0 V0 U1 V1 U2 V2 U3 V3, the chroma of four pixel pairs (16-bit lanes).
inline ChromaTerms ChromaOf(__m128i uv) {
  const __m128i de = _mm_sub_epi16(uv, Words(128));
  const __m128i d = _mm_shufflehi_epi16(_mm_shufflelo_epi16(de, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 2, 0, 0));
  const __m128i e = _mm_shufflehi_epi16(_mm_shufflelo_epi16(de, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
  return {e, _mm_add_epi16(d, d), _mm_mullo_epi16(e, Factor(153)),
          _mm_sub_epi16(_mm_mullo_epi16(e, Factor(48)), _mm_mullo_epi16(d, Factor(100))), _mm_slli_epi16(d, 2)};
}

// y: 8 luma samples (16-bit lanes). The 32-bit sums of the scalar formula
// are split as 298 = 256 + 42, 409 = 256 + 153, -208 = -256 + 48,
// 516 = 512 + 4, which keeps every intermediate within 16 bits and the result
// exact: R = C + E + ((42C + 153E + 128) >> 8) and so on.
inline Bgr16 YuvToBgr(__m128i y, const ChromaTerms& t) {
  const __m128i c = _mm_sub_epi16(y, Words(16));
  const __m128i l = _mm_add_epi16(_mm_mullo_epi16(c, Factor(42)), Words(128));
  const __m128i r = _mm_add_epi16(_mm_add_epi16(c, t.e), _mm_srai_epi16(_mm_add_epi16(l, t.rf), 8));
  const __m128i g = _mm_add_epi16(_mm_sub_epi16(c, t.e), _mm_srai_epi16(_mm_add_epi16(l, t.gf), 8));
  const __m128i b = _mm_add_epi16(_mm_add_epi16(c, t.d2), _mm_srai_epi16(_mm_add_epi16(l, t.bf), 8));
  return {b, g, r};
}

inline Bgr16 YuvToBgr(__m128i y, __m128i uv) { return YuvToBgr(y, ChromaOf(uv)); }

// Clamps 8 pixels and spreads them to B G R 0 (two vectors of 4 pixels).
inline void ToRgb32(const Bgr16& p, __m128i& lo, __m128i& hi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i br = _mm_packus_epi16(p.b, p.r);
  const __m128i bg = _mm_unpacklo_epi8(br, _mm_packus_epi16(p.g, zero));
  const __m128i r0 = _mm_unpackhi_epi8(br, zero);
  lo = _mm_unpacklo_epi16(bg, r0);
  hi = _mm_unpackhi_epi16(bg, r0);
}

// 4 pixels B G R x -> their 12 bytes B G R in the low bytes.
inline __m128i Squeeze3(__m128i p) {
  const __m128i first = _mm_and_si128(p, _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF));
  const __m128i second = _mm_and_si128(_mm_srli_epi64(p, 8), _mm_set_epi32(0xFFFF, 0xFF000000, 0xFFFF, 0xFF000000));
  const __m128i h = _mm_or_si128(first, second);  // 6 bytes in each 64-bit half
  return _mm_or_si128(_mm_move_epi64(h), _mm_srli_si128(_mm_unpackhi_epi64(_mm_setzero_si128(), h), 2));
}

// 12 bytes B G R of 4 pixels (low bytes) -> B G R 0.
inline __m128i Spread3(__m128i x) {
  const __m128i y = _mm_unpacklo_epi64(x, _mm_srli_si128(x, 6));
  const __m128i first = _mm_and_si128(y, _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF));
  const __m128i second = _mm_and_si128(_mm_slli_epi64(y, 8), _mm_set_epi32(0xFFFFFF, 0, 0xFFFFFF, 0));
  return _mm_or_si128(first, second);
}

// 16 pixels B G R x (four vectors) stored as 48 bytes of B G R.
inline void Store48(uint8_t* d, __m128i p0, __m128i p1, __m128i p2, __m128i p3, bool stream) {
  const __m128i a = Squeeze3(p0), b = Squeeze3(p1), c = Squeeze3(p2), e = Squeeze3(p3);
  if (!stream) {
    // Overlapping stores, in order: each one's 4 spare bytes are written again by the next.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 12), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 24), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4)));
    return;
  }
  Store16(d, _mm_or_si128(a, _mm_slli_si128(b, 12)), stream);
  Store16(d + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)), stream);
  Store16(d + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4)), stream);
}

// 48 bytes of B G R -> 16 pixels B G R 0, from overlapping loads that stay
// inside the 48 bytes.
inline void Load48(const uint8_t* s, __m128i p[4]) {
  p[0] = Spread3(Load16(s));
  p[1] = Spread3(Load16(s + 12));
  p[2] = Spread3(Load16(s + 24));
  p[3] = Spread3(_mm_srli_si128(Load16(s + 32), 4));
}

// 8 pixels of packed 4:2:2 -> luma and chroma pairs (16-bit lanes).
template <const PackedOrder& O>
inline void SplitPacked(__m128i v, __m128i& y, __m128i& uv) {
  const __m128i low = _mm_and_si128(v, Words(0x00FF));
  const __m128i high = _mm_srli_epi16(v, 8);
  if constexpr (O.y0 == kUYVY.y0) {
    y = high;
    uv = low;
  } else if constexpr (O.v == kYVYU.v) {
    y = low;
    uv = _mm_shufflehi_epi16(_mm_shufflelo_epi16(high, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
  } else {
    y = low;
    uv = high;
  }
}

// Luma and chroma pairs (16-bit lanes, values 0..255) -> 8 packed pixels.
template <const PackedOrder& O>
inline __m128i JoinPacked(__m128i y, __m128i uv) {
  if constexpr (O.y0 == kUYVY.y0) {
    return _mm_or_si128(uv, _mm_slli_epi16(y, 8));
  } else if constexpr (O.v == kYVYU.v) {
    const __m128i vu = _mm_shufflehi_epi16(_mm_shufflelo_epi16(uv, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_or_si128(y, _mm_slli_epi16(vu, 8));
  } else {
    return _mm_or_si128(y, _mm_slli_epi16(uv, 8));
  }
}

// 16 luma samples -> two vectors of 16-bit lanes.
inline void LoadLuma16(const uint8_t* y, __m128i& lo, __m128i& hi) {
  const __m128i yy = Load16(y);
  lo = _mm_unpacklo_epi8(yy, _mm_setzero_si128());
  hi = _mm_unpackhi_epi8(yy, _mm_setzero_si128());
}

// 8 U and 8 V samples -> the chroma pairs of 16 pixels (16-bit lanes).
inline void LoadChroma16(const uint8_t* v, const uint8_t* u, __m128i& lo, __m128i& hi) {
  const __m128i uv = _mm_unpacklo_epi8(Load8(u), Load8(v));
  lo = _mm_unpacklo_epi8(uv, _mm_setzero_si128());
  hi = _mm_unpackhi_epi8(uv, _mm_setzero_si128());
}

// Chroma pairs of 16 pixels (two vectors of 16-bit lanes) -> 8 U and 8 V bytes.
inline void StoreChroma(uint8_t* v, uint8_t* u, __m128i uvlo, __m128i uvhi) {
  const __m128i bytes = _mm_packus_epi16(uvlo, uvhi);
  Store8(u, _mm_packus_epi16(_mm_and_si128(bytes, Words(0x00FF)), _mm_setzero_si128()));
  Store8(v, _mm_packus_epi16(_mm_srli_epi16(bytes, 8), _mm_setzero_si128()));
}

template <const PackedOrder& O, int B>
void PackedRowToRgb(const uint8_t* s, uint8_t* d, unsigned columns, bool stream) {
  unsigned x = 0;
  if constexpr (B == 4) {
    for (; x + 8 <= columns; x += 8) {
      __m128i y, uv, lo, hi;
      SplitPacked<O>(Load16(s + 2 * x), y, uv);
      ToRgb32(YuvToBgr(y, uv), lo, hi);
      Store16(d + 4 * x, lo, stream);
      Store16(d + 4 * x + 16, hi, stream);
    }
  } else {
    for (; x + 16 <= columns; x += 16) {
      __m128i y, uv, p[4];
      SplitPacked<O>(Load16(s + 2 * x), y, uv);
      ToRgb32(YuvToBgr(y, uv), p[0], p[1]);
      SplitPacked<O>(Load16(s + 2 * x + 16), y, uv);
      ToRgb32(YuvToBgr(y, uv), p[2], p[3]);
      Store48(d + 3 * x, p[0], p[1], p[2], p[3], stream);
    }
  }
  rows::PackedRowToRgb<O, B>(s, d, x, columns);
}

// 16 pixels of RGB (B bytes each) from their 8-pixel halves.
template <int B>
inline void StoreRgb16(uint8_t* d, const Bgr16& lo, const Bgr16& hi, bool stream) {
  __m128i p[4];
  ToRgb32(lo, p[0], p[1]);
  ToRgb32(hi, p[2], p[3]);
  if constexpr (B == 4) {
    for (int i = 0; i < 4; ++i) Store16(d + 16 * i, p[i], stream);
  } else {
    Store48(d, p[0], p[1], p[2], p[3], stream);
  }
}

template <int B>
void PlanarRowToRgb(const uint8_t* y, const uint8_t* v, const uint8_t* u, uint8_t* d,
                    unsigned columns, bool stream) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    __m128i ylo, yhi, uvlo, uvhi;
    LoadLuma16(y + x, ylo, yhi);
    LoadChroma16(v + x / 2, u + x / 2, uvlo, uvhi);
    StoreRgb16<B>(d + B * x, YuvToBgr(ylo, uvlo), YuvToBgr(yhi, uvhi), stream);
  }
  rows::PlanarRowToRgb<B>(y, v, u, d, x, columns);
}

// Two rows sharing one chroma row: the chroma terms are formed once.
template <int B>
void PlanarRowPairToRgb(const uint8_t* y0, const uint8_t* y1, const uint8_t* v, const uint8_t* u,
                        uint8_t* d0, uint8_t* d1, unsigned columns, bool stream) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    __m128i uvlo, uvhi, ylo, yhi;
    LoadChroma16(v + x / 2, u + x / 2, uvlo, uvhi);
    const ChromaTerms lo = ChromaOf(uvlo), hi = ChromaOf(uvhi);
    LoadLuma16(y0 + x, ylo, yhi);
    StoreRgb16<B>(d0 + B * x, YuvToBgr(ylo, lo), YuvToBgr(yhi, hi), stream);
    LoadLuma16(y1 + x, ylo, yhi);
    StoreRgb16<B>(d1 + B * x, YuvToBgr(ylo, lo), YuvToBgr(yhi, hi), stream);
  }
  rows::PlanarRowToRgb<B>(y0, v, u, d0, x, columns);
  rows::PlanarRowToRgb<B>(y1, v, u, d1, x, columns);
}

// --- RGB to YUV ---------------------------------------------------------

// 8 pixels as two vectors of B G R x, split into 32-bit lanes of (B, R) and
// (G, x) word pairs, ready for _mm_madd_epi16.
struct RgbWords {
  __m128i br[2], gx[2];
};

template <int B>
inline RgbWords LoadRgb8(const uint8_t* s) {
  __m128i p0, p1;
  if constexpr (B == 4) {
    p0 = Load16(s);
    p1 = Load16(s + 16);
  } else {
    p0 = Spread3(Load16(s));
    p1 = Spread3(_mm_srli_si128(Load16(s + 8), 4));
  }
  const __m128i m = Words(0x00FF);
  return {{_mm_and_si128(p0, m), _mm_and_si128(p1, m)}, {_mm_srli_epi16(p0, 8), _mm_srli_epi16(p1, 8)}};
}

// 8 luma samples in 16-bit lanes: ((66R + 129G + 25B + 128) >> 8) + 16.
inline __m128i Luma8(const RgbWords& w) {
  const __m128i cbr = WordPairs(25, 66), cg = WordPairs(129, 0);
  const __m128i round = _mm_set1_epi32(128 + (16 << 8));
  __m128i y[2];
  for (int i = 0; i < 2; ++i)
    y[i] = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(w.br[i], cbr), _mm_madd_epi16(w.gx[i], cg)), round), 8);
  return _mm_packs_epi32(y[0], y[1]);
}

// Sums of the four pixel pairs: (B, R) and (G, x) word pairs.
inline void PairSums(const RgbWords& w, __m128i& sbr, __m128i& sgx) {
  auto sum = [](__m128i a, __m128i b) {
    const __m128i sa = _mm_add_epi16(a, _mm_srli_epi64(a, 32));
    const __m128i sb = _mm_add_epi16(b, _mm_srli_epi64(b, 32));
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(sa), _mm_castsi128_ps(sb), _MM_SHUFFLE(2, 0, 2, 0)));
  };
  sbr = sum(w.br[0], w.br[1]);
  sgx = sum(w.gx[0], w.gx[1]);
}

// U and V of four pairs or blocks from their sums -> U0 V0 U1 V1 ... in 16-bit lanes.
template <int Shift>
inline __m128i ChromaFromSums(__m128i sbr, __m128i sgx) {
  const __m128i round = _mm_set1_epi32(Shift == 8 ? 32896 : 65792);
  const __m128i u = _mm_srai_epi32(
      _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(sbr, WordPairs(56, -19)), _mm_madd_epi16(sgx, WordPairs(-37, 0))), round),
      Shift);
  const __m128i v = _mm_srai_epi32(
      _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(sbr, WordPairs(-9, 56)), _mm_madd_epi16(sgx, WordPairs(-47, 0))), round),
      Shift);
  return _mm_or_si128(u, _mm_slli_epi32(v, 16));
}

template <int B, const PackedOrder& O>
void RgbRowToPacked(const uint8_t* s, uint8_t* d, unsigned columns) {
  unsigned x = 0;
  for (; x + 8 <= columns; x += 8) {
    const RgbWords w = LoadRgb8<B>(s + B * x);
    __m128i sbr, sgx;
    PairSums(w, sbr, sgx);
    Store16(d + 2 * x, JoinPacked<O>(Luma8(w), ChromaFromSums<8>(sbr, sgx)), false);
  }
  rows::RgbRowToPacked<B, O>(s, d, x, columns);
}

template <int B>
void RgbRowToPlanar422(const uint8_t* s, uint8_t* y, uint8_t* v, uint8_t* u, unsigned columns) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    __m128i luma[2], uv[2];
    for (int h = 0; h < 2; ++h) {
      const RgbWords w = LoadRgb8<B>(s + B * (x + 8 * h));
      __m128i sbr, sgx;
      PairSums(w, sbr, sgx);
      luma[h] = Luma8(w);
      uv[h] = ChromaFromSums<8>(sbr, sgx);
    }
    Store16(y + x, _mm_packus_epi16(luma[0], luma[1]), false);
    StoreChroma(v + x / 2, u + x / 2, uv[0], uv[1]);
  }
  rows::RgbRowToPlanar422<B>(s, y, v, u, x, columns);
}

template <int B>
void RgbRowPairTo420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* v,
                     uint8_t* u, unsigned columns) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    __m128i luma0[2], luma1[2], uv[2];
    for (int h = 0; h < 2; ++h) {
      const RgbWords a = LoadRgb8<B>(s0 + B * (x + 8 * h));
      const RgbWords b = LoadRgb8<B>(s1 + B * (x + 8 * h));
      luma0[h] = Luma8(a);
      luma1[h] = Luma8(b);
      // Column sums of the two rows, then pair sums: the sums of 2 x 2 blocks.
      RgbWords columns;
      for (int i = 0; i < 2; ++i) {
        columns.br[i] = _mm_add_epi16(a.br[i], b.br[i]);
        columns.gx[i] = _mm_add_epi16(a.gx[i], b.gx[i]);
      }
      __m128i sbr, sgx;
      PairSums(columns, sbr, sgx);
      uv[h] = ChromaFromSums<9>(sbr, sgx);
    }
    Store16(y0 + x, _mm_packus_epi16(luma0[0], luma0[1]), false);
    Store16(y1 + x, _mm_packus_epi16(luma1[0], luma1[1]), false);
    StoreChroma(v + x / 2, u + x / 2, uv[0], uv[1]);
  }
  rows::RgbRowPairTo420<B>(s0, s1, y0, y1, v, u, x, columns);
}

template <int B>
void RgbRowToLuma(const uint8_t* s, uint8_t* y, unsigned columns) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16)
    Store16(y + x, _mm_packus_epi16(Luma8(LoadRgb8<B>(s + B * x)), Luma8(LoadRgb8<B>(s + B * x + 8 * B))), false);
  rows::RgbRowToLuma<B>(s, y, x, columns);
}

// --- Between YUV layouts and between RGB layouts ------------------------

// Copies `bytes` bytes: up to the destination's next 16-byte boundary, then
// aligned blocks with streaming stores, then the tail.
inline void CopyRow(const uint8_t* s, uint8_t* d, size_t bytes) {
  size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15;
  if (head > bytes) head = bytes;
  std::memcpy(d, s, head);
  size_t i = head;
  for (; i + 16 <= bytes; i += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), Load16(s + i));
  std::memcpy(d + i, s + i, bytes - i);
}

template <int P0, int P1, int P2, int P3>
inline __m128i Reorder(__m128i v) {
  if constexpr (P0 == 1 && P1 == 0 && P2 == 3 && P3 == 2) {
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  } else if constexpr (P0 == 0 && P1 == 3 && P2 == 2 && P3 == 1) {
    const __m128i odd = _mm_and_si128(v, _mm_set1_epi32(static_cast<int32_t>(0xFF00FF00u)));
    return _mm_or_si128(_mm_andnot_si128(_mm_set1_epi32(static_cast<int32_t>(0xFF00FF00u)), v),
                        _mm_or_si128(_mm_slli_epi32(odd, 16), _mm_srli_epi32(odd, 16)));
  } else if constexpr (P0 == 1 && P1 == 2 && P2 == 3 && P3 == 0) {
    return _mm_or_si128(_mm_srli_epi32(v, 8), _mm_slli_epi32(v, 24));
  } else {
    static_assert(P0 == 3 && P1 == 0 && P2 == 1 && P3 == 2);
    return _mm_or_si128(_mm_slli_epi32(v, 8), _mm_srli_epi32(v, 24));
  }
}

template <int P0, int P1, int P2, int P3>
void ReorderRow(const uint8_t* s, uint8_t* d, unsigned columns, bool stream) {
  unsigned x = 0;
  for (; x + 8 <= columns; x += 8) Store16(d + 2 * x, Reorder<P0, P1, P2, P3>(Load16(s + 2 * x)), stream);
  rows::ReorderRow<P0, P1, P2, P3>(s, d, x, columns);
}

template <const PackedOrder& O>
void PackedRowToPlanar(const uint8_t* s, uint8_t* y, uint8_t* v, uint8_t* u, unsigned columns,
                       bool stream) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    __m128i ylo, yhi, uvlo, uvhi;
    SplitPacked<O>(Load16(s + 2 * x), ylo, uvlo);
    SplitPacked<O>(Load16(s + 2 * x + 16), yhi, uvhi);
    Store16(y + x, _mm_packus_epi16(ylo, yhi), stream);
    StoreChroma(v + x / 2, u + x / 2, uvlo, uvhi);
  }
  rows::PackedRowToPlanar<O>(s, y, v, u, x, columns);
}

template <const PackedOrder& O>
void PackedRowPairTo420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                        uint8_t* v, uint8_t* u, unsigned columns, bool stream) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    __m128i ya[2], yb[2], uva[2], uvb[2];
    for (int h = 0; h < 2; ++h) {
      SplitPacked<O>(Load16(s0 + 2 * x + 16 * h), ya[h], uva[h]);
      SplitPacked<O>(Load16(s1 + 2 * x + 16 * h), yb[h], uvb[h]);
    }
    Store16(y0 + x, _mm_packus_epi16(ya[0], ya[1]), stream);
    Store16(y1 + x, _mm_packus_epi16(yb[0], yb[1]), stream);
    StoreChroma(v + x / 2, u + x / 2, _mm_srli_epi16(_mm_add_epi16(uva[0], uvb[0]), 1),
                _mm_srli_epi16(_mm_add_epi16(uva[1], uvb[1]), 1));
  }
  rows::PackedRowPairTo420<O>(s0, s1, y0, y1, v, u, x, columns);
}

template <const PackedOrder& O>
void PackedRowToLuma(const uint8_t* s, uint8_t* y, unsigned columns, bool stream) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    __m128i ylo, yhi, uv;
    SplitPacked<O>(Load16(s + 2 * x), ylo, uv);
    SplitPacked<O>(Load16(s + 2 * x + 16), yhi, uv);
    Store16(y + x, _mm_packus_epi16(ylo, yhi), stream);
  }
  rows::PackedRowToLuma<O>(s, y, x, columns);
}

template <const PackedOrder& O>
void PlanarRowToPacked(const uint8_t* y, const uint8_t* v, const uint8_t* u, uint8_t* d,
                       unsigned columns, bool stream) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    __m128i ylo, yhi, uvlo, uvhi;
    LoadLuma16(y + x, ylo, yhi);
    LoadChroma16(v + x / 2, u + x / 2, uvlo, uvhi);
    Store16(d + 2 * x, JoinPacked<O>(ylo, uvlo), stream);
    Store16(d + 2 * x + 16, JoinPacked<O>(yhi, uvhi), stream);
  }
  rows::PlanarRowToPacked<O>(y, v, u, d, x, columns);
}

inline void AverageRows(const uint8_t* a, const uint8_t* b, uint8_t* d, unsigned count, bool stream) {
  unsigned i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i p = Load16(a + i), q = Load16(b + i);
    const __m128i half = _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(p, q), 1), _mm_set1_epi8(0x7F));
    Store16(d + i, _mm_add_epi8(_mm_and_si128(p, q), half), stream);
  }
  rows::AverageRows(a, b, d, i, count);
}

inline void Rgb24RowTo32(const uint8_t* s, uint8_t* d, unsigned columns, bool stream) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    __m128i p[4];
    Load48(s + 3 * x, p);
    for (int i = 0; i < 4; ++i) Store16(d + 4 * x + 16 * i, p[i], stream);
  }
  rows::Rgb24RowTo32(s, d, x, columns);
}

inline void Rgb32RowTo24(const uint8_t* s, uint8_t* d, unsigned columns, bool stream) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16)
    Store48(d + 3 * x, Load16(s + 4 * x), Load16(s + 4 * x + 16), Load16(s + 4 * x + 32), Load16(s + 4 * x + 48), stream);
  rows::Rgb32RowTo24(s, d, x, columns);
}

}  // namespace rows::sse2
