/*
 * Writes the debug log through one shared state, with the multilog functions supplying file, clock
 * and heap figures. OpenLogSessionIn switches the log on once the file has been emptied; Log then
 * takes the lock for each message and WriteLine stamps, indents and appends it, until
 * CloseLogSession writes the end line. The helpers that log build their text and pass it to Log,
 * so they must not be called with the lock held.
 */
#include "MultiLog.h"

#include "MultiLogPlatform.h"
#include "OtherGlobalVars.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

struct TLogState {
  std::string path;
  // Changed under the lock; read without it only to skip work while off.
  std::atomic<bool> on = false;
  std::string indentation;
  std::int64_t frequency = 0;
  std::int64_t sessionStart = 0;
  std::mutex lock;
  bool leakGuardArmed = false;
  std::int32_t leakGuardCount = 0;
  std::int32_t leakGuardSize = 0;
};

// Built on first use, so code that logs during static initialisation finds a constructed state.
TLogState& State() {
  static TLogState state;
  return state;
}

struct CodeName {
  std::uint32_t code;
  const char* name;
};

constexpr CodeName kCommonCodes[] = {
    {0x00000000, "S_OK"},           {0x00000001, "S_FALSE"},       {0x80004001, "E_NOTIMPL"},
    {0x80004002, "E_NOINTERFACE"},  {0x80004003, "E_POINTER"},     {0x80004005, "E_FAIL"},
    {0x8000FFFF, "E_UNEXPECTED"},   {0x80040154, "REGDB_E_CLASSNOTREG "},
    {0x80070005, "E_ACCESSDENIED"}, {0x80070006, "E_HANDLE"},      {0x8007000E, "E_OUTOFMEMORY"},
    {0x80070020, "?_FILEBUSY"},     {0x80070057, "E_INVALIDARG"},
};

// 0x80040200 .. 0x8004022B in code order.
constexpr const char* kDirectShowCodes[] = {
    "VFW_E_INVALIDMEDIATYPE", "VFW_E_INVALIDSUBTYPE", "VFW_E_NEED_OWNER", "VFW_E_ENUM_OUT_OF_SYNC",
    "VFW_E_ALREADY_CONNECTED", "VFW_E_FILTER_ACTIVE", "VFW_E_NO_TYPES", "VFW_E_NO_ACCEPTABLE_TYPES",
    "VFW_E_INVALID_DIRECTION", "VFW_E_NOT_CONNECTED", "VFW_E_NO_ALLOCATOR", "VFW_E_RUNTIME_ERROR",
    "VFW_E_BUFFER_NOTSET", "VFW_E_BUFFER_OVERFLOW", "VFW_E_BADALIGN", "VFW_E_ALREADY_COMMITTED",
    "VFW_E_BUFFERS_OUTSTANDING", "VFW_E_NOT_COMMITTED", "VFW_E_SIZENOTSET", "VFW_E_NO_CLOCK",
    "VFW_E_NO_SINK", "VFW_E_NO_INTERFACE", "VFW_E_NOT_FOUND", "VFW_E_CANNOT_CONNECT",
    "VFW_E_CANNOT_RENDER", "VFW_E_CHANGING_FORMAT", "VFW_E_NO_COLOR_KEY_SET", "VFW_E_NOT_OVERLAY_CONNECTION",
    "VFW_E_NOT_SAMPLE_CONNECTION", "VFW_E_PALETTE_SET", "VFW_E_COLOR_KEY_SET", "VFW_E_NO_COLOR_KEY_FOUND",
    "VFW_E_NO_PALETTE_AVAILABLE", "VFW_E_NO_DISPLAY_PALETTE", "VFW_E_TOO_MANY_COLORS", "VFW_E_STATE_CHANGED",
    "VFW_E_NOT_STOPPED", "VFW_E_NOT_PAUSED", "VFW_E_NOT_RUNNING", "VFW_E_WRONG_STATE",
    "VFW_E_START_TIME_AFTER_END", "VFW_E_INVALID_RECT", "VFW_E_TYPE_NOT_ACCEPTED", "VFW_E_SAMPLE_REJECTED",
};
// ResultCodeName indexes this table by offset from 0x80040200, so all 44 entries must be there:
// 0x80040209 gives entry 9, VFW_E_NOT_CONNECTED.
static_assert(sizeof(kDirectShowCodes) / sizeof(kDirectShowCodes[0]) == 0x2C);

std::string Stamp(const TLogState& s) {
  // Zero means no usable counter; returning here avoids dividing by it.
  if (s.frequency == 0) return "{MicroFreq=0}";
  const double t = static_cast<double>(multilog::CounterNow() - s.sessionStart) / static_cast<double>(s.frequency);
  return FormatLogStamp(t);
}

} // namespace

// 75.25 gives whole 75, minutes 1 and tenThousandths 2500, hence "[001:15,2500]". Fractions are
// cut, not rounded, and minutes past 999 widen the field.
std::string FormatLogStamp(double t) {
  const auto whole = static_cast<long long>(t);
  const auto minutes = static_cast<long long>(t / 60);
  const auto tenThousandths = static_cast<long long>((t - static_cast<double>(whole)) * 10000);
  char buf[64];
  std::snprintf(buf, sizeof buf, "[%.3lld:%.2lld,%.4lld]", minutes, whole % 60, tenThousandths);
  return buf;
}

