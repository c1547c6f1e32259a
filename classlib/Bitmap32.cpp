/*
 * Keeps pictures as 32-bit pixels in one block of memory, draws on them and decodes BMP streams
 * into them. Row 0 is the top row and rows follow each other without padding. The canvas methods
 * clip to the target bitmap, either up front or through SetPixel, which drops points outside. The
 * reader checks headers, palette and data length before it creates the bitmap, then fills it row
 * by row through Scanline. Sizes and malformed data it can't accept end in EInvalidGraphic.
 */
#include "Bitmap32.h"

#include <algorithm>
#include <cstring>

using classlib::TColor;
using classlib::TRect;

TBitmap32::TBitmap32(int width, int height) {
  // The product is formed in 64 bits, as 65536 * 65536 would overflow an int and could pass the
  // limit. Zero sizes are allowed and give a bitmap without pixels.
  if (width < 0 || height < 0 || std::int64_t{width} * height > MaxPixels)
    throw EInvalidGraphic("Bitmap size out of range");
  width_ = width;
  height_ = height;
  px_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

// Gives null for a row outside the bitmap or when the width is zero; Pixel and SetPixel rely on
// that for their vertical check. With a width of 10, row 2 starts at index 20.
std::uint32_t* TBitmap32::Scanline(int row) {
  if (row < 0 || row >= height_ || width_ == 0) return nullptr;
  return px_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
}

const std::uint32_t* TBitmap32::Scanline(int row) const {
  return const_cast<TBitmap32*>(this)->Scanline(row);
}

// Outside the bitmap the answer is 0, which can't be told from a stored 0.
std::uint32_t TBitmap32::Pixel(int x, int y) const {
  const auto* line = Scanline(y);
  return line && x >= 0 && x < width_ ? line[x] : 0;
}

void TBitmap32::SetPixel(int x, int y, std::uint32_t value) {
  auto* line = Scanline(y);
  if (line && x >= 0 && x < width_) line[x] = value;
}

// Takes for each target pixel the nearest source pixel at or before its scaled place. Stretching 2
// pixels to 4 reads the columns 0, 0, 1, 1. Empty or reversed rectangles draw nothing, which also
// keeps the divisions from dividing by zero.
void TBitmapCanvas::StretchCopy(const TRect& d, const TBitmap32& src, const TRect& s) {
  const std::int64_t dw = std::int64_t{d.Right} - d.Left, dh = std::int64_t{d.Bottom} - d.Top;
  const std::int64_t sw = std::int64_t{s.Right} - s.Left, sh = std::int64_t{s.Bottom} - s.Top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  // Only the loop bounds are clipped. The scaling still counts from the unclipped edge, so a
  // picture partly outside keeps its scale and position.
  const std::int64_t y0 = std::max<std::int64_t>(d.Top, 0);
  const std::int64_t y1 = std::min<std::int64_t>(d.Bottom, bmp_.Height());
  const std::int64_t x0 = std::max<std::int64_t>(d.Left, 0);
  const std::int64_t x1 = std::min<std::int64_t>(d.Right, bmp_.Width());
  for (std::int64_t y = y0; y < y1; ++y) {
    const std::int64_t sy = s.Top + (y - d.Top) * sh / dh;
    // Where the source rectangle reaches beyond the source bitmap, the target keeps its old
    // pixels.
    if (sy < 0 || sy >= src.Height()) continue;
    const auto* in = src.Scanline(static_cast<int>(sy));
    auto* out = bmp_.Scanline(static_cast<int>(y));
    for (std::int64_t x = x0; x < x1; ++x) {
      const std::int64_t sx = s.Left + (x - d.Left) * sw / dw;
      if (sx >= 0 && sx < src.Width()) out[x] = in[sx];
    }
  }
}

void TBitmapCanvas::TransparentCopy(int x, int y, const TBitmap32& src, TColor key) {
  const std::uint32_t k = PixelOfColor(key);
  for (int sy = 0; sy < src.Height(); ++sy)
    for (int sx = 0; sx < src.Width(); ++sx) {
      const std::uint32_t p = src.Pixel(sx, sy);
      if (!SameRGB(p, k))
        bmp_.SetPixel(static_cast<int>(std::int64_t{x} + sx), static_cast<int>(std::int64_t{y} + sy), p);
    }
}

// The right and bottom edges are excluded. After clipping, the rows passed to Scanline exist, so
// its result needs no null check.
void TBitmapCanvas::FillRect(const TRect& r, TColor color) {
  const int x0 = std::max(r.Left, 0), x1 = std::min(r.Right, bmp_.Width());
  const int y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, bmp_.Height());
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) bmp_.Scanline(y)[x] = PixelOfColor(color);
}

