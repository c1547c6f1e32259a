// The screen under a rectangle, as the user sees it.
#pragma once

#include "WinInput.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kzrun {

// 0x00RRGGBB per pixel.
struct TShot {
  RECT Rect{};
  std::vector<std::uint32_t> Pixels;
  int Width() const { return Rect.right - Rect.left; }
  // The point is in screen coordinates, not an offset into the shot, and must lie inside Rect:
  // with Rect.left 820 and Rect.top 560, At(821, 561) reads index Width() + 1.
  std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y - Rect.top) * Width() + (x - Rect.left)]; }
  // The tolerance holds for each channel by itself: 0xC08040 with 6 takes red from 0xBA to 0xC6.
  int Count(std::uint32_t rgb, int tolerance = 0) const {
    int n = 0;
    for (std::uint32_t p : Pixels) {
      bool close = true;
      for (int shift : {0, 8, 16})
        close &= std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) <= tolerance;
      n += close;
    }
    return n;
  }
};

// A COLORREF keeps red in its low byte, so the channels are reordered here.
inline TShot Shoot(RECT r) {
  TShot shot{r, {}};
  for (const COLORREF c : wininput::ScreenPixels(r))
    shot.Pixels.push_back(static_cast<std::uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c));
  return shot;
}

inline RECT WindowRect(HWND wnd) {
  RECT r{};
  GetWindowRect(wnd, &r);
  return r;
}

} // namespace kzrun
