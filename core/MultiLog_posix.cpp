// The debug log's system seam on the host, for the portable tests.
#include "MultiLog.h"
#include "MultiLogPlatform.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace multilog {

std::string ExecutableFolder() {
  char path[4096] = {};
  // readlink adds no terminator, so the string is built from the returned length. A failure gives
  // an empty string, which has no slash and so returns an empty folder; "/opt/kz/app" returns
  // "/opt/kz".
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string s(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  const auto slash = s.rfind('/');
  return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

bool TruncateExistingFile(const std::string& path) {
  // Without O_CREAT a missing file makes open fail, so the log is never created here.
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool AppendToExistingFile(const std::string& path, const std::string& data) {
  // O_APPEND puts the data at the file's current end, even if another writer has extended it.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0) return false;
  const ssize_t n = write(fd, data.data(), data.size());
  close(fd);
  // A partial write counts as failure, as does the -1 of an error.
  return n == static_cast<ssize_t>(data.size());
}

// Must match the nanosecond unit of CounterNow, since Stamp divides one by the other.
std::int64_t CounterFrequency() { return 1000000000; }

std::int64_t CounterNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::uint32_t LastSystemError() { return static_cast<std::uint32_t>(errno); }
std::string SystemErrorText(std::uint32_t code) { return std::strerror(static_cast<int>(code)); }

void HeapTotals(std::int32_t& blocks, std::int32_t& bytes) {
  const struct mallinfo2 m = mallinfo2();
  blocks = static_cast<std::int32_t>(m.hblks);
  // Blocks that malloc maps separately are not in uordblks, so hblkhd is added.
  bytes = static_cast<std::int32_t>(m.uordblks + m.hblkhd);
}

void LogSystemLines(std::int64_t counterFrequency) {
  Log(" CPU x" + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)));
  Log(" MicroFreq = " + std::to_string(counterFrequency));
}

std::uint32_t MeasureCPUSpeed() { return 0; }

} // namespace multilog
