// A thread-safe read cache over one file, addressed by 64-bit offsets. No
// handle stays open: the file is opened for every read from disk, so a
// missing file is no error here; it reads as 0 bytes.
#pragma once

#include "BlockCache.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TCritSec;

class TCachedFile {
public:
  // 16 blocks of 4096 bytes.
  explicit TCachedFile(std::string fileName);
  ~TCachedFile();
  TCachedFile(const TCachedFile&) = delete;
  TCachedFile& operator=(const TCachedFile&) = delete;

  void RebuidCache(int blockCount, std::uint32_t blockSize);
  // Reads through the cache; fewer bytes only at the end of the file or on
  // a failure, which is logged.
  std::size_t Read(void* buffer, std::size_t count, std::int64_t offset);
  // Reads from the disk, past the cache.
  std::size_t DirectRead(void* buffer, std::size_t count, std::int64_t offset);
  // 0 when the file cannot be opened.
  std::int64_t FileSize();
  // Little-endian values; 0 when the whole value cannot be read.
  std::uint8_t ReadByte(std::int64_t offset);
  std::uint16_t ReadWord(std::int64_t offset);
  std::uint32_t ReadDWord(std::int64_t offset);

  const std::string FileName;

private:
  std::unique_ptr<TCritSec> lock_;
  TBlockCache cache_{0, 0};
};
