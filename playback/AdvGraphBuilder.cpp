/*
 * Builds the DirectShow graph that plays a file. Render normally lets the system build it and, if
 * that fails, starts again with a source from BuildSource and decoders that RenderPin looks up by
 * rule in the filter library; FastRender tries those decoders first. AnyRendered, AllRendered and
 * FailureText carry the outcome between the methods, and ResetState clears them at the start of a
 * build. Helper.Graph can become null while a pin is rendered, so it is tested again after such
 * steps. Separately, the core's timer drives PollStreamTitle, which shows a stream's changing
 * title.
 */
#include "AdvGraphBuilder.h"

#include "AviSynthScript.h"
#include "CoreServices.h"
#include "MediaType.h"
#include "MultiLog.h"
#include "PlayerWindow.h"
#include "SysUtils.h"

#include <mmreg.h>
#include <uuids.h>

using namespace classlib;

// Shared by all builders. Its functions may be left unset, so they are tested before a call, and
// an unset one counts as E_NOTIMPL.
TOwnAVISources TAdvancedGraphBuilder::OwnSources;

namespace {

const GUID MEDIATYPE_KZSubtitle = {0xE487EB08, 0x6B26, 0x4BE9, {0x9D, 0xD3, 0x99, 0x34, 0x34, 0xD3, 0x13, 0xFD}};
// RenderKey maps these subtypes to the key "674F".
const GUID VorbisSubtypes[] = {
    {0xD2855FA9, 0x61A7, 0x4DB0, {0xB9, 0x79, 0x71, 0xF2, 0x97, 0xC1, 0x7A, 0x04}},
    {0xCDDCA2D5, 0x6D75, 0x4F98, {0x84, 0x0E, 0x73, 0x7B, 0xED, 0xD5, 0xC6, 0x3B}},
    {0x8D2FD10B, 0x5841, 0x4A6B, {0x89, 0x05, 0x58, 0x8F, 0xEC, 0x1A, 0xDE, 0xD9}},
};
// RemoveSubtitleFilters tries them in this order and takes out the first one found in the graph.
const CLSID SubtitleFilters[] = {
    {0x93A22E7A, 0x5091, 0x45EF, {0xBA, 0x61, 0x6D, 0xA2, 0x61, 0x56, 0xA5, 0xD0}},
    {0x9852A670, 0xF845, 0x491B, {0x9B, 0xE6, 0xEB, 0xD8, 0x41, 0xB8, 0xA6, 0x13}},
};

// Ticks of the core's timer between two polls of a stream title; the count
// runs on from file to file.
constexpr std::uint8_t TitlePollInterval = 10;
// Starts at the limit, so the first tick with a title available polls at once.
std::uint8_t titlePollTicks = TitlePollInterval;

// Looks through the pin's media types until one is a subtitle type. The major type is read before
// the entry is freed, and a pin that cannot list its types counts as having none.
bool OffersSubtitles(IPin* pin) {
  ComPtr<IEnumMediaTypes> types;
  if (FAILED(pin->EnumMediaTypes(&types))) return false;
  AM_MEDIA_TYPE* type = nullptr;
  bool found = false;
  while (!found && types->Next(1, &type, nullptr) == S_OK) {
    found = type->majortype == MEDIATYPE_KZSubtitle;
    dshowbase::DeleteMediaType(type);
  }
  return found;
}

} // namespace

TAdvancedGraphBuilder::TAdvancedGraphBuilder(TDirectShowHelper& helper)
    : Helper(helper), Library(std::make_unique<TFilterLibrary>(Core ? Core->GetExeDir() : "",
                                               PrefsOrNone().ReadBool("Modules.DirectShow.LocalFiltersPriority"))) {
  if (Core && Core->Notifier) Core->Notifier->Add(MakeHandler<&TAdvancedGraphBuilder::PollStreamTitle>(this));
}

TAdvancedGraphBuilder::~TAdvancedGraphBuilder() {
  // The notifier must not keep a handler into a destroyed object, so this undoes the registration
  // made in the constructor.
  if (Core && Core->Notifier) Core->Notifier->Remove(MakeHandler<&TAdvancedGraphBuilder::PollStreamTitle>(this));
}

