/*
 * Gives tests their host paths, file bytes and scratch folders, and replays seed files through an
 * entry point. The project folders come from environment variables and pass through the same path
 * conversion as other Unix paths. The replay reads each seed with the binary file reader defined
 * here, so an entry point gets the bytes unchanged.
 */
#include "TestSupport.h"

#include <atomic>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <process.h>
#define TEST_GETPID _getpid
#else
#include <unistd.h>
#define TEST_GETPID getpid
#endif

namespace testsupport {

std::string HostPath(const std::string& unixPath) {
#ifdef _WIN32
  std::string p = "Z:" + unixPath;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
#else
  return unixPath;
#endif
}

namespace {
std::string EnvPath(const char* name) {
  const char* v = std::getenv(name);
  // getenv gives null for an unset variable, which must not reach the string parameter, so the
  // caller gets an empty path.
  return v ? HostPath(v) : std::string();
}
} // namespace

std::string SourceDir() { return EnvPath("TARVEL_SOURCE_DIR"); }
std::string BinaryDir() { return EnvPath("TARVEL_BINARY_DIR"); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TTempDir::TTempDir(const std::string& name) {
  // With the process id this keeps names apart: two folders "a" of process 12 end in a_12_0 and
  // a_12_1.
  static std::atomic<int> counter{0};
  namespace fs = std::filesystem;
  const fs::path p = fs::temp_directory_path() /
                     ("tarvel_" + name + "_" + std::to_string(TEST_GETPID()) + "_" + std::to_string(counter++));
  // Process ids come round again, so a folder left by an earlier run can have this name.
  fs::remove_all(p);
  fs::create_directories(p);
  path_ = p.string();
}

TTempDir::~TTempDir() {
  // The overload with an error code does not throw for a file that cannot be deleted; an exception
  // leaving a destructor would end the program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TTempDir::operator/(const std::string& name) const {
  return (std::filesystem::path(path_) / name).string();
}

TSeedReplay ReplaySeeds(const std::string& folder, int (*entry)(const std::uint8_t* data, std::size_t size)) {
  TSeedReplay replay;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    if (!file.is_regular_file()) continue;
    const std::string bytes = ReadFile(file.path().string());
    if (entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) != 0)
      replay.Failed.push_back(file.path().string());
    ++replay.Count;
  }
  return replay;
}

} // namespace testsupport
