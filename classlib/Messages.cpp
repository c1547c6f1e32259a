#include "Messages.h"

#include "Forms.h"
#include "Utf8.h"

#include <utility>

namespace classlib {

namespace {
// The handler of the window being created on this thread, until its first message.
thread_local TWindowHandler* creatingHandler = nullptr;

LRESULT CALLBACK ObjectWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* handler = reinterpret_cast<TWindowHandler*>(GetWindowLongPtrA(wnd, 0));
  if (!handler && creatingHandler) {
    handler = std::exchange(creatingHandler, nullptr);
    SetWindowLongPtrA(wnd, 0, reinterpret_cast<LONG_PTR>(handler));
    handler->WindowCreated(wnd);
  }
  if (!handler) return DefWindowProcW(wnd, msg, wParam, lParam);

  TMessage message{wnd, msg, wParam, lParam, 0};
  try {
    handler->HandleWindowMessage(message);
  } catch (...) {
    Application.HandleException(dynamic_cast<TObject*>(handler));
  }
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(wnd, 0, 0);
    handler->WindowDestroyed();
  }
  return message.Result;
}

HINSTANCE ProgramInstance() { return GetModuleHandleA(nullptr); }

// A child (which has no menu) without frame or scroll bars is all client area.
bool HasNonClientArea(HWND wnd) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_EXSTYLE));
  return !(style & WS_CHILD) || (style & (WS_HSCROLL | WS_VSCROLL)) || HasWindowFrame(style, exStyle);
}

// A system class's window keeps its handler and its class's procedure in
// two properties.
constexpr const char* HandlerProperty = "Tarvel.Handler";
constexpr const char* ProcedureProperty = "Tarvel.Procedure";

LRESULT CALLBACK SystemWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* handler = static_cast<TWindowHandler*>(GetPropA(wnd, HandlerProperty));
  auto procedure = reinterpret_cast<WNDPROC>(GetPropA(wnd, ProcedureProperty));
  if (!handler)
    return procedure ? CallWindowProcW(procedure, wnd, msg, wParam, lParam) : DefWindowProcW(wnd, msg, wParam, lParam);
  TMessage message{wnd, msg, wParam, lParam, 0};
  try {
    handler->HandleWindowMessage(message);
  } catch (...) {
    Application.HandleException(dynamic_cast<TObject*>(handler));
  }
  if (msg == WM_NCDESTROY) {
    RemovePropA(wnd, HandlerProperty);
    RemovePropA(wnd, ProcedureProperty);
    handler->WindowDestroyed();
  }
  return message.Result;
}

// Windows of this library are Unicode windows: their texts pass as UTF-16.
HWND CreateSystemWindow(TWindowHandler& handler, const TCreateParams& params) {
  HWND wnd = CreateWindowExW(params.ExStyle, Utf8ToWide(params.SystemClassName).c_str(), Utf8ToWide(params.Caption).c_str(),
                             params.Style, params.X, params.Y, params.Width, params.Height, params.WndParent, nullptr,
                             ProgramInstance(), nullptr);
  if (!wnd) RaiseLastOSError("CreateWindowEx(" + params.SystemClassName + ")");
  SetPropA(wnd, ProcedureProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(wnd, GWLP_WNDPROC)));
  SetPropA(wnd, HandlerProperty, &handler);
  SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SystemWindowProc));
  handler.WindowCreated(wnd);
  return wnd;
}

// The icons and cursor that every class of this library registers with,
// looked up once: each look-up asks the system for its icon metrics again.
// The small icon is given too, or each registration would copy it anew; it
// lives as long as the program.
struct TClassLooks {
  HICON Icon;
  HICON SmallIcon;
  HCURSOR Cursor;
};

