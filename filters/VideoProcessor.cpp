/*
 * Takes YUY2 video, runs each frame through work_ and sends it on as YUY2 or RGB32. While pins
 * connect, the type checks and GetMediaType settle the formats, and SetMediaType caches sizes and
 * output kind in fields that buffer sizing and Transform read later. The framed size is the input
 * size for which the output type was last set. When a sample brings a new type, Receive compares
 * the two and has FollowInput change the output before the frame is processed. QueryAcceptInput
 * asks downstream about such a change beforehand.
 */
#include "VideoProcessor.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

using Microsoft::WRL::ComPtr;

const CLSID CLSID_VideoProcessor = {0xB695DE60, 0x57F8, 0x11D7, {0xB3, 0x3C, 0x52, 0x54, 0x05, 0xF6, 0x61, 0xBB}};
// The interface shares the class's GUID, so changing one changes the other.
const IID IID_IVideoProcessor = CLSID_VideoProcessor;

namespace {

// Upstream decoders whose buffers want an alignment of 2.
const CLSID Align2Decoders[] = {
    {0x9BC1B781, 0x85E3, 0x11D2, {0x98, 0xD0, 0x00, 0x80, 0xC8, 0x4E, 0x9C, 0x39}},
    {0x516F1EFA, 0x42F4, 0x436E, {0x80, 0x1C, 0xB7, 0x52, 0xEB, 0x93, 0x43, 0xEB}},
    {0xF8904F1F, 0x0371, 0x4471, {0x88, 0x66, 0x90, 0xE6, 0x28, 0x1A, 0xBD, 0xB6}},
    {0x39F498AF, 0x1A09, 0x4275, {0xB1, 0x93, 0x67, 0x3B, 0x0B, 0xA3, 0xD4, 0x78}},
};
// Upstream filters the processor does not connect to.
const CLSID RefusedUpstream[] = {
    {0x9852A670, 0xF845, 0x491B, {0x9B, 0xE6, 0xEB, 0xD8, 0x41, 0xB8, 0xA6, 0x13}},
    {0x93A22E7A, 0x5091, 0x45EF, {0xBA, 0x61, 0x6D, 0xA2, 0x61, 0x56, 0xA5, 0xD0}},
};

// The video renderers a graph may hold: default, plain, the two mixing
// renderers, Haali's and the enhanced one.
const CLSID VideoRenderers[] = {
    {0x6BC1CFFA, 0x8FC1, 0x4261, {0xAC, 0x22, 0xCF, 0xB4, 0xCC, 0x38, 0xDB, 0x50}},
    {0x70E102B0, 0x5556, 0x11CE, {0x97, 0xC0, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}},
    {0xB87BEB7B, 0x8D29, 0x423F, {0xAE, 0x4D, 0x65, 0x82, 0xC1, 0x01, 0x75, 0xAC}},
    {0x51B4ABF3, 0x748F, 0x4E3B, {0xA2, 0x76, 0xC8, 0x28, 0x33, 0x0E, 0x92, 0x6A}},
    {0x760A8F35, 0x97E7, 0x479D, {0xAA, 0xF5, 0xDA, 0x9E, 0xFF, 0x95, 0xD7, 0x51}},
    {0xFA10746C, 0x9B63, 0x4B6C, {0xBC, 0x49, 0xFC, 0x30, 0x0E, 0xA5, 0xF2, 0x56}},
};

bool IsVideoRenderer(IBaseFilter* filter) {
  CLSID clsid = GUID_NULL;
  if (!filter || FAILED(filter->GetClassID(&clsid)))
    return false;
  for (const CLSID& renderer : VideoRenderers)
    if (clsid == renderer)
      return true;
  return false;
}

// Only an input that answers VFW_E_NOT_CONNECTED counts as free; any other result, even an error,
// counts as taken.
bool HasFreeInput(IBaseFilter* filter) {
  ComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(&pins)))
    return false;
  ComPtr<IPin> pin;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_DIRECTION direction;
    ComPtr<IPin> peer;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_INPUT &&
        pin->ConnectedTo(&peer) == VFW_E_NOT_CONNECTED)
      return true;
  }
  return false;
}

ComPtr<IBaseFilter> FilterOf(IPin* pin) {
  PIN_INFO info{};
  // QueryPinInfo hands out the filter with a reference, which the returned pointer takes over;
  // dropping it instead would leak the filter.
  if (pin && SUCCEEDED(pin->QueryPinInfo(&info)))
    return dshowbase::Adopt(info.pFilter);
  return nullptr;
}

