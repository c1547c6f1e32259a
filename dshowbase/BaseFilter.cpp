/*
 * Implements the filter side of a DirectShow graph on top of the pins a derived class supplies
 * through GetPinCount and GetPin. Stop, Pause and Run take the filter lock, pass the change to the
 * connected pins and then record the new state. Run goes through Pause when stopped, so pins
 * become active before they run. StreamTime and NotifyEvent work without the lock, from the clock,
 * start time and event sink stored by the other calls.
 */
#include "BaseFilter.h"

#include <uuids.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

namespace dshowbase {

namespace {

// Enumerates a filter's pins. When the filter's pin version changes, Next
// starts over and skips the pins it already handed out; Skip and Clone
// report the change.
class CEnumPins : public CUnknown, public IEnumPins {
public:
  // The reference on the filter keeps it alive as long as the enumerator, since pins are fetched
  // from it on each Next.
  explicit CEnumPins(CBaseFilter* filter) : CUnknown(nullptr), filter_(filter) {
    filter_->AddRef();
    Refresh();
  }
  CEnumPins(const CEnumPins& other)
      : CUnknown(nullptr), filter_(other.filter_), handedOut_(other.handedOut_),
        position_(other.position_), count_(other.count_), version_(other.version_) {
    filter_->AddRef();
  }
  ~CEnumPins() override { filter_->Release(); }

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IEnumPins)
      return GetInterface(static_cast<IEnumPins*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override {
    if (!pins)
      return E_POINTER;
    if (count > 1 && !fetched)
      return E_INVALIDARG;
    if (fetched)
      *fetched = 0;
    if (OutOfSync())
      Refresh();
    // position_ never passes count_, so the unsigned subtraction cannot wrap.
    const ULONG wanted = std::min<ULONG>(count, count_ - position_);
    if (wanted == 0)
      return count == 0 ? S_OK : S_FALSE;
    ULONG done = 0;
    while (done < wanted && position_ < count_) {
      CBasePin* pin = filter_->GetPin(static_cast<int>(position_++));
      if (!pin) {
        while (done > 0)
          pins[--done]->Release();
        return VFW_E_ENUM_OUT_OF_SYNC;
      }
      // Matters after a restart. With two of three pins handed out and a fourth added, Next(3)
      // starts at 0, passes over the two known pins, returns the other two and answers S_FALSE.
      if (std::find(handedOut_.begin(), handedOut_.end(), pin) != handedOut_.end())
        continue;
      pin->AddRef();
      pins[done++] = pin;
      handedOut_.push_back(pin);
    }
    if (fetched)
      *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    if (OutOfSync())
      return VFW_E_ENUM_OUT_OF_SYNC;
    // All or nothing: a skip beyond the end leaves the position where it was.
    if (count_ - position_ < count)
      return S_FALSE;
    position_ += count;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    Refresh();
    handedOut_.clear();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IEnumPins** clone) override {
    if (!clone)
      return E_POINTER;
    *clone = nullptr;
    if (OutOfSync())
      return VFW_E_ENUM_OUT_OF_SYNC;
    auto* copy = new (std::nothrow) CEnumPins(*this);
    if (!copy)
      return E_OUTOFMEMORY;
    // A new object starts with no references; this query adds the first one, which belongs to the
    // caller.
    return copy->NonDelegatingQueryInterface(IID_IEnumPins, reinterpret_cast<void**>(clone));
  }

private:
  bool OutOfSync() const { return filter_->GetPinVersion() != version_; }
  void Refresh() {
    version_ = filter_->GetPinVersion();
    count_ = static_cast<ULONG>(std::max(filter_->GetPinCount(), 0));
    position_ = 0;
  }

  CBaseFilter* filter_;
  // Kept for comparison only, with no reference held, so these pointers must not be dereferenced.
  std::vector<CBasePin*> handedOut_;
  ULONG position_ = 0;
  ULONG count_ = 0;
  LONG version_ = 0;
};

} // namespace

CBaseFilter::CBaseFilter(IUnknown* outer, CCritSec* lock, REFCLSID clsid)
    : CUnknown(outer), lock_(lock), clsid_(clsid) {}

HRESULT STDMETHODCALLTYPE CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  // One pointer serves all three identifiers because IBaseFilter derives from IMediaFilter, which
  // derives from IPersist.
  if (iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist)
    return GetInterface(static_cast<IBaseFilter*>(this), object);
  if (iid == IID_IAMovieSetup)
    return GetInterface(static_cast<IAMovieSetup*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetClassID(CLSID* clsid) {
  if (!clsid)
    return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Stop() {
  CAutoLock lock(lock_);
  HRESULT result = S_OK;
  if (state_ != State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin && pin->IsConnected()) {
        HRESULT hr = pin->Inactive();
        // A failing pin does not end the loop: the remaining pins are still made inactive, the
        // first error is returned and the filter counts as stopped either way.
        if (FAILED(hr) && SUCCEEDED(result))
          result = hr;
      }
    }
  }
  state_ = State_Stopped;
  return result;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Pause() {
  CAutoLock lock(lock_);
  // Coming from running, the pins are already active and only the state changes.
  if (state_ == State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin && pin->IsConnected()) {
        HRESULT hr = pin->Active();
        if (FAILED(hr)) {
          // The pins made active before go back, so the filter stays
          // wholly stopped.
          for (int j = i - 1; j >= 0; --j) {
            CBasePin* earlier = GetPin(j);
            if (earlier && earlier->IsConnected())
              earlier->Inactive();
          }
          return hr;
        }
      }
    }
  }
  state_ = State_Paused;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Run(REFERENCE_TIME start) {
  // Pausing first, before the filter lock: a derived Pause may take locks
  // that come before it.
  if (state_ == State_Stopped) {
    HRESULT hr = Pause();
    if (FAILED(hr))
      return hr;
  }
  CAutoLock lock(lock_);
  // Set before the pins run, so a pin asking for StreamTime in its Run gets the new base. Run on a
  // running filter changes only this value and calls no pin.
  start_ = start;
  if (state_ == State_Paused) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin && pin->IsConnected()) {
        HRESULT hr = pin->Run(start);
        if (FAILED(hr))
          return hr;
      }
    }
  }
  state_ = State_Running;
  return S_OK;
}

