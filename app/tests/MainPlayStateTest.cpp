// The main window's play state, seeking and timer on a real graph of a
// 5-second video (10 frames a second), in the test's own process.
#include "Commands.h"
#include "KZCore.h"
#include "MainUnit.h"
#include "PlaybackTestHost.h"
#include "PlayList.h"
#include "Player.h"
#include "TestWaits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

std::string MediaFixture(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

namespace {

class MainPlayState : public testing::Test {
protected:
  MainPlayState() {
    DirectShowHelper = std::make_unique<TDirectShowHelper>();
    Host.SetPref("Video.VideoRenderer", "1");
    Host.SetPref("Seek.KeyFrameSeek", "0");
    Host.core.PlayList = std::make_unique<TPlayList>();
    Host.core.PlayList->AddFile(MediaFixture("seek.avi"));
    Host.core.ModelManager = std::make_unique<TModelManager>();
    Host.core.ModelManager->Register("App.SuperPlay", std::make_unique<TSInt32Model>(0));
    Main.PlayerHost = &Host.core;
  }
  ~MainPlayState() override {
    Main.UnloadFile();
    DirectShowHelper.reset();
  }
  // Opens the current entry, paused at the position, with the timer off so
  // that the test runs its ticks.
  void OpenPausedAt(std::int64_t position) {
    Main.Play();
    ASSERT_FALSE(Main.GetCurrentFileName().empty());
    Main.Timer.SetEnabled(false);
    Main.Pause();
    Helper().SeekTo(position);
  }
  static TDirectShowHelper& Helper() { return *DirectShowHelper; }
  std::int64_t Position() { return Helper().GetPosition(); }
  OAFilterState GraphState() {
    OAFilterState state = State_Stopped;
    Helper().MediaControl->GetState(testwaits::StepMs, &state);
    return state;
  }
  // Play, stop and fast-play buttons down.
  std::string Latches() {
    std::string s;
    for (int b : {TfrMain::btPlay, TfrMain::btStop, TfrMain::btFastPlay}) s += Main.Buttons[b]->Down ? '1' : '0';
    return s;
  }
  // The skin's play toggle: lit while the file plays, at any speed.
  bool SuperPlay() { return Host.core.ModelManager->GetInt("App.SuperPlay") != 0; }

  TTestCoreOf<TAlertNoting<TCore>> Host;
  TfrMain Main;
};

TEST_F(MainPlayState, TransportLatchesTheButtonsAndDrivesTheGraph) {
  Main.Play(); // nothing open: the current entry opens and plays
  EXPECT_EQ(Main.GetCurrentFileName(), MediaFixture("seek.avi"));
  EXPECT_EQ(Main.PlayState, 1);
  EXPECT_EQ(Latches(), "100");
  EXPECT_EQ(GraphState(), State_Running);
  EXPECT_TRUE(Main.ScreenSaverBlocked) << "video plays";
  EXPECT_TRUE(Main.Buttons[TfrMain::btFrameStep]->Active);

  Main.ToggleSpeedPlay();
  EXPECT_EQ(Main.PlayState, 3);
  EXPECT_EQ(Latches(), "001");
  EXPECT_EQ(GraphState(), State_Running);
  EXPECT_TRUE(SuperPlay());
  Main.Pause();
  EXPECT_EQ(Main.PlayState, 2);
  EXPECT_EQ(Latches(), "010");
  EXPECT_EQ(GraphState(), State_Paused);
  EXPECT_FALSE(Main.ScreenSaverBlocked);
  EXPECT_FALSE(SuperPlay());
  Main.ToggleSpeedPlay(); // from the pause: fast, and playing
  EXPECT_TRUE(SuperPlay());
  EXPECT_TRUE(Main.ScreenSaverBlocked);
  // After a filter's pages the graph goes back to what the window shows.
  Helper().Pause();
  Main.RestorePlayState();
  EXPECT_EQ(Main.PlayState, 3);
  EXPECT_EQ(Latches(), "001");
  EXPECT_EQ(GraphState(), State_Running);
  Main.ToggleSpeedPlay(); // back to normal speed
  EXPECT_EQ(Main.PlayState, 1);
  EXPECT_EQ(Latches(), "100");
  Main.Pause();
  Main.RestorePlayState();
  EXPECT_EQ(GraphState(), State_Paused);

  Main.UnloadFile();
  EXPECT_EQ(Host.core.GetPlayer(), nullptr);
  EXPECT_EQ(Main.GetCurrentFileName(), "");
  EXPECT_EQ(Main.PlayState, 0);
  EXPECT_EQ(Latches(), "010");
  EXPECT_EQ(Main.PosBar.Text(), "0:00:00>0:00:00");
  EXPECT_FALSE(Main.Buttons[TfrMain::btStop]->Active);
  EXPECT_FALSE(Main.Buttons[TfrMain::btFrameStep]->Active);
  Main.FrameStep(); // inactive: nothing happens
  EXPECT_EQ(Main.PlayState, 0);
}

TEST_F(MainPlayState, RelativeSeeksMoveMoreThanASecond) {
  OpenPausedAt(5000000);
  const struct {
    const char* seconds;
    std::int64_t from, to;
  } cases[] = {
      {"+1", 5000000, 20000000},  // one second widens to one and a half
      {"-1", 20000000, 5000000},
      {"+2", 5000000, 25000000},  // two seconds are enough
      {"abc", 5000000, 20000000}, // no number: the widened zero step
      {"-1", 10000000, 0},        // before the start: the start
  };
  for (const auto& c : cases) {
    Helper().SeekTo(c.from);
    Main.SeekRelative(c.seconds);
    EXPECT_EQ(Position(), c.to) << c.seconds << " from " << c.from;
    EXPECT_EQ(JumpUndoPosition, c.from) << c.seconds;
  }
  Main.SeekRelative("+1"); // at exactly 0 nothing moves
  EXPECT_EQ(Position(), 0);

  // A frame and a quarter back; without a decoder the helper counts 25
  // frames a second.
  Helper().SeekTo(10000000);
  Main.FrameBack();
  EXPECT_EQ(Position(), 10000000 - 500000);
}

TEST_F(MainPlayState, RelativeSeeksSnapToKeyFrames) {
  OpenPausedAt(5000000);
  Host.SetPref("Seek.KeyFrameSeek", "1");
  Helper().KeyFrames = {0, 20000000, 40000000};
  Main.SeekRelative("+1"); // 1.5 s lies nearest to the key frame at 2 s
  EXPECT_EQ(Position(), 20000010);
  // 1 s back finds the same key frame; 1.5 s back the one at 0.
  Main.SeekRelative("-1");
  EXPECT_EQ(Position(), 10);
  EXPECT_EQ(Main.NearestKeyFrame(31000000), 40000010);
  EXPECT_EQ(Main.NearestKeyFrame(29000000), 20000010);
  Helper().KeyFrames = {700000000};
  EXPECT_EQ(Main.NearestKeyFrame(29000000), 29000000) << "none within 60 s";
}

TEST_F(MainPlayState, TimerShowsPositionDurationAndClock) {
  OpenPausedAt(10000000);
  Main.TimerTimer();
  EXPECT_EQ(Main.PosBar.Text(), "0:00:01/0:00:05");
  EXPECT_EQ(Main.SeekBar.Max, 50000000);
  EXPECT_EQ(Main.SeekBar.Position, 10000000);
  EXPECT_TRUE(std::regex_match(Main.ClockBar.Text(), std::regex(R"(\d\d[: ]\d\d)")));

  Host.SetPref("FrontEnd.ReversePlayTime", "1");
  Main.TimerTimer();
  EXPECT_EQ(Main.PosBar.Text(), "0:00:04\\0:00:05");
  Host.SetPref("FrontEnd.ReversePlayTime", "0");

  // The helper's answer for a duration it cannot read: no duration, no
  // range, and the bar keeps its place.
  Helper().DurationCache = 36000000000;
  Helper().SeekTo(20000000);
  Main.TimerTimer();
  EXPECT_EQ(Main.PosBar.Text(), "0:00:02/0:00:00");
  EXPECT_EQ(Main.SeekBar.Max, 0);
  EXPECT_EQ(Main.SeekBar.Position, 10000000);
}

TEST_F(MainPlayState, PlayAfterTheEndPlaysAgainAndThePositionFollows) {
  // A film of picture and sound, one second long, the playlist's one entry.
  Host.core.PlayList->Clear();
  Host.core.PlayList->AddFile(MediaFixture("mjpeg.avi"));
  const auto ends = [&] {
    const std::string log = Host.LogText();
    std::size_t n = 0;
    for (std::size_t at = log.find("MediaEvent: EC_COMPLETE"); at != std::string::npos;
         at = log.find("MediaEvent: EC_COMPLETE", at + 1))
      ++n;
    return n;
  };
  const struct {
    const char* rewind;
    const char* shown; // after the end and right after Play
  } cases[] = {
      {"1", "0:00:00/0:00:01"}, // rewound: plays from the start
      {"0", "0:00:01/0:00:01"}, // still at the end: ends again at once
  };
  for (const auto& c : cases) {
    Host.SetPref("OnDone.Rewind", c.rewind);
    const std::size_t before = ends();
    Main.Play();
    Main.Timer.SetEnabled(false);
    ASSERT_TRUE(PumpUntil([&] { return ends() == before + 1; })) << c.rewind;
    Main.TimerTimer();
    EXPECT_EQ(Main.PosBar.Text(), c.shown) << c.rewind;
    Main.Play();
    EXPECT_EQ(GraphState(), State_Running);
    Main.TimerTimer();
    EXPECT_EQ(Main.PosBar.Text(), c.shown) << c.rewind;
    EXPECT_TRUE(PumpUntil([&] { return ends() == before + 2; })) << "plays to its end again, rewind " << c.rewind;
    Main.UnloadFile();
  }
}

// Commands the main window has been posted since the last call.
std::vector<WPARAM> PostedCommands(HWND main) {
  std::vector<WPARAM> commands;
  MSG msg;
  while (PeekMessageA(&msg, main, WM_PLAYERCOMMAND, WM_PLAYERCOMMAND, PM_REMOVE)) commands.push_back(msg.wParam);
  return commands;
}

TEST_F(MainPlayState, PictureButtonPostsOnlyForAPressAndReleaseWithoutLeaving) {
  THoverButton& button = *Main.Buttons[TfrMain::btMute];
  ASSERT_TRUE(button.Active);
  const HWND wnd = button.Handle();
  PostedCommands(Main.Handle());

  SendMessageA(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(button.Hover);
  SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(button.Pressed);
  SendMessageA(wnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(button.Hover);
  EXPECT_FALSE(button.Pressed);
  SendMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(PostedCommands(Main.Handle()).empty()) << "the press left the button";

  SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_FALSE(button.Pressed);
  EXPECT_EQ(PostedCommands(Main.Handle()), std::vector<WPARAM>{static_cast<WPARAM>(button.Command)});
}

TEST_F(MainPlayState, CommandLineFilePlaysOnTheNextTickAndIsReportedOnce) {
  // As the command line sets it.
  Host.core.PlayList->PendingOpening.Begin();
  Main.PlayAfterCmdLine = true;
  Main.TimerTimer();
  EXPECT_FALSE(Main.PlayAfterCmdLine);
  EXPECT_EQ(Main.PlayState, 1);
  EXPECT_EQ(GraphState(), State_Running);
  Main.UnloadFile();

  // Unload and play arrive while the alert's modal loop runs: the file
  // being opened stays until its opening ends.
  Host.core.PlayList->Clear();
  Host.core.PlayList->AddFile(MediaFixture("damaged.avi"));
  for (WPARAM command : {100, 101}) PostMessageA(Main.Handle(), WM_PLAYERCOMMAND, command, 0);
  Host.core.PlayList->PendingOpening.Begin();
  Main.PlayAfterCmdLine = true;
  Main.TimerTimer();
  EXPECT_EQ(Host.Alerts, std::vector<std::string>{"Cannot render the file\r\n" + MediaFixture("damaged.avi")});
  EXPECT_EQ(Main.PlayState, 0);
  EXPECT_EQ(Main.GetCurrentFileName(), "");
}

// A speed change or a frame step that arrives while the file opens is held
// for it: the file opens at the speed of fast play (its button down; the
// graph's rate is the helper's, which Wine's graph does not keep) or paused.
TEST_F(MainPlayState, ASpeedChangeOrAFrameStepWhileTheFileOpensIsHeld) {
  const struct {
    std::int32_t command;
    std::uint8_t playState;
    const char* latches;
    OAFilterState graph;
  } cases[] = {
      {cmd::SpeedChange, 3, "001", State_Running},
      {cmd::FrameStep, 2, "010", State_Paused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Taken while the opening waits for its rendering.
    PostMessageA(Main.Handle(), WM_PLAYERCOMMAND, static_cast<WPARAM>(c.command), 0);
    Main.Play();
    ASSERT_FALSE(Main.GetCurrentFileName().empty());
    EXPECT_EQ(Main.PlayState, c.playState);
    EXPECT_EQ(Latches(), c.latches);
    EXPECT_EQ(GraphState(), c.graph);
    EXPECT_EQ(SuperPlay(), c.graph == State_Running);
    Main.UnloadFile();
  }
}

} // namespace
