// Skin pictures on a device context: a canvas over GDI and regions as GDI regions.
#pragma once

#include <windows.h>

#include "Graphics.h"
#include "NiceRes.h"

class TGdiImageCanvas : public TImageCanvas {
public:
  explicit TGdiImageCanvas(HDC dc) : dc_(dc) {}
  void StretchCopy(const classlib::TRect& dest, const TBitmap32& src, const classlib::TRect& srcRect) override;
  void TransparentCopy(int x, int y, const TBitmap32& src, classlib::TColor key) override;
  void FillRect(const classlib::TRect& r, classlib::TColor color) override;
  void FrameRect(const classlib::TRect& r, classlib::TColor color) override;
  void Line(int x0, int y0, int x1, int y1, classlib::TColor color) override;

private:
  HDC dc_;
};

// Text through a class-library canvas, pictures through its context.
class TGdiTextCanvas : public TSkinTextCanvas {
public:
  explicit TGdiTextCanvas(classlib::TCanvas& canvas) : canvas_(canvas), images_(canvas.Handle()) {}
  TImageCanvas& Images() override { return images_; }
  classlib::TSize TextExtent(std::string_view text) override { return canvas_.TextExtent(text); }
  void SetFont(const std::string& name, int points, bool bold) override;
  void TextRect(const classlib::TRect& clip, int x, int y, std::string_view text, classlib::TColor color) override;

private:
  classlib::TCanvas& canvas_;
  TGdiImageCanvas images_;
};

// A new GDI region of the region's pixels, owned by the caller; nil when empty.
HRGN PixelRegionToHRGN(const TPixelRegion& region);
