/*
 * Answers seeking calls by handing them to whatever the input pin is connected to. Every
 * IMediaSeeking method wraps its upstream counterpart in a lambda, and Forward finds the peer's
 * seeking interface and runs it. No position, format or rate is kept here, and the peer is looked
 * up anew on each call, so a reconnected input pin takes effect at once.
 */
#include "SeekingPassThru.h"

namespace dshowbase {

// input_ is a plain pointer without a reference, so the pin must outlive this object.
CSeekingPassThru::CSeekingPassThru(IUnknown* outer, CBasePin* input)
    : CUnknown(outer), input_(input) {}

HRESULT STDMETHODCALLTYPE CSeekingPassThru::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (iid == IID_IMediaSeeking)
    return GetInterface(static_cast<IMediaSeeking*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// Shared path of all the methods. Its own two failures return before the lambda runs, leaving the
// caller's output arguments unwritten. The lambdas can capture by reference because they run
// before Forward returns.
template <class Call>
HRESULT CSeekingPassThru::Forward(Call&& call) {
  IPin* peer = input_->GetConnected();
  if (!peer)
    return VFW_E_NOT_CONNECTED;
  // This reference holds the peer's interface for the length of the call. Whatever error the query
  // gives, the caller sees E_NOTIMPL, meaning that upstream can't seek.
  ComPtr<IMediaSeeking> seeking;
  if (FAILED(peer->QueryInterface(IID_PPV_ARGS(&seeking))))
    return E_NOTIMPL;
  // The result passes through unchanged, so success codes such as S_FALSE from IsFormatSupported
  // or CheckCapabilities keep their meaning.
  return call(seeking.Get());
}

HRESULT STDMETHODCALLTYPE CSeekingPassThru::GetCapabilities(DWORD* capabilities) {
  return Forward([&](IMediaSeeking* s) { return s->GetCapabilities(capabilities); });
}
HRESULT STDMETHODCALLTYPE CSeekingPassThru::CheckCapabilities(DWORD* capabilities) {
  return Forward([&](IMediaSeeking* s) { return s->CheckCapabilities(capabilities); });
}
HRESULT STDMETHODCALLTYPE CSeekingPassThru::IsFormatSupported(const GUID* format) {
  return Forward([&](IMediaSeeking* s) { return s->IsFormatSupported(format); });
}
HRESULT STDMETHODCALLTYPE CSeekingPassThru::QueryPreferredFormat(GUID* format) {
  return Forward([&](IMediaSeeking* s) { return s->QueryPreferredFormat(format); });
}
HRESULT STDMETHODCALLTYPE CSeekingPassThru::GetTimeFormat(GUID* format) {
  return Forward([&](IMediaSeeking* s) { return s->GetTimeFormat(format); });
}
HRESULT STDMETHODCALLTYPE CSeekingPassThru::IsUsingTimeFormat(const GUID* format) {
  return Forward([&](IMediaSeeking* s) { return s->IsUsingTimeFormat(format); });
}
// The format is changed in the upstream object itself, so it also applies to later positions and
// durations read through this one.
HRESULT STDMETHODCALLTYPE CSeekingPassThru::SetTimeFormat(const GUID* format) {
  return Forward([&](IMediaSeeking* s) { return s->SetTimeFormat(format); });
}
// The value is in upstream's current time format and isn't converted: with TIME_FORMAT_MEDIA_TIME,
// in units of 100 ns, ten seconds reads as 100000000.
HRESULT STDMETHODCALLTYPE CSeekingPassThru::GetDuration(LONGLONG* duration) {
  return Forward([&](IMediaSeeking* s) { return s->GetDuration(duration); });
}
HRESULT STDMETHODCALLTYPE CSeekingPassThru::GetStopPosition(LONGLONG* stop) {
  return Forward([&](IMediaSeeking* s) { return s->GetStopPosition(stop); });
}
HRESULT STDMETHODCALLTYPE CSeekingPassThru::GetCurrentPosition(LONGLONG* current) {
  return Forward([&](IMediaSeeking* s) { return s->GetCurrentPosition(current); });
}
HRESULT STDMETHODCALLTYPE CSeekingPassThru::ConvertTimeFormat(LONGLONG* target,
                                                              const GUID* targetFormat,
                                                              LONGLONG source,
                                                              const GUID* sourceFormat) {
  return Forward([&](IMediaSeeking* s) {
    return s->ConvertTimeFormat(target, targetFormat, source, sourceFormat);
  });
}
// Both positions are in-out: with AM_SEEKING_ReturnTime in the flags, upstream writes the
// resulting times back through the same pointers.
HRESULT STDMETHODCALLTYPE CSeekingPassThru::SetPositions(LONGLONG* current, DWORD currentFlags,
                                                         LONGLONG* stop, DWORD stopFlags) {
  return Forward(
      [&](IMediaSeeking* s) { return s->SetPositions(current, currentFlags, stop, stopFlags); });
}
HRESULT STDMETHODCALLTYPE CSeekingPassThru::GetPositions(LONGLONG* current, LONGLONG* stop) {
  return Forward([&](IMediaSeeking* s) { return s->GetPositions(current, stop); });
}
HRESULT STDMETHODCALLTYPE CSeekingPassThru::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  return Forward([&](IMediaSeeking* s) { return s->GetAvailable(earliest, latest); });
}
// Nothing here records the rate; a pin learns of it separately, as an argument of NewSegment.
HRESULT STDMETHODCALLTYPE CSeekingPassThru::SetRate(double rate) {
  return Forward([&](IMediaSeeking* s) { return s->SetRate(rate); });
}
HRESULT STDMETHODCALLTYPE CSeekingPassThru::GetRate(double* rate) {
  return Forward([&](IMediaSeeking* s) { return s->GetRate(rate); });
}
HRESULT STDMETHODCALLTYPE CSeekingPassThru::GetPreroll(LONGLONG* preroll) {
  return Forward([&](IMediaSeeking* s) { return s->GetPreroll(preroll); });
}

} // namespace dshowbase
