/*
 * Draws shapes, text and bitmaps through GDI, with pens, brushes and fonts made only when a
 * drawing call needs them. Callers change the Pen, Brush and Font values freely; the Realize
 * methods compare them with the values last used and replace the GDI object only on a difference.
 * A bitmap keeps its pixels in a DIB section and creates a memory DC on first use, which its own
 * canvas then draws on.
 */
#include "Graphics.h"

#include "Utf8.h"

#include <algorithm>
#include <stdexcept>

namespace classlib {

COLORREF ColorToRGB(TColor color) {
  // Negative values stand for system colours, with the index in the low byte: 0x8000000F is
  // negative as a 32-bit int and gives GetSysColor(15).
  if (color < 0) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color) & 0xFFFFFF;
}

int ScreenPixelsPerInch() {
  static const int ppi = [] {
    TWindowDC screen;
    return screen.Handle() ? GetDeviceCaps(screen.Handle(), LOGPIXELSY) : 96;
  }();
  return ppi;
}

int TFont::Size() const { return -MulDiv(Height, 72, ScreenPixelsPerInch()); }

// A negative height asks GDI for character height without internal leading. At 96 pixels per inch
// 9 points give -12, and Size turns -12 back into 9.
void TFont::SetSize(int points) { Height = -MulDiv(points, ScreenPixelsPerInch(), 72); }

TFontHandle CreateFontHandle(const TFont& font) {
  LOGFONTA lf{};
  lf.lfHeight = font.Height;
  lf.lfWeight = font.Style & fsBold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.Style & fsItalic ? 1 : 0;
  lf.lfUnderline = font.Style & fsUnderline ? 1 : 0;
  lf.lfStrikeOut = font.Style & fsStrikeOut ? 1 : 0;
  lf.lfCharSet = font.Charset;
  lf.lfQuality = DEFAULT_QUALITY;
  // copy writes no terminator; stopping one short of the zeroed array leaves the last zero in
  // place for names that are too long.
  font.Name.copy(lf.lfFaceName, LF_FACESIZE - 1);
  return TFontHandle(CreateFontIndirectA(&lf));
}

// ---- TCanvas

void TCanvas::SetHandle(HDC dc) {
  // The old DC must still be valid here, since its own objects are selected back before ours are
  // dropped: GDI cannot properly delete an object that is still selected. Passing the current DC
  // again changes nothing and keeps the tools made for it.
  if (dc_ == dc) return;
  if (dc_) {
    if (oldPen_) SelectObject(dc_, oldPen_);
    if (oldBrush_) SelectObject(dc_, oldBrush_);
    if (oldFont_) SelectObject(dc_, oldFont_);
  }
  oldPen_ = oldBrush_ = oldFont_ = nullptr;
  pen_.reset();
  brush_.reset();
  font_.reset();
  brushSelected_ = false;
  dc_ = dc;
}

HDC TCanvas::Require() const {
  if (!dc_) throw std::logic_error("Canvas does not allow drawing");
  return dc_;
}

namespace {
// Selects object, keeping the first object it replaced for the release.
void SelectKeepingFirst(HDC dc, HGDIOBJ object, HGDIOBJ& first) {
  HGDIOBJ previous = SelectObject(dc, object);
  // Later calls replace objects the canvas made itself, so only the first one belongs to the DC.
  if (!first) first = previous;
}
} // namespace

void TCanvas::RealizePen() {
  Require();
  if (pen_ && Pen == penMade_) return;
  static constexpr int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_NULL};
  TPenHandle pen(CreatePen(styles[Pen.Style], Pen.Width, ColorToRGB(Pen.Color)));
  SelectKeepingFirst(dc_, pen.get(), oldPen_);
  // The old pen is deleted by this assignment, after the new one has taken its place in the DC.
  pen_ = std::move(pen);
  penMade_ = Pen;
}

