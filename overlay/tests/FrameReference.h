#pragma once
// A straightforward model of the converter's ten pixel formats and of what a
// conversion must produce, pixel by pixel, for checking the converter.

#include <cstdint>
#include <random>
#include <vector>

#include "PixelFormatConverter.h"

namespace reference {

inline int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

struct Rgb {
  int r, g, b;
};

// BT.601 studio range, 8-bit fixed point.
inline Rgb FromYuv(int y, int u, int v) {
  const int c = y - 16, d = u - 128, e = v - 128;
  return {Clamp((298 * c + 409 * e + 128) >> 8), Clamp((298 * c - 100 * d - 208 * e + 128) >> 8),
          Clamp((298 * c + 516 * d + 128) >> 8)};
}
inline int LumaOf(const Rgb& p) { return ((66 * p.r + 129 * p.g + 25 * p.b + 128) >> 8) + 16; }
// Chroma of n pixels (2 or 4).
inline int UOf(const Rgb* p, int n) {
  int r = 0, g = 0, b = 0;
  for (int i = 0; i < n; ++i) r += p[i].r, g += p[i].g, b += p[i].b;
  return n == 2 ? (56 * b - 37 * g - 19 * r + 128 * 256 + 128) >> 8 : (56 * b - 37 * g - 19 * r + 128 * 512 + 256) >> 9;
}
inline int VOf(const Rgb* p, int n) {
  int r = 0, g = 0, b = 0;
  for (int i = 0; i < n; ++i) r += p[i].r, g += p[i].g, b += p[i].b;
  return n == 2 ? (56 * r - 47 * g - 9 * b + 128 * 256 + 128) >> 8 : (56 * r - 47 * g - 9 * b + 128 * 512 + 256) >> 9;
}

enum class Kind { Packed, Planar420, Planar422, Rgb };

inline Kind KindOf(ColourCode c) {
  switch (c) {
    case ColourCode::YV12:
    case ColourCode::I420:
    case ColourCode::IYUV: return Kind::Planar420;
    case ColourCode::Planar422: return Kind::Planar422;
    case ColourCode::RGB32:
    case ColourCode::RGB24: return Kind::Rgb;
    default: return Kind::Packed;
  }
}

// One frame in memory, addressed by picture coordinates.
struct Frame {
  ColourCode code;
  int width, height, stride;
  bool bottomUp = false;
  std::vector<uint8_t> bytes;

  Frame(ColourCode c, int w, int h, int s, bool up = false) : code(c), width(w), height(h), stride(s), bottomUp(up) {
    size_t size = static_cast<size_t>(s) * h;
    if (KindOf(c) == Kind::Planar420) size += 2 * static_cast<size_t>(s / 2) * (h / 2);
    if (KindOf(c) == Kind::Planar422) size += 2 * static_cast<size_t>(s / 2) * h;
    bytes.resize(size);
  }
  void Randomise(uint32_t seed) {
    std::mt19937 random(seed);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  }
  int BytesPerPixel() const { return code == ColourCode::RGB32 ? 4 : 3; }

