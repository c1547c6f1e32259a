// Large playlists: lists of 1,000 and 10,000 entries, half of them tagged
// MP3 files that exist (links to one file) and half files that do not,
// wired to the media cache, the media settings and the media information
// as the program wires them. Prints, per entry, the time to load the list,
// to save it as the program does at exit, to end (the stores trimmed and
// saved, the list freed) and to start again from the saved files, and the
// ratio between the two sizes: 1 means linear growth.
//
//   playlist_bench <work folder> <a tagged .mp3 file>
//
// scripts/playlist-bench.sh runs the Windows build under Wine.
#include "MediaInfo.h"
#include "MediaStore.h"
#include "OtherGlobalVars.h"
#include "PlayListBase.h"
#include "XMLPrefs.h"
#include "XMLTree.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

class TBenchList : public TPlayListBase {
public:
  TBenchList() {
    prefs_.Root = std::make_unique<TXMLNode>("APP");
    TXMLNode* ext = prefs_.Root->AddChild("FileTypes")->AddChild("EXT");
    ext->SetAttr("id", "mp3");
    ext->SetAttr("type", "A");
    Settings().WriteString("Last.PlayListIdx", "-1");
    Settings().WriteString("PlayList.GetNamesFromFileTags", "1");
  }
  TXMLPrefs Settings() const override { return TXMLPrefs(prefs_.Root.get()); }

private:
  TXMLTree prefs_;
};

// The stores, loaded from the folder, and a list wired to them.
struct TSession {
  explicit TSession(const fs::path& dir) : dir(dir) {
    cache.Load((dir / "mc.xml").string());
    settings.Load((dir / "ms.xml").string());
    list = std::make_unique<TBenchList>();
    list->CacheNode = [this](const std::string& path, bool add) {
      return add ? cache.FindOrAdd(path) : cache.Find(path);
    };
    list->FileHash = [](const std::string& path) { return TMediaCache::GetFileHash(path, true); };
    list->SettingsNode = [this](const std::string& hash) { return settings.FindOrAdd(hash); };
    list->ReadMedia = [](const std::string& path) {
      TMediaInfo info(path);
      info.RetreiveInfo();
      return TMediaFacts{info.Info.Artist, info.Info.Title, info.Info.Duration};
    };
  }
  void End() {
    cache.Save((dir / "mc.xml").string(), "2048");
    settings.Save((dir / "ms.xml").string(), "2048");
    list.reset();
  }
  fs::path dir;
  TMediaCache cache;
  TMediaSettings settings;
  std::unique_ptr<TBenchList> list;
};

double Seconds(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct TFigures {
  double Load = 0, Save = 0, End = 0, Start = 0; // seconds per entry
};

// The list of count entries in its own folder: every second one is there,
// the others are in a folder that is not (as on a machine the list was
// not made on; under Wine a missing name beside thousands of files would
// cost a scan of their folder).
fs::path MakeList(const fs::path& root, const fs::path& tagged, int count) {
  const fs::path dir = root / std::to_string(count);
  fs::remove_all(dir);
  fs::create_directories(dir / "music");
  std::string text = "#EXTM3U\r\n";
  for (int i = 0; i < count; ++i) {
    const std::string name = "Artist " + std::to_string(i) + " - Song " + std::to_string(i) + ".mp3";
    const fs::path file = dir / (i % 2 == 0 ? "music" : "gone") / name;
    if (i % 2 == 0) {
      std::error_code linked;
      fs::create_hard_link(tagged, file, linked);
      if (linked) fs::copy_file(tagged, file);
    }
    text += "#EXTINF:60," + name.substr(0, name.size() - 4) + "\r\n" + file.string() + "\r\n";
  }
  std::ofstream(dir / "list.m3u", std::ios::binary) << text;
  return dir;
}

TFigures Measure(const fs::path& root, const fs::path& tagged, int count) {
  const fs::path dir = MakeList(root, tagged, count);
  const double n = count;
  TFigures f;
  {
    TSession session(dir);
    f.Load = Seconds([&] { session.list->AddList({(dir / "list.m3u").string()}); }) / n;
    if (session.list->Count() != count) std::fprintf(stderr, "%d entries of %d loaded\n", session.list->Count(), count);
    f.Save = Seconds([&] { session.list->SaveToKZP((dir / "KZ.kzp").string()); }) / n;
    f.End = Seconds([&] { session.End(); }) / n;
  }
  TSession again(dir);
  f.Start = Seconds([&] { again.list->AddFromKZP((dir / "KZ.kzp").string()); }) / n;
  if (again.list->Count() != count) std::fprintf(stderr, "%d entries of %d read back\n", again.list->Count(), count);
  again.End();
  return f;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <work folder> <a tagged .mp3 file>\n", argv[0]);
    return 2;
  }
  NameSeparator = " - ";
  const fs::path root = argv[1], tagged = argv[2];
  Measure(root, tagged, 100); // the file system's caches warm up
  const TFigures small = Measure(root, tagged, 1000);
  const TFigures large = Measure(root, tagged, 10000);
  fs::remove_all(root / "100");
  fs::remove_all(root / "1000");
  fs::remove_all(root / "10000");
  const auto row = [](const char* what, double a, double b) {
    std::printf("%-6s %10.1f us %10.1f us %8.2fx\n", what, a * 1e6, b * 1e6, a > 0 ? b / a : 0);
  };
  std::printf("per entry   1,000 entries  10,000 entries  ratio\n");
  row("load", small.Load, large.Load);
  row("save", small.Save, large.Save);
  row("end", small.End, large.End);
  row("start", small.Start, large.Start);
  const double a = small.Load + small.Save + small.End, b = large.Load + large.Save + large.End;
  row("all", a, b);
  return 0;
}
