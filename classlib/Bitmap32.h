// A 32-bit picture in memory (blue, green, red, fourth byte per pixel, rows
// from the top), a software canvas over it, and the Windows bitmap reader.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "Classes.h"
#include "Types.h"

class EInvalidGraphic : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TBitmap32 {
public:
  TBitmap32() = default;
  // Black; a size that is negative or beyond the limit raises EInvalidGraphic.
  TBitmap32(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Nil for a row outside the picture.
  std::uint32_t* Scanline(int row);
  const std::uint32_t* Scanline(int row) const;
  // 0 outside the picture.
  std::uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, std::uint32_t value);

  // Largest picture accepted, in pixels.
  static constexpr std::int64_t MaxPixels = std::int64_t{1} << 26;

private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> px_;
};

// A pixel value of a colour 0x00BBGGRR and back; the fourth byte is 0.
constexpr std::uint32_t PixelOfColor(classlib::TColor c) {
  auto u = static_cast<std::uint32_t>(c);
  return ((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF);
}
constexpr classlib::TColor ColorOfPixel(std::uint32_t p) {
  return static_cast<classlib::TColor>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
}
constexpr bool SameRGB(std::uint32_t a, std::uint32_t b) { return ((a ^ b) & 0xFFFFFF) == 0; }

// Where the images draw: a device context on Windows, a TBitmap32 elsewhere.
class TImageCanvas {
public:
  virtual ~TImageCanvas() = default;
  // The source rectangle of the picture stretched onto the destination;
  // source pixels outside the picture are left out.
  virtual void StretchCopy(const classlib::TRect& dest, const TBitmap32& src,
                           const classlib::TRect& srcRect) = 0;
  // The whole picture at (x, y) without its pixels of the key colour.
  virtual void TransparentCopy(int x, int y, const TBitmap32& src, classlib::TColor key) = 0;
  virtual void FillRect(const classlib::TRect& r, classlib::TColor color) = 0;
  virtual void FrameRect(const classlib::TRect& r, classlib::TColor color) = 0;
  // From (x0, y0) towards (x1, y1), the end point not drawn.
  virtual void Line(int x0, int y0, int x1, int y1, classlib::TColor color) = 0;
};

// Draws into a picture it does not own, clipped to it.
class TBitmapCanvas : public TImageCanvas {
public:
  explicit TBitmapCanvas(TBitmap32& target) : bmp_(target) {}
  void StretchCopy(const classlib::TRect& dest, const TBitmap32& src,
                   const classlib::TRect& srcRect) override;
  void TransparentCopy(int x, int y, const TBitmap32& src, classlib::TColor key) override;
  void FillRect(const classlib::TRect& r, classlib::TColor color) override;
  void FrameRect(const classlib::TRect& r, classlib::TColor color) override;
  void Line(int x0, int y0, int x1, int y1, classlib::TColor color) override;

private:
  TBitmap32& bmp_;
};

// A Windows bitmap file ("BM", uncompressed 1, 4, 8, 16, 24 or 32 bits, or
// bit fields) read from the stream's position as 32 bits per pixel; nothing
// left in the stream gives a 0 x 0 picture. Raises EInvalidGraphic on
// anything else or on data the stream does not hold.
TBitmap32 ReadBitmap32(classlib::TStream& stream);
