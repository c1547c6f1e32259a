#pragma once
// The row converter of every pair of colour codes, plain or SSE2.

#include "PixelFormatConverter.h"

// Null when either code is outside 1 to 10.
RowConverter ChooseRowConverter(ColourCode source, ColourCode destination, bool simd);

// The three families behind ChooseRowConverter; each answers null for a pair
// that is not its own.
RowConverter YuvToRgbRowConverter(ColourCode source, ColourCode destination, bool simd);
RowConverter RgbToYuvRowConverter(ColourCode source, ColourCode destination, bool simd);
RowConverter LayoutRowConverter(ColourCode source, ColourCode destination, bool simd);

// Families of codes that share row converters.
enum class CodeFamily { Other, YUY2, UYVY, YVYU, Planar420, Planar422, RGB32, RGB24 };
CodeFamily FamilyOf(ColourCode code);
