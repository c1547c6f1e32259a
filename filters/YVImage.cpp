/*
 * Turns 32-bit RGB pictures into luma and chroma byte pairs and lays them over video frames.
 * CreateImage looks pixels up in tables whose smallest luma is 16, so an opaque pixel cannot be
 * mistaken for a transparent one, whose luma is 0. TYVOSD::Draw goes through its list under the
 * lock and lets each picture clip itself to the frame.
 */
#include "YVImage.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Rounds to the nearest integer, halves to even.
std::uint8_t RoundByte(double value) { return static_cast<std::uint8_t>(std::nearbyint(value)); }

} // namespace

// Pixels is declared after Width and Height, so it is sized from the clamped values; its bytes
// start at 0, which makes a new picture fully transparent.
TYVImage::TYVImage(std::int32_t width, std::int32_t height)
    : Width(std::max(width, 0)), Height(std::max(height, 0)),
      Pixels(static_cast<std::size_t>(Width) * Height * 2) {}

void TYVImage::Draw(std::int32_t x, std::int32_t y, std::uint8_t* frame, std::int32_t frameWidth,
                    std::int32_t frameHeight) const {
  if (!frame || frameWidth <= 0 || frameHeight <= 0)
    return;
  // Only the part of the picture inside the frame.
  const std::int64_t firstRow = std::max<std::int64_t>(0, -static_cast<std::int64_t>(y));
  const std::int64_t lastRow = std::min<std::int64_t>(Height, static_cast<std::int64_t>(frameHeight) - y);
  const std::int64_t firstCol = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x));
  // 64-bit, because a far-off position could overflow 32 bits. A picture 100 wide at x = 700 in a
  // frame 720 wide keeps columns 0 to 19, and one at x = -30 keeps 30 to 99.
  const std::int64_t lastCol = std::min<std::int64_t>(Width, static_cast<std::int64_t>(frameWidth) - x);
  for (std::int64_t r = firstRow; r < lastRow; ++r) {
    const std::uint8_t* source = Pixels.data() + (r * Width + firstCol) * 2;
    std::uint8_t* target = frame + ((y + r) * frameWidth + x + firstCol) * 2;
    for (std::int64_t k = firstCol; k < lastCol; ++k, source += 2, target += 2) {
      if (source[0] != 0) {
        target[0] = source[0];
        target[1] = source[1];
      }
    }
  }
}

TYVImageCreator::TTables::TTables() {
  for (int j = 0; j < 65536; ++j)
    Luma[j] = RoundByte(j * 219.0 / 65535.0) + 16;
  for (int c = 0; c < 256; ++c)
    for (int a = 0; a < 256; ++a) {
      // Red 255 with average 0 gives 225 + 16 = 241, and the reverse gives 0 + 16, so the sum fits
      // a byte.
      V[c * 256 + a] = RoundByte(((c / 255.0 - (0.299 * c + 0.701 * a) / 255.0) * 0.713 + 0.5) * 225) + 16;
      U[c * 256 + a] = RoundByte(((c / 255.0 - (0.114 * c + 0.886 * a) / 255.0) * 0.564 + 0.5) * 225) + 16;
    }
}

const TYVImageCreator::TTables& TYVImageCreator::Tables() const {
  std::call_once(made_, [this] { tables_ = std::make_unique<const TTables>(); });
  return *tables_;
}

std::unique_ptr<TYVImage> TYVImageCreator::CreateImage(const std::uint32_t* pixels, std::int32_t width,
                                                       std::int32_t height,
                                                       std::optional<std::uint32_t> transparent) const {
  auto image = std::make_unique<TYVImage>(width, height);
  if (!pixels)
    return image;
  const TTables& tables = Tables();
  std::uint8_t* out = image->Pixels.data();
  for (std::int32_t row = 0; row < image->Height; ++row) {
    const std::uint32_t* line = pixels + static_cast<std::size_t>(row) * image->Width;
    for (std::int32_t x = 0; x < image->Width; ++x) {
      const std::uint32_t colour = line[x] & 0xFFFFFF;
      const unsigned b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = colour >> 16;
      // The weights add up to 255, so the index is at most 65025 and stays inside the table; white
      // gives 217 + 16 = 233.
      std::uint8_t luma = tables.Luma[76 * r + 150 * g + 29 * b];
      const std::uint8_t chroma = (x % 2 == 0) ? tables.V[r * 256 + (b + g) / 2] : tables.U[b * 256 + (g + r) / 2];
      if (transparent && colour == (*transparent & 0xFFFFFF))
        luma = 0;
      *out++ = luma;
      *out++ = chroma;
    }
  }
  return image;
}

void TYVOSD::Draw(std::uint8_t* frame, std::int32_t frameWidth, std::int32_t frameHeight) {
  std::lock_guard guard(lock_);
  // Later items cover earlier ones where they overlap.
  for (const TYVOSDItem& item : Items)
    if (item.Image)
      item.Image->Draw(item.X, item.Y, frame, frameWidth, frameHeight);
}
