/*
 * Reads a shared file through a descriptor and a position kept in the object: Seek only stores the
 * position, and Read hands it to pread without moving it on, so a second Read starts at the same
 * place.
 */
#include "CachedFileIO.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TSharedReadFile::TSharedReadFile(const std::string& fileName) : handle_(open(fileName.c_str(), O_RDONLY)) {}

TSharedReadFile::~TSharedReadFile() {
  if (IsOpen()) close(static_cast<int>(handle_));
}

bool TSharedReadFile::IsOpen() const { return handle_ >= 0; }

bool TSharedReadFile::Seek(std::int64_t offset) {
  if (offset < 0) {
    errno = EINVAL;
    return false;
  }
  position_ = offset;
  return true;
}

bool TSharedReadFile::Read(void* buffer, std::size_t count, std::size_t& done) {
  done = 0;
  while (done < count) {
    // pread may return less than asked before the file ends, so the loop goes on until count is
    // reached or 0 comes back.
    const ssize_t n = pread(static_cast<int>(handle_), static_cast<char*>(buffer) + done, count - done,
                            static_cast<off_t>(position_ + static_cast<std::int64_t>(done)));
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool TSharedReadFile::Size(std::int64_t& size) {
  struct stat st;
  if (fstat(static_cast<int>(handle_), &st) != 0) return false;
  size = st.st_size;
  return true;
}
