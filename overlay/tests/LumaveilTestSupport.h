// Shared by the tests that use lumaveil.ax as a host does: registration,
// the saved settings, parameter access and small filter graphs.
#pragma once

#include "ComBase.h"
#include "ModuleConfig.h"
#include "TestWaits.h"

#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace lumaveil_test {

using Microsoft::WRL::ComPtr;

// {C1F400A0-3F08-11D3-9F0B-006008039E37}
inline const CLSID CLSID_SampleGrabberFilter = {
    0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
// {C1F400A4-3F08-11D3-9F0B-006008039E37}
inline const CLSID CLSID_NullRendererFilter = {
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

inline const char SettingsKey[] = "Software\\NORVANE\\Lumaveil\\KZ.exe";

// Calls an export of lumaveil.ax by name.
inline HRESULT CallModule(const char* function) {
  // The module is loaded only for the call, so this works before it is registered. A failed load
  // returns the Windows error as an HRESULT.
  HMODULE module = LoadLibraryA(LUMAVEIL_AX);
  if (!module)
    return HRESULT_FROM_WIN32(GetLastError());
  // Fits only exports that take no arguments and return an HRESULT. The calling convention has to
  // match the export, because on 32-bit x86 the callee clears the stack.
  auto entry = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, function)));
  // An export that is not found gives E_NOINTERFACE instead of a call through null.
  HRESULT hr = entry ? entry() : E_NOINTERFACE;
  FreeLibrary(module);
  return hr;
}

// Registers the module once per test program.
inline void RegisterModule() {
  // The static is initialised on the first call, and later calls only check the stored result
  // again. A failed ASSERT leaves this function but not the test that called it.
  static HRESULT result = CallModule("DllRegisterServer");
  ASSERT_EQ(S_OK, result);
}

// Removes the key with all its subkeys and values. The result is ignored because the key may not
// exist yet.
inline void DeleteSettings() { RegDeleteTreeA(HKEY_CURRENT_USER, SettingsKey); }

// Needs COM initialised on the calling thread and the module registered. EXPECT does not stop the
// test, so on failure the caller gets an empty pointer.
inline ComPtr<IBaseFilter> CreateLumaveil() {
  ComPtr<IBaseFilter> filter;
  CLSID clsid;
  CLSIDFromString(L"{85B9C9D4-4EF6-457B-9AF8-05E577151627}", &clsid);
  EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&filter)));
  return filter;
}

// The pointer is empty when the filter does not offer the interface. The filter itself must not be
// null.
inline ComPtr<IModuleConfig> ConfigOf(IUnknown* filter) {
  ComPtr<IModuleConfig> config;
  filter->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(config.GetAddressOf()));
  return config;
}

// The value goes in as VT_R8 whatever type the parameter has. MCConfig answers S_FALSE when it had
// to convert, so a result other than S_OK need not be a failure.
inline HRESULT SetNumber(IModuleConfig* config, const GUID& id, double value) {
  ModuleConfig::ScopedVariant variant;
  variant.vt = VT_R8;
  variant.dblVal = value;
  return config->SetValue(&id, &variant);
}

// Allocating by length keeps embedded nulls, and an empty text becomes an empty BSTR, not a null
// one.
inline HRESULT SetText(IModuleConfig* config, const GUID& id, const std::wstring& text) {
  ModuleConfig::ScopedVariant variant;
  variant.vt = VT_BSTR;
  variant.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return config->SetValue(&id, &variant);
}

inline double GetNumber(IModuleConfig* config, const GUID& id) {
  ModuleConfig::ScopedVariant variant;
  EXPECT_EQ(S_OK, config->GetValue(&id, &variant));
  // Converting in place lets the same helper read integer and floating point parameters.
  VariantChangeType(&variant, &variant, 0, VT_R8);
  return variant.dblVal;
}

inline std::wstring GetText(IModuleConfig* config, const GUID& id) {
  ModuleConfig::ScopedVariant variant;
  EXPECT_EQ(S_OK, config->GetValue(&id, &variant));
  // A null BSTR or a value of another type reads as an empty text. The length comes from the BSTR,
  // so embedded nulls survive.
  return variant.vt == VT_BSTR && variant.bstrVal
             ? std::wstring(variant.bstrVal, SysStringLen(variant.bstrVal))
             : std::wstring();
}

// Widens byte by byte without a code page, so it suits plain ASCII text only.
inline std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Returns the first pin in the given direction, connected or not, or null when there is none.
inline IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  ComPtr<IEnumPins> pins;
  filter->EnumPins(&pins);
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION found;
    pin->QueryDirection(&found);
    if (found == direction)
      return pin; // the caller owns the reference
    pin->Release();
  }
  return nullptr;
}