// The bitmap header of a VIDEOINFOHEADER or VIDEOINFOHEADER2 format block,
// by the block's type; null when there is none or it is too short.
const BITMAPINFOHEADER* BitmapHeader(const AM_MEDIA_TYPE& type) {
  if (!type.pbFormat)
    return nullptr;
  // The MPEG-1 format block begins with a VIDEOINFOHEADER and the MPEG-2 block below with a
  // VIDEOINFOHEADER2, so one cast serves each pair. The returned pointer leads into the type's own
  // block and is valid only as long as that is.
  if (type.formattype == FORMAT_VideoInfo || type.formattype == FORMAT_MPEGVideo) {
    if (type.cbFormat < sizeof(VIDEOINFOHEADER))
      return nullptr;
    return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  }
  if (type.formattype == FORMAT_VideoInfo2 || type.formattype == FORMAT_MPEG2Video) {
    if (type.cbFormat < sizeof(VIDEOINFOHEADER2))
      return nullptr;
    return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
  }
  return nullptr;
}

bool IsRGB32(const AM_MEDIA_TYPE& type) {
  const BITMAPINFOHEADER* header = BitmapHeader(type);
  // The subtype alone is not enough: the header must agree on 32 bits and plain BI_RGB, so a
  // bit-field layout is refused.
  return type.majortype == MEDIATYPE_Video && type.subtype == MEDIASUBTYPE_RGB32 && header &&
         header->biBitCount == 32 && header->biCompression == BI_RGB;
}

bool HeaderIsVideoInfo2(const AM_MEDIA_TYPE& type) {
  return type.formattype == FORMAT_VideoInfo2 || type.formattype == FORMAT_MPEG2Video;
}

} // namespace

TVideoProcessor::TVideoProcessor(const wchar_t*, REFCLSID clsid, IUnknown* outer)
    : CTransformFilter(outer, clsid), osd_(std::make_unique<TYVOSD>()), work_(settings_) {
  // osd_ owns the object; the settings hold a bare pointer to it.
  settings_.OSD = osd_.get();
}

TVideoProcessor::~TVideoProcessor() = default;

ComPtr<IBaseFilter> TVideoProcessor::Create(REFCLSID clsid) {
  ComPtr<IBaseFilter> filter;
  // A failed allocation yields an empty pointer, which the caller has to test for.
  auto* made = new (std::nothrow) TVideoProcessor(L"Video Processor", clsid, nullptr);
  if (made)
    made->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
  return filter;
}

HRESULT STDMETHODCALLTYPE TVideoProcessor::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  if (iid == IID_IVideoProcessor)
    return dshowbase::GetInterface(static_cast<IVideoProcessor*>(this), object);
  return CTransformFilter::NonDelegatingQueryInterface(iid, object);
}

// Hands out the live settings, not a copy and without a reference, so the pointer must not be used
// after the filter is gone.
HRESULT STDMETHODCALLTYPE TVideoProcessor::GetSettings(TVideoSettings** settings) {
  if (!settings)
    return E_POINTER;
  *settings = &settings_;
  return S_OK;
}

HRESULT TVideoProcessor::CheckInputType(const AM_MEDIA_TYPE* type) {
  if (!type || type->majortype != MEDIATYPE_Video || type->subtype != MEDIASUBTYPE_YUY2)
    return VFW_E_TYPE_NOT_ACCEPTED;
  const BITMAPINFOHEADER* header = BitmapHeader(*type);
  return header && header->biBitCount == 16 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TVideoProcessor::CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output) {
  if (CheckInputType(input) != S_OK || !output)
    return VFW_E_TYPE_NOT_ACCEPTED;
  if (CheckInputType(output) != S_OK && !IsRGB32(*output))
    return VFW_E_TYPE_NOT_ACCEPTED;
  // Both checks above pass only for types with a readable header, so neither pointer can be null
  // here.
  const BITMAPINFOHEADER* in = BitmapHeader(*input);
  const BITMAPINFOHEADER* out = BitmapHeader(*output);
  // The output may be wider than the picture, as a renderer uses the width to state its stride,
  // but never narrower. Heights compare without their sign, which only tells the row order. For a
  // 720 by 480 input, 768 by -480 passes, while 704 by 480 and 720 by 576 are refused.
  if (out->biWidth < in->biWidth || std::abs(out->biHeight) != std::abs(in->biHeight))
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT TVideoProcessor::SetMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type) {
  const BITMAPINFOHEADER* header = type ? BitmapHeader(*type) : nullptr;
  if (direction == PINDIR_INPUT) {
    if (header) {
      inputWidth_ = header->biWidth;
      inputHeight_ = std::abs(header->biHeight);
    }
    // A type without a usable header keeps the old sizes but marks the side as unknown.
    inputKnown_ = header != nullptr;
  } else {
    if (header) {
      outputRGB_ = IsRGB32(*type);
      outputVideoInfo2_ = HeaderIsVideoInfo2(*type);
      // RGB rows run bottom-up unless the height is negative; YUY2 rows
      // always run top-down.
      outputBottomUp_ = outputRGB_ && header->biHeight > 0;
      outputWidth_ = header->biWidth;
      outputHeight_ = std::abs(header->biHeight);
      // Remembers which input size this output type belongs to; FollowInput and QueryAcceptInput
      // compare against it to tell whether the output must change.
      framedWidth_ = inputWidth_.load();
      framedHeight_ = inputHeight_.load();
    }
    outputKnown_ = header != nullptr;
  }
  UpdateFormatKnown();
  return S_OK;
}

