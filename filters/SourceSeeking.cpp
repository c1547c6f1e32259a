/*
 * Answers seeking queries from four stored values: duration, start, stop and rate. SetPositions
 * and SetRate change them under the lock and then call a hook, whose result goes back to the
 * caller. A descendant acts on a seek by overriding the hooks and reading the protected values.
 * Media time is the one format, so the format methods compare GUIDs and store nothing.
 */
#include "SourceSeeking.h"

#include "MediaTime.h"

#include <uuids.h>

#include <limits>

using dshowbase::CAutoLock;

namespace {

constexpr REFERENCE_TIME MaxTime = std::numeric_limits<REFERENCE_TIME>::max();

// A null format stands for the current one, which here is media time.
bool IsMediaTime(const GUID* format) { return !format || *format == TIME_FORMAT_MEDIA_TIME; }

} // namespace

// Duration and stop begin at the largest time, meaning no known end, until a descendant or a
// caller sets them. Reading the current position is left out of the capabilities, in line with
// GetCurrentPosition.
TSourceSeeking::TSourceSeeking(IUnknown* outer)
    : CUnknown(outer),
      capabilities_(AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                    AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetStopPos |
                    AM_SEEKING_CanGetDuration),
      duration_(MaxTime), stop_(MaxTime) {}

HRESULT STDMETHODCALLTYPE TSourceSeeking::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (iid == IID_IMediaSeeking)
    return dshowbase::GetInterface(static_cast<IMediaSeeking*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::GetCapabilities(DWORD* capabilities) {
  if (!capabilities)
    return E_POINTER;
  CAutoLock lock(&lock_);
  *capabilities = capabilities_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::CheckCapabilities(DWORD* capabilities) {
  if (!capabilities)
    return E_POINTER;
  // One missing bit is enough for S_FALSE: absolute seeking together with reading the current
  // position gives S_FALSE, absolute seeking alone S_OK.
  return (*capabilities & ~capabilities_) ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::IsFormatSupported(const GUID* format) {
  if (!format)
    return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::QueryPreferredFormat(GUID* format) {
  if (!format)
    return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }

HRESULT STDMETHODCALLTYPE TSourceSeeking::IsUsingTimeFormat(const GUID* format) {
  if (!format)
    return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::SetTimeFormat(const GUID* format) {
  if (!format)
    return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::GetDuration(LONGLONG* duration) {
  if (!duration)
    return E_POINTER;
  CAutoLock lock(&lock_);
  *duration = duration_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::GetStopPosition(LONGLONG* stop) {
  if (!stop)
    return E_POINTER;
  CAutoLock lock(&lock_);
  *stop = stop_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::GetCurrentPosition(LONGLONG*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE TSourceSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                                            LONGLONG source, const GUID* sourceFormat) {
  if (!target)
    return E_POINTER;
  if (!IsMediaTime(targetFormat) || !IsMediaTime(sourceFormat))
    return E_INVALIDARG;
  *target = source;
  return S_OK;
}

// Flags and pointers are checked before anything is stored, so a refused call leaves both
// positions as they were. A null pointer is fine for a position whose flags are zero.
HRESULT STDMETHODCALLTYPE TSourceSeeking::SetPositions(LONGLONG* current, DWORD currentFlags,
                                                       LONGLONG* stop, DWORD stopFlags) {
  const DWORD stopBits = stopFlags & AM_SEEKING_PositioningBitsMask;
  // The stop takes positioning bits alone; a modifier such as the key frame flag is refused.
  if (stopFlags && (stopFlags & ~DWORD(AM_SEEKING_PositioningBitsMask)))
    return E_INVALIDARG;
  const DWORD startBits = currentFlags & AM_SEEKING_PositioningBitsMask;
  // The start can be absolute or relative, not incremental. Modifier bits beside a valid mode are
  // let through and have no effect here.
  if (currentFlags && startBits != AM_SEEKING_AbsolutePositioning &&
      startBits != AM_SEEKING_RelativePositioning)
    return E_INVALIDARG;
  if ((startBits && !current) || (stopBits && !stop))
    return E_POINTER;
  {
    CAutoLock lock(&lock_);
    if (startBits == AM_SEEKING_AbsolutePositioning)
      start_ = *current;
    else if (startBits == AM_SEEKING_RelativePositioning)
      start_ = mediatime::Add(start_, *current);
    // The start is already updated, so an incremental stop counts from the new one: start 50 with
    // an increment of 20 gives stop 70. A relative 20 on an old stop of 100 gives 120.
    if (stopBits == AM_SEEKING_AbsolutePositioning)
      stop_ = *stop;
    else if (stopBits == AM_SEEKING_IncrementalPositioning)
      stop_ = mediatime::Add(start_, *stop);
    else if (stopBits == AM_SEEKING_RelativePositioning)
      stop_ = mediatime::Add(stop_, *stop);
  }
  HRESULT hr = S_OK;
  // The stop hook runs first, and its failure skips the start hook. The stored values stay changed
  // even when a hook fails.
  if (stopBits)
    hr = ChangeStop();
  if (SUCCEEDED(hr) && startBits)
    hr = ChangeStart();
  return hr;
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::GetPositions(LONGLONG* current, LONGLONG* stop) {
  if (current)
    *current = start_;
  if (stop)
    *stop = stop_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  if (earliest)
    *earliest = 0;
  if (latest) {
    CAutoLock lock(&lock_);
    *latest = duration_;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::SetRate(double rate) {
  {
    CAutoLock lock(&lock_);
    rate_ = rate;
  }
  // Called without the lock, so the hook may wait for a streaming thread that is itself asking for
  // one of these values.
  return ChangeRate();
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::GetRate(double* rate) {
  if (!rate)
    return E_POINTER;
  CAutoLock lock(&lock_);
  *rate = rate_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TSourceSeeking::GetPreroll(LONGLONG* preroll) {
  if (!preroll)
    return E_POINTER;
  *preroll = 0;
  return S_OK;
}
