// The program's message box "Tarvel message": a sign, the message and an OK
// button, shown modally. OK ends the program when a restart is pending; Esc
// only closes.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <functional>
#include <string>

class TfrAlert : public classlib::TForm {
public:
  TfrAlert();

  // Puts the text into the window and sizes the window to it: 80 wider and
  // 120 higher than the text.
  void SetMessage(const std::string& text);
  const std::string& Message() const { return message_; }

  // OK: ends the program through this when a restart is pending (by
  // default the core's AppExit).
  std::function<void()> OnRestartExit;

private:
  void PaintMessage();
  void PaintSign();
  void OkClick();

  std::string message_;
  classlib::TPaintBox imSign;
  classlib::TPaintBox lbText;
  classlib::TButton bbOk;
};
