// Holds the Wine desktop up for a whole test run. Wine starts the desktop
// with the first program that needs it and ends it soon after the last one
// exits; a program that starts while the desktop comes up can read it half
// made, and its message-only windows then land on the desktop for good.
// Prints "ready" once the desktop is whole, then waits for the end of its
// input. Exits with 1 when the desktop is not whole within a minute.
#include <windows.h>

#include <cstdio>
#include <thread>

namespace {
// Each thread reads the desktop once, so every look is from a new thread:
// whether a message-only window gets the desktop's message parent.
bool DesktopWhole() {
  bool whole = false;
  std::thread([&whole] {
    HWND wnd = CreateWindowExA(0, "STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    whole = wnd && GetAncestor(wnd, GA_PARENT) != GetDesktopWindow();
    if (wnd) DestroyWindow(wnd);
  }).join();
  return whole;
}
} // namespace

int main() {
  const ULONGLONG deadline = GetTickCount64() + 60000;
  while (!DesktopWhole()) {
    if (GetTickCount64() > deadline) {
      std::fputs("wine_desktop: the desktop did not come up\n", stderr);
      return 1;
    }
    Sleep(50);
  }
  std::puts("ready");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
