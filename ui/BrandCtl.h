// The classic main window's caption bar, seek and volume bars, and its
// digit displays of position, time and processor load, all drawn from the
// cells of the window's skin image.
#pragma once

#include "ExtCtrls.h"

#include <array>
#include <cstdint>
#include <string>

// The bar across the top: the title on the skin's caption colour or the
// branded border's strips, the caption buttons, and the handle by which
// the window is moved. A double click posts 202 at the mouse-up after it.
class TKZCaption : public classlib::TPanel {
public:
  TKZCaption();
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  // The window's activation: the skin's active or inactive look.
  void SetActive(bool active);
  // Hands the active or inactive strip to the caption's picture buttons.
  void UpdateBackground();

  bool Active = true;
  bool DblClickPending = false;
  classlib::TBitmap ActiveBitmap; // from the branded border
  classlib::TBitmap InactiveBitmap;
  bool HasBitmaps = false;

protected:
  void Paint() override;
  void DblClick() override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;

private:
  std::string title_;
};

// The seek bar over the open file's duration (100-ns units), with its time
// scale and up to 100 bookmark marks. A press of the left button captures
// the mouse and drags the position until the button comes up; the main
// window's timer leaves a captured bar alone.
class TTimeTrackBar : public classlib::TWinControl {
public:
  TTimeTrackBar();

  std::int64_t Position = 0;
  std::int64_t Max = 10000000; // one second until a file sets it
  bool Dragging = false;
  classlib::TNotifyEvent OnChange; // the user moved the position
  int LastThumbX = -1;
  int Margin = 18; // free pixels at each end of the track
  std::array<std::int64_t, 100> Marks{}; // bookmark positions; 0: none
  bool ShowMarks = true;

  void SetMax(std::int64_t duration);
  // Any value, without OnChange; repaints only when the thumb moves.
  void SetPosition(std::int64_t position);
  // The position under a pixel column, clamped to 0 ... Max; raises
  // OnChange when it changed.
  void SetPositionFromX(int x);
  // 0 for a Max of 0 or less.
  int ThumbX() const;
  // Indexes 0 ... 99; others are ignored (GetMark gives 0).
  void SetMark(int index, std::int64_t position);
  std::int64_t GetMark(int index) const;
  void ClearMarks();

protected:
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
};

// The main volume, 0 ... Max.
class TVolumeTrackBar : public classlib::TWinControl {
public:
  TVolumeTrackBar();
  int Position() const { return position_; }
  // Clamps to 0 ... Max, repaints when the thumb moves and always raises
  // OnChange.
  void SetPosition(int value);
  void SetPositionFromX(int x);
  int ThumbX() const;

  int Max = 100;
  bool Dragging = false;
  classlib::TNotifyEvent OnChange;
  int LastThumbX = -1;
  int Margin = 5;

protected:
  void Paint() override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;

private:
  int position_ = 0;
};

// A text drawn from the digit cells of the skin image at SkinOrigin.
class TDigitDisplay : public classlib::TWinControl {
public:
  explicit TDigitDisplay(std::string text);
  const std::string& Text() const { return text_; }
  // Repaints only when the text differs from the shown one.
  void SetText(const std::string& text);
  classlib::TPoint SkinOrigin;

protected:
  // Without a skin image the text shows in the control's font.
  void PaintPlainText();

private:
  std::string text_;
};

// Position and duration: "0:00:00/0:00:00", "\" in place of "/" while the
// remaining time shows.
class TPosBar : public TDigitDisplay {
public:
  TPosBar() : TDigitDisplay("0:00:00/0:00:00") {}

protected:
  void Paint() override;
};

// The wall clock, five characters.
class TTimeBar : public TDigitDisplay {
public:
  TTimeBar() : TDigitDisplay("00:00") {}

protected:
  void Paint() override;
};

// The processor load in percent, a meter that fills upwards.
class TCPULoad : public classlib::TWinControl {
public:
  TCPULoad();
  int Value = 50;
  classlib::TPoint SkinOrigin;
  void SetValue(int percent);

protected:
  void Paint() override;
};
