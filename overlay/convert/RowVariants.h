#pragma once
// The variants of every row converter. A row converter is written once as a
// template over one of these: the plain variant runs the scalar loops, the
// SSE2 variant the vector loops, the SSSE3, AVX2 and AVX-512 variants their
// own loops where they have them and the next narrower ones elsewhere; all
// visit rows and planes alike.

#include <emmintrin.h>

#include <cstring>

#include "RowArithmetic.h"
#include "Avx2Rows.h"
#include "Avx512Rows.h"
#include "Avx512VbmiRows.h"
#include "Sse2Rows.h"
#include "Ssse3Rows.h"

namespace rows {

struct PlainRows {
  static bool CanStream(const uint8_t*, int32_t) { return false; }
  static void Fence() {}
  static void CopyRow(const uint8_t* s, uint8_t* d, size_t bytes) { std::memcpy(d, s, bytes); }

  template <const PackedOrder& O, int B>
  static void PackedRowToRgb(const uint8_t* s, uint8_t* d, unsigned columns, bool) {
    rows::PackedRowToRgb<O, B>(s, d, 0, columns);
  }
  template <int B>
  static void PlanarRowToRgb(const uint8_t* y, const uint8_t* v, const uint8_t* u, uint8_t* d,
                             unsigned columns, bool) {
    rows::PlanarRowToRgb<B>(y, v, u, d, 0, columns);
  }
  template <int B>
  static void PlanarRowPairToRgb(const uint8_t* y0, const uint8_t* y1, const uint8_t* v, const uint8_t* u,
                                 uint8_t* d0, uint8_t* d1, unsigned columns, bool) {
    rows::PlanarRowToRgb<B>(y0, v, u, d0, 0, columns);
    rows::PlanarRowToRgb<B>(y1, v, u, d1, 0, columns);
  }
  template <int B, const PackedOrder& O>
  static void RgbRowToPacked(const uint8_t* s, uint8_t* d, unsigned columns) {
    rows::RgbRowToPacked<B, O>(s, d, 0, columns);
  }
  template <int B>
  static void RgbRowToPlanar422(const uint8_t* s, uint8_t* y, uint8_t* v, uint8_t* u, unsigned columns) {
    rows::RgbRowToPlanar422<B>(s, y, v, u, 0, columns);
  }
  template <int B>
  static void RgbRowPairTo420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                              uint8_t* v, uint8_t* u, unsigned columns) {
    rows::RgbRowPairTo420<B>(s0, s1, y0, y1, v, u, 0, columns);
  }
  template <int B>
  static void RgbRowToLuma(const uint8_t* s, uint8_t* y, unsigned columns) {
    rows::RgbRowToLuma<B>(s, y, 0, columns);
  }
  template <int P0, int P1, int P2, int P3>
  static void ReorderRow(const uint8_t* s, uint8_t* d, unsigned columns, bool) {
    rows::ReorderRow<P0, P1, P2, P3>(s, d, 0, columns);
  }
  template <const PackedOrder& O>
  static void PackedRowToPlanar(const uint8_t* s, uint8_t* y, uint8_t* v, uint8_t* u,
                                unsigned columns, bool) {
    rows::PackedRowToPlanar<O>(s, y, v, u, 0, columns);
  }
  template <const PackedOrder& O>
  static void PackedRowPairTo420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                                 uint8_t* v, uint8_t* u, unsigned columns, bool) {
    rows::PackedRowPairTo420<O>(s0, s1, y0, y1, v, u, 0, columns);
  }
  template <const PackedOrder& O>
  static void PackedRowToLuma(const uint8_t* s, uint8_t* y, unsigned columns, bool) {
    rows::PackedRowToLuma<O>(s, y, 0, columns);
  }
  template <const PackedOrder& O>
  static void PlanarRowToPacked(const uint8_t* y, const uint8_t* v, const uint8_t* u, uint8_t* d,
                                unsigned columns, bool) {
    rows::PlanarRowToPacked<O>(y, v, u, d, 0, columns);
  }
  static void AverageRows(const uint8_t* a, const uint8_t* b, uint8_t* d, unsigned count, bool) {
    rows::AverageRows(a, b, d, 0, count);
  }
  static void Rgb24RowTo32(const uint8_t* s, uint8_t* d, unsigned columns, bool) {
    rows::Rgb24RowTo32(s, d, 0, columns);
  }
  static void Rgb32RowTo24(const uint8_t* s, uint8_t* d, unsigned columns, bool) {
    rows::Rgb32RowTo24(s, d, 0, columns);
  }
};

