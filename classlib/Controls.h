// Windowed controls: a child window per control, with parent and owner,
// alignment and anchors, painting through a canvas, mouse and key events,
// and dispatch of window messages to member handlers.
#pragma once

#include "Classes.h"
#include "Graphics.h"
#include "Layout.h"
#include "Messages.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace classlib {

class TForm;

// Cursor numbers: the predefined ones are negative; TScreen maps numbers to
// system cursors and programs may add their own.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crNo = -18;
constexpr TCursor crHandPoint = -21;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// Setting Key to 0 consumes the key.
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
using TMessageHandler = std::function<void(TMessage& Message)>;

// Shift, Ctrl and Alt as the keyboard holds them now.
TShiftState KeyboardShiftState();
// The key flags of a mouse message (MK_*) plus Alt from the keyboard.
TShiftState MouseShiftState(WPARAM keys);

// A control with a window of its own. Its properties are kept in the object,
// so they can be set before the window exists; the window is created when
// first needed (Handle, showing a form), with the windows of all children.
// Children without a window of their parent have none either.
//
// Messages reach WndProc, which by default calls Dispatch: a handler set with
// SetMessageHandler for the message number runs instead of DefaultHandler,
// the class library's own processing (which ends in the system's default);
// a handler that wants that processing too calls DefaultHandler itself.
// Destroying a control while one of its own handlers runs is not allowed:
// forms use Release for that, and a handler whose action may free its
// control leaves the action to Application.QueueCall.
class TWinControl : public TComponent, public TWindowHandler {
public:
  TWinControl();
  ~TWinControl() override;

  TWinControl* Parent() const { return parent_; }
  // Moves the control into another parent (or out of any).
  void SetParent(TWinControl* parent);
  std::size_t ControlCount() const { return children_.size(); }
  TWinControl& Controls(std::size_t index) const { return *children_.at(index); }
  // The form the control is in (the control itself for a form), or null.
  TForm* ParentForm();

  // Bounds in the parent's client coordinates (screen coordinates for
  // windows without a parent).
  int Left() const { return bounds_.Left; }
  int Top() const { return bounds_.Top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  const TRect& BoundsRect() const { return bounds_; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  TRect ClientRect() const;
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  void SetClientSize(int width, int height);
  void SetClientWidth(int width) { SetClientSize(width, ClientHeight()); }
  void SetClientHeight(int height) { SetClientSize(ClientWidth(), height); }
  // Both need the window and create it when there is none.
  TPoint ClientToScreen(TPoint p);
  TPoint ScreenToClient(TPoint p);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors anchors);
  // Places the children anew (alignment and anchors); runs by itself when
  // the client size or an aligned child changes.
  void Realign();

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Caption and hint are screen texts (UTF-8, see Utf8.h).
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // The colour in effect (the parent's while ParentColor is set).
  TColor Color() const;
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool parentColor);
  // The font in effect (the parent's while ParentFont is set).
  const TFont& Font() const;
  void SetFont(const TFont& font);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parentFont);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor) { cursor_ = cursor; }
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  // Whether hints show over this control (the parent's choice while
  // ParentShowHint is set).
  bool ShowHint() const;
  void SetShowHint(bool showHint);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool parentShowHint) { parentShowHint_ = parentShowHint; }
  // Paints through a memory bitmap, without flicker.
  bool DoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool doubleBuffered) { doubleBuffered_ = doubleBuffered; }

  // The window, created (with its parent's) when there is none yet.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded() { Handle(); }
  void DestroyHandle();
  // While hidden, the control and its children get no windows when the
  // parent's are made; they are made when it is shown or asked for.
  void SetDeferHandleWhileHidden(bool defer) { deferHandle_ = defer; }

  void Invalidate();
  // Paints what is invalid now.
  void Update();
  void Repaint();
  void SetFocus();
  bool Focused() const;
  // Moves the control in front of (behind) its siblings.
  void BringToFront();
  void SendToBack();

  void SetMessageHandler(UINT msg, TMessageHandler handler);
  template <class T> void SetMessageHandler(UINT msg, void (T::*method)(TMessage&)) {
    T* self = static_cast<T*>(this);
    SetMessageHandler(msg, [self, method](TMessage& m) { (self->*method)(m); });
  }

  // Valid while the control paints (in Paint and OnPaint).
  TCanvas& Canvas() { return canvas_; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TKeyEvent OnKeyDown;
  TNotifyEvent OnResize;
  TNotifyEvent OnPaint;
  TCanResizeEvent OnCanResize;

protected:
  // The window, or null while there is none.
  HWND WindowHandle() const { return handle_; }
  virtual void CreateParams(TCreateParams& params) const;
  virtual void WndProc(TMessage& message) { Dispatch(message); }
  void Dispatch(TMessage& message);
  virtual void DefaultHandler(TMessage& message);
  // A message a child window sends its parent about itself (commands,
  // notifications, scrolling, owner drawing, colours), which DefaultHandler
  // reflects back to the child.
  static bool IsChildNotification(UINT msg);
  // Applies the styles of CreateParams to the existing window.
  void UpdateWindowStyle();
  // The window has just been created, before the windows of the children.
  virtual void HandleCreated() {}
  // The font in effect was set anew (SetFont, SetParentFont).
  virtual void FontChanged() {}

  // Draws the control on Canvas after it was filled with Color; calls OnPaint.
  virtual void Paint();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void Click();
  virtual void DblClick();
  virtual void KeyDown(WORD& key, TShiftState shift);
  virtual void Resize();
  virtual bool CanResize(int& newWidth, int& newHeight);

private:
  void HandleWindowMessage(TMessage& message) override { WndProc(message); }
  void WindowCreated(HWND wnd) override { handle_ = wnd; }
  void WindowDestroyed() override { handle_ = nullptr; }
  void CreateHandle();
  // The sibling window just above this one's place, or HWND_TOP.
  HWND InsertAfter() const;
  void ApplyBounds(const TRect& bounds);
  void BoundsChanged(const TRect& bounds);
  TRect WindowBounds() const;
  void UpdateAnchorOrigin();
  void RealignParent();
  void PaintWindow();
  void PaintOn(HDC dc, const TRect& client);
  void InvalidateAll();
  void HandleMouse(TMessage& message);
  void HandleKeyDown(TMessage& message);
  bool HandleSetCursor(const TMessage& message);
  void HandleWindowPosChanging(TMessage& message);
  // A child's notification back to the child of this library that sent it.
  bool ReflectNotification(TMessage& message);

  TWinControl* parent_ = nullptr;
  std::vector<TWinControl*> children_;
  HWND handle_ = nullptr;
  TRect bounds_;
  TAnchorOrigin anchorOrigin_;
  TAlign align_ = alNone;
  TAnchors anchors_ = DefaultAnchors;
  bool visible_ = true;
  bool deferHandle_ = false;
  bool enabled_ = true;
  std::string caption_;
  TColor color_ = clBtnFace;
  bool parentColor_ = false;
  TFont font_;
  bool parentFont_ = true;
  TCursor cursor_ = crDefault;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  bool doubleBuffered_ = false;
  bool aligning_ = false;
  bool realignPending_ = false;
  bool clickPending_ = false;
  std::unordered_map<UINT, TMessageHandler> handlers_;
  TCanvas canvas_;
};

// The control of a window of this process, or null.
TWinControl* FindControl(HWND wnd);

} // namespace classlib
