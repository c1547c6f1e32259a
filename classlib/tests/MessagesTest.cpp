// Message dispatch to member handlers, the exception boundary of the window
// procedure, timers through the message loop, and hidden utility windows.
#include "ExtCtrls.h"
#include "Forms.h"
#include "TestSupport.h"
#include "TestWaits.h"
#include "WinTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

using namespace classlib;
using wintest::RunUntil;

namespace {
constexpr UINT WM_PLAYERCOMMAND = 0x89C8;

// A form whose handler records each command it accepts. Two values make it fail instead: 666 with
// a standard exception and 667 with a plain int, the two kinds the window procedure has to stop.
class TCommandForm : public TForm {
public:
  std::vector<WPARAM> commands;

  TCommandForm() {
    SetBorderStyle(bsNone);
    SetMessageHandler(WM_PLAYERCOMMAND, &TCommandForm::WMPlayerCommand);
  }

  void WMPlayerCommand(TMessage& m) {
    if (m.WParam == 666) throw std::runtime_error("Command failed");
    if (m.WParam == 667) throw 42;
    commands.push_back(m.WParam);
    // Set last, so a command that throws leaves the result at zero and the sender can tell the
    // difference.
    m.Result = 1;
  }
};

// Records what reaches the application's exception handler.
struct TExceptionLog {
  // The sender and a copy of the message text, since the exception itself is gone once the handler
  // returns.
  std::vector<std::pair<TObject*, std::string>> entries;
  TExceptionLog() {
    // The handler keeps a pointer to this log, so the destructor has to take it away again.
    // Application is shared, so a second log alive at the same time would replace the first.
    Application.OnException = [this](TObject* sender, const std::exception& e) { entries.emplace_back(sender, e.what()); };
  }
  ~TExceptionLog() { Application.OnException = nullptr; }
};
} // namespace

