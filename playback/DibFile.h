// The BMP file form of a packed DIB (a bitmap header, masks or palette,
// then the pixels), as video renderers hand out their current image.
// Portable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct TDibLayout {
  std::size_t HeaderSize = 0; // the bitmap header's own size field
  std::size_t TableSize = 0;  // colour masks and palette after the header
  std::size_t ImageSize = 0;  // the pixels
  std::size_t Length() const { return HeaderSize + TableSize + ImageSize; }
  // Offset of the pixels in the file: the 14-byte file header first.
  std::size_t PixelOffset() const { return 14 + HeaderSize + TableSize; }
};

// The layout a packed DIB's header describes; false when the bytes hold
// no usable header or the DIB does not fit them.
bool ReadDibLayout(const std::uint8_t* dib, std::size_t size, TDibLayout& layout);

// The 14-byte file header ("BM", file size, pixel offset) of a DIB.
std::array<std::uint8_t, 14> BitmapFileHeader(const TDibLayout& layout);
