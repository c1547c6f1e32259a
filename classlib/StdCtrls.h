// Controls whose windows are of the system's classes: the base they share,
// and the push button and check box (the "BUTTON" class).
#pragma once

#include "Controls.h"

#include <string>

namespace classlib {

// A control whose window is of a system class. The class paints it and
// handles its mouse and keys; the notifications it sends to its parent come
// back to it as CN_ messages (see Messages.h). Its properties are kept in
// the object until the window exists.
class TSystemControl : public TWinControl {
protected:
  explicit TSystemControl(std::string systemClass) : systemClass_(std::move(systemClass)) {}
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;

private:
  std::string systemClass_;
};

// A push button. OnClick runs when the user clicks it (or presses it with
// the keyboard).
class TButton : public TSystemControl {
public:
  TButton();

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
};

// A check box that checks and unchecks itself when the user clicks it;
// OnClick runs after the user's click, not when the program sets Checked.
class TCheckBox : public TSystemControl {
public:
  TCheckBox();
  bool Checked() const;
  void SetChecked(bool checked);

protected:
  void CreateParams(TCreateParams& params) const override;
  void DefaultHandler(TMessage& message) override;
  void HandleCreated() override;

private:
  bool checked_ = false;
};

} // namespace classlib
