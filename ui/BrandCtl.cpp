/*
 * Draws the main window's caption bar, seek bar, volume bar and digit displays, and turns mouse
 * input on them into positions or a posted command. Each Paint finds the main window through the
 * parent form and takes colours or cells from its skin image; without one it falls back to plain
 * colours, edges and text, while the load meter adds nothing of its own. Setters store a value and
 * invalidate, and the next Paint shows it. On the two track bars LastThumbX links these steps:
 * Paint and SetPosition both record the thumb's column there, so a new position that leaves the
 * thumb in place causes no repaint.
 */
#include "BrandCtl.h"

#include "CmdC.h"
#include "Commands.h"
#include "CoreServices.h"
#include "HoverBt.h"
#include "MainUnit.h"
#include "WidgetRules.h"

#include <algorithm>

using namespace classlib;

namespace {
// The main window whose skin image draws the control; null outside it.
const TfrMain* MainOf(TWinControl& control) { return dynamic_cast<const TfrMain*>(control.ParentForm()); }

// The skin's colour at a pixel, or the fallback without a skin image.
TColor SkinColor(TWinControl& control, int x, int y, TColor fallback) {
  const TfrMain* main = MainOf(control);
  return main && main->HasSkinImage() ? main->SkinPixel(x, y) : fallback;
}

void DrawCell(TWinControl& control, const TRect& source, int x, int y) {
  if (const TfrMain* main = MainOf(control)) main->DrawSkinImage(control.Canvas(), source, x, y);
}

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2) {
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
}
} // namespace

// ---- caption bar

TKZCaption::TKZCaption() {
  SetBevelOuter(bvNone);
  SetDoubleBuffered(true);
  title_ = "Tarvel " + (Core ? Core->GetVersionText() : std::string());
}

void TKZCaption::SetTitle(const std::string& title) {
  title_ = title;
  Invalidate();
}

void TKZCaption::SetActive(bool active) {
  // An unchanged state stops here, without touching the buttons. Active starts as true, so a first
  // SetActive(true) does nothing; code that fills the bitmaps or sets HasBitmaps must call
  // UpdateBackground itself.
  if (active == Active) return;
  Active = active;
  UpdateBackground();
  Invalidate();
}

void TKZCaption::UpdateBackground() {
  const TBitmap* background = Active ? &ActiveBitmap : &InactiveBitmap;
  for (std::size_t i = 0; i < ControlCount(); ++i)
    if (auto* button = dynamic_cast<THoverButton*>(&Controls(i))) {
      // The button gets the address of the caption's own bitmap, so the strip must stay alive as
      // long as the buttons use it. Null takes the strip away when HasBitmaps is false.
      button->Background = HasBitmaps ? background : nullptr;
      button->Invalidate();
    }
}

void TKZCaption::Paint() {
  const TColor inactive = SkinColor(*this, 770, 103, clGray);
  const TColor brush = Active ? SkinColor(*this, 761, 103, clNavy) : inactive;
  if (Color() != brush) SetColor(brush);
  TCanvas& canvas = Canvas();
  const TRect client = ClientRect();
  canvas.Brush = {brush, bsSolid};
  canvas.FillRect(client);
  if (HasBitmaps) {
    canvas.StretchDraw(client, Active ? ActiveBitmap : InactiveBitmap);
  } else {
    canvas.Pen.Color = clSilver;
    Line(canvas, client.Left, client.Bottom - 1, client.Right, client.Bottom - 1);
  }
  // Bold must be set before ShortenTitle runs, as its callback measures with the canvas's current
  // font. The text starts at 36, so Width() - 89 leaves 53 pixels at the right: a bar of 400 gives
  // the title 311 pixels, up to column 347.
  canvas.Font.Style = fsBold;
  const std::string text =
      ShortenTitle(title_, Width() - 89, [&canvas](std::string_view s) { return canvas.TextWidth(s); });
  const int h = HasBitmaps ? 1 : 0;
  // The shadow goes down first, one pixel right of and below the title, and the clear brush keeps
  // the second TextOut from wiping it out. With bitmaps h lifts both by one pixel.
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = inactive;
  canvas.TextOut(client.Left + 37, client.Top + 4 - h, text);
  canvas.Font.Color = Active ? SkinColor(*this, 762, 104, clWhite) : SkinColor(*this, 771, 104, clSilver);
  canvas.TextOut(client.Left + 36, client.Top + 3 - h, text);
}

void TKZCaption::DblClick() {
  TPanel::DblClick();
  DblClickPending = true;
}

// Windows reports a double click on the second press, so the command waits for the release that
// follows. The flag is cleared before CommandCenter is tested, so a null one leaves nothing
// pending.
void TKZCaption::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TPanel::MouseUp(button, shift, x, y);
  if (!DblClickPending) return;
  DblClickPending = false;
  if (CommandCenter) CommandCenter->PostCommand(cmd::WindowFullScreen);
}

// ---- seek bar

TTimeTrackBar::TTimeTrackBar() {
  SetParentColor(true);
  SetDoubleBuffered(true);
  TFont font;
  font.Name = "Small Fonts";
  font.Height = -9;
  font.Color = clWhite;
  SetFont(font);
}

