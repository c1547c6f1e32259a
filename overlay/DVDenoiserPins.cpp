#include "DVDenoiserPins.h"

#include "DVDenoiser.h"

#include <wrl/client.h>


namespace DENOISER {

using dshowbase::CAutoLock;
using dshowbase::CMediaType;
using Microsoft::WRL::ComPtr;

// CIPInputPin

CIPInputPin::CIPInputPin(DVDenoiser* filter, HRESULT* result, const wchar_t* name)
    : CTransformInputPin(filter, result, name), denoiser_(filter) {}

CIPInputPin::~CIPInputPin() = default;

HRESULT STDMETHODCALLTYPE CIPInputPin::QueryId(LPWSTR* id) { return dshowbase::CopyToTaskMemory(L"In", id); }

HRESULT CIPInputPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0 || position >= 3)
    return E_INVALIDARG;
  type->InitMediaType();
  type->SetType(PinMediaTypes[position].clsMajorType);
  type->SetSubtype(PinMediaTypes[position].clsMinorType);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CIPInputPin::ReceiveConnection(IPin* connector,
                                                         const AM_MEDIA_TYPE* type) {
  CAutoLock lock(lock_);
  if (!connector || !type)
    return E_POINTER;
  const bool wasConnected = IsConnected();
  if (!wasConnected && !IsStopped())
    return VFW_E_NOT_STOPPED;
  // Only the peer of a live connection may change its format.
  if (wasConnected && connector != GetConnected())
    return VFW_E_ALREADY_CONNECTED;

  // A refused format change leaves the live connection as it is.
  HRESULT hr = CheckConnection(connector, type, !wasConnected);
  if (FAILED(hr))
    return hr;
  if (!wasConnected)
    return AcceptConnection(connector, type);

  // A format change pushed by the upstream filter: not while Receive on the
  // streaming thread uses the work frame and converters it replaces.
  CAutoLock streaming(denoiser_->ReceiveLock());
  CMediaType previous = mt_;
  SetMediaType(type);
  if (SUCCEEDED(denoiser_->ReconnectOutput()))
    return S_OK;
  SetMediaType(&previous);
  denoiser_->StartStreaming();
  return VFW_E_TYPE_NOT_ACCEPTED;
}

// CIPOutputPin

CIPOutputPin::CIPOutputPin(DVDenoiser* filter, HRESULT* result, const wchar_t* name)
    : CTransformOutputPin(filter, result, name), denoiser_(filter) {}

CIPOutputPin::~CIPOutputPin() = default;

HRESULT STDMETHODCALLTYPE CIPOutputPin::QueryId(LPWSTR* id) { return dshowbase::CopyToTaskMemory(L"Out", id); }

HRESULT CIPOutputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  if (!denoiser_->Input()->IsConnected())
    return E_INVALIDARG;
  // A copy: downstream asks from its own thread while a format change may
  // replace the input's type.
  const CMediaType current = denoiser_->Input()->CopyOfMediaType();
  return denoiser_->CheckTransform(&current, type);
}

HRESULT CIPOutputPin::GetMediaType(int position, CMediaType* type) {
  return denoiser_->GetMediaType(position, type);
}

HRESULT CIPOutputPin::QueryDownstreamAccept(const AM_MEDIA_TYPE* type) {
  ComPtr<IPinConnection> dynamic;
  if (SUCCEEDED(connected_->QueryInterface(IID_IPinConnection,
                                           reinterpret_cast<void**>(dynamic.GetAddressOf()))))
    return dynamic->DynamicQueryAccept(type);
  return connected_->QueryAccept(type);
}

HRESULT CIPOutputPin::ChangeOutputType(const AM_MEDIA_TYPE* type) {
  if (!IsConnected())
    return VFW_E_NOT_CONNECTED;
  HRESULT hr = QueryDownstreamAccept(type);
  if (hr != S_OK)
    return hr;
  hr = connected_->ReceiveConnection(this, type);
  if (FAILED(hr))
    return hr;
  return SetMediaType(type);
}

HRESULT CIPOutputPin::ReconnectWithType(const AM_MEDIA_TYPE* type) {
  if (!IsConnected())
    return VFW_E_NOT_CONNECTED;
  if (QueryDownstreamAccept(type) != S_OK)
    return E_FAIL;
  HRESULT hr = ReconnectAndRenegotiate(type);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CIPOutputPin::ReconnectAndRenegotiate(const AM_MEDIA_TYPE* type) {
  HRESULT hr = connected_->ReceiveConnection(this, type);
  if (FAILED(hr))
    return hr;
  if (FAILED(hr = SetMediaType(type)))
    return hr;
  ComPtr<IMemInputPin> memory;
  if (FAILED(connected_.As(&memory)))
    return S_OK;
  ALLOCATOR_PROPERTIES request{};
  memory->GetAllocatorRequirements(&request);
  if (request.cbAlign == 0)
    request.cbAlign = 1;
  // Buffers for the new size; downstream is told of their allocator.
  hr = RenewBuffers([&](IMemAllocator* allocator) {
    ALLOCATOR_PROPERTIES properties = request;
    return DecideBufferSize(allocator, &properties);
  });
  if (FAILED(hr))
    // No buffers: streaming cannot go on, and the graph must hear of it.
    denoiser_->NotifyEvent(EC_ERRORABORT, hr, 0);
  return hr;
}

// The filter's operation that the input pin calls on a format change.
HRESULT DVDenoiser::ReconnectOutput() {
  CMediaType type;
  if (filterRecord_.inputWidth == startWidth_ && filterRecord_.inputHeight == startHeight_) {
    GetMediaType(outputPosition_, &type);
    Output()->ChangeOutputType(&type);
    return S_OK;
  }
  if (StopStreaming() != S_OK)
    return E_FAIL;
  GetMediaType(outputPosition_, &type);
  HRESULT hr = Output()->ReconnectWithType(&type);
  if (FAILED(hr)) {
    // The output converter goes back to the connection that stays.
    CMediaType current = Output()->CurrentMediaType();
    SetMediaType(PINDIR_OUTPUT, &current);
    return hr;
  }
  return StartStreaming() == S_OK ? S_OK : E_FAIL;
}

} // namespace DENOISER
