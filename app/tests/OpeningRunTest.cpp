// The real KZ.exe while a file opens for good: a filter the test forces
// into the graph waits in its pin connection, as Wine's reader of a large
// AVI file without an index does for minutes. The window answers, the exit
// ends the program with its settings saved, a file handed over meanwhile
// takes the place of the one being opened, and so does what any other
// command that ends or replaces playback asks for. What the user asks
// while a file opens is the state it opens in, judged by the graph's own
// state and its position.
#include "Commands.h"
#include "KZProcess.h"
#include "ListedGraph.h"
#include "RunInput.h"
#include "ScreenShot.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

using Microsoft::WRL::ComPtr;

using namespace kzrun;

namespace {

constexpr const char* SinkClsid = "{2D6A4F0E-8B13-4C55-A40D-719E3B52C608}";

std::string Media(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

// The blocking sink's module registered in the prefix for the test's time.
struct TSinkRegistration {
  TSinkRegistration() {
    const std::string key = std::string("CLSID\\") + SinkClsid + "\\InprocServer32";
    HKEY h = nullptr;
    Registered = RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) ==
                 ERROR_SUCCESS;
    if (!Registered) return;
    const std::string module = testsupport::HostPath(BLOCKING_SINK_DLL);
    RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                   static_cast<DWORD>(module.size() + 1));
    RegSetValueExA(h, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>("Both"), 5);
    RegCloseKey(h);
  }
  ~TSinkRegistration() { RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + SinkClsid).c_str()); }
  bool Registered = false;
};

struct TNamedEvent {
  explicit TNamedEvent(const char* name) : handle(CreateEventA(nullptr, TRUE, FALSE, name)) { ResetEvent(handle); }
  ~TNamedEvent() { CloseHandle(handle); }
  HANDLE handle;
};

std::string Prefs() {
  return std::string("<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/><Video VideoRenderer=\"1\"/>"
                     "<Modules><DirectShow ForceFilters=\"") +
         SinkClsid + "\"/></Modules></APP>\r\n";
}

// The process ended by itself with code 0, the preferences were written at
// exit, and nothing went wrong on the way.
void ExpectCleanExit(TProcess& process, const TInstallation& kz) {
  EXPECT_EQ(process.Wait(), 0) << kz.Log();
  const std::vector<std::string> log = kz.Messages();
  ExpectInOrder(log, {"+Core.FreeModules", "-Core.FreeModules", "-Core.Destroy"});
  EXPECT_EQ(Count(log, "!"), 0) << kz.Log();
  EXPECT_NE(testsupport::ReadFile(kz.dir / "KZ.xml").find("SeekPos="), std::string::npos);
}

class OpeningRun : public testing::Test {
protected:
  // KZ.exe opening its file, which never finishes opening.
  void Start(TInstallation& kz, const std::string& files) {
    ASSERT_TRUE(registration_.Registered);
    ResetEvent(entered_.handle);
    ResetEvent(release_.handle);
    process_ = std::make_unique<TProcess>(kz.Exe(), files, kz.dir.Path());
    Main = process_->WaitForMainWindow();
    ASSERT_NE(Main, nullptr);
    ASSERT_EQ(WaitForSingleObject(entered_.handle, Timeout), WAIT_OBJECT_0) << kz.Log();
  }
  TProcess& Process() { return *process_; }
  // The opening's rendering goes on.
  void LetGo() { SetEvent(release_.handle); }

  HWND Main = nullptr;

private:
  TSinkRegistration registration_;
  TNamedEvent entered_{"TarvelBlockingSink.Entered"};
  TNamedEvent release_{"TarvelBlockingSink.Release"};
  std::unique_ptr<TProcess> process_;
};

TEST_F(OpeningRun, TheWindowAnswersAndTheExitWorksWhileAFileOpens) {
  TInstallation kz("kz_opening_exit", true, Prefs());
  ASSERT_NO_FATAL_FAILURE(Start(kz, "\"" + Media("tone.mp3") + "\""));
  DWORD_PTR result = 0;
  EXPECT_NE(SendMessageTimeoutA(Main, WM_NULL, 0, 0, SMTO_NORMAL, Timeout, &result), 0u) << "the window does not answer";
  Post(Main, 453);
  ExpectCleanExit(Process(), kz);
  EXPECT_TRUE(kz.Logged("=TDirectShowHelper: Graph.RenderFile was given up; what it holds is released once it returns")) << kz.Log();
  EXPECT_TRUE(kz.Logged("-TPlayer.PlayFile(given up)")) << kz.Log();
}

