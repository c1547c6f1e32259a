/*
 * Turns system error codes into text and exceptions, opens the clipboard with retries and prints
 * GUIDs. RaiseLastOSError reads the thread's last error and hands it to EOSError, which adds the
 * system's text from SysErrorMessage and keeps the code.
 */
#include "WinUtils.h"

#include "SysUtils.h"

namespace classlib {

EOSError::EOSError(const std::string& what, DWORD code)
    : std::runtime_error(what + ": " + SysErrorMessage(code) + " (" + std::to_string(code) + ")"), code_(code) {}

TClipboardOpen::TClipboardOpen(HWND owner, int tries, const std::function<void()>& pause) {
  // A pause follows only a failed try that has another after it, so 50 tries pause at most 49
  // times. Even with tries at 0 one attempt is made.
  for (int n = 1; !(open_ = OpenClipboard(owner)) && n < tries; ++n) {
    if (pause)
      pause();
    else
      Sleep(10);
  }
}

TClipboardOpen::~TClipboardOpen() {
  if (open_) CloseClipboard();
}

std::string SysErrorMessage(DWORD code) {
  char* text = nullptr;
  // The system allocates the buffer, hence the pointer's address here and LocalFree below. On
  // failure text stays null and the message is empty.
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text ? text : "", n);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

void RaiseLastOSError(const std::string& what) { throw EOSError(what, GetLastError()); }

std::string GUIDToString(const GUID& g) {
  return Format("{%.8lX-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X}", static_cast<unsigned long>(g.Data1), g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
}

} // namespace classlib
