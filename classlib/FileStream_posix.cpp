/*
 * Implements file streams on POSIX descriptors, and a file replacement built on them. The
 * constructor opens the descriptor or throws, so the other methods use it unchecked, and the
 * destructor closes it. WriteFileSafely writes a temporary file through such a stream and then
 * renames it over the target.
 */
#include "Classes.h"
#include "SysUtils.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace classlib {

struct TFileStream::Handle {
  int fd = -1;
};

TFileStream::TFileStream(const std::string& fileName, std::uint32_t mode)
    : fileName_(fileName), handle_(std::make_unique<Handle>()) {
  // Looks at the second byte alone, so share bits in the low byte don't hide fmCreate. Those bits
  // have no effect here.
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
  // POSIX lets a directory be opened for reading, so it is turned away here. The destructor
  // doesn't run when a constructor throws, hence the close by hand.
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
  // End of file and an error both give 0, and a count below the one asked for is possible.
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
  // ftruncate leaves the position alone. After cutting to 40 bytes, a position of 100 is drawn
  // back to 40; growing the file keeps it.
  if (Position() > newSize) SetPosition(newSize);
}

bool TFileStream::Flush() { return ::fsync(handle_->fd) == 0; }

void WriteFileSafely(const std::string& fileName, const std::string& data) {
  // A file without write permission counts as read-only, as on Windows, also
  // for a caller that could write it anyway.
  struct stat st {};
  if (::stat(fileName.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR))
    throw EFCreateError("Cannot replace \"" + fileName + "\"");
  // Next to the target, so the rename stays within one file system and swaps the files in one
  // step. The process id keeps two processes from sharing a name.
  const std::string temp = fileName + Format(".%ld.tmp", static_cast<long>(::getpid()));
  try {
    TFileStream file(temp, fmCreate);
    file.WriteBuffer(data.data(), data.size());
    // The data must be on disk before the rename, or a crash could leave the new name with
    // incomplete contents.
    if (!file.Flush()) throw EWriteError("Cannot write \"" + temp + "\"");
  } catch (const EStreamError&) {
    std::remove(temp.c_str());
    throw;
  }
  if (std::rename(temp.c_str(), fileName.c_str()) != 0) {
    std::remove(temp.c_str());
    throw EFCreateError("Cannot replace \"" + fileName + "\"");
  }
}

} // namespace classlib
