/*
 * Draws the main window's border from a frame picture and keeps the window's controls on a panel
 * inside it. OriginalFrame stays untinted, and the active and inactive pictures are copied from it
 * afresh when the frame or the colours change. Margins place the panel, and the panel's position
 * in turn tells Paint whether there is a border to draw.
 */
#include "BrandBrd.h"

#include "MainUnit.h"
#include "WidgetRules.h"

#include <vector>

using namespace classlib;

namespace {
TPixels PixelsOf(TBitmap& bitmap) {
  return {bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.BytesPerLine()};
}

void CopyBitmap(TBitmap& to, const TBitmap& from) {
  to.SetPixelFormat(pf32bit);
  to.SetSize(from.Width(), from.Height());
  if (!from.Empty()) BitBlt(to.DC(), 0, 0, from.Width(), from.Height(), from.DC(), 0, 0, SRCCOPY);
}
} // namespace

TBrandBorder::TBrandBorder(TfrMain& form) : Form(form) {
  WrapControls();
  for (TBitmap* b : {&OriginalFrame, &ActiveFrame, &InactiveFrame}) b->SetPixelFormat(pf32bit);
  LoadDefaultFrame();
  Form.OnPaint = [this](TObject*) { Paint(); };
  Active = true;
}

// The paint handler holds a pointer to this object, so it must not outlive it.
TBrandBorder::~TBrandBorder() { Form.OnPaint = nullptr; }

void TBrandBorder::WrapControls() {
  Panel.SetBevelOuter(bvNone);
  std::vector<TWinControl*> children;
  // Collected first because a new parent takes a child out of the form's list, and a loop over the
  // shrinking list would skip controls.
  for (std::size_t i = 0; i < Form.ControlCount(); ++i) children.push_back(&Form.Controls(i));
  for (TWinControl* child : children) child->SetParent(&Panel);
  Panel.SetParent(&Form);
  Panel.SetBounds(5, 5, Form.Width() - 10, Form.Height() - 10);
  Panel.SetAnchors(akLeft | akTop | akRight | akBottom);
  Panel.SetDoubleBuffered(true);
  Form.SetColor(0x996633);
  Panel.SetColor(clYellow);
}

void TBrandBorder::LoadDefaultFrame() {
  HANDLE loaded = LoadImageA(GetModuleHandleA(nullptr), "MainBrd", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  TBitmap frame(24, 53);
  if (loaded) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, loaded);
    BitBlt(frame.DC(), 0, 0, 24, 53, dc, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while a device context holds it, so the old one is selected back
    // first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(loaded);
  } else {
    // A program without the picture: a plain grey frame.
    frame.Canvas().Brush = {clGray, bsSolid};
    frame.Canvas().FillRect({0, 0, 24, 53});
  }
  SetFrameBitmap(frame);
  Margins = {5, 5, 5, 5};
  CaptionHeight = 19;
}

void TBrandBorder::SetSkinFrame(const TBitmap& bitmap, const TRect& margins, int captionHeight) {
  SetFrameBitmap(bitmap);
  Margins = margins;
  CaptionHeight = captionHeight;
  PlaceInsetPanel();
}

// Both copies lose any tint here; SetColors must follow for a coloured frame.
void TBrandBorder::SetFrameBitmap(const TBitmap& bitmap) {
  CopyBitmap(OriginalFrame, bitmap);
  CopyBitmap(ActiveFrame, OriginalFrame);
  CopyBitmap(InactiveFrame, OriginalFrame);
}

void TBrandBorder::Tint(TBitmap& bitmap, TColor colour) {
  bitmap.SetPixelFormat(pf32bit); // a 32-bit picture stays as it is
  if (!bitmap.Empty()) TintPixels(PixelsOf(bitmap), colour);
}

void TBrandBorder::SetColors(TColor active, TColor inactive) {
  CopyBitmap(ActiveFrame, OriginalFrame);
  Tint(ActiveFrame, active);
  Form.SetColor(active);
  CopyBitmap(InactiveFrame, OriginalFrame);
  Tint(InactiveFrame, inactive);
}

// Cuts the caption out of the frame, 5 pixels in from the left, right and top: a frame 24 wide
// gives a strip of 14 by 20.
void TBrandBorder::GetCaptionBitmaps(TBitmap& active, TBitmap& inactive) const {
  for (auto [strip, frame] : {std::pair{&active, &ActiveFrame}, std::pair{&inactive, &InactiveFrame}}) {
    strip->SetPixelFormat(pf32bit);
    strip->SetSize(frame->Width() - 10, 20);
    strip->Canvas().Draw(-5, -5, *frame);
  }
}

void TBrandBorder::PlaceInsetPanel() {
  Panel.SetBounds(Margins.Left, Margins.Top, Form.Width() - Margins.Left - Margins.Right,
                  Form.Height() - Margins.Top - Margins.Bottom);
}

// Without a frame the panel fills the form from 0, and Paint takes a left edge of 0 as the sign to
// draw nothing.
void TBrandBorder::SetFramed(bool framed) {
  if (framed) PlaceInsetPanel();
  else Panel.SetBounds(0, 0, Form.Width(), Form.Height());
  Form.Invalidate();
}

int TBrandBorder::HitTest(LPARAM lParam) {
  const TPoint cursor = PointFromHitTestParam(static_cast<std::uint32_t>(lParam));
  RECT window{};
  GetWindowRect(Form.Handle(), &window);
  // The cursor is made relative to the window: at 103 across the screen, with the window's left
  // edge at 100, it is 3.
  return BorderHitTest(cursor.X - window.left, cursor.Y - window.top, window.right - window.left,
                       window.bottom - window.top);
}

void TBrandBorder::Paint() {
  if (Panel.Left() == 0) return;
  const TBitmap& source = Active ? ActiveFrame : InactiveFrame;
  if (source.Empty()) return;
  HDC dc = Form.Canvas().Handle();
  SetStretchBltMode(dc, COLORONCOLOR);
  for (const TBorderCell& cell : BorderCells(source.Width(), source.Height(), Form.Width(), Form.Height()))
    StretchBlt(dc, cell.Dest.Left, cell.Dest.Top, cell.Dest.Width(), cell.Dest.Height(), source.DC(), cell.Source.Left,
               cell.Source.Top, cell.Source.Width(), cell.Source.Height(), SRCCOPY);
  // True when the two states agree, so also when both are false. A frame 29 wide goes by
  // pnControl's visibility, other widths by whether it is enabled.
  const bool match = source.Width() == 29 ? Form.pnControl.Visible() == ThemeActive : Form.pnControl.Enabled() == ThemeActive;
  for (TBitmap* frame : {&ActiveFrame, &InactiveFrame})
    if (!frame->Empty()) TouchUpFrame(PixelsOf(*frame), match);
}
