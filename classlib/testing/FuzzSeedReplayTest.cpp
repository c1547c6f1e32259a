// Feeds every seed of one fuzz entry point's corpus folder (the seeds made
// by tools and the crashes kept beside them) to the entry point, so the
// corpus replays wherever the tests run.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(FuzzSeeds, EverySeedReplays) {
  const testsupport::TSeedReplay replay =
      testsupport::ReplaySeeds(testsupport::HostPath(FUZZ_SEEDS_DIR), LLVMFuzzerTestOneInput);
  EXPECT_EQ(replay.Failed, std::vector<std::string>{});
  EXPECT_GE(replay.Count, 3);
}
