/*
 * Fits the native size, reshaped by a forced aspect, into the area and centres it, then scales it
 * about that centre and shifts it by the offset.
 */
#include "VideoRect.h"

#include <cmath>

std::int32_t RoundHalfEven(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

TVideoRect ComputeVideoRect(const TVideoGeometry& g, std::int32_t nativeW, std::int32_t nativeH, std::int32_t areaW,
                            std::int32_t areaH) {
  if (areaW == 0 || areaH == 0 || nativeW <= 0 || nativeH <= 0) return {};
  double zx = g.ZoomX / 100.0;
  const double zy = g.ZoomY / 100.0;
  // Unless the aspect is negative, ZoomY serves both axes and ZoomX is ignored.
  if (g.AspectW >= 0 && g.AspectH >= 0) zx = zy;
  const std::int32_t width = nativeW;
  std::int32_t height = nativeH;
  if (g.AspectW > 0 && g.AspectH > 0) height = RoundHalfEven(static_cast<double>(width) * g.AspectH / g.AspectW);
  if (height <= 0) return {};

  const double rw = static_cast<double>(width) / areaW;
  const double rh = static_cast<double>(height) / areaH;
  const bool byHeight = g.AspectW == 0 && g.AspectH == 1;
  const bool byWidth = g.AspectW == 1 && g.AspectH == 0;
  std::int32_t left, top, w, h;
  // The side with the larger ratio fills the area: 1920x1080 in 800x600 gives 2.4 against 1.8, so
  // 800x450 with top at 75.
  if ((rw >= rh && !byHeight) || byWidth) {
    w = areaW;
    h = RoundHalfEven(height / rw);
    left = 0;
    top = (areaH - h) / 2;
  } else {
    h = areaH;
    w = RoundHalfEven(width / rh);
    top = 0;
    left = (areaW - w) / 2;
  }
  const std::int32_t zw = RoundHalfEven(w * zx);
  const std::int32_t zh = RoundHalfEven(h * zy);
  // Half the growth goes to each side: a width of 800 at 150 percent becomes 1200, so left moves
  // by -200.
  left = left - (zw - w) / 2 + g.OffsetX;
  top = top - (zh - h) / 2 + g.OffsetY;
  return {left, top, left + zw, top + zh};
}
