/*
 * Joins the two pins of a one-in, one-out filter to the filter object and carries samples between
 * them. Both pins hand connection steps, type checks and streaming calls to hooks on the filter
 * and combine the answers with those of their base classes. A sample enters at the input pin's
 * Receive, is given an output buffer, goes through Transform and is delivered, with the receive
 * lock held throughout. Stop takes the filter lock first and the receive lock second, so code that
 * holds the receive lock must not wait for the filter lock.
 */
#include "TransformFilter.h"

#include <uuids.h>

#include <new>

namespace dshowbase {

// CTransformInputPin

CTransformInputPin::CTransformInputPin(CTransformFilter* filter, HRESULT* result,
                                       const wchar_t* name)
    : CBaseInputPin(filter, filter->FilterLock(), result, name), transformFilter_(filter) {}

HRESULT CTransformInputPin::CheckConnect(IPin* pin) {
  // The filter can veto the connection before the base class looks at the other pin.
  HRESULT hr = transformFilter_->CheckConnect(PINDIR_INPUT, pin);
  if (FAILED(hr))
    return hr;
  return CBaseInputPin::CheckConnect(pin);
}

HRESULT CTransformInputPin::BreakConnect() {
  // The hook runs before the base class undoes its part, and its result is dropped: a filter
  // cannot keep a connection by failing here.
  transformFilter_->BreakConnect(PINDIR_INPUT);
  return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* receivePin) {
  HRESULT hr = transformFilter_->CompleteConnect(PINDIR_INPUT, receivePin);
  if (FAILED(hr))
    return hr;
  return CBaseInputPin::CompleteConnect(receivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  return transformFilter_->CheckInputType(type);
}

HRESULT STDMETHODCALLTYPE CTransformInputPin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type)
    return E_POINTER;
  // Failures turn into S_FALSE, the interface's way of saying no, while success codes pass through
  // unchanged. A filter that answers VFW_E_TYPE_NOT_ACCEPTED is thus reported as S_FALSE.
  HRESULT hr = transformFilter_->QueryAcceptInput(type);
  return FAILED(hr) ? S_FALSE : hr;
}

HRESULT CTransformInputPin::SetMediaType(const AM_MEDIA_TYPE* type) {
  // The base class goes first, so the filter's hook hears only of types the base pin has taken.
  HRESULT hr = CBaseInputPin::SetMediaType(type);
  if (FAILED(hr))
    return hr;
  return transformFilter_->SetMediaType(PINDIR_INPUT, type);
}

HRESULT STDMETHODCALLTYPE CTransformInputPin::Receive(IMediaSample* sample) {
  CAutoLock lock(transformFilter_->ReceiveLock());
  HRESULT hr = CBaseInputPin::Receive(sample);
  // Compared with S_OK rather than tested with FAILED, because S_FALSE is a success code and must
  // also keep the sample from the filter.
  if (hr != S_OK)
    return hr;
  return transformFilter_->Receive(sample);
}

HRESULT STDMETHODCALLTYPE CTransformInputPin::EndOfStream() {
  // Sharing the lock with Receive makes the end of stream wait for a sample still being delivered,
  // so it cannot overtake that sample.
  CAutoLock lock(transformFilter_->ReceiveLock());
  HRESULT hr = CheckStreaming();
  if (hr != S_OK)
    return hr;
  return transformFilter_->EndOfStream();
}

HRESULT STDMETHODCALLTYPE CTransformInputPin::BeginFlush() {
  // The receive lock is left alone on purpose: a Receive blocked downstream may hold it, and the
  // flush is what has to get that call moving.
  CAutoLock lock(lock_);
  if (!IsConnected())
    return VFW_E_NOT_CONNECTED;
  // The input pin enters the flush before downstream is told, so it is already flushing while the
  // downstream call runs.
  CBaseInputPin::BeginFlush();
  return transformFilter_->BeginFlush();
}

HRESULT STDMETHODCALLTYPE CTransformInputPin::EndFlush() {
  CAutoLock lock(lock_);
  if (!IsConnected())
    return VFW_E_NOT_CONNECTED;
  // The reverse order of BeginFlush: downstream leaves the flush first, so it is ready before this
  // pin takes samples again.
  HRESULT hr = transformFilter_->EndFlush();
  CBaseInputPin::EndFlush();
  return hr;
}

HRESULT STDMETHODCALLTYPE CTransformInputPin::NewSegment(REFERENCE_TIME start,
                                                         REFERENCE_TIME stop, double rate) {
  CBaseInputPin::NewSegment(start, stop, rate);
  return transformFilter_->NewSegment(start, stop, rate);
}

// CTransformOutputPin

CTransformOutputPin::CTransformOutputPin(CTransformFilter* filter, HRESULT* result,
                                         const wchar_t* name)
    : CBaseOutputPin(filter, filter->FilterLock(), result, name), transformFilter_(filter) {}

// The pin owns the seeking object; the pointer is still null if nobody asked for IMediaSeeking,
// and deleting null does nothing.
CTransformOutputPin::~CTransformOutputPin() { delete seeking_.load(); }