TEST_F(OpeningRun, AFileHandedOverWhileAnotherOpensTakesItsPlace) {
  TInstallation kz("kz_opening_first", true, Prefs());
  TInstallation second("kz_opening_second", false);
  ASSERT_NO_FATAL_FAILURE(Start(kz, "\"" + Media("tone.mp3") + "\""));
  // A start within half a second of the last is one of several files
  // chosen together, which are added, not played: the second start comes
  // later than that after the first one's, which was before its opening.
  Sleep(600);
  const std::string next = Media("tone.wav");
  TProcess later(second.Exe(), "\"" + next + "\"", second.dir.Path());
  EXPECT_EQ(later.Wait(), 0);
  ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
  const std::vector<std::string> log = kz.Messages();
  ExpectInOrder(log, {"=TDirectShowHelper: Graph.RenderFile was given up; what it holds is released once it returns",
                      "-TPlayer.PlayFile(given up)", "+TPlayer.PlayFile(" + next + ")", "-TPlayer.PlayFile"});
  EXPECT_EQ(Count(log, "+TPlayer.PlayFile("), 2) << kz.Log();
  Post(Main, 453);
  ExpectCleanExit(Process(), kz);
}

// Close, close and play, and the next entry, asked while the first entry
// opens: the opening is given up, what was asked last happens, and the
// given-up graph is released once its rendering returns. Played again, the
// same file is not read while its given-up rendering still reads it.
TEST_F(OpeningRun, ACommandThatEndsOrReplacesPlaybackGivesTheOpeningUp) {
  const std::string first = Media("tone.mp3"), second = Media("tone.wav");
  const struct {
    const char* what;
    std::vector<int> commands;
    std::string plays; // the file that plays at the end; none when empty
  } cases[] = {
      {"close", {100}, ""},
      {"close, then play", {100, 101}, first},
      {"the next entry", {250}, second},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TInstallation kz("kz_opening_command", true, Prefs());
    ASSERT_NO_FATAL_FAILURE(Start(kz, "\"" + first + "\" \"" + second + "\""));
    // The window names the entry being opened.
    char title[256] = {};
    GetWindowTextA(Main, title, sizeof title);
    EXPECT_EQ(std::string(title), "tone - Tarvel");
    for (const int command : c.commands) Post(Main, command);
    ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile(given up)")) << kz.Log();
    if (!c.plays.empty()) ASSERT_TRUE(WaitForCount(kz, "+TPlayer.PlayFile(", 2)) << kz.Log();
    LetGo();
    ASSERT_TRUE(kz.WaitForLog("=TDirectShowHelper: a given-up graph's call returned; the graph is released"))
        << kz.Log();
    if (!c.plays.empty()) ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
    Post(Main, 453);
    ExpectCleanExit(Process(), kz);
    const std::vector<std::string> log = kz.Messages();
    if (c.plays.empty()) {
      EXPECT_EQ(Count(log, "+TPlayer.PlayFile("), 1) << kz.Log();
      EXPECT_FALSE(kz.Logged("-TPlayer.PlayFile")) << kz.Log();
    } else {
      ExpectInOrder(log, {"+TPlayer.PlayFile(" + first + ")", "-TPlayer.PlayFile(given up)",
                          "+TPlayer.PlayFile(" + c.plays + ")", "-TPlayer.PlayFile"});
      EXPECT_EQ(Count(log, "+TPlayer.PlayFile("), 2) << kz.Log();
    }
  }
}

// ---- the state a file opens in, as the user sees it

// Each opening of the real KZ.exe waits at a filter the test forces into
// its graph until the test lets it go, then renders as it would without it.
// The test reads KZ's graph from the running object table (the program
// shows it there with "Modules.DirectShow.ExposeGraph"): its state
// (IMediaControl::GetState) and its position moving or not over a second.
constexpr const char* GateClsid = "{7B0E5C41-2F9A-4D63-8E15-3C94A1D0B27E}";
// Gates a test adds to the graphs: one that holds the end of a file's
// stream, and one that holds a graph's stop.
constexpr const char* EndGateClsid = "{5F2B8E93-C4D1-4A07-9E36-810D7AC24B5E}";
constexpr const char* StopGateClsid = "{9C41F7D2-6A08-4E35-B71D-52E80C9A3F64}";

enum class TPlays { Running, Paused, Nothing };

const char* Name(TPlays plays) {
  return plays == TPlays::Running ? "playing" : plays == TPlays::Paused ? "paused" : "nothing open";
}

