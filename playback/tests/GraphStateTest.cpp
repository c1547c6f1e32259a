// Every state change of a graph the program plays goes one way: on the
// helper's thread with its deadline. A change asked from a message handled
// while another waits does nothing to a graph; a graph that hangs is the
// only one given up; and the voice clips' graph and the audio processor's
// track switch take the same way.
#include "AudioProcessor.h"
#include "DShowHlp.h"
#include "HangingFilters.h"
#include "MediaType.h"
#include "PlaybackTestHost.h"
#include "ProcessorGraph.h"
#include "PushSource.h"
#include "SubVoice.h"

#include <gtest/gtest.h>

#include <mmreg.h>
#include <uuids.h>

#include <filesystem>
#include <functional>

namespace {

using hanging_test::THangingFilter;
using hanging_test::THangingSelector;

class GraphState : public testing::Test {
protected:
  GraphState() : Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    Host.SetPref("Video.VideoRenderer", "1");
  }
  ~GraphState() override { DirectShowHelper.reset(); }

  bool Logged(const std::string& text) { return Host.LogText().find(text) != std::string::npos; }
  int CountLogged(const std::string& text) {
    const std::string log = Host.LogText();
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  // A new graph of the helper with the filter in it, paused.
  void BuildWith(IBaseFilter* filter) {
    Helper.BuildGraph();
    ASSERT_HRESULT_SUCCEEDED(Helper.AddFilter(filter, "Hanging"));
    Helper.Pause();
  }

  TTestCore Host;
  TDirectShowHelper& Helper;
};

// A window of the test's thread whose message runs an action. A filter
// sends the message from the thread of a state change, so the action runs
// while the helper waits for that change.
class TNested {
public:
  explicit TNested(std::function<void()> action)
      : action_(std::move(action)), window_([this](classlib::TMessage& m) {
          if (m.Msg != WM_USER) return false;
          action_();
          ++Runs;
          return true;
        }) {}
  std::function<void()> Sender() {
    return [wnd = window_.Handle()] {
      DWORD_PTR result = 0;
      SendMessageTimeoutA(wnd, WM_USER, 0, 0, SMTO_NORMAL, hanging_test::FailSafeMs, &result);
    };
  }
  int Runs = 0;

private:
  std::function<void()> action_;
  classlib::TUtilWindow window_;
};

const std::string Abandoned = "!TDirectShowHelper: MediaControl.Stop did not complete within ";

// Another graph of the program (as the voice clips' is), paused, with the
// filter in it.
struct TOtherGraph {
  explicit TOtherGraph(IBaseFilter* filter) {
    EXPECT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                              reinterpret_cast<void**>(Graph.GetAddressOf())));
    EXPECT_HRESULT_SUCCEEDED(Graph->AddFilter(filter, L"Other"));
    EXPECT_HRESULT_SUCCEEDED(Graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(Control.GetAddressOf())));
    Control->Pause();
  }
  ComPtr<IGraphBuilder> Graph;
  ComPtr<IMediaControl> Control;
};

TEST_F(GraphState, AGraphClearedWhileAStateChangeWaitsIsTornDownOnlyAfterIt) {
  Helper.StateChangeTimeout = hanging_test::FailSafeMs;
  for (const bool own : {true, false}) {
    const char* what = own ? "its own stop" : "another graph's stop";
    ComPtr<THangingFilter> filter = new THangingFilter;
    BuildWith(filter.Get());
    // The stop that waits: the helper's graph's, or another graph's.
    ComPtr<THangingFilter> waiting = own ? filter : ComPtr<THangingFilter>(new THangingFilter);
    std::unique_ptr<TOtherGraph> other;
    if (!own) {
      filter->LetGo();
      other = std::make_unique<TOtherGraph>(waiting.Get());
    }
    bool helperKeptTheGraph = true, filterStayedInGraph = false;
    TNested nested([&] {
      Helper.ClearGraph();
      helperKeptTheGraph = Helper.Graph || Helper.MediaControl || Helper.EventWindow;
      filterStayedInGraph = filter->InGraph();
      waiting->LetGo();
    });
    waiting->OnStop = nested.Sender();
    HRESULT hr = E_FAIL;
    if (own)
      Helper.Stop();
    else
      EXPECT_EQ(Helper.ChangeGraphState(other->Control.Get(), State_Stopped, hr), TStateChange::Done) << what;
    ASSERT_EQ(nested.Runs, 1) << what;
    EXPECT_FALSE(helperKeptTheGraph) << what << ": the helper lets go of the graph at once";
    EXPECT_TRUE(filterStayedInGraph) << what << ": the graph was torn down before it stopped";
    EXPECT_FALSE(filter->InGraph()) << what << ": torn down once the stop returned";
  }
  EXPECT_FALSE(Logged(Abandoned)) << Host.LogText();
}

