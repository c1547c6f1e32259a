// The real KZ.exe while a file opens for good: a filter the test forces
// into the graph waits in its pin connection, as Wine's reader of a large
// AVI file without an index does for minutes. The window answers, the exit
// ends the program with its settings saved, a file handed over meanwhile
// takes the place of the one being opened, and so does what any other
// command that ends or replaces playback asks for.
#include "Commands.h"
#include "KZProcess.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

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

// Stop, Play/Pause and Play asked while the file opens: it opens in the
// state asked last, paused or playing.
TEST_F(OpeningRun, TheStateAskedLastWhileAFileOpensIsTheStateItOpensIn) {
  const struct {
    const char* what;
    std::vector<int> commands;
    bool paused;
  } cases[] = {
      {"stop", {cmd::Stop}, true},
      {"play/pause", {cmd::PlayStop}, true},
      {"play/pause twice", {cmd::PlayStop, cmd::PlayStop}, false},
      {"stop, then play", {cmd::Stop, cmd::Play}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TInstallation kz("kz_opening_state", true, Prefs());
    ASSERT_NO_FATAL_FAILURE(Start(kz, "\"" + Media("tone.mp3") + "\""));
    for (const int command : c.commands) Post(Main, command);
    // Handled while the opening waits, before it goes on.
    ASSERT_TRUE(WaitForCount(kz, "=ExecCommand: ", static_cast<int>(c.commands.size()))) << kz.Log();
    LetGo();
    ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
    EXPECT_TRUE(kz.Logged(c.paused ? "TPlayer.PlayFile: OnOpen.Paused (asked while it opened)"
                                   : "TPlayer.PlayFile: OnOpen.Play"))
        << kz.Log();
    Post(Main, cmd::Exit);
    ExpectCleanExit(Process(), kz);
  }
}

} // namespace
