// A registry key and everything below it as sorted text lines, for tests
// that compare registry states.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace regdump {
// Writes the key's own line, then its values, then calls itself for each subkey with the longer
// path, always starting from the same root.
inline void DumpInto(HKEY root, const std::string& path, std::vector<std::string>& lines) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  lines.push_back("[" + path + "]");
  // A value name has at most 16383 characters, so with the terminating null it fits.
  char name[16384];
  BYTE data[65536];
  for (DWORD i = 0;; ++i) {
    // The call overwrites both sizes with the lengths found, so they are set anew for each value.
    DWORD nameSize = sizeof name, size = sizeof data, type = 0;
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    lines.push_back(path + ":" + std::string(name, nameSize) + "=" + std::to_string(type) + ":" +
                    std::string(reinterpret_cast<char*>(data), size));
  }
  // Subkey names are collected first so that the key can be closed before going down; one handle
  // is open at a time, however deep the tree.
  std::vector<std::string> subs;
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = sizeof name;
    if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subs.emplace_back(name, nameSize);
  }
  RegCloseKey(key);
  for (const std::string& sub : subs) DumpInto(root, path + "\\" + sub, lines);
}

// Empty when the key is missing.
inline std::vector<std::string> Dump(HKEY root, const std::string& path) {
  std::vector<std::string> lines;
  DumpInto(root, path, lines);
  // The registry promises no order of enumeration; sorted dumps can be compared directly.
  std::sort(lines.begin(), lines.end());
  return lines;
}

inline std::string Read(HKEY root, const std::string& path, const std::string& value = "") {
  char data[4096];
  DWORD size = sizeof data;
  // An empty name reads the key's default value. RRF_NOEXPAND returns environment references as
  // stored.
  if (RegGetValueA(root, path.c_str(), value.empty() ? nullptr : value.c_str(), RRF_RT_ANY | RRF_NOEXPAND, nullptr,
                   data, &size) != ERROR_SUCCESS)
    return "<none>";
  // The size of a string includes its terminating null: abc comes back as 4 bytes, and 3 are kept.
  return std::string(data, size ? size - 1 : 0);
}

inline bool Exists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

inline void Set(HKEY root, const std::string& path, const std::string& value, const std::string& data,
                DWORD type = REG_SZ) {
  // Creates the key if it is absent. The extra byte stores the terminating null.
  RegSetKeyValueA(root, path.c_str(), value.empty() ? nullptr : value.c_str(), type, data.c_str(),
                  static_cast<DWORD>(data.size() + 1));
}
} // namespace regdump
