// A general-purpose plug-in that keeps the player's main thread busy when a
// test asks: its hidden window of the class "TarvelTestBusy" takes
// WM_APP + mode, wParam an event it sets once busy and lParam one that ends
// the business, both handles in the player's process, which it closes.
// Mode 0 waits plainly, so the system counts the thread hung after a while;
// mode 1 waits on the thread's message queue for raw input only, so the
// system does not count it hung while it waits, then works a while before it
// asks for a message again, when the system counts it hung; neither handles a
// message meanwhile. Mode 2 handles sent messages and timers meanwhile, but
// no posted message: a notification posted to the player waits while its
// timers run.
// When the variable TARVEL_INIT_GATE names a pair of events the test made,
// "<name>.Entered" and "<name>.Release", its init holds the player's start-up
// while handling every message: it sets the first and returns once the
// second is set.
#include "WinAMP.h"

#include <string>

namespace {
constexpr char ClassName[] = "TarvelTestBusy";

TWinampPluginHeader header{};
HWND window = nullptr;

LRESULT CALLBACK BusyProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message < WM_APP || message > WM_APP + 2) return DefWindowProcA(wnd, message, wParam, lParam);
  const auto busy = reinterpret_cast<HANDLE>(wParam), release = reinterpret_cast<HANDLE>(lParam);
  SetEvent(busy);
  if (message == WM_APP) {
    WaitForSingleObject(release, INFINITE);
  } else if (message == WM_APP + 1) {
    while (MsgWaitForMultipleObjects(1, &release, FALSE, INFINITE, QS_RAWINPUT) != WAIT_OBJECT_0) {
    }
    Sleep(300);
  } else {
    // Peeking for timers also handles the sent messages.
    MSG timer;
    while (MsgWaitForMultipleObjectsEx(1, &release, INFINITE, QS_SENDMESSAGE | QS_TIMER, MWMO_INPUTAVAILABLE) !=
           WAIT_OBJECT_0)
      while (PeekMessageA(&timer, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageA(&timer);
  }
  CloseHandle(busy);
  CloseHandle(release);
  return 0;
}

void HoldStartUp() {
  char name[128] = {};
  if (!GetEnvironmentVariableA("TARVEL_INIT_GATE", name, sizeof name)) return;
  HANDLE entered = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(name) + ".Entered").c_str());
  HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, (std::string(name) + ".Release").c_str());
  bool quit = false;
  if (entered && release) {
    SetEvent(entered);
    while (!quit && MsgWaitForMultipleObjects(1, &release, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
      MSG message;
      while (!quit && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The player's own loop takes the exit.
        if (message.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(message.wParam));
          quit = true;
          break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
  }
  if (entered) CloseHandle(entered);
  if (release) CloseHandle(release);
}

int Init() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = BusyProc;
  wc.hInstance = header.hDllInstance;
  wc.lpszClassName = ClassName;
  RegisterClassA(&wc);
  window = CreateWindowExA(0, ClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, header.hDllInstance, nullptr);
  HoldStartUp();
  return 0;
}

void Config() {}

void Quit() {
  DestroyWindow(window);
  UnregisterClassA(ClassName, header.hDllInstance);
}
} // namespace

extern "C" __declspec(dllexport) TWinampPluginHeader* winampGetGeneralPurposePlugin() {
  header = {16, "Busy test plug-in", Init, Config, Quit, nullptr, nullptr};
  return &header;
}
