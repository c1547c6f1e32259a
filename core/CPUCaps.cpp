#include "CPUCaps.h"

#include <cpuid.h>
#include <cstdint>

namespace {
struct Regs {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

Regs Cpuid(unsigned leaf) {
  Regs r;
  __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

bool ExtendedLeavesPresent() {
  return static_cast<std::int32_t>(Cpuid(0x80000000u).eax) > static_cast<std::int32_t>(0x80000000u);
}
} // namespace

// __get_cpuid_max toggles the ID flag (bit 21) where that test is needed.
bool HasCPUID() { return __get_cpuid_max(0, nullptr) != 0; }
bool CheckMMX() { return Cpuid(1).edx & (1u << 23); }
bool CheckMMX2() {
  if (Cpuid(1).edx & (1u << 22)) return true;
  return ExtendedLeavesPresent() && (Cpuid(0x80000001u).edx & (1u << 22));
}
bool CheckSSE() { return Cpuid(1).edx & (1u << 25); }
bool CheckSSE2() { return Cpuid(1).edx & (1u << 26); }
bool CheckSSE3() { return Cpuid(1).ecx & 1u; }
bool Check64() { return ExtendedLeavesPresent() && (Cpuid(0x80000001u).edx & (1u << 29)); }

void DetectCPUCaps() {
  CPUCaps = {};
  if (!HasCPUID()) return;
  CPUCaps.MMX = CheckMMX();
  CPUCaps.MMX2 = CheckMMX2();
  CPUCaps.SSE = CheckSSE();
  CPUCaps.SSE2 = CheckSSE2();
  CPUCaps.SSE3 = CheckSSE3();
  CPUCaps.X64 = Check64();
}
