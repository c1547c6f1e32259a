// Lumaveil's filter: converts every frame to a 32-bit work frame, blends
// the configured picture and text into scheduled frames and converts the
// work frame into the output format.
#pragma once

#include "DVDenoiserConfig.h"
#include "FrameText.h"
#include "PixelFormatConverter.h"
#include "TransformFilter.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <ocidl.h>

#include <string>

namespace DENOISER {

class CIPInputPin;
class CIPOutputPin;

// The filter's registration record and the media types of both pins.
extern const dshowbase::AMOVIESETUP_FILTER FilterSetupData;
extern const dshowbase::AMOVIESETUP_MEDIATYPE PinMediaTypes[3];

class DVDenoiser : public dshowbase::CTransformFilter,
                   public DVDenoiserConfigControl,
                   public ISpecifyPropertyPages {
public:
  static dshowbase::CUnknown* CreateInstance(IUnknown* outer, HRESULT* result);

  DVDenoiser(IUnknown* outer, HRESULT* result);
  ~DVDenoiser() override;

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // Media types and connection.
  const dshowbase::AMOVIESETUP_FILTER* GetSetupData() override;
  HRESULT CheckInputType(const AM_MEDIA_TYPE* type) override;
  HRESULT CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, dshowbase::CMediaType* type) override;
  HRESULT SetMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type) override;
  HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receivePin) override;
  // Another frame size is taken only when downstream takes the output
  // that follows it.
  HRESULT QueryAcceptInput(const AM_MEDIA_TYPE* type) override;
  // The output type of a position (GetMediaType) made from a given input
  // type.
  static HRESULT OutputTypeFor(const AM_MEDIA_TYPE& input, int position, dshowbase::CMediaType* type);

  // Streaming.
  HRESULT StartStreaming() override;
  HRESULT StopStreaming() override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndFlush() override;
  virtual HRESULT Initialize();
  // Restarts the speed statistics from now.
  virtual HRESULT ResetStartTime();

  // IMediaFilter, IBaseFilter
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;

  // ISpecifyPropertyPages
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

  // IModuleConfig, under the parameter lock.
  HRESULT STDMETHODCALLTYPE SetValue(const GUID* id, VARIANT* value) override;
  HRESULT STDMETHODCALLTYPE GetValue(const GUID* id, VARIANT* value) override;
  HRESULT CheckConfigVersion() override;
  HRESULT ApplyParamChanges(long count, const GUID* ids, VARIANT* reason) override;

  // Moves the output connection to the current input: in place when the
  // frame size is the one streaming started with, else with a new
  // allocator and streaming restarted.
  HRESULT ReconnectOutput();
  // Hands the renderer a new picture and text laid out for the input size.
  void UpdateOverlay(const std::string& picturePath, const std::string& text);
  // The settings under HKEY_CURRENT_USER "Software\NORVANE\Lumaveil\KZ.exe".
  void SaveSettings();
  void LoadSettings();

  // Read from a media type's VIDEOINFOHEADER or VIDEOINFOHEADER2; 0
  // without a format block.
  static int32_t GetWidth(const AM_MEDIA_TYPE& type);
  static int32_t GetHeight(const AM_MEDIA_TYPE& type);
  static int32_t GetStride(const AM_MEDIA_TYPE& type);
  // The bitmap header of either format block, or null.
  static const BITMAPINFOHEADER* BitmapHeader(const AM_MEDIA_TYPE& type);

  CIPInputPin* Input();
  CIPOutputPin* Output();
  // For tests: the state a host cannot see.
  const DVDenoiserConfig& FilterRecord() const { return filterRecord_; }
  int32_t OutputPosition() const { return outputPosition_; }

private:
  void ConfigureInputConverter();
  void ConfigureOutputConverter();
  // UpdateOverlay with the picture and text it was last given.
  void RefreshOverlay();
  // The picture path and text of the parameter record, in the thread's
  // ANSI code page; called under the parameter lock.
  void UpdateOverlayFromSettings();
  bool IsOverlayFrame() const;
  bool EnsureWorkFrame();
  // A new input type a sample brings: taken, and the output moved along
  // when the frame size changed; on failure the old type stays.
  HRESULT FollowInputType(const AM_MEDIA_TYPE& type);

  PixelFormatConverter inputConverter_;
  PixelFormatConverter outputConverter_;
  FrameText renderer_;
  int32_t outputPosition_ = 0;
  int32_t startWidth_ = 0;
  int32_t startHeight_ = 0;
  bool inputBottomUp_ = false;
  bool outputBottomUp_ = false;
  FILETIME statisticsStart_{};
  // What the renderer was last given, under the overlay lock.
  std::string overlayPicture_;
  std::string overlayText_;
  int32_t overlayWidth_ = 0;
  int32_t overlayHeight_ = 0;
};

} // namespace DENOISER
