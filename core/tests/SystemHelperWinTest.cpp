/*
 * Runs the Windows helper against the real system: folders, file names, power, child programs,
 * window order and the folder dialog. Power requests go to a recorder instead of the machine,
 * while the windows, processes and dialogs are real. A dialog blocks the thread that opens it, so
 * a second thread looks for it and answers. Some tests touch state shared by the whole process
 * (current directory, DivXSMRunning, frConfig) and reset it before they end, so that the next test
 * does not start from their values.
 */
#include "SystemHelper.h"

#include "Forms.h"
#include "FrontEnd.h"
#include "OtherGlobalVars.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TestWaits.h"
#include "WinInput.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using testsupport::ReadFile;
using testsupport::TTempDir;
using testsupport::WriteFile;

namespace {
class TPowerRecorder : public TPowerRequests {
public:
  // The vector is held by reference and belongs to the test, which can thus read the log after the
  // recorder has moved into the helper.
  explicit TPowerRecorder(std::vector<std::string>& calls) : calls_(calls) {}
  void Hibernate() override { calls_.push_back("hibernate"); }
  void PowerOff() override { calls_.push_back("power off"); }
  void BroadcastMonitorPower(LPARAM state) override { calls_.push_back("monitor " + classlib::IntToStr(state)); }

private:
  std::vector<std::string>& calls_;
};

std::string SystemFile(const char* name) {
  char dir[MAX_PATH] = {};
  GetSystemDirectoryA(dir, MAX_PATH);
  return std::string(dir) + "\\" + name;
}

// Asks the process token itself whether the privilege is enabled; merely holding it in the
// disabled state gives false.
bool ShutdownPrivilegeEnabled() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  PRIVILEGE_SET query{};
  query.PrivilegeCount = 1;
  // The number of a privilege is assigned per system, so it is looked up by name.
  LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &query.Privilege[0].Luid);
  BOOL enabled = FALSE;
  PrivilegeCheck(token, &query, &enabled);
  CloseHandle(token);
  return enabled != FALSE;
}

