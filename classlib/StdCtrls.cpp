#include "StdCtrls.h"

namespace classlib {

void TSystemControl::CreateParams(TCreateParams& params) const {
  TWinControl::CreateParams(params);
  params.SystemClassName = systemClass_;
  params.Style = (params.Style & ~WS_CLIPCHILDREN) | WS_TABSTOP;
}

void TSystemControl::DefaultHandler(TMessage& message) {
  switch (message.Msg) {
  // The library keeps track of the bounds; everything else is the class's.
  case WM_WINDOWPOSCHANGING:
  case WM_WINDOWPOSCHANGED:
    TWinControl::DefaultHandler(message);
    return;
  default:
    DefaultWindowProc(message);
  }
}

namespace {
bool IsClicked(const TMessage& message) { return message.Msg == CN_COMMAND && HIWORD(message.WParam) == BN_CLICKED; }
} // namespace

TButton::TButton() : TSystemControl("BUTTON") {}

void TButton::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.Style |= BS_PUSHBUTTON;
}

void TButton::DefaultHandler(TMessage& message) {
  if (IsClicked(message)) Click();
  else TSystemControl::DefaultHandler(message);
}

TCheckBox::TCheckBox() : TSystemControl("BUTTON") {}

bool TCheckBox::Checked() const {
  if (HWND wnd = WindowHandle()) return SendMessageA(wnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
  return checked_;
}

void TCheckBox::SetChecked(bool checked) {
  checked_ = checked;
  if (HWND wnd = WindowHandle()) SendMessageA(wnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::CreateParams(TCreateParams& params) const {
  TSystemControl::CreateParams(params);
  params.Style |= BS_AUTOCHECKBOX;
}

void TCheckBox::HandleCreated() { SetChecked(checked_); }

void TCheckBox::DefaultHandler(TMessage& message) {
  if (IsClicked(message)) {
    checked_ = Checked();
    Click();
  } else {
    TSystemControl::DefaultHandler(message);
  }
}

} // namespace classlib
