// Every kind of graph the program builds, opened through the player as the
// program wires it, played briefly and closed 50 times: the process is left
// with no more threads and no more memory than Wine's own graph of the same
// file leaves over as many graphs in the same process.
#include "ComBase.h"
#include "DShowHlp.h"
#include "DvdStandIn.h"
#include "KZCore.h"
#include "OwnFilters.h"
#include "PlaybackTestHost.h"
#include "Player.h"
#include "RateClock.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WineGraph.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <chrono>
#include <utility>
#include <vector>

// The program's source of joined AVI parts (its header clashes with the
// media information's).
extern const CLSID CLSID_MultiAVISource;

std::string MediaFixture(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

namespace {

using winegraph::GrowthOver;
using winegraph::TProcessUse;
using winegraph::WineGraphOnce;

constexpr int Openings = 50;
// Lumaveil's class, which the program knows only as a forced filter.
constexpr const char* LumaveilClsid = "{85B9C9D4-4EF6-457B-9AF8-05E577151627}";
constexpr DWORD PlayMs = 100;

void Pump(DWORD ms) {
  PumpUntil([] { return false; }, std::chrono::milliseconds(ms));
}

// A kind of graph: a file and the preferences that make the graph of it.
struct TGraphKind {
  const char* Kind;
  const char* File;
  std::vector<std::pair<const char*, const char*>> Prefs;
  // The filters of the program's own the graph has.
  std::vector<const CLSID*> Own;
  bool Lumaveil = false;
  // The speed it plays at (Wine's graph plays it on a clock of the
  // program's).
  double Rate = 1.0;
};

const TGraphKind GraphKinds[] = {
    {"MP3 sound, both processors",
     "tone.mp3",
     {{"Video.VideoProcessor", "1"}, {"Sound.Equalizer.Enabled", "1"}},
     {&CLSID_KZVideoProcessor, &CLSID_KZAudioProcessor}},
    {"WAV sound, no processor", "tone.wav", {}, {}},
    {"RGB picture, the video processor", "video.avi", {{"Video.VideoProcessor", "1"}}, {&CLSID_KZVideoProcessor}},
    {"MPEG-4 picture and MP3 sound, both processors",
     "av.avi",
     {{"Video.VideoProcessor", "1"}, {"Sound.Equalizer.Enabled", "1"}},
     {&CLSID_KZVideoProcessor, &CLSID_KZAudioProcessor}},
    {"the program's AVI source, two parts joined",
     "sound1.avi",
     {{"Modules.DirectShow.JoinParts", "1"}},
     {&CLSID_MultiAVISource}},
    {"Lumaveil forced", "video.avi", {}, {}, true},
    {"MPEG-4 picture and MP3 sound, played fast", "av.avi", {}, {}, false, 1.3},
};

// A window that is never shown: the pictures' windows are its children, so
// they stay hidden on the display other tests share.
struct THiddenPanel {
  HWND Handle = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 160, 120, nullptr, nullptr, nullptr, nullptr);
  ~THiddenPanel() { DestroyWindow(Handle); }
};

class GraphLifetime : public testing::Test {
protected:
  GraphLifetime() : Window(Panel.Handle), Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    for (const char* key : {"Video.VideoProcessor", "Sound.Equalizer.Enabled", "Modules.DirectShow.JoinParts"})
      Host.SetPref(key, "0");
    Host.SetPref("Video.VideoRenderer", "1");
    WireOwnAVISources();
    Services = Host.core.PlayerServices();
    // A failed opening fails the test with its log; it shows no dialog
    // that nobody would close.
    Services.ShowCodecLink = [this](const std::string& text) { CodecLinks.push_back(text); };
  }
  ~GraphLifetime() override {
    if (lumaveilCookie_) CoRevokeClassObject(lumaveilCookie_);
    DirectShowHelper.reset();
    if (lumaveil_) FreeLibrary(lumaveil_);
    TDirectShowHelper::DvdBuilderFactory = nullptr;
    TAdvancedGraphBuilder::OwnSources = {};
  }

  // Opens the file as the playlist does, lets it play, and closes it; the
  // graph has the filters named.
  void OpenPlayClose(const std::string& file, const std::vector<const CLSID*>& filters = {}, double rate = 1.0) {
    TPlayer player(Helper, Services);
    player.PlayFile(file);
    ASSERT_EQ(player.FileName, file) << Host.LogText();
    ASSERT_TRUE(CodecLinks.empty()) << Host.LogText();
    for (const CLSID* filter : filters)
      ASSERT_TRUE(Helper.FindFilterByCLSID(*filter)) << classlib::GUIDToString(*filter) << " is not in the graph";
    if (rate != 1.0) {
      Helper.SetRate(rate);
      ComPtr<IMediaFilter> media;
      ComPtr<IReferenceClock> clock;
      ASSERT_HRESULT_SUCCEEDED(Helper.Graph.As(&media));
      media->GetSyncSource(&clock);
      ASSERT_TRUE(IsRateClock(clock.Get()));
    }
    Pump(PlayMs);
  }

  // Forces Lumaveil into every graph as a host loads it: its module's
  // class object, registered for this process.
  void ForceLumaveil(CLSID& clsid) {
    lumaveil_ = LoadLibraryA(LUMAVEIL_AX);
    ASSERT_TRUE(lumaveil_);
    const auto getClassObject = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(GetProcAddress(lumaveil_, "DllGetClassObject")));
    ASSERT_TRUE(getClassObject);
    ASSERT_HRESULT_SUCCEEDED(CLSIDFromString(ToWide(LumaveilClsid).c_str(), &clsid));
    ComPtr<IClassFactory> factory;
    ASSERT_HRESULT_SUCCEEDED(getClassObject(clsid, IID_PPV_ARGS(&factory)));
    ASSERT_HRESULT_SUCCEEDED(
        CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &lumaveilCookie_));
    Host.SetPref("Modules.DirectShow.ForceFilters", LumaveilClsid);
  }

  TTestCoreOf<TAlertNoting<TCore>> Host;
  THiddenPanel Panel;
  TTestWindow Window;
  TDirectShowHelper& Helper;
  TPlayerServices Services;
  std::vector<std::string> CodecLinks;

