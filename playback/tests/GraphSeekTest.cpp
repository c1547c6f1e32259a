// Seeking real Wine graphs through the helper: the position never runs past
// the duration, targets are logged with their sign, and a graph whose state
// change never completes (a seek, a stop, an audio-track switch) is given up
// without holding the caller.
#include "AdvGraphBuilder.h"
#include "BaseFilter.h"
#include "DShowHlp.h"
#include "GraphRender.h"
#include "HangingFilters.h"
#include "PlaybackTestHost.h"
#include "TestWaits.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class GraphSeek : public testing::Test {
protected:
  GraphSeek() : Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    Host.SetPref("Video.VideoRenderer", "1");
  }
  ~GraphSeek() override { DirectShowHelper.reset(); }

  void Render(const char* file) { RenderInto(Helper, MediaFixture(file)); }
  bool Logged(const std::string& text) { return Host.LogText().find(text) != std::string::npos; }

  TTestCore Host;
  TDirectShowHelper& Helper;
};

TEST_F(GraphSeek, SeekPastTheEndWhileRunningStopsAtTheDuration) {
  Render("tone.mp3");
  bool complete = false;
  Helper.OnComplete = [&](TDirectShowHelper*) { complete = true; };
  const std::int64_t duration = Helper.GetDuration();
  ASSERT_GT(duration, 0);
  Helper.Run();
  Helper.SeekTo(duration + 10000000);
  EXPECT_TRUE(Logged(" = Pos(" + classlib::IntToStr(duration) + "), Dur(" + classlib::IntToStr(duration) + ")"));
  // The graph's clock runs on until the sound has played out.
  std::int64_t furthest = 0;
  EXPECT_TRUE(PumpUntil([&] {
    furthest = std::max(furthest, Helper.GetPosition());
    return complete;
  }));
  EXPECT_EQ(furthest, duration);
  EXPECT_EQ(Helper.GetPosition(), duration);

  // Before the start: the log shows the target as it was asked for, the
  // OSD and the graph the start.
  Helper.Pause();
  Helper.SeekTo(-490000000);
  EXPECT_TRUE(Logged("+TDirectShowHelper.SeekTo (-0:00:49)\r\n")) << Host.LogText();
  EXPECT_EQ(Host.OSD().back(), "Seek: 0:00:00");
  EXPECT_EQ(Helper.GetPosition(), 0);
  Helper.Stop();
}

TEST_F(GraphSeek, FilmWithSoundSeeksWhilePlayingAndPausedAndPlaysOnToItsEnd) {
  Render("av.avi");
  ASSERT_TRUE(Helper.HasVideo && Helper.HasAudio);
  bool complete = false;
  Helper.OnComplete = [&](TDirectShowHelper*) { complete = true; };
  const auto state = [&] {
    OAFilterState s = -1;
    if (Helper.MediaControl) Helper.MediaControl->GetState(testwaits::StepMs, &s);
    return s;
  };
  Helper.Pause();
  Helper.SeekTo(20000000);
  EXPECT_EQ(state(), State_Paused) << "back to the state it was in";
  EXPECT_EQ(Helper.GetPosition(), 20000000);
  Helper.Run();
  Helper.SeekTo(10000000);
  EXPECT_EQ(state(), State_Running);
  EXPECT_TRUE(PumpUntil([&] { return complete; })) << "sound and picture reach their end";
  Helper.Stop();
  EXPECT_TRUE(Helper.Graph) << Host.LogText();
}

using hanging_test::THangingFilter;
using hanging_test::THangingSelector;

TEST_F(GraphSeek, GraphThatNeverStopsIsAbandonedAndTheHelperGoesOn) {
  const struct {
    const char* what;
    std::function<void(TDirectShowHelper&)> act;
  } cases[] = {
      {"stop", [](TDirectShowHelper& h) { h.Stop(); }},
      {"seek", [](TDirectShowHelper& h) { h.SeekTo(5000000); }},
      {"clear", [](TDirectShowHelper& h) { h.ClearGraph(); }},
  };
  for (const auto& c : cases) {
    // No file in it: Wine crashes at the exit of a process that still holds
    // the GStreamer splitter it renders files with.
    Helper.BuildGraph();
    ComPtr<THangingFilter> filter = new THangingFilter;
    ASSERT_HRESULT_SUCCEEDED(Helper.AddFilter(filter.Get(), "Hanging"));
    Helper.HasVideo = Helper.HasAudio = true;
    Helper.VideoWidth = 160;
    Helper.Pause();

    // A short bound for the stop that hangs alone: the graph's other state
    // changes keep the program's, however busy the machine.
    Helper.StateChangeTimeout = 1000;
    c.act(Helper);
    Helper.StateChangeTimeout = bounds::StateChangeMs;
    EXPECT_FALSE(filter->LetGoByItself()) << c.what << ": the helper waited for the graph";
    EXPECT_TRUE(Logged("!TDirectShowHelper: MediaControl.Stop did not complete within 1000 ms; the graph is given up"))
        << c.what;
    // No graph any more, nothing of it shown, and no event of it reaches the
    // owner.
    EXPECT_FALSE(Helper.Graph || Helper.MediaControl || Helper.MediaSeeking || Helper.MediaEvent ||
                 Helper.VideoWindow)
        << c.what;
    EXPECT_EQ(Helper.EventWindow, nullptr);
    EXPECT_FALSE(Helper.HasVideo || Helper.HasAudio);
    EXPECT_EQ(Helper.VideoWidth, 0);
    EXPECT_EQ(Helper.GetPosition(), 0);
    EXPECT_EQ(Helper.GetDuration(), 0);
    Helper.Run();
    Helper.ClearGraph();

    // The call ends once the filter lets go; then the graph is torn down
    // and released.
    EXPECT_TRUE(filter->InGraph()) << c.what;
    filter->LetGo();
    EXPECT_TRUE(PumpUntil([&] { return Helper.GraphsLeftToCalls() == 0; })) << c.what;
    EXPECT_FALSE(filter->InGraph()) << c.what;
  }
  // The next file plays.
  Render("tone.wav");
  bool complete = false;
  Helper.OnComplete = [&](TDirectShowHelper*) { complete = true; };
  Helper.Run();
  EXPECT_TRUE(PumpUntil([&] { return complete; }));
}

TEST_F(GraphSeek, AudioTrackSwitchOfAGraphThatNeverStopsGivesTheGraphUp) {
  Helper.BuildGraph();
  ComPtr<THangingSelector> filter = new THangingSelector;
  ASSERT_HRESULT_SUCCEEDED(Helper.AddFilter(static_cast<IBaseFilter*>(filter.Get()), "Hanging selector"));
  Helper.Run();
  ASSERT_EQ(Helper.AudioRendererCount(), 0);
  ASSERT_TRUE(Helper.HasAudioStreamSelector());

  // A short bound for the stop that hangs alone.
  Helper.StateChangeTimeout = 1000;
  Helper.SelectAudioStream(2);
  EXPECT_FALSE(filter->LetGoByItself()) << "the switch waited for the graph";
  EXPECT_TRUE(Logged("!TDirectShowHelper: MediaControl.Stop did not complete within 1000 ms; the graph is given up"));
  EXPECT_FALSE(Helper.Graph || Helper.MediaControl);
  filter->LetGo();
}

} // namespace
