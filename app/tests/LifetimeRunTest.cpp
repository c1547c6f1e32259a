// The real KZ.exe left playing a list: a repeating list of three MP3 files,
// each played on to the next once it has opened and plays, keeps the
// program's threads where they were and its memory growing no more than
// Wine's own graph of the same files grows over as many graphs.
#include "Commands.h"
#include "KZProcess.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WineGraph.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

using namespace kzrun;

namespace {

constexpr int Changes = 40;
constexpr DWORD WineGraphPlayMs = 300;

std::string Media(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

TEST(LifetimeRun, AListPlayedOnAndOnKeepsItsThreadsAndMemory) {
  TInstallation kz("kz_lifetime", true,
                   "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/>"
                   "<PlayList Repeat=\"1\"/></APP>\r\n");
  std::vector<std::string> files;
  for (const char* name : {"morning.mp3", "noon.mp3", "evening.mp3"}) {
    files.push_back(kz.dir / name);
    std::filesystem::copy_file(Media(name == std::string("noon.mp3") ? "tagged.mp3" : "tone.mp3"), files.back());
  }
  TProcess process(kz.Exe(), "\"" + files[0] + "\" \"" + files[1] + "\" \"" + files[2] + "\"", kz.dir.Path());
  const HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  int opened = 1;
  ASSERT_TRUE(WaitForCount(kz, "-TPlayer.PlayFile", opened)) << kz.Log();
  // The next entry, once the last one has opened and plays.
  const auto next = [&] {
    Post(main, cmd::NextInPlaylist);
    ASSERT_TRUE(WaitForCount(kz, "-TPlayer.PlayFile", ++opened));
  };
  // Each file and device opens once.
  for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(next());
  const winegraph::TProcessUse own = winegraph::GrowthOver(Changes / 2, next, process.Handle());
  ASSERT_FALSE(HasFatalFailure()) << kz.Log();
  EXPECT_EQ(Count(kz.Messages(), "!"), 0) << kz.Log();

  // Wine's own graph of the same files, as often, in this process.
  CoInitialize(nullptr);
  int graph = 0;
  const auto wineGraph = [&] { EXPECT_TRUE(winegraph::WineGraphOnce(files[graph++ % 3], WineGraphPlayMs)); };
  for (int i = 0; i < 4; ++i) wineGraph();
  const winegraph::TProcessUse wine = winegraph::GrowthOver(Changes / 2, wineGraph);
  CoUninitialize();

  std::printf("KZ.exe over %d file changes: threads %+d, memory %+.2f MB; Wine's own graph: threads %+d, memory "
              "%+.2f MB\n",
              Changes, own.Threads, own.CommittedMB, wine.Threads, wine.CommittedMB);
  EXPECT_LE(own.Threads, 0);
  // A graph kept is a megabyte or more; the heap's own noise is far less.
  EXPECT_LE(own.CommittedMB, std::max(wine.CommittedMB, 0.0) + 10.0);

  Post(main, cmd::Exit);
  EXPECT_EQ(process.Wait(), 0) << kz.Log();
}

} // namespace
