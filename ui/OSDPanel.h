// On-screen text over the video in the classic main window: the two
// subtitle lines and the information text.
#pragma once

#include "Controls.h"

#include <cstdint>
#include <string>

class TOSDPanel : public classlib::TWinControl {
public:
  TOSDPanel();
  const std::string& Text() const { return text_; }
  // Repaints only when the text differs from the shown one.
  void SetText(const std::string& text);

  // Placement: 0 top centre, 1 bottom centre, 2 top left, 3 top right,
  // 4 bottom left, 5 bottom right.
  std::uint8_t Align = 1;
  bool SubtitleLook = false;

protected:
  void Paint() override;

private:
  std::string text_;
};
