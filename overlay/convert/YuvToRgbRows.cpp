// Row converters from packed 4:2:2, planar 4:2:0 and planar 4:2:2 YUV to
// 32-bit and 24-bit RGB.

#include "RowConverters.h"
#include "RowVariants.h"

namespace {

using namespace rows;

// The kernel set K, byte order O and destination pixel size B are all template arguments, so the
// row loop makes no format decision at run time.
template <class K, const PackedOrder& O, int B>
void PackedToRgb(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
                 int32_t sp, int32_t dp) {
  // Decided once from the first destination row and the pitch, then applied to every row of the
  // call.
  const bool stream = K::CanStream(dst[0], dp);
  unsigned width = columns;
  int rows = rowCount;
  // Given 2 source and B destination bytes per pixel; the loop must use width and rows from here
  // on, not columns and rowCount.
  JoinRows(width, rows, sp, dp, 2, B);
  for (int r = 0; r < rows; ++r)
    K::template PackedRowToRgb<O, B>(RowAt(src[0], r, sp), RowAt(dst[0], r, dp), width, stream);
  // Non-temporal stores are weakly ordered, so the fence follows the last row, before the caller
  // gets the pixels.
  K::Fence();
}

template <class K, int B>
void Planar420ToRgb(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
                    int32_t sp, int32_t dp) {
  const bool stream = K::CanStream(dst[0], dp);
  // Chroma pitch is derived, not passed: a luma pitch of 640 gives 320, and -640 gives -320.
  const int32_t cp = sp / 2;
  int r = 0;
  // Two luma rows share chroma row r / 2. With rowCount 5 the pairs are 0-1 and 2-3, and r leaves
  // the loop as 4.
  for (; r + 1 < rowCount; r += 2)
    K::template PlanarRowPairToRgb<B>(RowAt(src[0], r, sp), RowAt(src[0], r + 1, sp), RowAt(src[1], r / 2, cp),
                                      RowAt(src[2], r / 2, cp), RowAt(dst[0], r, dp), RowAt(dst[0], r + 1, dp),
                                      columns, stream);
  // Reached only for an odd rowCount. A negative chroma index leaves the last destination row
  // unwritten.
  if (r < rowCount) {
    const int c = ChromaRowOf420(r, rowCount);
    if (c >= 0)
      K::template PlanarRowToRgb<B>(RowAt(src[0], r, sp), RowAt(src[1], c, cp), RowAt(src[2], c, cp),
                                    RowAt(dst[0], r, dp), columns, stream);
  }
  K::Fence();
}

template <class K, int B>
void Planar422ToRgb(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
                    int32_t sp, int32_t dp) {
  const bool stream = K::CanStream(dst[0], dp);
  const int32_t cp = sp / 2;
  // Chroma is halved only horizontally here, so luma row r takes chroma row r.
  for (int r = 0; r < rowCount; ++r)
    K::template PlanarRowToRgb<B>(RowAt(src[0], r, sp), RowAt(src[1], r, cp), RowAt(src[2], r, cp),
                                  RowAt(dst[0], r, dp), columns, stream);
  K::Fence();
}

// Null for a source family without a converter here.
template <class K, int B>
RowConverter ForDestination(CodeFamily source) {
  switch (source) {
    case CodeFamily::YUY2: return PackedToRgb<K, kYUY2, B>;
    case CodeFamily::UYVY: return PackedToRgb<K, kUYVY, B>;
    case CodeFamily::YVYU: return PackedToRgb<K, kYVYU, B>;
    case CodeFamily::Planar420: return Planar420ToRgb<K, B>;
    case CodeFamily::Planar422: return Planar422ToRgb<K, B>;
    default: return nullptr;
  }
}

// B is bytes per destination pixel; a destination other than RGB32 or RGB24 yields null.
template <class K>
RowConverter ForVariant(CodeFamily source, CodeFamily destination) {
  if (destination == CodeFamily::RGB32) return ForDestination<K, 4>(source);
  if (destination == CodeFamily::RGB24) return ForDestination<K, 3>(source);
  return nullptr;
}

}  // namespace

// The processor is not checked here, so the caller must pass kernels it can run, and must test the
// result for null.
RowConverter YuvToRgbRowConverter(ColourCode source, ColourCode destination, RowKernels kernels) {
  switch (kernels) {
    case RowKernels::Avx512VbmiVnni: return ForVariant<Avx512VbmiVnniRows>(FamilyOf(source), FamilyOf(destination));
    case RowKernels::Avx512: return ForVariant<Avx512Rows>(FamilyOf(source), FamilyOf(destination));
    case RowKernels::Avx2: return ForVariant<Avx2Rows>(FamilyOf(source), FamilyOf(destination));
    case RowKernels::Ssse3: return ForVariant<Ssse3Rows>(FamilyOf(source), FamilyOf(destination));
    case RowKernels::Sse2: return ForVariant<Sse2Rows>(FamilyOf(source), FamilyOf(destination));
    default: return ForVariant<PlainRows>(FamilyOf(source), FamilyOf(destination));
  }
}
