#pragma once
// AVX-512 per-row loops that also use VBMI (byte permutes across the whole
// vector, vpermb and vpermt2b) and VNNI (dot products into 32 bits: vpdpbusd
// of bytes, vpdpwssd of words), for packed YUV to 32-bit RGB, 24-bit to and
// from 32-bit RGB and 32-bit RGB to YUV, where they measured faster; planar
// YUV to RGB keeps the AVX-512 loops. The permutes put bytes where they
// belong in one step, so the loops keep pixels in order; the dot products
// give a pixel's weighted sum of its samples in one instruction. The
// arithmetic is the plain loops' own, so are the bytes.
// Whatever a loop leaves over goes to the AVX-512 loop, then the narrower
// ones. Every function here carries the target attribute of these
// extensions.

#include <immintrin.h>

#include <array>

#include "Avx512Rows.h"

#define TARVEL_VBMI_TARGET __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl,avx512vbmi,avx512vnni")))
#define TARVEL_VBMI TARVEL_VBMI_TARGET __attribute__((always_inline)) inline

namespace rows::avx512vbmi {

using avx512::Load64;
using avx512::Store64;

// A permute table: byte i is index(i).
using Bytes = std::array<uint8_t, 64>;
template <class F>
constexpr Bytes MakeTable(F index) {
  Bytes b{};
  for (int i = 0; i < 64; ++i) b[i] = static_cast<uint8_t>(index(i));
  return b;
}
TARVEL_VBMI __m512i Load(const Bytes& table) { return _mm512_loadu_si512(table.data()); }

// The first three bytes of each 32-bit pixel.
constexpr __mmask64 kColourBytes = 0x7777777777777777ull;

// --- YUV to RGB ----------------------------------------------------------
// vpdpwssd forms each channel's whole fixed-point sum in a pixel's 32-bit
// lane from (Y, U) and (Y, V) word pairs: B = 298Y + 516U - 70688,
// G = 298Y - 100U - 208V + 34784, R = 298Y + 409V - 56992, the plain loops'
// (298C + 516D + 128) and so on. packusdw clamps a sum to 0..65535, whose
// byte 1 is the plain loops' Clamp255(sum >> 8), and vpermt2b gathers those
// bytes in pixel order.

// Each pixel's word pair of (Y, U) or (Y, V) from a step's 64 bytes of packed
// pixel pairs: pixels 16 Half to 16 Half + 15, one in each 32-bit lane.
template <const PackedOrder& O, bool V>
constexpr Bytes PackedWordPairs(int half) {
  return MakeTable([half](int i) {
    const int pixel = 16 * half + i / 4, at = 4 * (pixel / 2);
    if (i % 4 == 0) return at + (pixel % 2 ? O.y1 : O.y0);
    return at + (V ? O.v : O.u);  // bytes 1 and 3 are masked off
  });
}
// The low byte of each word.
constexpr __mmask64 kLowBytes = 0x5555555555555555ull;

// Two 16-bit factors in every 32-bit lane.
TARVEL_VBMI __m512i WordPairs(int low, int high) {
  return _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(low) | static_cast<uint32_t>(high) << 16));
}

// Each pixel's sums of B, G and R in its 32-bit lane.
TARVEL_VBMI void ChannelSums(__m512i yu, __m512i yv, __m512i& b, __m512i& g, __m512i& r) {
  b = _mm512_dpwssd_epi32(_mm512_set1_epi32(-70688), yu, WordPairs(298, 516));
  g = _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(_mm512_set1_epi32(34784), yu, WordPairs(298, -100)), yv,
                          WordPairs(0, -208));
  r = _mm512_dpwssd_epi32(_mm512_set1_epi32(-56992), yv, WordPairs(298, 409));
}

