// Helpers of the class library's tests under Wine.
#pragma once

#include "Forms.h"
#include "TestWaits.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace wintest {

// Runs the application's message loop step by step until done() or the
// timeout; returns done(). A thread timer keeps the loop from waiting long.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = testwaits::StepMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const UINT_PTR wake = SetTimer(nullptr, 0, 10, nullptr);
  bool result = done();
  while (!result && std::chrono::steady_clock::now() < end) {
    classlib::Application.HandleMessage();
    result = done();
  }
  KillTimer(nullptr, wake);
  return result;
}

// Lets the windows settle: handles what is queued for a short while.
inline void Settle(int ms = 100) {
  RunUntil([] { return false; }, ms);
}

// Sends the input and runs the message loop until this thread has taken
// the release of the last key (or VK_LBUTTON) from its queue, in this loop
// or in a control's own: the input is handled, however slow the machine.
// False when that did not happen within the deadline (the input went to
// another thread's window).
inline bool SendInputHandled(std::vector<INPUT> in, int lastKey, int timeoutMs = testwaits::StepMs) {
  struct TWatch {
    int key = 0;
    bool released = false;
  };
  static thread_local TWatch watch;
  watch = {lastKey, false};
  HHOOK hook = SetWindowsHookExA(
      WH_GETMESSAGE,
      [](int code, WPARAM removed, LPARAM param) -> LRESULT {
        const MSG& msg = *reinterpret_cast<const MSG*>(param);
        if (code == HC_ACTION && removed == PM_REMOVE) {
          if (watch.key == VK_LBUTTON)
            watch.released |= msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP;
          else
            watch.released |= (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) &&
                              static_cast<int>(msg.wParam) == watch.key;
        }
        return CallNextHookEx(nullptr, code, removed, param);
      },
      nullptr, GetCurrentThreadId());
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  const bool handled = RunUntil([] { return watch.released; }, timeoutMs);
  UnhookWindowsHookEx(hook);
  return handled;
}

// A window's class and process, for a failure's message.
inline std::string WindowOwner(HWND wnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char name[64] = {};
  GetClassNameA(wnd, name, sizeof name);
  return std::string(name) + " of process " + std::to_string(pid) + ", this is " + std::to_string(GetCurrentProcessId());
}

inline std::string ForegroundOwner() { return "foreground: " + WindowOwner(GetForegroundWindow()); }

// A window's rectangle in its parent's client coordinates, as the system has it.
inline classlib::TRect WindowRectInParent(HWND wnd) {
  RECT rc{};
  GetWindowRect(wnd, &rc);
  MapWindowPoints(HWND_DESKTOP, GetAncestor(wnd, GA_PARENT), reinterpret_cast<POINT*>(&rc), 2);
  return classlib::ToTRect(rc);
}

} // namespace wintest

namespace classlib {
inline void PrintTo(const TRect& r, std::ostream* os) {
  *os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}
} // namespace classlib