// Collects a copy of every sample that passes a sample grabber.
class FrameCollector : public ISampleGrabberCB {
public:
  // Hands out the pointer without counting, in keeping with the fixed results of AddRef and
  // Release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == __uuidof(ISampleGrabberCB)) {
      *object = static_cast<ISampleGrabberCB*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the collector is a member of its FilterGraph and must never
  // be deleted through COM.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample* sample) override {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // Samples arrive on a streaming thread. The test reads frames without this lock, so it should
    // do so only after Run has returned.
    std::lock_guard<std::mutex> lock(mutex_);
    // The bytes are copied because the sample's buffer can be reused after the callback. The
    // actual length is used, as the buffer may be larger than its data.
    frames.emplace_back(data, data + sample->GetActualDataLength());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE*, long) override { return S_OK; }

  std::vector<std::vector<BYTE>> frames;

private:
  std::mutex mutex_;
};

// file source → AVI splitter → [filter] → sample grabber → null renderer,
// run without a clock until the end of the file.
class FilterGraph {
public:
  // subtype: what the sample grabber takes.
  FilterGraph(const std::string& file, IBaseFilter* middle, const GUID& subtype) {
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_PPV_ARGS(&graph)));
    ComPtr<IBaseFilter> source, splitter, grabberFilter, renderer;
    EXPECT_EQ(S_OK, graph->AddSourceFilter(Widen(file).c_str(), L"Source", &source));
    CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&splitter));
    CoCreateInstance(CLSID_SampleGrabberFilter, nullptr, CLSCTX_INPROC_SERVER,
                     IID_PPV_ARGS(&grabberFilter));
    CoCreateInstance(CLSID_NullRendererFilter, nullptr, CLSCTX_INPROC_SERVER,
                     IID_PPV_ARGS(&renderer));
    graph->AddFilter(splitter.Get(), L"Splitter");
    // Without a middle filter the splitter feeds the grabber directly, which gives the frames of
    // the file unprocessed.
    if (middle)
      graph->AddFilter(middle, L"Middle");
    graph->AddFilter(grabberFilter.Get(), L"Grabber");
    graph->AddFilter(renderer.Get(), L"Renderer");

    grabberFilter.As(&grabber);
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.subtype = subtype;
    // Set before the pins are connected, because it limits what the grabber accepts and so forces
    // the output format of the filter ahead of it.
    grabber->SetMediaType(&type);
    // The 0 selects SampleCB; 1 would select BufferCB, which keeps nothing here.
    grabber->SetCallback(&collector, 0);

    std::vector<IBaseFilter*> chain{source.Get(), splitter.Get()};
    if (middle)
      chain.push_back(middle);
    chain.push_back(grabberFilter.Get());
    chain.push_back(renderer.Get());
    connected = true;
    // Links are made from the source onwards and pins are looked up only when needed, since the
    // splitter has no output pins until its input is connected. After a failure the loop goes on,
    // so each broken link is reported.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
      const ComPtr<IPin> out = dshowbase::Adopt(FindPin(chain[i], PINDIR_OUTPUT));
      const ComPtr<IPin> in = dshowbase::Adopt(FindPin(chain[i + 1], PINDIR_INPUT));
      // ConnectDirect puts no other filter in between, whereas an ordinary Connect could add a
      // converter and hide a format mismatch.
      HRESULT hr = out && in ? graph->ConnectDirect(out.Get(), in.Get(), nullptr) : E_FAIL;
      EXPECT_EQ(S_OK, hr) << "link " << i;
      connected = connected && hr == S_OK;
    }
    ComPtr<IMediaFilter> media;
    graph.As(&media);
    // With no clock the renderer does not wait for the sample times, so the file runs as fast as
    // it can be processed.
    media->SetSyncSource(nullptr);
  }

  // Runs to the end of the stream; false when it did not complete.
  bool Run() {
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEventEx> events;
    graph.As(&control);
    graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(events.GetAddressOf()));
    // Run may return S_FALSE while the filters are still starting, so only a real failure ends
    // here.
    if (FAILED(control->Run()))
      return false;
    long code = 0;
    HRESULT hr = events->WaitForCompletion(testwaits::StepMs, &code);
    // The graph is stopped after a timeout as well, before the result is judged. Only EC_COMPLETE
    // counts as success; an abort reports another code.
    control->Stop();
    return hr == S_OK && code == EC_COMPLETE;
  }

  // Members are destroyed in reverse order, so this one must stay declared before graph.
  FrameCollector collector; // outlives the graph that calls it
  ComPtr<IGraphBuilder> graph;
  ComPtr<ISampleGrabber> grabber;
  bool connected = false;
};

} // namespace lumaveil_test
