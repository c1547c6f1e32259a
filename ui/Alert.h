// The alert window: a message and an OK button, shown modally.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"

#include <string>

class TfrAlert : public classlib::TForm {
public:
  TfrAlert();

  // Puts the text into the window and sizes the window to it: 80 wider and
  // 120 higher than the text.
  void SetMessage(const std::string& text);
  const std::string& Message() const { return message_; }

private:
  void PaintMessage();

  std::string message_;
  classlib::TPaintBox label_;
  classlib::TPanel okButton_;
};
