#include "ExtCtrls.h"

#include "Forms.h"

namespace classlib {

// ---- TPanel

TPanel::TPanel() { SetBounds(0, 0, 185, 41); }

void TPanel::SetBevelOuter(TBevelCut bevel) {
  bevelOuter_ = bevel;
  Invalidate();
}

void TPanel::SetBevelInner(TBevelCut bevel) {
  bevelInner_ = bevel;
  Invalidate();
}

void TPanel::SetBevelWidth(int width) {
  bevelWidth_ = width;
  Invalidate();
}

void TPanel::Paint() {
  TCanvas& canvas = Canvas();
  TRect r = ClientRect();
  auto drawBevel = [&](TBevelCut bevel) {
    if (bevel == bvNone) return;
    const TColor topLeft = bevel == bvRaised ? clBtnHighlight : clBtnShadow;
    const TColor bottomRight = bevel == bvRaised ? clBtnShadow : clBtnHighlight;
    for (int i = 0; i < bevelWidth_ && r.Width() > 1 && r.Height() > 1; ++i) {
      canvas.Pen.Color = topLeft;
      canvas.MoveTo(r.Left, r.Bottom - 1);
      canvas.LineTo(r.Left, r.Top);
      canvas.LineTo(r.Right - 1, r.Top);
      canvas.Pen.Color = bottomRight;
      canvas.LineTo(r.Right - 1, r.Bottom - 1);
      canvas.LineTo(r.Left - 1, r.Bottom - 1);
      r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
  };
  drawBevel(bevelOuter_);
  drawBevel(bevelInner_);
  if (!Caption().empty()) {
    canvas.Brush.Style = bsClear;
    const TSize extent = canvas.TextExtent(Caption());
    canvas.TextRect(r, r.Left + (r.Width() - extent.cx) / 2, r.Top + (r.Height() - extent.cy) / 2, Caption());
  }
  TWinControl::Paint();
}

// ---- TPaintBox

TPaintBox::TPaintBox() {
  SetParentColor(true);
  SetBounds(0, 0, 105, 105);
}

// ---- TSplitter

TSplitter::TSplitter() {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
}

void TSplitter::DefaultHandler(TMessage& message) {
  if (message.Msg == WM_SETCURSOR && Cursor() == crDefault && LOWORD(message.LParam) == HTCLIENT) {
    ::SetCursor(Screen.Cursors(Horizontal() ? crHSplit : crVSplit));
    message.Result = TRUE;
    return;
  }
  TWinControl::DefaultHandler(message);
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseDown(button, shift, x, y);
  TWinControl* parent = Parent();
  if (button != mbLeft || !parent) return;
  std::vector<TAlignItem> items;
  std::size_t self = 0;
  for (std::size_t i = 0; i < parent->ControlCount(); ++i) {
    const TWinControl& c = parent->Controls(i);
    if (&c == this) self = i;
    items.push_back({c.Align(), c.Visible(), c.BoundsRect()});
  }
  const int target = FindSplitTarget(items, self);
  if (target < 0) return;
  const TRect rest = AlignControls(parent->ClientRect(), items);
  target_ = &parent->Controls(static_cast<std::size_t>(target));
  startSize_ = Horizontal() ? target_->Width() : target_->Height();
  freeExtent_ = Horizontal() ? rest.Width() : rest.Height();
  const TPoint p = ClientToScreen({x, y});
  startPos_ = Horizontal() ? p.X : p.Y;
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
  TWinControl::MouseMove(shift, x, y);
  if (!target_) return;
  const TPoint p = ClientToScreen({x, y});
  const int delta = (Horizontal() ? p.X : p.Y) - startPos_;
  const int size = SplitterNewSize(Align(), startSize_, delta, MinSize, freeExtent_);
  if (Horizontal())
    target_->SetWidth(size);
  else
    target_->SetHeight(size);
  Parent()->Update();
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseUp(button, shift, x, y);
  if (!target_ || button != mbLeft) return;
  target_ = nullptr;
  if (OnMoved) OnMoved(this);
}

// ---- TTimer

TTimer::TTimer() = default;

TTimer::~TTimer() = default;

void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  Update();
}

void TTimer::SetInterval(unsigned milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void TTimer::Update() {
  if (window_) KillTimer(window_->Handle(), 1);
  if (!enabled_ || interval_ == 0 || !onTimer_) return;
  if (!window_) {
    TUtilWindowOptions options;
    options.MessageOnly = true;
    window_ = std::make_unique<TUtilWindow>(
        [this](TMessage& m) {
          if (m.Msg != WM_TIMER) return false;
          const TNotifyEvent handler = onTimer_; // may be replaced while it runs
          if (handler) handler(this);
          return true;
        },
        options);
  }
  if (!SetTimer(window_->Handle(), 1, interval_, nullptr)) RaiseLastOSError("SetTimer");
}

} // namespace classlib