void TTimeTrackBar::SetMax(std::int64_t duration) {
  Max = duration;
  Invalidate();
}

int TTimeTrackBar::ThumbX() const { return SeekThumbX(Position, Max, ClientWidth(), Margin); }

void TTimeTrackBar::SetPosition(std::int64_t position) {
  Position = position;
  if (ThumbX() == LastThumbX) return;
  LastThumbX = ThumbX();
  Invalidate();
}

// Position is updated before OnChange, so the handler can read the new value from the bar. No
// value from SeekPositionFromX, or the present one, ends the call without an event, which keeps a
// still mouse quiet during a drag.
void TTimeTrackBar::SetPositionFromX(int x) {
  const TRect client = ClientRect();
  const std::optional<std::int64_t> position = SeekPositionFromX(x, client.Left, client.Width(), Margin, Max);
  if (!position || *position == Position) return;
  Position = *position;
  Invalidate();
  if (OnChange) OnChange(this);
}

void TTimeTrackBar::SetMark(int index, std::int64_t position) {
  // The range is tested while index is still signed; a negative index cast to size_t would become
  // a huge one.
  if (index < 0 || index >= static_cast<int>(Marks.size())) return;
  Marks[static_cast<std::size_t>(index)] = position;
  Invalidate();
}

std::int64_t TTimeTrackBar::GetMark(int index) const {
  return index < 0 || index >= static_cast<int>(Marks.size()) ? 0 : Marks[static_cast<std::size_t>(index)];
}

void TTimeTrackBar::ClearMarks() {
  Marks.fill(0);
  Invalidate();
}

void TTimeTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  // Capture keeps the mouse moves coming when the pointer leaves the bar. Dragging is set before
  // the position changes, so an OnChange handler already sees the drag.
  SetCapture(Handle());
  Dragging = true;
  SetPositionFromX(x);
}

void TTimeTrackBar::MouseMove(TShiftState shift, int x, int y) {
  TWinControl::MouseMove(shift, x, y);
  if (Dragging) SetPositionFromX(x);
}

void TTimeTrackBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseUp(button, shift, x, y);
  if (!Dragging) return;
  ReleaseCapture();
  Dragging = false;
}

// Layers go from back to front: background, a 17 pixel cell under the thumb, track lines, scale,
// bookmarks, thumb. LastThumbX is worked out again because Max or the width may have changed since
// the last SetPosition.
void TTimeTrackBar::Paint() {
  TCanvas& canvas = Canvas();
  const TRect client = ClientRect();
  const int trackWidth = client.Width() - 2 * Margin;
  const TColor scale = SkinColor(*this, 762, 117, clWhite);
  const TfrMain* main = MainOf(*this);
  LastThumbX = ThumbX();
  canvas.Brush = {main ? main->pnControl.Color() : Color(), bsSolid};
  canvas.FillRect(client);
  if (Enabled()) DrawCell(*this, Bounds(747, 77, 17, 17), LastThumbX - 8, 0);
  canvas.Pen.Color = scale;
  Line(canvas, client.Left + Margin, 12, client.Right - Margin, 12);
  canvas.Pen.Color = SkinColor(*this, 763, 118, clGray);
  Line(canvas, client.Left + Margin, 13, client.Right - Margin, 13);
  if (!Enabled() || Max <= 0) return;

  canvas.Brush.Style = bsClear;
  canvas.Pen.Color = scale;
  canvas.Font.Color = scale;
  Line(canvas, client.Right - Margin, 10, client.Right - Margin, 15);
  const TSeekScale marks = SeekScale(Max, client.Left + Margin, trackWidth, canvas.TextWidth(ScaleLabel(0, Max)));
  for (int x : marks.Dots) canvas.SetPixel(x, 11, scale);
  for (const TScaleLabel& label : marks.Labels) {
    Line(canvas, label.X, 10, label.X, 15);
    const std::string text = ScaleLabel(label.Time, Max);
    canvas.TextOut(label.X - canvas.TextWidth(text) / 2, client.Top, text);
  }
  canvas.Brush.Style = bsSolid;
  if (ShowMarks)
    for (std::int64_t mark : Marks)
      if (mark > 0) DrawCell(*this, Bounds(765, 87, 9, 9), MarkX(mark, Max, trackWidth, Margin) - 4, 13);
  // Drawn after the marks, so the thumb covers those beneath it. The -4 centres its 9 pixels: a
  // thumb at 100 fills 96 to 104, and the plain square below takes the same box, as RECT's right
  // edge 105 is not included.
  DrawCell(*this, Bounds(765, 77, 9, 9), LastThumbX - 4, 10);
  if (!main || !main->HasSkinImage()) {
    // Without a skin the thumb is a plain raised square.
    RECT thumb{LastThumbX - 4, 10, LastThumbX + 5, 19};
    DrawEdge(canvas.Handle(), &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
}

// ---- volume bar

TVolumeTrackBar::TVolumeTrackBar() {
  SetParentColor(true);
  SetDoubleBuffered(true);
}

int TVolumeTrackBar::ThumbX() const { return VolumeThumbX(position_, Max, ClientWidth(), Margin); }

void TVolumeTrackBar::SetPosition(int value) {
  // std::clamp needs a low bound no higher than the high one, which max(Max, 0) ensures for a
  // negative Max. With Max 100 a value of 130 becomes 100.
  position_ = std::clamp(value, 0, std::max(Max, 0));
  if (ThumbX() != LastThumbX) {
    LastThumbX = ThumbX();
    Invalidate();
  }
  if (OnChange) OnChange(this);
}

void TVolumeTrackBar::SetPositionFromX(int x) {
  const TRect client = ClientRect();
  const std::optional<int> position = VolumePositionFromX(x, client.Left, client.Width(), Margin, Max);
  if (!position || *position == position_) return;
  position_ = *position;
  Invalidate();
  if (OnChange) OnChange(this);
}

void TVolumeTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  // Unlike on the seek bar, the first OnChange here comes before the capture and before Dragging
  // is set.
  SetPositionFromX(x);
  SetCapture(Handle());
  Dragging = true;
}

void TVolumeTrackBar::MouseMove(TShiftState shift, int x, int y) {
  TWinControl::MouseMove(shift, x, y);
  if (Dragging) SetPositionFromX(x);
}

void TVolumeTrackBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseUp(button, shift, x, y);
  if (!Dragging) return;
  ReleaseCapture();
  Dragging = false;
}

