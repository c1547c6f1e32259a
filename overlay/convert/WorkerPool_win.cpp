// The converter's workers on Win32 threads: one manual-reset start event and
// one done event per worker. A pool of one has no thread.

#include <windows.h>

#include <bit>

#include "ConverterEngine.h"

struct WorkerThreadStart {
  static DWORD WINAPI Run(LPVOID converter) {
    return static_cast<PixelFormatConverter*>(converter)->WorkerThread();
  }
};

uint32_t PixelFormatConverter::ProcessAffinityMask() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  return static_cast<uint32_t>(process);
}

void PixelFormatConverter::StartThreads(uint32_t mask, uint32_t count) {
  Engine& e = *engine_;
  const bool automatic = count == 0;
  if (automatic) {
    if (mask == 0) mask = ProcessAffinityMask();
    count = static_cast<uint32_t>(std::popcount(mask));
  }
  if (count == 0) count = 1;
  e.slices.assign(count, WorkerSlice{});
  e.pinnedWorkers = automatic;
  // Waking one worker and waiting for it costs more than the caller's thread
  // saves by waiting: a pool of one converts on the caller's thread.
  if (count == 1) return;
  e.threadHandles.assign(count, nullptr);
  e.startEvents.assign(count, nullptr);
  e.doneEvents.assign(count, nullptr);
  e.threadIds.assign(count, 0);
  e.running = true;

  uint32_t bits = mask;
  for (uint32_t i = 0; i < count; ++i) {
    e.doneEvents[i] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    e.startEvents[i] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    // Suspended until its identifier is recorded: the worker finds its index by it.
    HANDLE thread = e.doneEvents[i] && e.startEvents[i]
                        ? CreateThread(nullptr, 0, WorkerThreadStart::Run, this, CREATE_SUSPENDED, &id)
                        : nullptr;
    e.threadHandles[i] = thread;
    e.threadIds[i] = id;
    if (!thread) {
      // Without all of its workers the pool cannot convert: convert on the
      // caller's thread instead.
      e.threadHandles.resize(i + 1);
      StopThreads();
      e.slices.assign(count, WorkerSlice{});
      return;
    }
    if (!automatic) {
      SetThreadAffinityMask(thread, mask);
    } else if (bits != 0) {
      const uint32_t lowest = bits & (~bits + 1);  // one processor per worker
      SetThreadAffinityMask(thread, lowest);
      bits &= bits - 1;
    }
    ResumeThread(thread);
  }
}

void PixelFormatConverter::StopThreads() {
  Engine& e = *engine_;
  e.running = false;
  std::vector<HANDLE> threads;
  for (size_t i = 0; i < e.threadHandles.size(); ++i) {
    if (e.startEvents[i]) SetEvent(e.startEvents[i]);
    if (e.threadHandles[i]) threads.push_back(e.threadHandles[i]);
  }
  if (!threads.empty())
    WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
  for (std::vector<void*>* handles : {&e.threadHandles, &e.startEvents, &e.doneEvents}) {
    for (void* h : *handles)
      if (h) CloseHandle(h);
    handles->clear();
  }
  e.threadIds.clear();
  e.slices.clear();
}

uint32_t PixelFormatConverter::WorkerThread() {
  Engine& e = *engine_;
  const DWORD self = GetCurrentThreadId();
  uint32_t i = 0;
  while (i < e.threadIds.size() && e.threadIds[i] != self) ++i;
  if (i == e.threadIds.size()) i = 0;
  for (;;) {
    WaitForSingleObject(e.startEvents[i], INFINITE);
    if (!e.running) return 0;
    ConvertSlice(i);
    ResetEvent(e.startEvents[i]);
    SetEvent(e.doneEvents[i]);
  }
}

void PixelFormatConverter::RunWorkers() {
  Engine& e = *engine_;
  if (e.threadHandles.empty()) {
    for (uint32_t i = 0; i < e.slices.size(); ++i) ConvertSlice(i);
    return;
  }
  for (void* start : e.startEvents) SetEvent(start);
  WaitForMultipleObjects(static_cast<DWORD>(e.doneEvents.size()), e.doneEvents.data(), TRUE, INFINITE);
  for (void* done : e.doneEvents) ResetEvent(done);
}
