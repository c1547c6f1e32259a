// The per-frame path: both conversions, the overlay schedule, the
// statistics, and what start, pause and flush do.
#include "DVDenoiser.h"

#include "DVDenoiserPins.h"

#include <algorithm>
#include <new>

namespace DENOISER {

namespace {

int64_t FileTimeValue(const FILETIME& time) {
  return static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 |
                              time.dwLowDateTime);
}

// Bytes a frame of a colour code needs: for packed formats every row but
// the last at its pitch, and the last one's pixels; for planar ones the
// luma plane and two chroma planes of half the pitch (every second row for
// 4:2:0), as the converter lays them out.
size_t FrameBytes(int32_t code, int32_t width, int32_t height, int32_t pitch) {
  if (width <= 0 || height <= 0)
    return 0;
  const size_t rows = static_cast<size_t>(height), stride = static_cast<size_t>(std::max(pitch, 0));
  switch (static_cast<ColourCode>(code)) {
  case ColourCode::YV12:
  case ColourCode::I420:
  case ColourCode::IYUV: return stride * rows + 2 * (rows >> 1) * (stride / 2);
  case ColourCode::Planar422: return stride * rows + 2 * rows * (stride / 2);
  default: break;
  }
  const int bytesPerPixel = code == int32_t(ColourCode::RGB32)   ? 4
                            : code == int32_t(ColourCode::RGB24) ? 3
                                                                 : 2;
  return (rows - 1) * stride + static_cast<size_t>(width) * bytesPerPixel;
}

} // namespace

HRESULT DVDenoiser::ResetStartTime() {
  CoFileTimeNow(&statisticsStart_);
  return S_OK;
}

void DVDenoiser::UpdateOverlay(const std::string& picturePath, const std::string& text) {
  dshowbase::CAutoLock lock(&overlayLock_);
  overlayPicture_ = picturePath;
  overlayText_ = text;
  const int32_t width = filterRecord_.inputWidth, height = filterRecord_.inputHeight;
  if (width <= 0 || height <= 0)
    return;
  renderer_.SetText(text, static_cast<int32_t>(0.75 * width), static_cast<int32_t>(0.75 * height));
  renderer_.LoadImage(width, height, picturePath);
  overlayWidth_ = width;
  overlayHeight_ = height;
}

void DVDenoiser::RefreshOverlay() {
  dshowbase::CAutoLock lock(&overlayLock_);
  std::string picture = overlayPicture_, text = overlayText_;
  UpdateOverlay(picture, text);
}

bool DVDenoiser::EnsureWorkFrame() {
  DVDenoiserConfig& f = filterRecord_;
  size_t pixels = static_cast<size_t>(std::max(f.inputWidth, 0)) * std::max(f.inputHeight, 0);
  if (f.workFramePixels == pixels && (f.workFrame || pixels == 0))
    return true;
  f.workFrame.reset(pixels ? new (std::nothrow) uint32_t[pixels] : nullptr);
  f.workFramePixels = f.workFrame ? pixels : 0;
  return f.workFrame || pixels == 0;
}

HRESULT DVDenoiser::StartStreaming() {
  if (!Input()->IsConnected() || !Output()->IsConnected())
    return E_FAIL;
  DVDenoiserConfig& f = filterRecord_;
  if (!EnsureWorkFrame())
    return E_OUTOFMEMORY;
  startWidth_ = f.inputWidth;
  startHeight_ = f.inputHeight;
  RefreshOverlay();
  SetFramesCount(0.0);
  ResetStartTime();
  return S_OK;
}

HRESULT DVDenoiser::StopStreaming() { return S_OK; }

HRESULT STDMETHODCALLTYPE DVDenoiser::Pause() {
  dshowbase::CAutoLock lock(&paramLock_);
  if (paramRecord_.savePending)
    SaveSettings();
  LoadSettings();
  paramRecord_.savePending = 0;
  UpdateOverlayFromSettings();
  ResetStartTime();
  return CTransformFilter::Pause();
}

HRESULT DVDenoiser::EndFlush() {
  ResetStartTime();
  return CTransformFilter::EndFlush();
}

bool DVDenoiser::IsOverlayFrame() const {
  const DVDenoiserConfig& f = filterRecord_;
  if (f.interval == 0)
    return true;
  // Every N-th frame, N = trunc(frame rate × interval); an interval below
  // one frame counts as every frame.
  double product = f.frameRate * f.interval;
  uint64_t every = product >= 1.0 ? (product < 4294967296.0 ? uint64_t(product) : 0) : 1;
  return every != 0 && f.frameCounter % every == 0 && f.frameCounter > 3;
}

HRESULT DVDenoiser::FollowInputType(const AM_MEDIA_TYPE& type) {
  const DVDenoiserConfig& f = filterRecord_;
  const bool sameSize = GetWidth(type) == f.inputWidth && std::abs(GetHeight(type)) == f.inputHeight;
  const dshowbase::CMediaType previous = Input()->CurrentMediaType();
  HRESULT hr = Input()->SetMediaType(&type);
  if (SUCCEEDED(hr) && !sameSize && Output()->IsConnected())
    hr = ReconnectOutput();
  if (SUCCEEDED(hr))
    return S_OK;
  // Downstream does not take the new size: the frames stay in the old one.
  Input()->SetMediaType(&previous);
  StartStreaming();
  return hr;
}

