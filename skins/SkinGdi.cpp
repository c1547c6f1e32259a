/*
 * Paints 32-bit skin pictures, fills, frames and lines on a Windows device context, and turns
 * pixel regions into GDI regions. Text goes through a class-library canvas whose handle the
 * picture canvas shares, so both draw on the same surface. Brushes, pens and bitmaps are made for
 * a single call and released in it.
 */
#include "SkinGdi.h"

#include <algorithm>
#include <cstring>
#include <vector>

using classlib::TColor;
using classlib::TRect;

namespace {

BITMAPINFO Info(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  // A negative height tells GDI that the first row in memory is the top one.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

} // namespace

void TGdiImageCanvas::StretchCopy(const TRect& d, const TBitmap32& src, const TRect& s) {
  const std::int64_t dw = std::int64_t{d.Right} - d.Left, dh = std::int64_t{d.Bottom} - d.Top;
  const std::int64_t sw = std::int64_t{s.Right} - s.Left, sh = std::int64_t{s.Bottom} - s.Top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  // The part of the source inside the picture, and where it lands.
  const std::int64_t l = std::max<std::int64_t>(s.Left, 0), t = std::max<std::int64_t>(s.Top, 0);
  // Clipping the source shrinks the target in proportion: source 0..20 on a picture 10 wide, drawn
  // to 0..40, becomes 0..10 drawn to 0..20.
  const std::int64_t r = std::min<std::int64_t>(s.Right, src.Width()), b = std::min<std::int64_t>(s.Bottom, src.Height());
  if (l >= r || t >= b) return;
  const std::int64_t dl = d.Left + (l - s.Left) * dw / sw, dt = d.Top + (t - s.Top) * dh / sh;
  const std::int64_t dr = d.Left + (r - s.Left) * dw / sw, db = d.Top + (b - s.Top) * dh / sh;
  // Scaling down can round the remaining piece to nothing; the upper limits keep the casts below
  // in range.
  if (dr <= dl || db <= dt || dr - dl > INT32_MAX || db - dt > INT32_MAX) return;
  // Only the rows used, so the source's y origin is 0 whichever way rows run.
  BITMAPINFO bi = Info(src.Width(), static_cast<int>(b - t));
  // Drops or repeats whole pixels without blending, so no new colours appear. The mode stays set
  // on the context.
  SetStretchBltMode(dc_, COLORONCOLOR);
  StretchDIBits(dc_, static_cast<int>(dl), static_cast<int>(dt), static_cast<int>(dr - dl), static_cast<int>(db - dt),
                static_cast<int>(l), 0, static_cast<int>(r - l), static_cast<int>(b - t), src.Scanline(static_cast<int>(t)),
                &bi, DIB_RGB_COLORS, SRCCOPY);
}

void TGdiImageCanvas::TransparentCopy(int x, int y, const TBitmap32& src, TColor key) {
  if (src.Width() == 0 || src.Height() == 0) return;
  BITMAPINFO bi = Info(src.Width(), src.Height());
  void* bits = nullptr;
  // TransparentBlt reads from a device context, so the picture is first copied into a bitmap that
  // can be selected into one.
  HBITMAP bmp = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp) return;
  // A single copy relies on the rows lying one after another, top first, at four bytes a pixel,
  // the layout Info describes.
  std::memcpy(bits, src.Scanline(0), static_cast<std::size_t>(src.Width()) * src.Height() * 4);
  HDC mem = CreateCompatibleDC(dc_);
  HGDIOBJ old = SelectObject(mem, bmp);
  TransparentBlt(dc_, x, y, src.Width(), src.Height(), mem, 0, 0, src.Width(), src.Height(),
                 static_cast<UINT>(classlib::ColorToRGB(key)));
  // The bitmap has to be out of the context before it is deleted; GDI does not delete a selected
  // one. Its pixel memory goes with it.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
}

void TGdiImageCanvas::FillRect(const TRect& r, TColor color) {
  HBRUSH brush = CreateSolidBrush(classlib::ColorToRGB(color));
  // GDI leaves out the right and bottom edges: 10..20 paints ten pixels.
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  ::FillRect(dc_, &rc, brush);
  DeleteObject(brush);
}

void TGdiImageCanvas::FrameRect(const TRect& r, TColor color) {
  HBRUSH brush = CreateSolidBrush(classlib::ColorToRGB(color));
  // The border is one pixel wide and lies inside the rectangle.
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  ::FrameRect(dc_, &rc, brush);
  DeleteObject(brush);
}

void TGdiImageCanvas::Line(int x0, int y0, int x1, int y1, TColor color) {
  HPEN pen = CreatePen(PS_SOLID, 1, classlib::ColorToRGB(color));
  HGDIOBJ old = SelectObject(dc_, pen);
  MoveToEx(dc_, x0, y0, nullptr);
  // LineTo leaves out the end point: from (0, 0) to (5, 0) it paints x 0 to 4.
  LineTo(dc_, x1, y1);
  SelectObject(dc_, old);
  DeleteObject(pen);
}

void TGdiTextCanvas::SetFont(const std::string& name, int points, bool bold) {
  canvas_.Font.Name = name;
  canvas_.Font.SetSize(points);
  // Replaces the whole style set, so italic or underline from before is lost too.
  canvas_.Font.Style = bold ? classlib::fsBold : 0;
}

void TGdiTextCanvas::TextRect(const TRect& clip, int x, int y, std::string_view text, TColor color) {
  // A clear brush keeps what lies behind the letters. Brush and font colour stay changed on the
  // shared canvas.
  canvas_.Brush.Style = classlib::bsClear;
  canvas_.Font.Color = color;
  canvas_.TextRect(clip, x, y, text);
}

HRGN PixelRegionToHRGN(const TPixelRegion& region) {
  const auto runs = region.Runs();
  if (runs.empty()) return nullptr;
  // Header and rectangles share one block, as ExtCreateRegion expects: three runs take 32 + 3 * 16
  // = 80 bytes. The region keeps its own copy, so the block may go at return.
  std::vector<std::uint8_t> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* rd = reinterpret_cast<RGNDATA*>(data.data());
  rd->rdh.dwSize = sizeof(RGNDATAHEADER);
  rd->rdh.iType = RDH_RECTANGLES;
  rd->rdh.nCount = static_cast<DWORD>(runs.size());
  rd->rdh.rcBound = {0, 0, region.Width(), region.Height()};
  auto* rects = reinterpret_cast<RECT*>(rd->Buffer);
  for (std::size_t i = 0; i < runs.size(); ++i) rects[i] = {runs[i].Left, runs[i].Top, runs[i].Right, runs[i].Bottom};
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), rd);
}
