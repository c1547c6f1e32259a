// Panels, splitters, paint boxes, timers, shapes, images and the colour box.
#pragma once

#include "Controls.h"
#include "StdCtrls.h"

#include <memory>

namespace classlib {

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A filled rectangle with optional bevels and a centred caption; the usual
// container of other controls.
class TPanel : public TWinControl {
public:
  TPanel();
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut bevel);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut bevel);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int width);

protected:
  void Paint() override;

private:
  TBevelCut bevelOuter_ = bvRaised;
  TBevelCut bevelInner_ = bvNone;
  int bevelWidth_ = 1;
};

// A control drawn entirely by its OnPaint handler, on its parent's colour.
class TPaintBox : public TWinControl {
public:
  TPaintBox();
};

// A bar the user drags to resize the control it touches: aligned like that
// control, next to it on the inner side (see FindSplitTarget). The resizing
// is live.
class TSplitter : public TWinControl {
public:
  TSplitter();
  // The smallest extent of the resized control and of the client area.
  int MinSize = 30;
  // After the user moved the splitter.
  TNotifyEvent OnMoved;

protected:
  void DefaultHandler(TMessage& message) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  TWinControl* target_ = nullptr;
  int startSize_ = 0;
  int startPos_ = 0;
  int freeExtent_ = 0;
  bool Horizontal() const { return Align() == alLeft || Align() == alRight; }
};

// Calls its handler every Interval milliseconds while Enabled and a handler
// is set, through the message loop of the thread that made it.
class TTimer : public TComponent {
public:
  TTimer();
  ~TTimer() override;
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  void SetOnTimer(TNotifyEvent handler);

private:
  void Update();
  unsigned interval_ = 1000;
  bool enabled_ = true;
  TNotifyEvent onTimer_;
  std::unique_ptr<TUtilWindow> window_;
};

enum TShapeType { stRectangle, stSquare };

// A rectangle (or the largest centred square) outlined with Pen and filled with Brush.
class TShape : public TWinControl {
public:
  TShape();
  TShapeType Shape = stRectangle;
  const TBrush& Brush() const { return brush_; }
  void SetBrush(const TBrush& brush);
  const TPen& Pen() const { return pen_; }
  void SetPen(const TPen& pen);

protected:
  void Paint() override;

private:
  TBrush brush_;
  TPen pen_;
};

// Shows a picture at its top-left corner; a transparent image leaves out the
// picture's bottom-left colour, so the parent shows through.
class TImage : public TWinControl {
public:
  TImage();
  TBitmap& Picture() { return picture_; }
  bool Transparent = false;

protected:
  void Paint() override;

private:
  TBitmap picture_;
};

// A drop-down list of the named colours (standard, extended, system), each
// drawn with a swatch. A colour the list lacks gets an item of its own at
// the top. OnChange runs when the user picks another colour.
class TColorBox : public TComboBox {
public:
  TColorBox();
  TColor Selected() const;
  void SetSelected(TColor color);
  TColor Colors(int index) const { return colors_.at(static_cast<std::size_t>(index)); }

protected:
  void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;

private:
  std::vector<TColor> colors_;
};

} // namespace classlib
