// The program's own video filter "Video Processor": packed YUY2 frames in,
// turned, filtered, adjusted and drawn on (see YUY2Passes.h), and out as
// YUY2 or, for a renderer that takes no YUY2, as 32-bit RGB.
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

  // A new input type carried by a sample: the output follows it in a type
  // that downstream accepts, or streaming ends with an error event.
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT Transform(IMediaSample* input, IMediaSample* output) override;
  HRESULT CheckInputType(const AM_MEDIA_TYPE* type) override;
  // A YUY2 or RGB32 output at least as wide as the input, of its height.
  HRESULT CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  // The input's own type, then RGB32 of its size: with the input's kind of
  // header, and for a VIDEOINFOHEADER2 input once more with a plain
  // VIDEOINFOHEADER.
  HRESULT GetMediaType(int position, dshowbase::CMediaType* type) override;
  HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pin) override;
  HRESULT SetMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type) override;
  HRESULT BreakConnect(PIN_DIRECTION direction) override;
  // Another frame size is asked of downstream before it is taken.
  HRESULT QueryAcceptInput(const AM_MEDIA_TYPE* type) override;

  bool Align2() const { return align2_; }

  // What the output carries: the input's own type; RGB32 with the input's
  // kind of header, so that a VIDEOINFOHEADER2 keeps the picture's aspect
  // ratio and interlacing; or RGB32 with a VIDEOINFOHEADER, for a renderer
  // that takes no other.
  enum class TOutputForm { Input, RGB32, RGB32VideoInfo };
  static dshowbase::CMediaType OutputType(const AM_MEDIA_TYPE& input, TOutputForm form);

private:
  // The renderer chosen for the graph wins: while another video renderer
  // waits with a free input, the output goes to no other renderer (which
  // DirectShow would add when the chosen one refuses every type offered).
  HRESULT CheckRenderer(IBaseFilter* downstream);
  // Moves the output to the input's new frame size; the type the next
  // output sample must carry goes to changed (nothing when none is needed).
  HRESULT FollowInput(dshowbase::CMediaType& changed, bool& hasChanged);
  void UpdateFormatKnown();
  // The form of the connected output, which a new input size keeps.
  TOutputForm OutputForm() const;

  std::atomic<std::int32_t> inputWidth_{0};
  std::atomic<std::int32_t> inputHeight_{0};
  // Pixels per output row, and rows.
  std::atomic<std::int32_t> outputWidth_{0};
  std::atomic<std::int32_t> outputHeight_{0};
  std::atomic<bool> outputRGB_{false};
  std::atomic<bool> outputVideoInfo2_{false};
  std::atomic<bool> outputBottomUp_{false};
  // The input frame size the output type was made for.
  std::atomic<std::int32_t> framedWidth_{0};
  std::atomic<std::int32_t> framedHeight_{0};
  std::atomic<bool> inputKnown_{false};
  std::atomic<bool> outputKnown_{false};
  bool align2_ = false;
  std::unique_ptr<TYVOSD> osd_;
  TVideoSettings settings_;
  yuy2::TFrameWork work_;
};