// 32 pixels as two sets of 16 (Y, U) and (Y, V) pairs -> 128 bytes of
// B G R 0 in pixel order.
TARVEL_VBMI void StoreRgb32(uint8_t* d, __m512i yu0, __m512i yv0, __m512i yu1, __m512i yv1) {
  // Output byte j of set s is channel j % 4 of pixel 4k + m (k, m from
  // j / 4): byte 1 of a word in lane k of bg (B word m, G word 4 + m) or of
  // r (the second source: word 4s + m).
  static constexpr std::array<Bytes, 2> kPick = [] {
    std::array<Bytes, 2> t{};
    for (int set = 0; set < 2; ++set)
      t[set] = MakeTable([set](int j) {
        const int lane = j / 16, m = j / 4 % 4, channel = j % 4;
        const int word = channel == 0 ? m : channel == 1 ? 4 + m : 4 * set + m;
        return (channel == 2 ? 64 : 0) + 16 * lane + 2 * word + 1;
      });
    return t;
  }();
  __m512i b0, g0, r0, b1, g1, r1;
  ChannelSums(yu0, yv0, b0, g0, r0);
  ChannelSums(yu1, yv1, b1, g1, r1);
  const __m512i r = _mm512_packus_epi32(r0, r1);
  Store64(d, _mm512_maskz_permutex2var_epi8(kColourBytes, _mm512_packus_epi32(b0, g0), Load(kPick[0]), r));
  Store64(d + 64, _mm512_maskz_permutex2var_epi8(kColourBytes, _mm512_packus_epi32(b1, g1), Load(kPick[1]), r));
}

template <const PackedOrder& O>
TARVEL_VBMI_TARGET void PackedRowToRgb32(const uint8_t* s, uint8_t* d, unsigned columns) {
  static constexpr Bytes kYu0 = PackedWordPairs<O, false>(0), kYv0 = PackedWordPairs<O, true>(0),
                         kYu1 = PackedWordPairs<O, false>(1), kYv1 = PackedWordPairs<O, true>(1);
  const __m512i yu0 = Load(kYu0), yv0 = Load(kYv0), yu1 = Load(kYu1), yv1 = Load(kYv1);
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    const __m512i p = Load64(s + 2 * x);
    StoreRgb32(d + 4 * x, _mm512_maskz_permutexvar_epi8(kLowBytes, yu0, p),
               _mm512_maskz_permutexvar_epi8(kLowBytes, yv0, p), _mm512_maskz_permutexvar_epi8(kLowBytes, yu1, p),
               _mm512_maskz_permutexvar_epi8(kLowBytes, yv1, p));
  }
  if (x < columns) avx512::PackedRowToRgb32<O>(s + 2 * x, d + 4 * x, columns - x);
}

// --- 24-bit and 32-bit RGB ----------------------------------------------

// 64 pixels a step: their 192 bytes in three loads; each output vector of 16
// pixels takes its 48 bytes from one load or two, the fourth bytes zero.
TARVEL_VBMI_TARGET inline void Rgb24RowTo32(const uint8_t* s, uint8_t* d, unsigned columns) {
  // Output vector k starts at source byte 48k, in load 48k / 64.
  static constexpr std::array<Bytes, 4> kPick = [] {
    std::array<Bytes, 4> t{};
    for (int k = 0; k < 4; ++k) t[k] = MakeTable([k](int i) { return 48 * k % 64 + 3 * (i / 4) + i % 4; });
    return t;
  }();
  const __m512i pick0 = Load(kPick[0]), pick1 = Load(kPick[1]), pick2 = Load(kPick[2]), pick3 = Load(kPick[3]);
  unsigned x = 0;
  for (; x + 64 <= columns; x += 64) {
    const uint8_t* p = s + 3 * x;
    uint8_t* q = d + 4 * x;
    const __m512i l0 = Load64(p), l1 = Load64(p + 64), l2 = Load64(p + 128);
    Store64(q, _mm512_maskz_permutexvar_epi8(kColourBytes, pick0, l0));
    Store64(q + 64, _mm512_maskz_permutex2var_epi8(kColourBytes, l0, pick1, l1));
    Store64(q + 128, _mm512_maskz_permutex2var_epi8(kColourBytes, l1, pick2, l2));
    Store64(q + 192, _mm512_maskz_permutexvar_epi8(kColourBytes, pick3, l2));
  }
  if (x < columns) avx512::Rgb24RowTo32(s + 3 * x, d + 4 * x, columns - x);
}

