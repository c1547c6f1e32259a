/*
 * Builds top-level windows, the message loop, modal waiting and pop-up hints on plain Win32 calls.
 * Run repeats HandleMessage, which takes one message from the queue, checks it for hints and
 * dispatches it; ShowModal repeats the same step in an inner loop. The loops are steered by state:
 * Close on a modal form only sets modalResult_, and a quit message only changes terminated_ and
 * quitCount_, which are tested between messages. Freeing a form and running a queued call go
 * through posted messages, so both wait until a loop takes them.
 */
#include "Forms.h"

#include "Utf8.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace classlib {

TScreen Screen;
TApplication Application;

namespace {
UINT ReleaseMessage() {
  static const UINT msg = RegisterWindowMessageA("ClassLib.ReleaseForm");
  return msg;
}

UINT QueuedCallMessage() {
  static const UINT msg = RegisterWindowMessageA("ClassLib.QueuedCall");
  return msg;
}

enum : UINT_PTR { HintShowTimer = 1, HintHideTimer = 2 };

struct TDisableWalk {
  HWND keep;
  std::vector<HWND> disabled;
};

BOOL CALLBACK DisableUnlessKept(HWND wnd, LPARAM param) {
  auto* w = reinterpret_cast<TDisableWalk*>(param);
  // Only windows this walk disables itself are noted. When dialog B opens from modal form A, the
  // main form is already disabled, so B's list holds A alone and ending B leaves the main form
  // disabled.
  if (wnd != w->keep && IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
    EnableWindow(wnd, FALSE);
    w->disabled.push_back(wnd);
  }
  return TRUE;
}

// Disables the visible, enabled top-level windows of this thread but one.
std::vector<HWND> DisableThreadWindowsBut(HWND keep) {
  TDisableWalk walk{keep, {}};
  EnumThreadWindows(GetCurrentThreadId(), DisableUnlessKept, reinterpret_cast<LPARAM>(&walk));
  return walk.disabled;
}
} // namespace

// The small window that shows a hint over a control.
class THintWindow : public TWinControl {
public:
  THintWindow() {
    SetVisible(false);
    SetColor(clInfoBk);
    TFont font;
    font.Color = clInfoText;
    SetFont(font);
  }

  void ActivateHint(TPoint pos, const std::string& text) {
    SetCaption(text);
    TWindowDC screen;
    TCanvas canvas(screen.Handle());
    canvas.Font = Font();
    const TSize extent = canvas.TextExtent(text);
    canvas.SetHandle(nullptr);
    // Room for the border and for the offset used in Paint: a 100 by 13 text gives 108 by 17, a
    // one-pixel border leaves 106 by 15, and text at 3, 1 keeps 3 pixels on each side and 1 above
    // and below.
    const int width = extent.cx + 8;
    const int height = extent.cy + 4;
    SetBounds(std::min(pos.X, Screen.Width() - width), std::min(pos.Y, Screen.Height() - height), width, height);
    Show();
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Repaint();
  }

protected:
  void CreateParams(TCreateParams& params) const override {
    TWinControl::CreateParams(params);
    params.Style |= WS_BORDER;
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  }
  void Paint() override {
    Canvas().Brush.Style = bsClear;
    Canvas().TextOut(3, 1, Caption());
  }
};

// ---- TForm

TForm::TForm() {
  SetVisible(false);
  SetParentFont(false);
  SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
  OnClose = nullptr;
  OnCloseQuery = nullptr;
  Application.FormDestroying(*this);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  UpdateWindowStyle();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  borderIcons_ = icons;
  UpdateWindowStyle();
}

