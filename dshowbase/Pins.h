// Pins of a filter: the connection protocol shared by both directions, the
// input pin with its streaming checks and the output pin with its
// allocator negotiation and delivery.
#pragma once

#include "ComBase.h"
#include "MediaType.h"

#include <evcode.h>
#include <strmif.h>
#include <vfwmsgs.h>
#include <wrl/client.h>

#include <functional>
#include <string>
#include <vector>

namespace dshowbase {

using Microsoft::WRL::ComPtr;

class CBaseFilter;

class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
  // A pin belongs to its filter: it shares the filter's reference count
  // and lock and is destroyed with it.
  CBasePin(CBaseFilter* filter, CCritSec* lock, HRESULT* result, const wchar_t* name,
           PIN_DIRECTION direction);
  ~CBasePin() override;

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

  // IPin
  HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                       double rate) override;

  // IQualityControl
  HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* sender, Quality quality) override;
  HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* sink) override;

  // Connection steps, in the order a connection runs them.
  virtual HRESULT CheckConnect(IPin* pin);
  virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* type);
  virtual HRESULT CompleteConnect(IPin* receivePin);
  virtual HRESULT BreakConnect();
  // The pin's preferred types; anything but S_OK ends the enumeration.
  virtual HRESULT GetMediaType(int position, CMediaType* type);
  // Changes whenever the preferred types change; media type enumerators
  // made before then are out of sync.
  virtual LONG GetMediaTypeVersion() { return 1; }

  // State changes of the filter, for connected pins.
  virtual HRESULT Active() { return S_OK; }
  virtual HRESULT Inactive() { return S_OK; }
  virtual HRESULT Run(REFERENCE_TIME start) { return S_OK; }

  bool IsConnected() const { return connected_ != nullptr; }
  IPin* GetConnected() const { return connected_.Get(); }
  // The connection type; a reference for the pin's own threads (the
  // connecting one, and the streaming one, which alone changes it while
  // the filter runs). Other threads take a copy.
  const CMediaType& CurrentMediaType() const { return mt_; }
  CMediaType CopyOfMediaType() const;
  const std::wstring& Name() const { return name_; }
  bool IsStopped() const;

protected:
  HRESULT AgreeMediaType(IPin* receivePin, const AM_MEDIA_TYPE* pattern);
  HRESULT TryMediaTypes(IPin* receivePin, const AM_MEDIA_TYPE* pattern, IEnumMediaTypes* types);
  HRESULT AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE* type);
  // CheckConnect and CheckMediaType of a proposed connection; a refused
  // type is VFW_E_TYPE_NOT_ACCEPTED. With breakOnFailure, BreakConnect
  // undoes what the checks set up.
  HRESULT CheckConnection(IPin* pin, const AM_MEDIA_TYPE* type, bool breakOnFailure);
  // Takes a connection offered by an output pin: remembers the peer, sets
  // the type and completes, or undoes all of it.
  HRESULT AcceptConnection(IPin* connector, const AM_MEDIA_TYPE* type);
  // Empties the connection type.
  void ClearMediaType();

  CBaseFilter* filter_;
  CCritSec* lock_;
  std::wstring name_;
  PIN_DIRECTION direction_;
  ComPtr<IPin> connected_;
  // Guards mt_ alone and is taken last: a format change writes it on the
  // streaming thread, which must not wait for the filter lock.
  mutable CCritSec typeLock_;
  CMediaType mt_;
  REFERENCE_TIME segmentStart_ = 0;
  REFERENCE_TIME segmentStop_ = 0;
  double segmentRate_ = 1.0;
  IQualityControl* qualitySink_ = nullptr;
};

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
  CBaseInputPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result, const wchar_t* name);

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IPin
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

  // IMemInputPin
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  // Checks the streaming state and a type change carried by the sample;
  // a derived pin processes the sample when this returns S_OK.
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count,
                                            LONG* processed) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

  HRESULT BreakConnect() override;
  HRESULT Active() override;
  HRESULT Inactive() override;

  // Takes the new type a sample brings, once CheckMediaType accepted it;
  // by default the pin's connection type changes to it.
  virtual HRESULT ReceiveMediaType(const AM_MEDIA_TYPE* type) { return SetMediaType(type); }

  // S_OK when a sample may be processed now; VFW_E_WRONG_STATE while the
  // filter is stopped, S_FALSE while flushing.
  HRESULT CheckStreaming();
  // Upstream's allocator said its samples must not be written.
  bool IsReadOnly() const { return readOnly_; }
  // Between Active and Inactive.
  bool IsActive() const { return active_; }

protected:
  ComPtr<IMemAllocator> allocator_;
  bool readOnly_ = false;
  bool flushing_ = false;
  bool active_ = false;
};

class CBaseOutputPin : public CBasePin {
public:
  CBaseOutputPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result, const wchar_t* name);
  ~CBaseOutputPin() override;

  // IPin: an output pin takes no data from its peer.
  HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT Active() override;
  HRESULT Inactive() override;

  // Sizes the buffers of an allocator for the connection.
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  // The downstream pin's allocator when it offers one, else a new one.
  virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);

  // A format change of a live connection, made on the streaming thread
  // between two samples: downstream's QueryAccept must say yes, and the
  // buffers grow to bufferSize when they are smaller. The pin then has the
  // new type; the next sample delivered must carry it.
  HRESULT ChangeMediaType(const AM_MEDIA_TYPE* type, long bufferSize);
  // New buffers for a live connection, between two samples: size sets an
  // allocator's properties. The allocator in use takes them once every
  // sample is back with it; while downstream still holds some (a renderer
  // keeps its picture), a new allocator does, and the old one frees its
  // buffers as they come back. Downstream is told of the allocator in use.
  // When no new buffers can be had, the old ones stay.
  HRESULT RenewBuffers(const std::function<HRESULT(IMemAllocator*)>& size);

  HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                            DWORD flags);
  HRESULT Deliver(IMediaSample* sample);
  HRESULT DeliverEndOfStream();
  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();
  HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

protected:
  ComPtr<IMemAllocator> allocator_;
  ComPtr<IMemInputPin> inputPin_;

private:
  // Drops the replaced allocators whose samples are all back.
  void ReleaseReturnedAllocators();

  // Allocators replaced while downstream held their samples: freed with
  // them, they must outlive them, a disconnection included.
  std::vector<ComPtr<IMemAllocator>> replaced_;
};

} // namespace dshowbase