  // Byte positions of Y0, U, Y1, V inside a packed pixel pair.
  void PairPositions(int& y0, int& u, int& y1, int& v) const {
    if (code == ColourCode::UYVY) y0 = 1, u = 0, y1 = 3, v = 2;
    else if (code == ColourCode::YVYU) y0 = 0, u = 3, y1 = 2, v = 1;
    else y0 = 0, u = 1, y1 = 2, v = 3;
  }
  uint8_t& Y(int x, int y) {
    if (KindOf(code) != Kind::Packed) return bytes[y * stride + x];
    int y0, u, y1, v;
    PairPositions(y0, u, y1, v);
    return bytes[y * stride + 4 * (x / 2) + (x % 2 ? y1 : y0)];
  }
  // Chroma sample k of chroma row j (row j of the picture, or of the chroma planes for 4:2:0).
  uint8_t& Chroma(bool isU, int k, int j) {
    if (KindOf(code) == Kind::Packed) {
      int y0, u, y1, v;
      PairPositions(y0, u, y1, v);
      return bytes[j * stride + 4 * k + (isU ? u : v)];
    }
    const int chromaRows = KindOf(code) == Kind::Planar420 ? height / 2 : height;
    const size_t first = static_cast<size_t>(stride) * height;
    const size_t second = first + static_cast<size_t>(stride / 2) * chromaRows;
    const bool uFirst = code == ColourCode::I420 || code == ColourCode::IYUV;
    return bytes[(isU == uFirst ? first : second) + j * (stride / 2) + k];
  }
  uint8_t* Pixel(int x, int y) {
    const int row = bottomUp ? height - 1 - y : y;
    return &bytes[static_cast<size_t>(row) * stride + BytesPerPixel() * x];
  }
  Rgb GetRgb(int x, int y) {
    const uint8_t* p = Pixel(x, y);
    return {p[2], p[1], p[0]};
  }
  void SetRgb(int x, int y, const Rgb& c) {
    uint8_t* p = Pixel(x, y);
    p[0] = static_cast<uint8_t>(c.b), p[1] = static_cast<uint8_t>(c.g), p[2] = static_cast<uint8_t>(c.r);
  }
};

// Rows of one field: luma row i of the field is picture row 2i + f, and the
// field's 4:2:0 chroma row j is chroma row 2j + f; a progressive frame is one
// field with both maps the identity.
struct Field {
  int step, first;
  int Row(int i) const { return step * i + first; }
};

// What converting `rows` x `columns` pixels of `src` (origin 0, 0) into `dst`
// must give, field by field.
inline void Convert(Frame& src, Frame& dst, int columns, int rows, bool interlaced) {
  const Kind sk = KindOf(src.code), dk = KindOf(dst.code);
  const int fields = interlaced ? 2 : 1;
  for (int f = 0; f < fields; ++f) {
    const Field field{fields, f};
    const int fieldRows = rows / fields;
    // Chroma of source pixel pair k of field row i.
    auto sourceChroma = [&](bool isU, int k, int i) -> int {
      return sk == Kind::Planar420 ? src.Chroma(isU, k, field.Row(i / 2)) : src.Chroma(isU, k, field.Row(i));
    };
    if (sk != Kind::Rgb && dk == Kind::Rgb) {
      for (int i = 0; i < fieldRows; ++i)
        for (int x = 0; x < columns; ++x)
          dst.SetRgb(x, field.Row(i), FromYuv(src.Y(x, field.Row(i)), sourceChroma(true, x / 2, i), sourceChroma(false, x / 2, i)));
    } else if (sk == Kind::Rgb && dk == Kind::Rgb) {
      for (int i = 0; i < fieldRows; ++i)
        for (int x = 0; x < columns; ++x) {
          const int y = field.Row(i);
          if (src.code == dst.code) {
            for (int b = 0; b < src.BytesPerPixel(); ++b) dst.Pixel(x, y)[b] = src.Pixel(x, y)[b];
          } else {
            dst.SetRgb(x, y, src.GetRgb(x, y));
            if (dst.code == ColourCode::RGB32) dst.Pixel(x, y)[3] = 0;
          }
        }
    } else {
      // A YUV destination: luma first, then chroma at the destination's resolution.
      for (int i = 0; i < fieldRows; ++i)
        for (int x = 0; x < columns; ++x) {
          const int y = field.Row(i);
          dst.Y(x, y) = static_cast<uint8_t>(sk == Kind::Rgb ? LumaOf(src.GetRgb(x, y)) : src.Y(x, y));
        }
      for (int k = 0; k < columns / 2; ++k) {
        if (dk == Kind::Planar420) {
          for (int j = 0; j < fieldRows / 2; ++j) {
            const int a = field.Row(2 * j), b = field.Row(2 * j + 1);
            for (bool isU : {true, false}) {
              int value;
              if (sk == Kind::Rgb) {
                const Rgb block[4] = {src.GetRgb(2 * k, a), src.GetRgb(2 * k + 1, a), src.GetRgb(2 * k, b), src.GetRgb(2 * k + 1, b)};
                value = isU ? UOf(block, 4) : VOf(block, 4);
              } else if (sk == Kind::Planar420) {
                value = src.Chroma(isU, k, field.Row(j));
              } else {
                value = (src.Chroma(isU, k, a) + src.Chroma(isU, k, b)) >> 1;
              }
              dst.Chroma(isU, k, field.Row(j)) = static_cast<uint8_t>(value);
            }
          }
        } else {
          for (int i = 0; i < fieldRows; ++i) {
            const int y = field.Row(i);
            for (bool isU : {true, false}) {
              int value;
              if (sk == Kind::Rgb) {
                const Rgb pair[2] = {src.GetRgb(2 * k, y), src.GetRgb(2 * k + 1, y)};
                value = isU ? UOf(pair, 2) : VOf(pair, 2);
              } else {
                value = sourceChroma(isU, k, i);
              }
              dst.Chroma(isU, k, y) = static_cast<uint8_t>(value);
            }
          }
        }
      }
    }
  }
}

}  // namespace reference
