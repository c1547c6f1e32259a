// Memory over file changes: KZ.exe, given a list of files, is told to go to
// the next entry N times at a short interval (most openings are given up for
// the next one), then left idle; beside it, in the same run, this process
// builds, runs, stops and releases N graphs of the same files with Wine's
// own filter graph. Prints the growth of each per file change (working set
// and committed memory) and the ratio of the two.
//
//   kz_soak_bench.exe KZ.exe changes interval-ms settle-s file...
#include "MainWindow.h"

#include <windows.h>

#include <objbase.h>
#include <psapi.h>
#include <strmif.h>
#include <control.h>
#include <uuids.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr UINT WM_PLAYERCOMMAND = 0x89C8;
constexpr WPARAM NextInPlaylist = 250;

struct TMemory {
  double WorkingSet = 0; // MB
  double Committed = 0;  // MB
};

TMemory MemoryOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return {};
  return {counters.WorkingSetSize / 1048576.0, counters.PagefileUsage / 1048576.0};
}

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(n > 0 ? n : 0);
  return wide;
}

// Handles this thread's messages for the time (renderers' windows).
void Pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
}

// One graph of the file: rendered, run for the interval, stopped, released.
void GraphOnce(const std::string& file, DWORD intervalMs) {
  IGraphBuilder* graph = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&graph))))
    return;
  IMediaControl* control = nullptr;
  if (SUCCEEDED(graph->RenderFile(Wide(file).c_str(), nullptr)) &&
      SUCCEEDED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) {
    control->Run();
    Pump(intervalMs);
    control->Stop();
    control->Release();
  }
  graph->Release();
}

void Print(const char* what, TMemory before, TMemory after, int changes) {
  std::printf("%-28s working set %7.1f -> %7.1f MB (%+6.2f MB a change), committed %7.1f -> %7.1f MB (%+6.2f MB a "
              "change)\n",
              what, before.WorkingSet, after.WorkingSet, (after.WorkingSet - before.WorkingSet) / changes,
              before.Committed, after.Committed, (after.Committed - before.Committed) / changes);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: kz_soak_bench KZ.exe changes interval-ms settle-s file...\n");
    return 2;
  }
  const std::string kz = argv[1];
  const int changes = std::atoi(argv[2]);
  const DWORD intervalMs = static_cast<DWORD>(std::atoi(argv[3]));
  const DWORD settleMs = static_cast<DWORD>(std::atoi(argv[4])) * 1000;
  std::vector<std::string> files(argv + 5, argv + argc);
  if (changes <= 0 || files.empty()) return 2;

  // Wine's graph loop: one graph per change, each file in turn.
  CoInitialize(nullptr);
  GraphOnce(files[0], intervalMs); // the filters' modules are loaded once
  const TMemory bareBefore = MemoryOf(GetCurrentProcess());
  for (int i = 0; i < changes; ++i) GraphOnce(files[static_cast<std::size_t>(i + 1) % files.size()], intervalMs);
  Pump(settleMs);
  const TMemory bareAfter = MemoryOf(GetCurrentProcess());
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
  const TMemory kzBefore = MemoryOf(process.hProcess);
  for (int i = 0; i < changes; ++i) {
    PostMessageA(main, WM_PLAYERCOMMAND, NextInPlaylist, 0);
    Sleep(intervalMs);
  }
  Sleep(settleMs);
  const TMemory kzAfter = MemoryOf(process.hProcess);
  // It still answers, and ends by itself.
  DWORD_PTR answer = 0;
  const bool answers = SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer) != 0;
  PostMessageA(main, WM_PLAYERCOMMAND, 453, 0);
  const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  std::printf("%d file changes every %lu ms over %zu files, then %lu s idle\n", changes,
              static_cast<unsigned long>(intervalMs), files.size(), static_cast<unsigned long>(settleMs / 1000));
  Print("Wine's graph loop", bareBefore, bareAfter, changes);
  Print("KZ.exe", kzBefore, kzAfter, changes);
  const double bare = (bareAfter.WorkingSet - bareBefore.WorkingSet) / changes;
  const double own = (kzAfter.WorkingSet - kzBefore.WorkingSet) / changes;
  if (bare > 0.01)
    std::printf("KZ.exe / Wine's graph loop, working set a change: %.2f\n", own / bare);
  else
    std::printf("KZ.exe working set a change %.2f MB; Wine's graph loop did not grow\n", own);
  std::printf("KZ.exe %s and %s\n", answers ? "answered" : "did not answer", ended ? "ended by itself" : "was killed");
  return answers && ended ? 0 : 1;
}