// Work a message skips while a state change holds the graph (a window that
// is resized maps its video) is done once the graph is back; not on a graph
// cleared meanwhile.
TEST_F(GraphState, WorkSkippedWhileAStateChangeHoldsTheGraphIsDoneOnceItIsBack) {
  Helper.StateChangeTimeout = hanging_test::FailSafeMs;
  for (const bool cleared : {false, true}) {
    ComPtr<THangingFilter> filter = new THangingFilter;
    BuildWith(filter.Get());
    bool heldTheGraph = false, graphWasBack = false;
    int calls = 0;
    TNested nested([&] {
      heldTheGraph = Helper.ChangingState() && !Helper.Graph;
      Helper.OnGraphBack = [&](TDirectShowHelper*) {
        ++calls;
        graphWasBack = Helper.Graph && Helper.VideoWindow && Helper.MediaControl;
      };
      if (cleared) Helper.ClearGraph();
      filter->LetGo();
    });
    filter->OnStop = nested.Sender();
    Helper.Stop();
    ASSERT_EQ(nested.Runs, 1) << cleared;
    EXPECT_TRUE(heldTheGraph) << cleared;
    EXPECT_EQ(calls, cleared ? 0 : 1) << cleared;
    EXPECT_EQ(graphWasBack, !cleared) << cleared;
    EXPECT_FALSE(Helper.OnGraphBack) << cleared;
    Helper.ClearGraph();
  }
}

TEST_F(GraphState, ATrackSwitchAskedWhileAnotherGraphStopsSwitchesNothing) {
  Helper.StateChangeTimeout = hanging_test::FailSafeMs;
  ComPtr<THangingSelector> selector = new THangingSelector;
  selector->LetGo();
  BuildWith(static_cast<IBaseFilter*>(selector.Get()));
  ASSERT_TRUE(Helper.HasAudioStreamSelector());
  ComPtr<THangingFilter> waiting = new THangingFilter;
  TOtherGraph other(waiting.Get());
  TNested nested([&] {
    Helper.SelectAudioStream(2);
    waiting->LetGo();
  });
  waiting->OnStop = nested.Sender();
  HRESULT hr = E_FAIL;
  EXPECT_EQ(Helper.ChangeGraphState(other.Control.Get(), State_Stopped, hr), TStateChange::Done);
  ASSERT_EQ(nested.Runs, 1);
  EXPECT_EQ(selector->Enables, 0) << "the switch went on though its graph could not be stopped";
  ASSERT_TRUE(Helper.MediaControl);
  OAFilterState state = State_Stopped;
  Helper.MediaControl->GetState(0, &state);
  EXPECT_EQ(state, State_Paused) << "the graph plays on as it was";
}

TEST_F(GraphState, OnlyTheGraphThatHangsIsGivenUpWhenAnotherTookItsPlaceMeanwhile) {
  ComPtr<THangingFilter> filter = new THangingFilter;
  BuildWith(filter.Get());
  // While the stop waits, a message replaces the graph by a new one.
  IGraphBuilder* replacement = nullptr;
  TNested nested([&] {
    Helper.ClearGraph();
    Helper.BuildGraph();
    replacement = Helper.Graph.Get();
  });
  filter->OnStop = nested.Sender();
  Helper.Stop();
  ASSERT_EQ(nested.Runs, 1);
  EXPECT_TRUE(Logged(Abandoned)) << Host.LogText();
  ASSERT_NE(replacement, nullptr);
  EXPECT_EQ(Helper.Graph.Get(), replacement) << "the new graph was given up in place of the old";
  EXPECT_TRUE(Helper.MediaControl && Helper.EventWindow);
  // The new graph changes state as any other.
  Helper.Run();
  Helper.Stop();
  EXPECT_EQ(CountLogged(Abandoned), 1);
  EXPECT_TRUE(Helper.Graph);
  // The graph given up waits for its stop, then is torn down and released.
  EXPECT_EQ(Helper.GraphsLeftToCalls(), 1u);
  EXPECT_TRUE(filter->InGraph());
  filter->LetGo();
  EXPECT_TRUE(PumpUntil([&] { return Helper.GraphsLeftToCalls() == 0; })) << Host.LogText();
  EXPECT_FALSE(filter->InGraph());
  EXPECT_TRUE(Helper.Graph) << "the new graph stays";
}

