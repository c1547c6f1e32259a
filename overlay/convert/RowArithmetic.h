/*
 * Converts colours and pixel layouts one row at a time in integers, with weights scaled by powers
 * of two. The row loops fetch the samples, the small functions at the top compute the colour
 * values, and PackedOrder tells the loops where each sample lies in a packed pair. Pointers mean
 * the start of the row, so a vector loop that stopped at column 16 of 18 passes the same pointers
 * and 16 to finish. A changed weight or rounding must also change in the vector loops, or a row's
 * last columns will differ from the rest.
 */
#pragma once
// Fixed-point colour arithmetic (BT.601, studio range) and the plain per-row
// loops. The plain row converters are built from these loops, and the SSE2
// ones finish each row's remaining columns with them.

#include <cstddef>
#include <cstdint>

namespace rows {

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Writes B, G, R of one pixel.
inline void YuvToBgr(int y, int u, int v, uint8_t* bgr) {
  const int c = y - 16, d = u - 128, e = v - 128;
  // The weights are scaled by 256, and 128 rounds the shift. White, Y 235 with U and V 128, gives
  // c = 219 and (65262 + 128) >> 8 = 255 in each channel; Y 255 with U 255 gives 534 for blue,
  // hence the clamp.
  bgr[0] = Clamp255((298 * c + 516 * d + 128) >> 8);
  bgr[1] = Clamp255((298 * c - 100 * d - 208 * e + 128) >> 8);
  bgr[2] = Clamp255((298 * c + 409 * e + 128) >> 8);
}

inline uint8_t Luma(int r, int g, int b) {
  // Needs no clamp: the weights add up to 220, so white gives (56100 + 128) >> 8 = 219, plus 16 is
  // 235, and black gives 16.
  return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
// Chroma from the sums of two pixels.
inline uint8_t PairU(int sr, int sg, int sb) {
  // 32896 is 128 * 256 for the chroma midpoint plus 128 for rounding. The weights cancel out, so a
  // grey pair gives exactly 128; pure blue gives (28560 + 32896) >> 8 = 240 and pure yellow 16, so
  // the cast loses nothing.
  return static_cast<uint8_t>((56 * sb - 37 * sg - 19 * sr + 32896) >> 8);
}
inline uint8_t PairV(int sr, int sg, int sb) {
  return static_cast<uint8_t>((56 * sr - 47 * sg - 9 * sb + 32896) >> 8);
}
// Chroma from the sums of a 2 x 2 block.
inline uint8_t BlockU(int sr, int sg, int sb) {
  // Four pixels double the sums of a pair, so the offset doubles to 65792 and the shift grows to
  // 9; grey still gives 128.
  return static_cast<uint8_t>((56 * sb - 37 * sg - 19 * sr + 65792) >> 9);
}
inline uint8_t BlockV(int sr, int sg, int sb) {
  return static_cast<uint8_t>((56 * sr - 47 * sg - 9 * sb + 65792) >> 9);
}

// Byte positions inside a packed 4:2:2 pixel pair.
struct PackedOrder {
  // Members are offsets, not bytes in order: in kUYVY, u = 0 and y0 = 1 mean that U comes first.
  int y0, u, y1, v;
};
inline constexpr PackedOrder kYUY2{0, 1, 2, 3};
inline constexpr PackedOrder kUYVY{1, 0, 3, 2};
inline constexpr PackedOrder kYVYU{0, 3, 2, 1};

inline const uint8_t* RowAt(const uint8_t* plane, int row, int32_t pitch) {
  // Widened before the multiplication so that on 64-bit builds a large frame cannot overflow int.
  // A negative pitch walks backwards: row 2 at pitch -1280 lies 2560 bytes before plane.
  return plane + static_cast<ptrdiff_t>(row) * pitch;
}
inline uint8_t* RowAt(uint8_t* plane, int row, int32_t pitch) {
  return plane + static_cast<ptrdiff_t>(row) * pitch;
}

// Pixels [from, columns) of one row; `from` and `columns` are even where a
// YUV format is involved.

template <const PackedOrder& O, int B>
void PackedRowToRgb(const uint8_t* s, uint8_t* d, unsigned from, unsigned columns) {
  // An odd count of 5 would still write pixel 5 at x = 4, beyond the row, which is why columns
  // must be even.
  for (unsigned x = from; x < columns; x += 2) {
    const uint8_t* p = s + 2 * x;
    YuvToBgr(p[O.y0], p[O.u], p[O.v], d + B * x);
    YuvToBgr(p[O.y1], p[O.u], p[O.v], d + B * (x + 1));
  }
}

template <int B>
void PlanarRowToRgb(const uint8_t* y, const uint8_t* v, const uint8_t* u, uint8_t* d,
                    unsigned from, unsigned columns) {
  for (unsigned x = from; x < columns; x += 2) {
    YuvToBgr(y[x], u[x / 2], v[x / 2], d + B * x);
    YuvToBgr(y[x + 1], u[x / 2], v[x / 2], d + B * (x + 1));
  }
}

template <int B, const PackedOrder& O>
void RgbRowToPacked(const uint8_t* s, uint8_t* d, unsigned from, unsigned columns) {
  for (unsigned x = from; x < columns; x += 2) {
    const uint8_t* p0 = s + B * x;
    const uint8_t* p1 = p0 + B;
    uint8_t* q = d + 2 * x;
    q[O.y0] = Luma(p0[2], p0[1], p0[0]);
    q[O.y1] = Luma(p1[2], p1[1], p1[0]);
    // Sums rather than averages are passed on, so the only rounding is the one in PairU and PairV.
    const int sr = p0[2] + p1[2], sg = p0[1] + p1[1], sb = p0[0] + p1[0];
    q[O.u] = PairU(sr, sg, sb);
    q[O.v] = PairV(sr, sg, sb);
  }
}

template <int B>
void RgbRowToPlanar422(const uint8_t* s, uint8_t* y, uint8_t* v, uint8_t* u, unsigned from,
                       unsigned columns) {
  for (unsigned x = from; x < columns; x += 2) {
    const uint8_t* p0 = s + B * x;
    const uint8_t* p1 = p0 + B;
    y[x] = Luma(p0[2], p0[1], p0[0]);
    y[x + 1] = Luma(p1[2], p1[1], p1[0]);
    const int sr = p0[2] + p1[2], sg = p0[1] + p1[1], sb = p0[0] + p1[0];
    u[x / 2] = PairU(sr, sg, sb);
    v[x / 2] = PairV(sr, sg, sb);
  }
}

template <int B>
void RgbRowPairTo420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* v,
                     uint8_t* u, unsigned from, unsigned columns) {
  for (unsigned x = from; x < columns; x += 2) {
    const uint8_t* a = s0 + B * x;
    const uint8_t* b = s1 + B * x;
    y0[x] = Luma(a[2], a[1], a[0]);
    // Index B is the blue of the right-hand pixel, so B + 2 is its red.
    y0[x + 1] = Luma(a[B + 2], a[B + 1], a[B]);
    y1[x] = Luma(b[2], b[1], b[0]);
    y1[x + 1] = Luma(b[B + 2], b[B + 1], b[B]);
    const int sr = a[2] + a[B + 2] + b[2] + b[B + 2];
    const int sg = a[1] + a[B + 1] + b[1] + b[B + 1];
    const int sb = a[0] + a[B] + b[0] + b[B];
    u[x / 2] = BlockU(sr, sg, sb);
    v[x / 2] = BlockV(sr, sg, sb);
  }
}

template <int B>
void RgbRowToLuma(const uint8_t* s, uint8_t* y, unsigned from, unsigned columns) {
  for (unsigned x = from; x < columns; ++x) y[x] = Luma(s[B * x + 2], s[B * x + 1], s[B * x]);
}

// Byte reordering of packed pixel pairs: output byte i is input byte P[i].
template <int P0, int P1, int P2, int P3>
void ReorderRow(const uint8_t* s, uint8_t* d, unsigned from, unsigned columns) {
  for (unsigned x = from; x < columns; x += 2) {
    const uint8_t* p = s + 2 * x;
    uint8_t* q = d + 2 * x;
    // All four bytes are read before the first is written, so s and d may be the same row.
    const uint8_t b0 = p[P0], b1 = p[P1], b2 = p[P2], b3 = p[P3];
    q[0] = b0; q[1] = b1; q[2] = b2; q[3] = b3;
  }
}

template <const PackedOrder& O>
void PackedRowToPlanar(const uint8_t* s, uint8_t* y, uint8_t* v, uint8_t* u, unsigned from,
                       unsigned columns) {
  for (unsigned x = from; x < columns; x += 2) {
    const uint8_t* p = s + 2 * x;
    y[x] = p[O.y0];
    y[x + 1] = p[O.y1];
    u[x / 2] = p[O.u];
    v[x / 2] = p[O.v];
  }
}

template <const PackedOrder& O>
void PackedRowPairTo420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                        uint8_t* v, uint8_t* u, unsigned from, unsigned columns) {
  for (unsigned x = from; x < columns; x += 2) {
    const uint8_t* a = s0 + 2 * x;
    const uint8_t* b = s1 + 2 * x;
    y0[x] = a[O.y0];
    y0[x + 1] = a[O.y1];
    y1[x] = b[O.y0];
    y1[x + 1] = b[O.y1];
    // The sum is formed in int, so 255 + 254 does not wrap and gives 254.
    u[x / 2] = static_cast<uint8_t>((a[O.u] + b[O.u]) >> 1);
    v[x / 2] = static_cast<uint8_t>((a[O.v] + b[O.v]) >> 1);
  }
}