void TCanvas::RealizeBrush() {
  Require();
  // A clear brush leaves brush_ empty although NULL_BRUSH is selected, so a flag and not the
  // handle tells whether the work is done.
  if (brushSelected_ && Brush == brushMade_) return;
  TBrushHandle brush;
  if (Brush.Style == bsSolid) brush.reset(CreateSolidBrush(ColorToRGB(Brush.Color)));
  SelectKeepingFirst(dc_, brush ? brush.get() : GetStockObject(NULL_BRUSH), oldBrush_);
  brush_ = std::move(brush);
  brushMade_ = Brush;
  brushSelected_ = true;
}

void TCanvas::RealizeFont() {
  Require();
  if (font_ && Font == fontMade_) return;
  TFontHandle font = CreateFontHandle(Font);
  SelectKeepingFirst(dc_, font.get(), oldFont_);
  font_ = std::move(font);
  fontMade_ = Font;
}

void TCanvas::PrepareText() {
  RealizeFont();
  SetTextColor(dc_, ColorToRGB(Font.Color));
  if (Brush.Style == bsClear) {
    SetBkMode(dc_, TRANSPARENT);
  } else {
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, ColorToRGB(Brush.Color));
  }
}

void TCanvas::MoveTo(int x, int y) { MoveToEx(Require(), x, y, nullptr); }

void TCanvas::LineTo(int x, int y) {
  RealizePen();
  ::LineTo(dc_, x, y);
}

void TCanvas::Rectangle(const TRect& r) {
  RealizePen();
  RealizeBrush();
  ::Rectangle(dc_, r.Left, r.Top, r.Right, r.Bottom);
}

void TCanvas::FillRect(const TRect& r) {
  RealizeBrush();
  if (!brush_) return;
  const RECT rc = ToRECT(r);
  ::FillRect(dc_, &rc, brush_.get());
}

void TCanvas::FrameRect(const TRect& r) {
  RealizeBrush();
  if (!brush_) return;
  const RECT rc = ToRECT(r);
  ::FrameRect(dc_, &rc, brush_.get());
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  PrepareText();
  const std::wstring wide = Utf8ToWide(text);
  ::TextOutW(dc_, x, y, wide.data(), static_cast<int>(wide.size()));
}

void TCanvas::TextRect(const TRect& clip, int x, int y, std::string_view text) {
  PrepareText();
  const RECT rc = ToRECT(clip);
  // With a solid brush the whole clip rectangle is filled with the brush colour, not just the area
  // behind the letters.
  const UINT options = ETO_CLIPPED | (Brush.Style == bsClear ? 0 : ETO_OPAQUE);
  const std::wstring wide = Utf8ToWide(text);
  ::ExtTextOutW(dc_, x, y, options, &rc, wide.data(), static_cast<UINT>(wide.size()), nullptr);
}

TSize TCanvas::TextExtent(std::string_view text) {
  RealizeFont();
  SIZE size{};
  const std::wstring wide = Utf8ToWide(text);
  GetTextExtentPoint32W(dc_, wide.data(), static_cast<int>(wide.size()), &size);
  return {size.cx, size.cy};
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  StretchDraw(Bounds(x, y, bitmap.Width(), bitmap.Height()), bitmap);
}

void TCanvas::StretchDraw(const TRect& dest, const TBitmap& bitmap) {
  Require();
  if (bitmap.Empty()) return;
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  if (bitmap.Transparent) {
    ::TransparentBlt(dc_, dest.Left, dest.Top, dest.Width(), dest.Height(), bitmap.DC(), 0, 0, w, h,
                     ColorToRGB(bitmap.TransparentColorValue()));
  } else if (dest.Width() == w && dest.Height() == h) {
    ::BitBlt(dc_, dest.Left, dest.Top, w, h, bitmap.DC(), 0, 0, SRCCOPY);
  } else {
    SetStretchBltMode(dc_, COLORONCOLOR);
    ::StretchBlt(dc_, dest.Left, dest.Top, dest.Width(), dest.Height(), bitmap.DC(), 0, 0, w, h, SRCCOPY);
  }
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
  Require();
  SetStretchBltMode(dc_, COLORONCOLOR);
  ::StretchBlt(dc_, dest.Left, dest.Top, dest.Width(), dest.Height(), source.Require(), sourceRect.Left,
               sourceRect.Top, sourceRect.Width(), sourceRect.Height(), SRCCOPY);
}

