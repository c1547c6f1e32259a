// The helper and the graph builder on real Wine graphs.
#include "AdvGraphBuilder.h"
#include "DShowHlp.h"
#include "PlaybackTestHost.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <uuids.h>

#include <algorithm>

using testing::Contains;
using testing::HasSubstr;

// Runs the playback helper and the graph builder against real DirectShow graphs. A test sets
// preferences through the host, calls BuildGraph, renders a fixture file or feeds in events, and
// compares the helper's state with exact values. The fixture puts the helper into the global
// DirectShowHelper and empties it again, so each test starts with a new one. Preferences must be
// set before BuildGraph, and a test that waits for a completion has to pump through PumpUntil.
std::string MediaFixture(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

namespace {

// ForcedFiltersSkipBadEntries writes the same id as text in its preference, so the two must stay
// equal.
const CLSID CLSID_NullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

class Graph : public testing::Test {
protected:
  // The assignment fills the global first, then Helper binds to the object it owns.
  Graph() : Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    Host.SetPref("Video.VideoRenderer", "1");
  }
  // Runs before the members are destroyed, so the helper still has its Host while it goes away.
  // Helper dangles from here on.
  ~Graph() override { DirectShowHelper.reset(); }

  std::vector<std::string> FilterNames() {
    std::vector<std::string> names;
    for (const auto& f : Helper.Filters()) names.push_back(TDirectShowHelper::GetFilterName(f.Get()));
    return names;
  }

  // Declared before Helper, so the host exists when the helper is constructed.
  TTestCore Host;
  TDirectShowHelper& Helper;
};

TEST_F(Graph, RendererFollowsThePreference) {
  struct {
    const char* pref;
    const char* renderer; // nullptr: none added
  } cases[] = {
      {"0", "Video Renderer"}, // the prefix reports XP, so the default is the plain renderer
      {"1", "Video Renderer"},
      {"2", "Video Mixing Renderer 7"},
      {"4", nullptr}, // not installed: nothing added, nothing raised
  };
  // One helper serves all the cases, so each also shows that a cleared graph can be built again
  // with another renderer.
  for (const auto& c : cases) {
    Host.SetPref("Video.VideoRenderer", c.pref);
    Helper.BuildGraph();
    if (c.renderer)
      EXPECT_EQ(FilterNames(), std::vector<std::string>{c.renderer}) << c.pref;
    else
      EXPECT_TRUE(FilterNames().empty()) << c.pref;
    Helper.ClearGraph();
    EXPECT_FALSE(Helper.Graph);
  }
}

TEST_F(Graph, ForcedFiltersSkipBadEntries) {
  // Null Renderer: registered by Wine.
  Host.SetPref("Modules.DirectShow.ForceFilters",
               "not-a-class-id, {C1F400A4-3F08-11D3-9F0B-006008039E37},{00000000-1111-2222-3333-444444444444}");
  Helper.BuildGraph();
  const auto names = FilterNames();
  // The three entries are malformed text, the Null Renderer after a space, and a well-formed id of
  // no registered class. Only the second adds a filter; the other of the two is the renderer
  // chosen by the fixture's preference "1".
  ASSERT_EQ(names.size(), 2u);
  EXPECT_THAT(names, Contains(HasSubstr("Plugin: ")));
  EXPECT_NE(Helper.FindFilterByCLSID(CLSID_NullRenderer), nullptr);
}

TEST_F(Graph, RunningObjectTableHoldsTheGraphWhileItExists) {
  auto rotNames = [] {
    std::vector<std::string> names;
    ComPtr<IRunningObjectTable> rot;
    ComPtr<IEnumMoniker> monikers;
    ComPtr<IBindCtx> context;
    if (FAILED(GetRunningObjectTable(0, &rot)) || FAILED(rot->EnumRunning(&monikers)) ||
        FAILED(CreateBindCtx(0, &context)))
      return names;
    ComPtr<IMoniker> moniker;
    // ReleaseAndGetAddressOf drops the previous moniker before Next writes the new one; a plain
    // address would leak it.
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
      LPOLESTR name = nullptr;
      if (SUCCEEDED(moniker->GetDisplayName(context.Get(), nullptr, &name))) {
        names.push_back(classlib::WideToAnsi(std::u16string_view(reinterpret_cast<char16_t*>(name), wcslen(name))));
        // GetDisplayName allocates the string with the COM task allocator and leaves it to the
        // caller to free.
        CoTaskMemFree(name);
      }
    }
    return names;
  };
  Host.SetPref("Modules.DirectShow.ExposeGraph", "1");
  Helper.BuildGraph();
  // Built before ClearGraph, while the pointer can still be read. Both numbers are eight hex
  // digits, so a process id of 300 reads "pid 0000012c".
  const std::string expected =
      classlib::Format("!FilterGraph %08x pid %08x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(Helper.Graph.Get())),
                       static_cast<unsigned>(GetCurrentProcessId()));
  EXPECT_THAT(rotNames(), Contains(expected));
  Helper.ClearGraph();
  EXPECT_THAT(rotNames(), testing::Not(Contains(expected)));
  Helper.ClearGraph(); // twice: nothing

  // Built again over an open graph: the old entry goes with the old graph.
  Helper.BuildGraph();
  Helper.BuildGraph();
  // Matches by process id alone, since the rebuilt graph may have another address. An entry left
  // by the first graph would make the count 2.
  const std::string pid = classlib::Format("pid %08x", static_cast<unsigned>(GetCurrentProcessId()));
  const auto names = rotNames();
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [&](const std::string& name) { return name.find(pid) != std::string::npos; }),
            1);
  Helper.ClearGraph();
}

