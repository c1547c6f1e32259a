#include "CachedFileIO.h"

#include "MultiLog.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TFileHandle {
  int fd;
  explicit TFileHandle(const std::string& fileName) : fd(open(fileName.c_str(), O_RDONLY)) {}
  ~TFileHandle() {
    if (fd >= 0) close(fd);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  explicit operator bool() const { return fd >= 0; }
};

} // namespace

std::size_t CachedFileReadAt(const std::string& fileName, void* buffer, std::size_t count,
                             std::int64_t offset) {
  TFileHandle file(fileName);
  if (!file) {
    LogLastError("TCachedFile.DirectRead:CreateFile Failed");
    return 0;
  }
  if (offset < 0) {
    errno = EINVAL;
    LogLastError("TCachedFile.DirectRead:SetFilePointer Failed");
    return 0;
  }
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(file.fd, p + done, count - done, static_cast<off_t>(offset) + done);
    if (n < 0) {
      LogLastError("TCachedFile.DirectRead:ReadFile Failed");
      return 0;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::int64_t CachedFileSize(const std::string& fileName) {
  TFileHandle file(fileName);
  if (!file) {
    LogLastError("TCachedFile.FileSize:CreateFile Failed");
    return 0;
  }
  struct stat st;
  if (fstat(file.fd, &st) != 0) {
    LogLastError("TCachedFile.FileSize:GetFileSize Failed");
    return 0;
  }
  return st.st_size;
}