TEST(Messages, HandlersRunAndExceptionsStopAtTheWindowProcedure) {
  TExceptionLog log;
  TCommandForm f;
  HWND wnd = f.Handle();

  EXPECT_EQ(SendMessageA(wnd, WM_PLAYERCOMMAND, 50, 0), 1);
  // SendMessage on the window's own thread calls the window procedure directly, so the exception
  // must have been stopped before this returns.
  EXPECT_EQ(SendMessageA(wnd, WM_PLAYERCOMMAND, 666, 0), 0);
  PostMessageA(wnd, WM_PLAYERCOMMAND, 667, 0);
  PostMessageA(wnd, WM_PLAYERCOMMAND, 101, 0);
  // Command 667 is never recorded, so the second entry is 101. Posted messages arrive in order, so
  // by then 667 has been handled, and the loop has survived it.
  ASSERT_TRUE(RunUntil([&] { return f.commands.size() == 2; }));

  EXPECT_EQ(f.commands, (std::vector<WPARAM>{50, 101}));
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.entries[0].first, &f);
  EXPECT_EQ(log.entries[0].second, "Command failed");
  // An int carries no text, so the log gets a fixed one.
  EXPECT_EQ(log.entries[1].second, "Unknown exception");

  // A handler replaces the default processing unless it asks for it.
  f.SetMessageHandler(WM_CLOSE, [](TMessage&) {});
  f.Show();
  SendMessageA(wnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(f.Visible());
  // Removing the handler brings back the default processing, which hides the form on WM_CLOSE.
  f.SetMessageHandler(WM_CLOSE, nullptr);
  SendMessageA(wnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(f.Visible());
}

TEST(Messages, ExceptionsFromThePaintAndTheLoopHooksAreRouted) {
  TExceptionLog log;
  TForm f;
  f.SetBorderStyle(bsNone);
  f.SetBounds(10, 10, 60, 40);
  int paints = 0;
  f.OnPaint = [&](TObject*) {
    ++paints;
    throw std::runtime_error("Paint failed");
  };
  f.Show();
  f.Repaint();
  Application.OnMessage = [](MSG& msg, bool&) {
    if (msg.message == WM_APP + 7) throw std::runtime_error("Hook failed");
  };
  PostMessageA(f.Handle(), WM_APP + 7, 0, 0);
  auto count = [&](const std::string& text) {
    return std::count_if(log.entries.begin(), log.entries.end(), [&](const auto& e) { return e.second == text; });
  };
  const bool routed = RunUntil([&] { return count("Hook failed") == 1; });
  // The hook is removed before the assertion, because a failed ASSERT leaves the test at once and
  // the hook would stay on the shared Application.
  Application.OnMessage = nullptr;
  ASSERT_TRUE(routed);
  wintest::Settle(200);
  EXPECT_GE(paints, 1);
  // Windows keeps sending WM_PAINT while part of a window is invalid. If the exception skipped the
  // validation, the count would climb all through the wait above.
  EXPECT_LE(paints, 3) << "a failed paint still validates the window";
  EXPECT_EQ(count("Paint failed"), paints);
  // The hook runs for the loop and not for a window, so Application itself is the sender.
  EXPECT_EQ(log.entries.back().first, &Application);
}

TEST(Messages, ClassesShareTheProgramIconsAndFramedChildrenKeepTheirFrame) {
  TForm f;
  f.SetBorderStyle(bsNone);
  f.SetBounds(40, 40, 120, 80);
  f.SetColor(clLime);
  TPanel panel;
  panel.SetParent(&f);
  panel.SetBounds(10, 10, 60, 40);
  panel.SetBevelOuter(bvNone);
  panel.SetColor(clRed);
  TPaintBox box;
  box.SetParent(&f);
  box.SetBounds(80, 10, 20, 20);
  f.Show();

  HMODULE program = GetModuleHandleA(nullptr);
  HICON expected = LoadIconA(program, "MAINICON");
  // Without an icon of that name in the program the expected one is a stock icon of the system,
  // which is loaded with a null module.
  if (!expected) expected = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
  for (HWND wnd : {f.Handle(), panel.Handle(), box.Handle()}) {
    // Icons belong to the window class, so each of the three classes is asked through one of its
    // windows.
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(wnd, GCLP_HICON)), expected);
    auto* small = reinterpret_cast<HICON>(GetClassLongPtrA(wnd, GCLP_HICONSM));
    ICONINFO info{};
    ASSERT_TRUE(small && GetIconInfo(small, &info));
    BITMAP bitmap{};
    // A monochrome icon has no colour bitmap, so the mask is measured instead. GetIconInfo hands
    // over copies of the bitmaps, which the caller must delete.
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(SM_CXSMICON)) << "the small icon is the small picture";
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }

  // A frame given to a child of this library is painted over what its
  // client area showed there.
  auto cornerPixel = [&] {
    RECT r;
    // The window rectangle includes the frame, so this corner shows client area before the border
    // is added and the border afterwards.
    GetWindowRect(panel.Handle(), &r);
    TWindowDC screen(nullptr);
    return static_cast<TColor>(GetPixel(screen.Handle(), r.left, r.top));
  };
  // Red must have been on the screen first; otherwise the later check for "not red" could pass
  // before the panel was ever painted.
  ASSERT_TRUE(RunUntil([&] { return cornerPixel() == clRed; }));
  SetWindowLongPtrA(panel.Handle(), GWL_STYLE, GetWindowLongPtrA(panel.Handle(), GWL_STYLE) | WS_BORDER);
  // A changed style alone does not move the client area. SWP_FRAMECHANGED makes the system work
  // out the frame again, and the other flags keep position, size and order.
  SetWindowPos(panel.Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  EXPECT_TRUE(RunUntil([&] { return cornerPixel() != clRed; })) << "the frame was not painted";
  RECT client{};
  GetClientRect(panel.Handle(), &client);
  // The border takes one pixel on each side: 60 - 2 = 58.
  EXPECT_EQ(client.right, 58) << "the frame is taken from the client area";
  GetClientRect(box.Handle(), &client);
  EXPECT_EQ(client.right, 20) << "a frameless child is all client area";
}

TEST(Timer, FiresThroughTheMessageLoopUntilDisabled) {
  TExceptionLog log;
  TTimer timer;
  EXPECT_TRUE(timer.Enabled());
  timer.SetInterval(20);
  int ticks = 0;
  timer.SetOnTimer([&](TObject* sender) {
    EXPECT_EQ(sender, &timer);
    // The count goes up before the throw, so the third tick shows that the timer goes on after an
    // exception.
    if (++ticks == 2) throw std::runtime_error("Tick failed");
    if (ticks == 3) Application.Terminate();
  });

  // A watchdog ends the loop should the timer never fire.
  const DWORD mainThread = GetCurrentThreadId();
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    const ULONGLONG deadline = GetTickCount64() + testwaits::StepMs;
    while (!done && GetTickCount64() < deadline) Sleep(10);
    // WM_QUIT is posted to the thread and not to a window, so it ends the loop even though no form
    // is shown.
    if (!done) PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
  });
  Application.ShowMainForm = false;
  Application.Run();
  // Set before the join: the watchdog sees it within about 10 ms. Otherwise the join would last
  // until the deadline and leave a WM_QUIT in the queue for later loops.
  done = true;
  watchdog.join();
  EXPECT_EQ(ticks, 3);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].second, "Tick failed");

  timer.SetEnabled(false);
  // Room for about five intervals of 20 ms, so a timer still running would show.
  wintest::Settle(100);
  EXPECT_EQ(ticks, 3);
  timer.SetEnabled(true);
  EXPECT_TRUE(RunUntil([&] { return ticks > 3; }));
}

