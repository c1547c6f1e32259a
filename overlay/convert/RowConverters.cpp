#include "RowConverters.h"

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

RowConverter ChooseRowConverter(ColourCode source, ColourCode destination, bool simd) {
  if (FamilyOf(source) == CodeFamily::Other || FamilyOf(destination) == CodeFamily::Other) return nullptr;
  if (RowConverter c = YuvToRgbRowConverter(source, destination, simd)) return c;
  if (RowConverter c = RgbToYuvRowConverter(source, destination, simd)) return c;
  return LayoutRowConverter(source, destination, simd);
}
