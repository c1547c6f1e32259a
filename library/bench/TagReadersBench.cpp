// Files per second of the tag readers over a few hundred fixture files,
// beside mediainfo reading the same files in one process, and per format
// (title, artist and duration of MP3, FLAC and Ogg Vorbis files) beside
// TagLib reading the same files in this process, whose title, artist and
// duration it compares with ours. Prints figures and disagreements; exits 1
// when a field of ours is plainly wrong.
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

#ifdef HAVE_TAGLIB
#include <flacfile.h>
#include <mpegfile.h>
#include <tag.h>
#include <vorbisfile.h>
#endif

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

// What a library listing wants of a file, from our readers.
struct TListing {
  std::string Title, Artist;
  std::int64_t Milliseconds = 0;
};

TListing OursByFormat(const std::string& path) {
  const std::string ext = classlib::UpperCase(classlib::ExtractFileExt(path));
  if (ext == ".MP3") {
    const kxMPEGAudioTag tag(path);
    const bool v2 = tag.ID3v2.Exists();
    return {v2 ? tag.ID3v2.Title : tag.ID3v1.Title, v2 ? tag.ID3v2.Artist : tag.ID3v1.Artist, tag.Duration};
  }
  if (ext == ".FLAC") {
    const kxFLACTag tag(Wide(path));
    return {tag.Title, tag.Artist, std::int64_t(tag.GetDuration() * 1000)};
  }
  const kxOggTag tag(path);
  return {tag.Title, tag.Artist, tag.GetDuration()};
}

#ifdef HAVE_TAGLIB
template <class File> TListing Peer(const std::string& path) {
  File file(path.c_str(), true, TagLib::AudioProperties::Average);
  TListing listing;
  if (const TagLib::Tag* tag = file.tag()) {
    listing.Title = tag->title().to8Bit(true);
    listing.Artist = tag->artist().to8Bit(true);
  }
  if (const auto* properties = file.audioProperties()) listing.Milliseconds = properties->lengthInMilliseconds();
  return listing;
}

TListing PeerByFormat(const std::string& path) {
  const std::string ext = classlib::UpperCase(classlib::ExtractFileExt(path));
  if (ext == ".MP3") return Peer<TagLib::MPEG::File>(path);
  if (ext == ".FLAC") return Peer<TagLib::FLAC::File>(path);
  return Peer<TagLib::Ogg::Vorbis::File>(path);
}
#endif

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

std::vector<std::string> Copies(const fs::path& dir, const fs::path& original, int copies) {
  std::vector<std::string> files;
  for (int i = 0; i < copies; ++i) {
    const fs::path copy =
        dir / (original.stem().string() + "_" + std::to_string(i) + original.extension().string());
    fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
    files.push_back(copy.string());
  }
  return files;
}

