// Real clicks and keys for the running KZ.exe, each followed by a pause for
// the other process to take it in, and a wait on a condition.
#pragma once

#include "KZProcess.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kzrun {

using wininput::Child;
using wininput::Descendants;

inline void ClickAt(HWND wnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(wnd, &p);
  // The pointer goes there first, and the program takes the display's
  // pointer motions it has not taken yet (it does so when it waits for
  // input): a late one moves the cursor away between press and release:
  // a tree then starts a drag, a button is released off itself.
  wininput::SendScreenMove(p.x, p.y);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pid)) {
    SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_NORMAL, Timeout, nullptr);
    WaitForInputIdle(process, Timeout);
    SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_NORMAL, Timeout, nullptr);
    CloseHandle(process);
  }
  INPUT in[2] = {wininput::ScreenMove(p.x, p.y, MOUSEEVENTF_LEFTDOWN), wininput::ScreenMove(p.x, p.y, MOUSEEVENTF_LEFTUP)};
  SendInput(2, in, sizeof(INPUT));
  Sleep(150);
}

inline void Click(HWND wnd) {
  ASSERT_NE(wnd, nullptr);
  RECT r{};
  GetClientRect(wnd, &r);
  ClickAt(wnd, r.right / 2, r.bottom / 2);
}

// A check box is clicked on its box.
inline void ClickBox(HWND wnd) {
  ASSERT_NE(wnd, nullptr);
  RECT r{};
  GetClientRect(wnd, &r);
  ClickAt(wnd, 6, r.bottom / 2);
}

inline void Keys(std::initializer_list<WORD> down) {
  wininput::SendKeys(down);
  Sleep(150);
}

template <class F> bool WaitFor(F done, int timeoutMs = Timeout) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (done()) return true;
    Sleep(20);
  }
  return done();
}

} // namespace kzrun
