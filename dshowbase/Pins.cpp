/*
 * Connects filter pins, agrees on their media type and buffers, and passes samples downstream. An
 * output pin's Connect tries types until one passes its own checks, the peer's ReceiveConnection
 * and its own CompleteConnect, which settles the allocator. Connections change only while the
 * filter is stopped and under the filter lock, while the current media type has a lock of its own
 * because it can change during streaming. Active commits the output's allocator and opens the
 * input for samples; Inactive reverses both. When buffers must grow while samples are still out,
 * the old allocator is set aside until they return.
 */
#include "Pins.h"

#include "BaseFilter.h"

#include <uuids.h>

#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

namespace dshowbase {

namespace {

// Enumerates a pin's preferred types by asking the pin for each position.
// Once the pin's media type version changes, only Reset brings it back.
class CEnumMediaTypes : public CUnknown, public IEnumMediaTypes {
public:
  // The reference on the pin keeps it usable for as long as the enumerator lives, since CBasePin
  // counts references on its filter.
  CEnumMediaTypes(CBasePin* pin, ULONG position, LONG version)
      : CUnknown(nullptr), pin_(pin), position_(position), version_(version) {
    pin_->AddRef();
  }
  explicit CEnumMediaTypes(CBasePin* pin) : CEnumMediaTypes(pin, 0, pin->GetMediaTypeVersion()) {}
  ~CEnumMediaTypes() override { pin_->Release(); }

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IEnumMediaTypes)
      return GetInterface(static_cast<IEnumMediaTypes*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override {
    if (!types)
      return E_POINTER;
    if (OutOfSync())
      return VFW_E_ENUM_OUT_OF_SYNC;
    // With more than one type requested, the caller could not tell how many it got without the
    // count.
    if (count > 1 && !fetched)
      return E_INVALIDARG;
    ULONG done = 0;
    while (done < count) {
      CMediaType type;
      // A position the pin cannot fill is passed over, as it would be
      // again.
      if (pin_->GetMediaType(static_cast<int>(position_++), &type) != S_OK)
        break;
      auto* moved = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
      if (!moved)
        break;
      *moved = type;
      // The format block and the unknown now belong to the caller's copy. Clearing them here keeps
      // the destructor of the local type from freeing them.
      type.pbFormat = nullptr;
      type.cbFormat = 0;
      type.pUnk = nullptr;
      types[done++] = moved;
    }
    if (fetched)
      *fetched = done;
    // S_FALSE reports a short result. If 5 types are asked for and the pin has 3, the caller gets
    // 3 types, a count of 3 and S_FALSE.
    return done == count ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    if (count == 0)
      return S_OK;
    if (OutOfSync())
      return VFW_E_ENUM_OUT_OF_SYNC;
    position_ += count;
    CMediaType type;
    // Asks for the last type skipped to learn whether the pin has that many. From position 0,
    // Skip(2) moves to 2 and asks for type 1. The position stays moved even when the answer is
    // S_FALSE.
    return pin_->GetMediaType(static_cast<int>(position_ - 1), &type) == S_OK ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    version_ = pin_->GetMediaTypeVersion();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** clone) override {
    if (!clone)
      return E_POINTER;
    *clone = nullptr;
    if (OutOfSync())
      return VFW_E_ENUM_OUT_OF_SYNC;
    // The clone takes over the position and the version, so it goes on from the same place and
    // falls out of sync at the same change.
    auto* copy = new (std::nothrow) CEnumMediaTypes(pin_, position_, version_);
    if (!copy)
      return E_OUTOFMEMORY;
    return copy->NonDelegatingQueryInterface(IID_IEnumMediaTypes, reinterpret_cast<void**>(clone));
  }

private:
  bool OutOfSync() const { return pin_->GetMediaTypeVersion() != version_; }

  CBasePin* pin_;
  ULONG position_;
  LONG version_;
};

} // namespace

// CBasePin

CBasePin::CBasePin(CBaseFilter* filter, CCritSec* lock, HRESULT* result, const wchar_t* name,
                   PIN_DIRECTION direction)
    : CUnknown(nullptr), filter_(filter), lock_(lock), name_(name ? name : L""),
      direction_(direction) {
  // The result says whether the pin can be used; a failure already there
  // (from a derived part) stays.
  if (result && SUCCEEDED(*result))
    *result = filter && lock ? S_OK : E_POINTER;
}

CBasePin::~CBasePin() = default;

HRESULT STDMETHODCALLTYPE CBasePin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (iid == IID_IPin)
    return GetInterface(static_cast<IPin*>(this), object);
  if (iid == IID_IQualityControl)
    return GetInterface(static_cast<IQualityControl*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// A pin has no lifetime of its own: references to it are counted on the filter, so whoever holds a
// pin keeps the whole filter alive.
ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingAddRef() { return filter_->AddRef(); }
ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingRelease() { return filter_->Release(); }

bool CBasePin::IsStopped() const { return filter_->State() == State_Stopped; }

HRESULT STDMETHODCALLTYPE CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (!receivePin)
    return E_POINTER;
  CAutoLock lock(lock_);
  if (connected_)
    return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped())
    return VFW_E_NOT_STOPPED;
  return AgreeMediaType(receivePin, type);
}

