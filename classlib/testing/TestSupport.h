// Helpers for tests that run both natively and under Wine.
#pragma once

#include <filesystem>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A host (Unix) path as the program under test sees it: unchanged natively,
// "Z:" + backslashes under Wine.
std::string HostPath(const std::string& unixPath);
// The source and build folders of the project, as seen by the test.
std::string SourceDir();
std::string BinaryDir();
// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Feeds every regular file of a folder (a fuzz entry point's seeds) to the
// entry point: the files it answered non-zero for, and how many it fed.
struct TSeedReplay {
  int Count = 0;
  std::vector<std::string> Failed;
};
TSeedReplay ReplaySeeds(const std::string& folder, int (*entry)(const std::uint8_t* data, std::size_t size));

// A fresh, empty folder removed with everything in it at the end of scope.
class TTempDir {
public:
  explicit TTempDir(const std::string& name);
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& Path() const { return path_; }
  // Path of a file in the folder.
  std::string operator/(const std::string& name) const;

private:
  std::string path_;
};

} // namespace testsupport
