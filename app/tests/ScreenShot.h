// The screen under a rectangle, as the user sees it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kzrun {

// 0x00RRGGBB per pixel.
struct TShot {
  RECT Rect{};
  std::vector<std::uint32_t> Pixels;
  int Width() const { return Rect.right - Rect.left; }
  std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y - Rect.top) * Width() + (x - Rect.left)]; }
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

inline TShot Shoot(RECT r) {
  TShot shot{r, std::vector<std::uint32_t>(static_cast<std::size_t>(r.right - r.left) * (r.bottom - r.top))};
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = r.right - r.left;
  bi.bmiHeader.biHeight = -(r.bottom - r.top);
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  std::memcpy(shot.Pixels.data(), bits, shot.Pixels.size() * 4);
  for (auto& p : shot.Pixels) p &= 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return shot;
}

inline RECT WindowRect(HWND wnd) {
  RECT r{};
  GetWindowRect(wnd, &r);
  return r;
}

} // namespace kzrun
