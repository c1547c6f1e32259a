/*
 * Implements the base of all windowed controls: properties live in the object and are pushed to a
 * window only while one exists, so most setters test handle_ first. Size changes, whether from the
 * program or from the system, end in BoundsChanged, which places the children and then reports the
 * resize. Window messages pass through Dispatch to a registered handler or to DefaultHandler,
 * which turns them into the virtual methods that run the events. The order of children_ is also
 * the stacking order, last on top, and window creation follows it. Parents and children refer to
 * each other by plain pointers, which SetParent and the destructor keep in step.
 */
#include "Controls.h"

#include "Forms.h"
#include "Utf8.h"

#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

namespace classlib {

namespace {
// Set in WM_WINDOWPOSCHANGING while a window is minimised, maximised or restored.
constexpr UINT SWP_STATECHANGED_FLAG = 0x8000;

bool IsChildWindow(HWND wnd) { return (GetWindowLongPtrA(wnd, GWL_STYLE) & WS_CHILD) != 0; }
} // namespace

// GetKeyState sets the top bit of its SHORT result while a key is down, which makes the value
// negative.
TShiftState KeyboardShiftState() {
  TShiftState shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

TShiftState MouseShiftState(WPARAM keys) {
  TShiftState shift = 0;
  if (keys & MK_SHIFT) shift |= ssShift;
  if (keys & MK_CONTROL) shift |= ssCtrl;
  if (keys & MK_LBUTTON) shift |= ssLeft;
  if (keys & MK_RBUTTON) shift |= ssRight;
  if (keys & MK_MBUTTON) shift |= ssMiddle;
  // The MK_ flags have no bit for Alt, so it has to come from the keyboard.
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

// The cast yields null for a window handler that is not a control, and passes a null result
// through.
TWinControl* FindControl(HWND wnd) { return dynamic_cast<TWinControl*>(FindWindowHandler(wnd)); }

TWinControl::TWinControl() = default;

TWinControl::~TWinControl() {
  Application.ControlDestroying(*this);
  // Handlers and events go first, because DestroyHandle below still sends messages and these must
  // not reach code that relies on the derived part, which is already gone.
  handlers_.clear();
  OnClick = OnDblClick = OnResize = OnPaint = nullptr;
  OnMouseDown = OnMouseUp = nullptr;
  OnMouseMove = nullptr;
  OnKeyDown = nullptr;
  OnCanResize = nullptr;
  DestroyHandle();
  // Children are only detached here, not deleted; without this they would keep a pointer to a dead
  // parent.
  for (TWinControl* child : children_) child->parent_ = nullptr;
  children_.clear();
  if (TWinControl* parent = parent_) {
    // Leaves the list before the parent realigns, so that the space is shared out among the
    // remaining siblings only.
    std::erase(parent->children_, this);
    parent_ = nullptr;
    if (visible_ && align_ != alNone) parent->Realign();
  }
}

// ---- tree

void TWinControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // Walks up from the new parent: a cycle would make ParentForm, Color and Font run without end.
  for (TWinControl* p = parent; p; p = p->parent_)
    if (p == this) throw std::logic_error("A control cannot be placed inside itself");
  // The window is not carried over to the new parent. It is destroyed here, while parent_ still
  // names the old one, and a new one is made below if the new parent has a window.
  DestroyHandle();
  if (TWinControl* old = parent_) {
    std::erase(old->children_, this);
    parent_ = nullptr;
    if (visible_ && align_ != alNone) old->Realign();
  }
  parent_ = parent;
  if (!parent_) return;
  parent_->children_.push_back(this);
  // The anchors count from the bounds and the new parent's client size at this moment.
  UpdateAnchorOrigin();
  if (parent_->handle_) CreateHandle();
  RealignParent();
}

TForm* TWinControl::ParentForm() {
  TWinControl* top = this;
  while (top->parent_) top = top->parent_;
  return dynamic_cast<TForm*>(top);
}

// ---- geometry

void TWinControl::SetBounds(int left, int top, int width, int height) {
  ApplyBounds(Bounds(left, top, std::max(0, width), std::max(0, height)));
  // An explicit placement becomes the new reference for the anchors. Realign calls ApplyBounds
  // directly and so leaves that reference alone.
  UpdateAnchorOrigin();
  RealignParent();
}

// Moves the control without touching the anchor reference. With no window the bounds are merely
// recorded; otherwise the window is moved as well.
void TWinControl::ApplyBounds(const TRect& bounds) {
  if (!handle_) {
    BoundsChanged(bounds);
  } else if (!parent_ && IsIconic(handle_)) {
    // Moving a minimised window would move its icon, so the position it will be restored to is
    // changed instead.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(handle_, &placement);
    placement.rcNormalPosition = ToRECT(bounds);
    SetWindowPlacement(handle_, &placement);
    BoundsChanged(bounds);
  } else {
    SetWindowPos(handle_, nullptr, bounds.Left, bounds.Top, bounds.Width(), bounds.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Reads back what the window really got. If 500 is asked for and OnCanResize lowers it to 300,
    // HandleWindowPosChanging writes 300 into the request and bounds_ records 300. When
    // WM_WINDOWPOSCHANGED has already reported the same bounds, this call does nothing.
    BoundsChanged(WindowBounds());
  }
}

// The one place that writes bounds_. Equal bounds return at once, which ends the echo between
// SetWindowPos and its messages. A pure move neither realigns nor runs Resize.
void TWinControl::BoundsChanged(const TRect& bounds) {
  if (bounds == bounds_) return;
  const bool resized = bounds.Size() != bounds_.Size();
  bounds_ = bounds;
  if (resized) {
    Realign();
    Resize();
  }
}

TRect TWinControl::WindowBounds() const {
  RECT rc{};
  GetWindowRect(handle_, &rc);
  // A child's bounds count from its parent's client area, so the two corners of the screen
  // rectangle are converted together.
  if (IsChildWindow(handle_)) MapWindowPoints(HWND_DESKTOP, GetAncestor(handle_, GA_PARENT), reinterpret_cast<POINT*>(&rc), 2);
  return ToTRect(rc);
}

TRect TWinControl::ClientRect() const {
  if (handle_ && !IsIconic(handle_)) {
    RECT rc{};
    GetClientRect(handle_, &rc);
    return ToTRect(rc);
  }
  // Without a usable window, the client size is the outer size less the frame that the styles
  // would give. If the frame of an empty rectangle runs from -8, -31 to 8, 8, it takes 16 by 39,
  // and a 400 by 300 control has a client area of 384 by 261.
  TCreateParams params;
  CreateParams(params);
  RECT frame{};
  // The system's answer would first measure its caption and menu fonts.
  if (HasWindowFrame(params.Style, params.ExStyle)) AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
  const int frameWidth = frame.right - frame.left;
  const int frameHeight = frame.bottom - frame.top;
  return {0, 0, std::max(0, Width() - frameWidth), std::max(0, Height() - frameHeight)};
}

void TWinControl::SetClientSize(int width, int height) {
  const TRect client = ClientRect();
  // Adds the missing client size to the outer size: at width 400 with a client width of 384,
  // asking for 500 gives 400 + 500 - 384 = 516.
  SetBounds(Left(), Top(), Width() + width - client.Width(), Height() + height - client.Height());
}

TPoint TWinControl::ClientToScreen(TPoint p) {
  POINT pt{p.X, p.Y};
  ::ClientToScreen(Handle(), &pt);
  return {pt.x, pt.y};
}

TPoint TWinControl::ScreenToClient(TPoint p) {
  POINT pt{p.X, p.Y};
  ::ScreenToClient(Handle(), &pt);
  return {pt.x, pt.y};
}

void TWinControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  // A control that leaves alignment stays where it was placed, and its anchors count from there.
  if (align_ == alNone) UpdateAnchorOrigin();
  // Calls the parent directly, since RealignParent skips a control that is now alNone although its
  // siblings must still fill the space it gave up.
  if (parent_ && visible_) parent_->Realign();
}

void TWinControl::SetAnchors(TAnchors anchors) {
  anchors_ = anchors;
  UpdateAnchorOrigin();
}

void TWinControl::UpdateAnchorOrigin() {
  anchorOrigin_ = {bounds_, parent_ ? parent_->ClientRect().Size() : TSize{}};
}

void TWinControl::RealignParent() {
  if (parent_ && visible_ && align_ != alNone) parent_->Realign();
}

void TWinControl::Realign() {
  // A nested call, for example from a child's resize handler, only leaves a note; the running loop
  // then makes another pass. The limit of four passes stops handlers that keep moving each other's
  // controls.
  if (aligning_) {
    realignPending_ = true;
    return;
  }
  const TFlagScope aligning(aligning_);
  // A child's resize handler may move an aligned sibling: place them again.
  for (int pass = 0; pass < 4; ++pass) {
    realignPending_ = false;
    const TRect client = ClientRect();
    std::vector<TAlignItem> items;
    items.reserve(children_.size());
    for (const TWinControl* c : children_) items.push_back({c->align_, c->visible_, c->bounds_});
    AlignControls(client, items);
    // A copy, because ApplyBounds can run handlers that change children_; the indexes must keep
    // matching items.
    const std::vector<TWinControl*> children = children_;
    for (std::size_t i = 0; i < children.size(); ++i) {
      TWinControl* c = children[i];
      if (c->align_ != alNone) {
        if (c->visible_) c->ApplyBounds(items[i].Bounds);
      } else if (c->anchors_ != DefaultAnchors) {
        // Computed from the stored origin and not from the current bounds, so repeated resizing
        // does not build up errors. Hidden anchored children are moved too, unlike hidden aligned
        // ones.
        c->ApplyBounds(AnchorBounds(c->anchorOrigin_, c->anchors_, client.Size()));
      }
    }
    if (!realignPending_) break;
  }
}

// ---- state and looks

void TWinControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  const bool aligned = parent_ && align_ != alNone;
  if (visible) {
    // Placed before it is shown, so it appears at its final position. Hiding goes the other way
    // round: the window vanishes first, then the siblings close the gap.
    if (aligned) parent_->Realign();
    if (handle_) ShowWindow(handle_, SW_SHOWNA);
    else if (deferHandle_ && parent_ && parent_->handle_) CreateHandle();
  } else {
    if (handle_) ShowWindow(handle_, SW_HIDE);
    if (aligned) parent_->Realign();
  }
}

void TWinControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (handle_) EnableWindow(handle_, enabled);
}

