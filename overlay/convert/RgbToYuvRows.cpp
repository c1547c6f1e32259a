// Row converters from 32-bit and 24-bit RGB to packed 4:2:2, planar 4:2:0 and
// planar 4:2:2 YUV.

#include "RowConverters.h"
#include "RowVariants.h"

namespace {

using namespace rows;

// B is the source's bytes per pixel and O the byte order of the output. K supplies the row loop,
// so this walk does not depend on the instruction set.
template <class K, int B, const PackedOrder& O>
void RgbToPacked(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
                 int32_t sp, int32_t dp) {
  // Held in 32 bits because JoinRows may multiply it by the row count: 1920 columns by 1080 rows
  // become 2073600, which the 16-bit parameter could not hold.
  unsigned width = columns;
  int rows = rowCount;
  JoinRows(width, rows, sp, dp, B, 2);
  for (int r = 0; r < rows; ++r)
    K::template RgbRowToPacked<B, O>(RowAt(src[0], r, sp), RowAt(dst[0], r, dp), width);
}

template <class K, int B>
void RgbToPlanar422(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
                    int32_t sp, int32_t dp) {
  // The V and U planes, dst[1] and dst[2], step by half the luma pitch but once per row, since
  // 4:2:2 keeps every chroma row; with dp 1920, row 3 starts 2880 bytes into each.
  const int32_t cp = dp / 2;
  for (int r = 0; r < rowCount; ++r)
    K::template RgbRowToPlanar422<B>(RowAt(src[0], r, sp), RowAt(dst[0], r, dp), RowAt(dst[1], r, cp),
                                     RowAt(dst[2], r, cp), columns);
}

// Row pairs give one chroma row; an unpaired last row (interlaced path only)
// gets its luma alone, since its chroma row may belong to the next slice.
template <class K, int B>
void RgbTo420(const uint8_t* const* src, uint8_t* const* dst, uint16_t columns, uint16_t rowCount,
              int32_t sp, int32_t dp) {
  const int32_t cp = dp / 2;
  int r = 0;
  // With 5 rows the pairs 0-1 and 2-3 write chroma rows 0 and 1, and r leaves the loop at 4 for
  // the luma-only step.
  for (; r + 1 < rowCount; r += 2)
    K::template RgbRowPairTo420<B>(RowAt(src[0], r, sp), RowAt(src[0], r + 1, sp), RowAt(dst[0], r, dp),
                                   RowAt(dst[0], r + 1, dp), RowAt(dst[1], r / 2, cp),
                                   RowAt(dst[2], r / 2, cp), columns);
  if (r < rowCount) K::template RgbRowToLuma<B>(RowAt(src[0], r, sp), RowAt(dst[0], r, dp), columns);
}

// An RGB destination gives null, which lets ChooseRowConverter go on to LayoutRowConverter.
template <class K, int B>
RowConverter ForSource(CodeFamily destination) {
  switch (destination) {
    case CodeFamily::YUY2: return RgbToPacked<K, B, kYUY2>;
    case CodeFamily::UYVY: return RgbToPacked<K, B, kUYVY>;
    case CodeFamily::YVYU: return RgbToPacked<K, B, kYVYU>;
    case CodeFamily::Planar420: return RgbTo420<K, B>;
    case CodeFamily::Planar422: return RgbToPlanar422<K, B>;
    default: return nullptr;
  }
}

// The pixel size becomes a template argument here, so the loops need no test for it at run time.
template <class K>
RowConverter ForVariant(CodeFamily source, CodeFamily destination) {
  if (source == CodeFamily::RGB32) return ForSource<K, 4>(destination);
  if (source == CodeFamily::RGB24) return ForSource<K, 3>(destination);
  return nullptr;
}

}  // namespace

// Does not check the processor: the caller must pass a value the machine runs, such as the one
// DetectRowKernels returns.
RowConverter RgbToYuvRowConverter(ColourCode source, ColourCode destination, RowKernels kernels) {
  switch (kernels) {
    case RowKernels::Avx512VbmiVnni: return ForVariant<Avx512VbmiVnniRows>(FamilyOf(source), FamilyOf(destination));
    case RowKernels::Avx512: return ForVariant<Avx512Rows>(FamilyOf(source), FamilyOf(destination));
    case RowKernels::Avx2: return ForVariant<Avx2Rows>(FamilyOf(source), FamilyOf(destination));
    case RowKernels::Ssse3: return ForVariant<Ssse3Rows>(FamilyOf(source), FamilyOf(destination));
    case RowKernels::Sse2: return ForVariant<Sse2Rows>(FamilyOf(source), FamilyOf(destination));
    default: return ForVariant<PlainRows>(FamilyOf(source), FamilyOf(destination));
  }
}
