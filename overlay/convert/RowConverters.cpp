/*
 * Maps colour codes and processor features to a row converter: FamilyOf folds equivalent codes
 * together, DetectRowKernels picks the instruction set, and ChooseRowConverter asks the three
 * converter families in turn for a function.
 */
#include "RowConverters.h"

#include "CPUID.h"

CodeFamily FamilyOf(ColourCode code) {
  switch (code) {
    case ColourCode::YUY2:
    case ColourCode::YUYV: return CodeFamily::YUY2;
    case ColourCode::UYVY: return CodeFamily::UYVY;
    case ColourCode::YVYU: return CodeFamily::YVYU;
    case ColourCode::YV12:
    case ColourCode::I420:
    // YV12 and I420 can share a family because row converters get separate V and U pointers,
    // whichever plane is stored first.
    case ColourCode::IYUV: return CodeFamily::Planar420;
    case ColourCode::Planar422: return CodeFamily::Planar422;
    case ColourCode::RGB32: return CodeFamily::RGB32;
    case ColourCode::RGB24: return CodeFamily::RGB24;
  }
  // Reached only by a number that is none of the enumerators, such as 0 or 11 cast to ColourCode.
  return CodeFamily::Other;
}

RowKernels DetectRowKernels() {
  const TCpuFeatures f = ReadCpuFeatures();
  if (!f.SSE2) return RowKernels::Plain;
  if (!f.SSSE3) return RowKernels::Sse2;
  if (!f.AVX2) return RowKernels::Ssse3;
  if (!f.AVX512) return RowKernels::Avx2;
  // Both extensions are needed; a processor with just one of them gets the ordinary AVX-512 loops.
  return f.AVX512VBMI && f.AVX512VNNI ? RowKernels::Avx512VbmiVnni : RowKernels::Avx512;
}

const char* RowKernelsName(RowKernels kernels) {
  switch (kernels) {
    case RowKernels::Sse2: return "SSE2";
    case RowKernels::Ssse3: return "SSSE3";
    case RowKernels::Avx2: return "AVX2";
    case RowKernels::Avx512: return "AVX-512";
    case RowKernels::Avx512VbmiVnni: return "AVX-512 VBMI VNNI";
    default: return "plain";
  }
}

RowConverter ChooseRowConverter(ColourCode source, ColourCode destination, RowKernels kernels) {
  if (FamilyOf(source) == CodeFamily::Other || FamilyOf(destination) == CodeFamily::Other) return nullptr;
  if (RowConverter c = YuvToRgbRowConverter(source, destination, kernels)) return c;
  if (RowConverter c = RgbToYuvRowConverter(source, destination, kernels)) return c;
  return LayoutRowConverter(source, destination, kernels);
}
