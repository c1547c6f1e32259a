#include "GraphClock.h"

#include "ComBase.h"

#include <climits>

namespace dshowbase {

using Microsoft::WRL::ComPtr;

ComPtr<IReferenceClock> GraphsOwnClock(IFilterGraph* graph) {
  ComPtr<IMediaFilter> media;
  ComPtr<IReferenceClock> clock;
  ComPtr<IEnumFilters> filters;
  if (FAILED(graph->QueryInterface(IID_PPV_ARGS(&media))) || media->GetSyncSource(&clock) != S_OK || !clock ||
      FAILED(graph->EnumFilters(&filters)))
    return nullptr;
  for (ComPtr<IBaseFilter> filter; filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK;)
    if (SameObject(filter.Get(), clock.Get())) return nullptr;
  return clock;
}

// Wine's system clock ends its advise thread on its last release with one
// wake-up, which the thread misses when it is between two rounds then: with
// nothing to wait for, its next wait, and the release, last for ever. The
// last release is made here, when nothing else holds the clock, with a
// periodic advise pending: every wait of the thread then ends within a
// period, and it sees the stop.
void ReleaseClock(ComPtr<IReferenceClock> clock) {
  if (!clock) return;
  // Held elsewhere too: the last release is not this one, and an advise
  // could keep its thread busy for as long.
  clock->AddRef();
  if (clock->Release() > 1) return;
  constexpr REFERENCE_TIME Period = 10 * 10000;
  HANDLE const counted = CreateSemaphoreA(nullptr, 0, LONG_MAX, nullptr);
  REFERENCE_TIME now = 0;
  DWORD_PTR cookie = 0;
  const bool advised = counted && SUCCEEDED(clock->GetTime(&now)) &&
                       SUCCEEDED(clock->AdvisePeriodic(now, Period, reinterpret_cast<HSEMAPHORE>(counted), &cookie));
  // Taken by another meanwhile, the clock may still count the semaphore:
  // it is then left open.
  if (clock.Detach()->Release() == 0 || !advised) {
    if (counted) CloseHandle(counted);
  }
}

} // namespace dshowbase
