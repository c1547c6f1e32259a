#include "OSDPanel.h"

using namespace classlib;

TOSDPanel::TOSDPanel() {
  SetDoubleBuffered(true);
  SetCursor(crHandPoint);
}

void TOSDPanel::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Invalidate();
}

void TOSDPanel::Paint() {
  Canvas().Font = Font();
  Canvas().Brush.Style = bsClear;
  Canvas().TextOut(0, 0, text_);
}