HRESULT TVideoProcessor::BreakConnect(PIN_DIRECTION direction) {
  (direction == PINDIR_INPUT ? inputKnown_ : outputKnown_) = false;
  UpdateFormatKnown();
  return S_OK;
}

void TVideoProcessor::UpdateFormatKnown() {
  // Known only while both sides are connected with a type: the colour
  // commands act through the processor then and only then.
  settings_.FormatKnown = inputKnown_ && outputKnown_ ? 1 : 0;
}

HRESULT TVideoProcessor::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (!InputPin() || !input_->IsConnected())
    return E_UNEXPECTED;
  // The caller's request stays untouched; the adjusted copy goes to the allocator.
  ALLOCATOR_PROPERTIES wanted = *request;
  wanted.cBuffers = 1;
  if (wanted.cbAlign == 0)
    wanted.cbAlign = 1;
  // Set by CheckConnect when one of the listed decoders is upstream; it replaces the alignment
  // requested.
  if (align2_)
    wanted.cbAlign = 2;
  // At least one whole output frame, and for YUY2 whatever upstream's
  // sample size says.
  const long long frame = (outputRGB_ ? 4LL : 2LL) * std::max(0, outputWidth_.load()) *
                          std::max(0, outputHeight_.load());
  // At 720 by 480 a frame takes 691,200 bytes as YUY2 and 1,382,400 as RGB32. Upstream's sample
  // size counts YUY2 bytes, so it has no say for RGB32.
  const long long upstream = outputRGB_ ? 0 : input_->CurrentMediaType().lSampleSize;
  wanted.cbBuffer = static_cast<long>(std::max(upstream, frame));
  ALLOCATOR_PROPERTIES actual{};
  HRESULT hr = allocator->SetProperties(&wanted, &actual);
  if (FAILED(hr))
    return hr;
  // An allocator may report success and still grant less than asked; a buffer too small for a
  // frame must fail here and not while streaming.
  if (actual.cBuffers < wanted.cBuffers || actual.cbBuffer < wanted.cbBuffer)
    return E_FAIL;
  return S_OK;
}

// Builds the output type for an input type in the given form. The input form, or an input without
// a readable header, comes back as a plain copy; otherwise only the header is rebuilt and the
// frame's timing and rectangles carry over.
dshowbase::CMediaType TVideoProcessor::OutputType(const AM_MEDIA_TYPE& input, TOutputForm form) {
  dshowbase::CMediaType type(input);
  const BITMAPINFOHEADER* header = BitmapHeader(input);
  if (form == TOutputForm::Input || !header)
    return type;
  // The height is made positive, so the RGB picture is offered bottom-up whatever the input's
  // sign: 720 by -480 becomes 720 by 480 with an image size of 1,382,400 bytes.
  const BITMAPINFOHEADER rgb = {sizeof(BITMAPINFOHEADER), header->biWidth, std::abs(header->biHeight), 1, 32, BI_RGB,
                                static_cast<DWORD>(header->biWidth) * static_cast<DWORD>(std::abs(header->biHeight)) * 4,
                                0, 0, 0, 0};
  type.SetSubtype(&MEDIASUBTYPE_RGB32);
  type.bTemporalCompression = FALSE;
  type.SetSampleSize(rgb.biSizeImage);
  if (form == TOutputForm::RGB32 && HeaderIsVideoInfo2(input)) {
    // The frame's fields, aspect ratio and interlacing as they were; the
    // colour description was the YUV picture's and goes.
    VIDEOINFOHEADER2 info = *reinterpret_cast<const VIDEOINFOHEADER2*>(input.pbFormat);
    info.dwControlFlags &= AMCONTROL_USED | AMCONTROL_PAD_TO_4x3 | AMCONTROL_PAD_TO_16x9;
    info.bmiHeader = rgb;
    type.SetFormatType(&FORMAT_VideoInfo2);
    if (auto* block = type.AllocFormatBuffer(sizeof info))
      std::memcpy(block, &info, sizeof info);
    return type;
  }
  VIDEOINFOHEADER info{};
  // The two header structures share these fields by name but not by type, so a generic lambda
  // copies from either.
  const auto takeFrame = [&info](const auto* from) {
    info.rcSource = from->rcSource;
    info.rcTarget = from->rcTarget;
    info.dwBitRate = from->dwBitRate;
    info.dwBitErrorRate = from->dwBitErrorRate;
    info.AvgTimePerFrame = from->AvgTimePerFrame;
  };
  if (HeaderIsVideoInfo2(input))
    takeFrame(reinterpret_cast<const VIDEOINFOHEADER2*>(input.pbFormat));
  else
    takeFrame(reinterpret_cast<const VIDEOINFOHEADER*>(input.pbFormat));
  info.bmiHeader = rgb;
  type.SetFormatType(&FORMAT_VideoInfo);
  if (auto* block = type.AllocFormatBuffer(sizeof info))
    std::memcpy(block, &info, sizeof info);
  return type;
}

