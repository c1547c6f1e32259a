// The benchmarks' view of a running KZ.exe.
#pragma once

#include <windows.h>

// The visible main window of the given process, or null.
inline HWND VisibleMainWindow(DWORD processId) {
  for (HWND w = FindWindowExA(nullptr, nullptr, "TarvelFront", nullptr); w;
       w = FindWindowExA(nullptr, w, "TarvelFront", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == processId && IsWindowVisible(w)) return w;
  }
  return nullptr;
}
