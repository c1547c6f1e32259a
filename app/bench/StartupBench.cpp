// Start-up time of KZ.exe: starts it N times and measures, from the call
// that creates the process, when its main window is visible and when it
// first answers a message (the message loop runs); beside it, a bare
// process of this program that ends at once. Prints the runs and medians.
//
//   kz_startup_bench.exe KZ.exe [runs] [arguments for KZ.exe...]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct TProcess {
  PROCESS_INFORMATION info{};
  bool Start(std::string commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
      return false;
    return true;
  }
  ~TProcess() {
    if (info.hThread) CloseHandle(info.hThread);
    if (info.hProcess) CloseHandle(info.hProcess);
  }
};

// The visible main window of the given process, or null.
HWND VisibleMainWindow(DWORD processId) {
  for (HWND w = FindWindowExA(nullptr, nullptr, "TarvelFront", nullptr); w;
       w = FindWindowExA(nullptr, w, "TarvelFront", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == processId && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

double BareStart(const std::string& self) {
  TProcess process;
  const LARGE_INTEGER start = Now();
  if (!process.Start(Quoted(self) + " --bare")) return -1;
  WaitForSingleObject(process.info.hProcess, 30000);
  return Seconds(start, Now());
}

// One start of KZ: the times to the visible window and to the first answer,
// or negative values when it did not get there.
bool KZStart(const std::string& commandLine, double& visible, double& answering) {
  visible = answering = -1;
  TProcess process;
  const LARGE_INTEGER start = Now();
  if (!process.Start(commandLine)) return false;
  const DWORD deadline = GetTickCount() + 30000;
  HWND window = nullptr;
  while (!window && GetTickCount() < deadline) {
    window = VisibleMainWindow(process.info.dwProcessId);
    if (!window) {
      if (WaitForSingleObject(process.info.hProcess, 1) == WAIT_OBJECT_0) return false;
    }
  }
  if (!window) {
    TerminateProcess(process.info.hProcess, 1);
    return false;
  }
  visible = Seconds(start, Now());
  DWORD_PTR result = 0;
  if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result)) answering = Seconds(start, Now());
  PostMessageA(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.info.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(process.info.hProcess, 1);
    WaitForSingleObject(process.info.hProcess, 5000);
  }
  return answering >= 0;
}
} // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--bare") return 0;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s KZ.exe [runs] [arguments...]\n", argv[0]);
    return 2;
  }
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 9;
  std::string commandLine = Quoted(argv[1]);
  for (int i = 3; i < argc; ++i) commandLine += " " + Quoted(argv[i]);

  // One start each that is not counted: files and the server's caches warm up.
  BareStart(self);
  double visible = 0, answering = 0;
  KZStart(commandLine, visible, answering);

  std::vector<double> bare, shown, answered;
  for (int i = 0; i < runs; ++i) {
    const double b = BareStart(self);
    if (!KZStart(commandLine, visible, answering)) {
      std::fprintf(stderr, "run %d: KZ.exe did not show its window or did not answer\n", i + 1);
      return 1;
    }
    bare.push_back(b);
    shown.push_back(visible);
    answered.push_back(answering);
    std::printf("run %2d: bare %.3f s, window visible %.3f s, answering %.3f s\n", i + 1, b, visible, answering);
    std::fflush(stdout);
  }
  const double b = Median(bare), v = Median(shown), a = Median(answered);
  std::printf("median of %d: bare process %.3f s, window visible %.3f s (%.1fx bare), answering %.3f s (%.1fx bare)\n",
              runs, b, v, b > 0 ? v / b : 0, a, b > 0 ? a / b : 0);
  return 0;
}
