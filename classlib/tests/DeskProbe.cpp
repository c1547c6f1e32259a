// Two programs for the test of the test desks (scripts/tests/desk-test.sh):
//   desk_probe activate SECONDS  shows a window and takes the foreground
//                                again and again for that long, after
//                                printing "activating";
//   desk_probe type COUNT        types COUNT letters as real key presses
//                                into an edit box of its own window, which
//                                it brings to the foreground once, and
//                                prints how many the box received; exits
//                                with 1 unless it received them all.
#include "TestWaits.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

HWND ShowWindowAt(int x, int y) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProcA;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "TDeskProbe";
  RegisterClassA(&cls);
  HWND wnd = CreateWindowExA(0, cls.lpszClassName, "desk probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 320, 120,
                             nullptr, nullptr, cls.hInstance, nullptr);
  Pump();
  return wnd;
}

int Activate(int seconds) {
  HWND wnd = ShowWindowAt(100, 100);
  std::puts("activating");
  std::fflush(stdout);
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
  while (GetTickCount64() < end) {
    SetForegroundWindow(wnd);
    SetActiveWindow(wnd);
    Pump();
    Sleep(5);
  }
  return 0;
}

int Type(int count) {
  HWND wnd = ShowWindowAt(100, 300);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 280, 24, wnd, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  SetForegroundWindow(wnd);
  SetFocus(edit);
  const ULONGLONG deadline = GetTickCount64() + testwaits::StepMs;
  while ((GetForegroundWindow() != wnd || GetFocus() != edit) && GetTickCount64() < deadline) {
    Pump();
    Sleep(50);
  }
  if (GetForegroundWindow() != wnd || GetFocus() != edit) {
    std::puts("the edit box never had the focus");
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = 'A';
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
    const ULONGLONG wait = GetTickCount64() + 500;
    while (GetWindowTextLengthA(edit) <= i && GetTickCount64() < wait) {
      Pump();
      Sleep(5);
    }
  }
  const int received = GetWindowTextLengthA(edit);
  std::printf("typed %d, received %d\n", count, received);
  return received == count ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "activate") == 0) return Activate(std::atoi(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "type") == 0) return Type(std::atoi(argv[2]));
  std::fputs("usage: desk_probe activate SECONDS | type COUNT\n", stderr);
  return 2;
}
