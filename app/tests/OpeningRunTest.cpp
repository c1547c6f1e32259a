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
#include "RunInput.h"
#include "ScreenShot.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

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
    const std::wstring name = Registered(rot.Get(), moniker);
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
    if (!graph || FAILED(graph->QueryInterface(IID_PPV_ARGS(&control))) || control->GetState(2000, &state) != S_OK)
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
  // The display name and moniker of the process's graph in the table; ""
  // when none.
  std::wstring Registered(IRunningObjectTable* rot, ComPtr<IMoniker>& found) const {
    ComPtr<IEnumMoniker> monikers;
    ComPtr<IBindCtx> context;
    if (FAILED(rot->EnumRunning(&monikers)) || FAILED(CreateBindCtx(0, &context))) return {};
    char tag[32];
    std::snprintf(tag, sizeof tag, "pid %08x", static_cast<unsigned>(pid_));
    const std::wstring wanted(tag, tag + std::strlen(tag));
    for (ComPtr<IMoniker> moniker; monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK;) {
      LPOLESTR name = nullptr;
      if (FAILED(moniker->GetDisplayName(context.Get(), nullptr, &name)) || !name) continue;
      const std::wstring text(name);
      CoTaskMemFree(name);
      if (text.find(L"FilterGraph") == std::wstring::npos || text.find(wanted) == std::wstring::npos) continue;
      found = moniker;
      return text;
    }
    return {};
  }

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
  const long state = expected == TPlays::Running ? State_Running : State_Paused;
  EXPECT_EQ(watch.State(), state);
  const LONGLONG before = watch.Position();
  Sleep(1000);
  const LONGLONG after = watch.Position();
  EXPECT_EQ(watch.State(), state) << "a second later";
  EXPECT_GE(before, 0) << "no position";
  if (expected == TPlays::Running)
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

// KZ.exe with the gate in its graphs, on a list of copies of a film of a
// minute, each opening held at the gate until LetGo.
class OpeningState : public testing::Test {
protected:
  OpeningState() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::string key = std::string("CLSID\\") + GateClsid + "\\InprocServer32";
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) == ERROR_SUCCESS) {
      const std::string module = testsupport::HostPath(BLOCKING_SINK_DLL);
      RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                     static_cast<DWORD>(module.size() + 1));
      RegSetValueExA(h, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>("Both"), 5);
      RegCloseKey(h);
      registered_ = true;
    }
  }
  ~OpeningState() override {
    Watch.reset();
    process_.reset();
    RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + GateClsid).c_str());
    CoUninitialize();
  }

  // Starts KZ.exe on files copies of the film, the first one opening;
  // frontEnd is the preferences' element of the window.
  void Start(const char* name, int files, const std::string& frontEnd = "<FrontEnd Language=\"English\"/>") {
    ASSERT_TRUE(registered_);
    Watch.reset();
    process_.reset();
    kz_ = std::make_unique<TInstallation>(name, true,
                                          "<?xml version=\"1.0\"?>\r\n<APP>" + frontEnd +
                                              "<Video VideoRenderer=\"1\"/><Modules><DirectShow ForceFilters=\"" +
                                              GateClsid + "\" ExposeGraph=\"1\"/></Modules></APP>\r\n");
    std::string args;
    for (int i = 0; i < files; ++i) {
      const std::string file = kz_->dir / ("film" + std::to_string(i) + ".avi");
      std::filesystem::copy_file(Media("long.avi"), file);
      args += " \"" + file + "\"";
    }
    process_ = std::make_unique<TProcess>(kz_->Exe(), args, kz_->dir.Path());
    Watch = std::make_unique<TGraphWatch>(GetProcessId(process_->Handle()));
    Main = process_->WaitForMainWindow();
    ASSERT_NE(Main, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitAtGate());
  }
  // Waits until an opening waits at the gate.
  void WaitAtGate() { ASSERT_EQ(WaitForSingleObject(entered_, Timeout), WAIT_OBJECT_0) << kz_->Log(); }
  // Lets the opening at the gate go on, and waits until it has ended (the
  // count-th opening so far).
  void LetGo(int count) {
    SetEvent(release_);
    ASSERT_TRUE(WaitForCount(*kz_, "-TPlayer.PlayFile", count)) << kz_->Log();
  }
  void Exit() {
    Watch.reset();
    Post(Main, cmd::Exit);
    EXPECT_EQ(process_->Wait(), 0) << kz_->Log();
  }

  HWND Main = nullptr;
  std::unique_ptr<TGraphWatch> Watch;

