// Feeds every seed of the AVI parser's fuzz target to its entry point.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size);

TEST(AVISeedReplay, EverySeedRunsThrough) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(AVI_SEEDS_DIR)) {
    const std::string bytes = testsupport::ReadFile(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    ++seeds;
  }
  EXPECT_GE(seeds, 15);
}
