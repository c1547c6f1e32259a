// Files per second of the tag readers over a few hundred fixture files,
// beside mediainfo reading the same files in one process. Prints figures.
//
// For figures without sanitizers:
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEL_SANITIZE=OFF
//   cmake --build build/bench --target tag_readers_bench && build/bench/library/tag_readers_bench
#include "SysUtils.h"
#include "ksAACTag.h"
#include "ksAC3.h"
#include "ksAPETag.h"
#include "ksAVITag.h"
#include "ksFLACTag.h"
#include "ksID3v1Tag.h"
#include "ksID3v2Tag.h"
#include "ksMPCTag.h"
#include "ksMPEGAudioTag.h"
#include "ksMonkey.h"
#include "ksOggTag.h"
#include "ksWAV.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kCopies = 12;
constexpr int kRounds = 5;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The reader the media information uses for the file's format.
void ReadByFormat(const std::string& path) {
  const std::string ext = classlib::UpperCase(classlib::ExtractFileExt(path));
  if (ext == ".MP3" || ext == ".MP2") kxMPEGAudioTag tag(path);
  else if (ext == ".OGG") kxOggTag tag(path);
  else if (ext == ".FLAC") kxFLACTag tag(Wide(path));
  else if (ext == ".WAV") kxWAV tag(Wide(path));
  else if (ext == ".AVI") kxAVITag tag(path);
  else if (ext == ".AAC") kxAACTag tag(Wide(path));
  else if (ext == ".AC3") kxAC3 tag(Wide(path));
  else if (ext == ".MPC") kxMPCTag tag(Wide(path));
  else if (ext == ".APE") kxMonkey tag(Wide(path));
}

void ReadWithEveryReader(const std::string& path) {
  const std::u16string wide = Wide(path);
  kxID3v1Tag id3v1(path);
  kxID3v2Tag id3v2(path);
  kxMPEGAudioTag mpeg(path);
  kxAVITag avi(path);
  kxWAV wav(wide);
  kxOggTag ogg(path);
  kxFLACTag flac(wide);
  kxAPETag ape(wide);
  kxMonkey monkey(wide);
  kxMPCTag mpc(wide);
  kxAACTag aac(wide);
  kxAC3 ac3(wide);
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double BestOf(int rounds, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) best = std::min(best, Seconds(work));
  return best;
}

} // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "tarvel_tag_bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(TAG_FIXTURES_DIR)) {
    if (entry.path().filename() == "mediainfo.txt") continue;
    for (int i = 0; i < kCopies; ++i) {
      const fs::path copy = dir / (entry.path().stem().string() + "_" + std::to_string(i) +
                                   entry.path().extension().string());
      fs::copy_file(entry.path(), copy);
      files.push_back(copy.string());
    }
  }
  std::sort(files.begin(), files.end());
  const double count = double(files.size());

  const double byFormat = BestOf(kRounds, [&] {
    for (const auto& f : files) ReadByFormat(f);
  });
  const double everyReader = BestOf(kRounds, [&] {
    for (const auto& f : files) ReadWithEveryReader(f);
  });
  std::string command = "mediainfo --Inform='Audio;%Duration%|%SamplingRate%|%Channel(s)%|%BitRate%\\n'";
  for (const auto& f : files) command += " '" + f + "'";
  command += " >/dev/null 2>&1";
  const double mediainfo = BestOf(3, [&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "mediainfo failed\n");
  });
  fs::remove_all(dir);

#if defined(__SANITIZE_ADDRESS__)
  std::printf("(built with sanitizers: the readers' figures are low)\n");
#endif
  std::printf("%d files (%d copies of each fixture), best of %d rounds\n", int(count), kCopies, kRounds);
  std::printf("readers, one per format:    %10.0f files/s\n", count / byFormat);
  std::printf("readers, all twelve a file: %10.0f files/s\n", count / everyReader);
  std::printf("mediainfo, one process:     %10.0f files/s\n", count / mediainfo);
  std::printf("ratio readers / mediainfo:  %10.1f (one per format), %.1f (all twelve)\n", mediainfo / byFormat,
              mediainfo / everyReader);
  return 0;
}
