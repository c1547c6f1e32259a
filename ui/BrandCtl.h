// The classic main window's caption bar, seek and volume bars, and its
// digit displays of position, time and processor load.
#pragma once

#include "Controls.h"

#include <cstdint>
#include <string>

// The bar across the top: the title, the caption buttons, and the handle
// by which the window is moved.
class TKZCaption : public classlib::TWinControl {
public:
  TKZCaption();
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);

protected:
  void Paint() override;

private:
  std::string title_;
};

// The seek bar over the open file's duration (100-ns units). A press of
// the left button captures the mouse and drags the position until the
// button comes up; the main window's timer leaves a captured bar alone.
class TTimeTrackBar : public classlib::TWinControl {
public:
  TTimeTrackBar();

  std::int64_t Position = 0;
  std::int64_t Max = 10000000; // one second until a file sets it
  bool Dragging = false;
  classlib::TNotifyEvent OnChange; // the user moved the position
  int LastThumbX = -1;
  int Margin = 18; // free pixels at each end of the track

  // Each repaints; neither raises OnChange.
  void SetMax(std::int64_t duration);
  // Any value; repaints only when the thumb moves by a pixel.
  void SetPosition(std::int64_t position);
  // The position under a pixel column, clamped to 0 ... Max; raises
  // OnChange when it changed.
  void SetPositionFromX(int x);
  // 0 for a Max of 0 or less.
  int ThumbX() const;

protected:
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
};

// The main volume, 0 ... 100.
class TVolumeTrackBar : public classlib::TWinControl {
public:
  TVolumeTrackBar();
  int Position() const { return position_; }
  // Clamps to 0 ... 100, repaints and always raises OnChange.
  void SetPosition(int value);
  classlib::TNotifyEvent OnChange;

protected:
  void Paint() override;

private:
  int position_ = 0;
};

// Digit displays drawn from the skin's digit cells.
class TDigitDisplay : public classlib::TWinControl {
public:
  explicit TDigitDisplay(std::string text = "");
  const std::string& Text() const { return text_; }
  // Repaints only when the text differs from the shown one.
  void SetText(const std::string& text);

protected:
  void Paint() override;

private:
  std::string text_;
};

// Position and duration: "0:00:00/0:00:00", "\" in place of "/" while the
// remaining time shows.
class TPosBar : public TDigitDisplay {
public:
  TPosBar() : TDigitDisplay("0:00:00/0:00:00") {}
};
// The wall clock, five characters.
class TTimeBar : public TDigitDisplay {
public:
  TTimeBar() : TDigitDisplay("00:00") {}
};
// The processor load, 0 ... 100, as a column that fills upwards.
class TCPULoad : public classlib::TWinControl {
public:
  TCPULoad();
  int Value() const { return value_; }
  // Clamps to 0 ... 100; repaints only when the value changed.
  void SetValue(int percent);

protected:
  void Paint() override;

private:
  int value_ = 50;
};
