/*
 * Finds where the header, colour table and pixels of a packed DIB lie, and builds the header that
 * makes it a BMP file. ReadDibLayout assembles fields from single bytes, so alignment does not
 * matter, and tests the computed length against the buffer. BitmapFileHeader trusts its layout, so
 * call it only after that test succeeded.
 */
#include "DibFile.h"

namespace {

std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr std::uint32_t BiRGB = 0, BiBitFields = 3;

} // namespace

bool ReadDibLayout(const std::uint8_t* dib, std::size_t size, TDibLayout& layout) {
  layout = {};
  if (!dib || size < 40) return false;
  const std::uint32_t headerSize = U32(dib);
  if (headerSize < 40 || headerSize > size) return false;
  const std::int32_t width = static_cast<std::int32_t>(U32(dib + 4));
  const std::int32_t height = static_cast<std::int32_t>(U32(dib + 8));
  const std::uint16_t bits = U16(dib + 14);
  const std::uint32_t compression = U32(dib + 16);
  const std::uint32_t sizeImage = U32(dib + 20);
  const std::uint32_t clrUsed = U32(dib + 32);
  if (width <= 0 || height == 0 || bits == 0 || bits > 32 || clrUsed > 256) return false;

  std::size_t table = 0;
  // A 40-byte header is followed by the three masks; larger headers hold them.
  if (compression == BiBitFields && headerSize == 40) table += 12;
  // Without a colour count the palette is full: 8 bits give 256 entries, 1024 bytes.
  if (bits <= 8)
    table += 4u * (clrUsed ? clrUsed : (1u << bits));
  else
    table += 4u * clrUsed;

  std::size_t image = sizeImage;
  if (compression == BiRGB || compression == BiBitFields) {
    // Rows are padded to four bytes: 5 pixels of 24 bits give 151 / 32 * 4 = 16.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    // Widened before negating, as the lowest 32-bit height has no positive counterpart.
    const std::uint64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    image = static_cast<std::size_t>(stride * rows);
  }
  if (image == 0) return false;
  layout.HeaderSize = headerSize;
  layout.TableSize = table;
  layout.ImageSize = image;
  return layout.Length() <= size;
}

std::array<std::uint8_t, 14> BitmapFileHeader(const TDibLayout& layout) {
  std::array<std::uint8_t, 14> h{};
  h[0] = 'B';
  h[1] = 'M';
  Put32(&h[2], static_cast<std::uint32_t>(14 + layout.Length()));
  Put32(&h[10], static_cast<std::uint32_t>(layout.PixelOffset()));
  return h;
}