// Ours and TagLib in turn on the same files, several rounds; prints files/s
// of each (fastest round) and ours / TagLib in files/s of every round pair.
void ComparePerFormat(const fs::path& dir) {
  constexpr int kFileCopies = 200;
  constexpr int kPairs = 9;
  const struct {
    const char* name;
    std::vector<const char*> files;
  } formats[] = {{"MP3 CBR+VBR", {"cbr.mp3", "vbr.mp3"}},
                 {"MP3 CBR", {"cbr.mp3"}},
                 {"MP3 VBR", {"vbr.mp3"}},
                 {"FLAC", {"tags.flac"}},
                 {"Ogg Vorbis", {"tags.ogg"}}};
  std::printf("\nper format, %d copies of each file, %d rounds of each reader in turn\n", kFileCopies, kPairs);
  std::printf("%-12s %12s %12s %8s %8s %8s %8s\n", "format", "ours f/s", "TagLib f/s", "best", "min", "median",
              "max");
  for (const auto& format : formats) {
    std::vector<std::string> files;
    for (const char* name : format.files) {
      const auto copies = Copies(dir, fs::path(TAG_BENCH_FIXTURES_DIR) / name, kFileCopies);
      files.insert(files.end(), copies.begin(), copies.end());
    }
    std::int64_t sink = 0;
    const auto ours = [&] {
      for (const auto& f : files) sink += OursByFormat(f).Milliseconds;
    };
    double bestOurs = 1e30;
#ifdef HAVE_TAGLIB
    const auto peer = [&] {
      for (const auto& f : files) sink += PeerByFormat(f).Milliseconds;
    };
    double bestPeer = 1e30;
    std::vector<double> ratios;
    for (int i = 0; i < kPairs; ++i) {
      const double o = Seconds(ours), p = Seconds(peer);
      bestOurs = std::min(bestOurs, o);
      bestPeer = std::min(bestPeer, p);
      ratios.push_back(p / o);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("%-12s %12.0f %12.0f %8.2f %8.2f %8.2f %8.2f\n", format.name, double(files.size()) / bestOurs,
                double(files.size()) / bestPeer, bestPeer / bestOurs, ratios.front(), ratios[ratios.size() / 2],
                ratios.back());
#else
    bestOurs = BestOf(kPairs, ours);
    std::printf("%-12s %12.0f %12s\n", format.name, double(files.size()) / bestOurs, "(no TagLib)");
#endif
    if (sink == 0) std::printf("(no durations read)\n");
  }
  std::printf("ours / TagLib in files per second (above 1: ours faster): best, of the fastest rounds; min, median\n"
              "and max over the round pairs\n");
}

// Ours beside TagLib on each benchmark file: title and artist alike, the
// durations at most 1 ms apart (TagLib rounds to whole milliseconds). Prints
// every disagreement; answers false when a field is plainly wrong: a title or
// artist that differs (the fixtures' tags are plain ASCII), a duration only
// one side finds, or durations more than 5% apart. Smaller duration gaps are
// a matter of method (an MP3's length from its size and bit rate or from its
// frame count) and are only printed.
bool CheckSameListing() {
  bool plausible = true;
#ifdef HAVE_TAGLIB
  std::printf("\nours beside TagLib: title, artist, duration (within 1 ms)\n");
  for (const char* name : {"cbr.mp3", "vbr.mp3", "tags.flac", "tags.ogg"}) {
    const std::string path = (fs::path(TAG_BENCH_FIXTURES_DIR) / name).string();
    const TListing ours = OursByFormat(path), peer = PeerByFormat(path);
    bool agree = true;
    const auto text = [&](const char* field, const std::string& a, const std::string& b) {
      if (a == b) return;
      std::printf("%-10s %s differs: ours \"%s\", TagLib \"%s\"\n", name, field, a.c_str(), b.c_str());
      agree = plausible = false;
    };
    text("title", ours.Title, peer.Title);
    text("artist", ours.Artist, peer.Artist);
    const std::int64_t apart = std::llabs(ours.Milliseconds - peer.Milliseconds);
    if (apart > 1) {
      const bool wrong = (ours.Milliseconds == 0) != (peer.Milliseconds == 0) || apart * 20 > peer.Milliseconds;
      std::printf("%-10s duration differs: ours %lld ms, TagLib %lld ms (%lld ms apart%s)\n", name,
                  static_cast<long long>(ours.Milliseconds), static_cast<long long>(peer.Milliseconds),
                  static_cast<long long>(apart), wrong ? ", more than 5%" : "");
      agree = false;
      if (wrong) plausible = false;
    }
    if (agree) std::printf("%-10s agree: %s / %s / %lld ms\n", name, ours.Title.c_str(), ours.Artist.c_str(),
                           static_cast<long long>(ours.Milliseconds));
  }
#endif
  return plausible;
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

  fs::create_directories(dir);
  const bool plausible = CheckSameListing();
  ComparePerFormat(dir);
  fs::remove_all(dir);
  if (!plausible) std::printf("a field read above is plainly wrong\n");
  return plausible ? 0 : 1;
}