TEST_F(Graph, EventWindowReportsOneCompletionPerBatch) {
  Helper.BuildGraph();
  int completions = 0;
  Helper.OnComplete = [&](TDirectShowHelper* sender) {
    EXPECT_EQ(sender, &Helper);
    ++completions;
    // The next file opens from here: the graph and its window go away.
    Helper.ClearGraph();
    Helper.BuildGraph();
  };
  ComPtr<IMediaEventSink> sink;
  ASSERT_HRESULT_SUCCEEDED(Helper.Graph.As(&sink));
  // By default the graph manager handles EC_COMPLETE itself, gathering it from the renderers.
  // Cancelling that lets each Notify below reach the application's queue.
  ASSERT_HRESULT_SUCCEEDED(Helper.MediaEvent->CancelDefaultHandling(EC_COMPLETE));
  sink->Notify(EC_COMPLETE, S_OK, 0);
  sink->Notify(EC_COMPLETE, S_OK, 0);
  EXPECT_TRUE(PumpUntil([&] { return completions > 0; }));
  // The predicate never holds, so this simply pumps for another 200 ms, giving a second completion
  // time to arrive.
  PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(Helper.Graph);
}

TEST_F(Graph, RendersAudioFilesAndReachesTheEnd) {
  for (const char* file : {"tone.wav", "tone.mp3"}) {
    Helper.BuildGraph();
    TAdvancedGraphBuilder builder(Helper);
    ASSERT_TRUE(builder.Render(MediaFixture(file))) << file;
    EXPECT_TRUE(builder.AllRendered);
    EXPECT_EQ(builder.FailureText, "");
    Helper.CheckForAV();
    EXPECT_TRUE(Helper.HasAudio) << file;
    EXPECT_FALSE(Helper.HasVideo) << file;
    EXPECT_EQ(Helper.FindVideoRenderer(), nullptr) << "an unused renderer is removed";
    // Times are in units of 100 ns: one second, give or take 50 ms.
    EXPECT_NEAR(Helper.GetDuration(), 10000000, 500000) << file;

    bool complete = false;
    // The callback refers to this iteration's flag; the graph is cleared before the flag goes out
    // of scope.
    Helper.OnComplete = [&](TDirectShowHelper*) { complete = true; };
    Helper.Run();
    EXPECT_TRUE(PumpUntil([&] { return complete; })) << file;
    Helper.ClearGraph();
  }
}