HRESULT DVDenoiser::Receive(IMediaSample* sample) {
  // A type the input sample carries (which CheckInputType took) is a format
  // change from upstream: the output follows it, before an output buffer is
  // taken, or the stream ends with an error.
  AM_MEDIA_TYPE* type = nullptr;
  if (sample->GetMediaType(&type) == S_OK && type) {
    const HRESULT hr = FollowInputType(*type);
    dshowbase::DeleteMediaType(type);
    if (FAILED(hr)) {
      NotifyEvent(EC_ERRORABORT, hr, 0);
      return hr;
    }
  }

  Microsoft::WRL::ComPtr<IMediaSample> output;
  HRESULT hr = InitializeOutputSample(sample, &output);
  if (FAILED(hr))
    return hr;

  // A type on the output sample is downstream's request.
  type = nullptr;
  if (output->GetMediaType(&type) == S_OK && type) {
    const bool accepted = CheckTransform(&Input()->CurrentMediaType(), type) == S_OK;
    if (accepted)
      Output()->SetMediaType(type);
    dshowbase::DeleteMediaType(type);
    if (!accepted)
      return VFW_E_INVALIDMEDIATYPE;
    RefreshOverlay();
  }

  DVDenoiserConfig& f = filterRecord_;
  FILETIME now;
  CoFileTimeNow(&now);
  int64_t elapsed = FileTimeValue(now) - FileTimeValue(statisticsStart_);
  if (elapsed != 0)
    SetSpeed(static_cast<double>(static_cast<uint64_t>(f.frameCounter) * 10000000ull) /
             static_cast<double>(elapsed));

  // Buffers too small for the media type are not converted (that would
  // read or write past them): the stream ends, and the graph hears why.
  BYTE* source = nullptr;
  BYTE* target = nullptr;
  sample->GetPointer(&source);
  output->GetPointer(&target);
  if (!source || !target)
    return E_POINTER;
  const size_t inputBytes = FrameBytes(f.inputCode, f.inputWidth, f.inputHeight, f.inputPitch);
  if (!EnsureWorkFrame() || !f.workFrame)
    hr = E_OUTOFMEMORY;
  else if (static_cast<size_t>(sample->GetSize()) < inputBytes)
    hr = VFW_E_INVALIDMEDIATYPE;
  else if (static_cast<size_t>(output->GetSize()) <
           FrameBytes(f.outputCode, f.outputWidth, f.outputHeight, f.outputPitch))
    hr = VFW_E_BUFFER_OVERFLOW;
  if (FAILED(hr)) {
    NotifyEvent(EC_ERRORABORT, hr, 0);
    return hr;
  }
  // A sample with less data than a frame (empty, cut short, compressed) is
  // dropped: past its data the buffer holds stale bytes. The stream goes on.
  const long length = sample->GetActualDataLength();
  if (length < 0 || static_cast<size_t>(length) < inputBytes)
    return S_OK;

  inputConverter_.Convert(source, reinterpret_cast<uint8_t*>(f.workFrame.get()));

  REFERENCE_TIME start = 0, stop = 0;
  HRESULT timeResult = sample->GetTime(&start, &stop);
  f.sample.start = start;
  f.sample.stop = stop;
  f.sample.syncPoint = sample->IsSyncPoint();
  f.sample.preroll = sample->IsPreroll();
  f.sample.discontinuity = sample->IsDiscontinuity();

  const BITMAPINFOHEADER* header = BitmapHeader(Output()->CurrentMediaType());
  output->SetActualDataLength(header ? static_cast<LONG>(header->biSizeImage) : 0);
  output->SetPreroll(f.sample.preroll == S_OK);
  output->SetDiscontinuity(f.sample.discontinuity == S_OK);
  output->SetSyncPoint(f.sample.syncPoint == S_OK);

  if (IsOverlayFrame()) {
    dshowbase::CAutoLock lock(&overlayLock_);
    // The renderer follows the frame size before it draws into the frame.
    if (overlayWidth_ != f.inputWidth || overlayHeight_ != f.inputHeight)
      RefreshOverlay();
    renderer_.BlendImage(f.workFrame.get());
    renderer_.DrawText(f.workFrame.get(), f.inputWidth, f.inputHeight, f.position);
  }

  if (SUCCEEDED(timeResult))
    output->SetTime(&f.sample.start, &f.sample.stop);
  else
    output->SetTime(nullptr, nullptr);

  outputConverter_.Convert(reinterpret_cast<const uint8_t*>(f.workFrame.get()), target);
  Output()->Deliver(output.Get());
  output.Reset();

  SetFramesCount(f.framesCount + 1.0);
  ++f.frameCounter;
  return S_OK;
}

} // namespace DENOISER
