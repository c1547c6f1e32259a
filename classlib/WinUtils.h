// Windows basics of the class library: the system-error exception, owning
// wrappers for GDI objects and device contexts, the clipboard open for a
// scope, rectangle conversions and the text of a GUID.
#pragma once

#include "Types.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace classlib {

// A failed system call; the text holds what failed and the system's message.
class EOSError : public std::runtime_error {
public:
  EOSError(const std::string& what, DWORD code);
  DWORD ErrorCode() const { return code_; }

private:
  DWORD code_;
};

// The system's text for an error code, without the trailing line break.
std::string SysErrorMessage(DWORD code);
// Raises EOSError with the calling thread's last error.
[[noreturn]] void RaiseLastOSError(const std::string& what);

// Whether windows of these styles have a frame around their client area.
// Without one (and without a menu) AdjustWindowRectEx changes nothing.
inline bool HasWindowFrame(DWORD style, DWORD exStyle) {
  return (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) ||
         (exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE));
}

// A GUID in registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GUIDToString(const GUID& guid);

struct TGdiObjectDeleter {
  void operator()(void* object) const { DeleteObject(static_cast<HGDIOBJ>(object)); }
};
template <class Handle>
using TGdiHandle = std::unique_ptr<std::remove_pointer_t<Handle>, TGdiObjectDeleter>;
using TFontHandle = TGdiHandle<HFONT>;
using TPenHandle = TGdiHandle<HPEN>;
using TBrushHandle = TGdiHandle<HBRUSH>;
using TBitmapHandle = TGdiHandle<HBITMAP>;
using TRegionHandle = TGdiHandle<HRGN>;

struct TMemoryDCDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
// A device context made by CreateCompatibleDC.
using TMemoryDC = std::unique_ptr<std::remove_pointer_t<HDC>, TMemoryDCDeleter>;

// The device context of a window (of the screen for a null window), released
// at the end of scope.
class TWindowDC {
public:
  explicit TWindowDC(HWND wnd = nullptr) : wnd_(wnd), dc_(GetDC(wnd)) {}
  ~TWindowDC() {
    if (dc_) ReleaseDC(wnd_, dc_);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Handle() const { return dc_; }

private:
  HWND wnd_;
  HDC dc_;
};

// Selects an object into a device context for the scope.
class TSelectObject {
public:
  TSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~TSelectObject() { SelectObject(dc_, old_); }
  TSelectObject(const TSelectObject&) = delete;
  TSelectObject& operator=(const TSelectObject&) = delete;

private:
  HDC dc_;
  HGDIOBJ old_;
};

// The clipboard open for a window for the scope. Other programs hold it open
// for a moment now and then (a viewer or manager reading a change, a program
// polling it), so opening tries again: `tries` times in all, with `pause`
// between two tries (10 ms by default: half a second in all).
class TClipboardOpen {
public:
  explicit TClipboardOpen(HWND owner, int tries = 50, const std::function<void()>& pause = nullptr);
  ~TClipboardOpen();
  TClipboardOpen(const TClipboardOpen&) = delete;
  TClipboardOpen& operator=(const TClipboardOpen&) = delete;
  explicit operator bool() const { return open_; }

private:
  bool open_ = false;
};

inline RECT ToRECT(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }
inline TRect ToTRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

} // namespace classlib
