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

// The seek bar over the open file's duration (100-ns units).
class TTimeTrackBar : public classlib::TWinControl {
public:
  TTimeTrackBar();

protected:
  void Paint() override;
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
  TDigitDisplay();

protected:
  void Paint() override;
};

class TPosBar : public TDigitDisplay {};  // position and duration
class TTimeBar : public TDigitDisplay {}; // the wall clock
class TCPULoad : public TDigitDisplay {}; // processor load
