/*
 * Gives the debug log its file access, clock, error texts, heap totals and machine description
 * through the Win32 API and the C runtime. Files are opened and closed within each call, so no
 * handle is held between lines. LogSystemLines sends its facts back through Log, so the log's lock
 * must be free when it is called; on the way it waits for MeasureCPUSpeed, reached through
 * GetCPUSpeed.
 */
#include "CPUCaps.h"
#include "MultiLog.h"
#include "MultiLogPlatform.h"

#include <windows.h>

#include <malloc.h>
#include <x86intrin.h>

#include <cstdio>

namespace multilog {

std::string ExecutableFolder() {
  char path[MAX_PATH * 2] = {};
  // On failure n is 0, which leads to an empty folder name.
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  const auto slash = s.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

namespace {
// OPEN_EXISTING makes a missing file an error instead of creating it, and the share flags let
// other programs read or write the log meanwhile.
HANDLE OpenShared(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}
} // namespace

bool TruncateExistingFile(const std::string& path) {
  HANDLE h = OpenShared(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  // SetEndOfFile cuts the file at the current position, so position 0 empties it.
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  CloseHandle(h);
  return true;
}

bool AppendToExistingFile(const std::string& path, const std::string& data) {
  HANDLE h = OpenShared(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  // A new handle starts at position 0; without this move each line would overwrite the start of
  // the file.
  SetFilePointer(h, 0, nullptr, FILE_END);
  DWORD written = 0;
  const BOOL ok = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == data.size();
}

std::int64_t CounterFrequency() {
  LARGE_INTEGER f;
  // A rate under 1000 ticks per second is reported as no counter at all, the same limit
  // OpenLogSessionIn applies.
  if (!QueryPerformanceFrequency(&f) || f.QuadPart < 1000) return 0;
  return f.QuadPart;
}

std::int64_t CounterNow() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return c.QuadPart;
}

std::uint32_t LastSystemError() { return GetLastError(); }

std::string SystemErrorText(std::uint32_t code) {
  char buf[256] = {};
  // No insert arguments are passed, so placeholders in the text must be left as they are. An
  // unknown code gives length 0 and an empty string.
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, sizeof buf, nullptr);
  return std::string(buf, n);
}

void HeapTotals(std::int32_t& blocks, std::int32_t& bytes) {
  blocks = 0;
  bytes = 0;
  // The zeroed entry pointer starts the walk at the first heap block. The walk ends at the first
  // result other than _HEAPOK, be it the heap's end or an error.
  _HEAPINFO info{};
  while (_heapwalk(&info) == _HEAPOK) {
    // The walk also visits free blocks, which are not counted.
    if (info._useflag == _USEDENTRY) {
      ++blocks;
      bytes += static_cast<std::int32_t>(info._size);
    }
  }
}

namespace {
// Needs an exact match of platform and version: NT 5.1 gives "XP", while a version outside the
// table gives an empty name.
const char* ShortWindowsName(const OSVERSIONINFOA& v) {
  struct Row {
    DWORD platform, major, minor;
    const char* name;
  };
  static constexpr Row kRows[] = {{VER_PLATFORM_WIN32_WINDOWS, 4, 10, "98"},
                                  {VER_PLATFORM_WIN32_WINDOWS, 4, 90, "ME"},
                                  {VER_PLATFORM_WIN32_NT, 4, 0, "NT"},
                                  {VER_PLATFORM_WIN32_NT, 5, 0, "2K"},
                                  {VER_PLATFORM_WIN32_NT, 5, 1, "XP"}};
  for (const Row& r : kRows)
    if (v.dwPlatformId == r.platform && v.dwMajorVersion == r.major && v.dwMinorVersion == r.minor) return r.name;
  return "";
}

std::string Printf(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  // Longer text is cut to 511 characters plus the terminator.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}
} // namespace

void LogSystemLines(std::int64_t counterFrequency) {
  HDC dc = GetDC(nullptr);
  const int width = GetDeviceCaps(dc, HORZRES);
  const int height = GetDeviceCaps(dc, VERTRES);
  const int depth = GetDeviceCaps(dc, BITSPIXEL);
  const int refresh = GetDeviceCaps(dc, VREFRESH);
  ReleaseDC(nullptr, dc);

  SYSTEM_INFO si;
  GetSystemInfo(&si);
  // The leading blank keeps a line from being taken for a '+' or '-' message. The temporary
  // strings from IfThenStr live until the whole statement ends, so their c_str pointers hold
  // during Printf.
  Log(Printf(" CPU x%d, %d MHz; Caps: %s %s %s %s %s %s", static_cast<int>(si.dwNumberOfProcessors),
             static_cast<int>(GetCPUSpeed()), IfThenStr(CPUCaps.MMX, "MMX", "").c_str(),
             IfThenStr(CPUCaps.MMX2, " MMX2", "").c_str(), IfThenStr(CPUCaps.SSE, " SSE", "").c_str(),
             IfThenStr(CPUCaps.SSE2, " SSE2", "").c_str(), IfThenStr(CPUCaps.SSE3, " SSE3", "").c_str(),
             IfThenStr(CPUCaps.X64, " 64", "").c_str()));

  MEMORYSTATUSEX mem{};
  // The size must be filled in before the call, which uses it to check the structure.
  mem.dwLength = sizeof mem;
  GlobalMemoryStatusEx(&mem);
  // Shifting by 20 turns bytes into units of 1048576: 536870912 is logged as 512.
  Log(" RAM " + std::to_string(mem.ullTotalPhys >> 20) + " Mb");

  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (GetVersionExA(&v)) {
#pragma GCC diagnostic pop
    // Outside the NT family the high word repeats the version, so only the low word is the build:
    // 0x040A08AE gives 0x08AE, 2222.
    const DWORD build = v.dwPlatformId == VER_PLATFORM_WIN32_NT ? v.dwBuildNumber : (v.dwBuildNumber & 0xFFFF);
    Log(Printf(" Windows %s %s (%d.%d build %d)", ShortWindowsName(v), v.szCSDVersion,
               static_cast<int>(v.dwMajorVersion), static_cast<int>(v.dwMinorVersion), static_cast<int>(build)));
  }

  char winDir[MAX_PATH] = {};
  GetWindowsDirectoryA(winDir, MAX_PATH);
  Log(std::string(" WinDir=") + winDir);
  Log(Printf(" MicroFreq = %d", static_cast<int>(counterFrequency)));
  Log(" Screen Resolution: " + Printf("%dx%dx%d, %dHz", width, height, depth, refresh));
  Log(" Monitor count: " + std::to_string(GetSystemMetrics(SM_CMONITORS)));
}

// Counts processor time-stamp ticks over a 20 ms sleep; ticks divided by 20000 microseconds are
// MHz, so 60000000 ticks give 3000. The raised priorities keep other threads from stretching the
// interval, and the old ones are saved first and put back afterwards. The caller is blocked for
// about 30 ms.
std::uint32_t MeasureCPUSpeed() {
  HANDLE process = GetCurrentProcess();
  HANDLE thread = GetCurrentThread();
  const DWORD priorityClass = GetPriorityClass(process);
  const int threadPriority = GetThreadPriority(thread);
  SetPriorityClass(process, REALTIME_PRIORITY_CLASS);
  SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
  Sleep(10);
  const unsigned long long t0 = __rdtsc();
  Sleep(20);
  const unsigned long long t1 = __rdtsc();
  SetPriorityClass(process, priorityClass);
  SetThreadPriority(thread, threadPriority);
  return static_cast<std::uint32_t>(t1 - t0) / 20000;
}

} // namespace multilog
