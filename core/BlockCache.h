// The least-recently-used block cache behind the cached stream and the
// cached file. Not locked: its owner serialises the reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TBlockCache {
public:
  // Reads up to count bytes at an offset of the source; returns the count read.
  using TReader = std::function<std::size_t(void* buffer, std::size_t count, std::int64_t offset)>;

  TBlockCache(int blockCount, std::size_t blockSize) { Rebuild(blockCount, blockSize); }

  // Drops every block and makes blockCount empty ones of blockSize bytes.
  void Rebuild(int blockCount, std::size_t blockSize);
  // Reads count bytes at offset: from a block holding the whole range, else
  // by loading the least recently used block from offset on. Reads larger
  // than a block go to the source directly and leave the blocks alone.
  std::size_t Read(void* buffer, std::size_t count, std::int64_t offset, const TReader& source);

private:
  struct Block {
    std::uint64_t lastUse = 0; // 0: never used
    std::int64_t start = 0;
    std::vector<std::uint8_t> data;
    std::size_t valid = 0; // bytes of data actually read
  };
  std::vector<Block> blocks_;
  std::uint64_t useCounter_ = 0;
  std::size_t blockSize_ = 0;
};