TColor TCanvas::Pixel(int x, int y) const { return static_cast<TColor>(GetPixel(Require(), x, y)); }

void TCanvas::SetPixel(int x, int y, TColor color) { ::SetPixel(Require(), x, y, ColorToRGB(color)); }

// ---- TBitmap

TBitmap::TBitmap(int width, int height, TPixelFormat format) { Recreate(width, height, format); }

// The canvas lets go first, while the DC it uses still exists; then the DIB is deselected so that
// it can be deleted.
TBitmap::~TBitmap() {
  canvas_.SetHandle(nullptr);
  if (dc_ && oldBitmap_) SelectObject(dc_.get(), oldBitmap_);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format != format_) Recreate(width_, height_, format);
}

void TBitmap::SetSize(int width, int height) {
  if (width != width_ || height != height_) Recreate(width, height, format_);
}

// Starts a new pixel buffer without carrying the old picture over. An existing DC is kept and gets
// the new DIB, so a canvas on it stays attached. A zero or negative size leaves an empty bitmap
// without a DIB.
void TBitmap::Recreate(int width, int height, TPixelFormat format) {
  if (dc_ && oldBitmap_) SelectObject(dc_.get(), oldBitmap_);
  oldBitmap_ = nullptr;
  dib_.reset();
  bits_ = nullptr;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  format_ = format;
  if (width_ == 0 || height_ == 0) return;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width_;
  // A negative height makes the DIB top-down, so row 0 is first in memory, as ScanLine expects.
  info.bmiHeader.biHeight = -height_;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = format_ == pf32bit ? 32 : 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dib_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib_) {
    // The size is cleared before the error is raised, so the object is left as a consistent empty
    // bitmap.
    width_ = height_ = 0;
    RaiseLastOSError("CreateDIBSection");
  }
  bits_ = static_cast<std::uint8_t*>(bits);
  if (dc_) oldBitmap_ = SelectObject(dc_.get(), dib_.get());
}

// Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 gives 4
// units, so 16 bytes for 15 bytes of pixels.
int TBitmap::BytesPerLine() const { return ((width_ * (format_ == pf32bit ? 32 : 24) + 31) / 32) * 4; }

std::uint8_t* TBitmap::ScanLine(int row) {
  return const_cast<std::uint8_t*>(static_cast<const TBitmap*>(this)->ScanLine(row));
}

const std::uint8_t* TBitmap::ScanLine(int row) const {
  if (row < 0 || row >= height_) throw std::out_of_range("Scan line index out of range");
  // GDI may batch drawing calls, so they are finished before the pixels are accessed directly.
  GdiFlush();
  return bits_ + static_cast<std::size_t>(row) * BytesPerLine();
}

HDC TBitmap::DC() const {
  if (!dc_) {
    dc_.reset(CreateCompatibleDC(nullptr));
    if (!dc_) RaiseLastOSError("CreateCompatibleDC");
    if (dib_) oldBitmap_ = SelectObject(dc_.get(), dib_.get());
  }
  return dc_.get();
}

TCanvas& TBitmap::Canvas() {
  canvas_.SetHandle(DC());
  return canvas_;
}

TColor TBitmap::TransparentColorValue() const {
  if (TransparentColor != clDefault || Empty()) return TransparentColor;
  // By default the bottom-left pixel gives the transparent colour. Bytes lie in the order blue,
  // green, red, so 10, 20, 30 becomes red 30, green 20, blue 10.
  const std::uint8_t* p = ScanLine(height_ - 1);
  return RGBColor(p[2], p[1], p[0]);
}

} // namespace classlib