// A full type gets exactly one attempt. A missing or partial one is used as a filter over the
// types that the two pins enumerate.
HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const AM_MEDIA_TYPE* pattern) {
  if (pattern && !IsPartialMediaType(*pattern))
    return AttemptConnection(receivePin, pattern);

  // The receiving pin's preferences first, then ours.
  HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
  for (int round = 0; round < 2; ++round) {
    ComPtr<IEnumMediaTypes> types;
    HRESULT hr = round == 0 ? receivePin->EnumMediaTypes(&types) : EnumMediaTypes(&types);
    if (FAILED(hr) || !types)
      continue;
    hr = TryMediaTypes(receivePin, pattern, types.Get());
    if (SUCCEEDED(hr))
      return S_OK;
    // A plain lack of matching types does not overwrite a more telling error. If the first round
    // fails for another reason and the second finds nothing, the caller gets the first round's
    // error.
    if (hr != VFW_E_NO_ACCEPTABLE_TYPES)
      failure = hr;
  }
  return failure;
}

HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const AM_MEDIA_TYPE* pattern,
                                IEnumMediaTypes* types) {
  HRESULT failure = types->Reset();
  if (FAILED(failure))
    return failure;
  failure = VFW_E_NO_ACCEPTABLE_TYPES;
  for (;;) {
    AM_MEDIA_TYPE* type = nullptr;
    ULONG fetched = 0;
    if (types->Next(1, &type, &fetched) != S_OK || fetched != 1 || !type)
      break;
    // S_FALSE marks a type that the pattern ruled out. AttemptConnection returns either S_OK or a
    // failure, so the two cases cannot be confused.
    HRESULT hr = S_FALSE;
    if (!pattern || MatchesPartialMediaType(*type, *pattern))
      hr = AttemptConnection(receivePin, type);
    DeleteMediaType(type);
    if (SUCCEEDED(hr) && hr != S_FALSE)
      return S_OK;
    // Ordinary refusals of a type are expected while searching. Other failures are remembered, the
    // latest one winning, and the search goes on with the next type.
    if (FAILED(hr) && hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED)
      failure = hr;
  }
  return failure;
}

// Runs the checks that come before any connection state is set. On failure BreakConnect undoes
// what CheckConnect may have taken, such as the output pin's IMemInputPin.
HRESULT CBasePin::CheckConnection(IPin* pin, const AM_MEDIA_TYPE* type, bool breakOnFailure) {
  HRESULT hr = CheckConnect(pin);
  if (SUCCEEDED(hr)) {
    hr = CheckMediaType(type);
    // CheckMediaType may refuse with S_FALSE, which would pass as success in a SUCCEEDED test, so
    // it becomes a real error here.
    if (hr == S_FALSE || hr == E_FAIL || hr == E_INVALIDARG)
      hr = VFW_E_TYPE_NOT_ACCEPTED;
  }
  if (FAILED(hr) && breakOnFailure)
    BreakConnect();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CBasePin::AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  HRESULT hr = CheckConnection(receivePin, type, true);
  if (FAILED(hr))
    return hr;
  // The peer and the type are set before ReceiveConnection, so a peer that queries this pin during
  // that call already sees the connection.
  connected_ = receivePin;
  hr = SetMediaType(type);
  if (SUCCEEDED(hr)) {
    hr = receivePin->ReceiveConnection(this, type);
    if (SUCCEEDED(hr)) {
      hr = CompleteConnect(receivePin);
      if (SUCCEEDED(hr))
        return S_OK;
      // The peer has already accepted by now, so it must be told to drop the connection before
      // this side clears its own.
      receivePin->Disconnect();
    }
  }
  connected_.Reset();
  ClearMediaType();
  BreakConnect();
  return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT STDMETHODCALLTYPE CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type)
    return E_POINTER;
  CAutoLock lock(lock_);
  if (connected_)
    return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped())
    return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnection(connector, type, true);
  if (FAILED(hr))
    return hr;
  return AcceptConnection(connector, type);
}