void TWinControl::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (handle_) SetWindowTextW(handle_, Utf8ToWide(caption_).c_str());
  Invalidate();
}

TColor TWinControl::Color() const { return parentColor_ && parent_ ? parent_->Color() : color_; }

void TWinControl::SetColor(TColor color) {
  color_ = color;
  parentColor_ = false;
  InvalidateAll();
}

void TWinControl::SetParentColor(bool parentColor) {
  // Takes over the colour in effect while parentColor_ still has its old value; after the next
  // line Color would return the stale own colour.
  if (!parentColor) color_ = Color();
  parentColor_ = parentColor;
  InvalidateAll();
}

const TFont& TWinControl::Font() const { return parentFont_ && parent_ ? parent_->Font() : font_; }

void TWinControl::SetFont(const TFont& font) {
  font_ = font;
  parentFont_ = false;
  FontChanged();
  InvalidateAll();
}

void TWinControl::SetParentFont(bool parentFont) {
  // As with the colour, the inherited font must be read before the flag changes.
  if (!parentFont) font_ = Font();
  parentFont_ = parentFont;
  FontChanged();
  InvalidateAll();
}

bool TWinControl::ShowHint() const { return parentShowHint_ && parent_ ? parent_->ShowHint() : showHint_; }

void TWinControl::SetShowHint(bool showHint) {
  showHint_ = showHint;
  parentShowHint_ = false;
}

