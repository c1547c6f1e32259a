/*
 * Computes where the main window's widgets draw and what a mouse position means, without drawing
 * or keeping state. Values become pixel columns and columns become values again, and the two
 * directions must use the same margin to agree. The seek functions share MulDiv and ClampToInt, so
 * huge durations saturate instead of wrapping. The border functions work on picture cells and raw
 * pixels; TintPixels and TouchUpFrame change the caller's pixels in place.
 */
#include "WidgetRules.h"

#include "NiceLogic.h"
#include "SysUtils.h"

#include <algorithm>

using classlib::TPoint;
using classlib::TRect;

namespace {
using Wide = __int128; // absurd durations times pixels stay exact

// a * b / c, truncated toward zero, for c != 0.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  // The 128-bit product of two 64-bit factors cannot overflow; the quotient can, as INT64_MIN * 1
  // / -1 does, and is then held at the limit.
  const Wide r = static_cast<Wide>(a) * b / c;
  if (r > INT64_MAX) return INT64_MAX;
  if (r < INT64_MIN) return INT64_MIN;
  return static_cast<std::int64_t>(r);
}

int ClampToInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }
} // namespace

// With a width of 220 and a margin of 10 the track is 200 pixels, so position 30 of 120 gives 10 +
// 50 = 60.
int SeekThumbX(std::int64_t position, std::int64_t max, int clientWidth, int margin) {
  if (max <= 0) return 0;
  return ClampToInt(margin + MulDiv(position, clientWidth - 2 * margin, max));
}

// The reverse of SeekThumbX: with clientLeft 5, column 65 lies 50 pixels into a 200-pixel track,
// which is 30 of 120. Columns in the margins clamp to the ends.
std::optional<std::int64_t> SeekPositionFromX(int x, int clientLeft, int clientWidth, int margin, std::int64_t max) {
  const std::int64_t track = clientWidth - 2 * margin;
  if (track == 0) return std::nullopt;
  // std::clamp needs its upper bound not below the lower, hence 0 for a negative max.
  return std::clamp<std::int64_t>(MulDiv(static_cast<std::int64_t>(x) - clientLeft - margin, max, track), 0,
                                  std::max<std::int64_t>(max, 0));
}

// The 15 is the gap kept beside a label: 600 pixels and labels of 45 leave room for 10.
std::int64_t ScaleStep(std::int64_t max, int trackWidth, int labelWidth) {
  return nicelogic::TimeStep(max, trackWidth / (labelWidth + 15));
}

TSeekScale SeekScale(std::int64_t max, int trackLeft, int trackWidth, int labelWidth) {
  TSeekScale scale;
  if (max <= 0) return scale;
  const std::int64_t step = ScaleStep(max, trackWidth, labelWidth);
  if (step <= 0) return scale;
  // One label per step, with four dots dividing the way to the next. For max 100 and step 30 the
  // labels stand at 0, 30, 60 and 90; after 90 the dot at 96 stays and those from 102 on are
  // dropped.
  for (std::int64_t k = 0; k <= max / step; ++k) {
    for (int i = 1; i <= 4; ++i) {
      const Wide t = static_cast<Wide>(k) * step + step * i / 5;
      if (t < max) scale.Dots.push_back(ClampToInt(trackLeft + MulDiv(trackWidth, static_cast<std::int64_t>(t), max)));
    }
    scale.Labels.push_back({ClampToInt(trackLeft + static_cast<std::int64_t>(static_cast<Wide>(k) * trackWidth * step / max)),
                            k * step});
  }
  return scale;
}

std::string ScaleLabel(std::int64_t time, std::int64_t max) { return nicelogic::FormatTime(time, max); }

// Takes the track width with the margins already removed, unlike SeekThumbX.
int MarkX(std::int64_t mark, std::int64_t max, int trackWidth, int margin) {
  return max <= 0 ? margin : ClampToInt(margin + MulDiv(mark, trackWidth, max));
}

