// The helper's audio streams, renderers, volume and the audio processor.
#include "DShowHlp.h"

#include "AudioProcessor.h"

#include "MediaType.h"

#include <uuids.h>

using namespace classlib;

namespace {

constexpr std::size_t MaxAudioStreams = 1024;

// Lets FindAudioDecoder accept decoders with floating-point output as well as those with integer
// PCM.
const GUID SubtypeIEEEFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

bool IsAudioMajor(const GUID& major) { return major == MEDIATYPE_Audio || major == MEDIATYPE_AnalogAudio; }

// Whether stream index of the selector is audio, and its flags.
bool StreamInfo(IAMStreamSelect* selector, long index, DWORD& flags) {
  AM_MEDIA_TYPE* type = nullptr;
  // Cleared first, so a caller sees no flags when Info fails.
  flags = 0;
  if (FAILED(selector->Info(index, &type, &flags, nullptr, nullptr, nullptr, nullptr, nullptr))) return false;
  const bool audio = type && IsAudioMajor(type->majortype);
  // Info allocates the media type for its caller, so it is freed here whether or not the stream is
  // audio.
  if (type) dshowbase::DeleteMediaType(type);
  return audio;
}

// Looks the processor up again on each call, so no pointer outlives a change of graph; nil when
// the graph has no processor or it lacks the interface.
ComPtr<IAudioProcessor> AudioProcessorOf(TDirectShowHelper& helper) {
  ComPtr<IAudioProcessor> control;
  if (ComPtr<IBaseFilter> processor = helper.FindAudioProcessor())
    processor->QueryInterface(IID_IAudioProcessor, reinterpret_cast<void**>(control.GetAddressOf()));
  return control;
}

} // namespace

// Leaves its result in AudioStreamCount and AudioStreamIndexes as well as in selector. The count
// is carried over from the previous call, so a filter has to offer at least that many audio
// streams to be chosen.
bool TDirectShowHelper::FindAudioStreamSelector(ComPtr<IAMStreamSelect>* selector) {
  bool found = false;
  if (selector) selector->Reset();
  if (!Graph) return false;
  for (const ComPtr<IBaseFilter>& filter : Filters()) {
    ComPtr<IAMStreamSelect> select;
    if (FAILED(filter->QueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(select.GetAddressOf())))) continue;
    DWORD count = 0;
    if (FAILED(select->Count(&count))) continue;
    std::vector<std::int32_t> list;
    for (DWORD j = 0; j < count && list.size() < MaxAudioStreams; ++j) {
      DWORD flags = 0;
      if (StreamInfo(select.Get(), static_cast<long>(j), flags)) list.push_back(static_cast<std::int32_t>(j));
    }
    const int c = static_cast<int>(list.size());
    // The last filter with the largest count wins: from 0, filters with 1, 3, 2 and 3 audio
    // streams set the count to 1, then 3, skip the 2, and the fourth replaces the second.
    // Accepting an equal count lets a repeated call find the same selector again; c > 0 keeps
    // filters without audio out while the count is 0.
    if (c > AudioStreamCount || (c > 0 && c == AudioStreamCount)) {
      AudioStreamCount = c;
      AudioStreamIndexes = std::move(list);
      if (selector) *selector = select;
      found = true;
    }
  }
  return found;
}

bool TDirectShowHelper::HasAudioStreamSelector() { return FindAudioStreamSelector() && AudioRendererCount() < 2; }

// Stream numbers start at 1; 0 means no selector or no enabled audio stream.
int TDirectShowHelper::GetCurrentAudioStream() {
  ComPtr<IAMStreamSelect> selector;
  if (!FindAudioStreamSelector(&selector)) return 0;
  for (int i = 1; i <= AudioStreamCount; ++i) {
    DWORD flags = 0;
    if (StreamInfo(selector.Get(), AudioStreamIndexes[i - 1], flags) && (flags & AMSTREAMSELECTINFO_ENABLED)) return i;
  }
  return 0;
}

void TDirectShowHelper::SelectAudioStream(int n) {
  ComPtr<IAMStreamSelect> selector;
  // The search must come first, as it refreshes the count and list that n is checked against. With
  // video as stream 0 and audio as 1 and 2, the list is {1, 2}, so n = 2 enables selector stream
  // 2.
  if (!FindAudioStreamSelector(&selector) || n < 1 || n > AudioStreamCount) return;
  EnableStream(Graph.Get(), selector.Get(), AudioStreamIndexes[n - 1]);
}

