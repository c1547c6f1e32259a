/*
 * Does the platform work through the ANSI calls of Windows, so names and texts follow the system's
 * code page. The conversions call the system twice, first for the length and then to fill a string
 * of just that size. ANSI text takes the same road as that of other code pages. File failures end
 * in false or an empty list, not in an exception.
 */
#include "SysUtils.h"

#include <windows.h>

namespace classlib {

bool FileExists(const std::string& fileName) {
  const DWORD attr = GetFileAttributesA(fileName.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& dir) {
  const DWORD attr = GetFileAttributesA(dir.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a folder.
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDir(const std::string& dir) { return CreateDirectoryA(dir.c_str(), nullptr) != 0; }

std::vector<std::string> FindFileNames(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data{};
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileA has already filled in the first match, so the body must run before
  // FindNextFileA overwrites it.
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

std::string WideToAnsi(std::u16string_view text) {
  // The system call treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  // With an explicit length no terminating null is counted or written, and nulls inside the text
  // are converted like other characters.
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, "?", nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, length, result.data(), size, "?", nullptr);
  return result;
}

std::u16string AnsiToWide(std::string_view text) { return CodePageToWide(text, CP_ACP); }

std::u16string CodePageToWide(std::string_view text, unsigned codePage) {
  // A code page the system lacks reads as the system's.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  if (size <= 0 && codePage != CP_ACP) {
    codePage = CP_ACP;
    size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  }
  // When the fallback fails too, size is zero or less and the result is empty.
  std::u16string result(static_cast<std::size_t>(size > 0 ? size : 0), u'\0');
  if (size > 0) MultiByteToWideChar(codePage, 0, text.data(), length, reinterpret_cast<wchar_t*>(result.data()), size);
  return result;
}

double Now() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  FILETIME ft{};
  // This conversion applies no time zone, so the local clock reading stays local. Noon on 30
  // December 1899 comes out as 109205.5 days and returns 0.5.
  SystemTimeToFileTime(&local, &ft);
  const auto ticks = static_cast<double>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  // FILETIME counts 100 ns from 1 January 1601, 109205 days before 30 December 1899.
  return ticks / 864e9 - 109205.0;
}

std::string AnsiUpperCase(std::string_view s) {
  std::string result(s);
  // Works in place with an explicit length, so the text keeps its size and may contain nulls.
  if (!result.empty()) CharUpperBuffA(result.data(), static_cast<DWORD>(result.size()));
  return result;
}

} // namespace classlib
