// The filter object: interfaces, creation, media types of both pins,
// buffer sizing and the format state recorded per pin.
#include "DVDenoiser.h"

#include "DVDenoiserPins.h"
#include "Guids.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

namespace DENOISER {

using dshowbase::AMOVIESETUP_MEDIATYPE;
using dshowbase::AMOVIESETUP_PIN;
using dshowbase::CMediaType;

namespace {

// {7C63D475-46D7-4466-8EB3-817315AB3137}
const GUID MEDIASUBTYPE_Planar422 = {0x7C63D475, 0x46D7, 0x4466,
                                     {0x8E, 0xB3, 0x81, 0x73, 0x15, 0xAB, 0x31, 0x37}};

// The FourCC subtype 'I420', which uuids.h does not declare.
const GUID MEDIASUBTYPE_I420 = {0x30323449, 0x0000, 0x0010,
                                {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// The converter's colour code of a subtype, 0 for any other.
int32_t ColourCodeOf(const GUID& subtype) {
  // The table holds more subtypes than the pins accept, since IsPlanar also looks up the planar
  // ones here. A new format needs a row before SetMediaType can record its code.
  static const struct {
    GUID subtype;
    ColourCode code;
  } table[] = {
      {MEDIASUBTYPE_YUY2, ColourCode::YUY2},
      {MEDIASUBTYPE_YUYV, ColourCode::YUYV},
      {MEDIASUBTYPE_UYVY, ColourCode::UYVY},
      {MEDIASUBTYPE_YVYU, ColourCode::YVYU},
      {MEDIASUBTYPE_YV12, ColourCode::YV12},
      {MEDIASUBTYPE_I420, ColourCode::I420},
      {MEDIASUBTYPE_IYUV, ColourCode::IYUV},
      {MEDIASUBTYPE_Planar422, ColourCode::Planar422},
      {MEDIASUBTYPE_RGB32, ColourCode::RGB32},
      {MEDIASUBTYPE_RGB24, ColourCode::RGB24},
  };
  for (const auto& entry : table)
    if (entry.subtype == subtype)
      return static_cast<int32_t>(entry.code);
  // SetMediaType tests for this 0 and then leaves the code it recorded before as it was.
  return 0;
}

// GetStride asks this because the image size of a planar format also counts the chroma planes, so
// size divided by height is not the length of a luma row.
bool IsPlanar(const GUID& subtype) {
  int32_t code = ColourCodeOf(subtype);
  return code == int32_t(ColourCode::YV12) || code == int32_t(ColourCode::Planar422) ||
         code == int32_t(ColourCode::IYUV) || code == int32_t(ColourCode::I420);
}

// The time per frame in units of 100 ns, or 0 without a readable format block. The BitmapHeader
// test has to come first: it proves that the block is one of the two known headers and large
// enough for the casts below.
REFERENCE_TIME AvgTimePerFrame(const AM_MEDIA_TYPE& type) {
  if (!DVDenoiser::BitmapHeader(type))
    return 0;
  if (type.formattype == FORMAT_VideoInfo2)
    return reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
  return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
}

// Negotiation on both pins goes through this test. It must list the same three subtypes as
// PinMediaTypes and the kinds table of OutputTypeFor.
bool IsAcceptedSubtype(const GUID& subtype) {
  return subtype == MEDIASUBTYPE_YUY2 || subtype == MEDIASUBTYPE_RGB24 ||
         subtype == MEDIASUBTYPE_RGB32;
}

const wchar_t FilterName[] = L"NORVANE Lumaveil";

} // namespace

// Both entries of SetupPins point at this array and give its length as 3, so a further type means
// changing that number in both.
const AMOVIESETUP_MEDIATYPE PinMediaTypes[3] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
};

namespace {
wchar_t InputPinName[] = L"Input";
wchar_t OutputPinName[] = L"Output";
// The second of the four flags marks the output pin. The record below gives the length of this
// array as 2.
const AMOVIESETUP_PIN SetupPins[2] = {
    {InputPinName, FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 3, PinMediaTypes},
    {OutputPinName, FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 3, PinMediaTypes},
};

// Hosts create the filter by its class: with this merit graph builders
// never put it into other programs' graphs of their own accord.
constexpr DWORD FilterMerit = 0x200000;
} // namespace

const dshowbase::AMOVIESETUP_FILTER FilterSetupData = {&CLSID_DVDenoiser, FilterName,
                                                       FilterMerit, 2, SetupPins};

// Creation

dshowbase::CUnknown* DVDenoiser::CreateInstance(IUnknown* outer, HRESULT* result) {
  // The constructor can't return a failure, so it leaves one in *result. A filter whose
  // construction failed is still returned, and the caller has to look at both the pointer and the
  // result.
  auto* filter = new (std::nothrow) DVDenoiser(outer, result);
  if (!filter) {
    *result = E_OUTOFMEMORY;
    return nullptr;
  }
  if (SUCCEEDED(*result))
    *result = filter->Initialize();
  return filter;
}

// The renderer keeps to the parameter record of a base class, which C++ constructs before any
// member of this class, so its address is already valid here.
DVDenoiser::DVDenoiser(IUnknown* outer, HRESULT* result)
    : CTransformFilter(outer, CLSID_DVDenoiser), renderer_(&paramRecord_) {
  *result = S_OK;
  // Both pins report into this one variable. It is looked at only when both were allocated, so a
  // lack of memory takes precedence over a pin's own failure.
  HRESULT pinResult = S_OK;
  input_.reset(new (std::nothrow) CIPInputPin(this, &pinResult, L"Input"));
  output_.reset(new (std::nothrow) CIPOutputPin(this, &pinResult, L"Output"));
  if (!input_ || !output_)
    *result = E_OUTOFMEMORY;
  else if (FAILED(pinResult))
    *result = pinResult;
  // The settings have to be loaded before the overlay call below, which takes its picture and text
  // from the parameter record.
  LoadSettings();
  // Keeps the current text and picture for the renderer until the input
  // size is known.
  UpdateOverlayFromSettings();
}

// Settings are written back only when savePending is set in the parameter record; otherwise the
// stored ones stay untouched.
DVDenoiser::~DVDenoiser() {
  if (paramRecord_.savePending)
    SaveSettings();
}

HRESULT DVDenoiser::Initialize() { return S_OK; }

// The casts hold because the constructor puts exactly these pin classes into input_ and output_.
CIPInputPin* DVDenoiser::Input() { return static_cast<CIPInputPin*>(input_.get()); }
CIPOutputPin* DVDenoiser::Output() { return static_cast<CIPOutputPin*>(output_.get()); }

HRESULT STDMETHODCALLTYPE DVDenoiser::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  if (iid == IID_ISpecifyPropertyPages)
    return dshowbase::GetInterface(static_cast<ISpecifyPropertyPages*>(this), object);
  // IBaseFilter derives from IPersist as well, so the object has that interface by more than one
  // route. All three IDs are answered with the IModuleConfig side, and this has to happen before
  // the base class gets to answer.
  if (iid == IID_IPersist || iid == IID_IPersistStream || iid == IID_IModuleConfig)
    return dshowbase::GetInterface(static_cast<IModuleConfig*>(this), object);
  return CTransformFilter::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE DVDenoiser::GetPages(CAUUID* pages) {
  if (!pages)
    return E_POINTER;
  // The count stays 0 until the array exists, so a failed allocation leaves the caller an empty
  // list. On success the caller owns the array and frees it with CoTaskMemFree.
  pages->cElems = 0;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems)
    return E_OUTOFMEMORY;
  pages->cElems = 1;
  pages->pElems[0] = CLSID_PropPageMain;
  return S_OK;
}

// Reports the filter's own name whatever name the graph gave it.
HRESULT STDMETHODCALLTYPE DVDenoiser::QueryFilterInfo(FILTER_INFO* info) {
  // The base class fills the whole record first; after that only the name is replaced.
  HRESULT hr = CTransformFilter::QueryFilterInfo(info);
  if (FAILED(hr))
    return hr;
  std::wcsncpy(info->achName, FilterName, MAX_FILTER_NAME - 1);
  // wcsncpy writes no terminator when the text fills the space it was given, so the last character
  // is set by hand.
  info->achName[MAX_FILTER_NAME - 1] = L'\0';
  return S_OK;
}

const dshowbase::AMOVIESETUP_FILTER* DVDenoiser::GetSetupData() { return &FilterSetupData; }

// Media-type helpers

const BITMAPINFOHEADER* DVDenoiser::BitmapHeader(const AM_MEDIA_TYPE& type) {
  // The other helpers rely on this check of format type and block size before they read anything.
  // The pointer returned lies inside the type's own format block and is valid only as long as that
  // block is.
  if (!type.pbFormat)
    return nullptr;
  if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
    return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
  if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
    return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  return nullptr;
}

int32_t DVDenoiser::GetWidth(const AM_MEDIA_TYPE& type) {
  const BITMAPINFOHEADER* header = BitmapHeader(type);
  return header ? header->biWidth : 0;
}

// The sign is kept: a positive biHeight means rows stored bottom-up, a negative one top-down.
// SetMediaType records the absolute height and the row order separately.
int32_t DVDenoiser::GetHeight(const AM_MEDIA_TYPE& type) {
  const BITMAPINFOHEADER* header = BitmapHeader(type);
  return header ? header->biHeight : 0;
}

int32_t DVDenoiser::GetStride(const AM_MEDIA_TYPE& type) {
  const BITMAPINFOHEADER* header = BitmapHeader(type);
  if (!header)
    return 0;
  // For a 720x576 YV12 picture of 622080 bytes, size divided by height would give 1080, while a
  // luma row has 720 bytes.
  if (IsPlanar(type.subtype))
    return header->biWidth;
  // Packed formats get their bytes per row from the image size, so padding at the row ends is
  // counted: 829440 bytes over 576 rows give 1440. A height of 0 would divide by zero and gives 0
  // instead.
  int32_t height = std::abs(header->biHeight);
  return height == 0 ? 0 : static_cast<int32_t>(header->biSizeImage / height);
}

// Negotiation

HRESULT DVDenoiser::CheckInputType(const AM_MEDIA_TYPE* type) {
  if (!type)
    return E_POINTER;
  // Only the two format types that BitmapHeader can read are let through.
  if (type->majortype == MEDIATYPE_Video && IsAcceptedSubtype(type->subtype) &&
      (type->formattype == FORMAT_VideoInfo || type->formattype == FORMAT_VideoInfo2))
    return S_OK;
  return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT DVDenoiser::CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output) {
  if (!input || !output)
    return E_POINTER;
  // Any accepted output goes with any input, since frames pass through a 32-bit work frame between
  // the two converters. Frame sizes are not compared.
  if (output->majortype == input->majortype && IsAcceptedSubtype(output->subtype))
    return S_OK;
  return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT DVDenoiser::GetMediaType(int position, CMediaType* type) {
  // Output types are derived from the input's type, so there is nothing to offer before the input
  // is connected.
  if (!Input()->IsConnected())
    return E_UNEXPECTED;
  return OutputTypeFor(Input()->CopyOfMediaType(), position, type);
}

// Positions 0 to 2 offer YUY2, RGB24 and RGB32 with a VIDEOINFOHEADER, positions 3 to 5 the same
// three with a VIDEOINFOHEADER2. Position 4, for example, takes kinds[1], RGB24, in the larger
// header. It changes no filter state, so QueryAcceptInput can try out a type with it.
HRESULT DVDenoiser::OutputTypeFor(const AM_MEDIA_TYPE& input, int position, CMediaType* type) {
  if (position < 0)
    return E_INVALIDARG;
  // This is a success code, so a FAILED test does not catch the end of the list.
  if (position > 5)
    return VFW_S_NO_MORE_ITEMS;

  *type = input;
  // The input's fields are gathered in the larger of the two headers, from which both output forms
  // can be filled. For a VIDEOINFOHEADER input the fields it lacks, such as the interlace flags
  // and aspect ratio, stay zero.
  VIDEOINFOHEADER2 source{};
  if (const BITMAPINFOHEADER* header = BitmapHeader(input)) {
    if (input.formattype == FORMAT_VideoInfo2) {
      source = *reinterpret_cast<const VIDEOINFOHEADER2*>(input.pbFormat);
    } else {
      const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(input.pbFormat);
      source.rcSource = info->rcSource;
      source.rcTarget = info->rcTarget;
      source.dwBitRate = info->dwBitRate;
      source.dwBitErrorRate = info->dwBitErrorRate;
      source.AvgTimePerFrame = info->AvgTimePerFrame;
      source.bmiHeader = *header;
    }
  }

  // The order must match the values SetMediaType gives outputPosition_. For YUY2 the compression
  // field holds the FourCC, which is the first part of the subtype GUID.
  static const struct {
    const GUID* subtype;
    WORD bitCount;
    DWORD compression;
  } kinds[3] = {{&MEDIASUBTYPE_YUY2, 16, MEDIASUBTYPE_YUY2.Data1},
                {&MEDIASUBTYPE_RGB24, 24, BI_RGB},
                {&MEDIASUBTYPE_RGB32, 32, BI_RGB}};
  const auto& kind = kinds[position % 3];
  // Width, height and its sign are kept from the input; only depth, compression and size change.
  // An input of 720 by -576 offered as RGB32 gets 720 * 576 * 4 = 1658880 bytes.
  BITMAPINFOHEADER header = source.bmiHeader;
  header.biBitCount = kind.bitCount;
  header.biCompression = kind.compression;
  // A top-down input still gives a positive image size.
  header.biSizeImage = static_cast<DWORD>(header.biWidth) *
                       static_cast<DWORD>(std::abs(header.biHeight)) * (kind.bitCount / 8);

  type->SetSubtype(kind.subtype);
  if (position < 3) {
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!info)
      return E_OUTOFMEMORY;
    info->rcSource = source.rcSource;
    info->rcTarget = source.rcTarget;
    info->dwBitRate = source.dwBitRate;
    info->dwBitErrorRate = source.dwBitErrorRate;
    info->AvgTimePerFrame = source.AvgTimePerFrame;
    info->bmiHeader = header;
    type->SetFormatType(&FORMAT_VideoInfo);
  } else {
    auto* info =
        reinterpret_cast<VIDEOINFOHEADER2*>(type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
    if (!info)
      return E_OUTOFMEMORY;
    *info = source;
    // This has to follow the copy of source, which would otherwise bring the input's bitmap header
    // back.
    info->bmiHeader = header;
    type->SetFormatType(&FORMAT_VideoInfo2);
  }
  return S_OK;
}

HRESULT DVDenoiser::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request)
    return E_POINTER;
  auto imageSize = [](const AM_MEDIA_TYPE& type) -> ULONG {
    const BITMAPINFOHEADER* header = BitmapHeader(type);
    return header ? header->biSizeImage : 0;
  };
  CMediaType input = Input()->CurrentMediaType();
  CMediaType output = Output()->CurrentMediaType();
  // The larger of the two images counts, so that a buffer can hold a frame of either pin's format.
  ULONG needed = std::max(imageSize(input), imageSize(output));