void TVolumeTrackBar::Paint() {
  LastThumbX = ThumbX();
  const TfrMain* main = MainOf(*this);
  if (main && main->HasSkinImage()) {
    DrawCell(*this, Bounds(727, 37, 60, 17), 3, 0);
    DrawCell(*this, Bounds(788, 37, 5, 17), LastThumbX - 2, ClientRect().Top);
    return;
  }
  RECT groove = ToRECT(ClientRect());
  // BF_ADJUST shrinks groove to the inside of the edge, so the fill does not paint over it. max
  // gives an empty rectangle when the thumb lies left of the inside; <int> is spelled out because
  // RECT holds LONG.
  DrawEdge(Canvas().Handle(), &groove, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  Canvas().Brush.Color = clAqua;
  Canvas().FillRect({groove.left, groove.top, std::max<int>(groove.left, LastThumbX), groove.bottom});
}

// ---- digit displays

TDigitDisplay::TDigitDisplay(std::string text) : text_(std::move(text)) {
  SetParentColor(true);
  SetDoubleBuffered(true);
}

void TDigitDisplay::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Invalidate();
}

void TDigitDisplay::PaintPlainText() {
  RECT r = ToRECT(ClientRect());
  DrawEdge(Canvas().Handle(), &r, BDR_SUNKENOUTER, BF_RECT);
  Canvas().Font = Font();
  Canvas().Brush.Style = bsClear;
  Canvas().TextOut(4, (Height() - Canvas().TextHeight(text_)) / 2, text_);
}

void TPosBar::Paint() {
  const TfrMain* main = MainOf(*this);
  if (!main || !main->HasSkinImage()) return PaintPlainText();
  const TRect client = ClientRect();
  DrawCell(*this, Bounds(652, 105, 106, 21), client.Left, client.Top);
  for (const TGlyph& g : PosBarGlyphs(Text()))
    DrawCell(*this, Bounds(SkinOrigin.X + g.CellX, SkinOrigin.Y + 1, g.Width, 17), g.X, 2);
}

void TTimeBar::Paint() {
  const TfrMain* main = MainOf(*this);
  if (!main || !main->HasSkinImage()) return PaintPlainText();
  const TRect client = ClientRect();
  DrawCell(*this, Bounds(727, 55, 53, 21), client.Left, client.Top);
  for (const TGlyph& g : TimeBarGlyphs(Text()))
    DrawCell(*this, Bounds(SkinOrigin.X + g.CellX, SkinOrigin.Y + 1, g.Width, 17), g.X, 2);
}

TCPULoad::TCPULoad() {
  SetParentColor(true);
  SetDoubleBuffered(true);
}

void TCPULoad::SetValue(int percent) {
  if (percent == Value) return;
  Value = percent;
  Invalidate();
}

void TCPULoad::Paint() {
  TWinControl::Paint();
  const TfrMain* main = MainOf(*this);
  if (!main || !main->HasSkinImage()) return;
  const TRect client = ClientRect();
  const int w = client.Width(), h = client.Height();
  BitBlt(Canvas().Handle(), client.Left, client.Top, w, h, main->SkinImage.DC(), SkinOrigin.X, SkinOrigin.Y, SRCCOPY);
  const int fill = CPULoadFill(h, Value);
  // The filled picture lies 10 pixels to the right of the empty one in the skin image and is
  // copied from the same rows, so the two line up. With h 20 and fill 5, rows 14 to 19 are copied,
  // fill + 1 in all; a fill of 0 leaves the empty meter.
  if (fill > 0)
    BitBlt(Canvas().Handle(), client.Left, client.Bottom - fill - 1, w, fill + 1, main->SkinImage.DC(),
           SkinOrigin.X + 10, SkinOrigin.Y + h - fill - 1, SRCCOPY);
}
