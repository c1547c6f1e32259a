// Helpers of the class library's tests under Wine.
#pragma once

#include "Forms.h"

#include <chrono>
#include <functional>

namespace wintest {

// Runs the application's message loop step by step until done() or the
// timeout; returns done(). A thread timer keeps the loop from waiting long.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const UINT_PTR wake = SetTimer(nullptr, 0, 10, nullptr);
  bool result = done();
  while (!result && std::chrono::steady_clock::now() < end) {
    classlib::Application.HandleMessage();
    result = done();
  }
  KillTimer(nullptr, wake);
  return result;
}

// Lets the windows settle: handles what is queued for a short while.
inline void Settle(int ms = 100) {
  RunUntil([] { return false; }, ms);
}

// A window's rectangle in its parent's client coordinates, as the system has it.
inline classlib::TRect WindowRectInParent(HWND wnd) {
  RECT rc{};
  GetWindowRect(wnd, &rc);
  MapWindowPoints(HWND_DESKTOP, GetAncestor(wnd, GA_PARENT), reinterpret_cast<POINT*>(&rc), 2);
  return classlib::ToTRect(rc);
}

} // namespace wintest

namespace classlib {
inline void PrintTo(const TRect& r, std::ostream* os) {
  *os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}
} // namespace classlib
