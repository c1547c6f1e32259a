/*
 * Shows a modal window saying that a decompressor is missing, with a link built from the given
 * text. ShowCodecLink creates the window and its controls, disables the owner and runs its own
 * message loop until WM_DESTROY sets closed_. The window procedures find the object through the
 * window's user data, so the object must outlive the window. The link opens in the shell when its
 * label is clicked.
 */
#include "Codecs.h"

#include "SysUtils.h"
#include "Utf8.h"

#include <shellapi.h>

namespace {

constexpr int idOK = 1;
constexpr int idLink = 100;
constexpr char NoCodecText[] = "Не удалось найти декомпрессор. Если у вас не проигрывается звук или нет изображения, то вы можете получить информацию о необходимом декомпрессоре, посетив следующую страницу:";

} // namespace

// Works byte by byte: letters, digits and = . _ - stay, and other bytes become a percent sign and
// two hex digits. "a b" gives "a%20b", and a two-byte UTF-8 letter gives two such groups.
std::string TfrCodecs::LinkFor(std::string_view text) const {
  std::string link = helpAddress_ + "?";
  for (const char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '=' || c == '.' || c == '_' || c == '-';
    link += plain ? std::string(1, c) : classlib::Format("%%%.2X", static_cast<unsigned char>(c));
  }
  return link;
}

LRESULT CALLBACK TfrCodecs::ButtonProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TfrCodecs*>(GetWindowLongPtrA(GetParent(wnd), GWLP_USERDATA));
  if (msg == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_SPACE)) {
    // Destroying the window destroys this button as well, so the key must not be passed on to the
    // old procedure afterwards.
    DestroyWindow(self->window_);
    return 0;
  }
  return CallWindowProcA(self->buttonProc_, wnd, msg, wParam, lParam);
}

LRESULT CALLBACK TfrCodecs::WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null while CreateWindowExA runs, since ShowCodecLink stores the pointer after it returns.
  auto* self = reinterpret_cast<TfrCodecs*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
  switch (msg) {
  case WM_COMMAND:
    // IsDialogMessageA turns Enter and Escape into these commands, so the keys close the window
    // like the button does.
    if (LOWORD(wParam) == idOK || LOWORD(wParam) == IDCANCEL) {
      DestroyWindow(wnd);
    } else if (LOWORD(wParam) == idLink && HIWORD(wParam) == STN_CLICKED) {
      ShellExecuteA(wnd, "open", self->link_.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
    }
    return 0;
  case WM_CTLCOLORSTATIC:
    if (reinterpret_cast<HWND>(lParam) == self->linkLabel_) {
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 255));
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      // The returned brush paints the label's background in the window's own colour.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    break;
  case WM_SETCURSOR:
    if (reinterpret_cast<HWND>(wParam) == self->linkLabel_) {
      SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32649))); // IDC_HAND
      return TRUE;
    }
    break;
  case WM_CLOSE:
    DestroyWindow(wnd);
    return 0;
  case WM_DESTROY:
    self->closed_ = true;
    return 0;
  }
  return DefWindowProcA(wnd, msg, wParam, lParam);
}

void TfrCodecs::ShowCodecLink(const std::string& text, HWND owner) {
  if (text.empty()) return;
  link_ = LinkFor(text);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  // The class stays registered after the first call, so later calls skip this.
  if (!GetClassInfoA(instance, "TfrCodecs", &wc)) {
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = "TfrCodecs";
    RegisterClassA(&wc);
  }
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  RECT r{0, 0, 407, 145};
  AdjustWindowRectEx(&r, style, FALSE, WS_EX_DLGMODALFRAME);
  const int w = r.right - r.left, h = r.bottom - r.top;
  window_ = CreateWindowExA(WS_EX_DLGMODALFRAME, "TfrCodecs", "No decompressor", style,
                            (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
                            owner, nullptr, instance, nullptr);
  if (!window_) return;
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The frame the system really gives may differ from the estimate.
  RECT client{};
  GetClientRect(window_, &client);
  // Corrects the size by what the client area lacks: if it came out 403 wide instead of 407, the
  // window grows by 4.
  SetWindowPos(window_, nullptr, 0, 0, w + 407 - client.right, h + 145 - client.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  closed_ = false;
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTA lf{};
  GetObjectA(font, sizeof lf, &lf);
  lf.lfUnderline = TRUE;
  linkFont_ = CreateFontIndirectA(&lf);
  // Texts are screen texts: the controls get them in UTF-16.
  auto child = [&](const char* cls, const std::string& caption, DWORD s, int x, int y, int cx, int cy, int id) {
    HWND c = CreateWindowExW(0, classlib::Utf8ToWide(cls).c_str(), classlib::Utf8ToWide(caption).c_str(),
                             WS_CHILD | WS_VISIBLE | s, x, y, cx, cy, window_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
  };
  HWND icon = child("STATIC", "", SS_ICON, 12, 12, 32, 32, 0);
  SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, MAKEINTRESOURCEA(32515))), 0);
  child("STATIC", NoCodecText, SS_LEFT, 56, 12, 339, 60, 0);
  linkLabel_ = child("STATIC", link_, SS_LEFT | SS_NOTIFY | SS_ENDELLIPSIS, 56, 78, 339, 16, idLink);
  SendMessageA(linkLabel_, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_), FALSE);
  HWND ok = child("BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 166, 108, 75, 25, idOK);
  // The old procedure is kept because ButtonProc hands it the messages it does not treat itself.
  buttonProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(ok, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonProc)));

  // The disabled owner is what makes the window modal; it has to be enabled again on every way out
  // of the loop.
  if (owner) EnableWindow(owner, FALSE);
  frCodecs = this;
  ShowWindow(window_, SW_SHOW);
  SetFocus(ok);
  MSG msg{};
  BOOL got = TRUE;
  // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the loop with closed_ still
  // false.
  while (!closed_ && (got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
    if (!IsDialogMessageA(window_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (owner) EnableWindow(owner, TRUE);
  // Ended by WM_QUIT (or an error): the window still points at this object.
  if (!closed_) DestroyWindow(window_);
  // After an ordinary close the window vanished while its owner was still disabled and could not
  // be activated, so the owner is activated here.
  if (owner) SetActiveWindow(owner);
  window_ = nullptr;
  frCodecs = nullptr;
  // The quit belongs to the loop outside.
  if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
  // Deleted last, because the link label uses the font until the window is gone.
  DeleteObject(linkFont_);
  linkFont_ = nullptr;
}