HRESULT STDMETHODCALLTYPE CTransformOutputPin::NonDelegatingQueryInterface(REFIID iid,
                                                                           void** object) {
  if (iid == IID_IMediaSeeking) {
    CSeekingPassThru* seeking = seeking_;
    if (!seeking) {
      auto* made = new (std::nothrow)
          CSeekingPassThru(NonDelegatingUnknown(), transformFilter_->InputPin());
      if (!made) {
        *object = nullptr;
        return E_OUTOFMEMORY;
      }
      // Two threads may both get here with an object of their own. One exchange succeeds; the
      // other fails and loads the winner's pointer into seeking, so the loser deletes its own
      // object and both answer with the same one.
      if (seeking_.compare_exchange_strong(seeking, made))
        seeking = made;
      else
        delete made;
    }
    return seeking->NonDelegatingQueryInterface(iid, object);
  }
  return CBaseOutputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE CTransformOutputPin::Notify(IBaseFilter* sender, Quality quality) {
  // Any result but S_FALSE counts as handled, even a failure. Otherwise the message goes to the
  // quality sink if one is set, and failing that to the pin connected upstream, if it offers
  // IQualityControl.
  if (transformFilter_->AlterQuality(quality) != S_FALSE)
    return S_OK;
  if (qualitySink_)
    return qualitySink_->Notify(transformFilter_->AsBaseFilter(), quality);
  IPin* upstream = transformFilter_->InputPin()->GetConnected();
  if (!upstream)
    return VFW_E_NOT_FOUND;
  ComPtr<IQualityControl> control;
  if (FAILED(upstream->QueryInterface(IID_PPV_ARGS(&control))))
    return VFW_E_NOT_FOUND;
  return control->Notify(transformFilter_->AsBaseFilter(), quality);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pin) {
  // Output types are checked against the input type, so the input side has to be connected first.
  if (!transformFilter_->InputPin()->IsConnected())
    return E_UNEXPECTED;
  HRESULT hr = transformFilter_->CheckConnect(PINDIR_OUTPUT, pin);
  if (FAILED(hr))
    return hr;
  return CBaseOutputPin::CheckConnect(pin);
}

HRESULT CTransformOutputPin::BreakConnect() {
  transformFilter_->BreakConnect(PINDIR_OUTPUT);
  return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* receivePin) {
  HRESULT hr = transformFilter_->CompleteConnect(PINDIR_OUTPUT, receivePin);
  if (FAILED(hr))
    return hr;
  return CBaseOutputPin::CompleteConnect(receivePin);
}

HRESULT CTransformOutputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  CTransformInputPin* input = transformFilter_->InputPin();
  if (!input->IsConnected())
    return E_INVALIDARG;
  // A copy: downstream may ask from its own thread during a format change.
  const CMediaType current = input->CopyOfMediaType();
  return transformFilter_->CheckTransform(&current, type);
}

HRESULT CTransformOutputPin::SetMediaType(const AM_MEDIA_TYPE* type) {
  HRESULT hr = CBaseOutputPin::SetMediaType(type);
  if (FAILED(hr))
    return hr;
  return transformFilter_->SetMediaType(PINDIR_OUTPUT, type);
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* type) {
  // VFW_S_NO_MORE_ITEMS is a success code: without an input the type list is simply empty rather
  // than in error.
  if (!transformFilter_->InputPin()->IsConnected())
    return VFW_S_NO_MORE_ITEMS;
  return transformFilter_->GetMediaType(position, type);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator,
                                              ALLOCATOR_PROPERTIES* request) {
  return transformFilter_->DecideBufferSize(allocator, request);
}

// CTransformFilter

CTransformFilter::CTransformFilter(IUnknown* outer, REFCLSID clsid)
    : CBaseFilter(outer, &filterLock_, clsid) {}

CTransformFilter::~CTransformFilter() = default;

CTransformInputPin* CTransformFilter::InputPin() {
  // Called for its side effect of making the pins; the returned pointer stays owned by the filter.
  GetPin(0);
  return input_.get();
}

CTransformOutputPin* CTransformFilter::OutputPin() {
  GetPin(1);
  return output_.get();
}

CBasePin* CTransformFilter::GetPin(int index) {
  // Made on first use, once, whichever thread asks first; a pin whose
  // construction failed is not kept. A lock of its own, taken last: the
  // streaming thread asks for pins while it holds the receive lock.
  CAutoLock lock(&pinsLock_);
  // Either index makes both pins. If the allocation itself yields null, hr is still S_OK but the
  // pointer stays empty, so the next call tries again.
  if (!input_) {
    HRESULT hr = S_OK;
    input_.reset(new (std::nothrow) CTransformInputPin(this, &hr, L"Input"));
    if (FAILED(hr))
      input_.reset();
  }
  if (!output_) {
    HRESULT hr = S_OK;
    output_.reset(new (std::nothrow) CTransformOutputPin(this, &hr, L"Output"));
    if (FAILED(hr))
      output_.reset();
  }
  if (index == 0)
    return input_.get();
  if (index == 1)
    return output_.get();
  return nullptr;
}

