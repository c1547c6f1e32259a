/*
 * Checks how raw CPUID register values become feature flags, then compares the flags of the
 * running processor with the compiler's own check. The table test fills the registers by hand, so
 * its result does not depend on the machine. It turns the flags into one string, so a single
 * comparison catches both a missing flag and one set by mistake. The second test is built for x86
 * targets only.
 */
#include "CPUID.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The names come out in the fixed order of this list, each with a space after it. Expected strings
// must follow both rules: bits 23, 25 and 26 of leaf 1 EDX give "MMX SSE SSE2 ".
std::string Flags(const TCpuFeatures& f) {
  std::string s;
  for (auto [on, name] : {std::pair{f.MMX, "MMX "}, {f.MMX2, "MMX2 "}, {f.SSE, "SSE "}, {f.SSE2, "SSE2 "},
                          {f.SSE3, "SSE3 "}, {f.SSSE3, "SSSE3 "}, {f.AVX2, "AVX2 "}, {f.BMI1, "BMI1 "}, {f.BMI2, "BMI2 "}, {f.X64, "X64 "},
                          {f.AVX512, "AVX512 "}, {f.AVX512VBMI, "VBMI "}, {f.AVX512VNNI, "VNNI "}})
    if (on) s += name;
  return s;
}

constexpr std::uint32_t B(unsigned n) { return 1u << n; }
// Leaf 1 ECX: bit 27 says the system has enabled XGETBV, bit 28 that the processor has AVX.
constexpr std::uint32_t OsxsaveAvx = B(27) | B(28);
// Leaf 7 EBX: AVX-512 F, DQ, BW and VL.
constexpr std::uint32_t Avx512 = B(16) | B(17) | B(30) | B(31);

TEST(CPUID, EachFeatureComesFromItsLeafAndBit) {
  // The leaves are leaf 1, leaf 7, the extended leaf and XCR0, with registers in the order EAX,
  // EBX, ECX, EDX. An empty {} is a leaf that was not read, while TCpuidRegs{} is one read as all
  // zeros. In XCR0, bits 1 and 2 (value 6) stand for the XMM and YMM state and bits 5 to 7 (0xE0)
  // for the AVX-512 state. So 0xE6 allows AVX-512, 0x66 lacks bit 7 and 0xE3 lacks bit 2.
  const struct {
    const char* what;
    TCpuidLeaves leaves;
    const char* flags;
  } cases[] = {
      {"no leaf 1: nothing, whatever else is read", {{}, TCpuidRegs{0, ~0u, ~0u, ~0u}, TCpuidRegs{0, 0, 0, ~0u}, 6}, ""},
      {"leaf 1 alone", {TCpuidRegs{}, {}, {}, 0}, ""},
      {"leaf 1 EDX", {TCpuidRegs{0, 0, 0, B(23) | B(25) | B(26)}, {}, {}, 0}, "MMX SSE SSE2 "},
      {"leaf 1 EDX bit 22", {TCpuidRegs{0, 0, 0, B(22)}, {}, {}, 0}, "MMX2 "},
      {"leaf 1 ECX", {TCpuidRegs{0, 0, B(0) | B(9), 0}, {}, {}, 0}, "SSE3 SSSE3 "},
      {"extended leaf", {TCpuidRegs{}, {}, TCpuidRegs{0, 0, 0, B(22) | B(29)}, 0}, "MMX2 X64 "},
      {"AVX2 with the YMM state saved", {TCpuidRegs{0, 0, OsxsaveAvx, 0}, TCpuidRegs{0, B(5), 0, 0}, {}, 7}, "AVX2 "},
      {"AVX2, XCR0 without YMM", {TCpuidRegs{0, 0, OsxsaveAvx, 0}, TCpuidRegs{0, B(5), 0, 0}, {}, 3}, ""},
      {"AVX2 without OSXSAVE", {TCpuidRegs{0, 0, B(28), 0}, TCpuidRegs{0, B(5), 0, 0}, {}, 6}, ""},
      {"AVX2 without AVX", {TCpuidRegs{0, 0, B(27), 0}, TCpuidRegs{0, B(5), 0, 0}, {}, 6}, ""},
      {"YMM saved, no leaf 7", {TCpuidRegs{0, 0, OsxsaveAvx, 0}, {}, {}, 6}, ""},
      {"AVX-512 with the ZMM and mask state saved", {TCpuidRegs{0, 0, OsxsaveAvx, 0}, TCpuidRegs{0, Avx512, 0, 0}, {}, 0xE6}, "AVX512 "},
      {"AVX-512, XCR0 without the upper ZMM registers", {TCpuidRegs{0, 0, OsxsaveAvx, 0}, TCpuidRegs{0, Avx512, 0, 0}, {}, 0x66}, ""},
      {"AVX-512, XCR0 with ZMM but not YMM", {TCpuidRegs{0, 0, OsxsaveAvx, 0}, TCpuidRegs{0, Avx512, 0, 0}, {}, 0xE3}, ""},
      {"AVX-512 without BW", {TCpuidRegs{0, 0, OsxsaveAvx, 0}, TCpuidRegs{0, Avx512 & ~B(30), 0, 0}, {}, 0xE6}, ""},
      {"AVX-512 without VL", {TCpuidRegs{0, 0, OsxsaveAvx, 0}, TCpuidRegs{0, Avx512 & ~B(31), 0, 0}, {}, 0xE6}, ""},
      {"VBMI and VNNI with AVX-512", {TCpuidRegs{0, 0, OsxsaveAvx, 0}, TCpuidRegs{0, Avx512, B(1) | B(11), 0}, {}, 0xE6}, "AVX512 VBMI VNNI "},
      {"VBMI and VNNI without AVX-512", {TCpuidRegs{0, 0, OsxsaveAvx, 0}, TCpuidRegs{0, Avx512, B(1) | B(11), 0}, {}, 6}, ""},
      {"BMI and BMI2 need no YMM state", {TCpuidRegs{}, TCpuidRegs{0, B(3) | B(8), 0, 0}, {}, 0}, "BMI1 BMI2 "},
      {"every other bit",
       {TCpuidRegs{~0u, ~0u, ~(B(0) | B(9) | OsxsaveAvx), ~(B(22) | B(23) | B(25) | B(26))}, TCpuidRegs{~0u, ~(B(3) | B(5) | B(8) | Avx512), ~(B(1) | B(11)), ~0u}, TCpuidRegs{~0u, ~0u, ~0u, ~(B(22) | B(29))}, 0},
       ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Flags(CpuFeaturesOf(c.leaves)), c.flags) << c.what;
}

#if defined(__x86_64__) || defined(__i386__)
// The compiler's own run-time check reads the same bits independently.
TEST(CPUID, ThisProcessorAgreesWithTheCompilersCheck) {
  const TCpuFeatures f = ReadCpuFeatures();
  EXPECT_EQ(f.MMX, bool(__builtin_cpu_supports("mmx")));
  EXPECT_EQ(f.SSE, bool(__builtin_cpu_supports("sse")));
  EXPECT_EQ(f.SSE2, bool(__builtin_cpu_supports("sse2")));
  EXPECT_EQ(f.SSE3, bool(__builtin_cpu_supports("sse3")));
  EXPECT_EQ(f.SSSE3, bool(__builtin_cpu_supports("ssse3")));
  EXPECT_EQ(f.AVX2, bool(__builtin_cpu_supports("avx2")));
  EXPECT_EQ(f.BMI1, bool(__builtin_cpu_supports("bmi")));
  EXPECT_EQ(f.BMI2, bool(__builtin_cpu_supports("bmi2")));
  // One flag stands for four subsets together, the same F, DQ, BW and VL bits that the table test
  // combines.
  EXPECT_EQ(f.AVX512, __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"));
  // VBMI and VNNI count only together with the AVX512 flag, so the expected value is tied to it as
  // well.
  EXPECT_EQ(f.AVX512VBMI, f.AVX512 && __builtin_cpu_supports("avx512vbmi"));
  EXPECT_EQ(f.AVX512VNNI, f.AVX512 && __builtin_cpu_supports("avx512vnni"));
#ifdef __x86_64__
  // A 64-bit build can only run on a processor with long mode, and SSE2 belongs to the x86-64
  // baseline.
  EXPECT_TRUE(f.X64);
  EXPECT_TRUE(f.SSE2);
#endif
}
#endif

} // namespace
