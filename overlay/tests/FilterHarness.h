// A filter object of our own with pins of the test's own on both sides,
// so that tests connect, stream and change formats without a graph.
#pragma once

#include "DVDenoiser.h"
#include "DVDenoiserPins.h"
#include "MediaType.h"

#include <dshow.h>
#include <wrl/client.h>

#include <cstring>
#include <vector>

namespace lumaveil_test {

using dshowbase::CMediaType;
using Microsoft::WRL::ComPtr;

// A video media type with a VIDEOINFOHEADER or VIDEOINFOHEADER2 block.
inline CMediaType VideoType(const GUID& subtype, int width, int height, bool videoInfo2 = false,
                            REFERENCE_TIME frameTime = 400000, DWORD interlaceFlags = 0) {
  CMediaType type(&MEDIATYPE_Video);
  type.SetSubtype(&subtype);
  // Any subtype other than the two RGB ones is taken as 16 bits per pixel, which fits YUY2 and
  // UYVY; a subtype of another depth would need a case of its own.
  WORD bits = subtype == MEDIASUBTYPE_RGB32 ? 32 : subtype == MEDIASUBTYPE_RGB24 ? 24 : 16;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bits;
  // For YUY2 and UYVY the first field of the subtype GUID is the FOURCC code, which is what
  // biCompression holds for such formats.
  header.biCompression = bits == 16 ? subtype.Data1 : BI_RGB;
  // A negative height marks a top-down picture, so its absolute value goes into the size. Rows
  // count as unpadded: 720 x 576 in YUY2 gives 720 * 576 * 2 = 829440 bytes.
  header.biSizeImage = DWORD(width) * DWORD(std::abs(height)) * (bits / 8);
  if (videoInfo2) {
    auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
    info->AvgTimePerFrame = frameTime;
    info->dwInterlaceFlags = interlaceFlags;
    info->bmiHeader = header;
    // The format GUID has to match the block allocated above, because readers choose the structure
    // to cast pbFormat to by this GUID.
    type.SetFormatType(&FORMAT_VideoInfo2);
  } else {
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    info->AvgTimePerFrame = frameTime;
    info->bmiHeader = header;
    type.SetFormatType(&FORMAT_VideoInfo);
  }
  // Harness::ConnectInput takes the size of its upstream buffers from this value.
  type.SetSampleSize(header.biSizeImage);
  return type;
}

// IUnknown of a stack object that COM clients may add references to.
#define LUMAVEIL_TEST_UNKNOWN                                                                  \
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }                                      \
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

// A pin with just enough behaviour to stand at one end of a connection. It is used as it is for
// the upstream side, where the harness calls the filter's input pin directly, and as the base of
// DownstreamPin. Its lifetime is that of the C++ object, so the reference counts are constants.
class PinBase : public IPin {
public:
  explicit PinBase(PIN_DIRECTION direction) : direction_(direction) {}
  virtual ~PinBase() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IPin) {
      *object = static_cast<IPin*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  LUMAVEIL_TEST_UNKNOWN
  HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Disconnect() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin**) override { return VFW_E_NOT_CONNECTED; }
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  // There is no owning filter, so pFilter is null and the caller gets no reference to release.
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override {
    info->pFilter = nullptr;
    info->achName[0] = 0;
    info->dir = direction_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override {
    *direction = direction_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EndOfStream() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override {
    return S_OK;
  }

private:
  PIN_DIRECTION direction_;
};

// The downstream side: records connections, allocators and samples.
class DownstreamPin : public PinBase, public IMemInputPin {
public:
  DownstreamPin() : PinBase(PINDIR_INPUT) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // The cast matters: with two interface bases, the IMemInputPin part lies at another address
    // than the IPin part that PinBase hands out.
    if (iid == IID_IMemInputPin) {
      *object = static_cast<IMemInputPin*>(this);
      return S_OK;
    }
    return PinBase::QueryInterface(iid, object);
  }
  // The macro is needed again although PinBase has it: IMemInputPin brings a second IUnknown,
  // whose AddRef and Release would otherwise stay pure virtual.
  LUMAVEIL_TEST_UNKNOWN

  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE* type) override {
    // The type is recorded before the answer is given, so a refused offer appears in the list too.
    offered.emplace_back(*type);
    return accept ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override {
    asked.emplace_back(*type);
    return accept ? S_OK : S_FALSE;
  }

  // With no allocator on offer here, the filter has to bring its own, which NotifyAllocator then
  // records for the tests to inspect.
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator**) override { return VFW_E_NO_ALLOCATOR; }
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL) override {
    this->allocator = allocator;
    // The count lets a test tell a format change that kept the allocator (still 1) from one that
    // agreed on a new one (2).
    ++allocatorsNotified;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override {
    if (requirements.cbBuffer == 0)
      return E_NOTIMPL;
    *props = requirements;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // The bytes are copied, because the buffer returns to the allocator's pool once the sample is
    // released.
    samples.emplace_back(data, data + sample->GetActualDataLength());
    CMediaType carried;
    AM_MEDIA_TYPE* type = nullptr;
    // GetMediaType gives S_OK and a type the caller must free when the sample carries one.
    // Otherwise the default-constructed type is pushed below, which keeps sampleTypes and samples
    // in step by index.
    if (sample->GetMediaType(&type) == S_OK && type) {
      carried = *type;
      dshowbase::DeleteMediaType(type);
    }
    sampleTypes.push_back(carried);
    if (hold)
      held.emplace_back(sample);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample**, long, long*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

  bool accept = true;
  ALLOCATOR_PROPERTIES requirements{};  // answered when cbBuffer is set
  std::vector<CMediaType> offered;
  std::vector<CMediaType> asked;  // by QueryAccept
  ComPtr<IMemAllocator> allocator;
  int allocatorsNotified = 0;
  std::vector<std::vector<BYTE>> samples;
  std::vector<CMediaType> sampleTypes;  // empty where a sample had none
  // Samples kept while hold is set, as a renderer keeps its picture.
  bool hold = false;
  std::vector<ComPtr<IMediaSample>> held;
};

// The event sink of a graph: the filter finds it through the graph it
// joins, which here is the sink itself.
class EventSink : public IMediaEventSink {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IMediaEventSink)
      return E_NOINTERFACE;
    *object = static_cast<IMediaEventSink*>(this);
    return S_OK;
  }
  LUMAVEIL_TEST_UNKNOWN
  HRESULT STDMETHODCALLTYPE Notify(long code, LONG_PTR param1, LONG_PTR) override {
    events.push_back({code, param1});
    return S_OK;
  }
  // The result may be used for IUnknown calls alone. Those three methods come first in the table
  // of every COM interface, so QueryInterface works through the cast pointer, while a real
  // IFilterGraph method would land in the wrong slot.
  IFilterGraph* AsGraph() { return reinterpret_cast<IFilterGraph*>(static_cast<IUnknown*>(this)); }

  std::vector<std::pair<long, LONG_PTR>> events;
};