private:
  HMODULE lumaveil_ = nullptr;
  DWORD lumaveilCookie_ = 0;
};

void PrintTo(const TGraphKind& kind, std::ostream* out) { *out << kind.Kind; }

class GraphKindLifetime : public GraphLifetime, public testing::WithParamInterface<TGraphKind> {};

TEST_P(GraphKindLifetime, LeavesNoMoreBehindThanWinesOwnGraphOfTheFile) {
  const TGraphKind& kind = GetParam();
  for (const auto& [key, value] : kind.Prefs) Host.SetPref(key, value);
  std::vector<const CLSID*> filters = kind.Own;
  CLSID lumaveil{};
  if (kind.Lumaveil) {
    ASSERT_NO_FATAL_FAILURE(ForceLumaveil(lumaveil));
    filters.push_back(&lumaveil);
  }
  const std::string file = MediaFixture(kind.File);
  // Modules, devices and caches each load once.
  for (int i = 0; i < 2; ++i) {
    ASSERT_NO_FATAL_FAILURE(OpenPlayClose(file, filters, kind.Rate));
    ASSERT_TRUE(WineGraphOnce(file, PlayMs, Panel.Handle));
  }
  const TProcessUse own = GrowthOver(Openings / 2, [&] { OpenPlayClose(file, filters, kind.Rate); });
  ASSERT_FALSE(HasFatalFailure());
  const TProcessUse wine = GrowthOver(Openings / 2, [&] { EXPECT_TRUE(WineGraphOnce(file, PlayMs, Panel.Handle)); });
  std::printf("%s, %d graphs: threads %+d, Wine's own %+d; memory %+.2f MB, Wine's own %+.2f MB\n", kind.Kind,
              Openings, own.Threads, wine.Threads, own.CommittedMB, wine.CommittedMB);
  // Wine's own graph of a picture with sound keeps a thread of its sound
  // renderer's clock when the picture ran early for that clock, which
  // depends on timing: on a busy machine the two counts were seen 7 apart
  // over 25 graphs. A graph the program kept would keep a thread more with
  // each of them. Where Wine keeps none, so does the program.
  EXPECT_LE(own.Threads, wine.Threads > 0 ? wine.Threads + Openings / 5 : 0);
  // A graph kept is a megabyte or more; the heap's own noise is far less.
  EXPECT_LE(own.CommittedMB, std::max(wine.CommittedMB, 0.0) + 10.0);
}

INSTANTIATE_TEST_SUITE_P(, GraphKindLifetime, testing::ValuesIn(GraphKinds),
                         [](const testing::TestParamInfo<TGraphKind>& info) {
                           return "Kind" + std::to_string(info.index);
                         });

// A DVD (the system's navigator answers nothing under Wine: a stand-in that
// hands out a real graph) gives every reference back when it closes.
TEST_F(GraphLifetime, ADVDGivesBackEveryReferenceToItsNavigator) {
  testsupport::TTempDir disc("lifetime_dvd");
  const std::string file = disc / "VIDEO_TS.IFO";
  testsupport::WriteFile(file, "DVDVIDEO-VMG");
  std::vector<ComPtr<TDvdStandIn>> navigators;
  TDirectShowHelper::DvdBuilderFactory = [&](IDvdGraphBuilder** builder) {
    navigators.push_back(dshowbase::Adopt(new TDvdStandIn));
    *builder = navigators.back().Get();
    (*builder)->AddRef();
    return S_OK;
  };
  for (int i = 0; i < 3; ++i) OpenPlayClose(file);
  ASSERT_EQ(navigators.size(), 3u);
  for (const ComPtr<TDvdStandIn>& navigator : navigators) {
    navigator->AddRef();
    EXPECT_EQ(navigator->Release(), 1u) << "a reference to the navigator was kept";
  }
}

} // namespace
