// Pictures in the byte order of a YUY2 frame, their conversion from 32-bit
// RGB pixels, and the list of pictures drawn into every video frame.
#pragma once

#include "CritSec.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A picture of luma/chroma byte pairs: V at even columns, U at odd ones; a
// luma byte of 0 marks a transparent pixel.
class TYVImage {
public:
  TYVImage(std::int32_t width, std::int32_t height);

  // Copies the picture into a YUY2 frame of frameWidth × frameHeight pixels
  // (rows without padding), leaving transparent pixels and everything
  // outside the frame alone.
  void Draw(std::int32_t x, std::int32_t y, std::uint8_t* frame, std::int32_t frameWidth,
            std::int32_t frameHeight) const;

  std::int32_t Width;
  std::int32_t Height;
  std::vector<std::uint8_t> Pixels;
};

// Its conversion tables are made at its first use, not with it: a program
// that never converts a picture never pays for them.
class TYVImageCreator {
public:
  // From top-down rows of 32-bit pixels 0x00RRGGBB (a 32-bit DIB's bytes
  // B, G, R, X); pixels of the transparent colour (compared in the low 24
  // bits) become transparent.
  std::unique_ptr<TYVImage> CreateImage(const std::uint32_t* pixels, std::int32_t width,
                                        std::int32_t height,
                                        std::optional<std::uint32_t> transparent) const;

  std::uint8_t Luma(std::uint32_t index) const { return Tables().Luma[index]; }
  std::uint8_t V(std::uint8_t red, std::uint8_t average) const { return Tables().V[red * 256 + average]; }
  std::uint8_t U(std::uint8_t blue, std::uint8_t average) const { return Tables().U[blue * 256 + average]; }

private:
  struct TTables {
    TTables();
    std::array<std::uint8_t, 65536> Luma;
    std::array<std::uint8_t, 65536> V;
    std::array<std::uint8_t, 65536> U;
  };
  const TTables& Tables() const;

  mutable std::once_flag made_;
  mutable std::unique_ptr<const TTables> tables_;
};

struct TYVOSDItem {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  // Shared with whoever fills the list: a list keeps its pictures as long as
  // it holds them, whatever their maker does meanwhile (a graph given up
  // still streams while the OSD manager replaces and frees its pictures).
  std::shared_ptr<const TYVImage> Image;
};

// Written on the main thread, drawn on the streaming thread; both sides
// enter the one lock.
class TYVOSD {
public:
  void BeginWrite() { lock_.Enter(); }
  void EndWrite() { lock_.Leave(); }
  void BeginRead() { lock_.Enter(); }
  void EndRead() { lock_.Leave(); }

  // Every item's picture in list order, under the lock.
  void Draw(std::uint8_t* frame, std::int32_t frameWidth, std::int32_t frameHeight);

  std::vector<TYVOSDItem> Items;

private:
  TCritSec lock_;
};
