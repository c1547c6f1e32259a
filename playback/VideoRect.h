// Where the picture goes inside the video area: the native size, a forced
// aspect, a zoom about the centre and an offset. Portable.
#pragma once

#include <cstdint>

struct TVideoGeometry {
  std::int32_t OffsetX = 0, OffsetY = 0;
  std::int32_t ZoomX = 100, ZoomY = 100; // percent
  // 0, 0 as is; both positive w:h; 1, 0 fit to the width; 0, 1 fit to the
  // height; -1, -1 free (the zooms are independent).
  std::int32_t AspectW = 0, AspectH = 0;
};

struct TVideoRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::int32_t Width() const { return Right - Left; }
  std::int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TVideoRect&, const TVideoRect&) = default;
};

// Nearest integer, ties to even.
std::int32_t RoundHalfEven(double value);

// The picture's rectangle in an area of areaW x areaH; empty when the area
// or the native size is empty.
TVideoRect ComputeVideoRect(const TVideoGeometry& geometry, std::int32_t nativeW, std::int32_t nativeH,
                            std::int32_t areaW, std::int32_t areaH);
