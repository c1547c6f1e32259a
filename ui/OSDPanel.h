// On-screen text over the video in the classic main window: the two
// subtitle lines and the information text. The window's shape is one
// rounded box per line, so only the text covers the video; lines may carry
// <B>, <I> and <U> markup ("OSD.ExtendedStyle") and are outlined in the box
// colour over video. Preferences are read at every paint.
#pragma once

#include "Controls.h"
#include "Graphics.h"

#include <cstdint>
#include <functional>
#include <string>

class TOSDPanel : public classlib::TWinControl {
public:
  TOSDPanel();
  ~TOSDPanel() override;
  const std::string& Text() const { return text_; }
  // Repaints only when the text differs from the shown one.
  void SetText(const std::string& text);
  void SetVisible(bool visible) override;
  // Lays the panel along the video panel when top is negative: its width,
  // at its bottom edge (Align 1, 4, 5) or its top; Render fixes the height.
  void AlignToVideo(classlib::TWinControl& videoPanel, int top);
  // The colour behind the text: black without video, else the colour of the
  // middle of the main window when a 10 × 10 block there is of one colour.
  classlib::TColor VideoBackColor();

  // Placement: 0 top centre, 1 bottom centre, 2 top left, 3 top right,
  // 4 bottom left, 5 bottom right.
  std::uint8_t Align = 1;
  bool SubtitleLook = false; // box and outline colour "Subtitles.ShadowColor"
  bool UseRegion = true;     // the line boxes are the window's shape
  // The style while markup is drawn.
  classlib::TFontStyles Style = 0;
  // The markup's drawing surface: the screen's width × 200, key 0x040004.
  classlib::TBitmap BackBuffer;
  int PaintCount = 0; // paints since creation
  // Called from the message loop after the panel left some of the area it
  // covered (it hid, changed its shape or its size): what lies below is
  // painted again.
  std::function<void()> OnUncover;

protected:
  void Paint() override;

private:
  void Render();
  void Uncovered();
  // The line in BackBuffer in the colour; returns its extent.
  classlib::TSize DrawMarkup(const std::string& text, classlib::TColor colour);

  std::string text_;
  HRGN shape_ = nullptr; // a copy of the region last handed to the window
  bool uncoverPosted_ = false;
};
