/*
 * Draws a logo or cover centred on black while ShowPicture is set and leaves the painting to
 * TPanel otherwise. Paint takes its image from Picture; ShowLogo, SetPicture and FitCover fill it
 * and ask for a repaint. SetCover keeps the full-size cover in CoverSource, so that each FitCover
 * scales from the original and no loss adds up. An empty cover falls back to the logo.
 */
#include "VideoPanel.h"

#include "CoreServices.h"
#include "MainRules.h"

using namespace classlib;

namespace {
void CopyInto(TBitmap& to, const TBitmap& from) {
  to.SetPixelFormat(pf32bit);
  to.SetSize(from.Width(), from.Height());
  if (!from.Empty()) BitBlt(to.DC(), 0, 0, from.Width(), from.Height(), from.DC(), 0, 0, SRCCOPY);
}
} // namespace

TVideoPanel::TVideoPanel() {
  SetBevelOuter(bvNone);
  InnerPanel.SetParent(this);
  InnerPanel.SetBevelOuter(bvNone);
  InnerPanel.SetColor(clBlack);
  InnerPanel.SetBounds(0, 0, 0, 0);
  ShowLogo();
  ShowPicture = true;
}

void TVideoPanel::ShowLogo() {
  if (SplashPicture) return SetPicture(*SplashPicture);
  HANDLE logo = LoadImageA(GetModuleHandleA(nullptr), "LogoDefault", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  // Stays empty if the logo cannot be loaded; Paint then shows plain black.
  TBitmap picture;
  if (logo) {
    BITMAP info{};
    GetObjectA(logo, sizeof info, &info);
    picture.SetSize(info.bmWidth, info.bmHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, logo);
    BitBlt(picture.DC(), 0, 0, info.bmWidth, info.bmHeight, dc, 0, 0, SRCCOPY);
    // GDI does not delete a bitmap that is selected into a device context, so the old object goes
    // back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(logo);
  }
  SetPicture(picture);
}

void TVideoPanel::SetPicture(const TBitmap& bitmap) {
  CopyInto(Picture, bitmap);
  Invalidate();
}

void TVideoPanel::SetCover(const TBitmap& cover) {
  CopyInto(CoverSource, cover);
  CoverSize = {0, 0, cover.Width(), cover.Height()};
  FitCover();
  Invalidate();
}

void TVideoPanel::FitCover() {
  if (CoverSource.Empty()) return ShowLogo(); // a cover without width or height
  const TSize size = CoverPictureSize(CoverSize.Size(), {Width(), Height()}, FullScreen,
                                      PrefsOrNone().ReadBool("OnOpen.CoverResize"));
  Picture.SetPixelFormat(pf32bit);
  Picture.SetSize(size.cx, size.cy);
  SetStretchBltMode(Picture.DC(), HALFTONE);
  StretchBlt(Picture.DC(), 0, 0, size.cx, size.cy, CoverSource.DC(), 0, 0, CoverSource.Width(), CoverSource.Height(),
             SRCCOPY);
  Invalidate();
}

void TVideoPanel::Resize() {
  if (ShowPicture) Invalidate();
  TPanel::Resize();
}

void TVideoPanel::Paint() {
  if (!ShowPicture) return TPanel::Paint();
  TCanvas& canvas = Canvas();
  const int w = Width(), h = Height();
  const int x = (w - Picture.Width()) / 2, y = (h - Picture.Height()) / 2;
  // Four bars around the picture, not one black area, keep it from being blacked out before each
  // draw, which would flicker. A 200 wide picture in a 400 wide panel has 100 at each side.
  canvas.Brush = {clBlack, bsSolid};
  canvas.FillRect({0, 0, w, y});
  canvas.FillRect({0, y + Picture.Height(), w, h});
  canvas.FillRect({0, y, x, y + Picture.Height()});
  canvas.FillRect({x + Picture.Width(), y, w, y + Picture.Height()});
  if (!Picture.Empty()) BitBlt(canvas.Handle(), x, y, Picture.Width(), Picture.Height(), Picture.DC(), 0, 0, SRCCOPY);
}
