// The controls of a classic skin package and the wrappers that build them
// from its control elements: the placeholder, panels, picture buttons,
// text fields, the volume slider and the seek bar. Main thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ExtCtrls.h"
#include "ModelMgr.h"
#include "OptiRes.h"

class TOptiBuilder;

// The system's TrackMouseEvent, looked up once by name; nil without one.
using TTrackMouseEventProc = BOOL(WINAPI*)(LPTRACKMOUSEEVENT);
TTrackMouseEventProc TrackMouseEventEntry();

// The open file as the seek bar reaches it; both empty without a program.
struct TOptiPlayerAccess {
  // Position and duration (100-ns units); false when no file is open.
  std::function<bool(std::int64_t& position, std::int64_t& duration)> Times;
  std::function<void(std::int64_t position)> SeekTo;
};

// A panel that shows a hover look while the mouse is over it.
class TOptiControl : public classlib::TPanel {
public:
  TOptiControl();
  virtual void MouseLeft() {}
  virtual void HoverChanged() {}
  void SetHover(bool hover);
  std::uint8_t Hover = 0;

protected:
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
};

class TOptiPanel : public classlib::TPanel {
public:
  TOptiPanel();
  TOptiArea Background;
  classlib::TPoint Split;

protected:
  void Paint() override;
};

class TOptiButton : public TOptiControl {
public:
  TOptiButton() = default;
  ~TOptiButton() override;
  void AttachModel();
  void InitHints(TOptiBuilder& builder);
  void HoverChanged() override { Invalidate(); }
  // The cell it shows now.
  classlib::TRect CurrentCell() const;

  TOptiArea Picture;
  std::uint8_t Pressed = 0;
  TModel* Model = nullptr;
  std::string Link;
  bool AttachSubscribed = false;

protected:
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;

private:
  void ModelChanged() { Invalidate(); }
};

class TOptiText : public classlib::TPanel {
public:
  TOptiText();
  ~TOptiText() override;
  void Tick();

  std::unique_ptr<TOptiFont> Font;
  // In the system's code page: the skin's template with its macros expanded.
  std::string Template;
  std::string Shown;
  TOptiArea Background;
  classlib::TPoint Split;

protected:
  void Paint() override;
};

class TOptiSlider : public classlib::TPanel {
public:
  TOptiSlider();
  ~TOptiSlider() override;
  void SetFromX(int x);

  bool Tracking = false;
  std::int64_t LastVolume = 0;
  TOptiArea Background, Fill, Thumb;
  classlib::TPoint Split;

protected:
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;

private:
  void Tick() { Invalidate(); }
};

class TOptiSeeker : public classlib::TPanel {
public:
  explicit TOptiSeeker(const TOptiPlayerAccess& player);
  ~TOptiSeeker() override;
  void SeekToX(int x);

  bool Tracking = false;
  std::int64_t Position = 0;
  std::int64_t Duration = 0;
  classlib::TRect LastClient;
  TOptiArea Background, Fill, Thumb, LoTick, HiTick;
  classlib::TPoint Split;
  std::unique_ptr<TOptiFont> Font;

protected:
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;

private:
  void Tick() { Invalidate(); }
  const TOptiPlayerAccess& player_;
};

// Builds one control element. The base class builds the red placeholder
// of the types "Dummy" and unknown ones.
class TOptiWrapper {
public:
  virtual ~TOptiWrapper() = default;
  void Init(const TXMLNode& element, TOptiBuilder& builder, classlib::TWinControl* parent);
  virtual void CreateControl();
  void Place();
  void Highlight();

  const TXMLNode* Element = nullptr;
  TOptiResource* Resource = nullptr;
  TOptiBuilder* Builder = nullptr;
  classlib::TWinControl* Parent = nullptr;
  classlib::TWinControl* Control = nullptr;
  // The top control of a definition: the wrapper the caller keeps owns it.
  std::unique_ptr<classlib::TWinControl> OwnedControl;

protected:
  // The control goes to the parent (which owns it) or, without a parent,
  // to the wrapper.
  template <class T>
  T& Adopt(std::unique_ptr<T> control) {
    T& c = *control;
    if (Parent) {
      Parent->InsertComponent(std::move(control));
      c.SetParent(Parent);
    } else {
      OwnedControl = std::move(control);
    }
    Control = &c;
    return c;
  }
  TOptiArea AreaAttr(std::string_view attribute) const;
  classlib::TPoint SplitAttr() const;
};

class TOptiPanelWrapper : public TOptiWrapper {
public:
  void CreateControl() override;
  TOptiPanel* Panel = nullptr;
};

class TOptiButtonWrapper : public TOptiWrapper {
public:
  void CreateControl() override;
  TOptiButton* Button = nullptr;
};

class TOptiTextWrapper : public TOptiWrapper {
public:
  void CreateControl() override;
  TOptiText* Text = nullptr;
};

class TOptiSliderWrapper : public TOptiWrapper {
public:
  void CreateControl() override;
  TOptiSlider* Slider = nullptr;
};

class TOptiSeekerWrapper : public TOptiWrapper {
public:
  void CreateControl() override;
  TOptiSeeker* Seeker = nullptr;
};