void TDirectShowHelper::EnableStream(IGraphBuilder* graph, IAMStreamSelect* selector, long index) {
  if (!selector) return;
  ComPtr<IMediaControl> control;
  OAFilterState state = State_Stopped;
  HRESULT hr = S_OK;
  if (graph && SUCCEEDED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(control.GetAddressOf())))) {
    // Read before the stop, since afterwards it could no longer tell whether the graph was
    // running.
    control->GetState(0, &state);
    // A graph that is changing state now (the switch was asked from a
    // message handled meanwhile) or that was given up switches nothing.
    if (ChangeGraphState(control.Get(), State_Stopped, hr) != TStateChange::Done) return;
  }
  selector->Enable(index, AMSTREAMSELECTENABLE_ENABLE);
  // Only a graph that was running is started again; one that was paused stays stopped.
  if (control && state == State_Running) ChangeGraphState(control.Get(), State_Running, hr);
}

ComPtr<IBaseFilter> TDirectShowHelper::FindAudioDecoder(int n) {
  ComPtr<IBaseFilter> result;
  if (!Graph) return result;
  // k counts down while the filters are enumerated, so n = 0 is the last of the expected decoders.
  // With two streams k starts at 1: the first match answers n = 1, the second n = 0.
  int k = HasAudioStreamSelector() ? AudioStreamCount - 1 : AudioRendererCount() - 1;
  const CLSID processor = CLSID_KZAudioProcessor;
  for (const ComPtr<IBaseFilter>& filter : Filters()) {
    ComPtr<IEnumPins> pins;
    Check(filter->EnumPins(&pins), "Filter.EnumPins");
    ComPtr<IPin> output = FindPinInEnum(pins.Get(), pdOutput);
    if (!output) continue;
    AM_MEDIA_TYPE type{};
    // Fails for an unconnected pin, which rules the filter out.
    if (FAILED(output->ConnectionMediaType(&type))) continue;
    const bool pcm = type.formattype == FORMAT_WaveFormatEx &&
                     (type.subtype == MEDIASUBTYPE_PCM || type.subtype == SubtypeIEEEFloat);
    // Releases the format block that ConnectionMediaType allocated, before any path leaves this
    // pass.
    dshowbase::FreeMediaType(type);
    // The program's own processor also puts out PCM and would otherwise take a decoder's place in
    // the count.
    if (!pcm || GetFilterClassID(filter.Get()) == processor) continue;
    // Kept at each match, so when k never meets n the last matching filter is returned.
    result = filter;
    if (k == n) break;
    --k;
  }
  return result;
}

void TDirectShowHelper::SetAudioVolume(int renderer, long volume) {
  ComPtr<IBasicAudio> audio;
  if (ComPtr<IBaseFilter> filter = GetAudioRenderer(renderer); filter && SUCCEEDED(filter->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(audio.GetAddressOf()))))
    audio->put_Volume(volume);
}

void TDirectShowHelper::SetAudioBalance(int renderer, long balance) {
  ComPtr<IBasicAudio> audio;
  if (ComPtr<IBaseFilter> filter = GetAudioRenderer(renderer); filter && SUCCEEDED(filter->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(audio.GetAddressOf()))))
    audio->put_Balance(balance);
}

// The helper stores no setting: without a processor in the graph the value is dropped and has to
// be set again once there is one.
void TDirectShowHelper::SetEQBand(std::uint8_t band, float dB) {
  if (ComPtr<IAudioProcessor> p = AudioProcessorOf(*this)) p->SetEqualizerBand(band, dB);
}

void TDirectShowHelper::SetEQAmplify(float dB) {
  if (ComPtr<IAudioProcessor> p = AudioProcessorOf(*this)) p->SetEqualizerAmplify(dB);
}

void TDirectShowHelper::SetNormalization(bool on) {
  // True is handed over as -1, all bits set, rather than 1.
  if (ComPtr<IAudioProcessor> p = AudioProcessorOf(*this)) p->SetNormalizationEnabled(on ? -1 : 0);
}

void TDirectShowHelper::SetNormalizationMaxAmp(std::int32_t thousandths) {
  if (ComPtr<IAudioProcessor> p = AudioProcessorOf(*this)) p->SetNormalizationMaxAmp(thousandths);
}
