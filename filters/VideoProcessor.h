// The program's own video filter "Video Processor": packed YUY2 frames in
// and out, turned, filtered, adjusted and drawn on (see YUY2Passes.h).
#pragma once

#include "TransformFilter.h"
#include "YUY2Passes.h"
#include "YVImage.h"

#include <wrl/client.h>

#include <atomic>
#include <memory>

// The class identifier equals the interface identifier.
extern const CLSID CLSID_VideoProcessor;
extern const IID IID_IVideoProcessor;

struct IVideoProcessor : public IUnknown {
  // The filter's settings; the address is valid while the filter lives.
  virtual HRESULT STDMETHODCALLTYPE GetSettings(TVideoSettings** settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
};

class TVideoProcessor : public dshowbase::CTransformFilter, public IVideoProcessor {
public:
  TVideoProcessor(const wchar_t* name, REFCLSID clsid, IUnknown* outer);
  ~TVideoProcessor() override;

  // A new filter, not registered anywhere, as the helper adds it to graphs.
  static Microsoft::WRL::ComPtr<IBaseFilter> Create(REFCLSID clsid = CLSID_VideoProcessor);

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IVideoProcessor
  HRESULT STDMETHODCALLTYPE GetSettings(TVideoSettings** settings) override;
  HRESULT STDMETHODCALLTYPE Reserved() override { return S_OK; }

  HRESULT Transform(IMediaSample* input, IMediaSample* output) override;
  HRESULT CheckInputType(const AM_MEDIA_TYPE* type) override;
  HRESULT CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, dshowbase::CMediaType* type) override;
  HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pin) override;

  bool Align2() const { return align2_; }

private:
  // The renderer chosen for the graph wins: while another video renderer
  // waits with a free input, the output goes to no other renderer (which
  // DirectShow would add when the chosen one refuses YUY2).
  HRESULT CheckRenderer(IBaseFilter* downstream);

  std::atomic<std::int32_t> inputWidth_{0};
  std::atomic<std::int32_t> inputHeight_{0};
  std::atomic<std::int32_t> outputWidth_{0};
  std::atomic<std::int32_t> outputHeight_{0};
  bool align2_ = false;
  std::unique_ptr<TYVOSD> osd_;
  TVideoSettings settings_;
  yuy2::TFrameWork work_;
};
