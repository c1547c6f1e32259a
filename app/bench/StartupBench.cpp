// Start-up time of KZ.exe: starts it N times and measures, from the call
// that creates the process, when its main window is visible and when it
// first answers a message (the message loop runs); beside it, a bare
// process of this program that ends at once. Prints the runs and medians.
// Where KZ.exe writes a debug log (a "KZ.log" beside it), also the median
// time of each start-up step up to "=== Application is responsible", from
// the log's stamps: the time from each line to the next, and the time the
// process ran before the session began (the time to the first answer less
// the stamp of the line just before it). Logging itself costs time (and the
// log's system information measures the processor's clock), so those runs
// are slower than the ones without a log.
//
//   kz_startup_bench.exe KZ.exe [runs] [arguments for KZ.exe...]
#include "MainWindow.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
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
// One start's log: each line up to the application's first answer, with
// the time to the next line (ms); first the time before the session, from
// the time to the first answer (ms since the process was made).
using TSteps = std::vector<std::pair<std::string, double>>;

TSteps LogSteps(const std::string& logPath, double answeringMs) {
  std::ifstream file(logPath, std::ios::binary);
  std::vector<std::pair<std::string, double>> lines;  // text, stamp in ms
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int minutes = 0, seconds = 0, tenThousandths = 0, used = 0;
    if (std::sscanf(line.c_str(), "[%d:%d,%d]%n", &minutes, &seconds, &tenThousandths, &used) != 3) continue;
    lines.emplace_back(line.substr(used), (minutes * 60 + seconds) * 1000.0 + tenThousandths / 10.0);
    if (line.find("=== Application is responsible") != std::string::npos) break;
  }
  TSteps steps;
  if (!lines.empty() && lines.back().first.find("=== Application is responsible") != std::string::npos)
    steps.emplace_back("(before the session)", answeringMs - lines.back().second);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    steps.emplace_back(lines[i].first, lines[i + 1].second - lines[i].second);
  return steps;
}

// Medians of each step over the runs, in the order of the first run; steps
// under half a millisecond are left out.
void PrintSteps(const std::vector<TSteps>& runs) {
  if (runs.empty()) return;
  std::map<std::string, std::vector<double>> times;
  for (const TSteps& run : runs) {
    std::map<std::string, int> seen;
    for (const auto& [text, ms] : run) times[text + "#" + std::to_string(seen[text]++)].push_back(ms);
  }
  std::printf("\nstart-up steps from the debug log, median ms of %zu runs (each line until the next):\n", runs.size());
  std::map<std::string, int> seen;
  for (const auto& [text, ms] : runs.front()) {
    const double median = Median(times[text + "#" + std::to_string(seen[text]++)]);
    if (median >= 0.5) std::printf("%9.1f  %s\n", median, text.c_str());
  }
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

  std::string logPath = argv[1];
  logPath = logPath.substr(0, logPath.find_last_of("\\/") + 1) + "KZ.log";
  const bool logging = std::ifstream(logPath).good();
  std::vector<TSteps> logs;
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
    if (logging) logs.push_back(LogSteps(logPath, answering * 1000));
    std::printf("run %2d: bare %.3f s, window visible %.3f s, answering %.3f s\n", i + 1, b, visible, answering);
    std::fflush(stdout);
  }
  const double b = Median(bare), v = Median(shown), a = Median(answered);
  std::printf("median of %d: bare process %.3f s, window visible %.3f s (%.1fx bare), answering %.3f s (%.1fx bare)\n",
              runs, b, v, b > 0 ? v / b : 0, a, b > 0 ? a / b : 0);
  PrintSteps(logs);
  return 0;
}
