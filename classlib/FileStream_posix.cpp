#include "Classes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace classlib {

struct TFileStream::Handle {
  int fd = -1;
};

TFileStream::TFileStream(const std::string& fileName, std::uint32_t mode)
    : fileName_(fileName), handle_(std::make_unique<Handle>()) {
  if ((mode & 0xFF00) == fmCreate) {
    handle_->fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (handle_->fd < 0) throw EFCreateError("Cannot create file \"" + fileName + "\"");
    return;
  }
  int flags = O_RDONLY;
  if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  handle_->fd = ::open(fileName.c_str(), flags);
  if (handle_->fd < 0) throw EFOpenError("Cannot open file \"" + fileName + "\"");
  struct stat st {};
  if (::fstat(handle_->fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(handle_->fd);
    handle_->fd = -1;
    throw EFOpenError("Cannot open file \"" + fileName + "\"");
  }
}

TFileStream::~TFileStream() {
  if (handle_ && handle_->fd >= 0) ::close(handle_->fd);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  const ssize_t n = ::read(handle_->fd, buffer, count);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  const ssize_t n = ::write(handle_->fd, buffer, count);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  return ::lseek(handle_->fd, offset, whence);
}

void TFileStream::SetSize(std::int64_t newSize) {
  if (::ftruncate(handle_->fd, newSize) != 0) throw EWriteError("Cannot set the size of \"" + fileName_ + "\"");
  if (Position() > newSize) SetPosition(newSize);
}

bool TFileStream::Flush() { return ::fsync(handle_->fd) == 0; }

} // namespace classlib
