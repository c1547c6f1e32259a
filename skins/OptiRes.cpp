/*
 * Reads a skin's interface.xml from a stream pack, loads the pictures its IMAGE elements name, and
 * answers look-ups by id for areas and fonts, which are then painted on a canvas. Load has to come
 * before the look-ups. Images point into the XML tree, and areas and fonts point at the bitmaps
 * inside the images, so they hold good only until Clear or the next Load. AreaBitmap gives a copy
 * that outlives them.
 */
#include "OptiRes.h"

#include <algorithm>

#include "NiceUtil.h"
#include "SysUtils.h"

using classlib::SameText;
using classlib::TPoint;
using classlib::TRect;

// The far edges are worked out from the unclipped corner, so cutting off the left side shortens
// the rectangle: left -5 and width 20 in a picture 100 wide give 0..15. A rectangle wholly outside
// collapses to no width: left 120 gives 100..100.
TRect ClipToPicture(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, int pictureWidth,
                    int pictureHeight) {
  const std::int64_t l = std::clamp<std::int64_t>(left, 0, pictureWidth);
  const std::int64_t t = std::clamp<std::int64_t>(top, 0, pictureHeight);
  const std::int64_t r = std::clamp<std::int64_t>(left + std::max<std::int64_t>(width, 0), l, pictureWidth);
  const std::int64_t b = std::clamp<std::int64_t>(top + std::max<std::int64_t>(height, 0), t, pictureHeight);
  return {static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b)};
}

// ---- images

void TOptiImage::Load(const TXMLNode& element, classlib::TStream& stream) {
  Bitmap = ReadBitmap32(stream);
  Element = &element;
  Id = element.GetAttr("id");
}

void TOptiImage::GetArea(std::string_view id, TOptiArea& area) const {
  if (!Element) return;
  for (const auto& child : Element->Children()) {
    // Of several areas with one id the first wins, whereas FindImage takes the last image.
    if (!SameText(child->Name, "AREA") || !SameText(child->GetAttr("id"), id)) continue;
    const TIntPair pos = StrToPair(child->GetAttr("pos"), 0, 0);
    const TIntPair size = StrToPair(child->GetAttr("size"), 0, 0);
    area.Bitmap = &Bitmap;
    area.Rect = ClipToPicture(pos.X, pos.Y, size.X, size.Y, Bitmap.Width(), Bitmap.Height());
    return;
  }
}

// ---- fonts

void TOptiFont::Load(const TXMLNode& element, const TOptiArea& area) {
  Chars = element.GetAttr("chars");
  Strip = area;
  MeasureGlyphs();
}

// The strip's bottom row works as a ruler. With Chars "AB", a strip starting at x 10 and a bottom
// row of three red, two blue and then other pixels, A gets offset 0 and source 10..13, B offset 3
// and source 13..15.
void TOptiFont::MeasureGlyphs() {
  // Characters that get no run keep width 0, which DrawGlyphs passes over.
  glyphs_ = {};
  if (Strip.Empty()) return;
  const TRect& s = Strip.Rect;
  const int y = s.Bottom - 1;
  const TBitmap32& bmp = *Strip.Bitmap;
  std::uint32_t colour = bmp.Pixel(s.Left, y);
  std::int64_t x = 0;
  for (unsigned char c : Chars) {
    // A run never reaches past the picture's right edge.
    if (s.Left + x >= bmp.Width()) break;
    int width = 1;
    while (s.Left + x + width < bmp.Width() && SameRGB(bmp.Pixel(static_cast<int>(s.Left + x + width), y), colour))
      ++width;
    // A character listed twice in Chars keeps its later run.
    TGlyph& g = glyphs_[c];
    g.Offset = static_cast<int>(x);
    g.Width = width;
    // Stops one row short, so the ruler row is not part of the glyph.
    g.Source = {static_cast<int>(s.Left + x), s.Top, static_cast<int>(s.Left + x + width), s.Bottom - 1};
    colour = bmp.Pixel(static_cast<int>(s.Left + x + width), y);
    x += width;
  }
}

// Only the height is scaled: each glyph advances x by its measured width, and rect.Right is not
// consulted.
void TOptiFont::DrawGlyphs(std::string_view text, TImageCanvas& canvas, const TRect& rect) const {
  if (!Strip.Bitmap) return;
  std::int64_t x = rect.Left;
  for (unsigned char c : text) {
    const TGlyph& g = glyphs_[c];
    if (g.Width <= 0) continue;
    // Tested before the sum, so the glyph's right edge still fits an int.
    if (x > INT32_MAX - g.Width) break;
    canvas.StretchCopy({static_cast<int>(x), rect.Top, static_cast<int>(x + g.Width), rect.Bottom}, *Strip.Bitmap,
                       g.Source);
    x += g.Width;
  }
}

// ---- the resource