  if (request->cBuffers < 1)
    request->cBuffers = 1;
  // A request that is already large enough is left alone. A smaller one is raised to twice the
  // need: 829440 bytes needed make a request of 1658880.
  if (static_cast<ULONG>(request->cbBuffer) < needed)
    request->cbBuffer = static_cast<LONG>(2 * needed);
  ALLOCATOR_PROPERTIES actual{};
  HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr))
    return hr;
  // SetProperties may succeed and still grant less than was asked for, so the granted values are
  // compared one by one.
  if (actual.cBuffers < request->cBuffers || actual.cbBuffer < request->cbBuffer ||
      actual.cbAlign < request->cbAlign)
    return E_FAIL;
  return S_OK;
}

HRESULT DVDenoiser::SetMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type) {
  DVDenoiserConfig& f = filterRecord_;
  if (direction == PINDIR_INPUT) {
    f.inputWidth = GetWidth(*type);
    f.inputHeight = std::abs(GetHeight(*type));
    f.inputPitch = GetStride(*type);
    // The input's size and pitch also go into the parameter record, where the width and height can
    // be read as module parameters.
    paramRecord_.inputWidth = f.inputWidth;
    paramRecord_.inputHeight = f.inputHeight;
    paramRecord_.inputPitch = f.inputPitch;
    if (int32_t code = ColourCodeOf(type->subtype))
      f.inputCode = code;
    REFERENCE_TIME frameTime = AvgTimePerFrame(*type);
    // Whole frames per second from units of 100 ns: 400000 gives 25, and 333667 gives 29 because
    // the fraction is cut off. Without a frame time 30 is assumed.
    f.frameRate = frameTime > 0 ? static_cast<int32_t>(10000000 / frameTime) : 30;
    f.interlaced = type->formattype == FORMAT_VideoInfo2 && BitmapHeader(*type)
                       ? reinterpret_cast<const VIDEOINFOHEADER2*>(type->pbFormat)->dwInterlaceFlags &
                             AMINTERLACE_IsInterlaced
                       : 0;
    inputBottomUp_ = GetHeight(*type) > 0;
    // The converter copies its setup from filterRecord_ and inputBottomUp_, so both must be up to
    // date by now.
    ConfigureInputConverter();
    // The output side reads the work frame, whose size follows the input.
    if (Output() && Output()->IsConnected())
      ConfigureOutputConverter();
  } else {
    f.outputWidth = GetWidth(*type);
    f.outputHeight = std::abs(GetHeight(*type));
    f.outputPitch = GetStride(*type);
    if (int32_t code = ColourCodeOf(type->subtype))
      f.outputCode = code;
    // Only the subtype is remembered, as position 0 to 2, even when the connected type has a
    // VIDEOINFOHEADER2.
    if (type->subtype == MEDIASUBTYPE_YUY2)
      outputPosition_ = 0;
    else if (type->subtype == MEDIASUBTYPE_RGB24)
      outputPosition_ = 1;
    else if (type->subtype == MEDIASUBTYPE_RGB32)
      outputPosition_ = 2;
    outputBottomUp_ = GetHeight(*type) > 0;
    ConfigureOutputConverter();
  }
  return CTransformFilter::SetMediaType(direction, type);
}

