/*
 * Answers the library's file, code-page and clock questions with POSIX calls. Texts count as
 * Latin-1, where a byte and its UTF-16 unit have the same value, so the conversions go unit by
 * unit without tables or a locale. The file search builds on the existence check and the portable
 * path splitting. File failures come back as false or an empty list.
 */
#include "SysUtils.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <ctime>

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

std::vector<std::string> FindFileNames(const std::string& pattern) {
  std::vector<std::string> names;
  // The folder keeps its trailing delimiter, so folder + name below is a usable path. A pattern
  // without a folder searches "." but tests the bare names.
  const std::string folder = ExtractFilePath(pattern), mask = ExtractFileName(pattern);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir))
    if (::fnmatch(mask.c_str(), entry->d_name, 0) == 0 && FileExists(folder + entry->d_name)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

std::string WideToAnsi(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char16_t unit : text) result += unit <= 0xFF ? static_cast<char>(unit) : '?';
  return result;
}

std::u16string AnsiToWide(std::string_view text) {
  std::u16string result;
  result.reserve(text.size());
  // Without the step through unsigned char, a signed char 0xE9 would widen to 0xFFE9 instead of
  // 0x00E9.
  for (const char c : text) result += static_cast<char16_t>(static_cast<unsigned char>(c));
  return result;
}

std::u16string CodePageToWide(std::string_view text, unsigned) { return AnsiToWide(text); }

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  // The zone offset moves UTC to local time: at UTC+1 it adds 3600 s, so noon UTC gives the
  // fraction 13/24.
  const double seconds = static_cast<double>(ts.tv_sec + local.tm_gmtoff) + ts.tv_nsec / 1e9;
  return 25569.0 + seconds / 86400.0; // 25569: 1 January 1970
}

std::string AnsiUpperCase(std::string_view s) {
  std::string result(s);
  for (char& c : result) {
    const auto u = static_cast<unsigned char>(c);
    // Latin-1: a-z and 0xE0-0xFE but the division sign 0xF7.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 0x20);
  }
  return result;
}

} // namespace classlib
