// A filter module for the opening tests of the real KZ.exe, registered by
// the test under its class identifiers and forced into KZ's graphs.
// The blocking sink: the first one made in a process blocks the rendering
// of its graph for good (it sets the named event
// "TarvelBlockingSink.Entered" as it begins to wait, and goes on only at
// "TarvelBlockingSink.Release"); later ones refuse every stream.
// The opening gate: every one holds the rendering of its graph up until the
// test lets it go (it sets "TarvelOpeningGate.Entered" and waits for
// "TarvelOpeningGate.Release", both releasing one waiter at a time), then
// refuses every stream, so that the file renders as it would without it.
// The long gate: the same with its own events, "TarvelLongGate.Entered" and
// "TarvelLongGate.Release", holding up to three fail-safes: longer than the
// bound of an opening.
// The end gate: passes its video or sound through unchanged, but holds its
// end: as the end of the stream reaches it, it sets "TarvelEndGate.Entered"
// and passes the end on only at "TarvelEndGate.Release" (or after a
// fail-safe), then sets "TarvelEndGate.Passed" once downstream has taken it
// (the renderer has told the graph that the stream is complete). A stop or
// a flush drops the held end.
// The locking gates hold a call into their graph with their lock taken,
// the lock that every method a graph viewer calls of the filter, its pin
// and their enumerators takes, as those of Wine's splitter do: the first
// call they hold sets their event ".Entered" and returns only at
// ".Release" (or after three fail-safes). Their one input pin offers a
// sound type and connects nothing.
// The stop gate holds its first Stop ("TarvelStopGate"): a graph that hangs
// as it stops.
// The sound gate holds the first rendering of a sound stream into its
// graph, in its pin's check of the type ("TarvelSoundGate").
#include "HangingFilters.h"
#include "TransformFilter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {

const CLSID CLSID_BlockingSink = {0x2d6a4f0e, 0x8b13, 0x4c55, {0xa4, 0x0d, 0x71, 0x9e, 0x3b, 0x52, 0xc6, 0x08}};
const CLSID CLSID_OpeningGate = {0x7b0e5c41, 0x2f9a, 0x4d63, {0x8e, 0x15, 0x3c, 0x94, 0xa1, 0xd0, 0xb2, 0x7e}};
const CLSID CLSID_LongGate = {0x3e8d2a67, 0x51c4, 0x4b9f, {0xa2, 0x6e, 0x0f, 0x7b, 0x93, 0xd4, 0x18, 0xc5}};
const CLSID CLSID_StopGate = {0x9c41f7d2, 0x6a08, 0x4e35, {0xb7, 0x1d, 0x52, 0xe8, 0x0c, 0x9a, 0x3f, 0x64}};
const CLSID CLSID_EndGate = {0x5f2b8e93, 0xc4d1, 0x4a07, {0x9e, 0x36, 0x81, 0x0d, 0x7a, 0xc2, 0x4b, 0x5e}};
const CLSID CLSID_SoundGate = {0x5f27c9e4, 0x0b3d, 0x4a81, {0x96, 0xe2, 0x7d, 0x14, 0xa8, 0x3c, 0x55, 0x0f}};

dshowbase::CUnknown* CreateSink(IUnknown*, HRESULT* result) {
  static std::atomic<bool> made{false};
  const bool first = !made.exchange(true);
  // The first sink's events stay open for the process's life.
  HANDLE entered = first ? CreateEventA(nullptr, TRUE, FALSE, "TarvelBlockingSink.Entered") : nullptr;
  HANDLE release = first ? CreateEventA(nullptr, TRUE, FALSE, "TarvelBlockingSink.Release") : nullptr;
  *result = S_OK;
  return new hanging_test::TBlockingSink(first, entered, release, INFINITE);
}

dshowbase::CUnknown* CreateGate(IUnknown*, HRESULT* result) {
  // Open for the process's life.
  static const HANDLE entered = CreateEventA(nullptr, FALSE, FALSE, "TarvelOpeningGate.Entered");
  static const HANDLE release = CreateEventA(nullptr, FALSE, FALSE, "TarvelOpeningGate.Release");
  *result = S_OK;
  return new hanging_test::TBlockingSink(true, entered, release, hanging_test::FailSafeMs, true);
}