// KZ.exe's graph in the running object table (its name holds the process
// id), as the test reads it. Wine hands a registered graph out once to a
// process: the one it gave is kept until the table names another.
class TGraphWatch {
public:
  explicit TGraphWatch(DWORD pid) : pid_(pid) {}
  // The graph; nil when the table holds none of the process.
  IUnknown* Graph() {
    ComPtr<IRunningObjectTable> rot;
    if (FAILED(GetRunningObjectTable(0, &rot))) return nullptr;
    ComPtr<IMoniker> moniker;
    const std::wstring name = ListedGraph(rot.Get(), pid_, moniker);
    if (name != name_) {
      graph_.Reset();
      name_ = name;
      if (moniker) rot->GetObject(moniker.Get(), &graph_);
    }
    return graph_.Get();
  }
  // The graph's state as it answers it; -1 without a graph, or while it
  // changes state.
  long State() {
    ComPtr<IMediaControl> control;
    OAFilterState state = -1;
    IUnknown* graph = Graph();
    if (!graph || FAILED(graph->QueryInterface(IID_PPV_ARGS(&control))) || control->GetState(testwaits::StepMs, &state) != S_OK)
      return -1;
    return state;
  }
  LONGLONG Position() {
    ComPtr<IMediaSeeking> seeking;
    LONGLONG position = -1;
    if (IUnknown* graph = Graph(); graph && SUCCEEDED(graph->QueryInterface(IID_PPV_ARGS(&seeking))))
      seeking->GetCurrentPosition(&position);
    return position;
  }

private:
  const DWORD pid_;
  std::wstring name_;
  ComPtr<IUnknown> graph_;
};

// What the user sees of KZ.exe: its graph playing with a position that
// moves over a second, paused with one that stays, or no graph.
void ExpectPlays(TGraphWatch& watch, TPlays expected) {
  SCOPED_TRACE(Name(expected));
  if (expected == TPlays::Nothing) {
    EXPECT_EQ(watch.Graph(), nullptr) << "a graph is open";
    return;
  }
  const bool running = expected == TPlays::Running;
  const long state = running ? State_Running : State_Paused;
  EXPECT_EQ(watch.State(), state);
  const LONGLONG before = watch.Position();
  Sleep(1000);
  const LONGLONG after = watch.Position();
  EXPECT_EQ(watch.State(), state) << "a second later";
  EXPECT_GE(before, 0) << "no position";
  if (running)
    EXPECT_GT(after, before) << "the position stands";
  else
    EXPECT_EQ(after, before) << "the position moves";
}

// A command handled as a click's: it has run once this returns. opening:
// the number of the opening that posts it, as an opening's own commands
// carry (0: the user's).
void Send(HWND main, int command, LPARAM opening = 0) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(main, WM_PLAYERCOMMAND, static_cast<WPARAM>(command), opening, SMTO_NORMAL, Timeout, &result);
}