// Answers at once, ignoring the timeout, and takes no lock, so it does not block behind a state
// change in progress.
HRESULT STDMETHODCALLTYPE CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state)
    return E_POINTER;
  *state = state_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  CAutoLock lock(lock_);
  clock_ = clock;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  if (!clock)
    return E_POINTER;
  CAutoLock lock(lock_);
  *clock = clock_.Get();
  // The reference is added under the lock, so SetSyncSource cannot release the clock between
  // reading the pointer and counting it.
  if (*clock)
    (*clock)->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::EnumPins(IEnumPins** pins) {
  if (!pins)
    return E_POINTER;
  auto* enumerator = new (std::nothrow) CEnumPins(this);
  if (!enumerator) {
    *pins = nullptr;
    return E_OUTOFMEMORY;
  }
  return enumerator->NonDelegatingQueryInterface(IID_IEnumPins, reinterpret_cast<void**>(pins));
}

HRESULT STDMETHODCALLTYPE CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin)
    return E_POINTER;
  CAutoLock lock(lock_);
  for (int i = 0; i < GetPinCount(); ++i) {
    CBasePin* candidate = GetPin(i);
    if (!candidate)
      continue;
    LPWSTR candidateId = nullptr;
    // A pin that cannot name itself is passed over rather than ending the search.
    if (FAILED(candidate->QueryId(&candidateId)))
      continue;
    bool same = std::wcscmp(candidateId, id) == 0;
    CoTaskMemFree(candidateId);
    if (same)
      return GetInterface(static_cast<IPin*>(candidate), reinterpret_cast<void**>(pin));
  }
  *pin = nullptr;
  return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info)
    return E_POINTER;
  std::wcsncpy(info->achName, name_.c_str(), MAX_FILTER_NAME - 1);
  // wcsncpy writes no terminator when the name fills the space, so longer names are cut and closed
  // here.
  info->achName[MAX_FILTER_NAME - 1] = L'\0';
  info->pGraph = graph_;
  // The caller receives this reference and has to release it, although the filter holds none
  // itself.
  if (graph_)
    graph_->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  CAutoLock lock(lock_);
  graph_ = graph;
  // Cleared first, so that leaving the graph, or joining one without an event sink, leaves no old
  // pointer for NotifyEvent.
  eventSink_ = nullptr;
  if (graph) {
    // The graph owns the filter; holding a reference back would keep both
    // alive, so only the pointer is kept.
    IMediaEventSink* sink = nullptr;
    if (SUCCEEDED(graph->QueryInterface(IID_PPV_ARGS(&sink)))) {
      eventSink_ = sink;
      sink->Release();
    }
  }
  name_ = name ? name : L"";
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBaseFilter::Register() {
  // Without setup data there is nothing to register, and S_FALSE still counts as success.
  const AMOVIESETUP_FILTER* setup = GetSetupData();
  return setup ? RegisterFilterSetup(*setup, true) : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Unregister() {
  const AMOVIESETUP_FILTER* setup = GetSetupData();
  return setup ? RegisterFilterSetup(*setup, false) : S_FALSE;
}

// Times are in units of 100 ns: a clock at 1,500,000 and a start of 1,000,000 give 500,000, or 50
// ms. Before the start time the result is negative.
HRESULT CBaseFilter::StreamTime(REFERENCE_TIME* time) {
  if (!time)
    return E_POINTER;
  // No lock: streaming threads ask while a state change holds it and waits
  // for them. The graph changes the clock only while stopped.
  if (!clock_)
    return VFW_E_NO_CLOCK;
  REFERENCE_TIME now = 0;
  HRESULT hr = clock_->GetTime(&now);
  if (FAILED(hr))
    return hr;
  *time = now - start_;
  return S_OK;
}

HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
  // The local copy makes the test and the call use the same pointer, even if JoinFilterGraph
  // changes the member in between.
  IMediaEventSink* sink = eventSink_;
  if (!sink)
    return E_NOTIMPL;
  return sink->Notify(code, param1, param2);
}

} // namespace dshowbase
