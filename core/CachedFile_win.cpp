/*
 * Reads a shared file through a Win32 handle, stored as an integer so that the common header needs
 * no Windows types. The position lives in the handle: Seek sets it and Read moves it on.
 */
#include "CachedFileIO.h"

#include <windows.h>

#include <algorithm>

namespace {
HANDLE H(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
} // namespace

TSharedReadFile::TSharedReadFile(const std::string& fileName)
    : handle_(reinterpret_cast<std::intptr_t>(
          CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {}

TSharedReadFile::~TSharedReadFile() {
  if (IsOpen()) CloseHandle(H(handle_));
}

// CreateFileA reports a failure as INVALID_HANDLE_VALUE, not as null.
bool TSharedReadFile::IsOpen() const { return H(handle_) != INVALID_HANDLE_VALUE; }

bool TSharedReadFile::Seek(std::int64_t offset) {
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  return SetFilePointerEx(H(handle_), distance, &position, FILE_BEGIN) && position.QuadPart == offset;
}

bool TSharedReadFile::Read(void* buffer, std::size_t count, std::size_t& done) {
  DWORD n = 0;
  // ReadFile takes a 32-bit count, so a larger one is capped; at the end of the file it succeeds
  // with 0 bytes.
  const BOOL ok = ReadFile(H(handle_), buffer, static_cast<DWORD>(std::min<std::size_t>(count, MAXDWORD)), &n, nullptr);
  done = n;
  return ok;
}

bool TSharedReadFile::Size(std::int64_t& size) {
  LARGE_INTEGER s;
  if (!GetFileSizeEx(H(handle_), &s)) return false;
  size = s.QuadPart;
  return true;
}