private:
  bool registered_ = false;
  HANDLE entered_ = CreateEventA(nullptr, FALSE, FALSE, "TarvelOpeningGate.Entered");
  HANDLE release_ = CreateEventA(nullptr, FALSE, FALSE, "TarvelOpeningGate.Release");
  std::unique_ptr<TInstallation> kz_;
  std::unique_ptr<TProcess> process_;
};

// What the user asks while a file opens is the state it opens in: the
// first file at start-up, and the next one after Next.
TEST_F(OpeningState, WhatTheUserAskedWhileAFileOpensIsWhatPlays) {
  const struct {
    const char* what;
    std::vector<int> commands;
    TPlays plays;
  } cases[] = {
      {"nothing pressed", {}, TPlays::Running},
      {"play", {cmd::Play}, TPlays::Running},
      {"play/pause", {cmd::PlayStop}, TPlays::Paused},
      {"stop", {cmd::Stop}, TPlays::Paused},
      {"play/pause twice", {cmd::PlayStop, cmd::PlayStop}, TPlays::Running},
      {"stop, then play", {cmd::Stop, cmd::Play}, TPlays::Running},
      {"play, then stop", {cmd::Play, cmd::Stop}, TPlays::Paused},
      {"close", {cmd::UnloadFile}, TPlays::Nothing},
  };
  for (const auto& c : cases) {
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

// Next pressed just as a file begins to play: the next file plays.
TEST_F(OpeningState, NextJustAsAFileBeginsToPlayPlaysTheNext) {
  const DWORD delays[] = {0, 100, 200, 300};
  ASSERT_NO_FATAL_FAILURE(Start("kz_opening_next", 5));
  int openings = 1;
  ASSERT_NO_FATAL_FAILURE(LetGo(openings));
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

// ---- another program reading the graph

// A graph viewer reads KZ.exe's graph from the running object table while
// the graph is held by a call on another thread of KZ's: a gate filter holds
// the rendering of a file with the graph's lock taken (let go, the rendering
// connects the video renderer, whose window is the program's thread's), or
// the stop of a graph that plays. The gates hold longer than the bound of
// an opening and of a state change.
struct TGate {
  TGate(const char* clsid, const std::string& events)
      : Clsid(clsid), entered_(CreateEventA(nullptr, FALSE, FALSE, (events + ".Entered").c_str())),
        release_(CreateEventA(nullptr, FALSE, FALSE, (events + ".Release").c_str())) {
    const std::string key = std::string("CLSID\\") + clsid + "\\InprocServer32";
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
      return;
    const std::string module = testsupport::HostPath(BLOCKING_SINK_DLL);
    RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                   static_cast<DWORD>(module.size() + 1));
    RegSetValueExA(h, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>("Both"), 5);
    RegCloseKey(h);
    Registered = true;
  }
  ~TGate() {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + Clsid).c_str());
    CloseHandle(entered_);
    CloseHandle(release_);
  }
  TGate(const TGate&) = delete;
  TGate& operator=(const TGate&) = delete;
  // Waits until a call waits at the gate.
  bool Entered() const { return WaitForSingleObject(entered_, Timeout) == WAIT_OBJECT_0; }
  void LetGo() const { SetEvent(release_); }

  const char* const Clsid;
  bool Registered = false;

private:
  HANDLE entered_;
  HANDLE release_;
};

