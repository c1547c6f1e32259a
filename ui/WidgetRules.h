// Arithmetic of the classic main window's widgets: the seek bar with its
// time scale, the volume bar, the digit displays, the caption title, the
// picture button's cell row and the branded border's hit test, tint, cells
// and touch-ups. Portable.
#pragma once

#include "Types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- seek bar (times in 100-ns units)

// The thumb's column: 0 for a max of 0 or less.
int SeekThumbX(std::int64_t position, std::int64_t max, int clientWidth, int margin);
// The position under a pixel column, clamped to 0 ... max; none when the
// track has no width.
std::optional<std::int64_t> SeekPositionFromX(int x, int clientLeft, int clientWidth, int margin, std::int64_t max);

// The step between two labels of the scale: room for trackWidth /
// (labelWidth + 15) labels, at least a second, raised onto the ladder 1 s,
// 5 s, ... 18,000 s.
std::int64_t ScaleStep(std::int64_t max, int trackWidth, int labelWidth);

struct TScaleLabel {
  int X;             // the label's tick
  std::int64_t Time; // the label's time
  friend bool operator==(const TScaleLabel&, const TScaleLabel&) = default;
};
struct TSeekScale {
  std::vector<TScaleLabel> Labels;
  std::vector<int> Dots; // columns of the minor dots
};
// The labels and dots of a track that starts at trackLeft (client left +
// margin); empty for a max of 0 or less.
TSeekScale SeekScale(std::int64_t max, int trackLeft, int trackWidth, int labelWidth);
// A label's text; its form follows max: "%d:%.2d:%.2d" from one hour on,
// "%.2d:%.2d" from ten minutes on, else "%d:%.2d".
std::string ScaleLabel(std::int64_t time, std::int64_t max);
// A mark's column: the centre of its 9-pixel picture.
int MarkX(std::int64_t mark, std::int64_t max, int trackWidth, int margin);

// ---- volume bar

int VolumeThumbX(int position, int max, int clientWidth, int margin);
std::optional<int> VolumePositionFromX(int x, int clientLeft, int clientWidth, int margin, int max);

// ---- digit displays: where each character is drawn and from which cell

struct TGlyph {
  int X;     // left edge in the display
  int CellX; // left edge of the cell, from the strip's origin
  int Width;
  friend bool operator==(const TGlyph&, const TGlyph&) = default;
};
// The position display ("0:00:00/0:00:00"): 17 pixels high at y 2.
std::vector<TGlyph> PosBarGlyphs(std::string_view text);
// The clock: the first five characters, a text shorter than that is filled
// with blanks; 17 pixels high at y 2.
std::vector<TGlyph> TimeBarGlyphs(std::string_view text);
// The filled height of the processor meter.
int CPULoadFill(int height, int value);

// The title that fits in limit pixels: shortened from its end and followed
// by "..." when it does not fit; empty when not even one character does.
std::string ShortenTitle(const std::string& title, int limit, const std::function<int(std::string_view)>& textWidth);

// The picture button's row in its column: 0 normal, 1 mouse over, 2
// unusable, 3 to 5 the same down or pressed.
int HoverButtonRow(bool hover, bool active, bool down, bool pressed);

// ---- branded border

// The answers of the system's non-client hit test.
enum THitArea : int {
  haClient = 1, haLeft = 10, haRight = 11, haTop = 12, haTopLeft = 13, haTopRight = 14, haBottom = 15,
  haBottomLeft = 16, haBottomRight = 17,
};
// A point relative to the window's top-left in a window of w x h.
int BorderHitTest(int x, int y, int w, int h);
// The screen point of a hit-test message: two signed 16-bit values.
classlib::TPoint PointFromHitTestParam(std::uint32_t param);

// Pixels of a 32-bit picture: blue, green, red and a fourth byte per pixel,
// rows from the top.
struct TPixels {
  std::uint8_t* Data;
  int Width;
  int Height;
  int Stride; // bytes per row
  std::uint8_t* At(int x, int y) const { return Data + static_cast<std::ptrdiff_t>(y) * Stride + x * 4; }
};
// Every pixel takes the colour (0x00BBGGRR) at its grey level.
void TintPixels(const TPixels& pixels, classlib::TColor colour);

struct TBorderCell {
  classlib::TRect Source; // in the frame picture
  classlib::TRect Dest;   // in the window
};
// The cells of the frame's ring, from a bw x bh picture onto a w x h window.
std::vector<TBorderCell> BorderCells(int bw, int bh, int w, int h);
// The touch-up after a paint; match: the control panel is shown (29 x 52)
// or enabled (24 x 53) exactly when visual themes are active. Pictures of
// other sizes stay.
void TouchUpFrame(const TPixels& pixels, bool match);
