// Running the real KZ.exe from a test: a copy in a folder of its own with
// its debug log and preferences, the started process and its main window,
// and checks of the logged messages.
#pragma once

#include "ProgramWaits.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <source_location>
#include <string>
#include <vector>

namespace kzrun {
constexpr UINT WM_PLAYERCOMMAND = 0x89C8;
// A wait for what the program does: as long as the longest step it bounds
// itself (an opening) may take, and a step more for the test's own. Every
// wait of the run tests takes it unless it says why it takes another.
constexpr int Timeout = testwaits::OpeningMs;
// A wait for the program's end: a start may first wait for a running copy
// as long as a hand-over may take.
constexpr int EndTimeout = testwaits::HandOverMs;

// Prints where a wait gave up and what the test could see then (GaveUp is
// defined below, with what it reads).
inline void GaveUp(const std::string& what, const std::source_location& at);

// Polls the condition until it holds or Timeout has passed by the clock.
template <class F> bool WaitUntil(F condition, const std::source_location at = std::source_location::current()) {
  const ULONGLONG deadline = GetTickCount64() + Timeout;
  while (GetTickCount64() < deadline) {
    if (condition()) return true;
    Sleep(50);
  }
  if (condition()) return true;
  GaveUp("a wait of " + std::to_string(Timeout) + " ms", at);
  return false;
}

// A copy of KZ.exe in a folder of its own, with or without a debug log and
// with the preferences of a first start or the given ones.
struct TInstallation;
// The installations of the running test, whose logs a wait that gives up prints.
inline std::vector<const TInstallation*> LiveInstallations;

struct TInstallation {
  explicit TInstallation(const std::string& name, bool logging = true, const std::string& prefs = "") : dir(name) {
    std::filesystem::copy_file(testsupport::BinaryDir() + "\\bin\\KZ.exe", Exe());
    if (logging) testsupport::WriteFile(dir / "KZ.log", "stale\r\n");
    if (!prefs.empty()) testsupport::WriteFile(dir / "KZ.xml", prefs);
    LiveInstallations.push_back(this);
  }
  ~TInstallation() { std::erase(LiveInstallations, this); }
  TInstallation(const TInstallation&) = delete;
  TInstallation& operator=(const TInstallation&) = delete;
  std::string Exe() const { return dir / "KZ.exe"; }
  std::string Log() const { return testsupport::ReadFile(dir / "KZ.log"); }
  // The logged messages, without time stamps and indentation.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const std::string& line : classlib::SplitString(Log(), '\n')) {
      const std::size_t stamp = line.find(']');
      if (stamp != std::string::npos) out.push_back(classlib::Trim(line.substr(stamp + 1)));
    }
    return out;
  }
  bool Logged(const std::string& message) const {
    const std::vector<std::string> m = Messages();
    return std::find(m.begin(), m.end(), message) != m.end();
  }
  // Waits until the message was logged.
  bool WaitForLog(const std::string& message, const std::source_location at = std::source_location::current()) const {
    return WaitUntil([&] { return Logged(message); }, at);
  }
  testsupport::TTempDir dir;
};

inline std::string Describe(HWND wnd);

// The ids of the programs the running test started and has not seen end.
inline std::vector<DWORD> LiveProgramIds;