void TBitmapCanvas::FrameRect(const TRect& r, TColor color) {
  // Without this check an empty rectangle could still get strips, since their far edges are
  // computed as Top + 1 and Left + 1.
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  FillRect({r.Left, r.Top, r.Right, r.Top + 1}, color);
  FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, color);
  FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, color);
  FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, color);
}

void TBitmapCanvas::Line(int x0, int y0, int x1, int y1, TColor color) {
  // Bresenham, end point excluded as the platform draws lines.
  std::int64_t x = x0, y = y0;
  const std::int64_t dx = std::abs(std::int64_t{x1} - x0), dy = -std::abs(std::int64_t{y1} - y0);
  const int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
  std::int64_t err = dx + dy;
  // The loop also steps through points outside the bitmap, so a line longer than 1048576 steps is
  // not drawn at all rather than walked.
  if (std::max(dx, -dy) > 1 << 20) return;
  // From (0,0) to (4,2), err starts at 4 - 2 = 2 and the pixels set are (0,0), (1,1), (2,1) and
  // (3,2). Equal end points draw nothing.
  while (!(x == x1 && y == y1)) {
    bmp_.SetPixel(static_cast<int>(x), static_cast<int>(y), PixelOfColor(color));
    const std::int64_t e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += stepX; }
    if (e2 <= dx) { err += dx; y += stepY; }
  }
}

namespace {

// The top byte is widened to unsigned first, because shifting it by 24 as an int could reach the
// sign bit.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The value of a bit field scaled to 8 bits.
std::uint32_t Field(std::uint32_t v, std::uint32_t mask) {
  // An absent channel reads as 0. The search for the lowest set bit below would not end on an
  // empty mask.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const std::uint32_t m = mask >> shift;
  // Adding m / 2 rounds to the nearest: 16 in a 5-bit field gives (16 * 255 + 15) / 31 = 132. The
  // 64-bit product leaves room for wide masks.
  return static_cast<std::uint32_t>((std::uint64_t{(v >> shift) & m} * 255 + m / 2) / m);
}

[[noreturn]] void Bad(const char* why) { throw EInvalidGraphic(why); }

} // namespace

