// The built-in AVI sources and key frames as the program wires them into
// the graph builder and the player.
#include "AVISource.h"
#include "AdvGraphBuilder.h"
#include "OwnFilters.h"
#include "PlaybackTestHost.h"
#include "Player.h"

#include <gtest/gtest.h>

// Plays and renders fixture AVI files through the program's own sources, in a graph built within
// the test process. The fixture wires those sources and the player's services. Two tests then go
// through TPlayer, with a preference set before the file is played, and one drives the graph
// builder directly. The results are read back from the shared helper and its graph.
std::string MediaFixture(const std::string& name) { return testsupport::HostPath(AVI_MEDIA_DIR "/" + name); }

namespace {

class MediaInfoStub : public IPlayerMediaInfo {
public:
  std::string GetFormat() override { return "AVI"; }
  std::string GetCodecsText() override { return ""; }
};

class OwnFilters : public testing::Test {
protected:
  // The global DirectShowHelper owns the object and Helper only refers to it, so Helper dangles
  // once the global is reset.
  OwnFilters() : Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    Host.SetPref("Video.VideoRenderer", "1");
    WireOwnAVISources();
    Services = MakePlayerServices();
    // Gathering returns a second callable that makes the stub, so the file's real format is not
    // examined.
    Services.GatherMediaInfo = [](const std::string&, bool) -> TPlayerServices::TMediaInfoGathering {
      return [] { return std::make_unique<MediaInfoStub>(); };
    };
  }
  ~OwnFilters() override {
    DirectShowHelper.reset();
    // OwnSources is static and would otherwise carry the wiring into later tests.
    TAdvancedGraphBuilder::OwnSources = {};
  }

  TTestCore Host;
  TTestWindow Window;
  TDirectShowHelper& Helper;
  TPlayerServices Services;
};

TEST_F(OwnFilters, JoinedPartsPlayThroughTheMultiFileSource) {
  Host.SetPref("Modules.DirectShow.JoinParts", "1");
  TPlayer player(Helper, Services);
  player.PlayFile(MediaFixture("film1.avi"));
  ASSERT_TRUE(player.Builder);
  EXPECT_TRUE(player.Builder->AllRendered);
  ComPtr<IBaseFilter> source = Helper.FindFilterByCLSID(CLSID_MultiAVISource);
  ASSERT_TRUE(source);
  FILTER_INFO info{};
  source->QueryFilterInfo(&info);
  // QueryFilterInfo adds a reference to the graph, which the caller must release.
  if (info.pGraph) info.pGraph->Release();
  EXPECT_STREQ(L"Multi AVI Source", info.achName);
  EXPECT_TRUE(TDirectShowHelper::IsFilterPinConnected(source.Get(), PINDIR_OUTPUT));
  // In DirectShow's 100 ns units this is 2 s.
  EXPECT_EQ(20000000, player.GetDuration());
}

TEST_F(OwnFilters, KeyFramesOfAnAVIFileComeFromItsIndex) {
  Host.SetPref("Seek.KeyFrameSeek", "1");
  TPlayer player(Helper, Services);
  player.PlayFile(MediaFixture("mpeg4.avi"));
  // Key frames at 0, 4 and 8 s, in 100 ns units.
  EXPECT_EQ((std::vector<std::int64_t>{0, 40000000, 80000000}), Helper.KeyFrames);
}

TEST_F(OwnFilters, TheAdvancedSourceJoinsTheGraphAndRenders) {
  Helper.BuildGraph();
  TAdvancedGraphBuilder builder(Helper);
  ASSERT_TRUE(builder.BuildAdvancedAVISource(MediaFixture("video.avi")));
  ComPtr<IBaseFilter> source = Helper.FindFilterByCLSID(CLSID_AdvancedAVISource);
  ASSERT_TRUE(source);
  builder.RenderFreePins();
  EXPECT_TRUE(builder.AllRendered);
  // A file it cannot load leaves the graph without it.
  EXPECT_FALSE(builder.BuildAdvancedAVISource(MediaFixture("list.txt")));
  // Comparing pointers shows that the first source is still the one found.
  EXPECT_EQ(source.Get(), Helper.FindFilterByCLSID(CLSID_AdvancedAVISource).Get());
}

} // namespace
