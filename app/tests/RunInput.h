// Real clicks and keys for the running KZ.exe, each followed by a pause for
// the other process to take it in, and a wait on a condition.
#pragma once

#include "KZProcess.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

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
  wininput::SettleDisplayEvents(wnd);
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

// The keys go to the window in front, its modifiers held (SendChord).
inline void Keys(std::initializer_list<WORD> down) {
  wininput::SendChord(GetForegroundWindow(), down);
  Sleep(150);
}

// The window's text as the window itself answers it (GetWindowText reads
// only the caption of another process's window); "" without an answer in time.
inline std::string Text(HWND wnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(wnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, Timeout, &length)) return {};
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutA(wnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL, Timeout, &copied);
  text.resize(copied);
  return text;
}

// The items of a list box of another process.
inline std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // Asked for in UTF-16, which the system passes between processes alike
    // for ANSI and Unicode windows (the ANSI answer stops at the first character).
    wchar_t wide[256] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide));
    char text[256] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    items.push_back(text);
  }
  return items;
}

// Waits until done() holds, for at most the time given by the clock (a
// slow check on a busy machine does not stretch it); when it gives up, it
// prints what the test saw last.
template <class F>
bool WaitFor(F done, int timeoutMs = Timeout, const std::source_location at = std::source_location::current()) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  while (GetTickCount64() < deadline) {
    if (done()) return true;
    Sleep(20);
  }
  if (done()) return true;
  GaveUp("a wait of " + std::to_string(timeoutMs) + " ms", at);
  return false;
}

} // namespace kzrun
