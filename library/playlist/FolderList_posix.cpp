/*
 * Answers folder queries through POSIX calls and std::filesystem; a failed lookup yields the given
 * name, an empty listing or an empty identity.
 */
#include "FolderList.h"

#include "SysUtils.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

std::string ExpandFileName(const std::string& name) {
  if (name.empty()) return name;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(name, error);
  // Dots are resolved in the text alone, without the disk: /m/a/../b.avi becomes /m/b.avi even if
  // a is a link.
  return error ? name : full.lexically_normal().string();
}

std::string GetLongFileName(const std::string& name) { return ExpandFileName(name); }

std::vector<TFolderItem> ListFolder(const std::string& folder) {
  std::vector<TFolderItem> items;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return items;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder, while a broken link is listed
    // as a file.
    const bool isDir = ::stat((folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    items.push_back({name, isDir});
  }
  closedir(dir);
  // As the Windows listings come: sorted without regard to case.
  std::sort(items.begin(), items.end(),
            [](const TFolderItem& a, const TFolderItem& b) { return classlib::CompareText(a.Name, b.Name) < 0; });
  return items;
}

std::string FolderIdentity(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return "";
  // Inode numbers are unique only within a device, so both are needed.
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}