// FastRender is read again here, so a changed preference applies from the next build on.
void TAdvancedGraphBuilder::ResetState() {
  FailureText.clear();
  AnyRendered = false;
  AllRendered = false;
  FastRender = PrefsOrNone().ReadBool("Modules.DirectShow.FastRender");
  FirstAudioRenderer = true;
}

std::string TAdvancedGraphBuilder::GetFormat(const std::string& fileName) {
  if (IsStreamName(fileName)) return "ShoutCast";
  return MediaFormat ? MediaFormat() : "Unknown";
}

// Returns the name to open: the path of a freshly written script, or the name unchanged when
// scripting is off or the name does not fit into a script. The script has a fixed name in the temp
// directory, so the next one replaces it.
std::string TAdvancedGraphBuilder::ApplyAviSynth(const std::string& fileName) {
  // Only a core's preferences turn the script on.
  if (!PrefsOrNone().ReadBool("Modules.AviSynth.Enabled")) return fileName;
  const std::string exeDir = Core->GetExeDir();
  std::string templ;
  {
    TFileStream in(exeDir + "Plugins\\AviSynth\\" + PrefsOrNone().ReadString("Modules.AviSynth.Script"),
                   fmOpenRead | fmShareDenyNone);
    templ.resize(static_cast<std::size_t>(in.Size()));
    in.ReadBuffer(templ.data(), templ.size());
  }
  const std::optional<std::string> script = ExpandAviSynthTemplate(templ, fileName, exeDir + "Plugins\\AviSynth");
  if (!script) {
    Log("!TAdvancedGraphBuilder.Render: the file name cannot be put into a script");
    return fileName;
  }
  const std::string scriptName = Core->SystemHelper->GetTempDir() + "Temp.avs";
  // The stream closes as the function returns, so the script is complete on disk before the caller
  // opens it.
  TFileStream out(scriptName, fmCreate);
  out.WriteBuffer(script->data(), script->size());
  return scriptName;
}

bool TAdvancedGraphBuilder::Render(const std::string& name) {
  Log("+TAdvancedGraphBuilder.Render");
  ResetState();
  std::string fileName = name;
  // Taken before ApplyAviSynth can replace the name, so a scripted movie.avi still counts as "avi"
  // and not as "avs".
  std::string ext = ExtractFileExt(fileName);
  if (!ext.empty()) ext.erase(0, 1);
  Log("File extension:" + ext);
  fileName = ApplyAviSynth(fileName);
  Format = GetFormat(fileName);
  Log("File format:" + Format);
  // With no known format the extension serves instead, in capitals to match comparisons such as
  // "AVI". If that is empty too, the failure text becomes "ext=".
  if (Format == "Unknown") Format = UpperCase(ext);
  FailureText = Format.empty() ? "ext=" : "";

  HRESULT hr;
  // Fast rendering skips the system's attempt and uses E_FAIL to enter the manual branch below.
  // The IFO format takes the system's way even then.
  if (FastRender && Format != "IFO") {
    Log("=Fast.Render");
    hr = E_FAIL;
  } else {
    Log("TAdvancedGraphBuilder.Render:DSH.RenderFile(\"" + fileName + "\")");
    hr = Helper.RenderFile(fileName);
    LogHR("TAdvancedGraphBuilder.Render", hr);
    if (GraphGivenUp()) return false;
  }
  AnyRendered = SUCCEEDED(hr);
  // S_OK means that the whole file was rendered. A partial render is also a success code, so
  // AnyRendered is set but not AllRendered, and the pins left over get their own attempt.
  AllRendered = hr == S_OK;
  if (AnyRendered) {
    if (!AllRendered) RenderFreePins();
  } else {
    // A failed RenderFile can leave filters behind. The graph is emptied first, then the renderer
    // and the processors go in, so that they are present when the decoders are connected.
    Helper.RemoveAllFilters();
    Helper.AddVideoRenderer();
    Helper.AddProcessors();
    if (BuildSource(fileName)) {
      Log("Source completed");
      RenderFreePins();
    }
  }
  // The second chance for fast rendering: if nothing worked, the graph is emptied again and the
  // system may try after all.
  if (FastRender && !AnyRendered && !AllRendered) {
    Log("Standart rendering");
    Helper.RemoveAllFilters();
    Helper.AddVideoRenderer();
    Helper.AddProcessors();
    hr = Helper.RenderFile(fileName);
    if (hr == S_OK) AllRendered = true;
  }
  if (GraphGivenUp()) return false;
  Helper.RemoveUnusedVideoRenderer();
  // Matters after the retry above, which sets AllRendered alone and leaves a partial result to
  // this line.
  if (hr == VFW_S_PARTIAL_RENDER) AnyRendered = true;
  const bool result = AnyRendered || AllRendered;
  Log(std::string("-TAdvancedGraphBuilder.Render") + (result ? "-1" : "0"));
  return result;
}

