/*
 * Makes a graph play at another rate by giving it a clock that scales the time of the clock it
 * had. PutGraphOnRateClock wraps the graph's current sync source and installs the wrapper;
 * SetGraphClockRate later finds that wrapper through a private interface id and changes its rate
 * in place. Readings of the base clock are turned into rated time, while the times of advises are
 * turned back into base time and left to the base clock to wait for. One mutex guards the rate
 * state these paths share.
 */
#include "RateClock.h"

#include "ComBase.h"
#include "GraphClock.h"
#include "RatedTime.h"

#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <mutex>

using Microsoft::WRL::ComPtr;

namespace {

// {c2188c26-5703-4920-8fbe-1ed858249680}
constexpr IID IID_TRateClock = {0xc2188c26, 0x5703, 0x4920, {0x8f, 0xbe, 0x1e, 0xd8, 0x58, 0x24, 0x96, 0x80}};

class TRateClock final : public dshowbase::TOneInterfaceObject<IReferenceClock> {
public:
  TRateClock(ComPtr<IReferenceClock> base, double rate) : base_(std::move(base)) { SetRate(rate); }
  ~TRateClock() {
    // A filter's clock lives with its filter; the graph's own is released
    // last and alone.
    ComPtr<IBaseFilter> filter;
    if (FAILED(base_.As(&filter))) dshowbase::ReleaseClock(std::move(base_));
  }
  TRateClock(const TRateClock&) = delete;
  TRateClock& operator=(const TRateClock&) = delete;

  // Recognises a rate clock by the private id that AnswersTo accepts, so the cast is made for no
  // other clock. The reference is given back at once: the pointer lasts only while someone else
  // holds the clock, in SetGraphClockRate the graph.
  static TRateClock* Of(IUnknown* object) {
    IReferenceClock* clock = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_TRateClock, reinterpret_cast<void**>(&clock)))) return nullptr;
    clock->Release();
    return static_cast<TRateClock*>(clock);
  }

  void SetRate(double rate) {
    REFERENCE_TIME base = 0;
    if (FAILED(base_->GetTime(&base))) return;
    const std::lock_guard<std::mutex> lock(timeLock_);
    time_.SetRate(rate, base);
  }

  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) override {
    if (!time) return E_POINTER;
    REFERENCE_TIME base = 0;
    const HRESULT hr = base_->GetTime(&base);
    if (FAILED(hr)) return hr;
    // Threads may get here in another order than they read the base clock; TRatedTime keeps the
    // result from going back.
    const std::lock_guard<std::mutex> lock(timeLock_);
    *time = time_.At(base);
    return S_OK;
  }
  // An advise comes when the base clock reaches the time at the rate of
  // the moment it was given.
  HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT event,
                                       DWORD_PTR* cookie) override {
    // The sum is converted as one absolute time, so the stream part passed on is 0. At rate 2 from
    // 1000 on, time 3000 becomes base time 2000.
    return base_->AdviseTime(BaseAt(baseTime + streamTime), 0, event, cookie);
  }
  HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME start, REFERENCE_TIME period, HSEMAPHORE semaphore,
                                           DWORD_PTR* cookie) override {
    double rate = 1.0;
    {
      // The lock must end before BaseAt takes the same non-recursive mutex.
      const std::lock_guard<std::mutex> lock(timeLock_);
      rate = time_.Rate();
    }
    // At rate 2 a period of 10000000 becomes 5000000; the floor of 1 keeps a tiny period from
    // becoming 0.
    const auto basePeriod = std::max<REFERENCE_TIME>(1, static_cast<REFERENCE_TIME>(period / rate));
    return base_->AdvisePeriodic(BaseAt(start), basePeriod, semaphore, cookie);
  }
  // The cookies are the base clock's.
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR cookie) override { return base_->Unadvise(cookie); }

private:
  bool AnswersTo(REFIID iid) const override { return iid == IID_TRateClock; }
  REFERENCE_TIME BaseAt(REFERENCE_TIME time) {
    const std::lock_guard<std::mutex> lock(timeLock_);
    return time_.BaseAt(time);
  }

  ComPtr<IReferenceClock> base_;
  std::mutex timeLock_;
  TRatedTime time_;
};

ComPtr<IReferenceClock> SyncSource(IFilterGraph* graph) {
  ComPtr<IMediaFilter> media;
  ComPtr<IReferenceClock> clock;
  if (graph && SUCCEEDED(graph->QueryInterface(IID_PPV_ARGS(&media)))) media->GetSyncSource(&clock);
  return clock;
}

} // namespace

bool SetGraphClockRate(IFilterGraph* graph, double rate) {
  TRateClock* const clock = TRateClock::Of(SyncSource(graph).Get());
  if (clock) clock->SetRate(rate);
  return clock != nullptr;
}

HRESULT PutGraphOnRateClock(IFilterGraph* graph, double rate) {
  ComPtr<IMediaFilter> media;
  HRESULT hr = graph->QueryInterface(IID_PPV_ARGS(&media));
  if (FAILED(hr)) return hr;
  // The graph takes its clock when it first leaves the stopped state.
  ComPtr<IReferenceClock> base = SyncSource(graph);
  if (!base && SUCCEEDED(graph->SetDefaultSyncSource())) base = SyncSource(graph);
  if (!base) return S_FALSE;
  // Over a base that is already a rate clock the rates multiply, 2 over 2 giving 4.
  const ComPtr<IReferenceClock> rated = dshowbase::Adopt<IReferenceClock>(new TRateClock(base, rate));
  return media->SetSyncSource(rated.Get());
}

bool IsRateClock(IReferenceClock* clock) { return TRateClock::Of(clock) != nullptr; }