// Plays the graph's part around one filter. A test calls ConnectInput, then ConnectOutput, then
// Run on base, and then Push for each frame; the results collect in downstream. Settings meant to
// hold while streaming are committed before Run, since pausing reloads them.
class Harness {
public:
  Harness() : Harness(MadeFilter()) {}
  // A filter the test made, of a class derived from the filter's own; the
  // harness holds its reference.
  explicit Harness(DENOISER::DVDenoiser* made) : filter(made) {
    // This query takes the reference that keeps the object alive. The member filter is a plain
    // pointer beside it, valid as long as base is.
    filter->NonDelegatingQueryInterface(IID_IBaseFilter,
                                        reinterpret_cast<void**>(base.GetAddressOf()));
    CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                     IID_PPV_ARGS(&upstreamAllocator));
  }
  ~Harness() {
    // Held samples go back to their allocator before the filter is stopped.
    downstream.held.clear();
    base->Stop();
    if (upstreamAllocator)
      upstreamAllocator->Decommit();
  }

  IModuleConfig* Config() { return static_cast<IModuleConfig*>(filter); }

  HRESULT ConnectInput(const CMediaType& type) {
    HRESULT hr = filter->Input()->ReceiveConnection(&upstream, &type);
    if (SUCCEEDED(hr)) {
      ALLOCATOR_PROPERTIES request{4, LONG(type.lSampleSize), 1, 0}, actual{};
      // An allocator refuses new properties while it is committed, so a second ConnectInput on the
      // same harness depends on this call. When the connection fails, the allocator is left as it
      // was.
      upstreamAllocator->Decommit();
      upstreamAllocator->SetProperties(&request, &actual);
      upstreamAllocator->Commit();
    }
    return hr;
  }

  HRESULT ConnectOutput(int position) {
    // Positions run from 0 to 5 in the order of the filter's own list, and they exist only after
    // ConnectInput has succeeded.
    CMediaType type;
    HRESULT hr = filter->GetMediaType(position, &type);
    return FAILED(hr) ? hr : filter->Output()->Connect(&downstream, &type);
  }

  // Delivers one input sample filled with a byte value, carrying a new
  // type when one is given.
  HRESULT Push(BYTE fill = 0x40, const AM_MEDIA_TYPE* type = nullptr) {
    ComPtr<IMediaSample> sample;
    // The pool has four buffers and this call waits for a free one. The ComPtr gives the buffer
    // back when Push returns, unless someone else still holds the sample.
    HRESULT hr = upstreamAllocator->GetBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
      return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    std::memset(data, fill, sample->GetSize());
    sample->SetActualDataLength(sample->GetSize());
    // Time stamps advance by 40 ms per sample whatever frame time the media type states: sample 3
    // runs from 1200000 to 1600000.
    REFERENCE_TIME start = pushed * 400000, stop = start + 400000;
    sample->SetTime(&start, &stop);
    if (type)
      sample->SetMediaType(const_cast<AM_MEDIA_TYPE*>(type));
    // The count goes up before delivery, so a sample the filter refuses uses up its time slot as
    // well.
    ++pushed;
    return filter->Input()->Receive(sample.Get());
  }

  static DENOISER::DVDenoiser* MadeFilter() {
    HRESULT hr = S_OK;
    return static_cast<DENOISER::DVDenoiser*>(DENOISER::DVDenoiser::CreateInstance(nullptr, &hr));
  }

  // The pins outlive the filter that holds references to them.
  PinBase upstream{PINDIR_OUTPUT};
  DownstreamPin downstream;
  // Members are destroyed in reverse order, so base lets go of the filter before this allocator
  // and the pins above disappear.
  ComPtr<IMemAllocator> upstreamAllocator;
  ComPtr<IBaseFilter> base;
  DENOISER::DVDenoiser* filter = nullptr;
  LONGLONG pushed = 0;
};

} // namespace lumaveil_test