// The receiving half of AttemptConnection. On failure it undoes only its own side, as the
// connector sees the error and cleans up after itself.
HRESULT CBasePin::AcceptConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  connected_ = connector;
  HRESULT hr = SetMediaType(type);
  if (SUCCEEDED(hr))
    hr = CompleteConnect(connector);
  if (FAILED(hr)) {
    connected_.Reset();
    ClearMediaType();
    BreakConnect();
    return hr;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::Disconnect() {
  CAutoLock lock(lock_);
  if (!IsStopped())
    return VFW_E_NOT_STOPPED;
  if (!connected_)
    return S_FALSE;
  // BreakConnect runs while the peer is still set, so an override can still reach it.
  BreakConnect();
  connected_.Reset();
  ClearMediaType();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectedTo(IPin** pin) {
  if (!pin)
    return E_POINTER;
  // No lock: peers ask from streaming threads while the filter lock may be
  // held by a state change that waits for them. The connection changes
  // only while the filter is stopped.
  if (!connected_) {
    *pin = nullptr;
    return VFW_E_NOT_CONNECTED;
  }
  // The caller receives a reference of its own and has to release it.
  return GetInterface(connected_.Get(), reinterpret_cast<void**>(pin));
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type)
    return E_POINTER;
  // Not the filter lock, as for ConnectedTo; the type's own lock keeps a
  // format change on the streaming thread from tearing the copy.
  CAutoLock lock(&typeLock_);
  if (!connected_) {
    InitMediaType(type);
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, &mt_);
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (!info)
    return E_POINTER;
  // The filter pointer goes out with a reference that the caller must release.
  info->pFilter = filter_->AsBaseFilter();
  info->pFilter->AddRef();
  std::wcsncpy(info->achName, name_.c_str(), MAX_PIN_NAME - 1);
  // wcsncpy adds no terminator when the name fills the buffer, so a long name is cut and ended
  // here.
  info->achName[MAX_PIN_NAME - 1] = L'\0';
  info->dir = direction_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction)
    return E_POINTER;
  *direction = direction_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryId(LPWSTR* id) {
  return CopyToTaskMemory(name_.c_str(), id);
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type)
    return E_POINTER;
  HRESULT hr = CheckMediaType(type);
  // The question is whether the type is acceptable, so an error from the check becomes the answer
  // no.
  return FAILED(hr) ? S_FALSE : hr;
}

HRESULT STDMETHODCALLTYPE CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types)
    return E_POINTER;
  auto* enumerator = new (std::nothrow) CEnumMediaTypes(this);
  if (!enumerator) {
    *types = nullptr;
    return E_OUTOFMEMORY;
  }
  return enumerator->NonDelegatingQueryInterface(IID_IEnumMediaTypes,
                                                 reinterpret_cast<void**>(types));
}

// By the IPin convention, E_NOTIMPL means that each input pin connects to all output pins.
HRESULT STDMETHODCALLTYPE CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePin::EndOfStream() { return S_OK; }

HRESULT STDMETHODCALLTYPE CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                               double rate) {
  segmentStart_ = start;
  segmentStop_ = stop;
  segmentRate_ = rate;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::Notify(IBaseFilter*, Quality) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePin::SetSink(IQualityControl* sink) {
  CAutoLock lock(lock_);
  qualitySink_ = sink;
  return S_OK;
}

// Only pins of opposite directions can be joined.
HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION other;
  HRESULT hr = pin->QueryDirection(&other);
  if (FAILED(hr))
    return hr;
  return other == direction_ ? VFW_E_INVALID_DIRECTION : S_OK;
}

// Takes only the type lock, so a format change during streaming need not wait for the filter lock.
HRESULT CBasePin::SetMediaType(const AM_MEDIA_TYPE* type) {
  CAutoLock lock(&typeLock_);
  mt_ = *type;
  return S_OK;
}

void CBasePin::ClearMediaType() {
  CAutoLock lock(&typeLock_);
  mt_.InitMediaType();
}

// Returns a deep copy made under the lock, which stays valid when the pin's type changes later.
CMediaType CBasePin::CopyOfMediaType() const {
  CAutoLock lock(&typeLock_);
  return mt_;
}

HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }
HRESULT CBasePin::BreakConnect() { return S_OK; }
HRESULT CBasePin::GetMediaType(int, CMediaType*) { return E_UNEXPECTED; }

// CBaseInputPin

CBaseInputPin::CBaseInputPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                             const wchar_t* name)
    : CBasePin(filter, lock, result, name, PINDIR_INPUT) {}

HRESULT STDMETHODCALLTYPE CBaseInputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (iid == IID_IMemInputPin)
    return GetInterface(static_cast<IMemInputPin*>(this), object);
  return CBasePin::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::BeginFlush() {
  CAutoLock lock(lock_);
  // From here on CheckStreaming answers S_FALSE, so Receive turns samples away until EndFlush.
  flushing_ = true;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::EndFlush() {
  CAutoLock lock(lock_);
  flushing_ = false;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator)
    return E_POINTER;
  CAutoLock lock(lock_);
  // The allocator is created on first request and kept, so repeated calls return the same one
  // until NotifyAllocator or BreakConnect replaces or drops it.
  if (!allocator_) {
    HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&allocator_));
    if (FAILED(hr)) {
      *allocator = nullptr;
      return hr;
    }
  }
  return GetInterface(allocator_.Get(), reinterpret_cast<void**>(allocator));
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (!allocator)
    return E_POINTER;
  CAutoLock lock(lock_);
  // This is the upstream pin's final choice, which may differ from the allocator that GetAllocator
  // offered. It can also come during streaming, when RenewBuffers changes the buffers.
  allocator_ = allocator;
  readOnly_ = readOnly != FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
  return E_NOTIMPL;
}

// Gives an error when the pin is unconnected or not running, and S_FALSE during a flush. Callers
// must compare with S_OK, because SUCCEEDED would let samples through while flushing.
HRESULT CBaseInputPin::CheckStreaming() {
  if (!IsConnected())
    return VFW_E_NOT_CONNECTED;
  if (IsStopped() || !active_)
    return VFW_E_WRONG_STATE;
  if (flushing_)
    return S_FALSE;
  return S_OK;
}