void TForm::CreateParams(TCreateParams& params) const {
  TWinControl::CreateParams(params);
  // Assigned, not or-ed, so no style bits of the base class remain. A default form ends up with
  // WS_CLIPCHILDREN, WS_CAPTION, WS_THICKFRAME, WS_SYSMENU and both the minimize and maximize
  // boxes.
  params.Style = WS_CLIPCHILDREN | (Enabled() ? 0 : WS_DISABLED);
  params.ExStyle = 0;
  switch (borderStyle_) {
  case bsNone: params.Style |= WS_POPUP; break;
  case bsSingle: params.Style |= WS_CAPTION; break;
  case bsSizeable: params.Style |= WS_CAPTION | WS_THICKFRAME; break;
  case bsDialog:
    params.Style |= WS_CAPTION | DS_MODALFRAME;
    params.ExStyle |= WS_EX_DLGMODALFRAME;
    break;
  case bsToolWindow:
    params.Style |= WS_CAPTION;
    params.ExStyle |= WS_EX_TOOLWINDOW;
    break;
  case bsSizeToolWin:
    params.Style |= WS_CAPTION | WS_THICKFRAME;
    params.ExStyle |= WS_EX_TOOLWINDOW;
    break;
  }
  if (borderStyle_ != bsNone && (borderIcons_ & biSystemMenu)) params.Style |= WS_SYSMENU;
  if (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) {
    if (borderIcons_ & biMinimize) params.Style |= WS_MINIMIZEBOX;
    if (borderIcons_ & biMaximize) params.Style |= WS_MAXIMIZEBOX;
  }
  // Other forms stay above the main form.
  TForm* mainForm = Application.MainForm();
  if (mainForm && mainForm != this && mainForm->HandleAllocated()) params.WndParent = mainForm->Handle();
}

TWindowState TForm::WindowState() const {
  HWND wnd = WindowHandle();
  if (!wnd) return pendingState_;
  return IsIconic(wnd) ? wsMinimized : IsZoomed(wnd) ? wsMaximized : wsNormal;
}

// pendingState_ keeps what code last asked for, also while the form is hidden, and SetVisible
// applies it later. A user's own minimizing does not change it, so WindowState asks the window
// once there is one.
void TForm::SetWindowState(TWindowState state) {
  pendingState_ = state;
  if (!HandleAllocated() || !Visible()) return;
  static constexpr int commands[] = {SW_RESTORE, SW_MINIMIZE, SW_MAXIMIZE};
  ShowWindow(Handle(), commands[state]);
}

// poMainFormCenter falls back to the work area when there is no other, visible main form. A 320 by
// 240 form in a 1920 by 1040 area at 0, 0 lands at 800, 400.
void TForm::PlaceForShowing() {
  TRect area = Screen.WorkAreaRect();
  TForm* mainForm = Application.MainForm();
  if (position_ == poMainFormCenter && mainForm && mainForm != this && mainForm->Visible())
    area = mainForm->BoundsRect();
  else if (position_ == poDesigned)
    return;
  SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(), Height());
}

void TForm::SetVisible(bool visible) {
  if (!visible) {
    TWinControl::SetVisible(false);
    return;
  }
  if (Visible()) return;
  PlaceForShowing();
  HWND wnd = Handle();
  // The form must count as visible before SetWindowState below, which otherwise returns without
  // touching the window.
  TWinControl::SetVisible(true);
  if (pendingState_ == wsNormal)
    SetForegroundWindow(wnd);
  else
    SetWindowState(pendingState_);
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::CloseOnEscape() {
  OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_ESCAPE) {
      key = 0;
      Close();
    }
  };
}

void TForm::SetActivationHandler(std::function<void(bool active)> handler) {
  SetMessageHandler(WM_ACTIVATE, [this, handler = std::move(handler)](TMessage& m) {
    DefaultHandler(m);
    handler(LOWORD(m.WParam) != WA_INACTIVE);
  });
}

