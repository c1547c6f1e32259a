// A filter module for the filter library's tests: one pinless filter under
// the class identifier of the "Morgan MJPEG Decompressor" row, served only
// through DllGetClassObject (never registered).
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>

#include <atomic>
#include <cwchar>

namespace {

const CLSID CLSID_TestFilter = {0x6988B440, 0x8352, 0x11D3, {0x9B, 0xDA, 0xCA, 0x86, 0x73, 0x7C, 0x71, 0x68}};

// Reference counting and QueryInterface for an object of one interface
// chain; iids are the interfaces it answers besides IUnknown.
template <class I, const IID&... iids> class TComObject : public I {
public:
  virtual ~TComObject() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || ((iid == iids) || ...)) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ is gone once the object has deleted itself.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

private:
  // Starts at one, the creator's own reference. EnumPins and Clone therefore hand out a new object
  // without AddRef, and the receiver's Release destroys it.
  std::atomic<ULONG> refs_{1};
};

class TNoPins : public TComObject<IEnumPins, IID_IEnumPins> {
public:
  // S_FALSE with a count of zero means the enumeration has ended, so a caller looping while it
  // gets S_OK stops on its first call.
  HRESULT STDMETHODCALLTYPE Next(ULONG, IPin**, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Clone(IEnumPins** out) override {
    *out = new TNoPins;
    return S_OK;
  }
};

class TTestFilter : public TComObject<IBaseFilter, IID_IPersist, IID_IMediaFilter, IID_IBaseFilter> {
public:
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    *id = CLSID_TestFilter;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    state_ = State_Stopped;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Pause() override {
    state_ = State_Paused;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override {
    state_ = State_Running;
    return S_OK;
  }
  // The timeout is ignored because Stop, Pause and Run change the state before they return, so no
  // transition is ever pending.
  HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* state) override {
    *state = state_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override {
    *clock = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override {
    *pins = new TNoPins;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin** pin) override {
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
  }
  // The graph pointer is handed out with a reference that the caller must release, although the
  // filter itself holds none.
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override {
    wcsncpy(info->achName, name_, MAX_FILTER_NAME - 1);
    // wcsncpy writes no terminator when the source fills the limit, so the last element is set by
    // hand.
    info->achName[MAX_FILTER_NAME - 1] = 0;
    info->pGraph = graph_;
    if (graph_) graph_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
    graph_ = graph; // not counted: the graph owns the filter
    // A null name is stored as an empty one. The copy never touches the last element, which stays
    // zero from the initialiser and keeps name_ terminated.
    wcsncpy(name_, name ? name : L"", MAX_FILTER_NAME - 1);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override {
    *info = nullptr;
    return E_NOTIMPL;
  }

private:
  FILTER_STATE state_ = State_Stopped;
  IFilterGraph* graph_ = nullptr;
  WCHAR name_[MAX_FILTER_NAME] = {};
};

// There is one static factory, which lives as long as the module. Its counts are constants and
// nothing deletes it, so QueryInterface can hand out the pointer without AddRef.
class TFactory : public IClassFactory {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* filter = new TTestFilter;
    const HRESULT hr = filter->QueryInterface(iid, out);
    // Drops the creator's reference. After a successful query the count goes from 2 to 1, which
    // the caller owns; after a failed one it goes from 1 to 0 and the filter is deleted.
    filter->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

TFactory factory;

} // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (clsid != CLSID_TestFilter) {
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return factory.QueryInterface(iid, out);
}

// Live objects are not counted, so the module always reports itself in use and COM does not unload
// it beneath a filter.
extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }
