#include "RowConverters.h"

#include <cpuid.h>

CodeFamily FamilyOf(ColourCode code) {
  switch (code) {
    case ColourCode::YUY2:
    case ColourCode::YUYV: return CodeFamily::YUY2;
    case ColourCode::UYVY: return CodeFamily::UYVY;
    case ColourCode::YVYU: return CodeFamily::YVYU;
    case ColourCode::YV12:
    case ColourCode::I420:
    case ColourCode::IYUV: return CodeFamily::Planar420;
    case ColourCode::Planar422: return CodeFamily::Planar422;
    case ColourCode::RGB32: return CodeFamily::RGB32;
    case ColourCode::RGB24: return CodeFamily::RGB24;
  }
  return CodeFamily::Other;
}

RowKernels DetectRowKernels() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(d & (1u << 26))) return RowKernels::Plain;
  const bool osSavesYmm = [c] {
    if (!(c & (1u << 27)) || !(c & (1u << 28))) return false;  // OSXSAVE, AVX
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 6u) == 6u;  // XMM and YMM state
  }();
  if (!(c & (1u << 9))) return RowKernels::Sse2;  // SSSE3
  if (osSavesYmm && __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 5))) return RowKernels::Avx2;
  return RowKernels::Ssse3;
}

RowConverter ChooseRowConverter(ColourCode source, ColourCode destination, RowKernels kernels) {
  if (FamilyOf(source) == CodeFamily::Other || FamilyOf(destination) == CodeFamily::Other) return nullptr;
  if (RowConverter c = YuvToRgbRowConverter(source, destination, kernels)) return c;
  if (RowConverter c = RgbToYuvRowConverter(source, destination, kernels)) return c;
  return LayoutRowConverter(source, destination, kernels);
}