// 64 pixels a step: four loads, three whole stores, each taking its bytes
// from two neighbouring loads.
TARVEL_VBMI_TARGET inline void Rgb32RowTo24(const uint8_t* s, uint8_t* d, unsigned columns) {
  // Output byte j of vector k is byte 4 (j / 3) + j % 3 of the 256 loaded,
  // counted from load k.
  static constexpr std::array<Bytes, 3> kPick = [] {
    std::array<Bytes, 3> t{};
    for (int k = 0; k < 3; ++k)
      t[k] = MakeTable([k](int i) {
        const int j = 64 * k + i;
        return 4 * (j / 3) + j % 3 - 64 * k;
      });
    return t;
  }();
  const __m512i pick0 = Load(kPick[0]), pick1 = Load(kPick[1]), pick2 = Load(kPick[2]);
  unsigned x = 0;
  for (; x + 64 <= columns; x += 64) {
    const uint8_t* p = s + 4 * x;
    uint8_t* q = d + 3 * x;
    const __m512i a = Load64(p), b = Load64(p + 64), c = Load64(p + 128), e = Load64(p + 192);
    Store64(q, _mm512_permutex2var_epi8(a, pick0, b));
    Store64(q + 64, _mm512_permutex2var_epi8(b, pick1, c));
    Store64(q + 128, _mm512_permutex2var_epi8(c, pick2, e));
  }
  if (x < columns) avx512::Rgb32RowTo24(s + 4 * x, d + 3 * x, columns - x);
}

// --- 32-bit RGB to YUV ----------------------------------------------------
// vpdpbusd gives each pixel's weighted sum with a bias in its 32-bit lane;
// the wanted byte is then byte 1 of the lane (bits 8-15), and vpermt2b
// gathers those bytes in order. Pairs and blocks are summed in 16 bits, as
// in the AVX-512 loops.

// 16 pixels -> (66R + 129G + 25B + 4224) in each pixel's 32-bit lane: the
// unsigned factors 25, 129, 66 by the bytes less 128, with 32384 added.
TARVEL_VBMI __m512i LumaSums(__m512i p) {
  return _mm512_dpbusd_epi32(_mm512_set1_epi32(32384), _mm512_set1_epi32(0x00428119),
                             _mm512_xor_si512(p, _mm512_set1_epi8(static_cast<char>(0x80))));
}

// The weighted sum of each pixel's B, G and R by signed factors, plus `bias`.
TARVEL_VBMI __m512i PixelSums(__m512i bias, __m512i p, __m512i factors) {
  return _mm512_dpbusd_epi32(bias, p, factors);
}

// Byte 1 of each 32-bit lane of a, then of b: 32 bytes in order.
TARVEL_VBMI __m512i SecondBytes(__m512i a, __m512i b) {
  static constexpr Bytes kPick = MakeTable([](int i) { return 4 * (i % 16) + 1 + (i % 32 >= 16 ? 64 : 0); });
  return _mm512_permutex2var_epi8(a, Load(kPick), b);
}

// 16 pixels -> the chroma sums (plus 32896) of their pairs, each in the
// 32-bit lane of a pixel it goes to: lane k holds pixels 4k to 4k + 3, whose
// chroma is U, V of pair 2k, then of pair 2k + 1 (V first where `VFirst`).
// Each pixel's sum with half the bias fits 16 bits; pmaddwd adds the pair.
template <bool VFirst>
TARVEL_VBMI __m512i PairChroma(__m512i p) {
  const __m512i bias = _mm512_set1_epi32(16448);
  const __m512i u = PixelSums(bias, p, avx512::PixelFactors(56, -37, -19));
  const __m512i v = PixelSums(bias, p, avx512::PixelFactors(-9, -47, 56));
  const __m512i words = VFirst ? _mm512_packs_epi32(v, u) : _mm512_packs_epi32(u, v);
  return _mm512_madd_epi16(_mm512_shuffle_epi32(words, _MM_PERM_DBCA), avx512::Ones());
}

template <const PackedOrder& O>
TARVEL_VBMI_TARGET void Rgb32RowToPacked(const uint8_t* s, uint8_t* d, unsigned columns) {
  // Byte i of the output is pixel i / 2's luma or chroma: byte 1 of its
  // 32-bit lane in the sums of pixels 0-15 or (the second source) 16-31.
  static constexpr Bytes kPick = MakeTable([](int i) {
    const int pixel = i / 2;
    return 4 * (pixel % 16) + 1 + (pixel >= 16 ? 64 : 0);
  });
  constexpr bool lumaFirst = O.y0 == 0;
  constexpr __mmask64 chromaBytes = lumaFirst ? 0xAAAAAAAAAAAAAAAAull : 0x5555555555555555ull;
  const __m512i pick = Load(kPick);
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    const __m512i p0 = Load64(s + 4 * x), p1 = Load64(s + 4 * x + 64);
    const __m512i luma = _mm512_permutex2var_epi8(LumaSums(p0), pick, LumaSums(p1));
    const __m512i chroma = _mm512_permutex2var_epi8(PairChroma<(O.v < O.u)>(p0), pick, PairChroma<(O.v < O.u)>(p1));
    Store64(d + 2 * x, _mm512_mask_blend_epi8(chromaBytes, luma, chroma));
  }
  if (x < columns) avx512::Rgb32RowToPacked<O>(s + 4 * x, d + 2 * x, columns - x);
}