// A null graph means that rendering was given up. Both flags are cleared, so results from before
// that point do not count, and the caller has to return at once.
bool TAdvancedGraphBuilder::GraphGivenUp() {
  if (Helper.Graph) return false;
  AnyRendered = AllRendered = false;
  Log("-TAdvancedGraphBuilder.Render0");
  return true;
}

// Tries up to three sources: a filter chosen by the format rule, the system's source filter for
// the name, and for AVI the program's own source. Success means that a source is in the graph; its
// pins are still to be rendered.
bool TAdvancedGraphBuilder::BuildSource(const std::string& fileName) {
  TFilterInf row;
  ComPtr<IBaseFilter> filter = Library->CreateByRule("format=" + Format, row);
  bool success = false;
  if (filter) {
    HRESULT hr = Helper.AddFilter(filter.Get(), row.Name);
    LogHR("TPlayerDS.BuildSource:DSH.Graph.AddFilter(" + row.Name + ")=", hr);
    ComPtr<IFileSourceFilter> source;
    bool loaded = false;
    // The chosen filter may open files itself. If it has no file interface or its Load fails, a
    // plain file reader is put in front of it.
    if (SUCCEEDED(filter.As(&source))) {
      hr = source->Load(ToWide(fileName, MAX_PATH * 4).c_str(), nullptr);
      loaded = SUCCEEDED(hr);
    }
    if (!loaded) {
      ComPtr<IBaseFilter> reader = TDirectShowHelper::CreateFilterByCLSID(CLSID_AsyncReader);
      if (reader) {
        Helper.AddFilter(reader.Get(), "File Source");
        ComPtr<IFileSourceFilter> readerSource;
        if (SUCCEEDED(reader.As(&readerSource))) readerSource->Load(ToWide(fileName, MAX_PATH * 4).c_str(), nullptr);
      }
      hr = Helper.ConnectFilters(reader.Get(), filter.Get());
      if (FAILED(hr)) {
        // Both filters leave the graph again, so the next attempt does not meet them.
        if (reader) Helper.Graph->RemoveFilter(reader.Get());
        Helper.Graph->RemoveFilter(filter.Get());
      }
    }
    success = SUCCEEDED(hr);
    // The title interface is requested for this format alone. An interface kept from an earlier
    // stream is released first.
    if (success && Format == "ShoutCast")
      filter->QueryInterface(IID_IStreamTitleSource, reinterpret_cast<void**>(StreamTitleSource.ReleaseAndGetAddressOf()));
  }
  if (!success && Helper.Graph) {
    ComPtr<IBaseFilter> source;
    const HRESULT hr = Helper.Graph->AddSourceFilter(ToWide(fileName, MAX_PATH * 4).c_str(), L"File Source", &source);
    // A plain file reader does not count, but it stays in the graph.
    success = SUCCEEDED(hr) && TDirectShowHelper::GetFilterClassID(source.Get()) != CLSID_AsyncReader;
  }
  if (!success && Format == "AVI") {
    // Clears what the failed attempts left behind, including the plain reader.
    Helper.RemoveAllFilters();
    Helper.AddVideoRenderer();
    Helper.AddProcessors();
    success = BuildAdvancedAVISource(fileName);
  }
  // This flag lets PollStreamTitle begin its work.
  if (Format == "ShoutCast" && StreamTitleSource) StreamTitleAvailable = StreamTitleSource->TitleAvailable() != 0;
  return success;
}