dshowbase::CUnknown* CreateLongGate(IUnknown*, HRESULT* result) {
  // Open for the process's life.
  static const HANDLE entered = CreateEventA(nullptr, FALSE, FALSE, "TarvelLongGate.Entered");
  static const HANDLE release = CreateEventA(nullptr, FALSE, FALSE, "TarvelLongGate.Release");
  *result = S_OK;
  return new hanging_test::TBlockingSink(true, entered, release, 3 * hanging_test::FailSafeMs, true);
}

class TLockingGate : public dshowbase::CBaseFilter {
public:
  TLockingGate(HANDLE entered, HANDLE release)
      : CBaseFilter(nullptr, &lock_, GUID_NULL), entered_(entered), release_(release) {}
  HRESULT STDMETHODCALLTYPE GetState(DWORD timeout, FILTER_STATE* state) override {
    dshowbase::CAutoLock lock(&lock_);
    return CBaseFilter::GetState(timeout, state);
  }
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override {
    dshowbase::CAutoLock lock(&lock_);
    return CBaseFilter::QueryFilterInfo(info);
  }
  int GetPinCount() override {
    dshowbase::CAutoLock lock(&lock_);
    return 1;
  }
  dshowbase::CBasePin* GetPin(int index) override {
    dshowbase::CAutoLock lock(&lock_);
    return index == 0 ? &pin_ : nullptr;
  }

protected:
  // Holds the first call that comes here, with the lock taken.
  void Hold() {
    if (held_.exchange(true)) return;
    dshowbase::CAutoLock lock(&lock_);
    SetEvent(entered_);
    WaitForSingleObject(release_, 3 * hanging_test::FailSafeMs);
  }
  // The pin is asked whether it takes the type.
  virtual void Checking(const AM_MEDIA_TYPE& type) = 0;

private:
  class Pin : public dshowbase::CBaseInputPin {
  public:
    explicit Pin(TLockingGate* gate) : CBaseInputPin(gate, &gate->lock_, &result_, L"In"), gate_(gate) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override {
      if (type) gate_->Checking(*type);
      return VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, dshowbase::CMediaType* type) override {
      dshowbase::CAutoLock lock(&gate_->lock_);
      if (position != 0) return VFW_S_NO_MORE_ITEMS;
      *type = dshowbase::CMediaType(&MEDIATYPE_Audio);
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override {
      dshowbase::CAutoLock lock(&gate_->lock_);
      return CBaseInputPin::ConnectionMediaType(type);
    }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override {
      dshowbase::CAutoLock lock(&gate_->lock_);
      return CBaseInputPin::QueryPinInfo(info);
    }

  private:
    HRESULT result_ = S_OK;
    TLockingGate* gate_;
  };

  dshowbase::CCritSec lock_;
  Pin pin_{this};
  HANDLE entered_;
  HANDLE release_;
  std::atomic<bool> held_{false};
};

class TStopGate : public TLockingGate {
public:
  using TLockingGate::TLockingGate;
  HRESULT STDMETHODCALLTYPE Stop() override {
    Hold();
    return CBaseFilter::Stop();
  }

private:
  void Checking(const AM_MEDIA_TYPE&) override {}
};

class TSoundGate : public TLockingGate {
public:
  using TLockingGate::TLockingGate;

private:
  void Checking(const AM_MEDIA_TYPE& type) override {
    if (type.majortype == MEDIATYPE_Audio) Hold();
  }
};

template <class TGate> dshowbase::CUnknown* CreateLockingGate(const char* events, HRESULT* result) {
  // Open for the process's life.
  static const HANDLE entered = CreateEventA(nullptr, FALSE, FALSE, (std::string(events) + ".Entered").c_str());
  static const HANDLE release = CreateEventA(nullptr, FALSE, FALSE, (std::string(events) + ".Release").c_str());
  *result = S_OK;
  return new TGate(entered, release);
}

dshowbase::CUnknown* CreateStopGate(IUnknown*, HRESULT* result) {
  return CreateLockingGate<TStopGate>("TarvelStopGate", result);
}

dshowbase::CUnknown* CreateSoundGate(IUnknown*, HRESULT* result) {
  return CreateLockingGate<TSoundGate>("TarvelSoundGate", result);
}

class TEndGate : public dshowbase::CTransformFilter {
public:
  TEndGate(HANDLE entered, HANDLE release, HANDLE passed)
      : CTransformFilter(nullptr, CLSID_EndGate), entered_(entered), release_(release), passed_(passed) {}
  ~TEndGate() override { CloseHandle(dropped_); }

