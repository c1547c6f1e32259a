/*
 * Ties a skin's top control to the borderless form that holds it, and lets the user resize both
 * the form and inner panels. The window control fills its form, so near the edges it declares
 * itself transparent to the mouse; the form then answers the hit test with an edge code, and
 * Windows starts a sizing drag whose rectangle is snapped and clamped on its way through. Inner
 * panels are resized by a grip instead: a press stores the starting point and size, and each
 * captured move computes the parent's new size from them.
 */
#include "NiceWnd.h"

#include <cstdlib>

#include "MultiLog.h"
#include "NiceUtil.h"
#include "SkinGdi.h"
#include "SysUtils.h"

namespace {

// The work area of the primary monitor, which is the screen without the taskbar. If the call fails
// the rectangle stays all zero.
RECT WorkArea() {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// The snap distance grows with the primary screen: 1920 pixels wide gives 1920 / 50 = 38.
int Snap() { return GetSystemMetrics(SM_CXSCREEN) / 50; }

} // namespace

// ---- TSkinForm

TSkinForm::TSkinForm(TSkinResManager& resources) : resources_(resources) {
  SetBorderStyle(classlib::bsNone);
  SetDoubleBuffered(false);
  SetKeyPreview(true);
  SetShowHint(true);
  SetMessageHandler(WM_NCHITTEST, &TSkinForm::WMNCHitTest);
  SetMessageHandler(WM_SIZING, &TSkinForm::WMSizing);
  SetMessageHandler(WM_MOUSEWHEEL, &TSkinForm::WMMouseWheel);
  SetMessageHandler(WM_SYSCOMMAND, &TSkinForm::WMSysCommand);
  SetMessageHandler(WM_CONTEXTMENU, &TSkinForm::WMContextMenu);
}

// Coordinates are relative to the form. Corners are tested last so that they override the plain
// edges found before them. With width 200 and b = 5, the left strip is x 0 to 4 and the right
// strip x 195 to 199. With b = 0 no point inside the form counts as border.
LRESULT TSkinForm::HitTest(int x, int y, int width, int height, int b) {
  LRESULT r = HTCLIENT;
  const bool top = y < b, bottom = y > height - b - 1, left = x < b, right = x > width - b - 1;
  if (top) r = HTTOP;
  if (bottom) r = HTBOTTOM;
  if (left) r = HTLEFT;
  if (right) r = HTRIGHT;
  if (top && left) r = HTTOPLEFT;
  if (top && right) r = HTTOPRIGHT;
  if (bottom && left) r = HTBOTTOMLEFT;
  if (bottom && right) r = HTBOTTOMRIGHT;
  return r;
}

void TSkinForm::WMNCHitTest(classlib::TMessage& m) {
  // The casts to 16 signed bits keep coordinates negative on monitors left of or above the primary
  // one: 0xFFF6 is -10, not 65526.
  const int sx = static_cast<std::int16_t>(LOWORD(m.LParam)), sy = static_cast<std::int16_t>(HIWORD(m.LParam));
  m.Result = HitTest(sx - Left(), sy - Top(), Width(), Height(), ResizeBorder);
}

// Only the edges being dragged may snap, so the opposite side stays where it is. The minimum size
// is applied after snapping and therefore has the last word.
RECT TSkinForm::Sizing(WPARAM edge, RECT r, const RECT& work, int snap, int minWidth, int minHeight) {
  const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  if (left && std::abs(r.left - work.left) < snap) r.left = work.left;
  if (right && std::abs(r.right - work.right) < snap) r.right = work.right;
  if (top && std::abs(r.top - work.top) < snap) r.top = work.top;
  if (bottom && std::abs(r.bottom - work.bottom) < snap) r.bottom = work.bottom;
  // The dragged edge gives way: with the left edge dragged to 480, the right at 500 and a minimum
  // of 50, left becomes 450.
  if (r.right - r.left < minWidth) {
    if (left) r.left = r.right - minWidth;
    else r.right = r.left + minWidth;
  }
  if (r.bottom - r.top < minHeight) {
    if (top) r.top = r.bottom - minHeight;
    else r.bottom = r.top + minHeight;
  }
  return r;
}

void TSkinForm::WMSizing(classlib::TMessage& m) {
  auto* r = reinterpret_cast<RECT*>(m.LParam);
  // Windows reads the rectangle back from the same memory, so it is changed in place.
  if (r) *r = Sizing(m.WParam, *r, WorkArea(), Snap(), MinWidth, MinHeight);
  DefaultHandler(m);
}

bool TSkinForm::CanResize(int& newWidth, int& newHeight) {
  const bool result = TForm::CanResize(newWidth, newHeight);
  // Clamped after the base class has run, so that the minimum also holds for any size it has
  // changed.
  newWidth = std::max(newWidth, MinWidth);
  newHeight = std::max(newHeight, MinHeight);
  return result;
}

void TSkinForm::WMMouseWheel(classlib::TMessage& m) {
  if (!resources_.Entities) return;
  // The wheel delta is the signed high word of WParam, so the sign of the low 32 bits is the
  // direction: a delta of 120 gives 0x00780000, positive, and -120 gives 0xFF880000, negative.
  if (static_cast<std::int32_t>(m.WParam) > 0) resources_.Entities->Execute("Application.OnWheelForward");
  else resources_.Entities->Execute("Application.OnWheelBackward");
}

void TSkinForm::WMSysCommand(classlib::TMessage& m) {
  // Windows uses the low four bits of the command itself, so they are masked off before comparing.
  const WPARAM command = m.WParam & 0xFFF0;
  if (resources_.Entities && resources_.Entities->GetInt64("System.SupressScreenSaver") > 0 &&
      (command == SC_SCREENSAVE || command == SC_MONITORPOWER)) {
    // Answering without DefaultHandler is what keeps the screen saver or monitor power-off from
    // starting.
    m.Result = 0;
    return;
  }
  DefaultHandler(m);
}

void TSkinForm::WMContextMenu(classlib::TMessage& m) {
  if (!ShowContextMenu(Popup, m.LParam)) DefaultHandler(m);
}

// ---- TSkinWindow

TSkinWindow::TSkinWindow(TSkinResManager& resources) : TNiceControl(resources) {
  Log("+TSkinWindow.Create");
  // Ownership runs against parenthood here: the form is the parent window of this control, yet
  // this control owns the form.
  form_ = std::make_unique<TSkinForm>(resources);
  form_->Window = this;
  SetParent(form_.get());
  SetMessageHandler(WM_NCHITTEST, &TSkinWindow::WMNCHitTest);
  Log("-TSkinWindow.Create");
}

TSkinWindow::~TSkinWindow() {
  Log("+TSkinWindow.Destroy");
  DestroyComponents();
  // Detached first, so that the form is not destroyed while this control is still its child.
  SetParent(nullptr);
  form_.reset();
  Log("-TSkinWindow.Destroy");
}

void TSkinWindow::LoadFromNode(const TXMLNode& node) {
  TNiceControl::LoadFromNode(node);
  form_->Name = "fr" + Id;
  const TIntPair size = StrToPair(node.GetAttr("Size"), 100, 100);
  const int w = static_cast<int>(size.X), h = static_cast<int>(size.Y);
  // Centred on the primary screen: 400 pixels on a 1920 wide screen puts the left edge at 760.
  form_->SetBounds((GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h);
  form_->ResizeBorder = static_cast<int>(StrToIntDefault(node.GetAttr("Resizer"), 0));
  const TIntPair minSize = StrToPair(node.GetAttr("MinSize"), 50, 50);
  form_->MinWidth = static_cast<int>(minSize.X);
  form_->MinHeight = static_cast<int>(minSize.Y);
  form_->SetColor(Color());
  form_->Popup = Popup;
  SetAlign(classlib::alClient);
  SetBounds(0, 0, form_->ClientWidth(), form_->ClientHeight());
  Resize();
}

// HTTRANSPARENT makes Windows ask the window underneath, here the form, whose HitTest uses the
// same border arithmetic and returns the edge code. Answering HTCLIENT in the strip would leave
// the form unable to start sizing.
void TSkinWindow::WMNCHitTest(classlib::TMessage& m) {
  m.Result = HTCLIENT;
  const int b = form_->ResizeBorder;
  POINT p{static_cast<std::int16_t>(LOWORD(m.LParam)), static_cast<std::int16_t>(HIWORD(m.LParam))};
  if (HandleAllocated()) ::ScreenToClient(Handle(), &p);
  if (p.y < b || p.y > Height() - b - 1 || p.x < b || p.x > Width() - b - 1) m.Result = HTTRANSPARENT;
}

void TSkinWindow::Resize() {
  TNiceControl::Resize();
  if (!Background || !Background->HasMask() || !form_->HandleAllocated()) return;
  const TOptRegion region = Background->GetRegion({0, 0, Width(), Height()});
  if (!region) return;
  // After a successful SetWindowRgn the system owns the region, so it is deleted here only on
  // failure.
  if (HRGN rgn = PixelRegionToHRGN(*region))
    if (!SetWindowRgn(form_->Handle(), rgn, TRUE)) DeleteObject(rgn);
}

// ---- TNiceResizer

TNiceResizer::TNiceResizer(TSkinResManager& resources) : TNiceControl(resources) { Draggable = false; }

void TNiceResizer::LoadFromNode(const TXMLNode& node) {
  TNiceControl::LoadFromNode(node);
  // A grip docked at the top or bottom changes the parent's height, one at a side its width. The
  // cursor follows from that unless the skin names one.
  Vertical = Align() == classlib::alTop || Align() == classlib::alBottom;
  if (node.GetAttr("Cursor").empty()) SetCursor(Vertical ? classlib::crVSplit : classlib::crHSplit);
}

void TNiceResizer::MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) {
  TNiceControl::MouseDown(button, shift, x, y);
  BeginResize();
}

void TNiceResizer::MouseMove(classlib::TShiftState shift, int x, int y) {
  TNiceControl::MouseMove(shift, x, y);
  // Without the capture the mouse is merely passing over the grip, and nothing is resized.
  if (HandleAllocated() && GetCapture() == Handle()) ResizeParent();
}

void TNiceResizer::BeginResize() {
  // Both values stay fixed during the drag. Each move computes from them anew, so rounding or
  // clamping in one step does not carry over into the next.
  start_ = MessageCursorPos();
  if (Parent()) startSize_ = Vertical ? Parent()->Height() : Parent()->Width();
}

void TNiceResizer::ResizeParent() {
  TWinControl* parent = Parent();
  if (!parent) return;
  const POINT p = MessageCursorPos();
  if (Vertical) {
    // A top grip enlarges the parent when moved up: size 200, start y 500 and pointer y 480 give
    // 220, while a bottom grip would give 180. The parent never gets smaller than the grip itself.
    int h = Align() == classlib::alTop ? startSize_ + (start_.y - p.y) : startSize_ + (p.y - start_.y);
    parent->SetHeight(std::max(h, Height()));
  } else {
    int w = Align() == classlib::alLeft ? startSize_ + (start_.x - p.x) : startSize_ + (p.x - start_.x);
    parent->SetWidth(std::max(w, Width()));
  }
}
