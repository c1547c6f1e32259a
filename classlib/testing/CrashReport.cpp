// Linked into every Windows test program: whatever ends it, its output says
// where. Output is unbuffered, so nothing printed is lost with the process.
// An exception nothing handles prints its code, address, thread, the test
// that ran and the faulting thread's stack (module+offset, which
// scripts/wine-test turns into functions and lines) before the process
// ends. With TARVEL_TEST_WATCHDOG set to seconds, a program still running
// after that long prints every thread's stack and ends with code 124.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

void Say(const char* format, ...) {
  char text[600];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n <= 0) return;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(n < int(sizeof text) ? n : sizeof text - 1),
            &written, nullptr);
}

const char* RunningTest(char (&name)[300]) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (!test) return "(none: before or after the tests)";
  std::snprintf(name, sizeof name, "%s.%s", test->test_suite_name(), test->name());
  return name;
}

void SayFrame(int index, DWORD64 address) {
  HMODULE module = nullptr;
  char path[MAX_PATH] = "?";
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(address), &module))
    GetModuleFileNameA(module, path, sizeof path);
  Say("  #%-2d 0x%016llx %s+0x%llx\n", index, static_cast<unsigned long long>(address), path,
      static_cast<unsigned long long>(address - reinterpret_cast<DWORD64>(module)));
}

// Walks a stack from a context by the unwind tables of its modules.
void SayStack(CONTEXT context) {
  for (int i = 0; i < 40 && context.Rip; ++i) {
    SayFrame(i, context.Rip);
    DWORD64 base = 0;
    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &base, nullptr);
    if (function) {
      void* handlerData = nullptr;
      DWORD64 frame = 0;
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip, function, &context, &handlerData, &frame, nullptr);
    } else {
      // A leaf function: the return address is on top of the stack.
      if (IsBadReadPtr(reinterpret_cast<void*>(context.Rsp), sizeof(DWORD64))) break;
      context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
      context.Rsp += sizeof(DWORD64);
    }
  }
}

LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* exception) {
  char name[300];
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  Say("\n*** unhandled exception 0x%08lx at 0x%p in thread %lu, while %s ran\n", record.ExceptionCode,
      record.ExceptionAddress, GetCurrentThreadId(), RunningTest(name));
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
    Say("*** %s of address 0x%llx\n", record.ExceptionInformation[0] == 8 ? "execution" :
        record.ExceptionInformation[0] ? "write" : "read", static_cast<unsigned long long>(record.ExceptionInformation[1]));
  SayStack(*exception->ContextRecord);
  TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

void OnAbort(int) {
  char name[300];
  Say("\n*** the test program aborted in thread %lu, while %s ran\n", GetCurrentThreadId(), RunningTest(name));
  TerminateProcess(GetCurrentProcess(), 3);
}

void OnTerminate() {
  char name[300];
  const char* what = "(not a std::exception)";
  try {
    if (std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
    what = "(no exception: std::terminate called)";
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Say("\n*** std::terminate in thread %lu, while %s ran: %s\n", GetCurrentThreadId(), RunningTest(name), what);
  TerminateProcess(GetCurrentProcess(), 3);
}

void SayEveryThread() {
  const DWORD self = GetCurrentThreadId();
  // Thread ids from the system's thread list; each one suspended while read.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == self) continue;
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE,
                               entry.th32ThreadID);
    if (!thread) continue;
    Say("thread %lu:\n", entry.th32ThreadID);
    if (SuspendThread(thread) != DWORD(-1)) {
      CONTEXT context{};
      context.ContextFlags = CONTEXT_FULL;
      if (GetThreadContext(thread, &context)) SayStack(context);
      ResumeThread(thread);
    }
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
}

DWORD WINAPI Watchdog(void* seconds) {
  const DWORD limit = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(seconds));
  Sleep(limit * 1000);
  char name[300];
  Say("\n*** the test program still runs after %lu s, while %s runs; its threads:\n", limit, RunningTest(name));
  SayEveryThread();
  TerminateProcess(GetCurrentProcess(), 124);
  return 0;
}

// Re-installed before each test: code under test may set its own filter.
class TReinstall : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { SetUnhandledExceptionFilter(OnUnhandled); }
};

struct TCrashReport {
  TCrashReport() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(OnUnhandled);
    std::signal(SIGABRT, OnAbort);
    std::set_terminate(OnTerminate);
    testing::UnitTest::GetInstance()->listeners().Append(new TReinstall);
    char value[16] = "";
    if (GetEnvironmentVariableA("TARVEL_TEST_WATCHDOG", value, sizeof value)) {
      const unsigned long seconds = std::strtoul(value, nullptr, 10);
      if (seconds > 0) {
        HANDLE thread = CreateThread(nullptr, 0, Watchdog, reinterpret_cast<void*>(UINT_PTR(seconds)), 0, nullptr);
        if (thread) CloseHandle(thread);
      }
    }
  }
} crashReport;

} // namespace
