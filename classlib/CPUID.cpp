/*
 * Detects processor features in two steps. ReadCpuidLeaves runs the instructions and keeps the raw
 * registers; CpuFeaturesOf turns such a record into flags and touches no processor, so it also
 * works on hand-made leaves. An empty leaf 7 or extended leaf counts as registers of zero.
 */
#include "CPUID.h"

#include <cpuid.h>

namespace {
TCpuidRegs Cpuid(unsigned leaf, unsigned subleaf) {
  TCpuidRegs r;
  __cpuid_count(leaf, subleaf, r.Eax, r.Ebx, r.Ecx, r.Edx);
  return r;
}

bool Bit(std::uint32_t reg, unsigned n) { return (reg >> n) & 1u; }
} // namespace

TCpuidLeaves ReadCpuidLeaves() {
  TCpuidLeaves leaves;
  // __get_cpuid_max toggles the ID flag (bit 21) where that test is needed.
  const unsigned highest = __get_cpuid_max(0, nullptr);
  if (highest == 0) return leaves;
  leaves.Basic1 = Cpuid(1, 0);
  if (highest >= 7) leaves.Basic7 = Cpuid(7, 0);
  const auto highestExtended = static_cast<std::int32_t>(Cpuid(0x80000000u, 0).Eax);
  if (highestExtended > static_cast<std::int32_t>(0x80000000u)) leaves.Extended1 = Cpuid(0x80000001u, 0);
  // XGETBV raises an invalid-opcode fault while this bit is clear. Basic1 holds a value here
  // because highest is at least 1.
  if (Bit(leaves.Basic1->Ecx, 27)) {  // OSXSAVE: XGETBV may run
    std::uint32_t low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    leaves.Xcr0 = (std::uint64_t(high) << 32) | low;
  }
  return leaves;
}

TCpuFeatures CpuFeaturesOf(const TCpuidLeaves& leaves) {
  TCpuFeatures f;
  if (!leaves.Basic1) return f;
  const TCpuidRegs& one = *leaves.Basic1;
  const std::uint32_t extendedEdx = leaves.Extended1 ? leaves.Extended1->Edx : 0;
  const std::uint32_t sevenEbx = leaves.Basic7 ? leaves.Basic7->Ebx : 0;
  const std::uint32_t sevenEcx = leaves.Basic7 ? leaves.Basic7->Ecx : 0;
  f.MMX = Bit(one.Edx, 23);
  f.MMX2 = Bit(one.Edx, 22) || Bit(extendedEdx, 22);
  f.SSE = Bit(one.Edx, 25);
  f.SSE2 = Bit(one.Edx, 26);
  f.SSE3 = Bit(one.Ecx, 0);
  f.SSSE3 = Bit(one.Ecx, 9);
  // Both bits of the mask must be set: an XCR0 of 7 passes, while 3 leaves only 2 and fails.
  const bool ymmSaved = Bit(one.Ecx, 27) && Bit(one.Ecx, 28) && (leaves.Xcr0 & 6u) == 6u;  // OSXSAVE, AVX
  f.AVX2 = ymmSaved && Bit(sevenEbx, 5);
  // An XCR0 of 0xE7 passes here too; 7 gives AVX2 at most.
  const bool zmmSaved = ymmSaved && (leaves.Xcr0 & 0xE0u) == 0xE0u;
  f.AVX512 = zmmSaved && Bit(sevenEbx, 16) && Bit(sevenEbx, 17) && Bit(sevenEbx, 30) && Bit(sevenEbx, 31);
  f.AVX512VBMI = f.AVX512 && Bit(sevenEcx, 1);
  f.AVX512VNNI = f.AVX512 && Bit(sevenEcx, 11);
  f.BMI1 = Bit(sevenEbx, 3);
  f.BMI2 = Bit(sevenEbx, 8);
  f.X64 = Bit(extendedEdx, 29);
  return f;
}
