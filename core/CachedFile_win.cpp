#include "CachedFileIO.h"

#include "MultiLog.h"

#include <windows.h>

#include <algorithm>

namespace {

struct TFileHandle {
  HANDLE h;
  explicit TFileHandle(const std::string& fileName)
      : h(CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~TFileHandle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  explicit operator bool() const { return h != INVALID_HANDLE_VALUE; }
};

} // namespace

std::size_t CachedFileReadAt(const std::string& fileName, void* buffer, std::size_t count,
                             std::int64_t offset) {
  TFileHandle file(fileName);
  if (!file) {
    LogLastError("TCachedFile.DirectRead:CreateFile Failed");
    return 0;
  }
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(file.h, distance, &position, FILE_BEGIN) || position.QuadPart != offset) {
    LogLastError("TCachedFile.DirectRead:SetFilePointer Failed");
    return 0;
  }
  DWORD done = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count, MAXDWORD));
  if (!ReadFile(file.h, buffer, wanted, &done, nullptr)) {
    LogLastError("TCachedFile.DirectRead:ReadFile Failed");
    return 0;
  }
  return done;
}

std::int64_t CachedFileSize(const std::string& fileName) {
  TFileHandle file(fileName);
  if (!file) {
    LogLastError("TCachedFile.FileSize:CreateFile Failed");
    return 0;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.h, &size)) {
    LogLastError("TCachedFile.FileSize:GetFileSize Failed");
    return 0;
  }
  return size.QuadPart;
}
