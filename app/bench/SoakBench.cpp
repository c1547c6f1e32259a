// Memory and threads over file changes: KZ.exe, given a list of files, is
// told to go to the next entry N times at a short interval (most openings
// are given up for the next one when the interval is short), then left
// idle, and the same again; before it, this process builds, runs, stops and releases N graphs
// of the same files with Wine's own filter graph, made the way the player
// makes its. Prints each one's growth per graph built (KZ.exe's graphs
// counted from its debug log) and the ratio of the two, and the threads of
// each before and after. The heap grows in steps of several megabytes now
// and then: the growth a graph is that of the half of the run that grew
// less, so a step in one half does not count as growth that goes on.
//
//   kz_soak_bench.exe label KZ.exe KZ.log changes interval-ms settle-s file...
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

// Growth a graph over a run measured at its start, middle and end, with
// the graphs built by then: the smaller of its two halves.
struct TRun {
  TProcessUse Use[3];
  int Graphs[3] = {};
  double PerGraph() const {
    double least = 0;
    for (int half = 0; half < 2; ++half) {
      const int graphs = Graphs[half + 1] - Graphs[half];
      const double perGraph = graphs > 0 ? (Use[half + 1].CommittedMB - Use[half].CommittedMB) / graphs : 0;
      least = half == 0 ? perGraph : std::min(least, perGraph);
    }
    return least;
  }
};

void Print(const char* what, const TRun& run) {
  std::printf("  %-20s %3d graphs: threads %3d -> %3d, committed %7.1f -> %7.1f MB, %+6.3f MB a graph\n", what,
              run.Graphs[2] - run.Graphs[0], run.Use[0].Threads, run.Use[2].Threads, run.Use[0].CommittedMB,
              run.Use[2].CommittedMB, run.PerGraph());
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: kz_soak_bench label KZ.exe KZ.log changes interval-ms settle-s file...\n");
    return 2;
  }
  const std::string label = argv[1], kz = argv[2], log = argv[3];
  const int changes = std::atoi(argv[4]);
  const DWORD intervalMs = static_cast<DWORD>(std::atoi(argv[5]));
  const DWORD settleMs = static_cast<DWORD>(std::atoi(argv[6])) * 1000;
  std::vector<std::string> files(argv + 7, argv + argc);
  if (changes <= 0 || files.empty()) return 2;

  // Wine's graph loop: one graph per change, each file in turn, after one
  // round that loads the filters' modules.
  CoInitialize(nullptr);
  TRun bare;
  try {
    for (const std::string& file : files) winegraph::WineGraphOnce(file, intervalMs);
    int built = 0, next = 0;
    for (int part = 0; part < 3; ++part) {
      if (part > 0) {
        for (int i = 0; i < changes / 2; ++i)
          built += winegraph::WineGraphOnce(files[static_cast<std::size_t>(++next) % files.size()], intervalMs);
        Idle(settleMs);
      }
      bare.Use[part] = ProcessUse();
      bare.Graphs[part] = built;
    }
  } catch (const std::exception& e) {
    // The stuck step's thread holds the graph: the process ends at once.
    std::fprintf(stderr, "soak (%s): %s; the benchmark stops\n", label.c_str(), e.what());
    TerminateProcess(GetCurrentProcess(), 1);
  }
  CoUninitialize();

  // KZ.exe with the files as its list, told to go to the next entry.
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
  TRun own;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      for (int i = 0; i < changes / 2; ++i) {
        PostMessageA(main, WM_PLAYERCOMMAND, NextInPlaylist, 0);
        Sleep(intervalMs);
      }
      Sleep(settleMs);
    }
    own.Use[part] = ProcessUse(process.hProcess);
    own.Graphs[part] = GraphsBuilt(log);
  }
  // It still answers, and ends by itself.
  DWORD_PTR answer = 0;
  const bool answers = SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer) != 0;
  PostMessageA(main, WM_PLAYERCOMMAND, Exit, 0);
  const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  std::printf("%s: %d file changes every %lu ms over %zu files, then %lu s idle\n", label.c_str(), changes,
              static_cast<unsigned long>(intervalMs), files.size(), static_cast<unsigned long>(settleMs / 1000));
  Print("Wine's graph loop", bare);
  Print("KZ.exe", own);
  if (bare.PerGraph() > 0.01)
    std::printf("  KZ.exe / Wine's graph loop, memory a graph: %.2f\n", own.PerGraph() / bare.PerGraph());
  else
    std::printf("  Wine's graph loop is flat; KZ.exe %+.3f MB a graph more\n", own.PerGraph() - bare.PerGraph());
  std::printf("  KZ.exe %s and %s\n", answers ? "answered" : "did not answer", ended ? "ended by itself" : "was killed");
  return answers && ended ? 0 : 1;
}
