/*
 * Implements the shared test objects: a pass-through transform filter, test-owned peer pins and a
 * clock, a filter with pins added at run time, and the fixtures that join them. A sample starts in
 * SourcePin::Push, goes through the layer's input pin to PassFilter::Transform and ends as a byte
 * copy in SinkPin::samples. Source and sink keep plain pointers to their peers, so only the
 * layer's side of a connection counts references, and the destructors of the test objects check
 * that those came back. Connect must precede Push, since it sets the input and commits the
 * allocator that Push draws from.
 */
#include "LayerTestSupport.h"

#include <algorithm>
#include <cstdio>

namespace layer_test {

namespace {

// Joins the multithreaded apartment before the first test and leaves it after the last, so that
// tests can use CoCreateInstance.
class ComApartment : public ::testing::Environment {
public:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
  void TearDown() override { CoUninitialize(); }
};

// The initializer does the work: it registers the environment before main runs the tests.
// Googletest takes ownership and deletes the object.
[[maybe_unused]] const ::testing::Environment* const apartment =
    ::testing::AddGlobalTestEnvironment(new ComApartment);

} // namespace

// PassFilter

dshowbase::CUnknown* PassFilter::CreateInstance(IUnknown* outer, HRESULT* result) {
  auto* filter = new (std::nothrow) PassFilter(outer);
  if (!filter)
    *result = E_OUTOFMEMORY;
  return filter;
}

HRESULT PassFilter::CheckInputType(const AM_MEDIA_TYPE* type) {
  return type->majortype == MEDIATYPE_Audio || type->majortype == MEDIATYPE_Video
             ? S_OK
             : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT PassFilter::CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output) {
  return input->majortype == output->majortype ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT PassFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  // Output buffers as large as the upstream ones.
  ALLOCATOR_PROPERTIES upstream{};
  ComPtr<IMemAllocator> input;
  if (SUCCEEDED(InputPin()->GetAllocator(&input)))
    input->GetProperties(&upstream);
  request->cBuffers = std::max<long>(request->cBuffers, 2);
  // With the source's 8192-byte buffers and a smaller request this gives 8192; an upstream without
  // a known size counts as 0, and the 4096 floor applies.
  request->cbBuffer = std::max<long>({request->cbBuffer, upstream.cbBuffer, 4096});
  ALLOCATOR_PROPERTIES actual{};
  HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr))
    return hr;
  // SetProperties may succeed with other values than asked for, and Transform refuses a sample
  // larger than its output buffer, so a smaller size is an error here.
  return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT PassFilter::GetMediaType(int position, CMediaType* type) {
  if (position < 0)
    return E_INVALIDARG;
  if (position >= OfferedTypes)
    return VFW_S_NO_MORE_ITEMS;
  *type = InputPin()->CurrentMediaType();
  // Position 0 keeps the subtype, 1 and 2 add one and two to its first field, which gives three
  // distinct types with the same format block.
  type->subtype.Data1 += position; // variants after the input type
  return S_OK;
}

HRESULT PassFilter::Transform(IMediaSample* input, IMediaSample* output) {
  BYTE* from = nullptr;
  BYTE* to = nullptr;
  input->GetPointer(&from);
  output->GetPointer(&to);
  long size = input->GetActualDataLength();
  if (size > output->GetSize())
    return E_FAIL;
  std::memcpy(to, from, size);
  output->SetActualDataLength(size);
  return S_OK;
}

FilterRef::FilterRef() {
  HRESULT hr = S_OK;
  filter = static_cast<PassFilter*>(PassFilter::CreateInstance(nullptr, &hr));
  // The new filter carries no reference of its own; this query gives base the first one. The raw
  // filter pointer is good only while something holds such a reference.
  filter->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(base.GetAddressOf()));
}

ComPtr<IMemInputPin> FilterRef::InMem() {
  ComPtr<IMemInputPin> mem;
  In()->QueryInterface(IID_PPV_ARGS(&mem));
  return mem;
}

// PeerPin

PeerPin::~PeerPin() { EXPECT_EQ(1u, refs) << "references left on a test pin"; }

