/*
 * Answers folder queries through the ANSI Win32 calls; on failure the caller gets the given or
 * expanded name, an empty listing or an empty identity.
 */
#include "FolderList.h"

#include <windows.h>

std::string ExpandFileName(const std::string& name) {
  if (name.empty()) return name;
  char buffer[MAX_PATH * 4] = {};
  const DWORD n = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, nullptr);
  // On success n leaves out the terminator; when the 1040-byte buffer is too small, n is the size
  // needed instead, so such a result is not read from the buffer.
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : name;
}

std::string GetLongFileName(const std::string& name) {
  const std::string full = ExpandFileName(name);
  char buffer[MAX_PATH * 4] = {};
  const DWORD n = GetLongPathNameA(full.c_str(), buffer, sizeof buffer);
  // The call fails for a path that does not exist, which leaves the expanded name.
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : full;
}

std::vector<TFolderItem> ListFolder(const std::string& folder) {
  std::vector<TFolderItem> items;
  WIN32_FIND_DATAA data{};
  HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return items;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    items.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return items;
}

std::string FolderIdentity(const std::string& folder) {
  // Backup semantics are required to open a folder at all; as the reparse-point flag is not given,
  // links and junctions open their target.
  HANDLE h = CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return "";
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
         std::to_string(info.nFileIndexLow);
}