// KZ.exe with the gate in its graphs, on a list of copies of films (by
// default of a minute), each opening held at the gate until LetGo.
class OpeningState : public testing::Test {
protected:
  OpeningState() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    registered_ = Register(GateClsid) && Register(EndGateClsid) && Register(StopGateClsid);
  }
  ~OpeningState() override {
    Watch.reset();
    process_.reset();
    for (const char* clsid : {GateClsid, EndGateClsid, StopGateClsid})
      RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + clsid).c_str());
    CloseHandle(entered_);
    CloseHandle(release_);
    CloseHandle(startEntered_);
    CloseHandle(startRelease_);
    CoUninitialize();
  }

  struct TSetup {
    // The preferences' element of the window, and elements beside it.
    std::string FrontEnd = "<FrontEnd Language=\"English\"/>";
    std::string More;
    // The filters forced into every graph.
    std::string Forced = GateClsid;
    // The program waits in its start-up, its windows answering, until
    // OpenStartGate: its files are pending, none opens yet.
    bool AtStartGate = false;
    // Else the first opening waits at the gate.
    bool Held = true;
  };
  // Starts KZ.exe on copies of the films (media fixtures), the first one
  // opening.
  void Start(const char* name, const std::vector<std::string>& films, const TSetup& setup) {
    ASSERT_TRUE(registered_);
    Watch.reset();
    process_.reset();
    kz_ = std::make_unique<TInstallation>(name, true,
                                          "<?xml version=\"1.0\"?>\r\n<APP>" + setup.FrontEnd + setup.More +
                                              "<Video VideoRenderer=\"1\"/><Modules><DirectShow ForceFilters=\"" +
                                              setup.Forced + "\" ExposeGraph=\"1\"/></Modules></APP>\r\n");
    std::string args;
    for (std::size_t i = 0; i < films.size(); ++i) {
      const std::string file =
          kz_->dir / ("film" + std::to_string(i) + std::filesystem::path(films[i]).extension().string());
      std::filesystem::copy_file(Media(films[i]), file);
      args += " \"" + file + "\"";
    }
    // The plug-in that holds the start-up, and keeps the main thread busy
    // when asked (PostTogether).
    std::filesystem::create_directory(kz_->dir / "WinAMP");
    std::filesystem::copy_file(testsupport::HostPath(WINAMP_BUSY_PLUGIN), kz_->dir / "WinAMP\\busy.dll");
    ResetEvent(startRelease_);
    if (setup.AtStartGate) SetEnvironmentVariableA("TARVEL_INIT_GATE", startGate_.c_str());
    process_ = std::make_unique<TProcess>(kz_->Exe(), args, kz_->dir.Path());
    SetEnvironmentVariableA("TARVEL_INIT_GATE", nullptr);
    Watch = std::make_unique<TGraphWatch>(GetProcessId(process_->Handle()));
    Main = process_->WaitForMainWindow();
    ASSERT_NE(Main, nullptr);
    if (setup.AtStartGate)
      ASSERT_EQ(WaitForSingleObject(startEntered_, Timeout), WAIT_OBJECT_0) << kz_->Log();
    else if (setup.Held)
      ASSERT_NO_FATAL_FAILURE(WaitAtGate());
  }
  void Start(const char* name, int files, const std::string& frontEnd = "<FrontEnd Language=\"English\"/>") {
    Start(name, std::vector<std::string>(files, "long.avi"), {.FrontEnd = frontEnd});
  }
  // The start-up goes on.
  void OpenStartGate() { SetEvent(startRelease_); }
  // Waits until an opening waits at the gate.
  void WaitAtGate() { ASSERT_EQ(WaitForSingleObject(entered_, Timeout), WAIT_OBJECT_0) << kz_->Log(); }
  // No opening comes to the gate meanwhile.
  void ExpectNoOpening(DWORD ms) { EXPECT_EQ(WaitForSingleObject(entered_, ms), WAIT_TIMEOUT) << "a file opens"; }
  // Lets the openings at the gate go on, those given up included, and
  // waits until the opening has ended (the count-th so far, given-up ones
  // included).
  void LetGo(int count, int held = 1) {
    for (int i = 0; i < held; ++i) SetEvent(release_);
    ASSERT_TRUE(WaitForCount(*kz_, "-TPlayer.PlayFile", count)) << kz_->Log();
  }
  // KZ.exe's main thread kept busy by the plug-in until the object goes:
  // handling no message (WM_APP), or only sent ones and timers, posted
  // ones waiting (WM_APP + 2).
  class TBusy {
  public:
    TBusy(const TProcess& kz, UINT mode) {
      const HWND plugin = kz.TopWindow("TarvelTestBusy", false);
      HANDLE theirBusy = nullptr, theirRelease = nullptr;
      if (plugin &&
          DuplicateHandle(GetCurrentProcess(), busy_, kz.Handle(), &theirBusy, 0, FALSE, DUPLICATE_SAME_ACCESS) &&
          DuplicateHandle(GetCurrentProcess(), release_, kz.Handle(), &theirRelease, 0, FALSE, DUPLICATE_SAME_ACCESS))
        PostMessageA(plugin, mode, reinterpret_cast<WPARAM>(theirBusy), reinterpret_cast<LPARAM>(theirRelease));
      engaged_ = WaitForSingleObject(busy_, Timeout) == WAIT_OBJECT_0;
    }
    ~TBusy() {
      SetEvent(release_);
      CloseHandle(busy_);
      CloseHandle(release_);
    }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;
    bool Engaged() const { return engaged_; }

  private:
    HANDLE busy_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool engaged_ = false;
  };

  // Posts the commands while the main thread is busy, so that it takes
  // them one after another in one go once it is free.
  void PostTogether(const std::vector<int>& commands) {
    const TBusy busy(*process_, WM_APP);
    ASSERT_TRUE(busy.Engaged()) << "the main thread did not get busy";
    for (const int command : commands) Post(Main, command);
  }
  void Exit() {
    Watch.reset();
    Post(Main, cmd::Exit);
    EXPECT_EQ(process_->Wait(), 0) << kz_->Log();
  }
  TProcess& Process() { return *process_; }
  const TInstallation& Installation() const { return *kz_; }

  HWND Main = nullptr;
  std::unique_ptr<TGraphWatch> Watch;

private:
  static bool Register(const char* clsid) {
    const std::string key = std::string("CLSID\\") + clsid + "\\InprocServer32";
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
      return false;
    const std::string module = testsupport::HostPath(BLOCKING_SINK_DLL);
    RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                   static_cast<DWORD>(module.size() + 1));
    RegSetValueExA(h, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>("Both"), 5);
    RegCloseKey(h);
    return true;
  }

  bool registered_ = false;
  HANDLE entered_ = CreateEventA(nullptr, FALSE, FALSE, "TarvelOpeningGate.Entered");
  HANDLE release_ = CreateEventA(nullptr, FALSE, FALSE, "TarvelOpeningGate.Release");
  // The start-up gate's events, named for this test program alone.
  const std::string startGate_ = "TarvelStartGate." + std::to_string(GetCurrentProcessId());
  HANDLE startEntered_ = CreateEventA(nullptr, FALSE, FALSE, (startGate_ + ".Entered").c_str());
  HANDLE startRelease_ = CreateEventA(nullptr, TRUE, FALSE, (startGate_ + ".Release").c_str());
  std::unique_ptr<TInstallation> kz_;
  std::unique_ptr<TProcess> process_;
};

