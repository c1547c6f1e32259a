#include "HoverBt.h"

#include "CmdC.h"
#include "FrontEnd.h"
#include "MainUnit.h"

using namespace classlib;

THoverButton::THoverButton() {
  SetParentColor(true);
  SetDoubleBuffered(true);
}

void THoverButton::SetDown(bool down) {
  if (down == Down) return;
  Down = down;
  Invalidate();
}

void THoverButton::SetActive(bool active) {
  if (active == Active) return;
  Active = active;
  Invalidate();
}

void THoverButton::Paint() {
  // Rows: 0 normal, 1 mouse over, 2 unusable; 3 to 5 the same pressed or down.
  const int row = 3 * (Down || Pressed ? 1 : 0) + (Active ? (Hover ? 1 : 0) : 2);
  auto* form = dynamic_cast<TfrMain*>(ParentForm());
  if (form && form->HasSkinImage()) {
    form->DrawSkinImage(Canvas(), Bounds(StripX, row * Height(), Width(), Height()), 0, 0);
    return;
  }
  // Without a skin picture: a plain raised or pressed square.
  RECT r = ToRECT(ClientRect());
  DrawEdge(Canvas().Handle(), &r, Down || Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

void THoverButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  if (Active && !Pressed) {
    Pressed = true;
    Invalidate();
  }
  // Leaving the button with the button held ends the press.
  ReleaseCapture();
}

void THoverButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseUp(button, shift, x, y);
  if (button != mbLeft || !Active || !Pressed) return;
  Pressed = false;
  Invalidate();
  if (frMain) PostMessageA(frMain->Handle(), WM_PLAYERCOMMAND, static_cast<WPARAM>(Command), 0);
}