// Reads from the stream's current position, so the bitmap may follow other data; an exhausted
// stream gives an empty bitmap. The top byte of the resulting pixels is 0, even for 32-bit
// sources.
TBitmap32 ReadBitmap32(classlib::TStream& stream) {
  const std::int64_t start = stream.Position();
  const std::int64_t size = stream.Size() - start;
  if (size <= 0) return {};
  std::uint8_t fh[14];
  if (size < 14 + 12 || stream.Read(fh, 14) != 14 || fh[0] != 'B' || fh[1] != 'M')
    Bad("Bitmap image is not valid");
  std::uint8_t ih[124] = {};
  if (stream.Read(ih, 4) != 4) Bad("Bitmap image is not valid");
  const std::uint32_t hsize = U32(ih);
  // The upper limit also keeps the next read within the 124 bytes of ih.
  if (hsize != 12 && (hsize < 40 || hsize > 124)) Bad("Bitmap image is not valid");
  if (stream.Read(ih + 4, hsize - 4) != hsize - 4) Bad("Bitmap image is not valid");
  std::int64_t w, h;
  unsigned bpp, compression = 0, colors = 0;
  std::uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
  if (hsize == 12) {
    w = U16(ih + 4);
    h = static_cast<std::int16_t>(U16(ih + 6));
    bpp = U16(ih + 10);
  } else {
    w = static_cast<std::int32_t>(U32(ih + 4));
    h = static_cast<std::int32_t>(U32(ih + 8));
    bpp = U16(ih + 14);
    compression = U32(ih + 16);
    colors = U32(ih + 32);
  }
  if (bpp == 16) masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
  if (compression == 3 || compression == 6) {
    if (bpp != 16 && bpp != 32) Bad("Bitmap bit fields not supported");
    // Headers of 52 bytes or more contain the masks; after a shorter one they follow as 12
    // separate bytes.
    if (hsize >= 52) {
      masks[0] = U32(ih + 40), masks[1] = U32(ih + 44), masks[2] = U32(ih + 48);
    } else {
      std::uint8_t m[12];
      if (stream.Read(m, 12) != 12) Bad("Bitmap image is not valid");
      masks[0] = U32(m), masks[1] = U32(m + 4), masks[2] = U32(m + 8);
    }
  } else if (compression != 0) {
    Bad("Bitmap compression not supported");
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    Bad("Bitmap bit depth not supported");
  const bool topDown = h < 0;
  // The height is held in 64 bits, so even the lowest 32-bit value can be negated.
  if (topDown) h = -h;
  if (w < 0 || h < 0 || w * h > TBitmap32::MaxPixels) Bad("Bitmap size out of range");

  std::vector<std::uint32_t> palette;
  if (bpp <= 8) {
    // A count of 0, or one too large for the bit depth, means the full palette.
    const std::uint32_t n = colors && colors <= (1u << bpp) ? colors : (1u << bpp);
    const unsigned entry = hsize == 12 ? 3 : 4;
    std::vector<std::uint8_t> raw(std::size_t{n} * entry);
    stream.SetPosition(start + 14 + hsize);
    if (stream.Read(raw.data(), raw.size()) != raw.size()) Bad("Bitmap palette is truncated");
    // Always 256 entries, so a pixel index beyond the colours read gives 0 instead of reading past
    // the end.
    palette.resize(256, 0);
    for (std::uint32_t i = 0; i < n; ++i)
      palette[i] = raw[i * entry] | raw[i * entry + 1] << 8 | raw[i * entry + 2] << 16;
  }
  const std::uint32_t offBits = U32(fh + 10);
  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16.
  const std::int64_t stride = ((w * bpp + 31) / 32) * 4;
  // Checked before the bitmap is created, so a short stream claiming a huge picture costs no pixel
  // memory.
  if (offBits > size || stride * h > size - offBits) Bad("Bitmap data is truncated");
  TBitmap32 bmp(static_cast<int>(w), static_cast<int>(h));
  if (w == 0 || h == 0) return bmp;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
  stream.SetPosition(start + offBits);
  for (std::int64_t r = 0; r < h; ++r) {
    if (stream.Read(row.data(), row.size()) != row.size()) Bad("Bitmap data is truncated");
    // A positive height means the bottom row comes first: with h = 3, the first row read goes to
    // row 2.
    auto* out = bmp.Scanline(static_cast<int>(topDown ? r : h - 1 - r));
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint32_t p;
      switch (bpp) {
        // The leftmost pixel sits in the highest bits of the byte, here and in the 4-bit case.
        case 1: p = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: p = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 15]; break;
        case 8: p = palette[row[x]]; break;
        case 24: p = row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16; break;
        default: {
          const std::uint32_t v = bpp == 16 ? U16(&row[x * 2]) : U32(&row[x * 4]);
          p = Field(v, masks[0]) << 16 | Field(v, masks[1]) << 8 | Field(v, masks[2]);
        }
      }
      if (out) out[x] = p;
    }
  }
  return bmp;
}
