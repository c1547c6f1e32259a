// Feeds every seed of the AVI parser's corpus to its entry point, so the corpus
// runs wherever the tests run.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(AVISeedReplay, EverySeedRunsThrough) {
  const testsupport::TSeedReplay replay = testsupport::ReplaySeeds(AVI_SEEDS_DIR, LLVMFuzzerTestOneInput);
  EXPECT_EQ(replay.Failed, std::vector<std::string>{});
  EXPECT_GE(replay.Count, 15);
}
