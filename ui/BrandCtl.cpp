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

TTimeTrackBar::TTimeTrackBar() { SetParentColor(true); }

void TTimeTrackBar::Paint() {
  RECT groove{4, Height() / 2 - 2, std::max(4, Width() - 4), Height() / 2 + 2};
  DrawEdge(Canvas().Handle(), &groove, EDGE_SUNKEN, BF_RECT);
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

TDigitDisplay::TDigitDisplay() { SetParentColor(true); }

void TDigitDisplay::Paint() {
  RECT r = ToRECT(ClientRect());
  DrawEdge(Canvas().Handle(), &r, BDR_SUNKENOUTER, BF_RECT);
}