// The voice clips' graph whose Stop hangs: a clip that is to play and the
// player's end give it up without waiting for it.
TEST_F(GraphState, TheVoiceClipsGraphThatNeverStopsIsGivenUp) {
  testsupport::TTempDir dir("voice_hang");
  std::filesystem::copy_file(testsupport::HostPath(MEDIA_FIXTURES_DIR "/tone.mp3"), dir / "0001.mp3");
  const struct {
    const char* what;
    std::function<void(std::unique_ptr<TSubVoicePlayer>&)> act;
  } cases[] = {
      {"a clip", [](std::unique_ptr<TSubVoicePlayer>& voice) { voice->SetLine(1); }},
      {"the end", [](std::unique_ptr<TSubVoicePlayer>& voice) { voice.reset(); }},
  };
  int given = 0;
  for (const auto& c : cases) {
    auto voice = std::make_unique<TSubVoicePlayer>(Helper, dir.Path() + "\\");
    ASSERT_TRUE(voice->Graph && voice->Control);
    ComPtr<THangingFilter> filter = new THangingFilter;
    ASSERT_HRESULT_SUCCEEDED(voice->Graph->AddFilter(filter.Get(), L"Hanging"));
    ASSERT_HRESULT_SUCCEEDED(voice->Control->Run());
    // A short bound for the stop that hangs alone.
    Helper.StateChangeTimeout = 1000;
    c.act(voice);
    Helper.StateChangeTimeout = bounds::StateChangeMs;
    EXPECT_FALSE(filter->LetGoByItself()) << c.what << ": the voice player waited for its graph";
    EXPECT_EQ(CountLogged(Abandoned), ++given) << c.what;
    if (voice) {
      EXPECT_FALSE(voice->Graph || voice->Control) << c.what;
    }
    voice.reset();
    filter->LetGo();
  }
}

dshowbase::CMediaType PCMType() {
  dshowbase::CMediaType type(&MEDIATYPE_Audio);
  type.SetSubtype(&MEDIASUBTYPE_PCM);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  auto* format = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
  format->wFormatTag = WAVE_FORMAT_PCM;
  format->nChannels = 2;
  format->nSamplesPerSec = 44100;
  format->wBitsPerSample = 16;
  format->nBlockAlign = 4;
  format->nAvgBytesPerSec = 44100 * 4;
  return type;
}

// The audio processor switches tracks through IAMStreamSelect by stopping
// and running its graph itself: on the helper's way, so that a graph that
// never stops is given up.
TEST_F(GraphState, TheAudioProcessorsTrackSwitchTakesTheHelpersWay) {
  Host.SetPref("Sound.Equalizer.Enabled", "1");
  Helper.BuildGraph();
  ComPtr<IBaseFilter> processor = Helper.FindAudioProcessor();
  ASSERT_TRUE(processor);
  const dshowbase::CMediaType pcm = PCMType();
  std::vector<ComPtr<IBaseFilter>> sources;
  for (int i = 0; i < 2; ++i) {
    processor_test::TPushSource* source = nullptr;
    sources.push_back(processor_test::TPushSource::Create(pcm, &source));
    ASSERT_HRESULT_SUCCEEDED(Helper.AddFilter(sources.back().Get(), "Source " + std::to_string(i)));
    ComPtr<IPin> in = TDirectShowHelper::GetFreePin(processor.Get(), pdInput);
    ComPtr<IPin> out = TDirectShowHelper::GetPin(sources.back().Get(), pdOutput);
    ASSERT_TRUE(in && out);
    ASSERT_HRESULT_SUCCEEDED(Helper.Graph->ConnectDirect(out.Get(), in.Get(), nullptr)) << i;
  }
  ComPtr<IBaseFilter> renderer = TDirectShowHelper::CreateFilterByCLSID(processor_test::CLSID_NullRendererFilter);
  ASSERT_TRUE(renderer);
  ASSERT_HRESULT_SUCCEEDED(Helper.AddFilter(renderer.Get(), "Null"));
  ASSERT_HRESULT_SUCCEEDED(Helper.ConnectFilters(processor.Get(), renderer.Get()));
  ComPtr<THangingFilter> filter = new THangingFilter;
  ASSERT_HRESULT_SUCCEEDED(Helper.AddFilter(filter.Get(), "Hanging"));
  Helper.Run();
  ComPtr<IAMStreamSelect> select;
  ASSERT_HRESULT_SUCCEEDED(
      processor->QueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(select.GetAddressOf())));

  // A short bound for the stop that hangs alone.
  Helper.StateChangeTimeout = 1000;
  EXPECT_TRUE(FAILED(select->Enable(1, AMSTREAMSELECTENABLE_ENABLE)));
  EXPECT_FALSE(filter->LetGoByItself()) << "the switch waited for the graph";
  EXPECT_TRUE(Logged(Abandoned)) << Host.LogText();
  EXPECT_FALSE(Helper.Graph);
  DWORD flags = 0;
  select->Info(0, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(flags & AMSTREAMSELECTINFO_ENABLED, 0u) << "the first track stays on";
  filter->LetGo();
}

} // namespace