  HRESULT CheckInputType(const AM_MEDIA_TYPE* type) override {
    return type->majortype == MEDIATYPE_Video || type->majortype == MEDIATYPE_Audio ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output) override {
    return input->majortype == output->majortype && input->subtype == output->subtype ? S_OK
                                                                                      : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT GetMediaType(int position, dshowbase::CMediaType* type) override {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *type = InputPin()->CurrentMediaType();
    return S_OK;
  }
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    ALLOCATOR_PROPERTIES upstream{};
    Microsoft::WRL::ComPtr<IMemAllocator> input;
    if (SUCCEEDED(InputPin()->GetAllocator(&input))) input->GetProperties(&upstream);
    request->cBuffers = std::max<long>(request->cBuffers, 2);
    request->cbBuffer = std::max<long>({request->cbBuffer, upstream.cbBuffer,
                                        static_cast<long>(InputPin()->CurrentMediaType().lSampleSize), 4096});
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
  }
  HRESULT Transform(IMediaSample* input, IMediaSample* output) override {
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    input->GetPointer(&from);
    output->GetPointer(&to);
    const long size = input->GetActualDataLength();
    if (size > output->GetSize()) return E_FAIL;
    std::memcpy(to, from, size);
    output->SetActualDataLength(size);
    return S_OK;
  }

  HRESULT EndOfStream() override {
    ResetEvent(dropped_);
    SetEvent(entered_);
    const HANDLE ends[] = {release_, dropped_};
    if (WaitForMultipleObjects(2, ends, FALSE, hanging_test::FailSafeMs) == WAIT_OBJECT_0 + 1) return S_OK;
    const HRESULT hr = CTransformFilter::EndOfStream();
    SetEvent(passed_);
    return hr;
  }
  HRESULT BeginFlush() override {
    SetEvent(dropped_);
    return CTransformFilter::BeginFlush();
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    // The held end keeps the receive lock, which the stop waits for.
    SetEvent(dropped_);
    return CTransformFilter::Stop();
  }

private:
  HANDLE entered_;
  HANDLE release_;
  HANDLE passed_;
  HANDLE dropped_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

dshowbase::CUnknown* CreateEndGate(IUnknown*, HRESULT* result) {
  // Open for the process's life.
  static const HANDLE entered = CreateEventA(nullptr, FALSE, FALSE, "TarvelEndGate.Entered");
  static const HANDLE release = CreateEventA(nullptr, FALSE, FALSE, "TarvelEndGate.Release");
  static const HANDLE passed = CreateEventA(nullptr, FALSE, FALSE, "TarvelEndGate.Passed");
  *result = S_OK;
  return new TEndGate(entered, release, passed);
}

const dshowbase::CFactoryTemplate Templates[] = {
    {L"Blocking Sink", &CLSID_BlockingSink, CreateSink, nullptr, nullptr},
    {L"Opening Gate", &CLSID_OpeningGate, CreateGate, nullptr, nullptr},
    {L"Long Opening Gate", &CLSID_LongGate, CreateLongGate, nullptr, nullptr},
    {L"Stop Gate", &CLSID_StopGate, CreateStopGate, nullptr, nullptr},
    {L"End Gate", &CLSID_EndGate, CreateEndGate, nullptr, nullptr},
    {L"Sound Gate", &CLSID_SoundGate, CreateSoundGate, nullptr, nullptr}};

} // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return dshowbase::DllGetClassObjectFrom(Templates, clsid, iid, object);
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }
