/*
 * Turns values into thumb positions and mouse positions back into values, with the arithmetic left
 * to nicelogic::TSlider. Loading derives the thumb size, its centre and the track offsets from the
 * skin attributes, and Geometry packs them with the current limits and size each time they are
 * needed. A left click or drag goes through SetFromPoint, which updates the slider and its entity;
 * changes of the entity come back through OnEntityChange. The time slider replaces the track
 * offsets with ones measured from its labels and paints a fill and a scale over the basic slider.
 */
#include "NiceSlider.h"

#include "NiceUtil.h"
#include "SysUtils.h"

namespace {
// Replaces the values part by part, stopping at the first part that is not a number.
void ReadParts(const std::string& text, int& first, int& second) {
  if (text.empty()) return;
  const std::int64_t missing = INT64_MIN;
  // The marker lies outside the 32-bit range StrToIntDefault accepts, so it cannot be mistaken for
  // a parsed number, and the casts to int lose nothing. "12,abc" sets only first; "abc,5" changes
  // neither.
  const std::int64_t a = StrToIntDefault(PairPart(text, 0), missing);
  if (a == missing) return;
  first = static_cast<int>(a);
  const std::int64_t b = StrToIntDefault(PairPart(text, 1), missing);
  if (b != missing) second = static_cast<int>(b);
}

void ReadParts64(const std::string& text, std::int64_t& first, std::int64_t& second, bool subtractSecond) {
  int a = 0, b = 0;
  const std::int64_t missing = INT64_MIN;
  if (text.empty() || StrToIntDefault(PairPart(text, 0), missing) == missing) return;
  ReadParts(text, a, b);
  first += a;
  // Adds to the values instead of replacing them. The negation is done in 64 bits, so even the
  // smallest int can be negated.
  if (StrToIntDefault(PairPart(text, 1), missing) != missing) second += subtractSecond ? -std::int64_t{b} : b;
}
} // namespace

void TNiceSlider::LoadFromNode(const TXMLNode& node) {
  // Set before the base call, so that limits or a value arriving during it are not overwritten by
  // the defaults.
  Lower = 0, Upper = 1000, Value = 500;
  TNiceActiveControl::LoadFromNode(node);
  Vertical = classlib::SameText(node.GetAttr("Axis"), "Y");
  ThumbWidth = ThumbHeight = CenterX = CenterY = 0;
  if ((Bar = Resources.GetImagePack(node.GetAttr("Bar")))) {
    ThumbWidth = Bar->FrameWidth();
    ThumbHeight = Bar->FrameHeight();
    ReadParts(node.GetAttr("BSize"), ThumbWidth, ThumbHeight);
    // Taken after BSize, so the default centre is the middle of the size actually used, not of the
    // picture's frame.
    CenterX = ThumbWidth / 2;
    CenterY = ThumbHeight / 2;
    ReadParts(node.GetAttr("BCenter"), CenterX, CenterY);
  }
  // The track offsets start from the thumb and Margin widens them: a thumb 20 wide with its centre
  // at 10 gives 10 and -9, and a Margin of "4,6" makes that 14 and -15.
  TrackStart = CenterX;
  TrackEnd = 0;
  if (ThumbWidth > 0) TrackEnd = CenterX - ThumbWidth + 1;
  ReadParts64(node.GetAttr("Margin"), TrackStart, TrackEnd, true);
}

nicelogic::TSlider TNiceSlider::Geometry() const {
  return {Lower, Upper, Value, TrackStart, TrackEnd, Vertical, Width(), Height()};
}

void TNiceSlider::Paint() {
  TNiceActiveControl::Paint();
  if (Bar && Enabled()) DrawThumb();
}

void TNiceSlider::DrawThumb() {
  const bool hoverFrame = Hover() && Bar->Count() > 1;
  const std::int64_t pos = ThumbPos() + TrackStart;
  int left, top;
  if (Vertical) {
    left = 0;
    // Measured from the bottom, so larger positions are higher up. With Height 100, TrackStart 10,
    // ThumbPos 0, CenterY 10 and a thumb 20 high, top is 80 and the thumb rests on the lower edge.
    top = static_cast<int>(Height() - (pos + CenterY));
  } else {
    left = static_cast<int>(pos - CenterX);
    top = (Height() - ThumbHeight) / 2;
  }
  DrawImage(Bar->Frame(hoverFrame ? 1 : 0), {left, top, left + ThumbWidth, top + ThumbHeight});
}

void TNiceSlider::SetFromPoint(int x, int y) {
  std::int64_t value = 0;
  if (!Geometry().ValueAt(x, y, value)) return;
  Value = value;
  Invalidate();
  if (auto* entity = Holder ? dynamic_cast<TBasicEntity*>(Holder->Entity) : nullptr) {
    // The slider already has its new value when OnExecute runs, and without a holder or a
    // TBasicEntity only the slider itself changes.
    entity->Value = value;
    if (entity->OnExecute) entity->OnExecute(*Holder);
  }
}

