// A recording sink on the DirectShow base layer, for driving the AVI
// sources without a graph: it takes any type and keeps what arrives.
#pragma once

#include "AVISource.h"
#include "BaseFilter.h"
#include "Pins.h"

#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace avisource_test {

using Microsoft::WRL::ComPtr;

struct Received {
  REFERENCE_TIME start = 0, stop = 0;
  // Starts at -1 because 0 is a valid media time.
  LONGLONG mediaStart = -1, mediaStop = -1;
  bool discontinuity = false, sync = false, preroll = false;
  long size = 0;
  std::vector<BYTE> data;
  // Tells samples from before and after a seek apart: 0 until the first BeginFlush, 1 after it.
  int flushes = 0;  // flushes seen before this sample
};

class RecordingSink;

// Runs on the thread that delivers and writes what it sees into the sink, under the sink's mutex.
// The test's thread reads it there, usually through WaitFor.
class RecordingPin : public dshowbase::CBaseInputPin {
public:
  RecordingPin(RecordingSink* sink, dshowbase::CCritSec* lock);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

private:
  RecordingSink* sink_;
};

class RecordingSink : public dshowbase::CBaseFilter {
public:
  RecordingSink() : CBaseFilter(nullptr, &lock_, GUID_NULL), pin_(this, &lock_) {}
  int GetPinCount() override { return 1; }
  dshowbase::CBasePin* GetPin(int index) override { return index == 0 ? &pin_ : nullptr; }
  // Adds no reference; the pin is a member of the sink and lives as long as it does.
  IPin* Input() { return &pin_; }

  // Waits until the condition holds; false after the deadline.
  template <class F> bool WaitFor(F condition, int seconds = 20) {
    // The condition runs with the mutex held, so it can read samples and the counters directly but
    // must not lock the mutex itself. Receive and EndOfStream wake it.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return condition(); });
  }

  // Guards the recorded samples, the counters and the held references; a test that reads them
  // outside WaitFor while the source runs locks it too.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Received> samples;
  int endOfStreams = 0, flushes = 0, segments = 0;
  // Keeps the samples it gets, so the source's one buffer never comes back.
  bool hold = false;
  std::vector<ComPtr<IMediaSample>> held;
  // What Receive answers.
  HRESULT answer = S_OK;

private:
  dshowbase::CCritSec lock_;
  RecordingPin pin_;
};

// The pin's methods are defined down here because their bodies use the sink's members, which need
// the complete class.
inline RecordingPin::RecordingPin(RecordingSink* sink, dshowbase::CCritSec* lock)
    : CBaseInputPin(sink, lock, nullptr, L"In"), sink_(sink) {}

inline HRESULT STDMETHODCALLTYPE RecordingPin::Receive(IMediaSample* sample) {
  // The base class decides first. Any answer but S_OK, S_FALSE included, goes straight back and
  // the sample is not recorded.
  HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK)
    return hr;
  Received r;
  sample->GetTime(&r.start, &r.stop);
  sample->GetMediaTime(&r.mediaStart, &r.mediaStop);
  r.discontinuity = sample->IsDiscontinuity() == S_OK;
  r.sync = sample->IsSyncPoint() == S_OK;
  r.preroll = sample->IsPreroll() == S_OK;
  r.size = sample->GetActualDataLength();
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  // Copied, because the source may refill the buffer once the sample is released.
  r.data.assign(data, data + r.size);
  std::lock_guard lock(sink_->mutex);
  r.flushes = sink_->flushes;
  sink_->samples.push_back(std::move(r));
  // The extra reference keeps the buffer from returning to its allocator until held is cleared.
  if (sink_->hold)
    sink_->held.emplace_back(sample);
  sink_->changed.notify_all();
  // Given after recording, so a sample is in the list even when the test has the sink answer with
  // a failure.
  return sink_->answer;
}

inline HRESULT STDMETHODCALLTYPE RecordingPin::EndOfStream() {
  std::lock_guard lock(sink_->mutex);
  ++sink_->endOfStreams;
  sink_->changed.notify_all();
  return S_OK;
}

inline HRESULT STDMETHODCALLTYPE RecordingPin::BeginFlush() {
  // Called before the sink's mutex is taken, so the base class does its part without that lock.
  CBaseInputPin::BeginFlush();
  std::lock_guard lock(sink_->mutex);
  ++sink_->flushes;
  return S_OK;
}

inline HRESULT STDMETHODCALLTYPE RecordingPin::EndFlush() { return CBaseInputPin::EndFlush(); }

inline HRESULT STDMETHODCALLTYPE RecordingPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  std::lock_guard lock(sink_->mutex);
  ++sink_->segments;
  return CBaseInputPin::NewSegment(start, stop, rate);
}

// A sink held by reference count like any filter.
inline ComPtr<IBaseFilter> MakeSink(RecordingSink** sink) {
  *sink = new RecordingSink();
  // As with the push source, only the returned pointer owns a reference; the raw one is for
  // reaching the recorded data.
  ComPtr<IBaseFilter> filter;
  (*sink)->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
  return filter;
}

// Each char becomes one wchar_t with no code page conversion, which suits ASCII names.
inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

inline std::string MediaFile(const std::string& name) { return std::string(AVI_MEDIA_DIR) + "\\" + name; }

inline ComPtr<IPin> PinAt(IBaseFilter* filter, int index) {
  ComPtr<IEnumPins> pins;
  filter->EnumPins(&pins);
  ComPtr<IPin> pin;
  // The index counts input and output pins together, in the enumerator's order.
  pins->Skip(static_cast<ULONG>(index));
  pins->Next(1, &pin, nullptr);
  return pin;
}

inline int PinCount(IBaseFilter* filter) {
  ComPtr<IEnumPins> pins;
  filter->EnumPins(&pins);
  int n = 0;
  // The pin of the previous round is released before the next is fetched, so none is left
  // referenced.
  for (ComPtr<IPin> pin; pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK;) ++n;
  return n;
}

inline std::wstring PinName(IPin* pin) {
  PIN_INFO info{};
  pin->QueryPinInfo(&info);
  // QueryPinInfo adds a reference to the filter it reports, which would otherwise keep the filter
  // alive.
  if (info.pFilter) info.pFilter->Release();
  return info.achName;
}

// COM for the test program.
class ComEnvironment : public ::testing::Environment {
public:
  // Google Test calls this before the first test and TearDown after the last, once the environment
  // is registered.
  void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void TearDown() override { CoUninitialize(); }
};

} // namespace avisource_test
