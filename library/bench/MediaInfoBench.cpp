// Files per second of the media information's gathering (without the
// system's probes) over a few hundred copies of the made files, beside one
// mediainfo run over the same files. Prints figures.
//
//   cmake --preset bench && cmake --build --preset bench --target mediainfo_bench
//   build/bench/library/mediainfo_bench
#include "MediaInfo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kCopies = 12;
constexpr int kRounds = 5;

double Seconds(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
  // The process id keeps two runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("mediainfo_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<std::string> files;
  for (const char* source : {TAG_FIXTURES_DIR, MEDIAINFO_FIXTURES_DIR}) {
    for (const auto& entry : fs::directory_iterator(source)) {
      if (!entry.is_regular_file() || entry.path().extension() == ".txt") continue;
      for (int i = 0; i < kCopies; ++i) {
        // The number in front, 0_ to 11_, keeps the copies of one file apart.
        const fs::path copy = dir / (std::to_string(i) + "_" + entry.path().filename().string());
        fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
        files.push_back(copy.string());
      }
    }
  }

  double best = 1e30;
  std::size_t understood = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Set back each round, so the printed count is that of the last round and not the sum of all
    // five.
    understood = 0;
    best = std::min(best, Seconds([&] {
      for (const std::string& f : files) {
        TMediaInfo info(f);
        info.RetreiveInfo();
        // A file counts as understood unless its last comment contains "Not identified"; one
        // without comments counts too.
        understood += info.Info.Comments.empty() || info.Info.Comments.back().find("Not identified") == std::string::npos;
      }
    }));
  }
  const double ours = double(files.size()) / best;
  std::printf("files: %zu (%zu understood)\n", files.size(), understood);
  std::printf("RetreiveInfo: %.0f files/s (best of %d)\n", ours, kRounds);

  const std::string list = (dir / "list.txt").string();
  {
    // The list must be closed before xargs starts, or its last names could still sit in the
    // buffer.
    std::FILE* out = std::fopen(list.c_str(), "w");
    for (const std::string& f : files) std::fprintf(out, "%s\n", f.c_str());
    std::fclose(out);
  }
  // With a newline as the delimiter xargs takes each line as one name, blanks included. It may
  // split a very long list over several mediainfo processes.
  const std::string command = "xargs -d '\\n' -a '" + list +
                              "' mediainfo --ParseSpeed=1 --Inform='General;%Format%|%Duration%\\n' > /dev/null 2>&1";
  int status = 0;
  // This time includes starting the shell, xargs and mediainfo, whereas RetreiveInfo is timed
  // inside the running process.
  const double theirs = double(files.size()) / Seconds([&] { status = std::system(command.c_str()); });
  // Without mediainfo on the machine the status is not 0, and the time measured says nothing about
  // its speed, so no ratio is printed.
  if (status == 0) {
    std::printf("mediainfo:    %.0f files/s (one run)\n", theirs);
    std::printf("ratio:        %.1f\n", ours / theirs);
  } else {
    std::printf("mediainfo: not run (status %d)\n", status);
  }
  fs::remove_all(dir);
  return 0;
}
