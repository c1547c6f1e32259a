#include "BrandCtl.h"

#include <algorithm>

using namespace classlib;

TKZCaption::TKZCaption() { SetParentColor(true); }

void TKZCaption::SetTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  Invalidate();
}

void TKZCaption::Paint() {
  // The title between the left and the right caption buttons.
  Canvas().Font.Color = clSilver;
  Canvas().Brush.Style = bsClear;
  const TRect text{40, 0, std::max(40, Width() - 56), Height()};
  Canvas().TextRect(text, text.Left, (Height() - Canvas().TextHeight(title_)) / 2, title_);
}

TTimeTrackBar::TTimeTrackBar() {
  SetParentColor(true);
  SetDoubleBuffered(true);
}

void TTimeTrackBar::SetMax(std::int64_t duration) {
  Max = duration;
  Invalidate();
}

int TTimeTrackBar::ThumbX() const {
  if (Max <= 0) return 0;
  return static_cast<int>(Margin + Position * (ClientWidth() - 2 * Margin) / Max);
}

void TTimeTrackBar::SetPosition(std::int64_t position) {
  Position = position;
  if (ThumbX() == LastThumbX) return;
  LastThumbX = ThumbX();
  Invalidate();
}

void TTimeTrackBar::SetPositionFromX(int x) {
  const TRect client = ClientRect();
  const std::int64_t track = client.Width() - 2 * Margin;
  if (track == 0) return;
  const std::int64_t position = std::clamp<std::int64_t>((x - client.Left - Margin) * Max / track, 0, Max);
  if (position == Position) return;
  Position = position;
  Invalidate();
  if (OnChange) OnChange(this);
}

void TTimeTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  SetPositionFromX(x);
  SetCapture(Handle());
  Dragging = true;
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

void TTimeTrackBar::Paint() {
  // The track and the thumb; the skin's cells, time scale and bookmark
  // marks are drawn here once the skin is loaded.
  LastThumbX = ThumbX();
  RECT groove{Margin, Height() / 2 - 2, std::max(Margin, Width() - Margin), Height() / 2 + 2};
  DrawEdge(Canvas().Handle(), &groove, EDGE_SUNKEN, BF_RECT);
  if (!Enabled() || Max <= 0) return;
  RECT thumb{LastThumbX - 4, Height() / 2 - 6, LastThumbX + 5, Height() / 2 + 6};
  DrawEdge(Canvas().Handle(), &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

TVolumeTrackBar::TVolumeTrackBar() { SetParentColor(true); }

void TVolumeTrackBar::SetPosition(int value) {
  position_ = std::clamp(value, 0, 100);
  Invalidate();
  if (OnChange) OnChange(this);
}

void TVolumeTrackBar::Paint() {
  RECT groove = ToRECT(ClientRect());
  DrawEdge(Canvas().Handle(), &groove, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  Canvas().Brush.Color = clAqua;
  Canvas().FillRect({groove.left, groove.top, groove.left + (groove.right - groove.left) * position_ / 100, groove.bottom});
}

TDigitDisplay::TDigitDisplay(std::string text) : text_(std::move(text)) {
  SetParentColor(true);
  SetDoubleBuffered(true);
}

void TDigitDisplay::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Invalidate();
}

TCPULoad::TCPULoad() {
  SetParentColor(true);
  SetDoubleBuffered(true);
}

void TCPULoad::SetValue(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent == value_) return;
  value_ = percent;
  Invalidate();
}

void TCPULoad::Paint() {
  // Plain colours until the skin's meter pictures draw it.
  const TRect r = ClientRect();
  RECT edge = ToRECT(r);
  DrawEdge(Canvas().Handle(), &edge, BDR_SUNKENOUTER, BF_RECT);
  const int h = (r.Height() - 1) * value_ / 100;
  if (h <= 0) return;
  Canvas().Brush.Color = clLime;
  Canvas().FillRect({r.Left + 1, r.Bottom - h - 1, r.Right - 1, r.Bottom - 1});
}

void TDigitDisplay::Paint() {
  // The text in the parent's font until the skin's digit cells draw it.
  RECT r = ToRECT(ClientRect());
  DrawEdge(Canvas().Handle(), &r, BDR_SUNKENOUTER, BF_RECT);
  Canvas().Font = Font();
  Canvas().Brush.Style = bsClear;
  Canvas().TextOut(4, (Height() - Canvas().TextHeight(text_)) / 2, text_);
}