template <const PackedOrder& O>
void PackedRowToLuma(const uint8_t* s, uint8_t* y, unsigned from, unsigned columns) {
  for (unsigned x = from; x < columns; x += 2) {
    y[x] = s[2 * x + O.y0];
    y[x + 1] = s[2 * x + O.y1];
  }
}

template <const PackedOrder& O>
void PlanarRowToPacked(const uint8_t* y, const uint8_t* v, const uint8_t* u, uint8_t* d,
                       unsigned from, unsigned columns) {
  for (unsigned x = from; x < columns; x += 2) {
    uint8_t* q = d + 2 * x;
    q[O.y0] = y[x];
    q[O.y1] = y[x + 1];
    q[O.u] = u[x / 2];
    q[O.v] = v[x / 2];
  }
}

// Truncating average of two rows of samples.
inline void AverageRows(const uint8_t* a, const uint8_t* b, uint8_t* d, unsigned from,
                        unsigned count) {
  for (unsigned i = from; i < count; ++i) d[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
}

inline void Rgb24RowTo32(const uint8_t* s, uint8_t* d, unsigned from, unsigned columns) {
  for (unsigned x = from; x < columns; ++x) {
    d[4 * x] = s[3 * x];
    d[4 * x + 1] = s[3 * x + 1];
    d[4 * x + 2] = s[3 * x + 2];
    // If both rows began at the same address, this zero for pixel 0 would overwrite the blue of
    // pixel 1 before it is read, so the conversion cannot run in place.
    d[4 * x + 3] = 0;
  }
}

inline void Rgb32RowTo24(const uint8_t* s, uint8_t* d, unsigned from, unsigned columns) {
  for (unsigned x = from; x < columns; ++x) {
    d[3 * x] = s[4 * x];
    d[3 * x + 1] = s[4 * x + 1];
    d[3 * x + 2] = s[4 * x + 2];
  }
}

}  // namespace rows