// A plain top-level window of the test's own.
struct TTestWindow {
  HWND handle;
  explicit TTestWindow(const char* title) {
    // STATIC is a class the system registers, so the window needs neither a class nor a window
    // procedure of its own.
    handle = CreateWindowExA(0, "STATIC", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
  }
  ~TTestWindow() { DestroyWindow(handle); }
  bool Topmost() const { return (GetWindowLongA(handle, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }
};

// Answers the first dialog box this process shows with a command.
std::thread AnswerDialog(WPARAM command) {
  wininput::LoadDisplayDriver();
  // The call that shows the dialog does not return until it is answered, so this thread is started
  // before that call and joined after it. If nothing matches within StepMs it ends without
  // posting.
  return std::thread([command] {
    for (const ULONGLONG deadline = GetTickCount64() + testwaits::StepMs; GetTickCount64() < deadline;) {
      HWND dialog = nullptr;
      // #32770 is the class of system dialog boxes. Passing the last hit back in continues the
      // search behind it, so dialogs of other processes and hidden ones are stepped over.
      while ((dialog = FindWindowExA(nullptr, dialog, "#32770", nullptr))) {
        DWORD pid = 0;
        GetWindowThreadProcessId(dialog, &pid);
        if (pid == GetCurrentProcessId() && IsWindowVisible(dialog)) {
          Sleep(200); // let the dialog finish its initialisation
          // A WM_COMMAND holding only the button's id looks like a click on that button.
          PostMessageA(dialog, WM_COMMAND, command, 0);
          return;
        }
      }
      Sleep(20);
    }
  });
}

class TConfigRecorder : public IConfigDialog {
public:
  bool KeepsOnTop() const override { return true; }
  void LendTopmost(HWND window, bool lend) override { calls.emplace_back(window, lend); }
  std::vector<std::pair<HWND, bool>> calls;
};
} // namespace

TEST(SystemHelperWin, Folders) {
  TSystemHelper helper;
  for (const std::string& dir : {helper.GetAppDataDir(), helper.GetCommonAppDataDir(), helper.GetMyDocumentsDir(),
                                 helper.GetTempDir()}) {
    // Has to stop the test here, as back() on an empty string is undefined.
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\') << dir;
    EXPECT_TRUE(classlib::DirectoryExists(dir)) << dir;
  }
  EXPECT_NE(helper.GetAppDataDir(), helper.GetCommonAppDataDir());
}

TEST(SystemHelperWin, LongFileNamesAndReadableFiles) {
  TSystemHelper helper;
  TTempDir dir("names");
  WriteFile(dir / "MixedCase.Txt", "x");
  const std::string upperDir = classlib::UpperCase(dir.Path());
  // Only the last part takes its spelling from the disk; the folder stays in upper case as passed
  // in.
  EXPECT_EQ(helper.GetLongFileName(upperDir + "\\mixedcase.txt"), upperDir + "\\MixedCase.Txt");
  // The "." part is removed, and a name that is not on the disk keeps the caller's spelling.
  EXPECT_EQ(helper.GetLongFileName(upperDir + "\\.\\missing.TXT"), upperDir + "\\missing.TXT");
  SetCurrentDirectoryA(dir.Path().c_str());
  EXPECT_EQ(classlib::LowerCase(helper.GetLongFileName("mixedcase.txt")),
            classlib::LowerCase(dir / "MixedCase.Txt"));
  // Windows does not remove a folder that is a process's current one, so the test steps out before
  // dir goes.
  SetCurrentDirectoryA(helper.GetTempDir().c_str());

  EXPECT_TRUE(helper.IsFileReadable(dir / "MixedCase.Txt"));
  EXPECT_FALSE(helper.IsFileReadable(dir / "missing.txt"));
  HANDLE writer = CreateFileA((dir / "MixedCase.Txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  // With a writer open, another open succeeds only if it shares write access too.
  EXPECT_TRUE(helper.IsFileReadable(dir / "MixedCase.Txt"));
  CloseHandle(writer);
  // Share mode 0 refuses every further open: the file exists but cannot be read.
  HANDLE exclusive = CreateFileA((dir / "MixedCase.Txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(helper.IsFileReadable(dir / "MixedCase.Txt"));
  CloseHandle(exclusive);
}

TEST(SystemHelperWin, Platform) {
  TSystemHelper helper;
  EXPECT_TRUE(helper.IsWinNT());
  EXPECT_TRUE(IsWindows5()); // the test prefix reports Windows XP x64 (5.2)
  EXPECT_TRUE(IsWine());
  EXPECT_TRUE(IsDirectX8Installed()); // "4.09.00.0904"
}

TEST(SystemHelperWin, PowerGoesThroughTheRequests) {
  TSystemHelper helper;
  std::vector<std::string> calls;
  // Has to precede the first power call, so that the recorder gets it.
  helper.PowerRequests = std::make_unique<TPowerRecorder>(calls);
  helper.PowerOff();
  helper.Hibernate();
  EXPECT_TRUE(ShutdownPrivilegeEnabled());

  helper.SetMonitorPower(false);
  EXPECT_TRUE(helper.MonitorOff);
  // The wait keeps the thread's messages flowing.
  std::atomic<bool> ticked{false};
  // A timer callback cannot capture, so it reaches the local flag through a static pointer.
  static std::atomic<bool>* tickedFlag;
  tickedFlag = &ticked;
  // A timer without a window calls back only when this thread dispatches messages, so the flag
  // proves that the toggle did so while waiting.
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { *tickedFlag = true; });
  const auto start = std::chrono::steady_clock::now();
  helper.ToggleMonitorPower();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
  KillTimer(nullptr, timer);
  EXPECT_TRUE(ticked);
  EXPECT_FALSE(helper.MonitorOff);
  helper.ToggleMonitorPower();
  EXPECT_TRUE(helper.MonitorOff);
  // 2 switches the monitor off and -1 on: one explicit off, then a toggle each way.
  EXPECT_EQ(calls, (std::vector<std::string>{"power off", "hibernate", "monitor 2", "monitor -1", "monitor 2"}));
}

TEST(SystemHelperWin, RunAndWaitStartsFromTheProgramsFolder) {
  TSystemHelper helper;
  TTempDir dir("run");
  const std::string tools = dir / "My Tools";
  classlib::CreateDir(tools);
  ASSERT_TRUE(CopyFileA(SystemFile("cmd.exe").c_str(), (tools + "\\cmd.exe").c_str(), FALSE));
  // "cd" without arguments prints the current folder. The blank in "My Tools" also tests the
  // quoting of the program's path.
  helper.RunAndWait(tools + "\\cmd.exe", "/c cd > \"" + (dir / "out.txt") + "\"", SW_HIDE);
  // The output is complete here only because RunAndWait returns after cmd has ended.
  EXPECT_EQ(classlib::Trim(ReadFile(dir / "out.txt")), tools);
  helper.RunAndWait(dir / "missing.exe", "", SW_HIDE); // returns at once
}

TEST(SystemHelperWin, DetectDivXSM) {
  DivXSMRunning = false;
  DetectDivXSM();
  ASSERT_FALSE(DivXSMRunning);
  TTempDir dir("divxsm");
  // A program that waits for its window to close, started under the name.
  const std::string program = dir / "DivXSM.exe";
  ASSERT_TRUE(CopyFileA(SystemFile("notepad.exe").c_str(), program.c_str(), FALSE));
  std::string commandLine = "\"" + program + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  const ULONGLONG deadline = GetTickCount64() + testwaits::ProgramRunMs;
  // The new process may not be visible at once, so detection is repeated until the deadline.
  while (!DivXSMRunning && GetTickCount64() < deadline) {
    Sleep(50);
    DetectDivXSM();
  }
  // Ended before the checks, so a failed one leaves no program behind; the wait matters because a
  // running program's file cannot be deleted.
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, testwaits::StepMs);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  EXPECT_TRUE(DivXSMRunning);
  DetectDivXSM();
  EXPECT_TRUE(DivXSMRunning); // never cleared
  DivXSMRunning = false;
}

TEST(SystemHelperWin, TopmostAndForeground) {
  TTestWindow app("app"), other("other");
  // Another window gets the foreground first, to show that SetStayOnTop leaves it there.
  SetForegroundWindow(other.handle);
  RECT before, after;
  GetWindowRect(app.handle, &before);
  SetStayOnTop(app.handle, true);
  EXPECT_TRUE(app.Topmost());
  EXPECT_EQ(GetForegroundWindow(), other.handle); // not activated
  SetStayOnTop(app.handle, false);
  EXPECT_FALSE(app.Topmost());
  GetWindowRect(app.handle, &after);
  EXPECT_TRUE(EqualRect(&before, &after));

  TSystemHelper().ForceForeground(other.handle);
  EXPECT_EQ(GetForegroundWindow(), other.handle);
  HWND appWindow = classlib::Application.Handle();
  BringAppToFront();
  EXPECT_EQ(GetForegroundWindow(), appWindow);
  EXPECT_FALSE(GetWindowLongA(appWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST(SystemHelperWin, BrowseForFolder) {
  CoInitialize(nullptr);
  TSystemHelper helper;
  HWND app = classlib::Application.Handle();
  TConfigRecorder config;
  frConfig = &config;
  // Strips two levels: C:\windows\system32\cmd.exe gives C:\windows.
  const std::string windows = classlib::ExtractFileDir(classlib::ExtractFileDir(SystemFile("cmd.exe")));
  std::thread ok = AnswerDialog(IDOK);
  // OK at once returns the folder selected at the start, without the trailing backslash.
  EXPECT_TRUE(classlib::SameText(helper.BrowseForFolder(windows + "\\"), windows));
  ok.join();
  // The topmost place is lent for the dialog and taken back afterwards, once each.
  EXPECT_EQ(config.calls, (std::vector<std::pair<HWND, bool>>{{app, true}, {app, false}}));
  frConfig = nullptr;
  std::thread cancel = AnswerDialog(IDCANCEL);
  EXPECT_EQ(helper.BrowseForFolder(windows), "");
  cancel.join();
  CoUninitialize();
}
