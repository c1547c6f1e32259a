// The debug log "KZ.log" in the program's folder. It is written only when
// that file exists when the session opens; then every call appends one line
// stamped with the time since the session opened. Callable from any thread.
//
// A message starting with '+' indents the following lines by three blanks,
// one starting with '-' removes them before it is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

void Log(std::string_view message);

// The "+" and "-" lines of one operation: "+" + entry when made, "-" + the
// exit text (the entry's unless changed) when it ends, on every way out,
// exceptions included, so the indentation comes back to where it was.
class TLogScope {
public:
  explicit TLogScope(std::string entry);
  TLogScope(std::string_view entry, std::string exit);
  ~TLogScope();
  TLogScope(const TLogScope&) = delete;
  TLogScope& operator=(const TLogScope&) = delete;
  // The text of the closing line, after its "-".
  void Exit(std::string text) {
    if (on_) exit_ = std::move(text);
  }

private:
  bool on_;
  std::string exit_;
};

// message + "(" + the code's name or "0x%.8X" + ")".
void LogHR(std::string_view message, std::int32_t hr);
inline void LogHR(std::string_view message, std::uint32_t hr) { LogHR(message, static_cast<std::int32_t>(hr)); }
inline void LogHR(std::string_view message, long hr) { LogHR(message, static_cast<std::int32_t>(hr)); }
// message + " LE:[" + the system's text of the thread's last error + "]" and the code.
void LogLastError(std::string_view message);
// Arms the guard (true) or logs the change of the heap's block count and
// size since arming (false).
void LeakGuard(bool arm);
void LogSystemInfo();
std::uint32_t GetCPUSpeed();
std::string IfThenStr(bool flag, std::string_view a, std::string_view b);
// Lines an error report adds below an exception's message.
std::string LogReportText();

// Once at program start and end, around the rest of the program.
void OpenLogSession();
void CloseLogSession();
// As OpenLogSession, with "KZ.log" in the given folder instead of the
// executable's folder.
void OpenLogSessionIn(const std::string& folder);

// The name LogHR writes for a result code.
std::string ResultCodeName(std::int32_t hr);
// The time stamp of a line written the given seconds after the session opened.
std::string FormatLogStamp(double seconds);
