// A filter with one input and one output pin that turns each input sample
// into an output sample. A derived filter names the types it takes and
// offers, sizes the output buffers and transforms; connection, state
// changes, flushing and end of stream are handled here.
#pragma once

#include "BaseFilter.h"
#include "Pins.h"
#include "SeekingPassThru.h"

#include <atomic>
#include <memory>

namespace dshowbase {

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
public:
  CTransformInputPin(CTransformFilter* filter, HRESULT* result, const wchar_t* name);

  // IPin
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                       double rate) override;
  // IMemInputPin
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  // A format change upstream asks about: the filter's answer.
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT SetMediaType(const AM_MEDIA_TYPE* type) override;

protected:
  CTransformFilter* transformFilter_;
};

class CTransformOutputPin : public CBaseOutputPin {
public:
  CTransformOutputPin(CTransformFilter* filter, HRESULT* result, const wchar_t* name);
  ~CTransformOutputPin() override;

  DSHOWBASE_DECLARE_IUNKNOWN
  // Answers IMediaSeeking by passing it upstream.
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IQualityControl: the filter's answer, else passed upstream.
  HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* sender, Quality quality) override;

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT SetMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

protected:
  CTransformFilter* transformFilter_;
  // Made on first request; no lock, as seeking calls can come from a
  // streaming thread while the filter lock is held.
  std::atomic<CSeekingPassThru*> seeking_{nullptr};
};

class CTransformFilter : public CBaseFilter {
public:
  CTransformFilter(IUnknown* outer, REFCLSID clsid);
  ~CTransformFilter() override;

  int GetPinCount() override { return 2; }
  // Creates the plain pins on first use unless the derived filter made
  // its own.
  CBasePin* GetPin(int index) override;

  // IMediaFilter: starts streaming when leaving the stopped state and
  // stops it with the receive lock held, so that no sample is in flight.
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;

  // What a derived filter decides.
  virtual HRESULT CheckInputType(const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output) = 0;
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  virtual HRESULT GetMediaType(int position, CMediaType* type) = 0;
  // S_OK delivers the output sample, S_FALSE drops it.
  virtual HRESULT Transform(IMediaSample* input, IMediaSample* output);
  // Whether the connected input may change to a type now (QueryAccept of
  // the input pin); by default the input check alone. A filter whose output
  // must follow the change asks downstream too.
  virtual HRESULT QueryAcceptInput(const AM_MEDIA_TYPE* type);

  virtual HRESULT StartStreaming() { return S_OK; }
  virtual HRESULT StopStreaming() { return S_OK; }
  // S_FALSE lets the quality message travel upstream.
  virtual HRESULT AlterQuality(Quality) { return S_FALSE; }
  virtual HRESULT SetMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type) { return S_OK; }
  virtual HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pin) { return S_OK; }
  virtual HRESULT BreakConnect(PIN_DIRECTION direction) { return S_OK; }
  virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receivePin) { return S_OK; }

  // Streaming, called by the input pin. A type the sample carries is the
  // input pin's already; the output stays as it is unless the filter moves
  // it along.
  virtual HRESULT Receive(IMediaSample* sample);
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  // An output sample from the output allocator carrying the input
  // sample's times and flags, not its media type: a filter passes a format
  // change downstream itself, in the type its output has.
  HRESULT InitializeOutputSample(IMediaSample* input, IMediaSample** output);

  CTransformInputPin* InputPin();
  CTransformOutputPin* OutputPin();
  CCritSec* FilterLock() { return &filterLock_; }
  CCritSec* ReceiveLock() { return &receiveLock_; }

protected:
  CCritSec filterLock_;
  CCritSec receiveLock_;
  CCritSec pinsLock_;  // guards making the pins only
  std::unique_ptr<CTransformInputPin> input_;
  std::unique_ptr<CTransformOutputPin> output_;

private:
  bool BothPinsConnected();
  bool endOfStreamDelivered_ = false;
};

} // namespace dshowbase