// Presses and the state the file then opens in.
struct TAskedCase {
  const char* what;
  std::vector<int> commands;
  TPlays plays;
};
const TAskedCase AskedCases[] = {
    {"nothing pressed", {}, TPlays::Running},
    {"play", {cmd::Play}, TPlays::Running},
    {"play/pause", {cmd::PlayStop}, TPlays::Paused},
    {"stop", {cmd::Stop}, TPlays::Paused},
    {"play/pause twice", {cmd::PlayStop, cmd::PlayStop}, TPlays::Running},
    {"stop, then play", {cmd::Stop, cmd::Play}, TPlays::Running},
    {"play, then stop", {cmd::Play, cmd::Stop}, TPlays::Paused},
    {"frame step", {cmd::FrameStep}, TPlays::Paused},
    {"close", {cmd::UnloadFile}, TPlays::Nothing},
};

// What the user asks while a file opens is the state it opens in: the
// first file at start-up, and the next one after Next.
TEST_F(OpeningState, WhatTheUserAskedWhileAFileOpensIsWhatPlays) {
  for (const TAskedCase& c : AskedCases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Start("kz_opening_asked", 2));
    {
      SCOPED_TRACE("the first file, at start-up");
      for (const int command : c.commands) Send(Main, command);
      ASSERT_NO_FATAL_FAILURE(LetGo(1));
      ExpectPlays(*Watch, c.plays);
    }
    {
      SCOPED_TRACE("the next file");
      Post(Main, cmd::NextInPlaylist);
      ASSERT_NO_FATAL_FAILURE(WaitAtGate());
      for (const int command : c.commands) Send(Main, command);
      ASSERT_NO_FATAL_FAILURE(LetGo(2));
      ExpectPlays(*Watch, c.plays);
    }
    Exit();
  }
}

// Next pressed just as a file begins to play: the next file plays. Pressed
// the moment the file's rendering has ended, the window handles it once the
// file plays, and whatever that opening left behind reaches the next one;
// then pressed 0-300 ms after the file began to play.
TEST_F(OpeningState, NextJustAsAFileBeginsToPlayPlaysTheNext) {
  const DWORD delays[] = {0, 100, 200, 300};
  ASSERT_NO_FATAL_FAILURE(Start("kz_opening_next", 6));
  const TInstallation& kz = *LiveInstallations.back();
  const std::unique_ptr<void, decltype(&CloseHandle)> gate(
      OpenEventA(EVENT_MODIFY_STATE, FALSE, "TarvelOpeningGate.Release"), &CloseHandle);
  ASSERT_NE(gate.get(), nullptr);
  {
    SCOPED_TRACE("Next as the file's rendering ended");
    const auto rendered = [&] { return Count(kz.Messages(), "TPlayer.PlayFile: CheckForAV") > 0; };
    SetEvent(gate.get());
    // Looked for every millisecond: what follows the rendering takes a few.
    const ULONGLONG deadline = GetTickCount64() + Timeout;
    while (!rendered() && GetTickCount64() < deadline) Sleep(1);
    ASSERT_TRUE(rendered()) << kz.Log();
    Post(Main, cmd::NextInPlaylist);
    ASSERT_NO_FATAL_FAILURE(WaitAtGate());
    Sleep(300);
    ASSERT_NO_FATAL_FAILURE(LetGo(2));
    ExpectPlays(*Watch, TPlays::Running);
  }
  int openings = 2;
  for (const DWORD delay : delays) {
    SCOPED_TRACE("Next " + std::to_string(delay) + " ms after the file began to play");
    ASSERT_TRUE(WaitUntil([&] { return Watch->State() == State_Running; }));
    Sleep(delay);
    Post(Main, cmd::NextInPlaylist);
    ASSERT_NO_FATAL_FAILURE(WaitAtGate());
    // What the last file left behind reaches the program while this one
    // waits.
    Sleep(300);
    ASSERT_NO_FATAL_FAILURE(LetGo(++openings));
    ExpectPlays(*Watch, TPlays::Running);
  }
  Exit();
}

