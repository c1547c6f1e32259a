/*
 * Implements file streams on Win32 file handles, and a file replacement built on them. The
 * constructor opens the handle or throws, so the other methods use it unchecked, and the
 * destructor closes it. Paths go to the ANSI functions as they are. WriteFileSafely fills a
 * temporary file through such a stream, closes it and moves it over the target.
 */
#include "Classes.h"
#include "SysUtils.h"

#include <windows.h>

namespace classlib {

struct TFileStream::Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
};

namespace {
// Windows asks what others may do, the mode says what they may not, so denying writes becomes
// sharing reads. A mode without share bits shares both.
DWORD ShareFlags(std::uint32_t mode) {
  switch (mode & 0xF0) {
  case fmShareExclusive: return 0;
  case fmShareDenyWrite: return FILE_SHARE_READ;
  case fmShareDenyRead: return FILE_SHARE_WRITE;
  case fmShareDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
  default: return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
}
} // namespace

TFileStream::TFileStream(const std::string& fileName, std::uint32_t mode)
    : fileName_(fileName), handle_(std::make_unique<Handle>()) {
  if ((mode & 0xFF00) == fmCreate) {
    // A new file without share bits is exclusive, unlike an opened one, so the default of
    // ShareFlags is bypassed here.
    handle_->h = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, ShareFlags(mode & 0xF0 ? mode : fmShareExclusive),
                             nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_->h == INVALID_HANDLE_VALUE) throw EFCreateError("Cannot create file \"" + fileName + "\"");
    return;
  }
  DWORD access = GENERIC_READ;
  if ((mode & 3) == fmOpenWrite) access = GENERIC_WRITE;
  if ((mode & 3) == fmOpenReadWrite) access = GENERIC_READ | GENERIC_WRITE;
  // CreateFileA refuses a directory when called with these flags, so no separate check is needed.
  handle_->h = CreateFileA(fileName.c_str(), access, ShareFlags(mode), nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_->h == INVALID_HANDLE_VALUE) throw EFOpenError("Cannot open file \"" + fileName + "\"");
}

TFileStream::~TFileStream() {
  if (handle_ && handle_->h != INVALID_HANDLE_VALUE) CloseHandle(handle_->h);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  DWORD done = 0;
  // ReadFile takes a 32-bit count. Without the limit, a request of exactly 4 GiB would be cast to
  // 0; with it, a larger request comes back short.
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  if (!ReadFile(handle_->h, buffer, static_cast<DWORD>(count), &done, nullptr)) return 0;
  return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  DWORD done = 0;
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  if (!WriteFile(handle_->h, buffer, static_cast<DWORD>(count), &done, nullptr)) return 0;
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  LARGE_INTEGER dist, result;
  dist.QuadPart = offset;
  const DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                       : origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                          : FILE_END;
  // A failed move gives -1, as lseek does on POSIX.
  if (!SetFilePointerEx(handle_->h, dist, &result, method)) return -1;
  return result.QuadPart;
}

// SetEndOfFile cuts or extends at the current position, so the stream moves there first. A
// position of 10 is restored after setting 50 bytes, while one of 100 stays at the new end after
// setting 40.
void TFileStream::SetSize(std::int64_t newSize) {
  const std::int64_t pos = Position();
  SetPosition(newSize);
  if (!SetEndOfFile(handle_->h)) throw EWriteError("Cannot set the size of \"" + fileName_ + "\"");
  if (pos < newSize) SetPosition(pos);
}

bool TFileStream::Flush() { return FlushFileBuffers(handle_->h) != 0; }

void WriteFileSafely(const std::string& fileName, const std::string& data) {
  // Moving over a read-only file would replace it; writing to it would not.
  const DWORD attrs = GetFileAttributesA(fileName.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
    throw EFCreateError("Cannot replace \"" + fileName + "\"");
  const std::string temp = fileName + Format(".%lu.tmp", GetCurrentProcessId());
  try {
    // The stream is exclusive and closes at the end of this block, also when an exception leaves
    // it. Both the move and the deletion below need it closed.
    TFileStream file(temp, fmCreate);
    file.WriteBuffer(data.data(), data.size());
    if (!file.Flush()) throw EWriteError("Cannot write \"" + temp + "\"");
  } catch (const EStreamError&) {
    DeleteFileA(temp.c_str());
    throw;
  }
  // Write-through makes the call return only after the move has reached the disk.
  if (!MoveFileExA(temp.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temp.c_str());
    throw EFCreateError("Cannot replace \"" + fileName + "\"");
  }
}

} // namespace classlib
