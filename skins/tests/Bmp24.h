// A Windows bitmap file of 24 bits per pixel, bottom-up, from a picture.
#pragma once

#include "Bitmap32.h"

#include <cstdint>
#include <string>

namespace bmp24 {

inline void Put(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string Bmp24(const TBitmap32& b) {
  // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, so the stride is 16.
  const int stride = (b.Width() * 3 + 3) & ~3;
  std::string s = "BM";
  Put(s, 54 + stride * b.Height(), 4), Put(s, 0, 4), Put(s, 54, 4);
  Put(s, 40, 4), Put(s, b.Width(), 4), Put(s, b.Height(), 4), Put(s, 1, 2), Put(s, 24, 2);
  // Six zero fields fill the info header up from 16 to the 40 bytes it announces.
  for (int i = 0; i < 6; ++i) Put(s, 0, 4);
  for (int y = b.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < b.Width(); ++x) Put(s, b.Pixel(x, y), 3);
    s.append(stride - b.Width() * 3, '\0');
  }
  return s;
}

} // namespace bmp24
