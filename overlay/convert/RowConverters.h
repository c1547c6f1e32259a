#pragma once
// The row converter of every pair of colour codes, plain, SSE2, SSSE3, AVX2,
// AVX-512 or AVX-512 with VBMI and VNNI.

#include "PixelFormatConverter.h"

// The instruction sets a row converter may use, narrowest first.
enum class RowKernels { Plain, Sse2, Ssse3, Avx2, Avx512, Avx512VbmiVnni };

// The widest row kernels this processor and its operating system run: SSE2
// and SSSE3 from CPUID leaf 1, AVX2 from leaf 7 with the YMM state enabled
// (XGETBV) and SSSE3 present, AVX-512 (F, DQ, BW, VL) from leaf 7 with the
// mask and ZMM state enabled as well and AVX2 present, and with VBMI and VNNI
// from leaf 7 too the AVX-512 loops that use them; Plain without CPUID.
RowKernels DetectRowKernels();
// "plain", "SSE2", "SSSE3", "AVX2", "AVX-512" or "AVX-512 VBMI VNNI".
const char* RowKernelsName(RowKernels kernels);

// Null when either code is outside 1 to 10.
RowConverter ChooseRowConverter(ColourCode source, ColourCode destination, RowKernels kernels);

// The three families behind ChooseRowConverter; each answers null for a pair
// that is not its own.
RowConverter YuvToRgbRowConverter(ColourCode source, ColourCode destination, RowKernels kernels);
RowConverter RgbToYuvRowConverter(ColourCode source, ColourCode destination, RowKernels kernels);
RowConverter LayoutRowConverter(ColourCode source, ColourCode destination, RowKernels kernels);

// Families of codes that share row converters.
enum class CodeFamily { Other, YUY2, UYVY, YVYU, Planar420, Planar422, RGB32, RGB24 };
CodeFamily FamilyOf(ColourCode code);