struct Sse2Rows {
  // Streaming stores need every group store 16-byte aligned.
  static bool CanStream(const uint8_t* row, int32_t pitch) {
    return (reinterpret_cast<uintptr_t>(row) & 15) == 0 && (pitch & 15) == 0;
  }
  // Makes streaming stores visible before the slice is reported done.
  static void Fence() { _mm_sfence(); }
  static void CopyRow(const uint8_t* s, uint8_t* d, size_t bytes) { sse2::CopyRow(s, d, bytes); }

  template <const PackedOrder& O, int B>
  static void PackedRowToRgb(const uint8_t* s, uint8_t* d, unsigned columns, bool stream) {
    sse2::PackedRowToRgb<O, B>(s, d, columns, stream);
  }
  template <int B>
  static void PlanarRowToRgb(const uint8_t* y, const uint8_t* v, const uint8_t* u, uint8_t* d,
                             unsigned columns, bool stream) {
    sse2::PlanarRowToRgb<B>(y, v, u, d, columns, stream);
  }
  template <int B>
  static void PlanarRowPairToRgb(const uint8_t* y0, const uint8_t* y1, const uint8_t* v, const uint8_t* u,
                                 uint8_t* d0, uint8_t* d1, unsigned columns, bool stream) {
    sse2::PlanarRowPairToRgb<B>(y0, y1, v, u, d0, d1, columns, stream);
  }
  template <int B, const PackedOrder& O>
  static void RgbRowToPacked(const uint8_t* s, uint8_t* d, unsigned columns) {
    sse2::RgbRowToPacked<B, O>(s, d, columns);
  }
  template <int B>
  static void RgbRowToPlanar422(const uint8_t* s, uint8_t* y, uint8_t* v, uint8_t* u, unsigned columns) {
    sse2::RgbRowToPlanar422<B>(s, y, v, u, columns);
  }
  template <int B>
  static void RgbRowPairTo420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                              uint8_t* v, uint8_t* u, unsigned columns) {
    sse2::RgbRowPairTo420<B>(s0, s1, y0, y1, v, u, columns);
  }
  template <int B>
  static void RgbRowToLuma(const uint8_t* s, uint8_t* y, unsigned columns) {
    sse2::RgbRowToLuma<B>(s, y, columns);
  }
  template <int P0, int P1, int P2, int P3>
  static void ReorderRow(const uint8_t* s, uint8_t* d, unsigned columns, bool stream) {
    sse2::ReorderRow<P0, P1, P2, P3>(s, d, columns, stream);
  }
  template <const PackedOrder& O>
  static void PackedRowToPlanar(const uint8_t* s, uint8_t* y, uint8_t* v, uint8_t* u,
                                unsigned columns, bool stream) {
    sse2::PackedRowToPlanar<O>(s, y, v, u, columns, stream);
  }
  template <const PackedOrder& O>
  static void PackedRowPairTo420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                                 uint8_t* v, uint8_t* u, unsigned columns, bool stream) {
    sse2::PackedRowPairTo420<O>(s0, s1, y0, y1, v, u, columns, stream);
  }
  template <const PackedOrder& O>
  static void PackedRowToLuma(const uint8_t* s, uint8_t* y, unsigned columns, bool stream) {
    sse2::PackedRowToLuma<O>(s, y, columns, stream);
  }
  template <const PackedOrder& O>
  static void PlanarRowToPacked(const uint8_t* y, const uint8_t* v, const uint8_t* u, uint8_t* d,
                                unsigned columns, bool stream) {
    sse2::PlanarRowToPacked<O>(y, v, u, d, columns, stream);
  }
  static void AverageRows(const uint8_t* a, const uint8_t* b, uint8_t* d, unsigned count, bool stream) {
    sse2::AverageRows(a, b, d, count, stream);
  }
  static void Rgb24RowTo32(const uint8_t* s, uint8_t* d, unsigned columns, bool stream) {
    sse2::Rgb24RowTo32(s, d, columns, stream);
  }
  static void Rgb32RowTo24(const uint8_t* s, uint8_t* d, unsigned columns, bool stream) {
    sse2::Rgb32RowTo24(s, d, columns, stream);
  }
};

