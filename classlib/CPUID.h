// The processor's instruction-set extensions: one reader of the CPUID
// leaves and what they say. Portable (no Windows header).
#pragma once

#include <cstdint>
#include <optional>

// The registers one CPUID leaf answers.
struct TCpuidRegs {
  std::uint32_t Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
};

// The leaves the features are read from, each empty where the processor does
// not report it: basic leaf 1, basic leaf 7 (sub-leaf 0), and extended leaf
// 0x80000001 when the highest extended leaf is above 0x80000000 (signed
// comparison). XCR0 is read only when leaf 1 reports OSXSAVE, else 0.
struct TCpuidLeaves {
  std::optional<TCpuidRegs> Basic1, Basic7, Extended1;
  std::uint64_t Xcr0 = 0;
};

TCpuidLeaves ReadCpuidLeaves();

// What the leaves say; all false without leaf 1. AVX2 counts only where the
// operating system saves the YMM registers (OSXSAVE, AVX and XCR0 bits 1-2);
// AVX512 (F, DQ, BW and VL together) only where it also saves the mask and
// ZMM registers (XCR0 bits 5-7); AVX512VBMI and AVX512VNNI only with AVX512.
struct TCpuFeatures {
  bool MMX = false, MMX2 = false, SSE = false, SSE2 = false, SSE3 = false, SSSE3 = false;
  bool AVX2 = false, BMI1 = false, BMI2 = false, X64 = false;
  bool AVX512 = false, AVX512VBMI = false, AVX512VNNI = false;
};

TCpuFeatures CpuFeaturesOf(const TCpuidLeaves& leaves);
// This processor's features.
inline TCpuFeatures ReadCpuFeatures() { return CpuFeaturesOf(ReadCpuidLeaves()); }