// Plain int arithmetic: track width times position must fit in an int.
int VolumeThumbX(int position, int max, int clientWidth, int margin) {
  return max <= 0 ? 0 : margin + (clientWidth - 2 * margin) * position / max;
}

std::optional<int> VolumePositionFromX(int x, int clientLeft, int clientWidth, int margin, int max) {
  const std::optional<std::int64_t> p = SeekPositionFromX(x, clientLeft, clientWidth, margin, max);
  if (!p) return std::nullopt;
  // The cast loses nothing, as the value was clamped to 0 ... max and max is an int.
  return static_cast<int>(*p);
}

// Characters follow one another with a pixel between them. In "0:00:00/0:00:00" the first digit
// stands at 4, the colon at 12 and the separator at 51. The extra spacing depends on the separator
// being at index 7. Unlisted characters take the cell of 0.
std::vector<TGlyph> PosBarGlyphs(std::string_view text) {
  std::vector<TGlyph> glyphs;
  int x = 4;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    int advance = 7, offset = 0;
    bool drawn = true;
    if (c == ' ') {
      advance = 2;
      drawn = false;
    } else if (c >= '0' && c <= '9') {
      offset = 8 * (c - '0');
    } else if (c == ':') {
      advance = 2;
      offset = 80;
    } else if (c == '/') {
      advance = 4;
      offset = 83;
    } else if (c == '\\') {
      advance = 4;
      offset = 88;
    }
    if (i == 7) ++x; // the separator stands a pixel apart on both sides
    if (drawn) glyphs.push_back({x, offset + 1, advance});
    x += advance + 1 + (i == 7 ? 1 : 0);
  }
  return glyphs;
}

// Columns are fixed here, so a blank leaves a gap and shifts nothing. In "12:34" the 1 goes to
// column 5 from cell 10.
std::vector<TGlyph> TimeBarGlyphs(std::string_view text) {
  static constexpr int columns[] = {5, 15, 25, 29, 39};
  std::vector<TGlyph> glyphs;
  for (std::size_t i = 0; i < std::size(columns); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (c == ' ') continue;
    if (c == ':') glyphs.push_back({columns[i], 90 + 1, 2});
    else glyphs.push_back({columns[i], 9 * (c >= '0' && c <= '9' ? c - '0' : 0) + 1, 8});
  }
  return glyphs;
}

int CPULoadFill(int height, int value) { return (height - 1) * value / 100; }

// The dots are measured with the text on every pass, so the result fits with them included.
std::string ShortenTitle(const std::string& title, int limit, const std::function<int(std::string_view)>& textWidth) {
  if (textWidth(title) <= limit) return title;
  std::string text = title;
  while (!text.empty() && textWidth(text + "...") > limit) classlib::PopLastCharacter(text);
  return text.empty() ? text : text + "...";
}

// Unusable outranks hover: an inactive button gives 2, or 5 when down. Hovered and pressed gives 3
// + 1 = 4.
int HoverButtonRow(bool hover, bool active, bool down, bool pressed) {
  return 3 * (down || pressed ? 1 : 0) + (active ? (hover ? 1 : 0) : 2);
}

// Later tests override earlier ones, so corners win over edges. A corner reaches 15 pixels along
// the 5-pixel edge strip: 10, 2 is top left, while 10, 10 is still client area.
int BorderHitTest(int x, int y, int w, int h) {
  int area = haClient;
  if (x < 5) area = haLeft;
  if (y < 5) area = haTop;
  if (x > w - 6) area = haRight;
  if (y > h - 6) area = haBottom;
  if (area == haClient) return area;
  if (x < 15 && y < 15) area = haTopLeft;
  if (x > w - 16 && y < 15) area = haTopRight;
  if (x < 15 && y > h - 16) area = haBottomLeft;
  if (x > w - 16 && y > h - 16) area = haBottomRight;
  return area;
}