bool CTransformFilter::BothPinsConnected() {
  // The accessors come first because they make the pins; input_ and output_ can be read directly
  // after them.
  return InputPin() && OutputPin() && input_->IsConnected() && output_->IsConnected();
}

HRESULT STDMETHODCALLTYPE CTransformFilter::Stop() {
  CAutoLock lock(&filterLock_);
  if (state_ == State_Stopped)
    return S_OK;
  endOfStreamDelivered_ = false;
  if (!BothPinsConnected())
    return CBaseFilter::Stop();
  // Refuse new samples, wait for the one in flight, then release the
  // output buffers.
  input_->Inactive();
  CAutoLock receive(&receiveLock_);
  output_->Inactive();
  // No Receive is in progress at this point, so a derived filter can release what its Transform
  // uses.
  StopStreaming();
  // Set by hand, as this path does not go through CBaseFilter::Stop.
  state_ = State_Stopped;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTransformFilter::Pause() {
  CAutoLock lock(&filterLock_);
  if (state_ == State_Stopped) {
    if (BothPinsConnected()) {
      // Streaming starts before the base class activates the pins, because samples may arrive as
      // soon as they are active. If activation fails, StopStreaming balances this call.
      HRESULT hr = StartStreaming();
      if (FAILED(hr))
        return hr;
      hr = CBaseFilter::Pause();
      if (FAILED(hr))
        StopStreaming();
      return hr;
    }
    // Without an input nothing will come: tell downstream at once.
    if (OutputPin() && output_->IsConnected() && !endOfStreamDelivered_) {
      output_->DeliverEndOfStream();
      // Stays set until Stop leaves a paused or running state, so trying again after a failed base
      // Pause does not send a second end of stream.
      endOfStreamDelivered_ = true;
    }
  }
  return CBaseFilter::Pause();
}

HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) { return E_UNEXPECTED; }

HRESULT CTransformFilter::QueryAcceptInput(const AM_MEDIA_TYPE* type) { return CheckInputType(type); }

HRESULT CTransformFilter::Receive(IMediaSample* sample) {
  ComPtr<IMediaSample> output;
  HRESULT hr = InitializeOutputSample(sample, &output);
  if (FAILED(hr))
    return hr;
  hr = Transform(sample, output.Get());
  // A dropped sample is no error for upstream, which gets S_OK and keeps sending. The ComPtr
  // releases the unused output buffer on this and the other early returns.
  if (hr == S_FALSE)
    return S_OK;
  if (FAILED(hr))
    return hr;
  return output_->Deliver(output.Get());
}

HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* input, IMediaSample** output) {
  if (!OutputPin() || !output_->IsConnected())
    return VFW_E_NOT_CONNECTED;
  REFERENCE_TIME start = 0, stop = 0;
  HRESULT timeResult = input->GetTime(&start, &stop);
  bool hasTime = SUCCEEDED(timeResult);
  // With no stop time the output gets the shortest span: a start of 1000 becomes 1000 to 1001.
  if (timeResult == VFW_S_NO_STOP_TIME)
    stop = start + 1;
  DWORD flags = 0;
  if (input->IsSyncPoint() != S_OK)
    flags |= AM_GBF_NOTASYNCPOINT;
  if (input->IsDiscontinuity() == S_OK)
    flags |= AM_GBF_PREVFRAMESKIPPED;

  IMediaSample* sample = nullptr;
  HRESULT hr = output_->GetDeliveryBuffer(&sample, hasTime ? &start : nullptr,
                                          hasTime ? &stop : nullptr, flags);
  if (FAILED(hr))
    return hr;
  if (hasTime)
    sample->SetTime(&start, &stop);
  // Written for true and false alike, so a reused buffer does not keep the flags of an earlier
  // sample.
  sample->SetSyncPoint(input->IsSyncPoint() == S_OK);
  sample->SetDiscontinuity(input->IsDiscontinuity() == S_OK);
  sample->SetPreroll(input->IsPreroll() == S_OK);
  LONGLONG mediaStart = 0, mediaStop = 0;
  if (input->GetMediaTime(&mediaStart, &mediaStop) == S_OK)
    sample->SetMediaTime(&mediaStart, &mediaStop);
  else
    sample->SetMediaTime(nullptr, nullptr);
  // A type the input sample carries is not passed on: what the output
  // carries is the filter's to negotiate with downstream. A type already on
  // the output sample is downstream's request and stays.
  *output = sample;
  return S_OK;
}

HRESULT CTransformFilter::EndOfStream() {
  // Reads output_ directly, so no pin is made here; without an output there is nobody to tell and
  // the call succeeds.
  return output_ ? output_->DeliverEndOfStream() : S_OK;
}

HRESULT CTransformFilter::BeginFlush() {
  return output_ ? output_->DeliverBeginFlush() : S_OK;
}

HRESULT CTransformFilter::EndFlush() {
  return output_ ? output_->DeliverEndFlush() : S_OK;
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  return output_ ? output_->DeliverNewSegment(start, stop, rate) : S_OK;
}

} // namespace dshowbase