bool TAdvancedGraphBuilder::BuildAdvancedAVISource(const std::string& fileName) {
  ComPtr<IBaseFilter> source = OwnSources.CreateAVISource ? OwnSources.CreateAVISource() : nullptr;
  HRESULT hr = source ? Helper.AddFilter(source.Get(), "Advanced AVI Source") : E_NOTIMPL;
  if (FAILED(hr)) {
    LogHR("TPlayerDS.BuildAdvancedAVISource:Graph.AddFilter", hr);
    return false;
  }
  ComPtr<IFileSourceFilter> load;
  hr = source.As(&load);
  if (SUCCEEDED(hr)) hr = load->Load(ToWide(fileName, MAX_PATH * 4).c_str(), nullptr);
  if (FAILED(hr)) {
    // A source that could not load its file must not stay in the graph with nothing behind its
    // pins.
    Helper.Graph->RemoveFilter(source.Get());
    LogHR("TPlayerDS.BuildAdvancedAVISource:AviSrc.Load", hr);
    return false;
  }
  return true;
}

// Works like Render from the source onward, with one source filter for several files. The graph is
// emptied first, and neither a renderer nor a processor is added here.
bool TAdvancedGraphBuilder::RenderMultiSource(const std::vector<std::string>& fileNames) {
  Log("+TAdvancedGraphBuilder.RenderMultiSource");
  ResetState();
  FailureText = "proc=MultiLoad";
  Helper.RemoveAllFilters();
  ComPtr<IBaseFilter> source = OwnSources.CreateMultiAVISource ? OwnSources.CreateMultiAVISource() : nullptr;
  HRESULT hr = source ? Helper.AddFilter(source.Get(), "Multi AVI Source") : E_NOTIMPL;
  LogHR("Graph.AddFilter(MAviSrc)", hr);
  if (SUCCEEDED(hr)) {
    hr = OwnSources.LoadFiles ? OwnSources.LoadFiles(source.Get(), fileNames) : E_NOTIMPL;
    LogHR("MAviSrc.LoadFiles", hr);
    if (SUCCEEDED(hr))
      RenderFreePins();
    else
      Helper.Graph->RemoveFilter(source.Get());
  }
  Log("-TAdvancedGraphBuilder.RenderMultiSource");
  // A pin whose rendering was given up took the graph with it.
  return Helper.Graph && (AnyRendered || AllRendered);
}

// AllRendered starts true and falls with the first pin that fails, while AnyRendered is just
// raised, so an earlier success is kept. Without free pins AllRendered stays true, which Render
// counts as success.
void TAdvancedGraphBuilder::RenderFreePins() {
  Log("+TPlayerDS.RenderFreePins");
  AllRendered = true;
  int n = 0;
  // The list is a snapshot that holds references, so it stays valid while rendering changes the
  // graph. Pins of filters added on the way are not visited.
  for (const ComPtr<IPin>& pin : GetFreeOutputPins()) {
    // A pin whose rendering was given up took the graph with it.
    if (!Helper.Graph) break;
    Log("TPlayerDS.RenderFreePins:Pin no. " + IntToStr(n++) + "...");
    if (!IsOutputPin(pin.Get())) continue;
    if (RenderPin(pin.Get()))
      AnyRendered = true;
    else
      AllRendered = false;
  }
  Log("-TPlayerDS.RenderFreePins");
}

// Collects unconnected pins of both directions; RenderFreePins sorts out the inputs with
// IsOutputPin. With DisableSubs set, pins that offer subtitles are left out.
std::vector<ComPtr<IPin>> TAdvancedGraphBuilder::GetFreeOutputPins() {
  std::vector<ComPtr<IPin>> list;
  if (!Helper.Graph) return list;
  const bool skipSubtitles = PrefsOrNone().ReadBool("Modules.DirectShow.DisableSubs");
  for (const ComPtr<IBaseFilter>& filter : Helper.Filters()) {
    bool ownProcessor = false;
    // In fast mode the pins of the two processors are left out, since InsertVideoDecoder and
    // InsertAudioDecoder connect them themselves.
    if (FastRender) {
      const CLSID id = TDirectShowHelper::GetFilterClassID(filter.Get());
      ownProcessor = id == CLSID_KZVideoProcessor || id == CLSID_KZAudioProcessor;
    }
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) continue;
    pins->Reset();
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
      const bool marked = ownProcessor || (skipSubtitles && OffersSubtitles(pin.Get()));
      if (!marked && !TDirectShowHelper::IsPinConnected(pin.Get())) list.push_back(pin);
    }
  }
  return list;
}

bool TAdvancedGraphBuilder::IsOutputPin(IPin* pin) {
  PIN_DIRECTION dir;
  return pin && SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_OUTPUT;
}