void DVDenoiser::ConfigureInputConverter() {
  const DVDenoiserConfig& f = filterRecord_;
  ConversionSetup setup;
  setup.sourceCode = static_cast<ColourCode>(f.inputCode);
  setup.destinationCode = ColourCode::RGB32;
  setup.rows = f.inputHeight;
  setup.columns = f.inputWidth;
  setup.sourceStride = f.inputPitch;
  // The work frame is top-down with 4 bytes a pixel and no padding: a width of 720 gives 2880
  // bytes a row.
  setup.destinationStride = f.inputWidth * 4;
  setup.sourceHeight = setup.destinationHeight = f.inputHeight;
  setup.sourceWidth = setup.destinationWidth = f.inputWidth;
  setup.sourceBottomUp = inputBottomUp_ ? 1 : 0;
  setup.destinationBottomUp = 0;
  setup.interlaced = f.interlaced ? 1 : 0;
  setup.borderMode = 0;
  inputConverter_.Configure(setup);
}

void DVDenoiser::ConfigureOutputConverter() {
  const DVDenoiserConfig& f = filterRecord_;
  ConversionSetup setup;
  setup.sourceCode = ColourCode::RGB32;
  setup.destinationCode = static_cast<ColourCode>(f.outputCode);
  setup.rows = f.outputHeight;
  setup.columns = f.outputWidth;
  // This must equal the destination stride of the input converter, as both describe the same work
  // frame.
  setup.sourceStride = f.inputWidth * 4;
  setup.destinationStride = f.outputPitch;
  setup.sourceHeight = f.inputHeight;
  setup.destinationHeight = f.outputHeight;
  setup.sourceWidth = f.inputWidth;
  setup.destinationWidth = f.outputWidth;
  setup.sourceBottomUp = 0;
  setup.destinationBottomUp = outputBottomUp_ ? 1 : 0;
  setup.interlaced = f.interlaced ? 1 : 0;
  setup.borderMode = 0;
  outputConverter_.Configure(setup);
}

HRESULT DVDenoiser::QueryAcceptInput(const AM_MEDIA_TYPE* type) {
  HRESULT hr = CheckInputType(type);
  if (hr != S_OK || !Output()->IsConnected())
    return hr;
  // With the frame size unchanged the connected output still fits. The height is compared without
  // its sign, so a change of row order alone is accepted here too.
  if (GetWidth(*type) == filterRecord_.inputWidth && std::abs(GetHeight(*type)) == filterRecord_.inputHeight)
    return S_OK;
  CMediaType wanted;
  // The trial type keeps the subtype the output has now, in the new size, and downstream decides.
  hr = OutputTypeFor(*type, outputPosition_, &wanted);
  return FAILED(hr) ? hr : Output()->QueryDownstreamAccept(&wanted);
}

// The reconnection is requested only with the filter stopped and in a graph, and its result does
// not affect the input connection, which succeeds either way.
HRESULT DVDenoiser::CompleteConnect(PIN_DIRECTION direction, IPin*) {
  // A new input renegotiates an output that is already connected.
  if (direction == PINDIR_INPUT && Output()->IsConnected() && state_ == State_Stopped && graph_)
    graph_->Reconnect(Output());
  return S_OK;
}

} // namespace DENOISER
