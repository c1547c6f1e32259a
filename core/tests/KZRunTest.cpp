// Runs the real KZ.exe from a folder of its own and checks its debug log.
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

using testsupport::TTempDir;

namespace {
// Carries the process id into the EnumWindows callback and the window found back out, through its
// single LPARAM.
struct ProcessWindow {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindTopWindow(HWND wnd, LPARAM param) {
  auto* p = reinterpret_cast<ProcessWindow*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (pid == p->pid && IsWindowVisible(wnd)) {
    p->found = wnd;
    // FALSE ends the enumeration, so the first visible window of the process is the one kept.
    return FALSE;
  }
  return TRUE;
}

// Returns null on timeout. Only the sleeps are counted, so the real wait can be somewhat longer
// than timeoutMs.
HWND WaitForWindow(DWORD pid, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    ProcessWindow p{pid, nullptr};
    EnumWindows(FindTopWindow, reinterpret_cast<LPARAM>(&p));
    if (p.found) return p.found;
    Sleep(50);
  }
  return nullptr;
}
} // namespace

TEST(KZRun, LogSessionFromStartToClose) {
  TTempDir dir("kz_run");
  const std::string exe = dir / "KZ.exe";
  std::filesystem::copy_file(testsupport::BinaryDir() + "\\bin\\KZ.exe", exe);
  testsupport::WriteFile(dir / "KZ.log", "stale\r\n");

  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The quotes keep a path with blanks together as one argument. CreateProcessA takes a writable
  // command line, hence a string of its own.
  std::string cmd = "\"" + exe + "\"";
  ASSERT_TRUE(CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.Path().c_str(), &si, &pi));
  HWND wnd = WaitForWindow(pi.dwProcessId, 20000);
  ASSERT_NE(wnd, nullptr);
  PostMessageA(wnd, WM_CLOSE, 0, 0);
  // The exit code and the log's last line are final only once the process has ended.
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 0u);

  const std::string log = testsupport::ReadFile(dir / "KZ.log");
  EXPECT_EQ(log.find("stale"), std::string::npos);
  EXPECT_NE(log.find("= Session Start =\r\n"), std::string::npos);
  EXPECT_NE(log.find("+SysInfo"), std::string::npos);
  EXPECT_NE(log.find(" Monitor count: 1"), std::string::npos);
  const std::string end = "= Session End =\r\n";
  // Without this check a log shorter than the 17 characters of end would make the subtraction wrap
  // around and substr throw.
  ASSERT_GE(log.size(), end.size());
  EXPECT_EQ(log.substr(log.size() - end.size()), end);
}
