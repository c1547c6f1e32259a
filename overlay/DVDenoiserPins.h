// The overlay filter's pins. The input pin also takes a new media type
// while connected, and the filter then moves its output connection along.
#pragma once

#include "TransformFilter.h"

namespace DENOISER {

class DVDenoiser;

class CIPInputPin : public dshowbase::CTransformInputPin {
public:
  CIPInputPin(DVDenoiser* filter, HRESULT* result, const wchar_t* name);
  ~CIPInputPin() override;

  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  // A type a sample brings is left to the filter's Receive, which takes it
  // with the output moved along, or keeps the old one.
  HRESULT ReceiveMediaType(const AM_MEDIA_TYPE*) override { return S_OK; }
  // YUY2, RGB24 and RGB32, then E_INVALIDARG.
  HRESULT GetMediaType(int position, dshowbase::CMediaType* type) override;

private:
  DVDenoiser* denoiser_;
};

class CIPOutputPin : public dshowbase::CTransformOutputPin {
public:
  CIPOutputPin(DVDenoiser* filter, HRESULT* result, const wchar_t* name);
  ~CIPOutputPin() override;

  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT GetMediaType(int position, dshowbase::CMediaType* type) override;

  // Switches the live connection to a type of the same frame size.
  HRESULT ChangeOutputType(const AM_MEDIA_TYPE* type);
  // Switches the connection to a new type and rebuilds the allocator.
  HRESULT ReconnectWithType(const AM_MEDIA_TYPE* type);
  HRESULT ReconnectAndRenegotiate(const AM_MEDIA_TYPE* type);
  // Whether the downstream pin takes the type now.
  HRESULT QueryDownstreamAccept(const AM_MEDIA_TYPE* type);

private:
  DVDenoiser* denoiser_;
};

} // namespace DENOISER