// The signed casts keep points left of or above the primary monitor: 0x0064FFF6 is -10, 100.
TPoint PointFromHitTestParam(std::uint32_t param) {
  return {static_cast<std::int16_t>(param & 0xFFFF), static_cast<std::int16_t>(param >> 16 & 0xFFFF)};
}

// Black stays black and white takes the full colour; a red part of 200 at grey 128 becomes 100.
// The fourth byte becomes 0. A second tint would start from the tinted pixels, so it needs a fresh
// picture.
void TintPixels(const TPixels& pixels, classlib::TColor colour) {
  const int r = colour & 0xFF, g = colour >> 8 & 0xFF, b = colour >> 16 & 0xFF;
  std::uint8_t ramp[256][4];
  for (int i = 0; i < 256; ++i) {
    ramp[i][0] = static_cast<std::uint8_t>(b * i / 255);
    ramp[i][1] = static_cast<std::uint8_t>(g * i / 255);
    ramp[i][2] = static_cast<std::uint8_t>(r * i / 255);
    ramp[i][3] = 0;
  }
  for (int y = 0; y < pixels.Height; ++y)
    for (int x = 0; x < pixels.Width; ++x) {
      std::uint8_t* p = pixels.At(x, y);
      const int grey = (p[0] + p[1] + p[2]) / 3;
      std::copy_n(ramp[grey], 4, p);
    }
}

// Gives ten cells. Corners keep their size and the rest stretches, except that the rows from 5 to
// 24 keep their height. The grid lines stay in order from 10 x 29 pixels up, for picture and
// window alike.
std::vector<TBorderCell> BorderCells(int bw, int bh, int w, int h) {
  const int sx[] = {0, 5, bw - 5, bw}, sy[] = {0, 5, 24, bh - 5, bh};
  const int dx[] = {0, 5, w - 5, w}, dy[] = {0, 5, 24, h - 5, h};
  std::vector<TBorderCell> cells;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col) {
      if (row != 0 && row != 3 && col != 0 && col != 2) continue; // the middle is the inset panel's
      cells.push_back({{sx[col], sy[row], sx[col + 1], sy[row + 1]}, {dx[col], dy[row], dx[col + 1], dy[row + 1]}});
    }
  return cells;
}

void TouchUpFrame(const TPixels& pixels, bool match) {
  const int bw = pixels.Width, bh = pixels.Height;
  auto copy = [&](int toX, int toY, int fromX, int fromY) { std::copy_n(pixels.At(fromX, fromY), 4, pixels.At(toX, toY)); };
  if (bw == 29 && bh == 52) {
    for (int y = 3; y <= 23; ++y) {
      if (match) {
        copy(3, y, 4, y);
        copy(bw - 4, y, bw - 5, y);
      } else {
        std::fill_n(pixels.At(3, y), 4, 0);
        std::fill_n(pixels.At(bw - 4, y), 4, 0);
      }
    }
  } else if (bw == 24 && bh == 53) {
    if (match) {
      for (int y = 5; y <= 23; ++y) {
        copy(4, y, 5, y);
        copy(bw - 5, y, bw - 6, y);
      }
      for (int x = 4; x <= bw - 5; ++x) copy(x, 4, x, 3);
      // Must follow the loop above, since row 4 has just been replaced from row 3.
      for (int x = 1; x <= bw - 2; ++x) {
        copy(x, 1, x, 4);
        copy(x, 2, x, 4);
      }
    } else {
      for (int y = 5; y <= 23; ++y) {
        copy(4, y, 4, y + 20);
        copy(bw - 5, y, bw - 5, y + 20);
      }
      // The pixel at 4, 21 was itself just copied from row 41, so this loop has to come after the
      // column loop.
      for (int x = 4; x <= bw - 5; ++x) copy(x, 4, 4, 21);
      for (int x = 1; x <= bw - 2; ++x) {
        copy(x, 1, x, bh - 2);
        copy(x, 2, x, bh - 3);
      }
    }
  }
}
