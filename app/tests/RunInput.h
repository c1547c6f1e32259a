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
  wininput::SendClick(wnd, x, y);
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
