// Drawing: fonts, pens and brushes as plain descriptions, a canvas over a
// device context, and bitmaps with direct pixel access.
#pragma once

#include "Types.h"
#include "WinUtils.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace classlib {

// The RGB value of a colour with system colours resolved.
COLORREF ColorToRGB(TColor color);
// Pixels per logical inch of the screen.
int ScreenPixelsPerInch();

using TFontStyles = std::uint8_t;
enum : TFontStyles { fsBold = 0x01, fsItalic = 0x02, fsUnderline = 0x04, fsStrikeOut = 0x08 };

// A font description; canvases make the system font from it when they draw.
struct TFont {
  std::string Name = "Tahoma";
  // In pixels: a negative value is the character height, a positive one the
  // cell height.
  int Height = -11;
  TFontStyles Style = 0;
  TColor Color = clWindowText;
  std::uint8_t Charset = DEFAULT_CHARSET;

  // The height in points at the screen's resolution.
  int Size() const;
  void SetSize(int points);
  friend bool operator==(const TFont&, const TFont&) = default;
};
TFontHandle CreateFontHandle(const TFont& font);

enum TPenStyle { psSolid, psDash, psDot, psClear };
struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  friend bool operator==(const TPen&, const TPen&) = default;
};

enum TBrushStyle { bsSolid, bsClear };
struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

class TBitmap;

// Draws on a device context it does not own with the pen, brush and font of
// its fields. The system objects are made and selected when a call needs
// them, and deselected when the canvas lets go of the context.
class TCanvas {
public:
  TCanvas() = default;
  explicit TCanvas(HDC dc) { SetHandle(dc); }
  ~TCanvas() { SetHandle(nullptr); }
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  HDC Handle() const { return dc_; }
  void SetHandle(HDC dc);

  TPen Pen;
  TBrush Brush;
  TFont Font;

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Outlined with the pen and filled with the brush.
  void Rectangle(const TRect& r);
  void FillRect(const TRect& r);
  // A one-pixel frame in the brush's colour.
  void FrameRect(const TRect& r);
  // Text in the font's colour on the brush's colour (nothing behind the text
  // with a clear brush). Texts are screen texts (UTF-8).
  void TextOut(int x, int y, std::string_view text);
  void TextRect(const TRect& clip, int x, int y, std::string_view text);
  TSize TextExtent(std::string_view text);
  int TextWidth(std::string_view text) { return TextExtent(text).cx; }
  int TextHeight(std::string_view text) { return TextExtent(text).cy; }
  // The bitmap at (x, y); a transparent bitmap leaves the pixels of its
  // transparent colour out.
  void Draw(int x, int y, const TBitmap& bitmap);
  void StretchDraw(const TRect& dest, const TBitmap& bitmap);
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

private:
  HDC Require() const;
  void RealizePen();
  void RealizeBrush();
  void RealizeFont();
  void PrepareText();

  HDC dc_ = nullptr;
  HGDIOBJ oldPen_ = nullptr;
  HGDIOBJ oldBrush_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
  TPenHandle pen_;
  TBrushHandle brush_;
  TFontHandle font_;
  TPen penMade_;
  TBrush brushMade_;
  TFont fontMade_;
  bool brushSelected_ = false;
};

enum TPixelFormat { pf24bit, pf32bit };

// A picture in memory over a top-down DIB section, 24 or 32 bits per pixel.
class TBitmap {
public:
  TBitmap() = default;
  TBitmap(int width, int height, TPixelFormat format = pf32bit);
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return !dib_; }
  TPixelFormat PixelFormat() const { return format_; }
  // Changing the size or the format starts a black picture.
  void SetPixelFormat(TPixelFormat format);
  void SetSize(int width, int height);

  // The pixels of a row counted from the top: blue, green, red (and a fourth
  // byte with pf32bit). Raises std::out_of_range for a row outside the picture.
  std::uint8_t* ScanLine(int row);
  const std::uint8_t* ScanLine(int row) const;
  int BytesPerLine() const;

  TCanvas& Canvas();
  HBITMAP Handle() const { return dib_.get(); }
  // A memory context with the picture selected.
  HDC DC() const;

  bool Transparent = false;
  // The colour Draw leaves out of a transparent bitmap; clDefault takes the
  // colour of the bottom-left pixel.
  TColor TransparentColor = clDefault;
  TColor TransparentColorValue() const;

private:
  void Recreate(int width, int height, TPixelFormat format);

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = pf32bit;
  TBitmapHandle dib_;
  std::uint8_t* bits_ = nullptr;
  mutable TMemoryDC dc_;
  mutable HGDIOBJ oldBitmap_ = nullptr;
  TCanvas canvas_;
};

} // namespace classlib
