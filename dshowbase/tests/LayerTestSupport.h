// A minimal transform filter built on the layer, test peers that count the
// references they are given, and a fixture that fails a test which leaves
// any object of the layer alive.
#pragma once

#include "BaseFilter.h"
#include "ComServer.h"
#include "MediaType.h"
#include "TransformFilter.h"

#include <windows.h>
#include <dshow.h>
#include <mmreg.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace layer_test {

using dshowbase::CMediaType;
using Microsoft::WRL::ComPtr;

// {635D1241-3354-46AF-8BC3-64950A39C075}
inline const CLSID CLSID_PassFilter = {
    0x635d1241, 0x3354, 0x46af, {0x8b, 0xc3, 0x64, 0x95, 0x0a, 0x39, 0xc0, 0x75}};
// {C1F400A4-3F08-11D3-9F0B-006008039E37}
inline const CLSID CLSID_NullRendererFilter = {
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
// {D51BD5A1-7548-11CF-A520-0080C77EF58A}
inline const CLSID CLSID_WaveParserFilter = {
    0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};

using dshowbase::SameObject;

// The reference count of an object, read by adding one and releasing it.
inline ULONG Refs(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// 16-bit PCM audio with a WAVEFORMATEX block.
inline CMediaType PcmType(DWORD rate = 8000, WORD channels = 1) {
  CMediaType type(&MEDIATYPE_Audio);
  type.SetSubtype(&MEDIASUBTYPE_PCM);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  auto* format = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
  format->wFormatTag = WAVE_FORMAT_PCM;
  format->nChannels = channels;
  format->nSamplesPerSec = rate;
  format->wBitsPerSample = 16;
  format->nBlockAlign = WORD(2 * channels);
  format->nAvgBytesPerSec = rate * format->nBlockAlign;
  type.SetSampleSize(format->nBlockAlign);
  return type;
}

// A type the pass filter refuses.
inline CMediaType TextType() {
  CMediaType type(&MEDIATYPE_Text);
  type.SetSubtype(&MEDIASUBTYPE_None);
  type.SetFormatType(&FORMAT_None);
  return type;
}

// Takes audio and video, offers three types of the input's major type
// (the input type first) and copies every sample to the output.
class PassFilter : public dshowbase::CTransformFilter {
public:
  explicit PassFilter(IUnknown* outer) : CTransformFilter(outer, CLSID_PassFilter) {}
  static dshowbase::CUnknown* CreateInstance(IUnknown* outer, HRESULT* result);

  HRESULT CheckInputType(const AM_MEDIA_TYPE* type) override;
  HRESULT CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT Transform(IMediaSample* input, IMediaSample* output) override;

  static constexpr int OfferedTypes = 3;
};

// A pass filter held through its IBaseFilter, as a client holds it.
struct FilterRef {
  FilterRef();
  IPin* In() { return filter->InputPin(); }
  IPin* Out() { return filter->OutputPin(); }
  ComPtr<IMemInputPin> InMem();

  ComPtr<IBaseFilter> base;
  PassFilter* filter = nullptr;
};

// IUnknown of a test object owned by the test: it counts references so
// that tests can check them and is never deleted through Release. At the
// end only the owner's reference may be left.
#define LAYER_TEST_COUNTED                                                                     \
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }                                 \
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }                                \
  std::atomic<ULONG> refs{1};

// The parts of IPin a test peer does not need.
class PeerPin : public IPin {
public:
  explicit PeerPin(PIN_DIRECTION direction) : direction_(direction) {}
  virtual ~PeerPin();
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  LAYER_TEST_COUNTED

  HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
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

  // The peer; no reference is held, so that a test may release a filter
  // that is still connected to it.
  IPin* peer = nullptr;

private:
  PIN_DIRECTION direction_;
};