void TOptiResource::Load(TStreamPack& pack) {
  Clear();
  auto stream = pack.GetStream("interface.xml");
  if (!stream) throw classlib::EStreamError("interface.xml is missing");
  if (!Xml.LoadFromStream(*stream, OptiMaxXMLDepth) || !Xml.Root)
    throw classlib::EStreamError("interface.xml has no root element");
  stream.reset();
  LoadImages(pack);
}

void TOptiResource::LoadImages(TStreamPack& pack) {
  if (!Xml.Root) return;
  for (const auto& child : Xml.Root->Children()) {
    if (!SameText(child->Name, "IMAGE")) continue;
    const std::string file = child->GetAttr("file");
    auto stream = pack.GetStream(file);
    if (!stream) throw classlib::EFOpenError("Cannot open skin picture \"" + file + "\"");
    // Held by pointer, so the bitmap addresses given out in areas stay put while Images grows. It
    // joins the list only once Load has succeeded.
    auto image = std::make_unique<TOptiImage>();
    image->Load(*child, *stream);
    Images.push_back(std::move(image));
  }
}

TOptiImage* TOptiResource::FindImage(std::string_view id) const {
  for (auto it = Images.rbegin(); it != Images.rend(); ++it)
    if (SameText((*it)->Id, id)) return it->get();
  return nullptr;
}

void TOptiResource::GetArea(std::string_view name, TOptiArea& area) const {
  // Splits at the first dot: "main.play.hot" asks image "main" for area "play.hot".
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return;
  if (const TOptiImage* image = FindImage(name.substr(0, dot))) image->GetArea(name.substr(dot + 1), area);
}

std::unique_ptr<TOptiFont> TOptiResource::GetFont(std::string_view id) const {
  if (!Xml.Root) return nullptr;
  for (const auto& child : Xml.Root->Children()) {
    if (!SameText(child->Name, "FONT") || !SameText(child->GetAttr("id"), id)) continue;
    TOptiArea area;
    // An unknown picture name leaves the area empty; the font is still returned, but it has no
    // glyphs and draws nothing.
    GetArea(child->GetAttr("img"), area);
    auto font = std::make_unique<TOptiFont>();
    font->Load(*child, area);
    return font;
  }
  return nullptr;
}

void TOptiResource::Clear() {
  // Images go before the tree because their Element pointers lead into it.
  Images.clear();
  Xml.Clear();
}

// ---- drawing

void DrawArea(const TOptiArea& area, TImageCanvas& canvas, TPoint at) {
  if (area.Empty()) return;
  // Summed in 64 bits; an area whose far edge would not fit an int is not drawn at all.
  const std::int64_t r = std::int64_t{at.X} + area.Width(), b = std::int64_t{at.Y} + area.Height();
  if (r > INT32_MAX || b > INT32_MAX) return;
  canvas.StretchCopy({at.X, at.Y, static_cast<int>(r), static_cast<int>(b)}, *area.Bitmap, area.Rect);
}

void DrawSplitArea(const TOptiArea& area, TImageCanvas& canvas, const TRect& dest, TPoint split) {
  if (area.Empty()) return;
  // Both are at least 1 after the check above, which keeps the clamp bounds below in order.
  const std::int64_t w = area.Width(), h = area.Height();
  // A split point outside the area is taken at its nearest edge.
  const std::int64_t sx = std::clamp<std::int64_t>(split.X, 0, w - 1);
  const std::int64_t sy = std::clamp<std::int64_t>(split.Y, 0, h - 1);
  const TRect& a = area.Rect;
  const std::int64_t srcX[4] = {a.Left, a.Left + sx, a.Left + sx + 1, a.Right};
  const std::int64_t srcY[4] = {a.Top, a.Top + sy, a.Top + sy + 1, a.Bottom};
  // For an area 10 wide, split at 4 and drawn to 0..50, the source cuts are 0, 4, 5, 10 and the
  // target cuts 0, 4, 45, 50: one column stretches to 41. In a target narrower than the fixed
  // parts the middle turns negative, which TGdiImageCanvas skips, and the outer pieces overlap.
  const std::int64_t dstX[4] = {dest.Left, dest.Left + sx, std::int64_t{dest.Right} - (w - sx - 1), dest.Right};
  const std::int64_t dstY[4] = {dest.Top, dest.Top + sy, std::int64_t{dest.Bottom} - (h - sy - 1), dest.Bottom};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const TRect d{static_cast<int>(dstX[col]), static_cast<int>(dstY[row]), static_cast<int>(dstX[col + 1]),
                    static_cast<int>(dstY[row + 1])};
      const TRect s{static_cast<int>(srcX[col]), static_cast<int>(srcY[row]), static_cast<int>(srcX[col + 1]),
                    static_cast<int>(srcY[row + 1])};
      canvas.StretchCopy(d, *area.Bitmap, s);
    }
}

TBitmap32 AreaBitmap(const TOptiArea& area) {
  if (area.Empty()) return {};
  TBitmap32 out(area.Width(), area.Height());
  TBitmapCanvas canvas(out);
  DrawArea(area, canvas, {0, 0});
  return out;
}