// 32 columns of a row pair (a0, a1 the top row, b0, b1 the bottom one) ->
// the 16-bit lanes of their packed column sums, biased by 32896 in even
// columns and 32895 in odd ones, averaged with the lane above: each 32-bit
// lane's low half holds (block sum + 65792) >> 1.
TARVEL_VBMI __m512i BlockValues(__m512i a0, __m512i a1, __m512i b0, __m512i b1, __m512i factors) {
  const __m512i bias = _mm512_set1_epi64((int64_t{32895} << 32) | 32896);
  const __m512i columns = _mm512_packus_epi32(PixelSums(PixelSums(bias, a0, factors), b0, factors),
                                              PixelSums(PixelSums(bias, a1, factors), b1, factors));
  return _mm512_avg_epu16(columns, _mm512_srli_epi32(columns, 16));
}

// 32 pixels of a row pair a step. Chroma: each column's weighted sum over the
// two rows plus a bias, in 32 bits; packed to 16 bits, neighbouring columns
// meet in one 32-bit lane, and their rounding-up average (pavgw) with biases
// of 32896 and 32895 is (block sum + 65792) >> 1, whose byte 1 is the block's
// U or V.
TARVEL_VBMI_TARGET inline void Rgb32RowPairTo420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                                                 uint8_t* v, uint8_t* u, unsigned columns) {
  const __m512i uf = avx512::PixelFactors(56, -37, -19), vf = avx512::PixelFactors(-9, -47, 56);
  // Byte 1 of each block's 32-bit lane: lane k holds blocks 2k, 2k + 1,
  // 8 + 2k, 9 + 2k; U from the first source, V from the second.
  static constexpr Bytes kBlocks = MakeTable([](int i) {
    const int block = i % 16, lane = block % 8 / 2, at = 16 * lane + 8 * (block / 8) + 4 * (block % 2);
    return at + 1 + (i >= 16 ? 64 : 0);
  });
  const __m512i blocks = Load(kBlocks);
  unsigned x = 0;
  for (; x + 32 <= columns; x += 32) {
    const __m512i a0 = Load64(s0 + 4 * x), a1 = Load64(s0 + 4 * x + 64);
    const __m512i b0 = Load64(s1 + 4 * x), b1 = Load64(s1 + 4 * x + 64);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + x),
                        _mm512_castsi512_si256(SecondBytes(LumaSums(a0), LumaSums(a1))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + x),
                        _mm512_castsi512_si256(SecondBytes(LumaSums(b0), LumaSums(b1))));
    const __m512i uv = _mm512_permutex2var_epi8(BlockValues(a0, a1, b0, b1, uf), blocks,
                                                BlockValues(a0, a1, b0, b1, vf));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm512_castsi512_si128(uv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm512_extracti32x4_epi32(uv, 1));
  }
  if (x < columns)
    avx512::Rgb32RowPairTo420(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, v + x / 2, u + x / 2, columns - x);
}

// This file's loops and the AVX-512 ones for planar YUV to RGB, for the table of
// the wide variants (RowVariants.h).
struct Loops : avx512::Loops {
  template <const PackedOrder& O>
  static constexpr auto PackedRowToRgb32 = &avx512vbmi::PackedRowToRgb32<O>;
  template <const PackedOrder& O>
  static constexpr auto Rgb32RowToPacked = &avx512vbmi::Rgb32RowToPacked<O>;
  static constexpr auto Rgb32RowPairTo420 = &avx512vbmi::Rgb32RowPairTo420;
  static constexpr auto Rgb24RowTo32 = &avx512vbmi::Rgb24RowTo32;
  static constexpr auto Rgb32RowTo24 = &avx512vbmi::Rgb32RowTo24;
};

}  // namespace rows::avx512vbmi

#undef TARVEL_VBMI
#undef TARVEL_VBMI_TARGET
