// Windows of the tests found and driven as a user would: real clicks and key
// presses, descendants by class, the file dialog of a thread, screen pixels.
#pragma once

#include "TestWaits.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace wininput {

// Every descendant window whose class starts with cls (and whose caption is
// text, when one is given).
inline std::vector<HWND> Descendants(HWND parent, const std::string& cls, const std::string& text = "") {
  struct Search {
    const std::string& cls;
    const std::string& text;
    std::vector<HWND> found;
  } search{cls, text, {}};
  EnumChildWindows(
      parent,
      [](HWND wnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        char name[64] = {}, caption[256] = {};
        GetClassNameA(wnd, name, sizeof name);
        GetWindowTextA(wnd, caption, sizeof caption);
        if (std::string(name).rfind(s->cls, 0) == 0 && (s->text.empty() || s->text == caption)) s->found.push_back(wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline HWND Child(HWND parent, const std::string& cls, const std::string& text = "") {
  const std::vector<HWND> found = Descendants(parent, cls, text);
  return found.empty() ? nullptr : found.front();
}

// A top-level window of the process (never another program's on the shared
// display) of the class, when shownOnly a visible one; or null.
inline HWND TopWindowOf(DWORD pid, const std::string& cls, bool shownOnly = true) {
  struct Search {
    DWORD pid;
    const std::string& cls;
    bool shownOnly;
    HWND found;
  } search{pid, cls, shownOnly, nullptr};
  EnumWindows(
      [](HWND wnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(wnd, &owner);
        char name[64] = {};
        GetClassNameA(wnd, name, sizeof name);
        if (owner != s->pid || (s->shownOnly && !IsWindowVisible(wnd)) || name != s->cls) return TRUE;
        s->found = wnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A left click at a point of the window's client area; returns once sent.
inline void SendClick(HWND wnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(wnd, &p);
  SetCursorPos(p.x, p.y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

// A move of the mouse to a screen point, in absolute coordinates rounded up
// so that it lands on the pixel itself, with button events (MOUSEEVENTF_LEFTDOWN,
// ...) there when given.
inline INPUT ScreenMove(int x, int y, DWORD buttons = 0) {
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = static_cast<LONG>((x * 65536 + cx - 1) / cx);
  in.mi.dy = static_cast<LONG>((y * 65536 + cy - 1) / cy);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
  return in;
}

inline void SendScreenMove(int x, int y, DWORD buttons = 0) {
  INPUT in = ScreenMove(x, y, buttons);
  SendInput(1, &in, sizeof(in));
}

// A mouse button event alone (MOUSEEVENTF_LEFTDOWN, ...).
inline void SendButton(DWORD flag) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flag;
  SendInput(1, &in, sizeof(in));
}

// A left click at a screen point, sent as one input.
inline void SendScreenClick(int x, int y) {
  INPUT in[3]{ScreenMove(x, y)};
  in[1].type = in[2].type = INPUT_MOUSE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, in, sizeof(INPUT));
}

// A single key going down or up.
inline void SendKey(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof(in));
}

// Presses the keys in order and lets them go in reverse (a chord such as
// Ctrl+Shift+X); returns once sent, with the number of events the system took.
inline UINT SendKeys(std::initializer_list<WORD> down) {
  std::vector<INPUT> in;
  for (WORD k : down) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    in.push_back(i);
  }
  for (auto it = down.end(); it != down.begin();) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = *--it;
    i.ki.dwFlags = KEYEVENTF_KEYUP;
    in.push_back(i);
  }
  return SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

// Presses and lets go of each key in turn in the queue of the thread that
// owns the window, where an open menu's loop takes them: a key sent as input
// goes to whichever window has the display's focus, which on a shared
// display can be another program's.
inline void PostKeys(HWND wnd, std::initializer_list<WORD> keys) {
  for (WORD k : keys) {
    const UINT scan = MapVirtualKeyA(k, MAPVK_VK_TO_VSC);
    PostMessageA(wnd, WM_KEYDOWN, k, 1 | (scan << 16));
    PostMessageA(wnd, WM_KEYUP, k, 1 | (scan << 16) | (1u << 30) | (1u << 31));
  }
}

inline COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return c;
}

// Waits until the thread of the window has taken the display events that
// earlier input and window changes caused. Under Wine the display driver
// reads the key state from the X server on the events that follow a change
// of focus or a pointer entering a window, and lets go of injected keys the
// server does not know of: a chord sent before those events are taken loses
// its modifiers. The thread has flushed its requests to the display once it
// is idle; a round trip of our own then has the display handle them (and our
// pointer moves); a thread takes the display's waiting events before it
// takes a message. Two rounds, for events whose handling asks for more.
inline void SettleDisplayEvents(HWND wnd) {
  DWORD pid = 0;
  const DWORD thread = wnd ? GetWindowThreadProcessId(wnd, &pid) : 0;
  if (!thread) return;
  HANDLE process = pid == GetCurrentProcessId() ? nullptr : OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pid);
  const auto takeEvents = [&] {
    if (thread != GetCurrentThreadId()) {
      SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_NORMAL, testwaits::StepMs, nullptr);
      return;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  };
  for (int round = 0; round < 2; ++round) {
    if (process) WaitForInputIdle(process, testwaits::StepMs);
    takeEvents();
    HDC screen = GetDC(nullptr);
    GetPixel(screen, 0, 0);
    ReleaseDC(nullptr, screen);
    takeEvents();
  }
  if (process) CloseHandle(process);
}

// Presses the keys in order and lets them go in reverse, as SendKeys does, for
// the program of the window. Under Wine a program that takes a display event
// of a focus change or of the pointer entering one of its windows sets the
// key state to the X server's, which knows nothing of injected keys: a held
// modifier is let go. Such events can still wait in the program after a
// settle (the display may handle a window's mapping late on a busy machine),
// so the leading modifiers go down first and are pressed again until the
// system holds them with the program's waiting events taken; then they are
// pressed once more in the same input as the other keys, each of whose
// presses the program takes only once it has taken its display's events.
// The desktop's program takes the display's focus when no window has it (a
// window was just minimised or closed) and sets the key state so as well:
// its events are taken too.
inline void SendChord(HWND target, std::initializer_list<WORD> keys) {
  const auto isModifier = [](WORD k) { return k == VK_CONTROL || k == VK_MENU || k == VK_SHIFT; };
  std::vector<WORD> modifiers, rest;
  for (WORD k : keys) (rest.empty() && isModifier(k) ? modifiers : rest).push_back(k);
  const auto input = [](WORD vk, bool up) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return i;
  };
  const auto settle = [target] {
    SettleDisplayEvents(GetDesktopWindow());
    SettleDisplayEvents(target);
  };
  settle();
  for (WORD m : modifiers) SendKey(m, false);
  const ULONGLONG deadline = GetTickCount64() + testwaits::StepMs;
  while (!modifiers.empty()) {
    settle();
    std::vector<INPUT> again;
    for (WORD m : modifiers)
      if (!(GetAsyncKeyState(m) & 0x8000)) again.push_back(input(m, false));
    if (again.empty() || GetTickCount64() > deadline) break;
    SendInput(static_cast<UINT>(again.size()), again.data(), sizeof(INPUT));
  }
  std::vector<INPUT> in;
  for (WORD m : modifiers) in.push_back(input(m, false));
  for (WORD k : rest) in.push_back(input(k, false));
  for (auto k = rest.rbegin(); k != rest.rend(); ++k) in.push_back(input(*k, true));
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) in.push_back(input(*m, true));
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

// The screen's pixels inside the rectangle, row by row, read in one copy
// (a pixel read at a time is a round trip to the display each).
inline std::vector<COLORREF> ScreenPixels(const RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  std::vector<COLORREF> pixels;
  if (w <= 0 || h <= 0) return pixels;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib && bits) {
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const auto* bgra = static_cast<const unsigned char*>(bits);
    for (int i = 0; i < w * h; ++i, bgra += 4) pixels.push_back(RGB(bgra[2], bgra[1], bgra[0]));
    SelectObject(memory, old);
    DeleteObject(dib);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// The visible dialog box of a thread, or null.
inline HWND FindDialog(DWORD thread) {
  HWND dialog = nullptr;
  EnumThreadWindows(
      thread,
      [](HWND wnd, LPARAM param) -> BOOL {
        char cls[16] = {};
        GetClassNameA(wnd, cls, sizeof cls);
        if (std::string(cls) != "#32770" || !IsWindowVisible(wnd)) return TRUE;
        *reinterpret_cast<HWND*>(param) = wnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&dialog));
  return dialog;
}

// The name box of an open or save dialog: its combo box, or its edit.
inline HWND FileNameBox(HWND dialog) {
  if (!dialog) return nullptr;
  HWND name = GetDlgItem(dialog, 0x47C);
  return name ? name : GetDlgItem(dialog, 0x480);
}

// Wine loads its display driver when a process makes its first window,
// holding the loader lock; on a busy machine that load was seen to hang for
// good while a thread just started waited for the lock. A thread that is to
// answer a dialog starts after this has loaded the driver.
inline void LoadDisplayDriver() {
  DestroyWindow(CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
}

// Waits on a thread of its own for the calling thread's open or save dialog,
// lets seen() look at it, types the names into its name box and presses the
// button. Gives up once *stop is set, or after a step's wait, when it cancels a dialog
// still up so that the caller's call returns.
inline std::thread AnswerFileDialog(const std::string& names, int button = IDOK,
                                    std::function<void(HWND dialog)> seen = {},
                                    const std::atomic<bool>* stop = nullptr) {
  LoadDisplayDriver();
  return std::thread([thread = GetCurrentThreadId(), names, button, seen = std::move(seen), stop] {
    const ULONGLONG deadline = GetTickCount64() + testwaits::StepMs;
    while (!(stop && *stop)) {
      if (GetTickCount64() >= deadline) {
        if (HWND dialog = FindDialog(thread)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      Sleep(20);
      HWND dialog = FindDialog(thread);
      HWND name = FileNameBox(dialog);
      if (!name) continue;
      if (seen) seen(dialog);
      SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(names.c_str()));
      PostMessageA(dialog, WM_COMMAND, button, 0);
      return;
    }
  });
}

} // namespace wininput
