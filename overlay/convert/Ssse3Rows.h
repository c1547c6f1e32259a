#pragma once
// SSSE3 per-row loops: byte shuffles (pshufb) in place of the SSE2 mask and
// shift sequences for 24-bit RGB and for spreading packed 4:2:2 chroma. The
// arithmetic is the SSE2 loops' own, so the bytes are the plain loops'.
// Every function carries the SSSE3 target attribute.

#include <tmmintrin.h>

#include "Sse2Rows.h"

#define TARVEL_SSSE3 __attribute__((target("ssse3"), always_inline)) inline

namespace rows::ssse3 {

// B G R of 4 pixels from bytes Offset.. of v -> B G R 0.
template <int Offset>
TARVEL_SSSE3 __m128i Spread3(__m128i v) {
  constexpr char o = Offset;
  return _mm_shuffle_epi8(v, _mm_setr_epi8(o, o + 1, o + 2, -1, o + 3, o + 4, o + 5, -1, o + 6, o + 7, o + 8, -1,
                                           o + 9, o + 10, o + 11, -1));
}

// 4 pixels B G R x -> their 12 bytes B G R from byte Offset on, zero elsewhere.
template <int Offset>
TARVEL_SSSE3 __m128i Squeeze3(__m128i v) {
  auto at = [](int i) -> char { return i >= Offset && i < Offset + 12 ? static_cast<char>((i - Offset) / 3 * 4 + (i - Offset) % 3) : -1; };
  return _mm_shuffle_epi8(v, _mm_setr_epi8(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9),
                                           at(10), at(11), at(12), at(13), at(14), at(15)));
}

__attribute__((target("ssse3"))) inline void Rgb24RowTo32(const uint8_t* s, uint8_t* d, unsigned columns,
                                                         bool stream) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    const uint8_t* p = s + 3 * x;
    uint8_t* q = d + 4 * x;
    // Loads stay inside the 48 bytes: the last one starts 4 bytes early.
    sse2::Store16(q, Spread3<0>(sse2::Load16(p)), stream);
    sse2::Store16(q + 16, Spread3<0>(sse2::Load16(p + 12)), stream);
    sse2::Store16(q + 32, Spread3<0>(sse2::Load16(p + 24)), stream);
    sse2::Store16(q + 48, Spread3<4>(sse2::Load16(p + 32)), stream);
  }
  rows::Rgb24RowTo32(s, d, x, columns);
}

__attribute__((target("ssse3"))) inline void Rgb32RowTo24(const uint8_t* s, uint8_t* d, unsigned columns,
                                                         bool stream) {
  unsigned x = 0;
  for (; x + 16 <= columns; x += 16) {
    const uint8_t* p = s + 4 * x;
    uint8_t* q = d + 3 * x;
    const __m128i c = Squeeze3<0>(sse2::Load16(p + 32));
    if (stream) {
      // Three whole stores.
      const __m128i a = Squeeze3<0>(sse2::Load16(p)), b = Squeeze3<0>(sse2::Load16(p + 16));
      const __m128i e = Squeeze3<0>(sse2::Load16(p + 48));
      sse2::Store16(q, _mm_or_si128(a, _mm_slli_si128(b, 12)), true);
      sse2::Store16(q + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)), true);
      sse2::Store16(q + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4)), true);
      continue;
    }
    // Overlapping stores, in order: each one's 4 spare bytes are written again by the next.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), Squeeze3<0>(sse2::Load16(p)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 12), Squeeze3<0>(sse2::Load16(p + 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 24), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 32),
                     _mm_or_si128(_mm_srli_si128(c, 8), Squeeze3<4>(sse2::Load16(p + 48))));
  }
  rows::Rgb32RowTo24(s, d, x, columns);
}

// Byte `At` of each packed pixel pair of v, zero-extended, to both of its pixels.
template <int At>
TARVEL_SSSE3 __m128i SpreadPairByte(__m128i v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(At, -1, At, -1, At + 4, -1, At + 4, -1, At + 8, -1, At + 8, -1, At + 12,
                                           -1, At + 12, -1));
}

// sse2::ChromaOf with U and V already spread to every pixel.
TARVEL_SSSE3 sse2::ChromaTerms ChromaOf(__m128i u, __m128i v) {
  using sse2::Factor;
  const __m128i d = _mm_sub_epi16(u, sse2::Words(128));
  const __m128i e = _mm_sub_epi16(v, sse2::Words(128));
  return {e, _mm_add_epi16(d, d), _mm_mullo_epi16(e, Factor(153)),
          _mm_sub_epi16(_mm_mullo_epi16(e, Factor(48)), _mm_mullo_epi16(d, Factor(100))), _mm_slli_epi16(d, 2)};
}

template <const PackedOrder& O>
__attribute__((target("ssse3"))) void PackedRowToRgb32(const uint8_t* s, uint8_t* d, unsigned columns,
                                                       bool stream) {
  unsigned x = 0;
  for (; x + 8 <= columns; x += 8) {
    const __m128i p = sse2::Load16(s + 2 * x);
    const __m128i y = O.y0 == kUYVY.y0 ? _mm_srli_epi16(p, 8) : _mm_and_si128(p, sse2::Words(0x00FF));
    __m128i lo, hi;
    sse2::ToRgb32(sse2::YuvToBgr(y, ChromaOf(SpreadPairByte<O.u>(p), SpreadPairByte<O.v>(p))), lo, hi);
    sse2::Store16(d + 4 * x, lo, stream);
    sse2::Store16(d + 4 * x + 16, hi, stream);
  }
  rows::PackedRowToRgb<O, 4>(s, d, x, columns);
}

}  // namespace rows::ssse3

#undef TARVEL_SSSE3
