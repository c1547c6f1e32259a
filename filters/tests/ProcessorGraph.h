// Small real graphs around the processors: an ffmpeg or sox file through
// Wine's splitters (or samples pushed by the test) into a filter, a sample
// grabber and a null renderer.
#pragma once

#include "BaseFilter.h"
#include "MediaType.h"
#include "TestWaits.h"

#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace processor_test {

using Microsoft::WRL::ComPtr;
using Bytes = std::vector<std::uint8_t>;

inline const CLSID CLSID_SampleGrabberFilter = {
    0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
inline const CLSID CLSID_NullRendererFilter = {
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

inline std::string Fixture(const std::string& name) {
  std::string path = std::string(PROCESSOR_FIXTURES_DIR) + "/" + name;
  for (char& c : path)
    if (c == '/')
      c = '\\';
  return "Z:" + path;
}

inline Bytes ReadFixture(const std::string& name) {
  Bytes bytes;
  if (FILE* f = std::fopen(Fixture(name).c_str(), "rb")) {
    std::uint8_t buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

inline std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The n-th pin of a direction; the caller owns the reference.
inline ComPtr<IPin> PinOf(IBaseFilter* filter, PIN_DIRECTION direction, int n = 0) {
  ComPtr<IEnumPins> pins;
  filter->EnumPins(&pins);
  ComPtr<IPin> pin;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_DIRECTION found;
    pin->QueryDirection(&found);
    if (found == direction && n-- == 0)
      return pin;
  }
  return nullptr;
}

// Waits for a condition with a generous deadline.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = testwaits::StepMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A sample grabber's callback that the test owns: the grabber's references
// do not count.
class GrabberCallback : public ISampleGrabberCB {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_ISampleGrabberCB) {
      *object = static_cast<ISampleGrabberCB*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE*, long) override { return S_OK; }
};

// A copy of every sample that passes a sample grabber.
class SampleCollector : public GrabberCallback {
public:
  HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample* sample) override {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    dshowbase::CMediaType type;
    AM_MEDIA_TYPE* changed = nullptr;
    if (sample->GetMediaType(&changed) == S_OK && changed) {
      type = *changed;
      dshowbase::DeleteMediaType(changed);
    }
    std::lock_guard lock(mutex_);
    samples_.emplace_back(data, data + sample->GetActualDataLength());
    types_.push_back(type);
    return S_OK;
  }

  std::vector<Bytes> Samples() {
    std::lock_guard lock(mutex_);
    return samples_;
  }
  // The media type each sample carried; GUID_NULL ones where it had none.
  std::vector<dshowbase::CMediaType> Types() {
    std::lock_guard lock(mutex_);
    return types_;
  }
  // Every sample joined.
  Bytes Joined() {
    Bytes all;
    for (const Bytes& s : Samples())
      all.insert(all.end(), s.begin(), s.end());
    return all;
  }

private:
  std::mutex mutex_;
  std::vector<Bytes> samples_;
  std::vector<dshowbase::CMediaType> types_;
};

// A graph with a sample grabber (taking the given major type) before a
// null renderer.
class TestGraph {
public:
  explicit TestGraph(const GUID& major) {
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph)));
    CoCreateInstance(CLSID_SampleGrabberFilter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&grabberFilter));
    CoCreateInstance(CLSID_NullRendererFilter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&renderer));
    graph->AddFilter(grabberFilter.Get(), L"Grabber");
    graph->AddFilter(renderer.Get(), L"Renderer");
    grabberFilter.As(&grabber);
    AM_MEDIA_TYPE type{};
    type.majortype = major;
    grabber->SetMediaType(&type);
    grabber->SetCallback(&collector, 0);
    graph.As(&control);
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(events.GetAddressOf()));
  }
  ~TestGraph() {
    if (control)
      control->Stop();
  }

  // A file source with the splitter (or parser) of the given class.
  ComPtr<IBaseFilter> AddFile(const std::string& name, const CLSID& splitterClass) {
    ComPtr<IBaseFilter> source, splitter;
    EXPECT_EQ(S_OK, graph->AddSourceFilter(Widen(Fixture(name)).c_str(), nullptr, &source));
    CoCreateInstance(splitterClass, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&splitter));
    graph->AddFilter(splitter.Get(), nullptr);
    EXPECT_EQ(S_OK, Connect(source.Get(), splitter.Get()));
    return splitter;
  }

  HRESULT Connect(IBaseFilter* from, IBaseFilter* to, int outPin = 0, int inPin = 0) {
    ComPtr<IPin> out = PinOf(from, PINDIR_OUTPUT, outPin);
    ComPtr<IPin> in = PinOf(to, PINDIR_INPUT, inPin);
    return out && in ? graph->ConnectDirect(out.Get(), in.Get(), nullptr) : E_FAIL;
  }

  // filter → grabber → renderer.
  HRESULT Finish(IBaseFilter* last) {
    HRESULT hr = Connect(last, grabberFilter.Get());
    return SUCCEEDED(hr) ? Connect(grabberFilter.Get(), renderer.Get()) : hr;
  }

  void WithoutClock() {
    ComPtr<IMediaFilter> media;
    graph.As(&media);
    media->SetSyncSource(nullptr);
  }

  // Runs to the end of the stream; false when it did not complete.
  bool RunToEnd() {
    if (FAILED(control->Run()))
      return false;
    long code = 0;
    const HRESULT hr = events->WaitForCompletion(testwaits::StepMs, &code);
    control->Stop();
    return hr == S_OK && code == EC_COMPLETE;
  }

  SampleCollector collector; // outlives the graph that calls it
  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  ComPtr<IBaseFilter> grabberFilter;
  ComPtr<ISampleGrabber> grabber;
  ComPtr<IBaseFilter> renderer;
};

} // namespace processor_test
