// Row converters between YUV layouts (copies, byte reorderings, chroma
// resampling) and between 24-bit and 32-bit RGB.

#include "RowConverters.h"
#include "RowVariants.h"

namespace {

using namespace rows;

// Copies one plane, in a single block when both pitches equal the row's bytes and row by row
// otherwise. A negative pitch becomes a huge size_t in the comparison, so bottom-up images take
// the row loop. There is no fence here: the calling converter issues one after its last plane.
template <class K>
void CopyRows(const uint8_t* s, uint8_t* d, size_t bytes, int rowCount, int32_t sp, int32_t dp) {
  if (sp == dp && static_cast<size_t>(sp) == bytes) {
    K::CopyRow(s, d, bytes * rowCount);
    return;
  }
  for (int r = 0; r < rowCount; ++r) K::CopyRow(RowAt(s, r, sp), RowAt(d, r, dp), bytes);
}

template <class K, int BytesPerPixel>
void CopyPacked(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
                int32_t sp, int32_t dp) {
  CopyRows<K>(src[0], dst[0], size_t{BytesPerPixel} * columns, rowCount, sp, dp);
  K::Fence();
}

// Plane by plane; plane 1 is V and plane 2 is U in every planar format, so
// this also converts between YV12 and I420.
template <class K, int ChromaRowShift>
void CopyPlanar(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
                int32_t sp, int32_t dp) {
  CopyRows<K>(src[0], dst[0], columns, rowCount, sp, dp);
  // Chroma rows have half the luma width and half the luma pitch. The shift is 1 for 4:2:0 and 0
  // for 4:2:2, so 720 x 480 copies 240 or 480 chroma rows of 360 bytes per plane.
  for (int p = 1; p <= 2; ++p) CopyRows<K>(src[p], dst[p], columns / 2, rowCount >> ChromaRowShift, sp / 2, dp / 2);
  K::Fence();
}

// Output byte i of each four-byte group is source byte Pi. With 1, 2, 3, 0 the group U Y V Y
// becomes Y V Y U.
template <class K, int P0, int P1, int P2, int P3>
void Reorder(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
             int32_t sp, int32_t dp) {
  const bool stream = K::CanStream(dst[0], dp);
  unsigned width = columns;
  int rows = rowCount;
  // The last two arguments are the bytes per pixel of source and destination. The width is held in
  // an unsigned local because the pixels of joined rows can exceed uint16_t: 720 x 480 would be
  // 345600.
  JoinRows(width, rows, sp, dp, 2, 2);
  for (int r = 0; r < rows; ++r)
    K::template ReorderRow<P0, P1, P2, P3>(RowAt(src[0], r, sp), RowAt(dst[0], r, dp), width, stream);
  // Streaming stores are weakly ordered on x86, so the fence has to follow the last row, before
  // the slice counts as finished.
  K::Fence();
}

// Takes the source rows in pairs: rows 0 and 1 produce chroma row 0, rows 2 and 3 chroma row 1. A
// slice must therefore start on an even row, or its pairs would straddle two chroma rows.
template <class K, const PackedOrder& O>
void PackedTo420(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
                 int32_t sp, int32_t dp) {
  const bool stream = K::CanStream(dst[0], dp);
  // The chroma pitch is derived from the pitch passed in, so when ConvertFields doubles dp, the
  // chroma rows step by two as well.
  const int32_t cp = dp / 2;
  int r = 0;
  for (; r + 1 < rowCount; r += 2)
    K::template PackedRowPairTo420<O>(RowAt(src[0], r, sp), RowAt(src[0], r + 1, sp), RowAt(dst[0], r, dp),
                                      RowAt(dst[0], r + 1, dp), RowAt(dst[1], r / 2, cp),
                                      RowAt(dst[2], r / 2, cp), columns, stream);
  // An odd last row has no partner and writes luma only. This happens with fields: 486 interlaced
  // rows in one slice make two passes of 243 rows.
  if (r < rowCount) K::template PackedRowToLuma<O>(RowAt(src[0], r, sp), RowAt(dst[0], r, dp), columns, stream);
  K::Fence();
}

// Both layouts keep one chroma row per picture row, so rows are independent here and need no
// pairing.
template <class K, const PackedOrder& O>
void PackedToPlanar422(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
                       int32_t sp, int32_t dp) {
  const bool stream = K::CanStream(dst[0], dp);
  const int32_t cp = dp / 2;
  for (int r = 0; r < rowCount; ++r)
    K::template PackedRowToPlanar<O>(RowAt(src[0], r, sp), RowAt(dst[0], r, dp), RowAt(dst[1], r, cp),
                                     RowAt(dst[2], r, cp), columns, stream);
  K::Fence();
}

template <class K, const PackedOrder& O, bool Source420>
void PlanarToPacked(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
                    int32_t sp, int32_t dp) {
  const bool stream = K::CanStream(dst[0], dp);
  // Here the planar side is the source, so the chroma pitch comes from sp, not from dp as in the
  // converters from packed formats.
  const int32_t cp = sp / 2;
  for (int r = 0; r < rowCount; ++r) {
    // A 4:2:0 source has fewer chroma rows than luma rows, so the row to read depends on r and on
    // the number of rows in this call. For 4:2:2 it is r itself. A negative result ends the loop,
    // leaving the remaining rows unwritten.
    const int c = Source420 ? ChromaRowOf420(r, rowCount) : r;
    if (c < 0) break;
    K::template PlanarRowToPacked<O>(RowAt(src[0], r, sp), RowAt(src[1], c, cp), RowAt(src[2], c, cp),
                                     RowAt(dst[0], r, dp), columns, stream);
  }
  K::Fence();
}

// Doubles the chroma rows by copying the one that ChromaRowOf420 selects for each output row; this
// function blends nothing itself.
template <class K>
void Planar420To422(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
                    int32_t sp, int32_t dp) {
  for (int r = 0; r < rowCount; ++r) {
    const int c = ChromaRowOf420(r, rowCount);
    if (c < 0) break;
    K::CopyRow(RowAt(src[0], r, sp), RowAt(dst[0], r, dp), columns);
    for (int p = 1; p <= 2; ++p) K::CopyRow(RowAt(src[p], c, sp / 2), RowAt(dst[p], r, dp / 2), columns / 2);
  }
  K::Fence();
}

template <class K>
void Planar422To420(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
                    int32_t sp, int32_t dp) {
  CopyRows<K>(src[0], dst[0], columns, rowCount, sp, dp);
  const int32_t scp = sp / 2, dcp = dp / 2;
  // Only the averaged chroma goes through the streaming choice, so both chroma planes have to
  // qualify; luma has already been copied by CopyRows.
  const bool stream = K::CanStream(dst[1], dcp) && K::CanStream(dst[2], dcp);
  // Each output chroma row averages source rows 2j and 2j + 1. With five rows, j runs over 0 and
  // 1, and the fifth row contributes luma only.
  for (int j = 0; 2 * j + 1 < rowCount; ++j)
    for (int p = 1; p <= 2; ++p)
      K::AverageRows(RowAt(src[p], 2 * j, scp), RowAt(src[p], 2 * j + 1, scp), RowAt(dst[p], j, dcp),
                     columns / 2, stream);
  K::Fence();
}

template <class K>
void Rgb24To32(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
               int32_t sp, int32_t dp) {
  const bool stream = K::CanStream(dst[0], dp);
  unsigned width = columns;
  int rows = rowCount;
  // Source and destination pixels differ in size, so the two byte counts differ: 3 in, 4 out.
  // Rgb32To24 passes them the other way round.
  JoinRows(width, rows, sp, dp, 3, 4);
  for (int r = 0; r < rows; ++r) K::Rgb24RowTo32(RowAt(src[0], r, sp), RowAt(dst[0], r, dp), width, stream);
  K::Fence();
}

template <class K>
void Rgb32To24(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
               int32_t sp, int32_t dp) {
  const bool stream = K::CanStream(dst[0], dp);
  unsigned width = columns;
  int rows = rowCount;
  JoinRows(width, rows, sp, dp, 4, 3);
  for (int r = 0; r < rows; ++r) K::Rgb32RowTo24(RowAt(src[0], r, sp), RowAt(dst[0], r, dp), width, stream);
  K::Fence();
}

template <class K, const PackedOrder& O>
RowConverter FromPacked(CodeFamily destination) {
  switch (destination) {
    case CodeFamily::Planar420: return PackedTo420<K, O>;
    case CodeFamily::Planar422: return PackedToPlanar422<K, O>;
    default: return nullptr;
  }
}

// Equal families are plain plane copies; otherwise the chroma rows are doubled or averaged. A null
// result means that this table has no converter for the pair, as for RGB destinations.
template <class K, bool Source420>
RowConverter FromPlanar(CodeFamily destination) {
  switch (destination) {
    case CodeFamily::YUY2: return PlanarToPacked<K, kYUY2, Source420>;
    case CodeFamily::UYVY: return PlanarToPacked<K, kUYVY, Source420>;
    case CodeFamily::YVYU: return PlanarToPacked<K, kYVYU, Source420>;
    case CodeFamily::Planar420: return Source420 ? CopyPlanar<K, 1> : Planar422To420<K>;
    case CodeFamily::Planar422: return Source420 ? Planar420To422<K> : CopyPlanar<K, 0>;
    default: return nullptr;
  }
}

// Picks a converter by format family with the row kernels fixed as a template argument, so the
// choice is made once here and not again for each row.
template <class K>
RowConverter ForVariant(CodeFamily source, CodeFamily destination) {
  using F = CodeFamily;
  const bool packedSource = source == F::YUY2 || source == F::UYVY || source == F::YVYU;
  const bool packedDestination = destination == F::YUY2 || destination == F::UYVY || destination == F::YVYU;
  if (packedSource && packedDestination) {
    if (source == destination) return CopyPacked<K, 2>;
    if (source == F::UYVY && destination == F::YVYU) return Reorder<K, 1, 2, 3, 0>;
    if (source == F::YVYU && destination == F::UYVY) return Reorder<K, 3, 0, 1, 2>;
    // Swapping the bytes of each pair converts UYVY to YUY2 and back, so one instantiation serves
    // both directions. The UYVY and YVYU pairs must be tested first, since they would match this
    // condition too.
    if (source == F::UYVY || destination == F::UYVY) return Reorder<K, 1, 0, 3, 2>;
    return Reorder<K, 0, 3, 2, 1>;  // between YUY2 and YVYU
  }
  switch (source) {
    case F::YUY2: return FromPacked<K, kYUY2>(destination);
    case F::UYVY: return FromPacked<K, kUYVY>(destination);
    case F::YVYU: return FromPacked<K, kYVYU>(destination);
    case F::Planar420: return FromPlanar<K, true>(destination);
    case F::Planar422: return FromPlanar<K, false>(destination);
    case F::RGB32: return destination == F::RGB32 ? CopyPacked<K, 4> : destination == F::RGB24 ? Rgb32To24<K> : nullptr;
    case F::RGB24: return destination == F::RGB24 ? CopyPacked<K, 3> : destination == F::RGB32 ? Rgb24To32<K> : nullptr;
    default: return nullptr;
  }
}

}  // namespace

// Kernel values without a case of their own fall back to the plain rows.
RowConverter LayoutRowConverter(ColourCode source, ColourCode destination, RowKernels kernels) {
  switch (kernels) {
    case RowKernels::Avx512VbmiVnni: return ForVariant<Avx512VbmiVnniRows>(FamilyOf(source), FamilyOf(destination));
    case RowKernels::Avx512: return ForVariant<Avx512Rows>(FamilyOf(source), FamilyOf(destination));
    case RowKernels::Avx2: return ForVariant<Avx2Rows>(FamilyOf(source), FamilyOf(destination));
    case RowKernels::Ssse3: return ForVariant<Ssse3Rows>(FamilyOf(source), FamilyOf(destination));
    case RowKernels::Sse2: return ForVariant<Sse2Rows>(FamilyOf(source), FamilyOf(destination));
    default: return ForVariant<PlainRows>(FamilyOf(source), FamilyOf(destination));
  }
}