HRESULT TVideoProcessor::GetMediaType(int position, dshowbase::CMediaType* type) {
  if (!InputPin() || !input_->IsConnected())
    return E_UNEXPECTED;
  if (position < 0)
    return E_INVALIDARG;
  const dshowbase::CMediaType input = input_->CopyOfMediaType();
  // The plain VIDEOINFOHEADER is a form of its own only for an input with
  // the other header.
  const int forms = HeaderIsVideoInfo2(input) ? 3 : 2;
  // Positions are the values of TOutputForm, whose order is thus the order of offer. An input with
  // a VIDEOINFOHEADER2 has positions 0 to 2, any other 0 and 1, since both RGB32 forms would give
  // it the same type.
  if (position >= forms)
    return VFW_S_NO_MORE_ITEMS;
  *type = OutputType(input, static_cast<TOutputForm>(position));
  return S_OK;
}

// Reads the agreed form back from the flags SetMediaType cached, so that a type for a new size
// keeps the subtype and header kind downstream already took.
TVideoProcessor::TOutputForm TVideoProcessor::OutputForm() const {
  if (!outputRGB_)
    return TOutputForm::Input;
  return outputVideoInfo2_ ? TOutputForm::RGB32 : TOutputForm::RGB32VideoInfo;
}

HRESULT TVideoProcessor::QueryAcceptInput(const AM_MEDIA_TYPE* type) {
  HRESULT hr = CheckInputType(type);
  if (hr != S_OK)
    return hr;
  const BITMAPINFOHEADER* header = BitmapHeader(*type);
  IPin* downstream = OutputPin() ? output_->GetConnected() : nullptr;
  // With nothing connected downstream, or with an unchanged picture size, the output type can stay
  // and downstream need not be asked.
  if (!downstream || (header->biWidth == framedWidth_ && std::abs(header->biHeight) == framedHeight_))
    return S_OK;
  const dshowbase::CMediaType wanted = OutputType(*type, OutputForm());
  // Downstream judges the very type FollowInput would switch to, so upstream learns of a refusal
  // before it sends a frame in the new size.
  return downstream->QueryAccept(&wanted);
}

// Vets the filter on the other side. A peer that cannot be identified is let through; refusal
// needs a positive match.
HRESULT TVideoProcessor::CheckConnect(PIN_DIRECTION direction, IPin* pin) {
  if (!pin)
    return S_OK;
  if (direction == PINDIR_OUTPUT)
    return CheckRenderer(FilterOf(pin).Get());
  ComPtr<IBaseFilter> upstream = FilterOf(pin);
  if (!upstream)
    return S_OK;
  CLSID clsid = GUID_NULL;
  if (FAILED(upstream->GetClassID(&clsid)))
    return S_OK;
  for (const CLSID& refused : RefusedUpstream)
    if (clsid == refused)
      return E_FAIL;
  for (const CLSID& decoder : Align2Decoders)
    if (clsid == decoder)
      align2_ = true;
  return S_OK;
}

