// Feeds every seed of the WinLIRC fuzzer's corpus to its entry point.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(WinIRCFuzzSeeds, Replay) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::HostPath(FUZZ_SEEDS_DIR))) {
    const std::string bytes = testsupport::ReadFile(entry.path().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0)
        << entry.path();
    ++count;
  }
  EXPECT_GE(count, 4);
}
