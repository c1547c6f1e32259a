// A test program that ends the way TARVEL_PROBE says, for the test of the
// test wrapper (scripts/tests/wine-test-test.sh): "crash" writes through a
// null pointer on a thread of its own, "abort" aborts, "exit" leaves before
// googletest's closing line, "hang" never ends, "linger" passes and leaves a
// copy of itself running for 20 s with its output handles; anything else
// passes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string Probe() {
  const char* probe = std::getenv("TARVEL_PROBE");
  return probe ? probe : "";
}

__attribute__((noinline)) void WriteThroughNull(volatile int* target) { *target = 1; }

__attribute__((noinline)) void WaitForEver() {
  for (;;) Sleep(1000);
}

} // namespace

TEST(CrashProbe, EndsAsAsked) {
  const std::string probe = Probe();
  if (probe == "crash") std::thread([] { WriteThroughNull(nullptr); }).join();
  if (probe == "abort") std::abort();
  if (probe == "exit") std::exit(0);
  if (probe == "hang") WaitForEver();
  if (probe == "sleep") Sleep(20000);
  if (probe == "linger") {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string commandLine = std::string("\"") + self + "\"";
    SetEnvironmentVariableA("TARVEL_PROBE", "sleep");
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                               &process));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  SUCCEED();
}
