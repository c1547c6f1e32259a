// IMediaSeeking of a source pin in media time only: duration, start and
// stop positions and the rate, with hooks called after the lock is left
// when one of them changes. The values have a lock of their own, not the
// filter lock: a stop holds that while it waits for the streaming thread,
// and renderers ask for the stop position on that thread.
#pragma once

#include "ComBase.h"

#include <strmif.h>

class TSourceSeeking : public dshowbase::CUnknown, public IMediaSeeking {
public:
  // The object lives inside its pin: outer is the pin's unknown.
  explicit TSourceSeeking(IUnknown* outer);

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* capabilities) override;
  HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* capabilities) override;
  HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* format) override;
  HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* format) override;
  HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) override;
  HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* format) override;
  HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* format) override;
  HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override;
  HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) override;
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) override;
  HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                              LONGLONG source, const GUID* sourceFormat) override;
  HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                         DWORD stopFlags) override;
  HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  HRESULT STDMETHODCALLTYPE SetRate(double rate) override;
  HRESULT STDMETHODCALLTYPE GetRate(double* rate) override;
  HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* preroll) override;

protected:
  virtual HRESULT ChangeStart() { return S_OK; }
  virtual HRESULT ChangeStop() { return S_OK; }
  virtual HRESULT ChangeRate() { return S_OK; }

  dshowbase::CCritSec lock_;
  const DWORD capabilities_;
  REFERENCE_TIME duration_;
  REFERENCE_TIME start_ = 0;
  REFERENCE_TIME stop_;
  double rate_ = 1.0;
};
