/*
 * Receives WM_HOTKEY through a message-only window and hands it to the owning TKeyboardManager.
 * The owner's address travels from CreateWindowExA into the window's user data, where
 * HotKeyWndProc finds it for later messages, so the owner must outlive the window.
 */
#include "KeyMgr.h"

#include <windows.h>

namespace {

LRESULT CALLBACK HotKeyWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* owner = reinterpret_cast<TKeyboardManager*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
  // Messages sent before WM_NCCREATE find no owner and take the default path. WM_NCCREATE takes it
  // too, and its nonzero default result lets creation continue.
  if (owner && owner->HandleMessage(msg, static_cast<std::uintptr_t>(wParam))) return 0;
  return DefWindowProcA(wnd, msg, wParam, lParam);
}

constexpr char ClassName[] = "TKeyboardManagerWindow";

} // namespace

class THotKeyWindow {
public:
  HWND Handle = nullptr;
  ~THotKeyWindow() {
    if (Handle) DestroyWindow(Handle);
  }
};

void THotKeyWindowDeleter::operator()(THotKeyWindow* window) const { delete window; }

THotKeyWindowPtr CreateHotKeyWindow(TKeyboardManager& owner) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = HotKeyWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = ClassName;
  RegisterClassA(&wc); // fails harmlessly when already registered
  THotKeyWindowPtr window(new THotKeyWindow);
  window->Handle = CreateWindowExA(0, ClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleA(nullptr), &owner);
  return window;
}

void DestroyHotKeyWindow(THotKeyWindowPtr& window) {
  if (window && window->Handle) {
    DestroyWindow(window->Handle);
    // Cleared so that the wrapper's destructor, which runs later, does not destroy the handle
    // again.
    window->Handle = nullptr;
  }
}

// The id is also a global atom, so the registration and the atom are both given up.
void ReleaseHotKey(THotKeyWindow* window, std::uint16_t id) {
  UnregisterHotKey(window ? window->Handle : nullptr, id);
  GlobalDeleteAtom(id);
}

void* HotKeyWindowHandle(const THotKeyWindow* window) { return window ? window->Handle : nullptr; }
