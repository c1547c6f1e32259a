// The converter's Win32 worker pool on a process limited to one and to two
// processors.

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "PackedSetup.h"
#include "PixelFormatConverter.h"

namespace {

// Limits the process to its `count` lowest processors for one scope.
class ProcessorLimit {
public:
  explicit ProcessorLimit(int count) {
    DWORD_PTR system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &saved_, &system);
    DWORD_PTR mask = 0;
    for (DWORD_PTR bits = system; bits && count > 0; bits &= bits - 1, --count) mask |= bits & (~bits + 1);
    applied_ = count == 0 && SetProcessAffinityMask(GetCurrentProcess(), mask);
  }
  ~ProcessorLimit() { SetProcessAffinityMask(GetCurrentProcess(), saved_); }
  bool Applied() const { return applied_; }

private:
  DWORD_PTR saved_ = 0;
  bool applied_ = false;
};

TEST(WorkerPool, OneProcessorKeepsOneWorker) {
  ProcessorLimit limit(1);
  ASSERT_TRUE(limit.Applied());
  std::vector<uint8_t> src(64 * 32 * 2, 90), dst(64 * 32 * 4);
  PixelFormatConverter converter;
  EXPECT_EQ(converter.WorkerCount(), 1u);
  converter.Configure(Yuy2ToRgb32(64, 32));
  for (int frame = 0; frame < 30; ++frame) {
    converter.Convert(src.data(), dst.data());
    EXPECT_EQ(converter.WorkerCount(), 1u) << frame;
  }
}

// 11 frames with one worker, 11 with two; then one or two workers for good.
TEST(WorkerPool, TwoProcessorsAreTimedOnceEach) {
  ProcessorLimit limit(2);
  if (!limit.Applied()) GTEST_SKIP() << "fewer than two processors";
  // A frame worth at least two slices.
  std::vector<uint8_t> src(1280 * 720 * 2, 90), dst(1280 * 720 * 4);
  PixelFormatConverter converter;
  EXPECT_EQ(converter.WorkerCount(), 2u);
  converter.Configure(Yuy2ToRgb32(1280, 720));
  for (int frame = 1; frame <= 11; ++frame) {
    EXPECT_EQ(converter.WorkerCount(), 1u) << frame;
    converter.Convert(src.data(), dst.data());
  }
  for (int frame = 12; frame <= 22; ++frame) {
    EXPECT_EQ(converter.WorkerCount(), 2u) << frame;
    converter.Convert(src.data(), dst.data());
  }
  const uint32_t settled = converter.WorkerCount();
  EXPECT_TRUE(settled == 1 || settled == 2) << settled;
  for (int frame = 23; frame <= 60; ++frame) {
    converter.Convert(src.data(), dst.data());
    EXPECT_EQ(converter.WorkerCount(), settled) << frame;
  }
  // A new configuration starts the sequence over.
  converter.Configure(Yuy2ToRgb32(1280, 720));
  EXPECT_EQ(converter.WorkerCount(), 1u);
}

}  // namespace
