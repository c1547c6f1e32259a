// The program block of KZ.exe.
#include "CPUCaps.h"
#include "MultiLog.h"

#include <windows.h>

namespace {
// Stands in for the main window until the start-up sequence creates it.
LRESULT CALLBACK PlaceholderWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(wnd, msg, wParam, lParam);
}

HWND CreatePlaceholderWindow(HINSTANCE instance) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlaceholderWndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "TfrMain";
  RegisterClassA(&wc);
  HWND wnd = CreateWindowExA(0, wc.lpszClassName, "Tarvel", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             480, 360, nullptr, nullptr, instance, nullptr);
  ShowWindow(wnd, SW_SHOWNORMAL);
  return wnd;
}
} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  DetectCPUCaps();
  OpenLogSession();
  int exitCode = 0;
  if (CreatePlaceholderWindow(instance)) {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    exitCode = static_cast<int>(msg.wParam);
  }
  CloseLogSession();
  return exitCode;
}