// Checks the state and applies a format change carried by the sample, but does not touch its data.
// An override should go on to the data only when this returns S_OK.
HRESULT STDMETHODCALLTYPE CBaseInputPin::Receive(IMediaSample* sample) {
  if (!sample)
    return E_POINTER;
  HRESULT hr = CheckStreaming();
  if (hr != S_OK)
    return hr;
  AM_MEDIA_TYPE* type = nullptr;
  if (sample->GetMediaType(&type) == S_OK && type) {
    // A format change: from this sample on the pin carries the new type.
    hr = CheckMediaType(type);
    if (hr == S_OK)
      hr = ReceiveMediaType(type);
    DeleteMediaType(type);
    if (hr != S_OK) {
      // A type refused in mid-stream cannot be recovered from: the stream is ended, the graph is
      // told to abort, and upstream gets an error.
      EndOfStream();
      filter_->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
      return VFW_E_INVALIDMEDIATYPE;
    }
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count,
                                                         LONG* processed) {
  if (!samples || !processed)
    return E_POINTER;
  HRESULT hr = S_OK;
  *processed = 0;
  // Stops at the first sample that does not give S_OK. With 3 samples and a flush starting before
  // the second, processed is 1 and the result is S_FALSE.
  while (*processed < count) {
    hr = Receive(samples[*processed]);
    if (hr != S_OK)
      break;
    ++*processed;
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::ReceiveCanBlock() { return S_OK; }

HRESULT CBaseInputPin::BreakConnect() {
  allocator_.Reset();
  return S_OK;
}

HRESULT CBaseInputPin::Active() {
  active_ = true;
  // A flush left open by an earlier run must not block the new one.
  flushing_ = false;
  return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
  active_ = false;
  flushing_ = false;
  return S_OK;
}

// CBaseOutputPin

CBaseOutputPin::CBaseOutputPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                               const wchar_t* name)
    : CBasePin(filter, lock, result, name, PINDIR_OUTPUT) {}

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
  HRESULT hr = CBasePin::CheckConnect(pin);
  if (FAILED(hr))
    return hr;
  // The interface is fetched during the check because DecideAllocator and Deliver depend on it; a
  // peer without it cannot take samples and is refused.
  inputPin_.Reset();
  hr = pin->QueryInterface(IID_PPV_ARGS(&inputPin_));
  return FAILED(hr) ? E_NOINTERFACE : S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
  allocator_.Reset();
  return DecideAllocator(inputPin_.Get(), &allocator_);
}

HRESULT CBaseOutputPin::BreakConnect() {
  if (allocator_) {
    // Decommitting first makes any thread waiting in GetBuffer return with an error.
    allocator_->Decommit();
    allocator_.Reset();
  }
  // One whose samples downstream still holds stays until they are back.
  ReleaseReturnedAllocators();
  inputPin_.Reset();
  return S_OK;
}

CBaseOutputPin::~CBaseOutputPin() {
  ReleaseReturnedAllocators();
  // Samples still out when the pin goes would come back to freed buffers:
  // their allocators are left to them.
  for (ComPtr<IMemAllocator>& allocator : replaced_)
    static_cast<void>(allocator.Detach());
}

// Tries the input pin's own allocator first and falls back to the standard memory allocator. On
// success the caller owns the reference placed in the out parameter.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  if (!pin)
    return VFW_E_NOT_CONNECTED;
  ALLOCATOR_PROPERTIES request{};
  // The result is ignored because an input pin may have no requirements, as CBaseInputPin answers
  // E_NOTIMPL. The request then stays zeroed, apart from the alignment, which must be at least 1.
  pin->GetAllocatorRequirements(&request);
  if (request.cbAlign == 0)
    request.cbAlign = 1;

  auto tryAllocator = [&](IMemAllocator* candidate) {
    // Each candidate starts from a fresh copy, so values changed for a rejected allocator do not
    // carry over to the next.
    ALLOCATOR_PROPERTIES props = request;
    HRESULT hr = DecideBufferSize(candidate, &props);
    if (SUCCEEDED(hr))
      hr = pin->NotifyAllocator(candidate, FALSE);
    return hr;
  };

  ComPtr<IMemAllocator> candidate;
  HRESULT hr = pin->GetAllocator(&candidate);
  if (SUCCEEDED(hr) && candidate) {
    hr = tryAllocator(candidate.Get());
    if (SUCCEEDED(hr)) {
      *allocator = candidate.Detach();
      return S_OK;
    }
  }
  candidate.Reset();
  hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                        IID_PPV_ARGS(&candidate));
  if (FAILED(hr))
    return hr;
  hr = tryAllocator(candidate.Get());
  if (FAILED(hr))
    return hr;
  *allocator = candidate.Detach();
  return S_OK;
}

