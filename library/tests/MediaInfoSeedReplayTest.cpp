// Feeds every seed of the media information's fuzz entry to it: the made
// files, their damaged copies, and the small cases below.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size);

namespace {

int Feed(const std::string& bytes) {
  return LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

TEST(MediaInfoSeeds, EveryMadeAndDamagedFileReplays) {
  int count = 0;
  for (const char* dir : {TAG_FIXTURES_DIR, MEDIAINFO_FIXTURES_DIR, MEDIAINFO_FIXTURES_DIR "/seeds", MEDIAINFO_SEEDS_DIR}) {
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::HostPath(dir))) {
      if (!entry.is_regular_file() || entry.path().extension() == ".txt") continue;
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(Feed(testsupport::ReadFile(entry.path().string())), 0);
      ++count;
    }
  }
  EXPECT_GT(count, 60);
}

TEST(MediaInfoSeeds, TinyAndHeaderOnlyInputs) {
  const std::vector<std::string> seeds = {
      "", "\xFF", "RIFF", std::string("RIFF\0\0\0\0WAVE", 12), std::string("RIFF\0\0\0\0CDXA", 12),
      "OggS", "fLaC", "MAC ", "MP+\x07", std::string("\x0B\x77", 2), "ID3\x04", std::string("\xFF\xFB\x90\0\0\xAF", 6),
      std::string(200, '\x47'), std::string(1084, '\0') + "M.K."};
  for (const std::string& s : seeds) EXPECT_EQ(Feed(s), 0);
}

TEST(MediaInfoSeeds, AFindingReplaysManyTimesInARow) {
  // The fuzzer runs one process over many inputs: a finding that needed
  // hundreds of runs replays as often.
  const std::string seed = testsupport::ReadFile(testsupport::HostPath(MEDIAINFO_SEEDS_DIR "/flac-117-years.flac"));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Feed(seed), 0);
}