// Gives the part of a library rule behind "vidc=" or "audc=": MPEG-1 video gives "MPG1", an audio
// format tag of 0x0055 gives "0055". An MPEGVideo format block makes the type video whatever its
// major type says. A type that is neither gives an empty key with both flags false.
std::string TAdvancedGraphBuilder::RenderKey(const AM_MEDIA_TYPE& type, bool& video, bool& audio) {
  video = type.majortype == MEDIATYPE_Video || type.formattype == FORMAT_MPEGVideo;
  audio = !video && type.majortype == MEDIATYPE_Audio;
  if (video) {
    if (type.subtype == MEDIASUBTYPE_MPEG1Payload || type.subtype == MEDIASUBTYPE_MPEG1Video) return "MPG1";
    if (type.subtype == MEDIASUBTYPE_MPEG2_VIDEO) return "MPG2";
    return TFilterLibrary::FourCCToStr(type.subtype.Data1);
  }
  if (!audio) return {};
  std::string key;
  // The format tag is the first 16-bit field of the block, so two bytes are enough to read it.
  if (type.formattype == FORMAT_WaveFormatEx && type.pbFormat && type.cbFormat >= 2)
    key = classlib::Format("%.4X", *reinterpret_cast<const std::uint16_t*>(type.pbFormat));
  // Without a usable tag the subtype decides instead.
  if (key.empty() || key == "0000") {
    if (type.subtype == MEDIASUBTYPE_DOLBY_AC3) key = "2000";
    for (const GUID& vorbis : VorbisSubtypes)
      if (type.subtype == vorbis) key = "674F";
  }
  return key;
}

// Normal mode lets the system render the pin first and turns to the library's decoders if that
// fails; fast mode does it the other way round. The pin's media types are tried in the order the
// pin lists them, until one works.
bool TAdvancedGraphBuilder::RenderPin(IPin* pin) {
  Log("+TPlayerDS.RenderPin");
  if (!pin) {
    Log("-TPlayerDS.RenderPin(NIL Pin)");
    return false;
  }
  std::string deferred;
  if (!FastRender) {
    Log("TPlayerDS.RenderPin: TryNormal DSH.Graph.Render(Pin)");
    if (SUCCEEDED(Helper.Render(pin))) {
      AnyRendered = true;
      Log("-TPlayerDS.RenderPin(NormalRender)");
      return true;
    }
    if (!Helper.Graph) {
      Log("-TPlayerDS.RenderPin");
      return false;
    }
  }
  ComPtr<IEnumMediaTypes> types;
  if (SUCCEEDED(pin->EnumMediaTypes(&types))) {
    AM_MEDIA_TYPE* type = nullptr;
    while (types->Next(1, &type, nullptr) == S_OK) {
      // Frees the type on each way out of the loop body, including continue and return.
      std::unique_ptr<AM_MEDIA_TYPE, void (*)(AM_MEDIA_TYPE*)> owned(type, &dshowbase::DeleteMediaType);
      bool video = false, audio = false;
      const std::string key = RenderKey(*type, video, audio);
      if (!video && !audio) continue;
      const std::string rule = (video ? "vidc=" : "audc=") + key;
      TFilterInf row;
      ComPtr<IBaseFilter> decoder = Library->CreateByRule(rule, row);
      // The decoder may be null when no rule matches. Video then fails, while uncompressed audio
      // can still be connected without one.
      const bool ok = video ? RenderVideoPin(pin, decoder.Get(), *type, row.Name)
                            : RenderAudioPin(pin, decoder.Get(), *type, row.Name);
      if (ok) {
        Log("-TPlayerDS.RenderPin");
        return true;
      }
      if (FastRender)
        deferred = rule;
      else
        SetFailureText(rule);
    }
  }
  if (FastRender) {
    if (SUCCEEDED(Helper.Render(pin))) {
      AnyRendered = true;
      Log("-TPlayerDS.RenderPin");
      return true;
    }
    if (!deferred.empty()) FailureText = deferred;
  }
  Log("-TPlayerDS.RenderPin");
  return false;
}

bool TAdvancedGraphBuilder::RenderVideoPin(IPin* pin, IBaseFilter* decoder, const AM_MEDIA_TYPE&,
                                           const std::string& name) {
  return FastRender ? InsertVideoDecoder(pin, decoder, name) : RenderPinByFilter(pin, decoder, name);
}

