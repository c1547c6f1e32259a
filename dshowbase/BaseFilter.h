// A filter with a fixed set of pins: state changes, the reference clock,
// graph membership, pin enumeration and self-registration.
#pragma once

#include "ComBase.h"
#include "ComServer.h"
#include "Pins.h"

#include <strmif.h>
#include <wrl/client.h>

#include <string>

namespace dshowbase {

using Microsoft::WRL::ComPtr;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
public:
  CBaseFilter(IUnknown* outer, CCritSec* lock, REFCLSID clsid);

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IPersist
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  // IMediaFilter
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD timeout, FILTER_STATE* state) override;
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;
  // IBaseFilter
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;
  // IAMovieSetup: registers the filter with the filter mapper.
  HRESULT STDMETHODCALLTYPE Register() override;
  HRESULT STDMETHODCALLTYPE Unregister() override;

  virtual int GetPinCount() = 0;
  virtual CBasePin* GetPin(int index) = 0;
  // Changes whenever the set of pins changes; pin enumerators made before
  // then are out of sync.
  virtual LONG GetPinVersion() { return 1; }
  virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

  FILTER_STATE State() const { return state_; }
  HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);
  // The reference clock's time less the start time of the last Run;
  // VFW_E_NO_CLOCK without a clock.
  HRESULT StreamTime(REFERENCE_TIME* time);
  IBaseFilter* AsBaseFilter() { return this; }

protected:
  CCritSec* lock_;
  CLSID clsid_;
  volatile FILTER_STATE state_ = State_Stopped;
  ComPtr<IReferenceClock> clock_;
  REFERENCE_TIME start_ = 0;
  // The graph the filter is in; no reference is held on it.
  IFilterGraph* graph_ = nullptr;
  IMediaEventSink* eventSink_ = nullptr;
  std::wstring name_;
};

} // namespace dshowbase
