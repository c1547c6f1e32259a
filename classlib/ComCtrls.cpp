#include "ComCtrls.h"

#include <commctrl.h>

#include <algorithm>

namespace classlib {

namespace {
void InitCommonControl(DWORD classes) {
  INITCOMMONCONTROLSEX init{sizeof init, classes};
  InitCommonControlsEx(&init);
}
} // namespace

// ---- TTrackBar

TTrackBar::TTrackBar() : TSystemControl(TRACKBAR_CLASSA) { InitCommonControl(ICC_BAR_CLASSES); }

void TTrackBar::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
  if (HWND wnd = WindowHandle()) {
    SendMessageA(wnd, TBM_SETRANGEMIN, FALSE, min_);
    SendMessageA(wnd, TBM_SETRANGEMAX, TRUE, max_);
  }
}

int TTrackBar::Position() const {
  if (HWND wnd = WindowHandle()) return static_cast<int>(SendMessageA(wnd, TBM_GETPOS, 0, 0));
  return position_;
}

void TTrackBar::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  if (HWND wnd = WindowHandle()) SendMessageA(wnd, TBM_SETPOS, TRUE, position_);
}

void TTrackBar::SetOrientation(TTrackBarOrientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  if (HandleAllocated()) {
    UpdateWindowStyle();
    Invalidate();
  }
}

void TTrackBar::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.Style |= orientation_ == trVertical ? TBS_VERT : TBS_HORZ;
}

void TTrackBar::HandleCreated() {
  SetRange(min_, max_);
  SetPosition(position_);
}

void TTrackBar::DefaultHandler(TMessage& message) {
  if (message.Msg != CN_HSCROLL && message.Msg != CN_VSCROLL) {
    TSystemControl::DefaultHandler(message);
    return;
  }
  const int position = Position();
  if (position == position_) return;
  position_ = position;
  if (OnChange) OnChange(this);
}

// ---- TUpDown

TUpDown::TUpDown() : TSystemControl(UPDOWN_CLASSA) { InitCommonControl(ICC_UPDOWN_CLASS); }

void TUpDown::SetRange(std::int16_t min, std::int16_t max) {
  min_ = min;
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
  if (HWND wnd = WindowHandle()) SendMessageA(wnd, UDM_SETRANGE32, min_, max_);
}

std::int16_t TUpDown::Position() const {
  if (HWND wnd = WindowHandle()) return static_cast<std::int16_t>(SendMessageA(wnd, UDM_GETPOS32, 0, 0));
  return position_;
}

void TUpDown::SetPosition(std::int16_t position) {
  position_ = std::clamp(position, min_, max_);
  if (HWND wnd = WindowHandle()) SendMessageA(wnd, UDM_SETPOS32, 0, position_);
}

void TUpDown::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.Style |= UDS_ARROWKEYS;
}

void TUpDown::HandleCreated() {
  SetRange(min_, max_);
  SetPosition(position_);
}

void TUpDown::DefaultHandler(TMessage& message) {
  if ((message.Msg != CN_HSCROLL && message.Msg != CN_VSCROLL) || LOWORD(message.WParam) != SB_THUMBPOSITION) {
    TSystemControl::DefaultHandler(message);
    return;
  }
  const std::int16_t position = Position();
  if (position == position_) return;
  const TUDBtnType button = position > position_ ? btNext : btPrev;
  position_ = position;
  if (OnClick) OnClick(this, button);
}

} // namespace classlib