// A command an opening posted runs while its file is the one open, and
// is dropped once another file opens (openings are numbered from 1).
TEST_F(OpeningState, ACommandOfAnEarlierOpeningIsDropped) {
  ASSERT_NO_FATAL_FAILURE(Start("kz_opening_owner", 2));
  ASSERT_NO_FATAL_FAILURE(LetGo(1));
  Send(Main, cmd::Stop, 1);
  ExpectPlays(*Watch, TPlays::Paused);
  Post(Main, cmd::NextInPlaylist);
  ASSERT_NO_FATAL_FAILURE(WaitAtGate());
  ASSERT_NO_FATAL_FAILURE(LetGo(2));
  Send(Main, cmd::Stop, 1);
  ExpectPlays(*Watch, TPlays::Running);
  Send(Main, cmd::Stop, 2);
  ExpectPlays(*Watch, TPlays::Paused);
  Exit();
}

// The skin's play toggle, at its place in the control panel (the shown
// one of the panels of its seek bar).
HWND PlayToggle(HWND main) {
  for (HWND seeker : wininput::Descendants(main, "TOptiSeeker")) {
    const HWND panel = GetParent(seeker);
    if (!IsWindowVisible(seeker)) continue;
    const RECT p = WindowRect(panel);
    for (HWND button : wininput::Descendants(panel, "TOptiButton")) {
      const RECT b = WindowRect(button);
      if (IsWindowVisible(button) && b.left - p.left == 7 && b.top - p.top == 4) return button;
    }
  }
  return nullptr;
}

// Whether the toggle shows its "on" cells: the built-in skin draws them
// green, its "off" ones blue, under the pointer or not.
bool Lit(const TShot& toggle) {
  std::size_t green = 0;
  for (const std::uint32_t p : toggle.Pixels) green += ((p >> 8) & 0xFF) > (p & 0xFF);
  return !toggle.Pixels.empty() && green * 2 > toggle.Pixels.size();
}

// The play toggle of the skin shows what plays: lit while the file opens
// to play and while it plays, dark while it is paused, and dark once the
// file is closed, after it played or while it opened. A click on it while
// the file opens (the model behind it posts Play/Pause) opens it paused.
TEST_F(OpeningState, ThePlayButtonShowsWhatPlays) {
  ASSERT_NO_FATAL_FAILURE(Start("kz_opening_button", 2,
                                "<FrontEnd Language=\"English\" StayOnTop=\"1\"><Pos Left=\"700\" Top=\"500\" "
                                "Right=\"1100\" Bottom=\"760\"/></FrontEnd>"));
  const HWND toggle = PlayToggle(Main);
  ASSERT_NE(toggle, nullptr);
  // Where it is now: an opening moves the window.
  const auto lit = [&] { return Lit(Shoot(WindowRect(toggle))); };
  EXPECT_TRUE(WaitUntil(lit)) << "dark while the file opens to play";
  Click(toggle);
  EXPECT_TRUE(WaitUntil([&] { return !lit(); })) << "the click did not show the pause";
  ASSERT_NO_FATAL_FAILURE(LetGo(1));
  ExpectPlays(*Watch, TPlays::Paused);
  EXPECT_FALSE(lit()) << "lit while the file is paused";
  Send(Main, cmd::Play);
  ExpectPlays(*Watch, TPlays::Running);
  EXPECT_TRUE(lit()) << "dark while the file plays";
  Send(Main, cmd::UnloadFile);
  EXPECT_TRUE(WaitUntil([&] { return !lit(); })) << "lit after the file was closed";

  Post(Main, cmd::NextInPlaylist);
  ASSERT_NO_FATAL_FAILURE(WaitAtGate());
  EXPECT_TRUE(WaitUntil(lit)) << "dark while the file opens to play";
  Send(Main, cmd::UnloadFile);
  ASSERT_NO_FATAL_FAILURE(LetGo(2));
  ExpectPlays(*Watch, TPlays::Nothing);
  EXPECT_TRUE(WaitUntil([&] { return !lit(); })) << "lit after an opening was closed";
  Exit();
}

// Fast play is playing: a speed change pressed before the first file's
// opening has begun (the program still reads its lists) lights the play
// toggle while the file plays, as it stays lit through a later opening.
TEST_F(OpeningState, ASpeedChangeHeldAtStartUpLightsThePlayButton) {
  ASSERT_NO_FATAL_FAILURE(Start("kz_opening_speed", std::vector<std::string>(1, "long.avi"),
                                {.FrontEnd = "<FrontEnd Language=\"English\" StayOnTop=\"1\"><Pos Left=\"700\" "
                                             "Top=\"500\" Right=\"1100\" Bottom=\"760\"/></FrontEnd>",
                                 .AtStartGate = true}));
  Send(Main, cmd::SpeedChange);
  OpenStartGate();
  ASSERT_NO_FATAL_FAILURE(WaitAtGate());
  ASSERT_NO_FATAL_FAILURE(LetGo(1));
  ExpectPlays(*Watch, TPlays::Running);
  const HWND toggle = PlayToggle(Main);
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return Lit(Shoot(WindowRect(toggle))); })) << "dark while the file plays fast";
  Exit();
}

