// Memory and threads over file changes, in rounds: in each, this process
// builds, runs, stops and releases N graphs of the files with Wine's own
// filter graph, made the way the player makes its, and is left idle; then
// KZ.exe, given the same files as its list, is told to go to the next entry
// N times at a short interval (most openings are given up for the next one
// when the interval is short) and is left idle. Both keep running from
// round to round, so a round measures the growth that goes on; the two
// share the machine's state of the moment. Prints each round's growth a
// graph built of each (KZ.exe's graphs counted from its debug log) and
// their ratio, then the medians and the spread of the rounds, and the
// threads of each before and after.
//
//   kz_soak_bench.exe label KZ.exe KZ.log changes interval-ms settle-s rounds file...
#include "MainWindow.h"
#include "WineGraph.h"

#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr UINT WM_PLAYERCOMMAND = 0x89C8;
constexpr WPARAM NextInPlaylist = 250;
constexpr WPARAM Exit = 453;

using winegraph::ProcessUse;
using winegraph::TProcessUse;

// The graphs KZ.exe has built so far: each opening logs this step just
// before it makes its graph.
int GraphsBuilt(const std::string& log) {
  std::ifstream in(log, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  int count = 0;
  for (std::size_t at = all.find("TPlayer.PlayFile: CreateBuilder"); at != std::string::npos;
       at = all.find("TPlayer.PlayFile: CreateBuilder", at + 1))
    ++count;
  return count;
}

void Idle(DWORD ms) {
  PumpUntil([] { return false; }, std::chrono::milliseconds(ms));
}

// Growth a graph built over one stretch of file changes and idling.
struct TStretch {
  TProcessUse Start, End;
  int Graphs = 0;
  double PerGraph() const { return Graphs > 0 ? (End.CommittedMB - Start.CommittedMB) / Graphs : 0; }
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A ratio is read only where Wine's graph loop grew by more than this.
constexpr double GrowthFloorMB = 0.01;

} // namespace

int main(int argc, char** argv) {
  if (argc < 9) {
    std::fprintf(stderr, "usage: kz_soak_bench label KZ.exe KZ.log changes interval-ms settle-s rounds file...\n");
    return 2;
  }
  const std::string label = argv[1], kz = argv[2], log = argv[3];
  const int changes = std::atoi(argv[4]);
  const DWORD intervalMs = static_cast<DWORD>(std::atoi(argv[5]));
  const DWORD settleMs = static_cast<DWORD>(std::atoi(argv[6])) * 1000;
  const int rounds = std::atoi(argv[7]);
  std::vector<std::string> files(argv + 8, argv + argc);
  if (changes <= 0 || rounds <= 0 || files.empty()) return 2;

  // Wine's graph loop: one round that loads the filters' modules first.
  CoInitialize(nullptr);
  try {
    for (const std::string& file : files) winegraph::WineGraphOnce(file, intervalMs);
  } catch (const std::exception& e) {
    // The stuck step's thread holds the graph: the process ends at once.
    std::fprintf(stderr, "soak (%s): %s; the benchmark stops\n", label.c_str(), e.what());
    TerminateProcess(GetCurrentProcess(), 1);
  }

  // KZ.exe with the files as its list.
  std::string commandLine = "\"" + kz + "\"";
  for (const std::string& file : files) commandLine += " \"" + file + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "KZ.exe did not start\n");
    return 1;
  }
  HWND main = nullptr;
  for (int i = 0; i < 600 && !main; ++i) {
    Sleep(100);
    main = VisibleMainWindow(process.dwProcessId);
  }
  if (!main) {
    std::fprintf(stderr, "KZ.exe showed no window\n");
    TerminateProcess(process.hProcess, 1);
    return 1;
  }
  Sleep(settleMs); // the first file opens and plays

  std::printf("%s: %d rounds of %d file changes every %lu ms over %zu files, each followed by %lu s idle\n",
              label.c_str(), rounds, changes, static_cast<unsigned long>(intervalMs), files.size(),
              static_cast<unsigned long>(settleMs / 1000));
  std::printf("  %-8s %28s %28s %10s\n", "round", "Wine's graph loop, MB a graph", "KZ.exe, MB a graph",
              "KZ / Wine");
  const TProcessUse bareFirst = ProcessUse(), ownFirst = ProcessUse(process.hProcess);
  std::vector<double> bareGrowth, ownGrowth, ratios;
  int next = 0;
  for (int round = 1; round <= rounds; ++round) {
    TStretch bare;
    bare.Start = ProcessUse();
    try {
      for (int i = 0; i < changes; ++i)
        bare.Graphs += winegraph::WineGraphOnce(files[static_cast<std::size_t>(++next) % files.size()], intervalMs);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "soak (%s): %s; the benchmark stops\n", label.c_str(), e.what());
      TerminateProcess(process.hProcess, 1);
      TerminateProcess(GetCurrentProcess(), 1);
    }
    Idle(settleMs);
    bare.End = ProcessUse();

    TStretch own;
    own.Start = ProcessUse(process.hProcess);
    const int graphsBefore = GraphsBuilt(log);
    for (int i = 0; i < changes; ++i) {
      PostMessageA(main, WM_PLAYERCOMMAND, NextInPlaylist, 0);
      Sleep(intervalMs);
    }
    Sleep(settleMs);
    own.End = ProcessUse(process.hProcess);
    own.Graphs = GraphsBuilt(log) - graphsBefore;

    bareGrowth.push_back(bare.PerGraph());
    ownGrowth.push_back(own.PerGraph());
    char ratio[32] = "-";
    if (bare.PerGraph() > GrowthFloorMB) {
      ratios.push_back(own.PerGraph() / bare.PerGraph());
      std::snprintf(ratio, sizeof ratio, "%.2f", ratios.back());
    }
    std::printf("  %-8d %+13.3f (%3d graphs) %+13.3f (%3d graphs) %10s\n", round, bare.PerGraph(), bare.Graphs,
                own.PerGraph(), own.Graphs, ratio);
  }
  const TProcessUse bareLast = ProcessUse(), ownLast = ProcessUse(process.hProcess);
  CoUninitialize();

  // It still answers, and ends by itself.
  DWORD_PTR answer = 0;
  const bool answers = SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer) != 0;
  PostMessageA(main, WM_PLAYERCOMMAND, Exit, 0);
  const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  const auto [bareLeast, bareMost] = std::minmax_element(bareGrowth.begin(), bareGrowth.end());
  const auto [ownLeast, ownMost] = std::minmax_element(ownGrowth.begin(), ownGrowth.end());
  std::printf("  %-8s %+13.3f %14s %+13.3f %14s", "median", Median(bareGrowth), "", Median(ownGrowth), "");
  if (!ratios.empty()) {
    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf(" %10.2f\n", Median(ratios));
    std::printf("  %-8s %+6.3f .. %+6.3f %14s %+6.3f .. %+6.3f %14s %4.2f .. %4.2f (%zu of %d rounds)\n", "spread",
                *bareLeast, *bareMost, "", *ownLeast, *ownMost, "", *least, *most, ratios.size(), rounds);
  } else {
    std::printf(" %10s\n", "-");
    std::printf("  %-8s %+6.3f .. %+6.3f %14s %+6.3f .. %+6.3f\n", "spread", *bareLeast, *bareMost, "", *ownLeast,
                *ownMost);
    std::printf("  Wine's graph loop is flat; KZ.exe %+.3f MB a graph more (medians)\n",
                Median(ownGrowth) - Median(bareGrowth));
  }
  std::printf("  threads: Wine's graph loop %d -> %d, KZ.exe %d -> %d\n", bareFirst.Threads, bareLast.Threads,
              ownFirst.Threads, ownLast.Threads);
  std::printf("  KZ.exe %s and %s\n", answers ? "answered" : "did not answer", ended ? "ended by itself" : "was killed");
  return answers && ended ? 0 : 1;
}
