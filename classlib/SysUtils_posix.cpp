#include "SysUtils.h"

#include <sys/stat.h>

namespace classlib {

bool FileExists(const std::string& fileName) {
  struct stat st {};
  return !fileName.empty() && ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& dir) {
  struct stat st {};
  return !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& dir) { return ::mkdir(dir.c_str(), 0755) == 0; }

std::string WideToAnsi(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char16_t unit : text) result += unit <= 0xFF ? static_cast<char>(unit) : '?';
  return result;
}

} // namespace classlib
