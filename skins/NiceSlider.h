// The ZIP skin's sliders: a picture thumb over a track, and the time slider
// with its filled part and time scale.
#pragma once

#include "NiceCtl.h"
#include "NiceLogic.h"

// The track offsets are relative to the control, so resizing needs no update here: Geometry reads
// Width and Height at each call.
class TNiceSlider : public TNiceActiveControl {
public:
  explicit TNiceSlider(TSkinResManager& resources) : TNiceActiveControl(resources) {}
  void LoadFromNode(const TXMLNode& node) override;
  void OnEntityChange(TEntityHolder& holder) override;
  void HoverChanged() override { Invalidate(); }

  std::int64_t TrackLength() const { return Geometry().TrackLength(); }
  std::int64_t ThumbPos() const { return Geometry().ThumbPos(); }
  // Only stores the value: it neither repaints, clamps to the limits nor informs the entity,
  // unlike SetFromPoint.
  void SetValue(std::int64_t value) { Value = value; }
  void SetFromPoint(int x, int y);
  // Uses Bar without a check, so callers must make sure it is set, as Paint does.
  void DrawThumb();
  // The limits, value and track at the control's size.
  nicelogic::TSlider Geometry() const;

  std::int64_t Lower = 0;
  std::int64_t Upper = 1000;
  std::int64_t Value = 500;
  bool Vertical = false;
  // Not owned; null when the skin names no usable picture, and then no thumb is drawn.
  TImagePack* Bar = nullptr;
  int ThumbWidth = 0;
  int ThumbHeight = 0;
  int CenterX = 0;
  int CenterY = 0;
  std::int64_t TrackStart = 0;
  std::int64_t TrackEnd = 0;

protected:
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
};

// The track offsets are rewritten while painting, so mouse positions are read against the margins
// of the last painting.
class TNiceTimeSlider : public TNiceSlider {
public:
  explicit TNiceTimeSlider(TSkinResManager& resources) : TNiceSlider(resources) {}
  void LoadFromNode(const TXMLNode& node) override;
  // Upper is passed along with the time, so a label's width may depend on the upper limit as well.
  std::string FormatTime(std::int64_t t) const { return nicelogic::FormatTime(t, Upper); }
  void UpdateMargins();
  void DrawFill();
  void DrawScale();
  void DrawTick(int x);
  void DrawMajorTick(int x, const std::string& label);
  classlib::TColor FillColor = classlib::clRed;

protected:
  void Paint() override;
};
