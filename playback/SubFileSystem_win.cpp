/*
 * Answers the subtitle search's file questions on Windows through the ANSI find functions; one
 * shared object serves all callers.
 */
#include "Subtitles.h"

#include "SysUtils.h"

#include <windows.h>

namespace {
class TWinSubFileSystem : public ISubFileSystem {
public:
  bool FileExists(const std::string& path) override { return classlib::FileExists(path); }
  bool DirectoryExists(const std::string& path) override { return classlib::DirectoryExists(path); }
  std::vector<std::string> SubFolders(const std::string& folder) override {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data{};
    // The folder must end in a delimiter: "C:\Subs\" searches "C:\Subs\*", while without it the
    // pattern would match names beginning with "Subs" in the parent.
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    // A folder that cannot be searched gives an empty list.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      // Junctions and links may lead back up the tree.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        names.push_back(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
  }
};
} // namespace

ISubFileSystem& SystemSubFileSystem() {
  static TWinSubFileSystem files;
  return files;
}
