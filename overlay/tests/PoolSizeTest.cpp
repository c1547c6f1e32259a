// How many workers the converter's pool gives a frame: the rule by frame size
// and the pool that follows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ConverterEngine.h"
#include "PackedSetup.h"
#include "PixelFormatConverter.h"

namespace {

TEST(PoolSize, WorkersForFrame) {
  struct Case {
    uint32_t processors, rows, columns;
    uint64_t workerPixels;
    uint32_t multiple, workers;
  };
  const Case cases[] = {
      {8, 1080, 1920, 131072, 1, 4},  // 2,073,600 pixels: 518,400 + 4 x 131,072 is the least
      {8, 1080, 1920, 65536, 1, 6},
      {4, 1080, 1920, 65536, 1, 4},  // no more than the processors
      {8, 576, 720, 131072, 2, 1},   // two workers: 207,360 + 262,144 > 414,720
      {8, 576, 720, 65536, 2, 3},
      {8, 240, 320, 65536, 1, 1},
      {8, 1080, 1920, 2073600 / 4, 1, 1},  // two workers tie with one: one
      {8, 1080, 1920, 2073600 / 4 - 1, 1, 2},
      {8, 1080, 1920, 2073600 / 30, 1, 5},  // five tie with six: five
      {8, 1080, 1920, 2073600 / 30 - 1, 1, 6},
      {1, 1080, 1920, 1, 1, 1},
      {0, 1080, 1920, 1, 1, 1},  // no processor reported: still one worker
      {8, 0, 1920, 0, 1, 1},     // nothing to convert: one worker
      {8, 1080, 1920, 0, 1, 8},  // free wake-ups
      {8, 1080, 65535, UINT64_MAX, 1, 1},
      {8, 6, 65535, 1, 4, 1},  // slices of four rows at least
      {8, 12, 65535, 1, 4, 3},
      {8, 12, 65535, 1, 0, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WorkersForFrame(c.processors, c.rows, c.columns, c.workerPixels, c.multiple), c.workers)
        << c.processors << " processors, " << c.columns << "x" << c.rows << ", " << c.workerPixels
        << " pixels a worker, slices of " << c.multiple << " rows";
}

TEST(PoolSize, LowestBits) {
  EXPECT_EQ(LowestBits(0b10110100u, 2), 0b00010100u);
  EXPECT_EQ(LowestBits(0b10110100u, 4), 0b10110100u);
  EXPECT_EQ(LowestBits(0b10110100u, 9), 0b10110100u);
  EXPECT_EQ(LowestBits(0b10110100u, 0), 0u);
  EXPECT_EQ(LowestBits(0, 3), 0u);
  EXPECT_EQ(LowestBits(0xFFFFFFFFu, 32), 0xFFFFFFFFu);
  EXPECT_EQ(LowestBits(0x80000001u, 2), 0x80000001u);
}

// Workers of the converter for frames 1 to `frames` after a Configure.
std::vector<uint32_t> WorkersPerFrame(PixelFormatConverter& converter, int width, int height, int frames) {
  std::vector<uint8_t> src(size_t(width) * height * 2, 90), dst(size_t(width) * height * 4);
  converter.Configure(Yuy2ToRgb32(width, height));
  std::vector<uint32_t> workers;
  for (int frame = 1; frame <= frames; ++frame) {
    workers.push_back(converter.WorkerCount());
    converter.Convert(src.data(), dst.data());
  }
  return workers;
}

// A frame worth one slice stays with one worker and is never timed, on any
// number of processors; when measuring, it gets the full pool all the same.
TEST(PoolSize, SmallFramesKeepOneWorker) {
  PixelFormatConverter converter;
  const uint32_t processors = converter.WorkerCount();  // one per processor until configured
  EXPECT_EQ(WorkersPerFrame(converter, 176, 144, 40), std::vector<uint32_t>(40, 1u));

  PixelFormatConverter measuring(PixelFormatConverter::RowVariants::ByProcessor,
                                 PixelFormatConverter::PoolSize::EveryProcessor);
  const std::vector<uint32_t> workers = WorkersPerFrame(measuring, 176, 144, 60);
  EXPECT_EQ(std::count(workers.begin(), workers.begin() + 11, 1u), 11);
  EXPECT_EQ(std::count(workers.begin() + 11, workers.end(), processors), 49) << "a measuring pool keeps its workers";
}

// After the one-worker pass a larger frame gets as many workers as the rule
// gives it, at most one per processor, for the timed pass that follows.
TEST(PoolSize, LargerFramesGetTheWorkersTheRuleGives) {
  PixelFormatConverter converter(PixelFormatConverter::RowVariants::PlainOnly);
  const uint32_t processors = converter.WorkerCount();
  if (processors < 2) GTEST_SKIP() << "one processor";
  const int width = 640, height = 480;
  const uint32_t expected = WorkersForFrame(processors, height, width, kPlainWorkerPixels, 1);
  ASSERT_GE(expected, 2u);
  const std::vector<uint32_t> workers = WorkersPerFrame(converter, width, height, 22);
  EXPECT_EQ(std::vector<uint32_t>(workers.begin(), workers.begin() + 11), std::vector<uint32_t>(11, 1u));
  EXPECT_EQ(std::vector<uint32_t>(workers.begin() + 11, workers.end()), std::vector<uint32_t>(11, expected));
}

}  // namespace