void TNiceSlider::MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) {
  TNiceActiveControl::MouseDown(button, shift, x, y);
  if (button == classlib::mbLeft) SetFromPoint(x, y);
}

void TNiceSlider::MouseMove(classlib::TShiftState shift, int x, int y) {
  TNiceActiveControl::MouseMove(shift, x, y);
  // Dragging counts only while this control has the mouse capture and the left button is down,
  // which is the high bit of GetKeyState.
  if (HandleAllocated() && GetCapture() == Handle() && (GetKeyState(VK_LBUTTON) & 0x8000)) SetFromPoint(x, y);
}

void TNiceSlider::OnEntityChange(TEntityHolder& holder) {
  TNiceActiveControl::OnEntityChange(holder);
  if (auto* entity = dynamic_cast<TBasicEntity*>(holder.Entity)) {
    Lower = entity->LowerLimit;
    Upper = entity->UpperLimit;
    Value = entity->Value;
  }
  Invalidate();
}

// ---- TNiceTimeSlider

void TNiceTimeSlider::LoadFromNode(const TXMLNode& node) {
  FillColor = classlib::clRed;
  TNiceSlider::LoadFromNode(node);
  if (const std::string fill = node.GetAttr("FillColor"); !fill.empty()) FillColor = Resources.GetColor(fill);
  // Replaces what the base derived from the thumb and Margin. These offsets serve until the first
  // painting measures the label width.
  TrackStart = 20;
  TrackEnd = -20;
}

void TNiceTimeSlider::Paint() {
  TNiceSlider::Paint();
  if (!Enabled()) return;
  // Must precede DrawScale: it refreshes the margins the scale uses, and its solid fill would
  // cover the ticks and labels.
  DrawFill();
  DrawScale();
}

void TNiceTimeSlider::UpdateMargins() {
  const int w = Canvas().TextWidth(FormatTime(0));
  // Leaves room for half a label centred on the end of the track, plus 3 pixels: a width of 40
  // gives 23 and -23. Measured at each painting because the time format takes Upper, which an
  // entity can change.
  TrackStart = w / 2 + 3;
  TrackEnd = -(w / 2) - 3;
}

void TNiceTimeSlider::DrawFill() {
  UpdateMargins();
  classlib::TCanvas& canvas = Canvas();
  canvas.Brush = {FillColor, classlib::bsSolid};
  canvas.FillRect({0, 0, static_cast<int>(ThumbPos() + TrackStart), Height()});
}

void TNiceTimeSlider::DrawScale() {
  classlib::TCanvas& canvas = Canvas();
  canvas.Pen.Color = classlib::clBlack;
  canvas.Brush.Style = classlib::bsClear;
  const int start = static_cast<int>(TrackStart), end = static_cast<int>(TrackLength());
  canvas.MoveTo(start, 1);
  canvas.LineTo(end, 1);
  canvas.MoveTo(start, Height() - 2);
  canvas.LineTo(end, Height() - 2);
  const nicelogic::TTimeScale scale = nicelogic::ComputeTimeScale(Geometry(), canvas.TextWidth(FormatTime(0)));
  if (scale.Major.empty()) return;
  for (std::int64_t x : scale.Minor) DrawTick(static_cast<int>(x));
  for (const auto& [x, label] : scale.Major) DrawMajorTick(static_cast<int>(x), label);
  // The end of the scale gets a major tick without a label.
  DrawMajorTick(static_cast<int>(scale.End), "");
}

void TNiceTimeSlider::DrawTick(int x) {
  classlib::TCanvas& c = Canvas();
  c.MoveTo(x, 1), c.LineTo(x, 3);
  c.MoveTo(x, Height() - 2), c.LineTo(x, Height() - 4);
}

// Draws a small triangle at each edge, 5, 3 and 1 pixels wide towards the middle, with the label
// centred on x.
void TNiceTimeSlider::DrawMajorTick(int x, const std::string& label) {
  classlib::TCanvas& c = Canvas();
  const int h = Height();
  c.MoveTo(x, 1), c.LineTo(x, 4);
  c.MoveTo(x - 1, 2), c.LineTo(x + 2, 2);
  c.MoveTo(x - 2, 1), c.LineTo(x + 3, 1);
  c.MoveTo(x, h - 2), c.LineTo(x, h - 5);
  c.MoveTo(x - 1, h - 3), c.LineTo(x + 2, h - 3);
  c.MoveTo(x - 2, h - 2), c.LineTo(x + 3, h - 2);
  if (!label.empty()) {
    c.Brush.Style = classlib::bsClear;
    c.TextOut(x - c.TextWidth(label) / 2, 3, label);
  }
}
