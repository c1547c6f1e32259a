// Feeds every seed of the tool-text fuzzer's corpus to its entry point.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(ToolTextFuzzSeeds, Replay) {
  const auto replay = testsupport::ReplaySeeds(testsupport::HostPath(TOOL_TEXT_SEEDS_DIR), &LLVMFuzzerTestOneInput);
  EXPECT_TRUE(replay.Failed.empty());
  EXPECT_GE(replay.Count, 4);
}
