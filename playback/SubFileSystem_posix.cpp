/*
 * Answers the subtitle search's file questions on POSIX systems through the standard library.
 * Errors are not thrown: a folder that cannot be read gives an empty or shorter list.
 */
#include "Subtitles.h"

#include "SysUtils.h"

#include <filesystem>
#include <system_error>

namespace {
class TPosixSubFileSystem : public ISubFileSystem {
public:
  bool FileExists(const std::string& path) override { return classlib::FileExists(path); }
  bool DirectoryExists(const std::string& path) override { return classlib::DirectoryExists(path); }
  std::vector<std::string> SubFolders(const std::string& folder) override {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      std::error_code e;
      // is_directory follows links, so links are ruled out first; one could lead back up the tree.
      if (it->is_symlink(e) || !it->is_directory(e)) continue;
      names.push_back(it->path().filename().string());
    }
    return names;
  }
};
} // namespace

ISubFileSystem& SystemSubFileSystem() {
  static TPosixSubFileSystem files;
  return files;
}