TEST(UtilWindow, ReceivesCopyDataFromAnotherThreadAndProcess) {
  TExceptionLog log;
  std::vector<std::string> received;
  TUtilWindowOptions options;
  options.ClassName = "TarvelTestProxy";
  options.Caption = "AppProxy";
  TUtilWindow window(
      [&](TMessage& m) {
        // False leaves a message to the default processing.
        if (m.Msg != WM_COPYDATA) return false;
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(m.LParam);
        if (data->dwData != 0) throw std::runtime_error("Unexpected data");
        // The sender's memory is only valid during the message and the text has no terminating
        // null, so it is copied by its length.
        received.emplace_back(static_cast<const char*>(data->lpData), data->cbData);
        m.Result = 7;
        return true;
      },
      options);
  ASSERT_NE(window.Handle(), nullptr);
  EXPECT_FALSE(IsWindowVisible(window.Handle()));
  EXPECT_EQ(FindWindowA("TarvelTestProxy", nullptr), window.Handle());

  // Stands for "no answer yet"; it differs from the 7 of the handler and from the 0 of an
  // unhandled message.
  std::atomic<LRESULT> threadResult{-1};
  std::thread sender([&] {
    std::string text = "45000000000|C:\\films|KZ.exe a|b.avi";
    COPYDATASTRUCT data{0, static_cast<DWORD>(text.size()), text.data()};
    threadResult = SendMessageA(window.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    COPYDATASTRUCT other{1, 0, nullptr};
    SendMessageA(window.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other));
  });
  // SendMessage from another thread waits until this thread handles messages, so the loop has to
  // run before the join. The second condition waits for the message with dwData 1, which is sent
  // after the first result is in.
  ASSERT_TRUE(RunUntil([&] { return threadResult != -1 && !log.entries.empty(); }));
  sender.join();
  EXPECT_EQ(threadResult, 7);
  EXPECT_EQ(log.entries[0].second, "Unexpected data");

  const std::string exe = testsupport::BinaryDir() + "\\classlib\\copydata_sender.exe";
  // The quotes keep a path with spaces together as the first argument.
  std::string cmd = "\"" + exe + "\" TarvelTestProxy from-another-process";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // The process is polled with a zero timeout because it sends to a window of this thread. A
  // blocking wait here would keep both sides waiting for each other.
  EXPECT_TRUE(RunUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, testwaits::ProgramRunMs));
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The same 7 that the handler puts in the result.
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(received, (std::vector<std::string>{"45000000000|C:\\films|KZ.exe a|b.avi", "from-another-process"}));
}

TEST(UtilWindow, MessageOnlyWindowsStayOutOfSight) {
  int timers = 0;
  TUtilWindowOptions options;
  options.MessageOnly = true;
  TUtilWindow window(
      [&](TMessage& m) {
        if (m.Msg != WM_TIMER) return false;
        ++timers;
        return true;
      },
      options);
  // A message-only window hangs below a special parent and not below the desktop, so a search
  // among top-level windows does not meet it.
  EXPECT_NE(GetAncestor(window.Handle(), GA_PARENT), GetDesktopWindow());
  // Without a callback the ticks arrive as WM_TIMER messages, which the handler counts.
  SetTimer(window.Handle(), 1, 10, nullptr);
  EXPECT_TRUE(RunUntil([&] { return timers >= 2; }));
  HWND wnd = window.Handle();
  {
    auto allocated = AllocateHWnd([](TMessage&) { return false; });
    EXPECT_TRUE(IsWindow(allocated->Handle()));
    // The handle is kept past the scope so that it can be checked after its owner is gone.
    wnd = allocated->Handle();
  }
  EXPECT_FALSE(IsWindow(wnd)) << "the window goes with its object";
}