HRESULT STDMETHODCALLTYPE PeerPin::QueryInterface(REFIID iid, void** object) {
  if (iid == IID_IUnknown || iid == IID_IPin) {
    *object = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE PeerPin::Disconnect() {
  if (!peer)
    return S_FALSE;
  peer = nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PeerPin::ConnectedTo(IPin** pin) {
  *pin = peer;
  if (!peer)
    return VFW_E_NOT_CONNECTED;
  peer->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PeerPin::QueryPinInfo(PIN_INFO* info) {
  info->pFilter = nullptr;
  lstrcpynW(info->achName, direction_ == PINDIR_INPUT ? L"Sink" : L"Source", MAX_PIN_NAME);
  info->dir = direction_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PeerPin::QueryDirection(PIN_DIRECTION* direction) {
  *direction = direction_;
  return S_OK;
}

// SourcePin

SourcePin::~SourcePin() {
  if (allocator)
    allocator->Decommit();
}

HRESULT STDMETHODCALLTYPE SourcePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* type) {
  // The receiver must agree first; peer and input are set only after every step has worked, so
  // Push keeps answering VFW_E_NOT_CONNECTED after a failed first attempt.
  HRESULT hr = receiver->ReceiveConnection(this, type);
  if (FAILED(hr))
    return hr;
  ComPtr<IMemInputPin> mem;
  hr = receiver->QueryInterface(IID_PPV_ARGS(&mem));
  if (FAILED(hr))
    return hr;
  // Made once and kept, so a later connection reuses the same allocator: four buffers of 8192
  // bytes, alignment 1, no prefix.
  if (!allocator) {
    hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                          IID_PPV_ARGS(&allocator));
    if (FAILED(hr))
      return hr;
    ALLOCATOR_PROPERTIES request{4, 8192, 1, 0}, actual{};
    allocator->SetProperties(&request, &actual);
  }
  hr = mem->NotifyAllocator(allocator.Get(), FALSE);
  if (FAILED(hr))
    return hr;
  allocator->Commit();
  peer = receiver;
  input = mem.Get(); // no reference, as for the peer
  return S_OK;
}

HRESULT SourcePin::Push(long size, BYTE fill, const AM_MEDIA_TYPE* newType) {
  if (!input)
    return VFW_E_NOT_CONNECTED;
  ComPtr<IMediaSample> sample;
  // Without waiting: when all the buffers are still held downstream, the test gets an error
  // instead of hanging.
  HRESULT hr = allocator->GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT);
  if (FAILED(hr))
    return hr;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  std::memset(data, fill, size);
  sample->SetActualDataLength(size);
  if (newType)
    sample->SetMediaType(const_cast<AM_MEDIA_TYPE*>(newType));
  return input->Receive(sample.Get());
}

// SinkPin

HRESULT STDMETHODCALLTYPE SinkPin::QueryInterface(REFIID iid, void** object) {
  // Only this interface needs a branch here. IUnknown goes to PeerPin and so yields the IPin
  // pointer, which keeps the object's COM identity the same.
  if (iid == IID_IMemInputPin) {
    *object = static_cast<IMemInputPin*>(this);
    AddRef();
    return S_OK;
  }
  return PeerPin::QueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE SinkPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  // Recorded before the accept check, so that tests can count refused offers too.
  offered.emplace_back(*type);
  if (!accept)
    return VFW_E_TYPE_NOT_ACCEPTED;
  peer = connector;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkPin::EndOfStream() {
  ++endOfStreams;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkPin::BeginFlush() {
  ++beginFlushes;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkPin::EndFlush() {
  ++endFlushes;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkPin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
  this->allocator = allocator;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkPin::Receive(IMediaSample* sample) {
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  samples.emplace_back(data, data + sample->GetActualDataLength());
  CMediaType carried;
  AM_MEDIA_TYPE* type = nullptr;
  // GetMediaType hands out a copy that the receiver must free, and S_FALSE when the sample has no
  // type. The push below happens in both cases, which keeps sampleTypes[i] in step with
  // samples[i].
  if (sample->GetMediaType(&type) == S_OK && type) {
    carried = *type;
    dshowbase::DeleteMediaType(type);
  }
  sampleTypes.push_back(carried);
  return S_OK;
}

// TestClock

TestClock::~TestClock() { EXPECT_EQ(1u, refs) << "references left on the clock"; }

HRESULT STDMETHODCALLTYPE TestClock::QueryInterface(REFIID iid, void** object) {
  if (iid == IID_IUnknown || iid == IID_IReferenceClock) {
    *object = static_cast<IReferenceClock*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE TestClock::GetTime(REFERENCE_TIME* now) {
  *now = time;
  return result;
}

// OfferPin

HRESULT OfferPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  if (answerSet)
    return answer;
  for (const CMediaType& offer : offers)
    if (offer.majortype == type->majortype && offer.subtype == type->subtype &&
        offer.formattype == type->formattype)
      return S_OK;
  return S_FALSE;
}

HRESULT OfferPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0)
    return E_INVALIDARG;
  if (position >= static_cast<int>(offers.size()))
    return VFW_S_NO_MORE_ITEMS;
  *type = offers[position];
  return S_OK;
}

HRESULT OfferPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  request->cBuffers = 1;
  request->cbBuffer = 1024;
  ALLOCATOR_PROPERTIES actual{};
  return allocator->SetProperties(request, &actual);
}

// PinSetFilter

dshowbase::CBasePin* PinSetFilter::GetPin(int index) {
  return index >= 0 && index < GetPinCount() ? pins[index].get() : nullptr;
}

OfferPin* PinSetFilter::AddPin(const wchar_t* name) {
  HRESULT hr = S_OK;
  // Each pin is on the heap, so the pointer returned stays valid when the vector grows.
  pins.push_back(std::make_unique<OfferPin>(this, &lock, &hr, name));
  ++pinVersion;
  return pins.back().get();
}

PinSetRef::PinSetRef() {
  filter = new PinSetFilter;
  filter->NonDelegatingQueryInterface(IID_IBaseFilter,
                                      reinterpret_cast<void**>(base.GetAddressOf()));
}

// Fixtures

LayerTest::~LayerTest() {
  EXPECT_EQ(S_OK, dshowbase::DllCanUnloadNowImpl()) << "objects of the layer outlived the test";
}

void PassFixture::ConnectBoth() {
  CMediaType pcm = PcmType();
  ASSERT_EQ(S_OK, source.Connect(f.In(), &pcm));
  ASSERT_EQ(S_OK, f.Out()->Connect(&sink, nullptr));
}

std::wstring WriteWaveFile(const wchar_t* name, DWORD rate, DWORD milliseconds) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  std::wstring path = std::wstring(folder) + name;
  // Two bytes per sample: 8000 Hz for 500 ms gives 8000 * 2 * 500 / 1000 = 8000 bytes.
  DWORD dataSize = rate * 2 * milliseconds / 1000;
  struct {
    char riff[4];
    DWORD riffSize;
    char wave[4];
    char fmt[4];
    DWORD fmtSize;
    WAVEFORMATEX format; // the first 16 bytes are PCMWAVEFORMAT
  } header{};
  std::memcpy(header.riff, "RIFF", 4);
  std::memcpy(header.wave, "WAVE", 4);
  std::memcpy(header.fmt, "fmt ", 4);
  header.fmtSize = 16;
  header.format = {WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
  // Counts everything after this field: "WAVE", the fmt chunk header, its 16 bytes and the data
  // chunk header, then the data. For 8000 bytes of data that is 8036.
  header.riffSize = 4 + 8 + 16 + 8 + dataSize;
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file)
    return {};
  // Writes 36 bytes, stopping before cbSize, to match fmtSize.
  std::fwrite(&header, 1, 12 + 8 + 16, file);
  std::fwrite("data", 1, 4, file);
  std::fwrite(&dataSize, 4, 1, file);
  std::vector<BYTE> silence(dataSize, 0);
  std::fwrite(silence.data(), 1, silence.size(), file);
  std::fclose(file);
  return path;
}

} // namespace layer_test
