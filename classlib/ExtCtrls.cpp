/*
 * Draws simple controls and turns window messages into resizing, timer events and colour choices.
 * The property setters store a value and invalidate, and the Paint overrides draw from the stored
 * values before calling the base Paint. TSplitter keeps the state of a drag from MouseDown to
 * MouseUp, with target_ telling whether one is running. TTimer sends its setters through Update,
 * which stops and restarts the system timer on a hidden window. TColorBox keeps colors_ in step
 * with the list items, so one index serves both.
 */
#include "ExtCtrls.h"

#include "ColorNames.h"

#include "Forms.h"

#include <algorithm>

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

// Draws from the outside in: each bevel line shrinks r by one pixel per side, so the inner bevel
// lies within the outer one and the caption is centred in what is left. With one raised line, a
// client area of 185 by 41 leaves 1, 1, 184, 40.
void TPanel::Paint() {
  TCanvas& canvas = Canvas();
  TRect r = ClientRect();
  auto drawBevel = [&](TBevelCut bevel) {
    if (bevel == bvNone) return;
    const TColor topLeft = bevel == bvRaised ? clBtnHighlight : clBtnShadow;
    const TColor bottomRight = bevel == bvRaised ? clBtnShadow : clBtnHighlight;
    // Stops early when the panel is too small for the full bevel width, so r never turns inside
    // out.
    for (int i = 0; i < bevelWidth_ && r.Width() > 1 && r.Height() > 1; ++i) {
      canvas.Pen.Color = topLeft;
      canvas.MoveTo(r.Left, r.Bottom - 1);
      canvas.LineTo(r.Left, r.Top);
      canvas.LineTo(r.Right - 1, r.Top);
      canvas.Pen.Color = bottomRight;
      canvas.LineTo(r.Right - 1, r.Bottom - 1);
      // GDI lines leave out their end point, so the last one aims a pixel beyond the left edge to
      // fill the corner.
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
  // Steps in only while no cursor of its own is set and the pointer is in the client area. The
  // TRUE result tells Windows that the cursor is done; other cases go to the base class.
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
  // The list follows the order of the parent's controls, so the index from FindSplitTarget can be
  // used with Controls again.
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
  // Screen coordinates, because the splitter itself moves while its target is resized and client
  // coordinates would move with it.
  const TPoint p = ClientToScreen({x, y});
  startPos_ = Horizontal() ? p.X : p.Y;
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
  TWinControl::MouseMove(shift, x, y);
  if (!target_) return;
  const TPoint p = ClientToScreen({x, y});
  // Measured from the press and applied to the starting size, not to the last move, so limiting
  // the size on one step leaves no error in the next. A press at 400 and a pointer at 420 give 20.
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
  // Ends the drag before the handler runs, so OnMoved already finds the splitter at rest.
  target_ = nullptr;
  if (OnMoved) OnMoved(this);
}

// ---- TTimer

TTimer::TTimer() = default;

// window_ is the last member and so is destroyed first, while the handler that its callback uses
// still exists.
TTimer::~TTimer() = default;

// Restarts the countdown even for an equal handler, whereas SetInterval and SetEnabled leave a
// running timer alone when the value is unchanged.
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

// Brings the system timer in line with the fields. It kills the old timer first, so a disabled
// timer, a zero interval or an empty handler ends with none running. The window is made on first
// need and kept for later restarts.
void TTimer::Update() {
  if (window_) KillTimer(window_->Handle(), 1);
  if (!enabled_ || interval_ == 0 || !onTimer_) return;
  if (!window_) {
    TUtilWindowOptions options;
    options.MessageOnly = true;
    window_ = std::make_unique<TUtilWindow>(
        [this](TMessage& m) {
          if (m.Msg != WM_TIMER) return false;
          // The copy keeps the function alive if the handler itself calls SetOnTimer.
          const TNotifyEvent handler = onTimer_; // may be replaced while it runs
          if (handler) handler(this);
          return true;
        },
        options);
  }
  if (!SetTimer(window_->Handle(), 1, interval_, nullptr)) RaiseLastOSError("SetTimer");
}

} // namespace classlib

namespace classlib {

// ---- TShape

TShape::TShape() { SetParentColor(true); }

void TShape::SetBrush(const TBrush& brush) {
  brush_ = brush;
  Invalidate();
}

void TShape::SetPen(const TPen& pen) {
  pen_ = pen;
  Invalidate();
}

void TShape::Paint() {
  TCanvas& canvas = Canvas();
  canvas.Pen = pen_;
  canvas.Brush = brush_;
  TRect r{0, 0, Width(), Height()};
  if (Shape == stSquare) {
    // A control of 65 by 40 gives a side of 40, placed at x 12 and y 0; the odd pixel goes to the
    // right.
    const int side = std::min(Width(), Height());
    r = Bounds((Width() - side) / 2, (Height() - side) / 2, side, side);
  }
  canvas.Rectangle(r);
  TWinControl::Paint();
}

// ---- TImage

TImage::TImage() { SetParentColor(true); }

void TImage::Paint() {
  if (!picture_.Empty()) {
    // Passed on at each paint, so the control's flag overrides the one in the picture.
    picture_.Transparent = Transparent;
    Canvas().Draw(0, 0, picture_);
  }
  TWinControl::Paint();
}

// ---- TColorBox

TColorBox::TColorBox() {
  SetStyle(csOwnerDrawFixed);
  for (const TColorName& entry : ColorNames()) {
    // Skipped entries get neither a colour nor an item, which keeps the two lists parallel.
    if (entry.Group == cgSpecial) continue;
    colors_.push_back(entry.Value);
    Add(std::string(entry.Name).substr(2));
  }
}

TColor TColorBox::Selected() const {
  const int index = ItemIndex();
  return index >= 0 ? colors_[static_cast<std::size_t>(index)] : clBlack;
}

void TColorBox::SetSelected(TColor color) {
  for (std::size_t i = 0; i < colors_.size(); ++i)
    if (colors_[i] == color) {
      SetItemIndex(static_cast<int>(i));
      return;
    }
  // A colour of its own: one custom item at the top, replaced by the next.
  std::string name;
  // A first colour without a name can only be the custom item of an earlier call, so it is
  // overwritten. Otherwise the first entry is a named colour, and a new item is inserted before
  // it.
  if (!colors_.empty() && !ColorToIdent(colors_[0], name)) {
    colors_[0] = color;
    SetItem(0, "Custom");
  } else {
    std::vector<std::string> items = Items();
    items.insert(items.begin(), "Custom");
    // The colour goes in before the items are replaced, so a redraw during SetItems has a colour
    // for every item.
    colors_.insert(colors_.begin(), color);
    SetItems(items);
  }
  SetItemIndex(0);
}

void TColorBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  TCanvas& canvas = Canvas();
  if (state & odSelected) {
    canvas.Brush.Color = clSystemColor | COLOR_HIGHLIGHT;
    canvas.Font.Color = clSystemColor | COLOR_HIGHLIGHTTEXT;
  }
  // Filled before the index check, so an empty selection still gets its background.
  canvas.FillRect(rect);
  if (index < 0 || index >= Count()) return;
  // A row 16 high gives a swatch of 12, two pixels from the edge, with the text starting at 18.
  const int side = rect.Height() - 4;
  canvas.Pen = TPen{clBlack};
  canvas.Brush = TBrush{colors_[static_cast<std::size_t>(index)], bsSolid};
  canvas.Rectangle(Bounds(rect.Left + 2, rect.Top + 2, side, side));
  canvas.Brush.Style = bsClear;
  canvas.TextOut(rect.Left + side + 6, rect.Top + 1, (*this)[index]);
}

} // namespace classlib