// What the user asks before a file's opening has begun, while it is
// pending, is held for that opening: at start-up, while the program
// still reads its lists (a plug-in holds it there, its windows answering;
// Play/Pause then opens no file dialog), and between an opening given up
// for the next entry and the next entry's opening (the presses arrive with
// the Next, in one go).
TEST_F(OpeningState, WhatTheUserAskedBeforeAFileBeganToOpenIsWhatPlays) {
  for (const TAskedCase& c : AskedCases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Start("kz_opening_before", std::vector<std::string>(3, "long.avi"), {.AtStartGate = true}));
    const bool opens = c.plays != TPlays::Nothing;
    int openings = 0;
    {
      SCOPED_TRACE("at start-up, before the first file's opening");
      for (const int command : c.commands) Send(Main, command);
      EXPECT_EQ(Process().TopWindow("#32770"), nullptr) << "a dialog opened";
      OpenStartGate();
      if (opens) {
        ASSERT_NO_FATAL_FAILURE(WaitAtGate());
        ASSERT_NO_FATAL_FAILURE(LetGo(++openings));
      } else {
        ExpectNoOpening(2000);
      }
      ExpectPlays(*Watch, c.plays);
    }
    {
      SCOPED_TRACE("between a given-up opening and the next one");
      Post(Main, cmd::NextInPlaylist);
      ASSERT_NO_FATAL_FAILURE(WaitAtGate());
      std::vector<int> together{cmd::NextInPlaylist};
      together.insert(together.end(), c.commands.begin(), c.commands.end());
      ASSERT_NO_FATAL_FAILURE(PostTogether(together));
      openings += 1; // the given-up one
      if (opens) {
        ASSERT_NO_FATAL_FAILURE(WaitAtGate());
        ASSERT_NO_FATAL_FAILURE(LetGo(++openings, 2));
      } else {
        ExpectNoOpening(2000);
        ASSERT_NO_FATAL_FAILURE(LetGo(openings));
      }
      ExpectPlays(*Watch, c.plays);
    }
    Exit();
  }
}

// An event of a gate in KZ.exe's graphs, by its name; each Set lets one
// waiter go, as the filter module makes them.
struct TGateEvent {
  explicit TGateEvent(const std::string& name) : handle(CreateEventA(nullptr, FALSE, FALSE, name.c_str())) {
    ResetEvent(handle);
  }
  ~TGateEvent() { CloseHandle(handle); }
  TGateEvent(const TGateEvent&) = delete;
  TGateEvent& operator=(const TGateEvent&) = delete;
  bool Wait() const { return WaitForSingleObject(handle, Timeout) == WAIT_OBJECT_0; }
  void Set() const { SetEvent(handle); }
  const HANDLE handle;
};

// Whether a shown OSD panel of the window shows a text that begins so.
bool ShowsMessage(HWND main, const std::string& start) {
  for (HWND panel : wininput::Descendants(main, "TOSDPanel"))
    if (IsWindowVisible(panel) && Text(panel).rfind(start, 0) == 0) return true;
  return false;
}

// What the user asks while the file before is closed for the next one
// (another program sends it, as a remote does, and the close of its graph
// handles sent messages) is the state the next file opens in, and no other
// opening is tried meanwhile (the message of one that failed stays for a
// minute). A gate holds that graph's stop.
TEST_F(OpeningState, WhatTheUserAskedWhileTheFileBeforeClosesIsWhatPlays) {
  const TGateEvent stopping("TarvelStopGate.Entered"), stop("TarvelStopGate.Release");
  for (const TAskedCase& c : AskedCases) {
    SCOPED_TRACE(c.what);
    ResetEvent(stopping.handle);
    ResetEvent(stop.handle);
    ASSERT_NO_FATAL_FAILURE(Start("kz_opening_closing", std::vector<std::string>(2, "long.avi"),
                                  {.More = "<OSD><Info Duration=\"60\"/></OSD>",
                                   .Forced = std::string(GateClsid) + "," + StopGateClsid}));
    ASSERT_NO_FATAL_FAILURE(LetGo(1));
    Post(Main, cmd::NextInPlaylist);
    ASSERT_TRUE(stopping.Wait()) << Installation().Log();
    for (const int command : c.commands) Send(Main, command);
    EXPECT_FALSE(ShowsMessage(Main, "Error opening file")) << "an opening failed";
    stop.Set();
    if (c.plays != TPlays::Nothing) {
      ASSERT_NO_FATAL_FAILURE(WaitAtGate());
      ASSERT_NO_FATAL_FAILURE(LetGo(2));
    } else {
      ExpectNoOpening(2000);
    }
    ExpectPlays(*Watch, c.plays);
    // The exit's stop.
    stop.Set();
    Exit();
  }
}