const TClassLooks& ClassLooks() {
  static const TClassLooks looks = [] {
    HINSTANCE module = ProgramInstance();
    const char* name = "MAINICON";
    HICON icon = LoadIconA(module, name);
    if (!icon) {
      module = nullptr;
      name = MAKEINTRESOURCEA(32512); // IDI_APPLICATION
      icon = LoadIconA(module, name);
    }
    auto* small = static_cast<HICON>(LoadImageA(module, name, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    return TClassLooks{icon, small, LoadCursorA(nullptr, MAKEINTRESOURCEA(32512))}; // IDC_ARROW
  }();
  return looks;
}

void RegisterObjectClass(const TCreateParams& params) {
  const std::wstring className = Utf8ToWide(params.WinClassName);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(ProgramInstance(), className.c_str(), &wc)) {
    if (wc.lpfnWndProc != ObjectWindowProc)
      throw EOSError("Window class " + params.WinClassName + " belongs to other code", ERROR_CLASS_ALREADY_EXISTS);
    return;
  }
  wc = {};
  wc.cbSize = sizeof wc;
  wc.style = params.ClassStyle;
  wc.lpfnWndProc = ObjectWindowProc;
  wc.cbWndExtra = sizeof(void*);
  wc.hInstance = ProgramInstance();
  const TClassLooks& looks = ClassLooks();
  wc.hIcon = looks.Icon;
  wc.hIconSm = looks.SmallIcon;
  wc.hCursor = looks.Cursor;
  wc.hbrBackground = params.ClassBackground;
  wc.lpszClassName = className.c_str();
  if (!RegisterClassExW(&wc)) RaiseLastOSError("RegisterClassEx(" + params.WinClassName + ")");
}
} // namespace

HWND CreateObjectWindow(TWindowHandler& handler, const TCreateParams& params) {
  if (!params.SystemClassName.empty()) return CreateSystemWindow(handler, params);
  RegisterObjectClass(params);
  creatingHandler = &handler;
  HWND wnd = CreateWindowExW(params.ExStyle, Utf8ToWide(params.WinClassName).c_str(), Utf8ToWide(params.Caption).c_str(),
                             params.Style, params.X, params.Y, params.Width, params.Height, params.WndParent, nullptr,
                             ProgramInstance(), nullptr);
  creatingHandler = nullptr;
  if (!wnd) RaiseLastOSError("CreateWindowEx(" + params.WinClassName + ")");
  return wnd;
}

TWindowHandler* FindWindowHandler(HWND wnd) {
  DWORD pid = 0;
  if (!wnd || !GetWindowThreadProcessId(wnd, &pid) || pid != GetCurrentProcessId()) return nullptr;
  const auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(wnd, GWLP_WNDPROC));
  if (procedure == SystemWindowProc) return static_cast<TWindowHandler*>(GetPropA(wnd, HandlerProperty));
  if (procedure != ObjectWindowProc) return nullptr;
  return reinterpret_cast<TWindowHandler*>(GetWindowLongPtrA(wnd, 0));
}

void DefaultWindowProc(TMessage& message) {
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(message.Wnd, GWLP_WNDPROC)) == SystemWindowProc) {
    if (auto procedure = reinterpret_cast<WNDPROC>(GetPropA(message.Wnd, ProcedureProperty))) {
      message.Result = CallWindowProcW(procedure, message.Wnd, message.Msg, message.WParam, message.LParam);
      return;
    }
  }
  // A child without frame or scroll bars has no non-client area to paint
  // or to take from its client area; the default processing would still
  // fetch a device context to paint with, or measure the system's caption
  // and menu fonts.
  if ((message.Msg == WM_NCPAINT || message.Msg == WM_NCCALCSIZE) && !HasNonClientArea(message.Wnd)) {
    message.Result = 0;
    return;
  }
  message.Result = DefWindowProcW(message.Wnd, message.Msg, message.WParam, message.LParam);
}

TUtilWindow::TUtilWindow(TCallback callback, const TUtilWindowOptions& options) : callback_(std::move(callback)) {
  TCreateParams params;
  params.WinClassName = options.ClassName;
  params.Caption = options.Caption;
  params.Style = WS_POPUP;
  params.ExStyle = WS_EX_TOOLWINDOW;
  if (options.MessageOnly) params.WndParent = HWND_MESSAGE;
  CreateObjectWindow(*this, params);
}

TUtilWindow::~TUtilWindow() {
  callback_ = nullptr;
  if (handle_) DestroyWindow(handle_);
}

void TUtilWindow::HandleWindowMessage(TMessage& message) {
  if (!callback_ || !callback_(message)) DefaultWindowProc(message);
}

} // namespace classlib
