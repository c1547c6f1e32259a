#include "WinUtils.h"

namespace classlib {

EOSError::EOSError(const std::string& what, DWORD code)
    : std::runtime_error(what + ": " + SysErrorMessage(code) + " (" + std::to_string(code) + ")"), code_(code) {}

std::string SysErrorMessage(DWORD code) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text ? text : "", n);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

void RaiseLastOSError(const std::string& what) { throw EOSError(what, GetLastError()); }

} // namespace classlib
