#include "CachedFile.h"
#include "Classes.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace classlib;

namespace {

std::uint8_t PatternByte(std::int64_t i, unsigned salt) {
  return static_cast<std::uint8_t>((static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull + salt) >> 56);
}

std::string Pattern(std::int64_t from, std::size_t count, unsigned salt) {
  std::string s(count, '\0');
  for (std::size_t i = 0; i < count; ++i) s[i] = static_cast<char>(PatternByte(from + static_cast<std::int64_t>(i), salt));
  return s;
}

class CachedFileTest : public ::testing::Test {
protected:

  // Writes the pattern of salt over the whole file (made with size bytes).
  void WritePattern(std::int64_t size, unsigned salt) {
    TFileStream f(path_, fmCreate);
    f.WriteString(Pattern(0, static_cast<std::size_t>(size), salt));
  }
  std::string Read(TCachedFile& file, std::int64_t offset, std::size_t count) {
    std::string s(count, '\0');
    s.resize(file.Read(s.data(), count, offset));
    return s;
  }

  testsupport::TTempDir dir_{"cached_file"};
  const std::string path_ = dir_ / "data.bin";
};

constexpr std::int64_t kBlock = 4096;
constexpr std::int64_t kSize = 20 * kBlock + 100;

} // namespace

// The file is rewritten under the cache: a read that still gives the old
// bytes was served from a block, one that gives the new bytes went to disk.
TEST_F(CachedFileTest, LeastRecentlyUsedBlockIsReplaced) {
  WritePattern(kSize, 1);
  TCachedFile file(path_);
  for (std::int64_t k = 0; k <= 16; ++k) ASSERT_EQ(Read(file, k * kBlock, 4), Pattern(k * kBlock, 4, 1));
  WritePattern(kSize, 2);

  EXPECT_EQ(Read(file, 16 * kBlock + 8, 4), Pattern(16 * kBlock + 8, 4, 1)); // cached
  EXPECT_EQ(Read(file, 4, 4), Pattern(4, 4, 2)); // block 0 went for the 17th load
  EXPECT_EQ(Read(file, 2 * kBlock, 4), Pattern(2 * kBlock, 4, 1));
  EXPECT_EQ(Read(file, kBlock, 4), Pattern(kBlock, 4, 2)); // went for the read at 4
}

TEST_F(CachedFileTest, ReadsRunningPastABlockLoadAtTheirOffsetAndLargeReadsBypass) {
  WritePattern(kSize, 1);
  TCachedFile file(path_);
  ASSERT_EQ(Read(file, 0, 4), Pattern(0, 4, 1));
  WritePattern(kSize, 2);

  EXPECT_EQ(Read(file, 4094, 4), Pattern(4094, 4, 2)); // not from block 0
  EXPECT_EQ(Read(file, 4096, 2), Pattern(4096, 2, 2)); // from the block at 4094
  EXPECT_EQ(Read(file, 100, 5000), Pattern(100, 5000, 2)); // straight from the disk
  EXPECT_EQ(Read(file, 10, 4), Pattern(10, 4, 1)); // block 0 untouched

  file.RebuidCache(2, 100);
  EXPECT_EQ(Read(file, 10, 4), Pattern(10, 4, 2));
  EXPECT_EQ(Read(file, kSize - 50, 100), Pattern(kSize - 50, 50, 2)); // short at the end
  EXPECT_EQ(file.FileSize(), kSize);
}

TEST_F(CachedFileTest, TypedReadsAreLittleEndianAndZeroWhenCut) {
  {
    TFileStream f(path_, fmCreate);
    f.WriteString(std::string("\x01\x02\x03\x04\x05\x06", 6));
  }
  TCachedFile file(path_);
  EXPECT_EQ(file.ReadByte(0), 0x01);
  EXPECT_EQ(file.ReadWord(1), 0x0302);
  EXPECT_EQ(file.ReadDWord(2), 0x06050403u);
  EXPECT_EQ(file.ReadWord(4), 0x0605);
  EXPECT_EQ(file.ReadDWord(4), 0u); // 2 bytes before the end
  EXPECT_EQ(file.ReadByte(6), 0);
}