// Reads the process's graph in the running object table again and again
// on a thread of its own (its state, as a viewer polls it), taking it from
// the table whenever it has none, and keeping the one it took. The thread
// is left to a read that never returns.
class TGraphViewer {
public:
  explicit TGraphViewer(DWORD pid) : shared_(std::make_shared<TShared>()) {
    std::thread([shared = shared_, pid] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      {
        ComPtr<IMediaControl> control;
        while (!shared->stop) {
          Read(pid, control, *shared);
          ++shared->reads;
          Sleep(100);
        }
      }
      CoUninitialize();
    }).detach();
  }
  ~TGraphViewer() { shared_->stop = true; }
  TGraphViewer(const TGraphViewer&) = delete;
  TGraphViewer& operator=(const TGraphViewer&) = delete;

  // Whether reads go on returning: three more within 10 s.
  bool Answered() const {
    const int from = shared_->reads;
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (GetTickCount64() < deadline) {
      if (shared_->reads >= from + 3) return true;
      Sleep(50);
    }
    return false;
  }
  // At the last read: whether the table named a graph of the process, and
  // the state the graph answered (-1: none).
  bool Listed() const { return shared_->listed; }
  long State() const { return shared_->state; }

private:
  struct TShared {
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<bool> listed{false};
    std::atomic<long> state{-1};
  };

  static void Read(DWORD pid, ComPtr<IMediaControl>& control, TShared& shared) {
    ComPtr<IRunningObjectTable> rot;
    ComPtr<IEnumMoniker> monikers;
    ComPtr<IBindCtx> context;
    if (FAILED(GetRunningObjectTable(0, &rot)) || FAILED(rot->EnumRunning(&monikers)) ||
        FAILED(CreateBindCtx(0, &context)))
      return;
    char tag[32];
    std::snprintf(tag, sizeof tag, "pid %08x", static_cast<unsigned>(pid));
    const std::wstring wanted(tag, tag + std::strlen(tag));
    ComPtr<IMoniker> found;
    for (ComPtr<IMoniker> moniker; monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK;) {
      LPOLESTR name = nullptr;
      if (FAILED(moniker->GetDisplayName(context.Get(), nullptr, &name)) || !name) continue;
      const std::wstring text(name);
      CoTaskMemFree(name);
      if (text.find(L"FilterGraph") != std::wstring::npos && text.find(wanted) != std::wstring::npos) found = moniker;
    }
    shared.listed = found != nullptr;
    if (!control && found) {
      ComPtr<IUnknown> graph;
      // Wine's table may answer S_FALSE without a graph.
      if (SUCCEEDED(rot->GetObject(found.Get(), &graph)) && graph) graph.As(&control);
    }
    OAFilterState state = -1;
    if (!control || control->GetState(0, &state) != S_OK) state = -1;
    shared.state = state;
  }

  std::shared_ptr<TShared> shared_;
};

// KZ.exe on a copy of the film with a gate in its graphs, and its graph in
// the running object table.
class OutsideReader : public testing::Test {
protected:
  ~OutsideReader() override {
    // Calls still held go on, and the program ends.
    OpeningGate.LetGo();
    StopGate.LetGo();
    process_.reset();
  }

  void Start(const TGate& gate) {
    ASSERT_TRUE(gate.Registered);
    kz_ = std::make_unique<TInstallation>("kz_outside_reader", true,
                                          std::string("<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/>"
                                                      "<OSD><Info Show=\"1\" Duration=\"60\" AlertMsg=\"1\"/></OSD>"
                                                      "<Video VideoRenderer=\"1\"/><Modules><DirectShow ForceFilters=\"") +
                                              gate.Clsid + "\" ExposeGraph=\"1\"/></Modules></APP>\r\n");
    const std::string file = kz_->dir / "film.avi";
    std::filesystem::copy_file(Media("long.avi"), file);
    process_ = std::make_unique<TProcess>(kz_->Exe(), "\"" + file + "\"", kz_->dir.Path());
    Main = process_->WaitForMainWindow();
    ASSERT_NE(Main, nullptr);
  }
  DWORD Pid() const { return GetProcessId(process_->Handle()); }
  const TInstallation& Kz() const { return *kz_; }
  void Exit() {
    Post(Main, cmd::Exit);
    EXPECT_EQ(process_->Wait(), 0) << kz_->Log();
  }

