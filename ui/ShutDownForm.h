// The power-off countdown: a small dialog above all windows that counts
// 30 seconds down, then powers off through its OnShutdownNow. "Shutdown now!"
// powers off at the next tick; Cancel clears ShutdownPending and closes it.
// Main thread.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <functional>
#include <string>

class TfrShutdown : public classlib::TForm {
public:
  TfrShutdown();

  // The first "%d" of the warning text becomes the seconds left.
  void Localize();
  // Each second: one less and to the front again; at 0 the power-off.
  void TimerTimer();
  // Runs OnShutdownNow, then closes the window.
  void ShutdownNow();
  void bbShutdownClick() { SecondsLeft = 0; }
  void btCancelClick();

  int SecondsLeft = 30;
  // Stops playback, powers off and closes the main window.
  std::function<void()> OnShutdownNow;

  classlib::TLabel lbShutdown;
  classlib::TImage Image1;
  classlib::TButton bbShutdown;
  classlib::TButton btCancel;
  classlib::TTimer Timer;

protected:
  void CreateParams(classlib::TCreateParams& params) const override;
  void HandleCreated() override;
};

// The text with its first "%d" replaced by the number; nothing else of it
// is read as a format.
std::string ReplaceFirstNumber(const std::string& text, int number);
