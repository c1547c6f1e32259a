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
    case ColourCode::IYUV: return CodeFamily::Planar420;
    case ColourCode::Planar422: return CodeFamily::Planar422;
    case ColourCode::RGB32: return CodeFamily::RGB32;
    case ColourCode::RGB24: return CodeFamily::RGB24;
  }
  return CodeFamily::Other;
}

RowKernels DetectRowKernels() {
  const TCpuFeatures f = ReadCpuFeatures();
  if (!f.SSE2) return RowKernels::Plain;
  if (!f.SSSE3) return RowKernels::Sse2;
  return f.AVX2 ? RowKernels::Avx2 : RowKernels::Ssse3;
}

RowConverter ChooseRowConverter(ColourCode source, ColourCode destination, RowKernels kernels) {
  if (FamilyOf(source) == CodeFamily::Other || FamilyOf(destination) == CodeFamily::Other) return nullptr;
  if (RowConverter c = YuvToRgbRowConverter(source, destination, kernels)) return c;
  if (RowConverter c = RgbToYuvRowConverter(source, destination, kernels)) return c;
  return LayoutRowConverter(source, destination, kernels);
}