  // Holds a rendering of its graph with the graph's lock taken.
  const TGate OpeningGate{"{3E8D2A67-51C4-4B9F-A26E-0F7B93D418C5}", "TarvelLongGate"};
  // Holds the stop of its graph.
  const TGate StopGate{"{9C41F7D2-6A08-4E35-B71D-52E80C9A3F64}", "TarvelStopGate"};
  HWND Main = nullptr;

private:
  std::unique_ptr<TInstallation> kz_;
  std::unique_ptr<TProcess> process_;
};

bool WindowAnswers(HWND main) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
}

// Whether a shown OSD panel of the window shows a text that begins so.
bool ShowsMessage(HWND main, const std::string& start) {
  const std::wstring wide(start.begin(), start.end());
  for (HWND panel : wininput::Descendants(main, "TOSDPanel")) {
    wchar_t shown[1024] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(panel, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(shown), SMTO_NORMAL, 5000, &copied);
    if (IsWindowVisible(panel) && std::wstring(shown, copied).rfind(wide, 0) == 0) return true;
  }
  return false;
}

// A viewer polling the graph from the start of a file's opening: its reads
// keep returning and the window keeps answering while the rendering holds
// the graph, the opening's bound ends it as one that took too long, the
// rendering let go afterwards finishes with the window's thread free, and
// the exit ends the program.
TEST_F(OutsideReader, AViewerReadingTheGraphWhileAFileOpensHangsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(OpeningGate));
  ASSERT_TRUE(OpeningGate.Entered()) << Kz().Log();
  TGraphViewer viewer(Pid());
  EXPECT_TRUE(viewer.Answered()) << "a read of the graph does not return";
  ASSERT_TRUE(WindowAnswers(Main)) << "the window does not answer\n" << Kz().Log();

  // The bound of 30 s from the opening's start.
  const auto toldTooLong = [&] { return ShowsMessage(Main, "The file took too long to open"); };
  const ULONGLONG deadline = GetTickCount64() + 90000;
  while (!toldTooLong() && GetTickCount64() < deadline) Sleep(100);
  ASSERT_TRUE(toldTooLong()) << "the opening's bound did not end it\n" << Kz().Log();
  EXPECT_TRUE(viewer.Answered()) << "a read of the given-up graph does not return";
  EXPECT_FALSE(viewer.Listed()) << "the given-up graph is still in the table";
  EXPECT_TRUE(WindowAnswers(Main)) << "the window does not answer";

  // The held rendering goes on into the video renderer.
  OpeningGate.LetGo();
  ASSERT_TRUE(Kz().WaitForLog("=TDirectShowHelper: a given-up graph's call returned; the graph is released"))
      << Kz().Log();
  EXPECT_TRUE(viewer.Answered());
  EXPECT_TRUE(WindowAnswers(Main)) << "the window does not answer";
  Exit();
}

// A viewer that took the graph of a file that plays, which hangs as the
// file is closed: the stop is given up after its bound, and the viewer's
// reads of that graph return while the window answers; once the stop
// returns, the exit ends the program.
TEST_F(OutsideReader, AViewerOfAGraphThatHangsAsItStopsHangsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(StopGate));
  TGraphViewer viewer(Pid());
  ASSERT_TRUE(WaitUntil([&] { return viewer.State() == State_Running; })) << Kz().Log();
  Post(Main, cmd::UnloadFile);
  ASSERT_TRUE(StopGate.Entered()) << Kz().Log();
  // The stop given up, the window shows no file.
  ASSERT_TRUE(WaitUntil([&] {
    char title[64] = {};
    GetWindowTextA(Main, title, sizeof title);
    return std::string(title) == "Tarvel";
  })) << Kz().Log();
  EXPECT_TRUE(viewer.Answered()) << "a read of the given-up graph does not return";
  EXPECT_TRUE(WindowAnswers(Main)) << "the window does not answer";
  StopGate.LetGo();
  ASSERT_TRUE(Kz().WaitForLog("=TDirectShowHelper: a given-up graph's call returned; the graph is released"))
      << Kz().Log();
  EXPECT_TRUE(viewer.Answered());
  Exit();
}

}  // namespace