std::string ResultCodeName(std::int32_t hr) {
  const auto code = static_cast<std::uint32_t>(hr);
  for (const CodeName& c : kCommonCodes)
    if (c.code == code) return c.name;
  if (code >= 0x80040200u && code <= 0x8004022Bu) return kDirectShowCodes[code - 0x80040200u];
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%.8X", code);
  return buf;
}

namespace {
// One line; the caller holds the lock.
void WriteLine(TLogState& s, std::string_view message) {
  std::string line = Stamp(s);
  // A message of fewer than two characters yields only stamp and indentation, so a lone '+' or '-'
  // shifts nothing.
  if (message.size() < 2) {
    line += s.indentation;
  } else {
    // Stepping out before the '-' line and in after the '+' line puts both in the same column. On
    // an empty indentation erase does nothing.
    if (message[0] == '-') s.indentation.erase(0, 3);
    line += s.indentation;
    line += message;
    if (message[0] == '+') s.indentation += "   ";
  }
  line += "\r\n";
  multilog::AppendToExistingFile(s.path, line);
}
} // namespace

void Log(std::string_view message) {
  TLogState& s = State();
  if (!s.on) return;
  std::lock_guard<std::mutex> guard(s.lock);
  // The session may have ended while this thread waited.
  if (s.on) WriteLine(s, message);
}

// on_ is fixed here: a scope made while the log is off writes no closing line even if a session
// opens meanwhile, so no '-' comes without its '+'.
TLogScope::TLogScope(std::string entry) : on_(State().on) {
  if (!on_) return;
  Log("+" + entry);
  exit_ = std::move(entry);
}

TLogScope::TLogScope(std::string_view entry, std::string exit) : on_(State().on) {
  if (!on_) return;
  Log("+" + std::string(entry));
  exit_ = std::move(exit);
}

TLogScope::~TLogScope() {
  if (!on_) return;
  // Joining the text may throw, and an exception leaving a destructor would end the program.
  try {
    Log("-" + exit_);
  } catch (...) {
    // A line that cannot be made is dropped, as any other.
  }
}

void LogHR(std::string_view message, std::int32_t hr) {
  if (!State().on) return;
  std::string text(message);
  text += '(';
  text += ResultCodeName(hr);
  text += ')';
  Log(text);
}

void LogLastError(std::string_view message) {
  // Fetched before anything else, since later calls may overwrite the thread's last error.
  const std::uint32_t code = multilog::LastSystemError();
  if (!State().on) return;
  // System texts may end in a full stop and a line break; both are cut so that the closing bracket
  // follows the last word.
  std::string text = multilog::SystemErrorText(code);
  while (!text.empty() && (static_cast<unsigned char>(text.back()) < '!' || text.back() == '.')) text.pop_back();
  LogHR(std::string(message) + " LE:[" + text + "]", static_cast<std::int32_t>(code));
}

// Disarming reports once per arming and does nothing when not armed. With 100 blocks at arming and
// 130 now it logs Count:30; a negative figure means the heap shrank.
void LeakGuard(bool arm) {
  TLogState& s = State();
  if (arm) {
    multilog::HeapTotals(s.leakGuardCount, s.leakGuardSize);
    s.leakGuardArmed = true;
    return;
  }
  if (!s.leakGuardArmed) return;
  std::int32_t count = 0, size = 0;
  multilog::HeapTotals(count, size);
  char buf[96];
  std::snprintf(buf, sizeof buf, "Memory Leak Guard - Count:%d Size:%d", count - s.leakGuardCount,
                size - s.leakGuardSize);
  Log(buf);
  s.leakGuardArmed = false;
}

std::string IfThenStr(bool flag, std::string_view a, std::string_view b) { return std::string(flag ? a : b); }

std::string LogReportText() { return "\r\n\r\n\r\n"; }

void LogSystemInfo() {
  Log("+SysInfo");
  multilog::LogSystemLines(State().frequency);
  Log("-SysInfo");
}

std::uint32_t GetCPUSpeed() { return multilog::MeasureCPUSpeed(); }

void OpenLogSessionIn(const std::string& folder) {
  TLogState& s = State();
#ifdef _WIN32
  std::string path = folder + "\\KZ.log";
#else
  std::string path = folder + "/KZ.log";
#endif
  if (!multilog::TruncateExistingFile(path)) return;
  LoggingEnabled = true;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.path = std::move(path);
    s.indentation.clear();
    s.frequency = multilog::CounterFrequency();
    // Too coarse a counter is treated as none, and Stamp then writes its fixed text instead of a
    // time.
    if (s.frequency < 1000) s.frequency = 0;
    if (s.frequency != 0) s.sessionStart = multilog::CounterNow();
    // Set while the lock is held: a thread that sees it must wait, so the start line comes first.
    s.on = true;
    WriteLine(s, "= Session Start =");
  }
  // Runs after the block has released the lock, because Log takes the same mutex, which is not
  // recursive.
  LogSystemInfo();
  LeakGuard(true);
}

void OpenLogSession() { OpenLogSessionIn(multilog::ExecutableFolder()); }

void CloseLogSession() {
  TLogState& s = State();
  if (!s.on) return;
  // Comes before the lock is taken, as it reports through Log.
  LeakGuard(false);
  // The end line is the last: a thread that logs meanwhile finds the
  // session closed once it has the lock.
  std::lock_guard<std::mutex> guard(s.lock);
  // Another thread may have closed the session since the first test.
  if (!s.on) return;
  WriteLine(s, "= Session End =");
  s.on = false;
}