TEST_F(Graph, VideoFileSeeksAndReportsItsPosition) {
  Helper.BuildGraph();
  TAdvancedGraphBuilder builder(Helper);
  ASSERT_TRUE(builder.Render(MediaFixture("video.avi")));
  Helper.CheckForAV();
  EXPECT_TRUE(Helper.HasVideo);
  EXPECT_FALSE(Helper.HasAudio);
  EXPECT_EQ(Helper.VideoWidth, 160);
  EXPECT_EQ(Helper.VideoHeight, 120);
  EXPECT_NE(Helper.FindVideoRenderer(), nullptr);
  EXPECT_EQ(Helper.GetDuration(), 20000000);
  Helper.DetectFrameDuration();
  EXPECT_GT(Helper.FrameDuration, 0);

  // Paused, the position stands still between seeks and can be compared exactly.
  Helper.Pause();
  // Targets outside the file are clamped: -5 goes to 0, and 990000000 (99 s) to the duration of
  // 20000000 (2 s).
  const struct {
    std::int64_t target, expected;
  } seeks[] = {{10000000, 10000000}, {-5, 0}, {990000000, 20000000}, {5000000, 5000000}};
  for (const auto& s : seeks) {
    Helper.SeekTo(s.target);
    EXPECT_EQ(Helper.GetPosition(), s.expected) << s.target;
  }
  EXPECT_THAT(Host.OSD().back(), HasSubstr("Seek: 0:00:00"));

  Host.SetPref("OSD.ShowTotalTimeOnSeek", "1");
  Helper.SeekTo(15000000);
  // Seconds are cut, not rounded: 15000000 is 1.5 s and shows as 0:00:01.
  EXPECT_EQ(Host.OSD().back(), "Seek: 0:00:01 (0:00:02)");

  // A global, so it is set back right after the call, before the checks.
  PlayingURL = true; // a stream: nothing moves, nothing is shown
  const std::size_t shown = Host.OSD().size();
  Helper.SeekTo(0);
  PlayingURL = false;
  EXPECT_EQ(Helper.GetPosition(), 15000000);
  EXPECT_EQ(Host.OSD().size(), shown);
  Helper.Stop();
}

TEST_F(Graph, RemovingAllFiltersResetsTheGraphState) {
  Helper.BuildGraph();
  TAdvancedGraphBuilder builder(Helper);
  // MJPEG video with PCM sound: a video and an audio renderer in one graph
  // (never seeked: Wine hangs seeking files with both).
  ASSERT_TRUE(builder.Render(MediaFixture("mjpeg.avi")));
  Helper.CheckForAV();
  EXPECT_TRUE(Helper.HasVideo);
  EXPECT_TRUE(Helper.HasAudio);
  EXPECT_TRUE(TDirectShowHelper::IsFilterPinConnected(Helper.FindVideoRenderer().Get(), pdInput));
  EXPECT_EQ(Helper.AudioRendererCount(), 1);
  // Called to fill DurationCache; otherwise the zero expected after RemoveAllFilters would prove
  // nothing. AudioStreamCount is set by hand for the same reason.
  Helper.GetDuration();
  Helper.AudioStreamCount = 2;
  Helper.RemoveAllFilters();
  EXPECT_TRUE(Helper.Filters().empty());
  EXPECT_EQ(Helper.DurationCache, 0);
  EXPECT_EQ(Helper.AudioStreamCount, 0);

  // A graph built over an open one starts with no cached duration.
  ASSERT_TRUE(builder.Render(MediaFixture("tone.wav")));
  EXPECT_GT(Helper.GetDuration(), 0);
  // No ClearGraph before it: BuildGraph itself has to drop the cached duration.
  Helper.BuildGraph();
  EXPECT_EQ(Helper.DurationCache, 0);
}

TEST_F(Graph, FilesThatDoNotRenderGiveNoGraph) {
  for (const char* file : {"unknown.xyz", "damaged.avi", "missing.avi"}) {
    Helper.BuildGraph();
    TAdvancedGraphBuilder builder(Helper);
    EXPECT_FALSE(builder.Render(MediaFixture(file))) << file;
    Helper.ClearGraph();
  }
}

} // namespace