bool TAdvancedGraphBuilder::RenderAudioPin(IPin* pin, IBaseFilter* decoder, const AM_MEDIA_TYPE& type,
                                           const std::string& name) {
  return FastRender ? InsertAudioDecoder(pin, decoder, type, name) : RenderPinByFilter(pin, decoder, name);
}

bool TAdvancedGraphBuilder::RenderPinByFilter(IPin* pin, IBaseFilter* decoder, const std::string& name) {
  if (!pin || !decoder) return false;
  // The decoder goes in before the pin is rendered, because the graph builder tries filters
  // already in the graph before it looks for others.
  const HRESULT hr = Helper.AddFilter(decoder, name);
  LogHR("TPlayerDS.RenderPinByFilter:DSH.Graph.AddFilter(" + name + ")=", hr);
  if (FAILED(hr)) return false;
  Log("TPlayerDS.RenderPinByFilter:DSH.Graph.Render(Pin)");
  return SUCCEEDED(Helper.Render(pin));
}

// Builds the chain from the pin's filter through the decoder and, if there is one, the video
// processor to the renderer.
bool TAdvancedGraphBuilder::InsertVideoDecoder(IPin* pin, IBaseFilter* decoder, const std::string& name) {
  if (!pin || !decoder) return false;
  ComPtr<IBaseFilter> upstream = TDirectShowHelper::GetPinFilter(pin);
  Helper.AddFilter(decoder, name);
  // Kept until the end, where a decoder that got no input is taken out of the graph again.
  const HRESULT upstreamResult = Helper.ConnectFilters(upstream.Get(), decoder);
  ComPtr<IBaseFilter> renderer = Helper.FindVideoRenderer();
  if (!renderer) return false;
  HRESULT hr;
  TFPUControlWord fpu;
  if (ComPtr<IBaseFilter> processor = Helper.FindVideoProcessor()) {
    ComPtr<IPin> out = TDirectShowHelper::GetFreePin(decoder, pdOutput);
    ComPtr<IPin> in = TDirectShowHelper::GetFreePin(processor.Get(), pdInput);
    hr = out && in ? Helper.Graph->Connect(out.Get(), in.Get()) : E_FAIL;
    if (SUCCEEDED(hr)) {
      ComPtr<IPin> processorOut = TDirectShowHelper::GetFreePin(processor.Get(), pdOutput);
      hr = processorOut ? Helper.Graph->Render(processorOut.Get()) : E_FAIL;
    }
  } else {
    hr = Helper.ConnectFilters(decoder, renderer.Get());
    if (FAILED(hr)) {
      // When decoder and renderer do not fit directly, the graph builder may insert converters
      // between them.
      ComPtr<IPin> out = TDirectShowHelper::GetFreePin(decoder, pdOutput);
      hr = out ? Helper.Graph->Render(out.Get()) : E_FAIL;
    }
  }
  if (FAILED(upstreamResult)) Helper.Graph->RemoveFilter(decoder);
  return SUCCEEDED(hr);
}

