// The picture button of the classic main window: one cell of its column in
// the skin image by its state; a click posts its command to the main window.
#pragma once

#include "Controls.h"
#include "Graphics.h"

#include <cstdint>

class THoverButton : public classlib::TWinControl {
public:
  THoverButton();

  // Each stores the flag and repaints when it changed.
  void SetDown(bool down);
  void SetActive(bool active);
  void SetHover(bool hover);
  void SetPressed(bool pressed);

  int StripX = 0;           // the button's column in the skin image
  std::int32_t Command = 0; // posted on a click
  bool Hover = false;
  bool Active = true;  // usable
  bool Pressed = false; // the left button went down here and has not come up or left
  bool Down = false;   // latched
  // Drawn under the cell (the caption bar's strip); not owned.
  const classlib::TBitmap* Background = nullptr;

protected:
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;

private:
  void WMMouseLeave(classlib::TMessage& message);
};