struct Ssse3Rows : Sse2Rows {
  template <const PackedOrder& O, int B>
  static void PackedRowToRgb(const uint8_t* s, uint8_t* d, unsigned columns, bool stream) {
    if constexpr (B == 4)
      ssse3::PackedRowToRgb32<O>(s, d, columns, stream);
    else
      sse2::PackedRowToRgb<O, B>(s, d, columns, stream);
  }
  static void Rgb24RowTo32(const uint8_t* s, uint8_t* d, unsigned columns, bool stream) {
    ssse3::Rgb24RowTo32(s, d, columns, stream);
  }
  static void Rgb32RowTo24(const uint8_t* s, uint8_t* d, unsigned columns, bool stream) {
    ssse3::Rgb32RowTo24(s, d, columns, stream);
  }
};

// The AVX2 and AVX-512 variants: the loops of L for 32-bit RGB, the SSE2
// ones for 24-bit RGB to and from YUV, SSSE3's and SSE2's elsewhere. They
// write with ordinary stores: on the processors that run them, streaming
// stores measured slower at every frame size, most where the frame stays in
// the caches for the drawing and the conversion back.
template <class L>
struct WideRows : Ssse3Rows {
  static bool CanStream(const uint8_t*, int32_t) { return false; }

  template <const PackedOrder& O, int B>
  static void PackedRowToRgb(const uint8_t* s, uint8_t* d, unsigned columns, bool stream) {
    if constexpr (B == 4)
      L::template PackedRowToRgb32<O>(s, d, columns);
    else
      sse2::PackedRowToRgb<O, B>(s, d, columns, stream);
  }
  template <int B>
  static void PlanarRowToRgb(const uint8_t* y, const uint8_t* v, const uint8_t* u, uint8_t* d,
                             unsigned columns, bool stream) {
    if constexpr (B == 4)
      L::PlanarRowToRgb32(y, v, u, d, columns);
    else
      sse2::PlanarRowToRgb<B>(y, v, u, d, columns, stream);
  }
  template <int B>
  static void PlanarRowPairToRgb(const uint8_t* y0, const uint8_t* y1, const uint8_t* v, const uint8_t* u,
                                 uint8_t* d0, uint8_t* d1, unsigned columns, bool stream) {
    if constexpr (B == 4)
      L::PlanarRowPairToRgb32(y0, y1, v, u, d0, d1, columns);
    else
      sse2::PlanarRowPairToRgb<B>(y0, y1, v, u, d0, d1, columns, stream);
  }
  template <int B, const PackedOrder& O>
  static void RgbRowToPacked(const uint8_t* s, uint8_t* d, unsigned columns) {
    if constexpr (B == 4)
      L::template Rgb32RowToPacked<O>(s, d, columns);
    else
      sse2::RgbRowToPacked<B, O>(s, d, columns);
  }
  template <int B>
  static void RgbRowPairTo420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                              uint8_t* v, uint8_t* u, unsigned columns) {
    if constexpr (B == 4)
      L::Rgb32RowPairTo420(s0, s1, y0, y1, v, u, columns);
    else
      sse2::RgbRowPairTo420<B>(s0, s1, y0, y1, v, u, columns);
  }
  static void Rgb24RowTo32(const uint8_t* s, uint8_t* d, unsigned columns, bool) { L::Rgb24RowTo32(s, d, columns); }
  static void Rgb32RowTo24(const uint8_t* s, uint8_t* d, unsigned columns, bool) { L::Rgb32RowTo24(s, d, columns); }
};

using Avx2Rows = WideRows<avx2::Loops>;
using Avx512Rows = WideRows<avx512::Loops>;
using Avx512VbmiVnniRows = WideRows<avx512vbmi::Loops>;

// Rows that follow each other without a gap in both frames (each pitch the
// row's own bytes) are converted as one row of all their pixels: fewer calls,
// and no remainder per row. Bottom-up frames keep their rows.
inline void JoinRows(unsigned& columns, int& rows, int32_t sourcePitch, int32_t destinationPitch,
                     int sourceBytesPerPixel, int destinationBytesPerPixel) {
  if (sourcePitch == static_cast<int64_t>(sourceBytesPerPixel) * columns &&
      destinationPitch == static_cast<int64_t>(destinationBytesPerPixel) * columns) {
    columns *= static_cast<unsigned>(rows);
    rows = rows > 0 ? 1 : 0;
  }
}

// Chroma row of 4:2:0 source row r in a call of `rows` rows: rows are taken in
// pairs; an unpaired last row (an odd count, only on the interlaced path)
// borrows the chroma row of the pair before it, since its own chroma row may
// lie outside the slice. -1: a lone row without a pair, left untouched.
inline int ChromaRowOf420(int r, int rows) {
  if ((rows & 1) && r == rows - 1) return r == 0 ? -1 : r / 2 - 1;
  return r / 2;
}

}  // namespace rows
