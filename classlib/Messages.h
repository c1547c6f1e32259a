// Windows of the class library and their messages: every window made here
// sends its messages to an object through one window procedure, which is
// also the boundary that no exception crosses.
#pragma once

#include "Classes.h"
#include "WinUtils.h"

#include <functional>
#include <string>

namespace classlib {

struct TMessage {
  HWND Wnd = nullptr;
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// What the window of an object is created with. The window class of that
// name is registered on first use; its class style, background, icon
// ("MAINICON" of the program when it has one) and arrow cursor are fixed then.
struct TCreateParams {
  std::string Caption; // a screen text (UTF-8)
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  HWND WndParent = nullptr;
  std::string WinClassName;
  UINT ClassStyle = 0;
  HBRUSH ClassBackground = nullptr;
  // When set, the window is of this class of the system's ("BUTTON",
  // "msctls_trackbar32"): it is subclassed, so that its messages pass through
  // the handler, whose default processing is the class's own procedure.
  // WinClassName, ClassStyle and ClassBackground are then not used.
  std::string SystemClassName;
};

// A notification that a control sends to its parent (WM_COMMAND, WM_NOTIFY,
// WM_HSCROLL, WM_VSCROLL, WM_DRAWITEM, WM_CTLCOLOR*), reflected back to the control of this library
// that sent it, with the same parameters.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
// WM_CTLCOLOR*: the control answers with its brush and sets its colours.
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;

// Receives the messages of a window made by CreateObjectWindow. An exception
// thrown while handling one is caught in the window procedure and passed to
// Application.HandleException; the message's result is what was set before.
class TWindowHandler {
public:
  virtual void HandleWindowMessage(TMessage& message) = 0;
  // The window exists; called with its first message, before handling it.
  virtual void WindowCreated(HWND wnd) = 0;
  // The window is gone; called after its last message (WM_NCDESTROY).
  virtual void WindowDestroyed() = 0;

protected:
  ~TWindowHandler() = default;
};

// Creates a window whose messages go to the handler. Raises EOSError when
// the system refuses, and when the class name belongs to other code.
HWND CreateObjectWindow(TWindowHandler& handler, const TCreateParams& params);
// The handler of a window of this process made by CreateObjectWindow, or null.
TWindowHandler* FindWindowHandler(HWND wnd);
// The system's default processing of a message, into its Result: the own
// procedure of a system class's window, else DefWindowProc.
void DefaultWindowProc(TMessage& message);

struct TUtilWindowOptions {
  std::string ClassName = "TUtilWindow";
  std::string Caption;
  // A message-only window: no size, never shown, not found by FindWindow.
  bool MessageOnly = false;
};

// A hidden window whose messages go to a callback. The callback returns true
// for a message it handled (setting its Result); the others get the system's
// default processing. Destroys its window with it; main thread only.
class TUtilWindow : public TObject, public TWindowHandler {
public:
  using TCallback = std::function<bool(TMessage& message)>;
  TUtilWindow(TCallback callback, const TUtilWindowOptions& options);
  explicit TUtilWindow(TCallback callback) : TUtilWindow(std::move(callback), TUtilWindowOptions{}) {}
  ~TUtilWindow() override;
  TUtilWindow(const TUtilWindow&) = delete;
  TUtilWindow& operator=(const TUtilWindow&) = delete;

  HWND Handle() const { return handle_; }

private:
  void HandleWindowMessage(TMessage& message) override;
  void WindowCreated(HWND wnd) override { handle_ = wnd; }
  void WindowDestroyed() override { handle_ = nullptr; }

  TCallback callback_;
  HWND handle_ = nullptr;
};

inline std::unique_ptr<TUtilWindow> AllocateHWnd(TUtilWindow::TCallback callback) {
  return std::make_unique<TUtilWindow>(std::move(callback));
}

} // namespace classlib