void TForm::Close() {
  // A modal form is not hidden here: the result makes ShowModal's loop ask CloseQuery through
  // CloseModal. A result already chosen, such as mrOk, is kept.
  if (modal_) {
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  const bool isMain = this == Application.MainForm();
  TCloseAction action = isMain ? caFree : caHide;
  if (OnClose) OnClose(this, action);
  switch (action) {
  case caHide: Hide(); break;
  case caMinimize: SetWindowState(wsMinimized); break;
  case caFree:
    if (isMain)
      Application.Terminate();
    else
      Release();
    break;
  case caNone: break;
  }
}

// Decides whether a set result may end ShowModal. Each action but caNone ends it alike, so caFree
// frees nothing here; caNone puts the result back to mrNone and the loop waits for a new one.
bool TForm::CloseModal() {
  TCloseAction action = CloseQuery() ? caHide : caNone;
  if (action != caNone && OnClose) OnClose(this, action);
  if (action != caNone) return true;
  modalResult_ = mrNone;
  return false;
}

TModalResult TForm::ShowModal() {
  if (modal_ || Visible()) throw std::logic_error("Cannot make a visible window modal");
  HWND previous = GetActiveWindow();
  HWND wnd = Handle();
  modal_ = true;
  modalResult_ = mrNone;
  struct EndModal {
    TForm& form;
    HWND previous;
    std::vector<HWND> disabled;
    // Runs when the loop ends and also when an exception leaves it. The other windows are enabled
    // before the form hides, because Windows passes over disabled windows when it picks the next
    // active one and could choose another program's.
    ~EndModal() {
      for (HWND w : disabled) EnableWindow(w, TRUE);
      form.Hide();
      if (previous && IsWindow(previous)) SetActiveWindow(previous);
      form.modal_ = false;
    }
  } end{*this, previous, DisableThreadWindowsBut(wnd)};
  const TApplication::TModalScope modalTime;
  Show();
  // Comparing with the count at entry, not with terminated_, lets a form still open after an
  // earlier quit message. If two nested loops both began at 0, one quit makes it 1: the inner loop
  // ends, then the outer one sees the same difference and ends too.
  const unsigned quits = Application.QuitCount();
  for (;;) {
    Application.HandleMessage();
    if (Application.QuitCount() != quits) {
      modalResult_ = mrCancel;
      break;
    }
    if (modalResult_ != mrNone && CloseModal()) break;
  }
  return modalResult_;
}

void TForm::Release() { PostMessageA(Handle(), ReleaseMessage(), 0, 0); }

void TForm::DefaultHandler(TMessage& message) {
  switch (message.Msg) {
  case WM_CLOSE:
    // Returning afterwards keeps WM_CLOSE from the default window procedure, which would destroy
    // the window at once.
    Close();
    return;
  case WM_SIZE:
    if (this == Application.MainForm()) Application.MainFormSizeChanged(message.WParam);
    break;
  default:
    if (message.Msg == ReleaseMessage()) {
      // The owner gives up its pointer and reset destroys this object, so no member may be touched
      // afterwards. Without an owner the message does nothing.
      if (TComponent* owner = Owner()) owner->RemoveComponent(*this).reset(); // frees this form
      return;
    }
  }
  TWinControl::DefaultHandler(message);
}

// ---- TApplication

TApplication::TApplication() = default;

// Forms go first, while window_ and hintWindow_ still exist: their teardown reports to
// FormDestroying, and cancelling a hint uses both pointers.
TApplication::~TApplication() {
  DestroyComponents();
  hintWindow_.reset();
  window_.reset();
}

void TApplication::Initialize() { Handle(); }

HWND TApplication::Handle() {
  if (!window_) {
    TUtilWindowOptions options;
    options.ClassName = "TApplication";
    options.Caption = title_;
    window_ = std::make_unique<TUtilWindow>([this](TMessage& m) { return HandleAppMessage(m); }, options);
  }
  return window_->Handle();
}

bool TApplication::HandleAppMessage(TMessage& message) {
  if (message.Msg == QueuedCallMessage()) {
    if (queuedCalls_.empty()) return true;
    // Taken off the queue before it runs, as the call may run a loop itself. With A and B queued,
    // A may open a dialog whose loop takes the second message; the front is then B, not A again. A
    // call that throws is not repeated either.
    const std::function<void()> call = std::move(queuedCalls_.front());
    queuedCalls_.pop_front();
    call();
    return true;
  }
  if (message.Msg != WM_TIMER) return false;
  if (message.WParam == HintShowTimer) ShowHintNow();
  if (message.WParam == HintHideTimer) CancelHint();
  return true;
}

void TApplication::QueueCall(std::function<void()> call) {
  queuedCalls_.push_back(std::move(call));
  PostMessageA(Handle(), QueuedCallMessage(), 0, 0);
}

void TApplication::Run() {
  terminated_ = false;
  if (ShowMainForm && mainForm_) mainForm_->Show();
  while (!terminated_) HandleMessage();
}

// Takes at most one message and returns false only when none was waiting. A quit message counts as
// taken but is neither shown to OnMessage nor dispatched.
bool TApplication::ProcessMessage() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    ++quitCount_;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(msg, handled);
  if (!handled) {
    TrackHint(msg);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

// Adds the time of ended loops to that of the running one. With modalSince_ {1000, 4000}, modalMs_
// {500, 0} and the clock at 6000, depth 0 gives 500 + 5000 = 5500, depth 1 gives 2000 and depth 2
// gives 0.
ULONGLONG TApplication::ModalMsAbove(int depth) const {
  if (depth < 0) depth = 0;
  const auto d = static_cast<std::size_t>(depth);
  const ULONGLONG before = d < modalMs_.size() ? modalMs_[d] : 0;
  return before + (d < modalSince_.size() ? GetTickCount64() - modalSince_[d] : 0);
}

TApplication::TModalScope::TModalScope() {
  std::vector<ULONGLONG>& since = Application.modalSince_;
  since.push_back(GetTickCount64());
  if (Application.modalMs_.size() < since.size()) Application.modalMs_.resize(since.size(), 0);
}

TApplication::TModalScope::~TModalScope() {
  std::vector<ULONGLONG>& since = Application.modalSince_;
  // Scopes must end in the reverse order of their start, because the last entry is taken to be
  // this one's.
  Application.modalMs_[since.size() - 1] += GetTickCount64() - since.back();
  since.pop_back();
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {
  }
}

void TApplication::HandleMessage() {
  try {
    if (!ProcessMessage()) WaitMessage();
  } catch (...) {
    HandleException(this);
  }
}

// Windows hands out the quit message only after the other posted messages, so terminated_ is not
// yet set when this returns.
void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::Minimize() {
  if (mainForm_) mainForm_->SetWindowState(wsMinimized);
}

void TApplication::Restore() {
  if (!mainForm_) return;
  mainForm_->SetWindowState(wsNormal);
  if (mainForm_->HandleAllocated()) SetForegroundWindow(mainForm_->Handle());
}

// minimized_ lets each event run once per change: a plain resize also reports SIZE_RESTORED and is
// ignored unless the form was minimized before.
void TApplication::MainFormSizeChanged(WPARAM sizeType) {
  if (sizeType == SIZE_MINIMIZED && !minimized_) {
    minimized_ = true;
    CancelHint();
    if (OnMinimize) OnMinimize(this);
  } else if ((sizeType == SIZE_RESTORED || sizeType == SIZE_MAXIMIZED) && minimized_) {
    minimized_ = false;
    if (OnRestore) OnRestore(this);
  }
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  if (window_) SetWindowTextW(window_->Handle(), Utf8ToWide(title_).c_str());
}

std::string TApplication::ExeName() const {
  std::string name(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
    // A result equal to the buffer size means the name was cut, so the buffer grows from 260 to
    // 520 and so on. A failure returns 0 and gives an empty name.
    if (n < name.size()) {
      name.resize(n);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
  const TModalScope modal;
  HWND owner = mainForm_ && mainForm_->HandleAllocated() && mainForm_->Visible() ? mainForm_->Handle() : nullptr;
  return ::MessageBoxW(owner, Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(), flags);
}

void TApplication::HandleException(TObject* sender) {
  const std::exception_ptr error = std::current_exception();
  if (!error) return;
  auto report = [&](const std::exception& e) {
    if (OnException)
      OnException(sender, e);
    else
      MessageBox(e.what(), title_, MB_OK | MB_ICONERROR);
  };
  try {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      report(e);
    } catch (...) {
      report(std::runtime_error("Unknown exception"));
    }
  } catch (...) {
    // A failing handler must not take the message loop down.
  }
}

void TApplication::FormDestroying(TForm& form) {
  if (mainForm_ == &form) mainForm_ = nullptr;
}

void TApplication::ControlDestroying(TWinControl& control) {
  if (hintControl_ == &control) CancelHint();
}

// ---- hints

void TApplication::TrackHint(const MSG& msg) {
  switch (msg.message) {
  case WM_MOUSEMOVE: {
    TWinControl* control = FindControl(msg.hwnd);
    // Moves within one control must not restart the timer, and moves over the hint itself must not
    // cancel it.
    if (control == hintControl_ || (hintWindow_ && control == hintWindow_.get())) return;
    CancelHint();
    hintControl_ = control;
    if (control && ShowHint && control->ShowHint()) SetTimer(Handle(), HintShowTimer, HintPause, nullptr);
    break;
  }
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
  case WM_MOUSEWHEEL:
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
    if (GetMessageExtraInfo() == static_cast<LPARAM>(OwnInput)) break;
    // hintControl_ stays set, so further moves over the same control do not start the show timer
    // again until something clears it.
    if (window_) KillTimer(window_->Handle(), HintShowTimer);
    if (hintWindow_) hintWindow_->Hide();
    break;
  }
}

void TApplication::ShowHintNow() {
  KillTimer(Handle(), HintShowTimer);
  TWinControl* control = hintControl_;
  POINT cursor{};
  // The mouse may have moved on to another program's window, which sends no WM_MOUSEMOVE to this
  // loop, so the window under the cursor is checked again.
  if (!control || !control->HandleAllocated() || !GetCursorPos(&cursor) || WindowFromPoint(cursor) != control->Handle())
    return;
  THintInfo info{control, {cursor.x, cursor.y + 20}};
  std::string text = control->Hint();
  bool canShow = true;
  if (OnShowHint) OnShowHint(text, canShow, info);
  if (!canShow || text.empty()) return;
  if (!hintWindow_) hintWindow_ = std::make_unique<THintWindow>();
  hintWindow_->ActivateHint(info.HintPos, text);
  SetTimer(Handle(), HintHideTimer, HintHidePause, nullptr);
}

void TApplication::CancelHint() {
  if (window_) {
    KillTimer(window_->Handle(), HintShowTimer);
    KillTimer(window_->Handle(), HintHideTimer);
  }
  if (hintWindow_) hintWindow_->Hide();
  hintControl_ = nullptr;
}

// ---- TScreen

HCURSOR TScreen::Cursors(TCursor cursor) const {
  // Handles stored by SetCursors are found here first and so override the system cursor of the
  // same number. Numbers the switch does not list get the arrow.
  auto it = cursors_.find(cursor);
  if (it != cursors_.end()) return it->second;
  int id = 32512; // IDC_ARROW
  switch (cursor) {
  case crNone: return cursors_[cursor] = nullptr;
  case crCross: id = 32515; break;
  case crIBeam: id = 32513; break;
  case crSizeNESW: id = 32643; break;
  case crSizeNS: case crVSplit: id = 32645; break;
  case crSizeNWSE: id = 32642; break;
  case crSizeWE: case crHSplit: id = 32644; break;
  case crHourGlass: id = 32514; break;
  case crNo: id = 32648; break;
  case crHandPoint: id = 32649; break;
  }
  return cursors_[cursor] = LoadCursorA(nullptr, MAKEINTRESOURCEA(id));
}

void TScreen::SetCursors(TCursor cursor, HCURSOR handle) { cursors_[cursor] = handle; }

void TScreen::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  ::SetCursor(Cursors(cursor == crDefault ? crArrow : cursor));
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }

int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::WorkAreaRect() const {
  RECT rc{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &rc, 0);
  return ToTRect(rc);
}

} // namespace classlib