// Without committed buffers GetDeliveryBuffer cannot succeed, so a pin without an allocator
// reports an error here.
HRESULT CBaseOutputPin::Active() {
  return allocator_ ? allocator_->Commit() : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::Inactive() {
  HRESULT hr = allocator_ ? allocator_->Decommit() : VFW_E_NO_ALLOCATOR;
  ReleaseReturnedAllocators();
  return hr;
}

// Switches the type of a live connection after asking the peer. It records the type on this pin
// only and does not attach it to a sample.
HRESULT CBaseOutputPin::ChangeMediaType(const AM_MEDIA_TYPE* type, long bufferSize) {
  if (!type)
    return E_POINTER;
  if (!connected_ || !allocator_)
    return VFW_E_NOT_CONNECTED;
  if (connected_->QueryAccept(type) != S_OK)
    return VFW_E_TYPE_NOT_ACCEPTED;
  ALLOCATOR_PROPERTIES props{};
  HRESULT hr = allocator_->GetProperties(&props);
  if (FAILED(hr))
    return hr;
  // Buffers only ever grow: with 460800 bytes now, a need of 921600 renews them, while a need of
  // 230400 keeps them.
  if (props.cbBuffer < bufferSize) {
    hr = RenewBuffers([&](IMemAllocator* allocator) {
      ALLOCATOR_PROPERTIES wanted = props, actual{};
      wanted.cbBuffer = bufferSize;
      HRESULT set = allocator->SetProperties(&wanted, &actual);
      // An allocator may succeed with less than it was asked for; buffers that are too small count
      // as a failure here.
      return SUCCEEDED(set) && actual.cbBuffer < bufferSize ? E_FAIL : set;
    });
    if (FAILED(hr))
      return hr;
  }
  return SetMediaType(type);
}

// Gives the connection buffers of a new size, reusing the current allocator if it can. The
// callback may run twice, once for each allocator, so it must not depend on state from its first
// call.
HRESULT CBaseOutputPin::RenewBuffers(const std::function<HRESULT(IMemAllocator*)>& size) {
  if (!allocator_ || !inputPin_)
    return VFW_E_NO_ALLOCATOR;
  ReleaseReturnedAllocators();
  // A decommitted allocator takes new properties only once its samples are
  // back, and frees them as they come.
  allocator_->Decommit();
  HRESULT hr = size(allocator_.Get());
  if (SUCCEEDED(hr)) {
    hr = allocator_->Commit();
    return SUCCEEDED(hr) ? inputPin_->NotifyAllocator(allocator_.Get(), FALSE) : hr;
  }
  // Samples are still out (or the allocator takes no such buffers): a new
  // allocator, whose first sample downstream can take in place of the ones
  // it holds.
  ComPtr<IMemAllocator> fresh;
  HRESULT made = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&fresh));
  if (SUCCEEDED(made))
    made = size(fresh.Get());
  if (SUCCEEDED(made))
    made = fresh->Commit();
  if (SUCCEEDED(made)) {
    made = inputPin_->NotifyAllocator(fresh.Get(), FALSE);
    // Downstream refused the new allocator, so its buffers are freed again before it is dropped.
    if (FAILED(made))
      fresh->Decommit();
  }
  if (FAILED(made)) {
    // Goes back to the old allocator, which was decommitted above, so that delivery can continue
    // with the old buffers.
    allocator_->Commit();
    return made;
  }
  // The old allocator stays decommitted and is kept alive in the list until its last sample is
  // back.
  replaced_.push_back(std::move(allocator_));
  allocator_ = std::move(fresh);
  return S_OK;
}

// Called whenever buffers are renewed, the pin stops, disconnects or is destroyed. An allocator
// that still has samples out stays in the list for the next call.
void CBaseOutputPin::ReleaseReturnedAllocators() {
  // A decommitted allocator takes its own properties again only when no
  // sample of it is out.
  std::erase_if(replaced_, [](const ComPtr<IMemAllocator>& allocator) {
    ALLOCATOR_PROPERTIES props{}, actual{};
    return SUCCEEDED(allocator->GetProperties(&props)) && SUCCEEDED(allocator->SetProperties(&props, &actual));
  });
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                          REFERENCE_TIME* stop, DWORD flags) {
  if (!allocator_)
    return E_NOINTERFACE;
  return allocator_->GetBuffer(sample, start, stop, flags);
}

// Samples travel through IMemInputPin, while end of stream, flushes and segments below go through
// the peer's IPin. Both pointers are null without a connection.
HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  return inputPin_ ? inputPin_->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
  return connected_ ? connected_->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  return connected_ ? connected_->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  return connected_ ? connected_->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                          double rate) {
  return connected_ ? connected_->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

} // namespace dshowbase
