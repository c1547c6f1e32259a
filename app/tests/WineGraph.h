// What a process holds (its threads and committed memory), and Wine's own
// filter graph of a file made, run and released the way the player makes
// its graphs: the measure the program's own growth is held against.
#pragma once

#include "BoundedStep.h"
#include "GraphClock.h"
#include "MessagePump.h"

#include <windows.h>

#include <dshow.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <wrl/client.h>

#include <algorithm>
#include <memory>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace winegraph {

using Microsoft::WRL::ComPtr;

struct TProcessUse {
  int Threads = 0;
  double CommittedMB = 0;
};

inline TProcessUse ProcessUse(HANDLE process = GetCurrentProcess()) {
  TProcessUse use;
  const DWORD id = GetProcessId(process);
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == id) ++use.Threads;
  CloseHandle(snapshot);
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(process, &memory, sizeof memory);
  use.CommittedMB = memory.PagefileUsage / 1048576.0;
  return use;
}

// What each file change leaves shows in both halves of a run; the heap also
// grows in steps of several megabytes now and then, which shows in one.
// Runs change twice `half` times: the threads it left, and twice the
// memory growth of the smaller half. A thread of a released graph still on
// its way out is given a moment to end.
inline TProcessUse GrowthOver(int half, const std::function<void()>& change, HANDLE process = GetCurrentProcess()) {
  const TProcessUse start = ProcessUse(process);
  for (int i = 0; i < half; ++i) change();
  const TProcessUse middle = ProcessUse(process);
  for (int i = 0; i < half; ++i) change();
  PumpUntil([&] { return ProcessUse(process).Threads <= start.Threads; }, std::chrono::seconds(5));
  const TProcessUse end = ProcessUse(process);
  return {end.Threads - start.Threads,
          2 * std::min(middle.CommittedMB - start.CommittedMB, end.CommittedMB - middle.CommittedMB)};
}

inline bool InputConnected(IBaseFilter* filter) {
  ComPtr<IEnumPins> pins;
  ComPtr<IPin> pin, peer;
  if (FAILED(filter->EnumPins(&pins))) return false;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_DIRECTION direction;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_INPUT &&
        SUCCEEDED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())))
      return true;
  }
  return false;
}

// One graph of the file (a Windows path in the system code page): created
// on this thread with the plain Video Renderer, rendered on a worker, the
// renderer removed when unused, run for playMs with its window hidden (or
// shown in owner, as the program shows its picture), stopped, its filters
// removed, released (its own clock last, as the program releases it).
// False when it could not be made. A step of Wine's that does not end
// within its bound throws std::runtime_error naming it.
inline bool WineGraphOnce(const std::string& file, DWORD playMs, HWND owner = nullptr) {
  ComPtr<IGraphBuilder> graph;
  ComPtr<IBaseFilter> renderer;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph))) ||
      FAILED(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&renderer))) ||
      FAILED(graph->AddFilter(renderer.Get(), L"Video Renderer")))
    return false;
  std::wstring name(file.size() + 1, L'\0');
  name.resize(std::max(MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, name.data(), static_cast<int>(name.size())), 1) -
              1);
  auto hr = std::make_shared<HRESULT>(E_FAIL);
  // The renderer's window belongs to this thread, which dispatches its
  // messages meanwhile.
  RunBounded("Wine's RenderFile of " + file,
             [graph, name, hr] {
               CoInitializeEx(nullptr, COINIT_MULTITHREADED);
               *hr = graph->RenderFile(name.c_str(), nullptr);
               CoUninitialize();
             },
             std::chrono::minutes(2));
  if (!InputConnected(renderer.Get())) graph->RemoveFilter(renderer.Get());
  renderer.Reset();
  ComPtr<IMediaControl> control;
  if (FAILED(*hr) || FAILED(graph.As(&control))) return false;
  // The picture's window stays hidden unless it is shown in owner.
  ComPtr<IVideoWindow> window;
  const bool video = SUCCEEDED(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(window.GetAddressOf())));
  if (video && owner) {
    window->put_WindowStyle(WS_CHILD | WS_CLIPCHILDREN);
    window->put_Owner(reinterpret_cast<OAHWND>(owner));
    window->put_Visible(OATRUE);
  } else if (video) {
    window->put_AutoShow(OAFALSE);
  }
  RunBounded("Wine's Run of " + file, [control] { control->Run(); }, std::chrono::seconds(30));
  PumpUntil([] { return false; }, std::chrono::milliseconds(playMs));
  RunBounded("Wine's Stop of " + file, [control] { control->Stop(); }, std::chrono::seconds(30));
  if (video && owner) {
    window->put_Visible(OAFALSE);
    window->put_Owner(0);
  }
  window.Reset();
  ComPtr<IReferenceClock> clock = dshowbase::GraphsOwnClock(graph.Get());
  {
    std::vector<ComPtr<IBaseFilter>> filters;
    ComPtr<IEnumFilters> list;
    graph->EnumFilters(&list);
    for (ComPtr<IBaseFilter> filter; list->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK;)
      filters.push_back(filter);
    list.Reset();
    for (const ComPtr<IBaseFilter>& filter : filters) graph->RemoveFilter(filter.Get());
  }
  control.Reset();
  graph.Reset();
  dshowbase::ReleaseClock(std::move(clock));
  return true;
}

} // namespace winegraph
