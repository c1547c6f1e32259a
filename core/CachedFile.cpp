#include "CachedFile.h"

#include "CachedFileIO.h"
#include "CritSec.h"
#include "MultiLog.h"
#include "SysUtils.h"

#include <mutex>

TCachedFile::TCachedFile(std::string fileName)
    : FileName(std::move(fileName)), lock_(std::make_unique<TCritSec>()) {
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
  Log("+TCachedFile.FileSize");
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
  Log(classlib::Format("-TCachedFile.FileSize(%lld)", static_cast<long long>(size)));
  return size;
}

namespace {
template <class T>
T ReadLittleEndian(TCachedFile& file, std::int64_t offset) {
  std::uint8_t bytes[sizeof(T)];
  if (file.Read(bytes, sizeof(T), offset) != sizeof(T)) return 0;
  T value = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | bytes[i]);
  return value;
}
} // namespace

std::uint8_t TCachedFile::ReadByte(std::int64_t offset) { return ReadLittleEndian<std::uint8_t>(*this, offset); }
std::uint16_t TCachedFile::ReadWord(std::int64_t offset) { return ReadLittleEndian<std::uint16_t>(*this, offset); }
std::uint32_t TCachedFile::ReadDWord(std::int64_t offset) { return ReadLittleEndian<std::uint32_t>(*this, offset); }
