// Plain value types shared by the class library's portable and Windows parts:
// points, sizes, rectangles, colours and shift states.
#pragma once

#include <algorithm>
#include <cstdint>

namespace classlib {

// Holds geometry, colours and input states as plain values that are copied freely and, for the
// structs, compared member by member. A rectangle stores its edges, with sizes worked out by
// subtraction, and Bounds builds one from an origin and a size. Colours share one signed 32-bit
// integer, whose top byte sets system colours apart from plain ones. Nothing here checks or
// reorders its input.
struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Right and Bottom are exclusive.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  // Negative when Right lies left of Left; nothing clamps it.
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  TSize Size() const { return {Width(), Height()}; }
  // For Bounds(10, 0, 5, 5) X may be 10 to 14 but not 15, so rectangles that touch share no point
  // and an empty one contains none.
  bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

// 0x00BBGGRR, or a system colour: clSystemColor plus the system's colour index.
using TColor = std::int32_t;

// The top bit makes every system colour negative: clBtnFace is 0xFF00000F, or -16777201.
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
// This value and clDefault lie above 0xFFFFFF, so no result of RGBColor can equal them.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

constexpr TColor RGBColor(int r, int g, int b) {
  // Each part is cut to its low byte, not clamped: 256 becomes 0. RGBColor(255, 128, 0) is
  // 0x0080FF.
  return static_cast<TColor>((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
}

// Keys and mouse buttons held during an input event.
using TShiftState = std::uint16_t;
// One bit each, so states combine with |: ssShift | ssLeft is 0x09.
enum : TShiftState {
  ssShift = 0x01,
  ssAlt = 0x02,
  ssCtrl = 0x04,
  ssLeft = 0x08,
  ssRight = 0x10,
  ssMiddle = 0x20,
  ssDouble = 0x40,
};

// Plain numbers from 0, not bits for a TShiftState: mbRight is 1, the value of ssShift.
enum TMouseButton { mbLeft, mbRight, mbMiddle };

} // namespace classlib