TEST_F(CachedFileTest, MissingFileReadsNothingAndLogsEveryTry) {
  TLogCapture log;
  TCachedFile file(path_ + ".missing");
  char buf[8];
  EXPECT_EQ(file.Read(buf, 8, 0), 0u);
  EXPECT_EQ(file.ReadDWord(0), 0u);
  EXPECT_EQ(file.FileSize(), 0);

  const auto lines = log.Messages();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "TCachedFile.RebuidCache(16,4096)");
  for (int i : {1, 2}) {
    EXPECT_TRUE(lines[i].starts_with("TCachedFile.DirectRead:CreateFile Failed LE:[")) << lines[i];
    EXPECT_TRUE(lines[i].ends_with("](0x00000002)")) << lines[i]; // file not found
    EXPECT_GT(lines[i].size(), 60u); // with the system's text
  }
  EXPECT_EQ(lines[3], "+TCachedFile.FileSize");
  EXPECT_TRUE(lines[4].starts_with("TCachedFile.FileSize:CreateFile Failed LE:[")) << lines[4];
  EXPECT_EQ(lines[5], "-TCachedFile.FileSize(0)");
}

// Several threads share one small cache: every byte must come from the
// offset asked for, whatever the others load or rebuild meanwhile.
TEST_F(CachedFileTest, ConcurrentReadersGetTheirOwnBytes) {
  constexpr std::int64_t size = 300000;
  WritePattern(size, 3);
  TCachedFile file(path_);
  file.RebuidCache(4, 512);
  std::atomic<int> wrong{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&, t] {
      std::mt19937 rng(t);
      std::vector<char> buf(2000);
      for (int i = 0; i < 1500; ++i) {
        const std::int64_t pos = rng() % size;
        const std::size_t count = 1 + rng() % (i % 10 == 0 ? 2000 : 64);
        const std::size_t n = file.Read(buf.data(), count, pos);
        const std::size_t expected = static_cast<std::size_t>(std::min<std::int64_t>(count, size - pos));
        if (n != expected || std::string(buf.data(), n) != Pattern(pos, n, 3)) ++wrong;
      }
    });
  std::thread rebuilder([&] {
    for (int i = 0; !done; ++i) {
      file.RebuidCache(2 + i % 4, 256u << (i % 3));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  for (auto& r : readers) r.join();
  done = true;
  rebuilder.join();
  EXPECT_EQ(wrong, 0);
}

// A sparse file of 5 GiB: offsets and the size pass 32 bits unharmed.
TEST_F(CachedFileTest, OffsetsBeyondFourGigabytes) {
  constexpr std::int64_t four = std::int64_t{1} << 32;
  constexpr std::int64_t size = 5 * (std::int64_t{1} << 30) + 123;
  const std::string low = "LOW-MARK", high = "HIGH-MARK", tail = "TAIL";
  {
    TFileStream f(path_, fmCreate);
    f.SetSize(size);
    f.SetPosition(four - 4); // across the 32-bit boundary
    f.WriteString(low);
    f.SetPosition(four + 3 * kBlock + 7);
    f.WriteString(high);
    f.SetPosition(size - 4);
    f.WriteString(tail);
  }
  TCachedFile file(path_);
  EXPECT_EQ(file.FileSize(), size);
  EXPECT_EQ(Read(file, four - 4, 8), low);
  EXPECT_EQ(Read(file, four + 3 * kBlock + 7, 9), high);
  EXPECT_EQ(Read(file, four + 3 * kBlock + 3, 8), std::string("\0\0\0\0HIGH", 8));
  EXPECT_EQ(Read(file, 4, 4), std::string(4, '\0')); // not the bytes at 2^32 + 4
  EXPECT_EQ(Read(file, size - 8, 16), std::string(4, '\0') + tail);
  EXPECT_EQ(file.ReadDWord(four), 0x4B52414Du); // "MARK"
  std::string big(6000, '\0');
  big.resize(file.DirectRead(big.data(), big.size(), size - 3000));
  EXPECT_EQ(big.size(), 3000u);
  EXPECT_EQ(big.substr(2996), tail);
}
