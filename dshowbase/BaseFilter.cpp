#include "BaseFilter.h"

#include <uuids.h>

#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

namespace dshowbase {

namespace {

// Enumerates the pins a filter had when the enumerator was made.
class CEnumPins : public CUnknown, public IEnumPins {
public:
  CEnumPins(CBaseFilter* filter, ULONG position) : CUnknown(nullptr), filter_(filter), position_(position) {
    filter_->AddRef();
    for (int i = 0; i < filter_->GetPinCount(); ++i)
      if (CBasePin* pin = filter_->GetPin(i))
        pins_.push_back(pin);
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
    ULONG done = 0;
    while (done < count && position_ < pins_.size()) {
      IPin* pin = pins_[position_++];
      pin->AddRef();
      pins[done++] = pin;
    }
    if (fetched)
      *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    if (pins_.size() - position_ < count) {
      position_ = static_cast<ULONG>(pins_.size());
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IEnumPins** clone) override {
    if (!clone)
      return E_POINTER;
    auto* copy = new (std::nothrow) CEnumPins(filter_, position_);
    if (!copy) {
      *clone = nullptr;
      return E_OUTOFMEMORY;
    }
    return copy->NonDelegatingQueryInterface(IID_IEnumPins, reinterpret_cast<void**>(clone));
  }

private:
  CBaseFilter* filter_;
  std::vector<CBasePin*> pins_;
  ULONG position_;
};

} // namespace

CBaseFilter::CBaseFilter(IUnknown* outer, CCritSec* lock, REFCLSID clsid)
    : CUnknown(outer), lock_(lock), clsid_(clsid) {}

HRESULT STDMETHODCALLTYPE CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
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
  if (*clock)
    (*clock)->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::EnumPins(IEnumPins** pins) {
  if (!pins)
    return E_POINTER;
  auto* enumerator = new (std::nothrow) CEnumPins(this, 0);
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
  info->achName[MAX_FILTER_NAME - 1] = L'\0';
  info->pGraph = graph_;
  if (graph_)
    graph_->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  CAutoLock lock(lock_);
  graph_ = graph;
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
  const AMOVIESETUP_FILTER* setup = GetSetupData();
  return setup ? RegisterFilterSetup(*setup, true) : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Unregister() {
  const AMOVIESETUP_FILTER* setup = GetSetupData();
  return setup ? RegisterFilterSetup(*setup, false) : S_FALSE;
}

HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
  IMediaEventSink* sink = eventSink_;
  if (!sink)
    return E_NOTIMPL;
  return sink->Notify(code, param1, param2);
}

} // namespace dshowbase