// ---- window

HWND TWinControl::Handle() {
  if (!handle_) CreateHandle();
  return handle_;
}

// Also called by ClientRect while there is no window, so it must work from the properties alone.
// CreateHandle makes sure that the parent's window exists before WndParent is used for creation.
void TWinControl::CreateParams(TCreateParams& params) const {
  params.Caption = caption_;
  params.WinClassName = ClassName();
  // Without CS_DBLCLKS the system sends a second button-down instead of the double-click messages
  // HandleMouse expects.
  params.ClassStyle = CS_DBLCLKS;
  params.X = bounds_.Left;
  params.Y = bounds_.Top;
  params.Width = bounds_.Width();
  params.Height = bounds_.Height();
  if (parent_) {
    params.Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (visible_ ? WS_VISIBLE : 0);
    params.WndParent = parent_->handle_;
  } else {
    // WS_VISIBLE is left out here; CreateHandle shows a window without a parent itself, without
    // activating it.
    params.Style = WS_POPUP | WS_CLIPCHILDREN;
  }
  if (!enabled_) params.Style |= WS_DISABLED;
}

void TWinControl::CreateHandle() {
  if (handle_) return;
  if (parent_ && !parent_->handle_) {
    parent_->CreateHandle(); // makes the windows of all its children
    if (handle_) return;     // else this one waits for showing: made below
  }
  TCreateParams params;
  CreateParams(params);
  CreateObjectWindow(*this, params);
  HandleCreated();
  if (parent_) {
    // Later children lie above earlier ones. A new child window comes in
    // at the bottom, where it often belongs already: the children of a new
    // window are made from the last one.
    const HWND above = InsertAfter();
    if (GetWindow(handle_, GW_HWNDPREV) != (above == HWND_TOP ? nullptr : above))
      SetWindowPos(handle_, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else if (visible_) {
    ShowWindow(handle_, SW_SHOWNA);
  }
  // A copy, since creating a window can run code that changes the list.
  const std::vector<TWinControl*> children = children_;
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (!(*it)->deferHandle_ || (*it)->visible_) (*it)->CreateHandle();
}

HWND TWinControl::InsertAfter() const {
  const auto& siblings = parent_->children_;
  // Finds the next later sibling that has a window. With children A, B, C and B being placed, the
  // result is C's window, and B goes directly beneath it; if C has none, B goes to the top.
  for (auto it = std::find(siblings.begin(), siblings.end(), this); it != siblings.end(); ++it)
    if (*it != this && (*it)->handle_) return (*it)->handle_;
  return HWND_TOP;
}

void TWinControl::DestroyHandle() {
  // handle_ is not cleared here; WindowDestroyed does that.
  if (handle_) DestroyWindow(handle_);
}

void TWinControl::UpdateWindowStyle() {
  if (!handle_) return;
  TCreateParams params;
  CreateParams(params);
  // These bits describe the window's present state and are kept from the window; the rest comes
  // from CreateParams. Otherwise a visible top-level window would lose WS_VISIBLE.
  constexpr LONG_PTR stateStyles = WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE;
  const LONG_PTR style = (GetWindowLongPtrA(handle_, GWL_STYLE) & stateStyles) | (params.Style & ~stateStyles);
  const LONG_PTR exStyle = (GetWindowLongPtrA(handle_, GWL_EXSTYLE) & WS_EX_TOPMOST) | (params.ExStyle & ~WS_EX_TOPMOST);
  SetWindowLongPtrA(handle_, GWL_STYLE, style);
  SetWindowLongPtrA(handle_, GWL_EXSTYLE, exStyle);
  // The system keeps using the old frame until SWP_FRAMECHANGED makes it work out the frame again.
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // A new frame can change the client area while the outer bounds stay equal, in which case
  // BoundsChanged would not realign.
  Realign();
}

void TWinControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, FALSE);
}

