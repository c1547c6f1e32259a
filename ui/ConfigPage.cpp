#include "ConfigPage.h"

using namespace classlib;

TConfigPageForm::TConfigPageForm() {
  SetBevelOuter(bvNone);
  SetColor(clBtnFace);
  TFont font;
  font.Name = "MS Sans Serif";
  font.Height = -11;
  SetFont(font);
  SetShowHint(true);
  SetBounds(0, 0, 377, 247);
}

void TConfigPageForm::FormCreate() {
  Localize();
  LoadPrefs();
}

void TConfigPageForm::MarkRestart(TWinControl& control) {
  TFont font = control.Font();
  font.Style |= fsBold;
  font.Color = clMaroon;
  control.SetFont(font);
}