bool TAdvancedGraphBuilder::InsertAudioDecoder(IPin* pin, IBaseFilter* decoder, const AM_MEDIA_TYPE& type,
                                               const std::string& name) {
  if (!pin) return false;
  ComPtr<IBaseFilter> upstream = TDirectShowHelper::GetPinFilter(pin);
  ComPtr<IBaseFilter> processor = Helper.FindAudioProcessor();
  if (decoder) Helper.AddFilter(decoder, name);
  const std::string rendererName = "Default DirectSound Device";
  // PCM and float samples need no decoder, so the pin or its filter is connected straight to the
  // processor or renderer.
  const bool uncompressed = type.subtype == MEDIASUBTYPE_PCM || type.subtype == MEDIASUBTYPE_IEEE_FLOAT;
  HRESULT upstreamResult = S_OK;
  if (!uncompressed) upstreamResult = Helper.ConnectFilters(upstream.Get(), decoder);
  bool answer = false;
  TFPUControlWord fpu;
  if (processor) {
    ComPtr<IPin> source = uncompressed ? ComPtr<IPin>(pin) : TDirectShowHelper::GetFreePin(decoder, pdOutput);
    ComPtr<IPin> in = TDirectShowHelper::GetFreePin(processor.Get(), pdInput);
    const HRESULT hr = source && in ? Helper.Graph->Connect(source.Get(), in.Get()) : E_FAIL;
    // The processor gets one sound renderer, created for the first audio pin of a build. For later
    // pins the answer stays false, even if they connected to the processor.
    if (FirstAudioRenderer) {
      FirstAudioRenderer = false;
      ComPtr<IBaseFilter> renderer = TDirectShowHelper::CreateFilterByCLSID(CLSID_DSoundRender);
      if (renderer) {
        Helper.AddFilter(renderer.Get(), rendererName);
        Helper.ConnectFilters(processor.Get(), renderer.Get());
      }
      answer = SUCCEEDED(hr);
    }
  } else {
    ComPtr<IBaseFilter> renderer = TDirectShowHelper::CreateFilterByCLSID(CLSID_DSoundRender);
    if (renderer) {
      Helper.AddFilter(renderer.Get(), rendererName);
      answer = SUCCEEDED(Helper.ConnectFilters(uncompressed ? upstream.Get() : decoder, renderer.Get()));
    }
  }
  // A decoder that uncompressed sound did not need, or that could not be connected to its source,
  // does not stay in the graph.
  if (decoder && (uncompressed || FAILED(upstreamResult))) Helper.Graph->RemoveFilter(decoder);
  return answer;
}

// Takes the subtitle filter out of a finished graph and closes the gap by joining its neighbours.
void TAdvancedGraphBuilder::RemoveSubtitleFilters() {
  ComPtr<IBaseFilter> filter;
  for (const CLSID& clsid : SubtitleFilters)
    if ((filter = Helper.FindFilterByCLSID(clsid))) break;
  if (!filter) return;
  ComPtr<IPin> upstream, downstream;
  ComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(&pins))) return;
  ComPtr<IPin> pin;
  // The neighbours have to be noted before the filter is disconnected, as ConnectedTo would find
  // none afterwards.
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    ComPtr<IPin> peer;
    if (FAILED(pin->ConnectedTo(&peer))) continue;
    PIN_DIRECTION dir;
    pin->QueryDirection(&dir);
    if (dir == PINDIR_INPUT) {
      AM_MEDIA_TYPE type{};
      if (SUCCEEDED(pin->ConnectionMediaType(&type))) {
        // The filter can have a subtitle input beside the picture input. Just the latter has to be
        // carried on.
        if (type.majortype != MEDIATYPE_KZSubtitle) upstream = peer;
        // The structure is a local variable, so its contents are freed but not the structure
        // itself.
        dshowbase::FreeMediaType(type);
      }
    } else {
      downstream = peer;
    }
  }
  Helper.DisconnectFilter(filter.Get());
  Helper.Graph->RemoveFilter(filter.Get());
  if (!upstream) return;
  TFPUControlWord fpu;
  // If the neighbours refuse a direct connection, or nothing was connected behind the filter, the
  // graph builder looks for a way from the upstream pin.
  if (!downstream || FAILED(Helper.Graph->Connect(upstream.Get(), downstream.Get())))
    Helper.Graph->Render(upstream.Get());
}

// Ten calls raise the counter from 0 to 10 and the next one polls, so a title is fetched on every
// eleventh tick. Ticks without an available title do not count.
void TAdvancedGraphBuilder::PollStreamTitle() {
  if (!StreamTitleAvailable) return;
  if (titlePollTicks < TitlePollInterval) {
    ++titlePollTicks;
    return;
  }
  titlePollTicks = 0;
  if (!StreamTitleSource || !StreamTitleSource->TitleAvailable()) return;
  LPWSTR raw = StreamTitleSource->GetTitle();
  if (!raw) return;
  const std::string title = WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(raw), wcslen(raw)));
  // GetTitle hands over a task-memory string. It is freed once the converted copy exists, before
  // the early returns below.
  CoTaskMemFree(raw);
  if (title == Helper.StreamTitle) return;
  Helper.StreamTitle = title;
  // An empty title is remembered but not shown, so the same title coming back after a blank one is
  // announced again.
  if (title.empty()) return;
  if (PlayerWindow) {
    PlayerWindow->SetCaption(title);
    PlayerWindow->SetTrayTip(title);
  }
  if (Core) Core->ShowOSDText(AnsiToUtf8(title));
}