void TWinControl::InvalidateAll() {
  // Children are included because they may show this control's colour or font.
  if (handle_) RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::SetFocus() { ::SetFocus(Handle()); }

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::BringToFront() {
  if (parent_) {
    // The list is reordered even without a window, so that windows created later get the same
    // stacking.
    std::erase(parent_->children_, this);
    parent_->children_.push_back(this);
  }
  if (handle_) SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::SendToBack() {
  if (parent_) {
    std::erase(parent_->children_, this);
    parent_->children_.insert(parent_->children_.begin(), this);
  }
  if (handle_) SetWindowPos(handle_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- messages

void TWinControl::SetMessageHandler(UINT msg, TMessageHandler handler) {
  if (handler)
    handlers_[msg] = std::move(handler);
  else
    handlers_.erase(msg);
}

void TWinControl::Dispatch(TMessage& message) {
  auto it = handlers_.find(message.Msg);
  if (it == handlers_.end()) {
    DefaultHandler(message);
    return;
  }
  const TMessageHandler handler = it->second; // may replace itself while it runs
  handler(message);
}

// A case that returns is finished; one that breaks goes on to reflection and then to the system's
// default processing.
void TWinControl::DefaultHandler(TMessage& message) {
  switch (message.Msg) {
  case WM_PAINT:
    // A context in wParam: paint into it (a child drawing what lies behind it).
    if (message.WParam) PaintOn(reinterpret_cast<HDC>(message.WParam), ClientRect());
    else PaintWindow();
    return;
  case WM_ERASEBKGND:
    // Reports the background as erased, since PaintOn fills the whole client area anyway; erasing
    // it separately would flicker.
    message.Result = 1;
    return;
  case WM_WINDOWPOSCHANGING:
    HandleWindowPosChanging(message);
    break;
  case WM_WINDOWPOSCHANGED:
    // The bounds of a minimised window are those of its icon and must not replace the normal ones
    // in bounds_.
    if (!IsIconic(message.Wnd)) BoundsChanged(WindowBounds());
    break;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_LBUTTONUP:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONDBLCLK:
  case WM_RBUTTONUP:
  case WM_MBUTTONDOWN:
  case WM_MBUTTONDBLCLK:
  case WM_MBUTTONUP:
  case WM_MOUSEMOVE:
    HandleMouse(message);
    break;
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
    HandleKeyDown(message);
    if (message.WParam == 0) return;
    break;
  case WM_SETCURSOR:
    if (HandleSetCursor(message)) {
      message.Result = TRUE;
      return;
    }
    break;
  }
  if (IsChildNotification(message.Msg) && ReflectNotification(message)) return;
  DefaultWindowProc(message);
}

bool TWinControl::IsChildNotification(UINT msg) {
  switch (msg) {
  case WM_COMMAND:
  case WM_NOTIFY:
  case WM_HSCROLL:
  case WM_VSCROLL:
  case WM_DRAWITEM:
  case WM_CTLCOLORSTATIC:
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLORBTN:
    return true;
  default:
    return false;
  }
}

bool TWinControl::ReflectNotification(TMessage& message) {
  // Zero means that no child control sent it, as with menu commands or the window's own scroll
  // bars.
  if (!message.LParam) return false;
  HWND child = message.Msg == WM_NOTIFY     ? reinterpret_cast<NMHDR*>(message.LParam)->hwndFrom
               : message.Msg == WM_DRAWITEM ? reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam)->hwndItem
                                            : reinterpret_cast<HWND>(message.LParam);
  // For menus hwndItem holds a menu handle, not a window.
  if (message.Msg == WM_DRAWITEM && reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam)->CtlType == ODT_MENU) return false;
  if (!child || child == message.Wnd || !FindControl(child)) return false;
  // The offset lets the child tell its own reflected notification from one sent by a child of its
  // own. The child's answer, such as the brush for a colour message, becomes the parent's.
  message.Result = SendMessageA(child, CN_BASE + message.Msg, message.WParam, message.LParam);
  return true;
}

void TWinControl::HandleWindowPosChanging(TMessage& message) {
  auto* pos = reinterpret_cast<WINDOWPOS*>(message.LParam);
  if ((pos->flags & (SWP_NOSIZE | SWP_STATECHANGED_FLAG)) || IsIconic(message.Wnd)) return;
  // CanResize works on copies: after a refusal its changes are dropped and only the size is held,
  // while a move in the same request still takes place.
  int width = pos->cx;
  int height = pos->cy;
  if (!CanResize(width, height)) {
    pos->flags |= SWP_NOSIZE;
  } else {
    pos->cx = width;
    pos->cy = height;
  }
}

void TWinControl::HandleMouse(TMessage& message) {
  // The signed macros matter: while the mouse is captured, positions left of or above the client
  // area are negative.
  const int x = GET_X_LPARAM(message.LParam);
  const int y = GET_Y_LPARAM(message.LParam);
  TShiftState shift = MouseShiftState(message.WParam);
  TMouseButton button = mbLeft;
  switch (message.Msg) {
  case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_RBUTTONUP: button = mbRight; break;
  case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_MBUTTONUP: button = mbMiddle; break;
  }
  switch (message.Msg) {
  case WM_MOUSEMOVE:
    MouseMove(shift, x, y);
    break;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
    // Capture brings the button-up here even when the mouse has left the control.
    SetCapture(message.Wnd);
    if (button == mbLeft) clickPending_ = true;
    MouseDown(button, shift, x, y);
    break;
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDBLCLK:
  case WM_MBUTTONDBLCLK:
    SetCapture(message.Wnd);
    // clickPending_ is not set here, so a double click gives Click on the first release, then
    // DblClick, and no second Click.
    if (button == mbLeft) DblClick();
    MouseDown(button, shift | ssDouble, x, y);
    break;
  default: // button up
    // The flags of a button-up name the buttons still held; capture ends only with the last of
    // them.
    if (GetCapture() == message.Wnd && !(message.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) ReleaseCapture();
    if (button == mbLeft && clickPending_) {
      // Cleared before the handler runs, and also when the release falls outside, which cancels
      // the click. Click comes before MouseUp.
      clickPending_ = false;
      if (ClientRect().Contains({x, y})) Click();
    }
    MouseUp(button, shift, x, y);
    break;
  }
}

void TWinControl::HandleKeyDown(TMessage& message) {
  auto key = static_cast<WORD>(message.WParam);
  const TShiftState shift = KeyboardShiftState();
  TForm* form = ParentForm();
  // The form sees the key first. If it sets the key to 0, the control's own KeyDown is skipped,
  // and DefaultHandler, which finds the 0 in WParam, drops the message.
  if (form && form != this && form->KeyPreview()) static_cast<TWinControl*>(form)->KeyDown(key, shift);
  if (key) KeyDown(key, shift);
  message.WParam = key;
}

bool TWinControl::HandleSetCursor(const TMessage& message) {
  // The message also passes through parent windows; only the window under the mouse, and only its
  // client area, is handled here.
  if (reinterpret_cast<HWND>(message.WParam) != message.Wnd || LOWORD(message.LParam) != HTCLIENT) return false;
  // A cursor set on Screen overrides that of the control; crDefault in both leaves the choice to
  // the system.
  const TCursor cursor = Screen.Cursor() != crDefault ? Screen.Cursor() : cursor_;
  if (cursor == crDefault) return false;
  ::SetCursor(Screen.Cursors(cursor));
  return true;
}

void TWinControl::PaintWindow() {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(handle_, &ps);
  // Declared first and so destroyed last: EndPaint runs on each way out, also after an exception,
  // once the memory objects below are gone.
  struct EndPaintAtExit {
    HWND wnd;
    PAINTSTRUCT& ps;
    ~EndPaintAtExit() { EndPaint(wnd, &ps); }
  } end{handle_, ps};
  const TRect client = ClientRect();
  // An empty area needs no bitmap and is painted directly.
  if (!doubleBuffered_ || client.Width() == 0 || client.Height() == 0) {
    PaintOn(dc, client);
    return;
  }
  TMemoryDC memory(CreateCompatibleDC(dc));
  TBitmapHandle bitmap(CreateCompatibleBitmap(dc, client.Width(), client.Height()));
  // Destruction runs in reverse order, so the selection ends before the bitmap and its context are
  // deleted.
  TSelectObject select(memory.get(), bitmap.get());
  PaintOn(memory.get(), client);
  BitBlt(dc, 0, 0, client.Width(), client.Height(), memory.get(), 0, 0, SRCCOPY);
}

void TWinControl::PaintOn(HDC dc, const TRect& client) {
  struct ReleaseAtExit {
    TCanvas& canvas;
    ~ReleaseAtExit() { canvas.SetHandle(nullptr); }
  } release{canvas_};
  canvas_.SetHandle(dc);
  // Pen, brush and font start afresh for each painting, so nothing set by an earlier OnPaint
  // carries over.
  canvas_.Pen = TPen{};
  canvas_.Brush = TBrush{Color(), bsSolid};
  canvas_.Font = Font();
  canvas_.FillRect(client);
  Paint();
}

void TWinControl::Paint() {
  if (OnPaint) OnPaint(this);
}

void TWinControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TWinControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TWinControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TWinControl::Click() {
  if (OnClick) OnClick(this);
}

void TWinControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::Resize() {
  if (OnResize) OnResize(this);
}

bool TWinControl::CanResize(int& newWidth, int& newHeight) {
  bool resize = true;
  // The handler may change the size, refuse it by clearing resize, or both; a refusal wins.
  if (OnCanResize) OnCanResize(this, newWidth, newHeight, resize);
  return resize;
}

} // namespace classlib