// An upstream output pin that brings its own allocator and pushes samples.
class SourcePin : public PeerPin {
public:
  SourcePin() : PeerPin(PINDIR_OUTPUT) {}
  ~SourcePin() override;
  // Connects to a downstream input pin and hands it the allocator.
  HRESULT Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
  // Delivers one sample of bytes filled with a value, optionally carrying
  // a new media type.
  HRESULT Push(long size = 1024, BYTE fill = 0x40, const AM_MEDIA_TYPE* newType = nullptr);

  ComPtr<IMemAllocator> allocator;
  IMemInputPin* input = nullptr;
};

// A downstream input pin that records what it is given.
class SinkPin : public PeerPin, public IMemInputPin {
public:
  SinkPin() : PeerPin(PINDIR_INPUT) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return PeerPin::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return PeerPin::Release(); }

  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator**) override { return VFW_E_NO_ALLOCATOR; }
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample**, long, long*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

  bool accept = true;
  std::vector<CMediaType> offered;
  ComPtr<IMemAllocator> allocator;
  std::vector<std::vector<BYTE>> samples;
  // The type each sample carried; an empty type where it had none.
  std::vector<CMediaType> sampleTypes;
  int endOfStreams = 0;
  int beginFlushes = 0;
  int endFlushes = 0;
};

// A reference clock that tells the time it is given.
class TestClock : public IReferenceClock {
public:
  ~TestClock();
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  LAYER_TEST_COUNTED
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) override;
  HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE,
                                           DWORD_PTR*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR) override { return E_NOTIMPL; }

  REFERENCE_TIME time = 0;
  HRESULT result = S_OK; // of GetTime
};

// An output pin that offers the types a test gives it. Unless a test sets
// the answer, it accepts the major type, subtype and format type of any of
// its offers.
class OfferPin : public dshowbase::CBaseOutputPin {
public:
  OfferPin(dshowbase::CBaseFilter* filter, dshowbase::CCritSec* lock, HRESULT* result,
           const wchar_t* name)
      : CBaseOutputPin(filter, lock, result, name) {}
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  LONG GetMediaTypeVersion() override { return typesVersion; }

  std::vector<CMediaType> offers;
  LONG typesVersion = 1;
  bool answerSet = false;
  HRESULT answer = S_OK; // of CheckMediaType, when answerSet
};

// {0F4A6C83-39C5-4E58-9B76-8D7E2B1A5C04}
inline const CLSID CLSID_PinSetFilter = {
    0x0f4a6c83, 0x39c5, 0x4e58, {0x9b, 0x76, 0x8d, 0x7e, 0x2b, 0x1a, 0x5c, 0x04}};

// A filter whose output pins a test adds; each addition changes the pin
// version.
class PinSetFilter : public dshowbase::CBaseFilter {
public:
  PinSetFilter() : CBaseFilter(nullptr, &lock, CLSID_PinSetFilter) {}
  int GetPinCount() override { return static_cast<int>(pins.size()); }
  dshowbase::CBasePin* GetPin(int index) override;
  LONG GetPinVersion() override { return pinVersion; }
  OfferPin* AddPin(const wchar_t* name);

  dshowbase::CCritSec lock;
  std::vector<std::unique_ptr<OfferPin>> pins;
  LONG pinVersion = 1;
};

// A pin set filter held through its IBaseFilter.
struct PinSetRef {
  PinSetRef();
  ComPtr<IBaseFilter> base;
  PinSetFilter* filter = nullptr;
};

// Fails the test when an object of the layer outlives it. Members of a
// derived fixture are gone by the time this destructor runs.
class LayerTest : public ::testing::Test {
protected:
  ~LayerTest() override;
};

// A pass filter with a test peer on each side.
class PassFixture : public LayerTest {
protected:
  // Connects the source to the input with a PCM type, then the output to
  // the sink with the filter's first offer.
  void ConnectBoth();

  SourcePin source;
  SinkPin sink;
  FilterRef f; // released first: declared last
};

// Writes a mono 16-bit PCM WAV file of silence; returns its Windows path.
std::wstring WriteWaveFile(const wchar_t* name, DWORD rate, DWORD milliseconds);

} // namespace layer_test
