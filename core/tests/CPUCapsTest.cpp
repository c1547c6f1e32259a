/*
 * Feeds hand-made CPUID register sets to DetectCPUCaps and reads the resulting flags back from the
 * global CPUCaps as one string. Comparing the whole string catches a surplus flag as well as a
 * missing one.
 */
#include "CPUCaps.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Caps() {
  std::string s;
  for (auto [on, name] : {std::pair{CPUCaps.MMX, "MMX "}, {CPUCaps.MMX2, "MMX2 "}, {CPUCaps.SSE, "SSE "},
                          {CPUCaps.SSE2, "SSE2 "}, {CPUCaps.SSE3, "SSE3 "}, {CPUCaps.X64, "64 "}})
    if (on) s += name;
  return s;
}

constexpr std::uint32_t B(unsigned n) { return 1u << n; }

// Each flag of the log's header comes from its own bit, and from no other
// of the bits the reader knows.
TEST(CPUCaps, EachFlagFromItsBit) {
  // An empty {} stands for an absent leaf, while TCpuidRegs{} is a present leaf of zeros; the
  // extended-leaf cases need the latter, since without leaf 1 no flag is set.
  const struct {
    TCpuidLeaves leaves;
    const char* caps;
  } cases[] = {
      {{TCpuidRegs{0, 0, 0, B(23)}, {}, {}, 0}, "MMX "},
      {{TCpuidRegs{0, 0, 0, B(22)}, {}, {}, 0}, "MMX2 "},
      {{TCpuidRegs{}, {}, TCpuidRegs{0, 0, 0, B(22)}, 0}, "MMX2 "},
      {{TCpuidRegs{0, 0, 0, B(25)}, {}, {}, 0}, "SSE "},
      {{TCpuidRegs{0, 0, 0, B(26)}, {}, {}, 0}, "SSE2 "},
      {{TCpuidRegs{0, 0, B(0), 0}, {}, {}, 0}, "SSE3 "},
      {{TCpuidRegs{}, {}, TCpuidRegs{0, 0, 0, B(29)}, 0}, "64 "},
      {{TCpuidRegs{~0u, ~0u, ~B(0), ~(B(22) | B(23) | B(25) | B(26))}, TCpuidRegs{~0u, ~0u, ~0u, ~0u},
        TCpuidRegs{~0u, ~0u, ~0u, ~(B(22) | B(29))}, ~0ull},
       ""},
      {{{}, {}, TCpuidRegs{0, 0, 0, ~0u}, 0}, ""}, // no leaf 1
  };
  for (const auto& c : cases) {
    DetectCPUCaps(c.leaves);
    EXPECT_EQ(Caps(), c.caps);
  }
  // CPUCaps outlives the test, so detection runs again to replace the flags of the last made-up
  // case.
  DetectCPUCaps();
}

} // namespace
