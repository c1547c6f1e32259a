// The program's own audio filter "Audio Processor": the ten-band equalizer,
// then the peak normaliser, on the audio of the enabled track.
#pragma once

#include "AudioFilter.h"
#include "DynamicAmplify.h"
#include "EQ.h"

#include <wrl/client.h>

// The class identifier equals the interface identifier.
extern const CLSID CLSID_AudioProcessor;
extern const IID IID_IAudioProcessor;

// Gains in dB; the normaliser's limit in thousandths (1,000 = 1.0).
struct IAudioProcessor : public IAudioFilter {
  virtual HRESULT STDMETHODCALLTYPE GetEqualizerEnabled(std::int32_t* value) = 0; // -1 or 0
  virtual HRESULT STDMETHODCALLTYPE SetEqualizerEnabled(std::int32_t value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEqualizerAmplify(float* dB) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetEqualizerAmplify(float dB) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEqualizerBand(std::int32_t index, float* dB) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetEqualizerBand(std::int32_t index, float dB) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNormalizationEnabled(std::int32_t* value) = 0; // -1 or 0
  virtual HRESULT STDMETHODCALLTYPE SetNormalizationEnabled(std::int32_t value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNormalizationMaxAmp(std::int32_t* thousandths) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetNormalizationMaxAmp(std::int32_t thousandths) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryReserved() = 0;
};

class TAudioProcessor : public TAudioFilter, public IAudioProcessor {
public:
  TAudioProcessor(const wchar_t* name, REFCLSID clsid, IUnknown* outer);

  // A new filter, not registered anywhere, as the helper adds it to graphs;
  // its track switches change the graph's state through change when given.
  static Microsoft::WRL::ComPtr<IBaseFilter> Create(TGraphStateChange change = {});

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  void Process(std::uint8_t* data, const TAudioFormatInfo& format) override;
  void Reset() override;
  void FormatChanged(const TAudioFormatInfo& format) override;

  // IAudioProcessor
  HRESULT STDMETHODCALLTYPE GetSamples(std::int32_t** samples, std::int32_t* count) override;
  HRESULT STDMETHODCALLTYPE GetEqualizerEnabled(std::int32_t* value) override;
  HRESULT STDMETHODCALLTYPE SetEqualizerEnabled(std::int32_t value) override;
  HRESULT STDMETHODCALLTYPE GetEqualizerAmplify(float* dB) override;
  HRESULT STDMETHODCALLTYPE SetEqualizerAmplify(float dB) override;
  HRESULT STDMETHODCALLTYPE GetEqualizerBand(std::int32_t index, float* dB) override;
  HRESULT STDMETHODCALLTYPE SetEqualizerBand(std::int32_t index, float dB) override;
  HRESULT STDMETHODCALLTYPE GetNormalizationEnabled(std::int32_t* value) override;
  HRESULT STDMETHODCALLTYPE SetNormalizationEnabled(std::int32_t value) override;
  HRESULT STDMETHODCALLTYPE GetNormalizationMaxAmp(std::int32_t* thousandths) override;
  HRESULT STDMETHODCALLTYPE SetNormalizationMaxAmp(std::int32_t thousandths) override;
  HRESULT STDMETHODCALLTYPE QueryReserved() override { return S_OK; }

private:
  TEQ equalizer_;
  TDynamicAmplify normaliser_;
};
