/*
 * Runs each buffer in place through the equalizer and then the normaliser, and exposes the
 * settings of both over COM. Create builds the filter and hands it out as an IBaseFilter. The
 * setters write straight to the two members that Process uses, so a change takes hold while audio
 * is flowing, without a restart.
 */
#include "AudioProcessor.h"

#include <new>

using Microsoft::WRL::ComPtr;

const CLSID CLSID_AudioProcessor = {0x4F985C0A, 0x683A, 0x488A, {0x98, 0x8B, 0x4A, 0x7E, 0xBE, 0xDA, 0xD8, 0x88}};
const IID IID_IAudioProcessor = CLSID_AudioProcessor;

TAudioProcessor::TAudioProcessor(const wchar_t* name, REFCLSID clsid, IUnknown* outer)
    : TAudioFilter(name, clsid, outer) {}

ComPtr<IBaseFilter> TAudioProcessor::Create(TGraphStateChange change) {
  ComPtr<IBaseFilter> filter;
  auto* made = new (std::nothrow) TAudioProcessor(L"Audio Processor", CLSID_AudioProcessor, nullptr);
  if (!made)
    return filter;
  made->SetGraphStateChange(std::move(change));
  // The query takes the reference that filter then owns, so made is not released here.
  made->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
  return filter;
}

HRESULT STDMETHODCALLTYPE TAudioProcessor::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  // IAudioProcessor derives from IAudioFilter, so one pointer answers for both; the cast picks
  // that base's part of the object.
  if (iid == IID_IAudioProcessor || iid == IID_IAudioFilter)
    return dshowbase::GetInterface(static_cast<IAudioProcessor*>(this), object);
  return TAudioFilter::NonDelegatingQueryInterface(iid, object);
}

void TAudioProcessor::Process(std::uint8_t* data, const TAudioFormatInfo& format) {
  const auto size = static_cast<std::size_t>(format.Size);
  equalizer_.Process(data, size, format.IsFloat != 0, format.Channels, format.BitsPerSample, format.SampleRate);
  // Comes second so that the peak is measured after the bands have raised or lowered the signal.
  normaliser_.Process(data, size, format.IsFloat != 0, format.Channels, format.BitsPerSample, format.SampleRate);
}

// The normaliser's gain and hold count carry on across a reset; only the equalizer's history is
// cleared.
void TAudioProcessor::Reset() { equalizer_.ResetHistory(); }

void TAudioProcessor::FormatChanged(const TAudioFormatInfo&) { Reset(); }

HRESULT STDMETHODCALLTYPE TAudioProcessor::GetSamples(std::int32_t** samples, std::int32_t* count) {
  return TAudioFilter::GetSamples(samples, count);
}

HRESULT STDMETHODCALLTYPE TAudioProcessor::GetEqualizerEnabled(std::int32_t* value) {
  if (!value)
    return E_POINTER;
  *value = equalizer_.Enabled ? -1 : 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TAudioProcessor::SetEqualizerEnabled(std::int32_t value) {
  // Any nonzero value switches it on, so the -1 from the getter can be passed back.
  equalizer_.Enabled = value != 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TAudioProcessor::GetEqualizerAmplify(float* dB) {
  if (!dB)
    return E_POINTER;
  *dB = equalizer_.GetPreamp();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TAudioProcessor::SetEqualizerAmplify(float dB) {
  equalizer_.SetPreamp(dB);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TAudioProcessor::GetEqualizerBand(std::int32_t index, float* dB) {
  if (!dB)
    return E_POINTER;
  if (index < 0 || index >= TEQ::Bands)
    return E_INVALIDARG;
  *dB = equalizer_.GetBand(index);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TAudioProcessor::SetEqualizerBand(std::int32_t index, float dB) {
  // SetBand indexes its array unchecked, so the range 0 to 9 is enforced here.
  if (index < 0 || index >= TEQ::Bands)
    return E_INVALIDARG;
  equalizer_.SetBand(index, dB);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TAudioProcessor::GetNormalizationEnabled(std::int32_t* value) {
  if (!value)
    return E_POINTER;
  *value = normaliser_.Enabled ? -1 : 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TAudioProcessor::SetNormalizationEnabled(std::int32_t value) {
  normaliser_.Enabled = value != 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TAudioProcessor::GetNormalizationMaxAmp(std::int32_t* thousandths) {
  if (!thousandths)
    return E_POINTER;
  *thousandths = normaliser_.GetMaxAmplification();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TAudioProcessor::SetNormalizationMaxAmp(std::int32_t thousandths) {
  // 2500 caps the gain at 2.5; the normaliser reads the limit once per block.
  normaliser_.SetMaxAmplification(thousandths);
  return S_OK;
}
