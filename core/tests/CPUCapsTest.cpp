#include "CPUCaps.h"

#include <gtest/gtest.h>

namespace {

TEST(CPUCaps, DetectionKeepsWhatTheReaderSays) {
  DetectCPUCaps();
  const TCpuFeatures f = ReadCpuFeatures();
  EXPECT_EQ(HasCPUID(), ReadCpuidLeaves().Basic1.has_value());
  EXPECT_EQ(CPUCaps.MMX, f.MMX);
  EXPECT_EQ(CPUCaps.MMX2, f.MMX2);
  EXPECT_EQ(CPUCaps.SSE, f.SSE);
  EXPECT_EQ(CPUCaps.SSE2, f.SSE2);
  EXPECT_EQ(CPUCaps.SSE3, f.SSE3);
  EXPECT_EQ(CPUCaps.X64, f.X64);
  EXPECT_EQ(CheckSSE2(), f.SSE2);
}

} // namespace
