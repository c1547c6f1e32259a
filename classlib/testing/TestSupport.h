// Helpers for tests that run both natively and under Wine.
#pragma once

#include <filesystem>
#include <cstddef>
#include <cstdint>
#include <set>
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

// Finds objects freed while one of their own calls runs: each object that
// holds a TCallProbe (a callback, a control) runs its calls through Run, and
// a probe destroyed inside Run is counted in Freed.
struct TCallProbes {
  std::set<const void*> Running;
  int Freed = 0;
};
class TCallProbe {
public:
  explicit TCallProbe(TCallProbes& probes) : probes_(&probes) {}
  TCallProbe(const TCallProbe& other) : probes_(other.probes_) {}
  TCallProbe& operator=(const TCallProbe&) = delete;
  ~TCallProbe() {
    if (probes_->Running.count(this)) ++probes_->Freed;
  }
  // Calls call; nothing of the probe is touched once it returns.
  template <class F> void Run(F&& call) const {
    TCallProbes* probes = probes_;
    const void* self = this;
    probes->Running.insert(self);
    call();
    probes->Running.erase(self);
  }

private:
  TCallProbes* probes_;
};

} // namespace testsupport
