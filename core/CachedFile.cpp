/*
 * Serves reads of one file through a block cache, with one lock around the cache. Read gives the
 * cache a callback to DirectRead, which opens, seeks, reads and closes the file whenever a block
 * has to be loaded. The value readers build on Read, so they share its lock and its blocks.
 */
#include "CachedFile.h"

#include "ByteOrder.h"
#include "CachedFileIO.h"
#include "CritSec.h"
#include "MultiLog.h"
#include "SysUtils.h"

#include <mutex>

TCachedFile::TCachedFile(std::string fileName)
    : FileName(std::move(fileName)), lock_(std::make_unique<TCritSec>()) {
  // The lock must exist by now, for RebuidCache takes it. The blocks hold up to 16 * 4096 = 65536
  // bytes.
  RebuidCache(16, 4096);
}

TCachedFile::~TCachedFile() = default;

void TCachedFile::RebuidCache(int blockCount, std::uint32_t blockSize) {
  Log(classlib::Format("TCachedFile.RebuidCache(%d,%u)", blockCount, blockSize));
  std::lock_guard lock(*lock_);
  cache_.Rebuild(blockCount, blockSize);
}

std::size_t TCachedFile::Read(void* buffer, std::size_t count, std::int64_t offset) {
  std::lock_guard lock(*lock_);
  // The callback runs with the lock held, so a slow disk read keeps other readers of this object
  // waiting.
  return cache_.Read(buffer, count, offset, [this](void* b, std::size_t c, std::int64_t o) {
    return DirectRead(b, c, o);
  });
}

std::size_t TCachedFile::DirectRead(void* buffer, std::size_t count, std::int64_t offset) {
  TSharedReadFile file(FileName);
  if (!file.IsOpen()) {
    LogLastError("TCachedFile.DirectRead:CreateFile Failed");
    return 0;
  }
  if (!file.Seek(offset)) {
    LogLastError("TCachedFile.DirectRead:SetFilePointer Failed");
    return 0;
  }
  std::size_t done = 0;
  if (!file.Read(buffer, count, done)) {
    LogLastError("TCachedFile.DirectRead:ReadFile Failed");
    return 0;
  }
  return done;
}

std::int64_t TCachedFile::FileSize() {
  TLogScope scope("TCachedFile.FileSize");
  std::int64_t size = 0;
  {
    std::lock_guard lock(*lock_);
    TSharedReadFile file(FileName);
    if (!file.IsOpen()) {
      LogLastError("TCachedFile.FileSize:CreateFile Failed");
    } else if (!file.Size(size)) {
      LogLastError("TCachedFile.FileSize:GetFileSize Failed");
      size = 0;
    }
  }
  scope.Exit(classlib::Format("TCachedFile.FileSize(%lld)", static_cast<long long>(size)));
  return size;
}

// Each is 0 when the file ends before the value does.
std::uint8_t TCachedFile::ReadByte(std::int64_t offset) {
  std::uint8_t byte = 0;
  return Read(&byte, 1, offset) == 1 ? byte : 0;
}

std::uint16_t TCachedFile::ReadWord(std::int64_t offset) {
  std::uint8_t bytes[2];
  return Read(bytes, sizeof(bytes), offset) == sizeof(bytes) ? classlib::GetLE16(bytes) : 0;
}

std::uint32_t TCachedFile::ReadDWord(std::int64_t offset) {
  std::uint8_t bytes[4];
  // In a file of 10 bytes, offset 8 yields 2 bytes instead of 4, so the result is 0 and not a
  // half-filled value.
  return Read(bytes, sizeof(bytes), offset) == sizeof(bytes) ? classlib::GetLE32(bytes) : 0;
}
