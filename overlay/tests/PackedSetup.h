// A whole-frame YUY2 to RGB32 conversion of the given size.
#pragma once

#include "PixelFormatConverter.h"

inline ConversionSetup Yuy2ToRgb32(int width, int height) {
  ConversionSetup s;
  s.sourceCode = ColourCode::YUY2;
  s.destinationCode = ColourCode::RGB32;
  s.rows = s.sourceHeight = s.destinationHeight = height;
  s.columns = s.sourceWidth = s.destinationWidth = width;
  s.sourceStride = 2 * width;
  s.destinationStride = 4 * width;
  return s;
}
