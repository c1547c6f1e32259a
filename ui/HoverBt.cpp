/*
 * Draws a skin button and turns a left click on it into a posted command. Mouse messages set Hover
 * and Pressed through their setters, a real change asks for a repaint, and Paint picks the picture
 * row from the four state flags. The command goes out at button-up, provided the press is still
 * held and the button is active.
 */
#include "HoverBt.h"

#include "CmdC.h"
#include "FrontEnd.h"
#include "MainUnit.h"
#include "WidgetRules.h"

using namespace classlib;

THoverButton::THoverButton() {
  SetParentColor(true);
  SetDoubleBuffered(true);
  SetMessageHandler(WM_MOUSELEAVE, &THoverButton::WMMouseLeave);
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

// MouseMove calls this at each move, so without the early return the button would repaint for as
// long as the cursor travels over it.
void THoverButton::SetHover(bool hover) {
  if (hover == Hover) return;
  Hover = hover;
  Invalidate();
}

void THoverButton::SetPressed(bool pressed) {
  if (pressed == Pressed) return;
  Pressed = pressed;
  Invalidate();
}

void THoverButton::Paint() {
  if (Background && !Background->Empty()) {
    Canvas().Draw(0, -1, *Background);
    Canvas().Draw(1, -1, *Background);
  }
  const int row = HoverButtonRow(Hover, Active, Down, Pressed);
  auto* form = dynamic_cast<TfrMain*>(ParentForm());
  if (form && form->HasSkinImage()) {
    // The rows lie one button height apart: with a height of 20, row 2 is read from y = 40.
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
  if (Active) SetPressed(true);
  // Without the capture the button hears of the mouse leaving, which ends the press.
  ReleaseCapture();
}

void THoverButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseUp(button, shift, x, y);
  if (button != mbLeft || !Active || !Pressed) return;
  SetPressed(false);
  if (frMain) PostMessageA(frMain->Handle(), WM_PLAYERCOMMAND, static_cast<WPARAM>(Command), 0);
}

void THoverButton::MouseMove(TShiftState shift, int x, int y) {
  TWinControl::MouseMove(shift, x, y);
  // Windows answers one request with one WM_MOUSELEAVE, so tracking is asked for again at each
  // move; otherwise Hover and Pressed could stay set after the cursor left.
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle(), 400};
  TrackMouseEvent(&track);
  SetHover(true);
}

// A press that leaves the button posts nothing.
void THoverButton::WMMouseLeave(TMessage&) {
  SetHover(false);
  SetPressed(false);
}
