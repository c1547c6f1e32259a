// A test program that ends the way TARVEL_PROBE says, for the test of the
// test wrapper (scripts/tests/wine-test-test.sh): "crash" writes through a
// null pointer on a thread of its own, "abort" aborts, "exit" leaves before
// googletest's closing line, "hang" never ends, "linger" passes and leaves a
// copy of itself running for 20 s with its output handles, "interleave"
// passes and "interleave-fail" fails with a line of Wine's own output in
// the middle of each of googletest's closing lines; anything else passes.
#include <gtest/gtest.h>

#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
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

// Wine prints an error line of its own for a class that is not registered.
void MakeWinePrintALine() {
  const CLSID unregistered = {0x5a4f8b1e, 0x2c1d, 0x4e7f, {0x9a, 0x3b, 0x6c, 0x5d, 0x4e, 0x3f, 0x2a, 0x1b}};
  IUnknown* object = nullptr;
  if (SUCCEEDED(CoCreateInstance(unregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                 reinterpret_cast<void**>(&object))))
    object->Release();
}

// googletest's own printer, whose closing lines are written with a line of
// Wine's after the bracketed tag of each.
class TInterleavingPrinter : public testing::TestEventListener {
public:
  explicit TInterleavingPrinter(testing::TestEventListener* printer) : printer_(printer) {}
  void OnTestProgramStart(const testing::UnitTest& u) override { printer_->OnTestProgramStart(u); }
  void OnTestIterationStart(const testing::UnitTest& u, int i) override { printer_->OnTestIterationStart(u, i); }
  void OnEnvironmentsSetUpStart(const testing::UnitTest& u) override { printer_->OnEnvironmentsSetUpStart(u); }
  void OnEnvironmentsSetUpEnd(const testing::UnitTest& u) override { printer_->OnEnvironmentsSetUpEnd(u); }
  void OnTestSuiteStart(const testing::TestSuite& s) override { printer_->OnTestSuiteStart(s); }
  void OnTestStart(const testing::TestInfo& t) override { printer_->OnTestStart(t); }
  void OnTestPartResult(const testing::TestPartResult& r) override { printer_->OnTestPartResult(r); }
  void OnTestEnd(const testing::TestInfo& t) override { printer_->OnTestEnd(t); }
  void OnTestSuiteEnd(const testing::TestSuite& s) override { printer_->OnTestSuiteEnd(s); }
  void OnEnvironmentsTearDownStart(const testing::UnitTest& u) override { printer_->OnEnvironmentsTearDownStart(u); }
  void OnEnvironmentsTearDownEnd(const testing::UnitTest& u) override { printer_->OnEnvironmentsTearDownEnd(u); }
  void OnTestIterationEnd(const testing::UnitTest& u, int i) override {
    testing::internal::CaptureStdout();
    printer_->OnTestIterationEnd(u, i);
    std::istringstream lines(testing::internal::GetCapturedStdout());
    const std::string::size_type tag = std::string("[==========] ").size();
    for (std::string line; std::getline(lines, line);) {
      if (line.size() > tag && line[0] == '[') {
        std::fputs(line.substr(0, tag).c_str(), stdout);
        MakeWinePrintALine();
        line.erase(0, tag);
      }
      std::fputs((line + "\n").c_str(), stdout);
    }
  }
  void OnTestProgramEnd(const testing::UnitTest& u) override { printer_->OnTestProgramEnd(u); }

private:
  std::unique_ptr<testing::TestEventListener> printer_;
};

void InterleaveWineLines() {
  CoInitialize(nullptr);
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  listeners.Append(new TInterleavingPrinter(listeners.Release(listeners.default_result_printer())));
}

} // namespace

TEST(CrashProbe, EndsAsAsked) {
  const std::string probe = Probe();
  if (probe == "crash") std::thread([] { WriteThroughNull(nullptr); }).join();
  if (probe == "abort") std::abort();
  if (probe == "exit") std::exit(0);
  if (probe == "hang") WaitForEver();
  if (probe == "sleep") Sleep(20000);
  if (probe == "interleave" || probe == "interleave-fail") InterleaveWineLines();
  if (probe == "interleave-fail") ADD_FAILURE() << "failing as asked";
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