// Refuses a video renderer while another one in the graph still has a free input. With a single
// renderer, or with all others connected, the connection goes ahead; it also does when the graph
// cannot be searched.
HRESULT TVideoProcessor::CheckRenderer(IBaseFilter* downstream) {
  if (!graph_ || !IsVideoRenderer(downstream))
    return S_OK;
  ComPtr<IEnumFilters> filters;
  if (FAILED(graph_->EnumFilters(&filters)))
    return S_OK;
  ComPtr<IBaseFilter> filter;
  while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK)
    if (filter.Get() != downstream && IsVideoRenderer(filter.Get()) && HasFreeInput(filter.Get()))
      return VFW_E_NO_ACCEPTABLE_TYPES;
  return S_OK;
}

HRESULT TVideoProcessor::FollowInput(dshowbase::CMediaType& changed, bool& hasChanged) {
  hasChanged = false;
  if (inputWidth_.load() == framedWidth_.load() && inputHeight_.load() == framedHeight_.load())
    return S_OK;
  // The output keeps its kind.
  changed = OutputType(input_->CurrentMediaType(), OutputForm());
  const BITMAPINFOHEADER* header = BitmapHeader(changed);
  if (!header)
    return VFW_E_TYPE_NOT_ACCEPTED;
  // The new frame's size in bytes goes along with the type: a switch to 1280 by 720 in RGB32 needs
  // 3,686,400.
  const long frame = header->biWidth * std::abs(header->biHeight) * (outputRGB_ ? 4 : 2);
  HRESULT hr = output_->ChangeMediaType(&changed, frame);
  if (FAILED(hr))
    return hr;
  hasChanged = true;
  return S_OK;
}

HRESULT TVideoProcessor::Receive(IMediaSample* sample) {
  dshowbase::CMediaType changed;
  bool hasChanged = false;
  AM_MEDIA_TYPE* type = nullptr;
  if (sample->GetMediaType(&type) == S_OK && type) {
    // The input pin has taken it already.
    dshowbase::DeleteMediaType(type);
    // Must come before the output sample is fetched, because a larger picture needs a buffer of
    // the new size.
    const HRESULT hr = FollowInput(changed, hasChanged);
    if (FAILED(hr)) {
      // Downstream cannot take the new size: no frame goes out in a type it
      // did not accept, and the graph hears why the stream ends.
      NotifyEvent(EC_ERRORABORT, hr, 0);
      return hr;
    }
  }
  ComPtr<IMediaSample> output;
  HRESULT hr = InitializeOutputSample(sample, &output);
  if (FAILED(hr))
    return hr;
  hr = Transform(sample, output.Get());
  // Transform's S_FALSE drops this one frame; upstream gets S_OK and goes on sending.
  if (hr == S_FALSE)
    return S_OK;
  if (FAILED(hr))
    return hr;
  // Attached only after Transform, which takes a type found on the output sample for a request by
  // the renderer.
  if (hasChanged)
    output->SetMediaType(&changed);
  return output_->Deliver(output.Get());
}

HRESULT TVideoProcessor::Transform(IMediaSample* input, IMediaSample* output) {
  BYTE* in = nullptr;
  BYTE* out = nullptr;
  if (FAILED(input->GetPointer(&in)) || FAILED(output->GetPointer(&out)) || !in || !out)
    return E_POINTER;
  // A renderer that changes the output's stride says so on the sample.
  AM_MEDIA_TYPE* changed = nullptr;
  if (output->GetMediaType(&changed) == S_OK && changed) {
    // A type that does not fit the current input is ignored and the frame keeps the agreed layout.
    // An accepted one has to be set before the layout below is built: if the width goes from 720
    // to 768, an RGB32 row takes 3,072 bytes instead of 2,880.
    if (CheckTransform(&input_->CurrentMediaType(), changed) == S_OK)
      output_->SetMediaType(changed);
    dshowbase::DeleteMediaType(changed);
  }
  const long length = input->GetActualDataLength();
  const long size = output->GetSize();
  const yuy2::TOutputLayout layout{outputRGB_, outputBottomUp_, outputWidth_};
  // Negative lengths are passed as 0, since the conversion to an unsigned size would turn them
  // into huge ones. Both buffer sizes go along with the pointers, and a result of 0 means nothing
  // was written.
  const std::size_t written =
      work_.Process(in, length > 0 ? static_cast<std::size_t>(length) : 0, !input_->IsReadOnly(), out,
                    size > 0 ? static_cast<std::size_t>(size) : 0, inputWidth_, inputHeight_, layout);
  // An RGB frame that does not fit is not sent as something else.
  if (written == 0 && layout.RGB32)
    return S_FALSE;
  // Downstream must see the bytes really written, as the buffer can be larger than the frame.
  output->SetActualDataLength(static_cast<long>(written));
  return S_OK;
}