// A file handed over just as the playing file ends plays. The hand-over is
// taken while the notification of the end waits: a gate holds the film's
// end until the main thread handles only sent messages and timers, which
// take a hand-over, and lets it go then.
TEST_F(OpeningState, AFileHandedOverAsThePlayingFileEndsPlays) {
  const TGateEvent ending("TarvelEndGate.Entered"), end("TarvelEndGate.Release"), ended("TarvelEndGate.Passed");
  ASSERT_NO_FATAL_FAILURE(Start("kz_opening_handed_at_end", std::vector<std::string>{"video.avi"},
                                {.Forced = std::string(GateClsid) + "," + EndGateClsid}));
  const std::string handed = Installation().dir / "handed.avi";
  std::filesystem::copy_file(Media("long.avi"), handed);
  ASSERT_NO_FATAL_FAILURE(LetGo(1));
  // The film has played to its end, which waits at the gate.
  ASSERT_TRUE(ending.Wait()) << Installation().Log();
  {
    const TBusy timersOnly(Process(), WM_APP + 2);
    ASSERT_TRUE(timersOnly.Engaged());
    end.Set();
    // The renderer has told the graph; the notification waits.
    ASSERT_TRUE(ended.Wait());
    TInstallation second("kz_opening_handing_over", false);
    TProcess handing(second.Exe(), "\"" + handed + "\"", second.dir.Path());
    EXPECT_EQ(handing.Wait(), 0);
    ASSERT_NO_FATAL_FAILURE(WaitAtGate());
  }
  ASSERT_NO_FATAL_FAILURE(LetGo(2));
  ExpectPlays(*Watch, TPlays::Running);
  Exit();
}

// A paused file opened again by the preferences (audio processing switched
// on) opens paused; the files after it play.
TEST_F(OpeningState, AfterAPausedFileIsReplayedTheNextPlays) {
  ASSERT_NO_FATAL_FAILURE(Start("kz_opening_replay", std::vector<std::string>(3, "long.avi"),
                                {.More = "<Config ActivePage=\"5\"/>"}));
  ASSERT_NO_FATAL_FAILURE(LetGo(1));
  Send(Main, cmd::Stop);
  ExpectPlays(*Watch, TPlays::Paused);
  Post(Main, cmd::Preferences);
  const HWND dialog = Process().WaitForWindow("TfrConfig");
  ASSERT_NE(dialog, nullptr);
  SetForegroundWindow(dialog);
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == dialog; }));
  ClickBox(Child(dialog, "Button", "Use audio processing"));
  Click(Child(dialog, "Button", "OK"));
  ASSERT_NO_FATAL_FAILURE(WaitAtGate());
  ASSERT_NO_FATAL_FAILURE(LetGo(2));
  {
    SCOPED_TRACE("replayed");
    ExpectPlays(*Watch, TPlays::Paused);
  }
  Send(Main, cmd::Play);
  Post(Main, cmd::NextInPlaylist);
  ASSERT_NO_FATAL_FAILURE(WaitAtGate());
  ASSERT_NO_FATAL_FAILURE(LetGo(3));
  {
    SCOPED_TRACE("the next file");
    ExpectPlays(*Watch, TPlays::Running);
  }
  Exit();
}

// A file that does not open is reported; Play pressed while the report is
// up leaves the window showing no file, and nothing plays.
TEST_F(OpeningState, AfterAFailedOpeningTheWindowShowsNoFile) {
  ASSERT_NO_FATAL_FAILURE(Start("kz_opening_failed", {"damaged.avi"},
                                {.FrontEnd = "<FrontEnd Language=\"English\" StayOnTop=\"1\"><Pos Left=\"700\" "
                                             "Top=\"500\" Right=\"1100\" Bottom=\"760\"/></FrontEnd>",
                                 .More = "<OSD><Info AlertMsg=\"0\"/></OSD>",
                                 .Forced = "",
                                 .Held = false}));
  const HWND alert = Process().WaitForWindow("TfrAlert");
  ASSERT_NE(alert, nullptr) << Installation().Log();
  Send(Main, cmd::Play);
  PostMessageA(alert, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(Installation().WaitForLog("-TPlayer.PlayFile(render failed)")) << Installation().Log();
  const HWND toggle = PlayToggle(Main);
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return !Lit(Shoot(WindowRect(toggle))); })) << "the play button is lit";
  ExpectPlays(*Watch, TPlays::Nothing);
  Exit();
}

}  // namespace