// Every top-level window of the process, shown or not.
inline std::vector<HWND> WindowsOf(DWORD pid) {
  std::pair<DWORD, std::vector<HWND>> search{pid, {}};
  EnumWindows(
      [](HWND wnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(wnd, &owner);
        if (owner == s->first) s->second.push_back(wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// The hand-over windows (class "Tarvel") of programs that neither this test
// process nor a program it started and still runs owns: a player of an
// earlier test would take this test's hand-overs.
inline std::vector<HWND> ForeignHandOverWindows() {
  std::vector<HWND> found;
  for (HWND wnd = FindWindowExA(nullptr, nullptr, "Tarvel", nullptr); wnd; wnd = FindWindowExA(nullptr, wnd, "Tarvel", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    if (owner != GetCurrentProcessId() && std::find(LiveProgramIds.begin(), LiveProgramIds.end(), owner) == LiveProgramIds.end())
      found.push_back(wnd);
  }
  return found;
}

class TProcess {
public:
  // A suspended process runs once Resume is called. A player of an earlier
  // test that still takes hand-overs is waited for, and failed on.
  TProcess(const std::string& exe, const std::string& args, const std::string& folder, bool suspended = false) {
    if (!WaitUntil([] { return ForeignHandOverWindows().empty(); })) {
      std::string foreign;
      for (HWND wnd : ForeignHandOverWindows()) foreign += "\n  " + Describe(wnd);
      ADD_FAILURE() << "a player this test did not start takes hand-overs:" << foreign;
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string cmd = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
    started_ = CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                              folder.c_str(), &si, &pi_);
    if (!started_) startError_ = GetLastError();
    // In a job that ends with this test process, however that ends: a program
    // left running when a test is killed would take over the next test's
    // command line as the instance already running.
    if (started_ && job_) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
      AssignProcessToJobObject(job_, pi_.hProcess);
    }
    if (started_) LiveProgramIds.push_back(pi_.dwProcessId);
    if (started_ && !suspended) Resume();
  }
  ~TProcess() {
    // Termination is asynchronous: wait until the process, the programs it
    // started and their windows are gone, or a program started next finds
    // them and hands its work over, or their windows take its input.
    if (job_) {
      TerminateJobObject(job_, 99);
      JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
      WaitUntil([&] {
        return !QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr) ||
               info.ActiveProcesses == 0;
      });
    }
    if (started_) {
      if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT && TerminateProcess(pi_.hProcess, 99))
        WaitForSingleObject(pi_.hProcess, Timeout);
      WaitUntil([&] { return WindowsOf(pi_.dwProcessId).empty(); });
      std::erase(LiveProgramIds, pi_.dwProcessId);
      CloseHandle(pi_.hThread);
      CloseHandle(pi_.hProcess);
    }
    if (job_) CloseHandle(job_);
  }
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;
  bool Started() const { return started_; }
  void Resume() { ResumeThread(pi_.hThread); }
  HANDLE Handle() const { return pi_.hProcess; }
  // The exit code, or -1 when the process did not end in time.
  int Wait(int timeoutMs = EndTimeout, const std::source_location at = std::source_location::current()) {
    if (!started_) {
      GaveUp(NotStarted(), at);
      return -1;
    }
    if (WaitForSingleObject(pi_.hProcess, timeoutMs) != WAIT_OBJECT_0) {
      GaveUp("the wait of " + std::to_string(timeoutMs) + " ms for the program's end", at);
      return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<int>(code);
  }
  // The process's visible window of the main window's class.
  HWND WaitForMainWindow(const std::source_location at = std::source_location::current()) {
    return WaitForWindow("TarvelFront", at);
  }
  // A top-level window of this process (never another program's on the
  // shared display) of the class, when shownOnly a visible one; or null.
  HWND TopWindow(const std::string& className, bool shownOnly = true) const {
    return wininput::TopWindowOf(pi_.dwProcessId, className, shownOnly);
  }
  // Waits for a visible top-level window of this process of the class.
  HWND WaitForWindow(const std::string& className, const std::source_location at = std::source_location::current()) {
    if (!started_) {
      GaveUp(NotStarted(), at);
      return nullptr;
    }
    const ULONGLONG deadline = GetTickCount64() + Timeout;
    while (GetTickCount64() < deadline) {
      if (HWND found = TopWindow(className)) return found;
      if (WaitForSingleObject(pi_.hProcess, 50) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        GaveUp("the wait for a window \"" + className + "\" (the program ended with " + std::to_string(code) + ")", at);
        return nullptr;
      }
    }
    GaveUp("the wait of " + std::to_string(Timeout) + " ms for a window \"" + className + "\"", at);
    return nullptr;
  }

private:
  std::string NotStarted() const { return "the program did not start (error " + std::to_string(startError_) + ")"; }

  HANDLE job_ = CreateJobObjectA(nullptr, nullptr);
  bool started_ = false;
  DWORD startError_ = 0;
  PROCESS_INFORMATION pi_{};
};

// The first of the expected messages (each the start of one) that the
// messages lack in that order, others lying between; null when none.
inline const std::string* MissingInOrder(const std::vector<std::string>& messages,
                                         const std::vector<std::string>& expected) {
  auto at = messages.begin();
  for (const std::string& e : expected) {
    at = std::find_if(at, messages.end(), [&](const std::string& m) { return m.rfind(e, 0) == 0; });
    if (at == messages.end()) return &e;
    ++at;
  }
  return nullptr;
}

// The messages appear in this order (others may lie between).
inline void ExpectInOrder(const std::vector<std::string>& messages, const std::vector<std::string>& expected) {
  const std::string* missing = MissingInOrder(messages, expected);
  ASSERT_EQ(missing, nullptr) << "missing or out of order: " << *missing;
}

// How many logged messages begin with the text.
inline int Count(const std::vector<std::string>& log, const std::string& start) {
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [&](const std::string& m) { return m.rfind(start, 0) == 0; }));
}

// Waits until a message beginning with the text was logged count times in all.
inline bool WaitForCount(const TInstallation& kz, const std::string& start, int count,
                         const std::source_location at = std::source_location::current()) {
  return WaitUntil([&] { return Count(kz.Messages(), start) >= count; }, at);
}

inline void Post(HWND main, int command) { PostMessageA(main, WM_PLAYERCOMMAND, static_cast<WPARAM>(command), 0); }

// ---- what a wait saw when it gave up

// A window as the test sees it: its class, process, text, place and state.
inline std::string Describe(HWND wnd) {
  if (!wnd) return "none";
  char cls[64] = {};
  GetClassNameA(wnd, cls, sizeof cls);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  // Asked for in UTF-16, as it reads the same from ANSI and Unicode windows.
  wchar_t wide[256] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(wnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(wide), SMTO_ABORTIFHUNG, 1000, &copied);
  char text[768] = {};
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  RECT r{};
  GetWindowRect(wnd, &r);
  std::string line = std::string("\"") + cls + "\" of process " + std::to_string(pid) + " \"" + text + "\" at (" +
                     std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
                     std::to_string(r.bottom) + ")";
  if (!IsWindowVisible(wnd)) line += ", hidden";
  if (!IsWindowEnabled(wnd)) line += ", disabled";
  return line;
}

// The pointer and the window under it, the window in front, every visible
// top-level window with the texts of the main windows' visible OSD panels,
// and the tail of each live installation's log.
inline std::string Scene() {
  std::string scene;
  POINT p{};
  GetCursorPos(&p);
  scene += "  pointer at (" + std::to_string(p.x) + "," + std::to_string(p.y) + ") over " + Describe(WindowFromPoint(p)) + "\n";
  scene += "  in front: " + Describe(GetForegroundWindow()) + "\n";
  std::vector<HWND> tops;
  EnumWindows(
      [](HWND wnd, LPARAM param) -> BOOL {
        if (IsWindowVisible(wnd)) reinterpret_cast<std::vector<HWND>*>(param)->push_back(wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&tops));
  for (HWND top : tops) {
    scene += "  window " + Describe(top) + "\n";
    char cls[64] = {};
    GetClassNameA(top, cls, sizeof cls);
    if (std::string(cls) != "TarvelFront") continue;
    for (HWND panel : wininput::Descendants(top, "TOSDPanel"))
      if (IsWindowVisible(panel)) scene += "    panel " + Describe(panel) + "\n";
  }
  for (HWND wnd = FindWindowExA(nullptr, nullptr, "Tarvel", nullptr); wnd; wnd = FindWindowExA(nullptr, wnd, "Tarvel", nullptr))
    scene += "  hand-over window " + Describe(wnd) + "\n";
  for (const TInstallation* kz : LiveInstallations) {
    const std::vector<std::string> lines = classlib::SplitString(kz->Log(), '\n');
    if (lines.size() <= 1) continue;
    const std::size_t from = lines.size() > 30 ? lines.size() - 30 : 0;
    scene += "  the last " + std::to_string(lines.size() - from) + " lines of " + (kz->dir / "KZ.log") + ":\n";
    for (std::size_t i = from; i < lines.size(); ++i) scene += "    " + lines[i] + "\n";
  }
  return scene;
}

inline void GaveUp(const std::string& what, const std::source_location& at) {
  std::cout << at.file_name() << ":" << at.line() << ": " << what << " gave up; what the test saw last:\n"
            << Scene() << std::flush;
}

} // namespace kzrun
