#include "DShowHlp.h"

#include "AudioProcessor.h"
#include "VideoProcessor.h"

#include "EventCodeNames.h"
#include "Opening.h"
#include "ReadGate.h"
#include "KnownFilters.h"
#include "RateClock.h"
#include "ComBase.h"
#include "GraphClock.h"
#include "MediaType.h"
#include "CoreServices.h"
#include "MultiLog.h"
#include "SysUtils.h"
#include "WinUtils.h"
#include "Forms.h"

#include <dsound.h>
#include <errors.h>
#include <mfidl.h>
#include <uuids.h>

#include <algorithm>
#include <atomic>
#include <optional>

using namespace classlib;

const CLSID CLSID_KZVideoProcessor = {0xB695DE60, 0x57F8, 0x11D7, {0xB3, 0x3C, 0x52, 0x54, 0x05, 0xF6, 0x61, 0xBB}};
const CLSID CLSID_KZAudioProcessor = {0x4F985C0A, 0x683A, 0x488A, {0x98, 0x8B, 0x4A, 0x7E, 0xBE, 0xDA, 0xD8, 0x88}};

// The Enhanced Video Renderer's interfaces, which no system library defines.
extern "C" const IID IID_IMFVideoDisplayControl = {0xa490b1e4, 0xab84, 0x4d31, {0xa1, 0xb2, 0x18, 0x1e, 0x03, 0xb1, 0x07, 0x7a}};
extern "C" const IID IID_IMFVideoProcessor = {0x6ab0000c, 0xfece, 0x4d1f, {0xa2, 0xac, 0xa9, 0x57, 0x35, 0x30, 0x65, 0x6e}};

const IID IID_IStreamTitleSource = {0x050F0E7F, 0xE129, 0x4851, {0x91, 0xCC, 0x30, 0x09, 0x36, 0x75, 0x09, 0x9A}};

namespace {

const CLSID CLSID_OverlayMixer2 = {0xA0025E90, 0xE45B, 0x11D1, {0xAB, 0xE9, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};
// The legacy DirectShow filter category, where filters keep their names.
const char* const LegacyFilterCategory = "{083863F1-70DE-11D0-BD40-00A0C911CE86}";

// Media services of the Enhanced Video Renderer.
const GUID MRVideoRenderService = {0x1092a86c, 0xab1a, 0x459a, {0xa3, 0x36, 0x83, 0x1f, 0xbc, 0x4d, 0x11, 0xff}};
const GUID MRVideoMixerService = {0x073cd2fc, 0x6cf4, 0x40b7, {0x88, 0x59, 0xe8, 0x95, 0x52, 0xc8, 0x41, 0xf8}};

const GUID* const SystemVideoSubtypes[] = {
    &MEDIASUBTYPE_YVU9,         &MEDIASUBTYPE_MPEG1Packet,     &MEDIASUBTYPE_MPEG1Payload,
    &MEDIASUBTYPE_MPEG1AudioPayload, &MEDIASUBTYPE_MPEG1System, &MEDIASUBTYPE_MPEG1VideoCD,
    &MEDIASUBTYPE_MPEG1Video,   &MEDIASUBTYPE_MPEG1Audio,      &MEDIASUBTYPE_Avi,
    &MEDIASUBTYPE_QTMovie,      &MEDIASUBTYPE_QTRpza,          &MEDIASUBTYPE_QTSmc,
    &MEDIASUBTYPE_QTRle,        &MEDIASUBTYPE_QTJpeg,          &MEDIASUBTYPE_MPEG2_VIDEO,
    &MEDIASUBTYPE_MPEG2_PROGRAM, &MEDIASUBTYPE_MPEG2_TRANSPORT, &MEDIASUBTYPE_MPEG2_AUDIO,
    &MEDIASUBTYPE_DOLBY_AC3,    &MEDIASUBTYPE_CLPL,            &MEDIASUBTYPE_YUYV,
    &MEDIASUBTYPE_IYUV,         &MEDIASUBTYPE_YV12,            &MEDIASUBTYPE_Y411,
    &MEDIASUBTYPE_Y41P,         &MEDIASUBTYPE_YUY2,            &MEDIASUBTYPE_YVYU,
    &MEDIASUBTYPE_UYVY,         &MEDIASUBTYPE_Y211,            &MEDIASUBTYPE_CLJR,
    &MEDIASUBTYPE_IF09,         &MEDIASUBTYPE_RGB1,            &MEDIASUBTYPE_RGB4,
    &MEDIASUBTYPE_RGB8,         &MEDIASUBTYPE_RGB565,          &MEDIASUBTYPE_RGB555,
    &MEDIASUBTYPE_RGB24,        &MEDIASUBTYPE_RGB32,           &MEDIASUBTYPE_ARGB32,
    &MEDIASUBTYPE_Overlay,
};

// The six result codes the language tables explain.
constexpr HRESULT ExplainedCodes[] = {VFW_E_INVALIDMEDIATYPE,  VFW_E_INVALIDSUBTYPE,     VFW_E_NOT_FOUND,
                                      VFW_E_NO_AUDIO_HARDWARE, VFW_E_UNSUPPORTED_STREAM, VFW_E_DVD_DECNOTENOUGH};

// What the graph's RenderFile does, with the gate between a reader the file
// is pulled from and the parser that pulls it.
HRESULT RenderThroughGate(IGraphBuilder* graph, const std::wstring& name, TReadGate* gate) {
  ComPtr<IBaseFilter> source;
  HRESULT hr = graph->AddSourceFilter(name.c_str(), L"Reader", &source);
  if (FAILED(hr)) return hr;
  std::vector<ComPtr<IPin>> outputs;
  ComPtr<IEnumPins> pins;
  if (FAILED(source->EnumPins(&pins))) return VFW_E_CANNOT_RENDER;
  for (ComPtr<IPin> pin; pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK;) {
    PIN_DIRECTION direction;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT) outputs.push_back(pin);
  }
  bool any = false, partial = false, gated = false;
  for (const ComPtr<IPin>& output : outputs) {
    IPin* render = output.Get();
    ComPtr<IAsyncReader> pulled;
    if (!gated && SUCCEEDED(output.As(&pulled)) && SUCCEEDED(graph->AddFilter(gate, L"Read Gate"))) {
      gated = SUCCEEDED(graph->ConnectDirect(output.Get(), gate->GetPin(0), nullptr));
      if (gated)
        render = gate->GetPin(1);
      else
        graph->RemoveFilter(gate);
    }
    hr = graph->Render(render);
    if (SUCCEEDED(hr)) any = true;
    if (hr != S_OK) partial = true;
  }
  if (!any) {
    if (gated) graph->RemoveFilter(gate);
    graph->RemoveFilter(source.Get());
    return VFW_E_CANNOT_RENDER;
  }
  return partial ? VFW_S_PARTIAL_RENDER : S_OK;
}

// Answers the calls into the thread's objects from other apartments and
// programs (into the exposed graph, which they find in the running object
// table, and the objects they reach from it) with a refusal while
// refuse(the interface pointer called, its interface) holds: the caller gets
// RPC_E_CALL_REJECTED. Otherwise the filter there before, if any, decides.
// Refusal is the one answer Wine honours (it serves a call that is to be
// retried later). Wine gives the pointer of the interface called, not the
// object's IUnknown.
class TCallRefuser final : public dshowbase::TOneInterfaceObject<IMessageFilter> {
public:
  TCallRefuser(std::function<bool(IUnknown* object, REFIID iid)> refuse, ComPtr<IMessageFilter> before)
      : refuse_(std::move(refuse)), before_(std::move(before)) {}
  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD type, HTASK caller, DWORD tick, LPINTERFACEINFO info) override {
    // A call back into a call the thread makes belongs to that call.
    if (type != CALLTYPE_NESTED && info && refuse_(info->pUnk, info->iid)) return SERVERCALL_REJECTED;
    return before_ ? before_->HandleInComingCall(type, caller, tick, info) : SERVERCALL_ISHANDLED;
  }
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK callee, DWORD tick, DWORD rejection) override {
    return before_ ? before_->RetryRejectedCall(callee, tick, rejection) : static_cast<DWORD>(-1);
  }
  DWORD STDMETHODCALLTYPE MessagePending(HTASK callee, DWORD tick, DWORD type) override {
    return before_ ? before_->MessagePending(callee, tick, type) : PENDINGMSG_WAITDEFPROCESS;
  }

private:
  const std::function<bool(IUnknown*, REFIID)> refuse_;
  const ComPtr<IMessageFilter> before_;
};

// "{H}:{M}:{S}" of a time in 100-ns units.
std::string FormatHMS(std::int64_t time) { return TSystemHelper::FormatTime("{H}:{M}:{S}", time); }

// The same with a sign before a time below 0: "-0:00:49".
std::string FormatSignedHMS(std::int64_t time) {
  if (time >= 0) return FormatHMS(time);
  // Whole milliseconds first: the magnitude of the lowest value does not fit.
  return "-" + FormatHMS(-(time / 10000) * 10000);
}

// What GetDuration answers when the graph cannot tell the duration.
constexpr std::int64_t UnknownDuration = 36000000000;

HRESULT StopGraph(IMediaControl* control) {
  TFPUControlWord fpu;
  return control->Stop();
}
HRESULT PauseGraph(IMediaControl* control) { return control->Pause(); }
HRESULT RunGraph(IMediaControl* control) { return control->Run(); }

std::int64_t HMSFToTime(const DVD_HMSF_TIMECODE& t) {
  return ((static_cast<std::int64_t>(t.bHours) * 60 + t.bMinutes) * 60 + t.bSeconds) * 10000000;
}

std::string ReadRegistryString(HKEY root, const std::string& key, const char* value) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return {};
  char buffer[1024] = {};
  DWORD size = sizeof buffer - 1, type = 0;
  const LONG result = RegQueryValueExA(h, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(h);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return std::string(buffer, strnlen(buffer, size));
}

bool IsRendererOfKind(const CLSID& clsid, std::initializer_list<int> rows) {
  return std::any_of(rows.begin(), rows.end(), [&](int row) { return clsid == KnownVideoRenderers[row].CLSID; });
}

} // namespace

std::wstring ToWide(std::string_view text, std::size_t maxChars) {
  if (text.empty() || maxChars < 2) return {};
  std::wstring wide(text.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(std::min<std::size_t>(n > 0 ? n : 0, maxChars - 1));
  return wide;
}

// --- floating-point control word ---

TFPUControlWord::TFPUControlWord(std::uint16_t word) : saved_(Current()) {
  __asm__ __volatile__("fldcw %0" : : "m"(word));
}

TFPUControlWord::~TFPUControlWord() { __asm__ __volatile__("fldcw %0" : : "m"(saved_)); }

std::uint16_t TFPUControlWord::Current() {
  std::uint16_t word = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}

// --- errors ---

std::string TDirectShowHelper::ErrorText(HRESULT hr) {
  std::string description;
  if (std::find(std::begin(ExplainedCodes), std::end(ExplainedCodes), hr) != std::end(ExplainedCodes)) {
    description = LangText(Format("DS.Err%.8x", static_cast<unsigned>(hr)));
    while (description.size() > 256) PopLastCharacter(description);
  } else {
    // Looked up on use: the program does not load quartz before it plays.
    char buffer[256] = {};
    using TGetErrorText = DWORD(WINAPI*)(HRESULT, LPSTR, DWORD);
    DWORD n = 0;
    if (HMODULE quartz = LoadLibraryA("quartz.dll")) {
      if (auto getText = reinterpret_cast<TGetErrorText>(reinterpret_cast<void*>(GetProcAddress(quartz, "AMGetErrorTextA"))))
        n = getText(hr, buffer, sizeof buffer);
      FreeLibrary(quartz);
    }
    description = AnsiToUtf8(std::string_view(buffer, std::min<DWORD>(n, sizeof buffer - 1)));
  }
  return LangText("DS.Error") + Format(": 0x%.8x ( %s )", static_cast<unsigned>(hr), description.c_str());
}

void TDirectShowHelper::Check(HRESULT hr, std::string_view scope) {
  if (SUCCEEDED(hr)) return;
  const std::string message = ErrorText(hr) + "\r\nScope:[" + std::string(scope) + "]";
  Log(message);
  throw Exception(message);
}

// --- life cycle ---

// Posted to the calls window when a given-up graph's call has returned.
constexpr UINT WM_GRAPHCALLRETURNED = WM_USER + 1;

TDirectShowHelper::TDirectShowHelper() {
  CoInitialize(nullptr);
  TUtilWindowOptions options;
  options.ClassName = "TDSCallsWindow";
  options.MessageOnly = true;
  callsWindow_ = std::make_unique<TUtilWindow>(
      [this](TMessage& m) {
        if (m.Msg != WM_GRAPHCALLRETURNED) return false;
        ReleaseReturnedGraphs();
        return true;
      },
      options);
  // The thread serves no call from outside that would wait for a graph a
  // call on another thread holds: that graph may itself wait for this
  // thread (a video renderer's window is this thread's).
  if (SUCCEEDED(CoRegisterMessageFilter(nullptr, &earlierCallFilter_))) {
    const ComPtr<IMessageFilter> refuser = dshowbase::Adopt<IMessageFilter>(
        new TCallRefuser([this](IUnknown* object, REFIID iid) { return OutsideCallWouldWait(object, iid); },
                         earlierCallFilter_));
    callRefuserSet_ = SUCCEEDED(CoRegisterMessageFilter(refuser.Get(), nullptr));
    if (!callRefuserSet_) CoRegisterMessageFilter(earlierCallFilter_.Get(), nullptr);
  }
  // Graphs are made and released on more than one thread at once (a
  // given-up rendering goes on on its own), and Wine's DirectSound frees
  // a device whose last user lets go while another thread takes it up,
  // then faults: held here, the device's last user is this helper.
  HoldSoundDevice(GUID_NULL);
}

void TDirectShowHelper::HoldSoundDevice(const GUID& device) {
  if (!IsWine()) return;
  for (const THeldDevice& held : soundDevices_)
    if (held.Id == device) return;
  ComPtr<IDirectSound8> sound;
  if (SUCCEEDED(CoCreateInstance(CLSID_DirectSound8, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound8,
                                 reinterpret_cast<void**>(sound.GetAddressOf()))) &&
      SUCCEEDED(sound->Initialize(device == GUID_NULL ? nullptr : &device)))
    soundDevices_.push_back({device, sound});
  else
    Log("!TDirectShowHelper: the sound device " + GUIDToString(device) + " could not be held");
}

std::vector<GUID> TDirectShowHelper::HeldSoundDevices() const {
  std::vector<GUID> ids;
  for (const THeldDevice& held : soundDevices_) ids.push_back(held.Id);
  return ids;
}

TDirectShowHelper::~TDirectShowHelper() {
  try {
    ReleaseReturnedGraphs();
    FinishPendingClears();
    ClearGraph();
  } catch (const std::exception& e) {
    Log(std::string("!TDirectShowHelper.Destroy: ") + e.what());
  }
  // Calls that have not returned by now keep their graphs, and the sound
  // device their renderers may still take up.
  if (!givenUp_.empty())
    for (THeldDevice& held : soundDevices_) static_cast<void>(held.Device.Detach());
  for (TGivenUpGraph& graph : givenUp_) {
    graph.Call->WhenReturned(nullptr);
    LeakGraph(graph.Parts);
    static_cast<void>(graph.TitleSource.Detach());
  }
  givenUp_.clear();
  callsWindow_.reset();
  soundDevices_.clear();
  retiredWindows_.clear();
  if (callRefuserSet_) CoRegisterMessageFilter(earlierCallFilter_.Get(), nullptr);
  earlierCallFilter_.Reset();
  CoUninitialize();
}

HRESULT TDirectShowHelper::AddFilter(IBaseFilter* filter, const std::string& name) {
  if (!Graph || !filter) return E_POINTER;
  return Graph->AddFilter(filter, ToWide(name).c_str());
}

void TDirectShowHelper::BuildGraph() {
  // Not from a message handled while a graph is built: the building goes on
  // with the helper's fields.
  if (building_) Check(VFW_E_WRONG_STATE, "BuildGraph");
  // A graph still open (the caller did not clear it) goes first: its
  // duration, ROT entry and event window belong to it. So does one that
  // changes state now, out of the fields.
  if (Graph || DvdBuilder || changing_) ClearGraph();
  if (!handlingEvents_) retiredWindows_.clear();
  if (IsDVD) {
    DVDPartial = false;
    Check(DvdBuilderFactory ? DvdBuilderFactory(DvdBuilder.ReleaseAndGetAddressOf())
                            : CoCreateInstance(CLSID_DvdGraphBuilder, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                               IID_IDvdGraphBuilder,
                                               reinterpret_cast<void**>(DvdBuilder.ReleaseAndGetAddressOf())),
          "CoCreateInstance(DVDBuilder)");
    AM_DVD_RENDERSTATUS status{};
    const HRESULT hr = DvdBuilder->RenderDvdVideoVolume(nullptr, AM_DVD_HWDEC_PREFER, &status);
    if (hr == VFW_E_DVD_DECNOTENOUGH) DVDPartial = true;
    Check(hr, "DVDBuilder.RenderDVDVideoVolume(NIL)");
    Check(DvdBuilder->GetDvdInterface(IID_IDvdInfo2, reinterpret_cast<void**>(DvdInfo.ReleaseAndGetAddressOf())),
          "DVDBuilder.GetDVDInterface(IDVDInfo2)");
    Check(DvdBuilder->GetDvdInterface(IID_IDvdControl2,
                                      reinterpret_cast<void**>(DvdControl.ReleaseAndGetAddressOf())),
          "DVDBuilder.GetDVDInterface(IDVDControl2)");
    Check(DvdBuilder->GetFiltergraph(Graph.ReleaseAndGetAddressOf()), "DVDBuilder.GetFilterGraph");
  } else {
    Check(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                           reinterpret_cast<void**>(Graph.ReleaseAndGetAddressOf())),
          "CoCreateInstance(FilterGraph)");
  }
  Check(Graph.As(&MediaControl), "Graph.QueryInterface(IMediaControl)");
  Check(Graph.As(&MediaEvent), "Graph.QueryInterface(IMediaEventEx)");
  if (IsDVD) {
    const HRESULT hr =
        DvdBuilder->GetDvdInterface(IID_IVideoWindow, reinterpret_cast<void**>(VideoWindow.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) DVDPartial = true;
    Check(hr, "DVDBuilder.QueryInterface(IVideoWindow)");
    DvdBuilder->GetDvdInterface(IID_IAMLine21Decoder,
                                reinterpret_cast<void**>(Line21Decoder.ReleaseAndGetAddressOf()));
  } else {
    Check(Graph.As(&VideoWindow), "Graph.QueryInterface(IVideoWindow)");
    Check(Graph.As(&MediaSeeking), "Graph.QueryInterface(IMediaSeeking)");
  }

  TUtilWindowOptions options;
  options.ClassName = "TDSEventWindow";
  options.MessageOnly = true;
  eventWindow_ = std::make_unique<TUtilWindow>([this](TMessage& m) { return HandleEventMessage(m); }, options);
  EventWindow = eventWindow_->Handle();
  Check(MediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(EventWindow), WM_USER, 0),
        "MediaEventEx.SetNotifyWindow");

  if (IsDVD) {
    if (Line21Decoder) Line21Decoder->SetServiceState(AM_L21_CCSTATE_Off);
    DvdControl->SetOption(DVD_ResetOnStop, FALSE);
    DvdControl->SetOption(DVD_NotifyParentalLevelChange, TRUE);
    DvdControl->SetOption(DVD_HMSF_TimeCodeEvents, TRUE);
  }

  AddVideoRenderer();
  AddProcessors();
  AddForcedFilters();

  graphExposed_ = false;
  ExposeGraph = PrefsOrNone().ReadBool("Modules.DirectShow.ExposeGraph");
  if (ExposeGraph) {
    ComPtr<IRunningObjectTable> rot;
    Check(GetRunningObjectTable(0, &rot), "GetRunningObjectTable");
    // Outside graph viewers find the graph by this name; the address is
    // written as its low 32 bits.
    const std::string name =
        Format("FilterGraph %08x pid %08x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(Graph.Get())),
               static_cast<unsigned>(GetCurrentProcessId()));
    ComPtr<IMoniker> moniker;
    Check(CreateItemMoniker(L"!", ToWide(name).c_str(), &moniker), "CreateItemMoniker");
    Check(rot->Register(0, Graph.Get(), moniker.Get(), &ROTCookie), "ROT.Register");
    graphExposed_ = true;
  }
}

void TDirectShowHelper::AddVideoRenderer() {
  if (FindVideoRenderer()) return;
  int n = PrefsOrNone().ReadInteger("Video.VideoRenderer");
  // Wine's Enhanced Video Renderer faults on the first frame of a bottom-up
  // RGB type, the one Wine's own decoders hand it: there the default stays
  // the plain Video Renderer.
  if (n == vrDefault && !IsWindows5() && !IsWine()) n = vrEVR;
  if (n >= 1 && n < static_cast<int>(KnownVideoRenderers.size())) {
    const TFilterInf& row = KnownVideoRenderers[n];
    try {
      ComPtr<IBaseFilter> renderer;
      Check(CreateFilter(row.CLSID, renderer), "CoCreateInstance(VideoRenderer:" + IntToStr(n) + ")");
      Check(AddFilter(renderer.Get(), row.Name), "Graph.AddFilter(" + row.Name + ")");
    } catch (const Exception&) {
      // Rendering picks a renderer instead.
    }
  } else if (n <= 0) {
    if (ComPtr<IBaseFilter> renderer = CreateFilterByCLSID(CLSID_VideoRenderer)) {
      std::string name = "Video Renderer";
      for (const TFilterInf& row : KnownVideoRenderers)
        if (row.CLSID == CLSID_VideoRenderer) {
          name = row.Name;
          break;
        }
      AddFilter(renderer.Get(), name);
    }
  }
  ComPtr<IBaseFilter> renderer = FindVideoRenderer();
  if (renderer && GetFilterClassID(renderer.Get()) == KnownVideoRenderers[vrEVR].CLSID) {
    ComPtr<IMFGetService> service;
    if (SUCCEEDED(renderer.As(&service))) {
      service->GetService(MRVideoRenderService, IID_IMFVideoDisplayControl,
                          reinterpret_cast<void**>(EVRDisplayControl.ReleaseAndGetAddressOf()));
      service->GetService(MRVideoMixerService, IID_IMFVideoProcessor,
                          reinterpret_cast<void**>(EVRVideoProcessor.ReleaseAndGetAddressOf()));
    }
  }
}

void TDirectShowHelper::AddProcessors() {
  if (IsDVD) return;
  if (!FindVideoProcessor() && PrefsOrNone().ReadBool("Video.VideoProcessor")) {
    const bool evr = [this] {
      ComPtr<IBaseFilter> renderer = FindVideoRenderer();
      return renderer && GetFilterClassID(renderer.Get()) == KnownVideoRenderers[vrEVR].CLSID;
    }();
    if (!PrefsOrNone().ReadBool("Modules.DirectShow.FastRender") || !evr) {
      // Created directly, without COM registration.
      ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
      Check(processor ? AddFilter(processor.Get(), "Video Processor") : E_OUTOFMEMORY,
            "Graph.AddFilter(VideoProcessor)");
    }
  }
  if (!FindAudioProcessor() && PrefsOrNone().ReadBool("Sound.Equalizer.Enabled")) {
    // Its track switches stop and run the graph on the one path of state
    // changes. The helper outlives every graph it clears; one it abandoned
    // is never called again.
    const auto change = [this](IMediaControl* control, FILTER_STATE state) {
      HRESULT hr = S_OK;
      switch (ChangeGraphState(control, state, hr)) {
      case TStateChange::Done: return hr;
      case TStateChange::Refused: return VFW_E_WRONG_STATE;
      default: return VFW_E_TIMEOUT;
      }
    };
    if (ComPtr<IBaseFilter> processor = TAudioProcessor::Create(change)) AddFilter(processor.Get(), "Audio Processor");
    ComPtr<IAudioProcessor> control;
    if (ComPtr<IBaseFilter> found = FindAudioProcessor();
        found && SUCCEEDED(found->QueryInterface(IID_IAudioProcessor, reinterpret_cast<void**>(control.GetAddressOf()))))
      control->SetEqualizerEnabled(-1);
  }
}

void TDirectShowHelper::AddForcedFilters() {
  if (!IsDVD && PrefsOrNone().ReadBool("Video.ForceOverlay")) {
    ComPtr<IBaseFilter> overlay;
    Check(CreateFilter(CLSID_OverlayMixer2, overlay), "CoCreateInstance(Overlay)");
    Check(AddFilter(overlay.Get(), "OverlayMixer2"), "Graph.AddFilter(Overlay)");
  }
  for (const std::string& entry : SplitString(PrefsOrNone().ReadString("Modules.DirectShow.ForceFilters"), ',')) {
    if (Trim(entry).empty()) continue;
    try {
      AddForcedFilter(Trim(entry));
    } catch (const Exception&) {
      // Logged by the check; the next entry is tried.
    }
  }
}

void TDirectShowHelper::AddForcedFilter(const std::string& entry) {
  CLSID clsid{};
  Check(CLSIDFromString(ToWide(entry).c_str(), &clsid), "StringToGUID(" + entry + ")");
  ComPtr<IBaseFilter> filter;
  Check(CreateFilter(clsid, filter), "CoCreateInstance(Plugin)");
  const std::string name = "Plugin: " + GetFilterFriendlyName(clsid);
  Check(AddFilter(filter.Get(), name), "Graph.AddFilter(" + name + ")");
}

HRESULT TDirectShowHelper::RenderFile(const std::string& fileName) {
  if (IsDVD) {
    TFPUControlWord fpu;
    if (!DvdControl) return E_POINTER;
    DvdControl->Stop();
    return DvdControl->SetDVDDirectory(ToWide(fileName).c_str());
  }
  PlayingURL = IsStreamName(fileName);
  if (!Graph) return E_POINTER;
  // A local file is read through a gate that a give-up closes.
  const ComPtr<TReadGate> gate = PlayingURL ? nullptr : TReadGate::Create();
  if (gate && ReadGateMade) ReadGateMade(*gate.Get());
  const auto render = [graph = Graph, name = ToWide(fileName, MAX_PATH * 4), gate] {
    if (TDeadlineCaller::CallLeft()) return E_ABORT;
    TFPUControlWord fpu;
    try {
      return gate ? RenderThroughGate(graph.Get(), name, gate.Get()) : graph->RenderFile(name.c_str(), nullptr);
    } catch (...) {
      // Counts as a partial success: the caller looks at what was built.
      return static_cast<HRESULT>(0x00040263);
    }
  };
  const HRESULT hr = BuildStep("Graph.RenderFile", render, fileName);
  // A parser still scanning the file of a given-up rendering stops at its
  // next read.
  if (gate && !Graph) gate->Close();
  return hr;
}

HRESULT TDirectShowHelper::Render(IPin* pin) {
  if (!Graph || !pin) return E_POINTER;
  return BuildStep("Graph.Render(Pin)", [graph = Graph, p = ComPtr<IPin>(pin)] {
    TFPUControlWord fpu;
    return graph->Render(p.Get());
  });
}

HRESULT TDirectShowHelper::RunOpeningStep(TOpening& opening, std::string_view scope, std::function<HRESULT()> step,
                                          const std::string& file, std::shared_ptr<TLeftCall>& left) {
  left.reset();
  if (building_) return VFW_E_WRONG_STATE;
  HRESULT hr = S_OK;
  {
    const TFlagScope building(building_);
    stepping_ = &opening;
    // A file given up while it was read is not read twice at once.
    hr = opening.RunOn(stateCalls_, scope, std::move(step), file.empty() ? nullptr : CallReading(file), left);
    stepping_ = nullptr;
  }
  return hr;
}

void TDirectShowHelper::KeepLeftStep(const std::shared_ptr<TLeftCall>& call, std::string file) {
  // What it holds is released with it; its file is read until then.
  TGraphParts none;
  GiveUpGraph(none, call, false, std::move(file));
  FinishPendingClears();
}

HRESULT TDirectShowHelper::BuildStep(std::string_view scope, std::function<HRESULT()> step, std::string file) {
  if (!Graph) return E_POINTER;
  if (building_) return VFW_E_WRONG_STATE;
  // A step outside an opening (of a test, say) has a bound of its own.
  std::optional<TOpening> own;
  TOpening& opening = opening_ ? *opening_ : own.emplace(std::string(), BuildTimeout);
  TGraphParts parts = TakeGraph();
  std::shared_ptr<TLeftCall> left;
  HRESULT hr = S_OK;
  {
    const THold hold(*this, parts);
    hr = RunOpeningStep(opening, scope, std::move(step), file, left);
  }
  // Outside an opening, only a give-up takes the graph along: a step that
  // never started (its file is still read by a given-up step) leaves the
  // graph as it was.
  const bool dropsGraph = own ? hr == E_ABORT && own->GivenUp() : opening.EndedBy(hr);
  if (!left && !dropsGraph) {
    PutGraph(parts);
    // Graphs released meanwhile wait for no state change.
    FinishPendingClears();
    return hr;
  }
  // Asks the building to return soon; it may not.
  if (parts.Graph) parts.Graph->Abort();
  if (left)
    GiveUpGraph(parts, left, true, std::move(file));
  else
    pendingClears_.push_back(std::move(parts));
  ForgetGraph();
  FinishPendingClears();
  return hr;
}

void TDirectShowHelper::GiveUpGraph(TGraphParts& parts, const std::shared_ptr<TLeftCall>& call, bool own,
                                    std::string file) {
  TGivenUpGraph graph{std::move(parts), nullptr, call, std::move(file)};
  if (own) graph.TitleSource.Swap(StreamTitleSource);
  givenUp_.push_back(std::move(graph));
  call->WhenReturned([window = callsWindow_ ? callsWindow_->Handle() : nullptr] {
    if (window) PostMessageA(window, WM_GRAPHCALLRETURNED, 0, 0);
  });
}

void TDirectShowHelper::ReleaseReturnedGraphs() {
  for (auto it = givenUp_.begin(); it != givenUp_.end();) {
    if (!it->Call->Returned()) {
      ++it;
      continue;
    }
    Log("=TDirectShowHelper: a given-up graph's call returned; the graph is released");
    it->TitleSource.Reset();
    pendingClears_.push_back(std::move(it->Parts));
    it = givenUp_.erase(it);
  }
  FinishPendingClears();
}

bool TDirectShowHelper::OutsideCallWouldWait(IUnknown* object, REFIID iid) const {
  // The call on the other thread may hold any lock of the graph's objects
  // it had when it began: those are asked nothing here. The objects added
  // meanwhile are reached only through these.
  std::vector<const TGraphObjects*> held;
  for (const TGraphObjects* objects : held_)
    if (!objects->Empty()) held.push_back(objects);
  for (const TGivenUpGraph& graph : givenUp_)
    if (!graph.Parts.Objects.Empty() && !graph.Call->Returned()) held.push_back(&graph.Parts.Objects);
  if (held.empty()) return false;
  // An enumerator does not tell its graph, and takes the lock of its graph,
  // filter or pin.
  if (iid == IID_IEnumFilters || iid == IID_IEnumPins || iid == IID_IEnumMediaTypes) return true;
  if (!object) return false;
  const auto known = [&held](const void* pointer) {
    return std::any_of(held.begin(), held.end(),
                       [pointer](const TGraphObjects* objects) { return objects->Knows(pointer); });
  };
  if (known(object)) return true;
  // Called through an interface they were not read by, or another object:
  // its identity decides, which an object gives without taking a lock.
  ComPtr<IUnknown> identity;
  return SUCCEEDED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf()))) &&
         known(identity.Get());
}

namespace {

// The interfaces through which calls from outside come into a graph, a
// filter and a pin, besides IUnknown.
const IID* const GraphInterfaces[] = {&IID_IFilterGraph,  &IID_IGraphBuilder, &IID_IFilterGraph2, &IID_IMediaFilter,
                                      &IID_IPersist,      &IID_IMediaControl, &IID_IMediaSeeking, &IID_IMediaPosition,
                                      &IID_IMediaEvent,   &IID_IMediaEventEx, &IID_IBasicAudio,   &IID_IBasicVideo,
                                      &IID_IVideoWindow,  &IID_IVideoFrameStep};
const IID* const FilterInterfaces[] = {&IID_IBaseFilter,        &IID_IMediaFilter,      &IID_IPersist,
                                       &IID_IMediaSeeking,      &IID_IMediaPosition,    &IID_IAMFilterMiscFlags,
                                       &IID_ISpecifyPropertyPages, &IID_IAMStreamSelect, &IID_IBasicAudio,
                                       &IID_IBasicVideo,        &IID_IVideoWindow,      &IID_IFileSourceFilter,
                                       &IID_IReferenceClock,    &IID_IQualityControl};
const IID* const PinInterfaces[] = {&IID_IPin,          &IID_IMemInputPin,   &IID_IAsyncReader,
                                    &IID_IMediaSeeking, &IID_IMediaPosition, &IID_IQualityControl};

} // namespace

TDirectShowHelper::TGraphObjects TDirectShowHelper::TGraphObjects::Of(IFilterGraph* graph) {
  TGraphObjects objects;
  if (!graph) return objects;
  objects.Add(graph, GraphInterfaces, std::size(GraphInterfaces));
  ComPtr<IEnumFilters> filters;
  if (SUCCEEDED(graph->EnumFilters(&filters)))
    for (ComPtr<IBaseFilter> filter; filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK;) {
      objects.Add(filter.Get(), FilterInterfaces, std::size(FilterInterfaces));
      ComPtr<IEnumPins> pins;
      if (FAILED(filter->EnumPins(&pins))) continue;
      for (ComPtr<IPin> pin; pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK;)
        objects.Add(pin.Get(), PinInterfaces, std::size(PinInterfaces));
    }
  std::sort(objects.pointers_.begin(), objects.pointers_.end());
  return objects;
}

void TDirectShowHelper::TGraphObjects::Add(IUnknown* object, const IID* const* interfaces, std::size_t count) {
  pointers_.push_back(object);
  const auto add = [&](REFIID iid) {
    IUnknown* pointer = nullptr;
    if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&pointer))) || !pointer) return;
    pointers_.push_back(pointer);
    pointer->Release();
  };
  add(IID_IUnknown);
  for (std::size_t i = 0; i < count; ++i) add(*interfaces[i]);
}

bool TDirectShowHelper::TGraphObjects::Knows(const void* pointer) const {
  return std::binary_search(pointers_.begin(), pointers_.end(), pointer);
}

TDirectShowHelper::THold::THold(TDirectShowHelper& helper, TGraphParts& parts)
    : helper_(helper), objects_(parts.Objects) {
  if (parts.Exposed) parts.Objects = TGraphObjects::Of(parts.Graph.Get());
  helper_.held_.push_back(&objects_);
}

TDirectShowHelper::THold::~THold() {
  const auto it = std::find(helper_.held_.begin(), helper_.held_.end(), &objects_);
  if (it != helper_.held_.end()) helper_.held_.erase(it);
}

std::shared_ptr<TLeftCall> TDirectShowHelper::CallReading(const std::string& file) const {
  for (const TGivenUpGraph& graph : givenUp_)
    if (!graph.File.empty() && SameText(graph.File, file) && !graph.Call->Returned()) return graph.Call;
  return nullptr;
}

void TDirectShowHelper::CancelBuild() {
  if (stepping_) stepping_->GiveUp();
  if (opening_) opening_->GiveUp();
}

void TDirectShowHelper::DisconnectFilterIn(IGraphBuilder* graph, IBaseFilter* filter) {
  ComPtr<IEnumPins> pins;
  Check(filter->EnumPins(&pins), "Filter.EnumPins");
  ComPtr<IPin> pin;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    ComPtr<IPin> peer;
    const HRESULT hr = pin->ConnectedTo(&peer);
    if (hr == VFW_E_NOT_CONNECTED) continue;
    Check(hr, "Pin.ConnectedTo");
    Check(graph->Disconnect(peer.Get()), "Graph.Disconnect(cPin)");
    Check(graph->Disconnect(pin.Get()), "Graph.Disconnect(Pin)");
  }
}

void TDirectShowHelper::RemoveFilters(IGraphBuilder* graph) {
  ComPtr<IEnumFilters> filters;
  Check(graph->EnumFilters(&filters), "Graph.EnumFilters");
  ComPtr<IBaseFilter> filter;
  while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    DisconnectFilterIn(graph, filter.Get());
    Check(graph->RemoveFilter(filter.Get()), "Graph.RemoveFilter");
    filter.Reset();
    Check(filters->Reset(), "FEnum.Reset");
  }
}

void TDirectShowHelper::RemoveAllFilters() {
  if (!Graph) return;
  EVRDisplayControl.Reset();
  EVRVideoProcessor.Reset();
  RemoveFilters(Graph.Get());
  AudioStreamCount = 0;
  DurationCache = 0;
}

// ComPtr's move assignment copies: the fields are swapped.
TDirectShowHelper::TGraphParts TDirectShowHelper::TakeGraph() {
  TGraphParts parts;
  PutGraph(parts);
  return parts;
}

void TDirectShowHelper::PutGraph(TGraphParts& parts) {
  parts.Objects = {};
  std::swap(graphExposed_, parts.Exposed);
  DvdBuilder.Swap(parts.DvdBuilder);
  Graph.Swap(parts.Graph);
  DvdInfo.Swap(parts.DvdInfo);
  DvdControl.Swap(parts.DvdControl);
  Line21Decoder.Swap(parts.Line21Decoder);
  EVRVideoProcessor.Swap(parts.EVRVideoProcessor);
  EVRDisplayControl.Swap(parts.EVRDisplayControl);
  MediaControl.Swap(parts.MediaControl);
  VideoWindow.Swap(parts.VideoWindow);
  MediaSeeking.Swap(parts.MediaSeeking);
  MediaEvent.Swap(parts.MediaEvent);
}

void TDirectShowHelper::LeakGraph(TGraphParts& parts) {
  const auto leak = [](auto& field) { static_cast<void>(field.Detach()); };
  leak(parts.MediaEvent);
  leak(parts.MediaSeeking);
  leak(parts.VideoWindow);
  leak(parts.MediaControl);
  leak(parts.EVRDisplayControl);
  leak(parts.EVRVideoProcessor);
  leak(parts.Line21Decoder);
  leak(parts.DvdControl);
  leak(parts.DvdInfo);
  leak(parts.Graph);
  leak(parts.DvdBuilder);
}

void TDirectShowHelper::TearDown(TGraphParts& parts, bool dvd) {
  ComPtr<IReferenceClock> clock = parts.Graph ? dshowbase::GraphsOwnClock(parts.Graph.Get()) : nullptr;
  // A rate clock makes that release itself.
  if (IsRateClock(clock.Get())) clock.Reset();
  if (parts.VideoWindow) {
    parts.VideoWindow->put_Visible(OAFALSE);
    parts.VideoWindow->put_Owner(0);
  }
  if (parts.MediaEvent) parts.MediaEvent->SetNotifyWindow(0, WM_USER, 0);
  // The EVR's services hold the renderer.
  parts.EVRDisplayControl.Reset();
  parts.EVRVideoProcessor.Reset();
  if (!dvd && parts.Graph) RemoveFilters(parts.Graph.Get());
  ReleaseGraph(parts);
  dshowbase::ReleaseClock(std::move(clock));
}

void TDirectShowHelper::ReleaseGraph(TGraphParts& parts) {
  parts.MediaEvent.Reset();
  parts.MediaSeeking.Reset();
  parts.VideoWindow.Reset();
  parts.MediaControl.Reset();
  parts.EVRDisplayControl.Reset();
  parts.EVRVideoProcessor.Reset();
  parts.Line21Decoder.Reset();
  parts.DvdControl.Reset();
  parts.DvdInfo.Reset();
  parts.Graph.Reset();
  parts.DvdBuilder.Reset();
}

void TDirectShowHelper::ClearGraph() {
  // The graph being built is out of reach: its step is given up, and the
  // graph with it.
  if (building_) {
    CancelBuild();
    return;
  }
  // So is a graph that changes state now: it is torn down once the change
  // has returned, or abandoned with it.
  if (changing_ && !Graph && !DvdBuilder) {
    clearChanging_ = true;
    RevokeGraph();
    StreamTitleAvailable = false;
    StreamTitleSource.Reset();
    AudioStreamCount = 0;
    DurationCache = 0;
    DropEventWindow();
    return;
  }
  if (!Graph && !DvdBuilder) return;
  // What was built decides, not IsDVD: it already names the next graph
  // when BuildGraph clears the last one.
  const bool dvd = DvdBuilder != nullptr;
  RevokeGraph();
  // Out of the fields before it stops: messages handled while it stops
  // find no graph.
  TGraphParts parts = TakeGraph();
  StreamTitleAvailable = false;
  AudioStreamCount = 0;
  DurationCache = 0;
  if (dvd) {
    if (parts.DvdControl) parts.DvdControl->Stop();
  } else if (parts.MediaControl) {
    HRESULT hr = S_OK;
    std::shared_ptr<TLeftCall> left;
    TStateChange stop = TStateChange::Done;
    {
      const THold hold(*this, parts);
      stop = ChangeState(parts.MediaControl, "MediaControl.Stop", StopGraph, hr, StateChangeTimeout, &left);
    }
    switch (stop) {
    case TStateChange::Refused:
      // Asked from a message handled while another graph's state change
      // waits: it is stopped and torn down once that change returns.
      StreamTitleSource.Reset();
      DropEventWindow();
      pendingClears_.push_back(std::move(parts));
      return;
    case TStateChange::GivenUp:
      GiveUpGraph(parts, left, true);
      ForgetGraph();
      return;
    case TStateChange::Done:
      break;
    }
  }
  StreamTitleSource.Reset();
  DropEventWindow();
  TearDown(parts, dvd);
}

void TDirectShowHelper::RevokeGraph() {
  if (!ExposeGraph) return;
  ExposeGraph = false;
  ComPtr<IRunningObjectTable> rot;
  const HRESULT hr = GetRunningObjectTable(0, &rot);
  if (SUCCEEDED(hr))
    rot->Revoke(ROTCookie);
  else
    LogHR("!TDirectShowHelper.RevokeGraph: GetRunningObjectTable", hr);
  ROTCookie = 0;
}

void TDirectShowHelper::DropEventWindow() {
  // The window cannot be freed while its own message is being handled (a
  // file may end and the next one open from the end-of-media handler).
  if (handlingEvents_)
    retiredWindows_.push_back(std::move(eventWindow_));
  else
    eventWindow_.reset();
  EventWindow = nullptr;
}

TStateChange TDirectShowHelper::ChangeState(std::string_view scope, HRESULT (*change)(IMediaControl*),
                                            HRESULT& result) {
  // The graph the call is made on; messages handled during the wait may
  // clear it or build another.
  const ComPtr<IMediaControl> control = MediaControl;
  // Out of the fields meanwhile: those messages find no graph (a call into
  // it would wait for the change).
  TGraphParts parts = TakeGraph();
  clearChanging_ = false;
  TStateChange outcome;
  std::shared_ptr<TLeftCall> left;
  // The first state change of a file that opens has what is left of the
  // opening's bound, at most.
  const DWORD timeoutMs = opening_ ? opening_->StateChangeMs(StateChangeTimeout) : StateChangeTimeout;
  {
    const TFlagScope changing(changing_);
    const THold hold(*this, parts);
    outcome = ChangeState(control, scope, change, result, timeoutMs, &left);
  }
  if (outcome == TStateChange::GivenUp && opening_) opening_->SetTimedOut();
  const bool replaced = Graph || DvdBuilder;
  const TNotifyEvent graphBack = std::exchange(OnGraphBack, nullptr);
  switch (outcome) {
  case TStateChange::Done:
    if (!replaced && !clearChanging_) {
      PutGraph(parts);
      if (graphBack) graphBack(this);
      break;
    }
    // Cleared meanwhile: torn down now that the change has returned.
    pendingClears_.push_back(std::move(parts));
    FinishPendingClears();
    break;
  case TStateChange::GivenUp:
    GiveUpGraph(parts, left, !replaced);
    if (!replaced) ForgetGraph();
    break;
  case TStateChange::Refused:
    PutGraph(parts);
    if (graphBack) graphBack(this);
    break;
  }
  return outcome;
}

TStateChange TDirectShowHelper::ChangeState(ComPtr<IMediaControl> control, std::string_view scope,
                                            HRESULT (*change)(IMediaControl*), HRESULT& result, DWORD timeoutMs,
                                            std::shared_ptr<TLeftCall>* left) {
  const TTimedCallResult call = stateCalls_.Call([control, change] { return change(control.Get()); }, timeoutMs);
  if (call.Refused) {
    result = call.Result;
    return TStateChange::Refused;
  }
  if (!call.TimedOut) {
    result = call.Result;
    FinishPendingClears();
    return TStateChange::Done;
  }
  Log(Format("!TDirectShowHelper: %s did not complete within %u ms; the graph is given up",
             std::string(scope).c_str(), static_cast<unsigned>(timeoutMs)));
  if (left) *left = call.Left;
  // Only the graph that hangs is given up: messages handled during the wait
  // may have cleared or replaced the helper's.
  if (control && control.Get() == MediaControl.Get()) AbandonGraph(call.Left);
  for (auto it = pendingClears_.begin(); it != pendingClears_.end();) {
    if (it->MediaControl.Get() != control.Get()) {
      ++it;
      continue;
    }
    GiveUpGraph(*it, call.Left, false);
    it = pendingClears_.erase(it);
  }
  FinishPendingClears();
  return TStateChange::GivenUp;
}

TStateChange TDirectShowHelper::ChangeGraphState(IMediaControl* control, FILTER_STATE state, HRESULT& result) {
  if (!control) {
    result = E_POINTER;
    return TStateChange::Done;
  }
  using TChange = HRESULT (*)(IMediaControl*);
  const std::string_view scope = state == State_Stopped  ? "MediaControl.Stop"
                                 : state == State_Paused ? "MediaControl.Pause"
                                                         : "MediaControl.Run";
  const TChange change = state == State_Stopped ? StopGraph : state == State_Paused ? PauseGraph : RunGraph;
  if (control == MediaControl.Get()) return ChangeState(scope, change, result);
  return ChangeState(ComPtr<IMediaControl>(control), scope, change, result, StateChangeTimeout);
}

void TDirectShowHelper::FinishPendingClears() {
  // Its own state changes come back here.
  if (finishingClears_) return;
  const TFlagScope finishing(finishingClears_);
  while (!pendingClears_.empty()) {
    TGraphParts parts = std::move(pendingClears_.back());
    pendingClears_.pop_back();
    HRESULT hr = S_OK;
    std::shared_ptr<TLeftCall> left;
    TStateChange stop = TStateChange::Done;
    if (parts.MediaControl) {
      const THold hold(*this, parts);
      stop = ChangeState(parts.MediaControl, "MediaControl.Stop", StopGraph, hr, StateChangeTimeout, &left);
    }
    if (stop == TStateChange::GivenUp) {
      GiveUpGraph(parts, left, false);
      continue;
    }
    if (stop == TStateChange::Refused) {
      pendingClears_.push_back(std::move(parts));
      return;
    }
    try {
      TearDown(parts, parts.DvdBuilder != nullptr);
    } catch (const Exception&) {
      // Logged by the check; what is left of the graph is released.
    }
  }
}

void TDirectShowHelper::AbandonGraph(const std::shared_ptr<TLeftCall>& call) {
  TGraphParts parts = TakeGraph();
  GiveUpGraph(parts, call, true);
  ForgetGraph();
}

void TDirectShowHelper::ForgetGraph() {
  StreamTitleAvailable = false;
  // The table's reference would keep the graph after its call returns.
  RevokeGraph();
  // Events the graph may still post find no window.
  DropEventWindow();
  VideoWidth = 0;
  VideoHeight = 0;
  HasVideo = false;
  HasAudio = false;
  DurationCache = 0;
  AudioStreamCount = 0;
}

bool TDirectShowHelper::HandleEventMessage(TMessage& message) {
  if (message.Msg != WM_USER) return false;
  message.Result = 0;
  if (!MediaEvent || message.Wnd != EventWindow) return true;
  const TFlagScope handling(handlingEvents_);
  bool complete = false;
  long code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  while (MediaEvent && SUCCEEDED(MediaEvent->GetEvent(&code, &param1, &param2, 0))) {
    Log("MediaEvent: " + EventCodeName(static_cast<std::uint32_t>(code)) +
        Format(" (%lld, %lld)", static_cast<long long>(param1), static_cast<long long>(param2)));
    HandleDVDEvent(code, param1, param2);
    Check(MediaEvent->FreeEventParams(code, param1, param2), "MediaEventEx.FreeEventParams");
    if (code == EC_COMPLETE) complete = true;
  }
  // The handler may clear or replace OnComplete (the player it belongs to
  // can be freed there): the call runs on a copy.
  if (const TNotifyEvent onComplete = complete ? OnComplete : nullptr) onComplete(this);
  return true;
}

// --- transport, position and seeking ---

void TDirectShowHelper::Run() {
  if (!MediaControl) return;
  HRESULT hr = S_OK;
  const TStateChange change = ChangeState("MediaControl.Run", RunGraph, hr);
  if (change == TStateChange::GivenUp) return;
  Check(change == TStateChange::Done ? hr : VFW_E_WRONG_STATE, "MediaControl.Run");
  if (IsDVD && DvdControl) {
    ComPtr<IDvdCmd> cmd;
    DvdControl->PlayForwards(1.0, DVD_CMD_FLAG_None, &cmd);
  }
}

void TDirectShowHelper::Pause() {
  if (!MediaControl) return;
  HRESULT hr = S_OK;
  const TStateChange change = ChangeState("MediaControl.Pause", PauseGraph, hr);
  if (change != TStateChange::GivenUp) Check(change == TStateChange::Done ? hr : VFW_E_WRONG_STATE, "MediaControl.Pause");
}

void TDirectShowHelper::Stop() {
  if (!MediaControl) return;
  HRESULT hr = S_OK;
  const TStateChange change = ChangeState("MediaControl.Stop", StopGraph, hr);
  if (change != TStateChange::GivenUp) Check(change == TStateChange::Done ? hr : VFW_E_WRONG_STATE, "MediaControl.Stop");
}

void TDirectShowHelper::SetRate(double rate) {
  if (!MediaSeeking) return;
  Check(MediaSeeking->SetRate(rate), "MediaSeeking.SetRate");
  // A graph that accepts the rate and keeps none (Wine's) plays at it on a
  // clock that runs at it.
  if (!Graph || SetGraphClockRate(Graph.Get(), rate)) return;
  double kept = rate;
  if (FAILED(MediaSeeking->GetRate(&kept)) || kept == rate) return;
  Log(Format("=TDirectShowHelper: the graph keeps the rate %g, not %g; its clock runs at the rate", kept, rate));
  Check(PutGraphOnRateClock(Graph.Get(), rate), "MediaFilter.SetSyncSource");
}

void TDirectShowHelper::FrameStep(int frames) {
  ComPtr<IVideoFrameStep> step;
  if (Graph && SUCCEEDED(Graph.As(&step))) {
    step->Step(frames, nullptr);
    return;
  }
  SeekTo(GetPosition() + FrameDuration);
}

std::int64_t TDirectShowHelper::GetPosition() {
  if (IsDVD) return HMSFToTime(DVDCurrentTime);
  if (!MediaSeeking) return 0;
  LONGLONG position = 0;
  Check(MediaSeeking->GetCurrentPosition(&position), "MediaSeeking.GetCurrentPosition");
  // A running graph counts on from its clock until the renderers report the
  // end: past the duration is the end.
  const std::int64_t duration = GetDuration();
  if (duration > 0 && duration != UnknownDuration && position > duration) position = duration;
  return position;
}

std::int64_t TDirectShowHelper::GetDuration() {
  if (IsDVD) return HMSFToTime(DVDTitleTime);
  if (DurationCache != 0) return DurationCache;
  if (!MediaSeeking) return 0;
  LONGLONG duration = 0;
  if (FAILED(MediaSeeking->GetDuration(&duration)))
    DurationCache = UnknownDuration;
  else
    DurationCache = duration;
  return DurationCache;
}

void TDirectShowHelper::SeekTo(std::int64_t position) {
  if (PlayingURL) return;
  Log("+TDirectShowHelper.SeekTo (" + FormatSignedHMS(position) + ")");
  {
    TFPUControlWord fpu;
    if (position < 0) position = 0;
    try {
      std::string text = LangText("OSD.Seek") + ": " + FormatHMS(position);
      if (PrefsOrNone().ReadBool("OSD.ShowTotalTimeOnSeek")) {
        const std::int64_t duration = DirectShowHelper ? DirectShowHelper->GetDuration() : GetDuration();
        text += " (" + FormatHMS(duration) + ")";
      }
      if (Core) Core->ShowOSDText(text);
      if (IsDVD) {
        Log("+TDirectShowHelper.SeekTo.IsDVD");
        if (position == 0) {
          ShowDVDTitleMenu();
        } else if (DvdControl) {
          const std::int64_t s = position / 10000000;
          DVD_HMSF_TIMECODE time{};
          time.bSeconds = static_cast<BYTE>(s % 60);
          time.bMinutes = static_cast<BYTE>(s / 60 % 60);
          time.bHours = static_cast<BYTE>(s / 3600);
          time.bFrames = 1;
          Log(Format(" = DVDPos: bSeconds(%d), bMinutes(%d), bHours(%d)", time.bSeconds, time.bMinutes,
                     time.bHours));
          ComPtr<IDvdCmd> cmd;
          DvdControl->PlayAtTime(&time, DVD_CMD_FLAG_Block, &cmd);
        }
        Log("-TDirectShowHelper.SeekTo.IsDVD");
      } else if (MediaControl) {
        Log("+TDirectShowHelper.SeekTo.MediaControl");
        const std::int64_t duration = GetDuration();
        position = std::clamp<std::int64_t>(position, 0, std::max<std::int64_t>(duration, 0));
        Log(" = Pos(" + IntToStr(position) + "), Dur(" + IntToStr(duration) + ")");
        DWORD flags = AM_SEEKING_AbsolutePositioning;
        if (PrefsOrNone().ReadBool("Video.KeyFrameSeek")) {
          flags |= AM_SEEKING_SeekToKeyFrame;
          Log(" = Video.KeyFrameSeek");
        }
        if (MediaSeeking) SetPositionsStopped(position, flags);
        Log("-TDirectShowHelper.SeekTo.MediaControl");
      }
    } catch (const Exception&) {
      // Already logged by the check.
    }
  }
  Log("-TDirectShowHelper.SeekTo");
}

void TDirectShowHelper::SetPositionsStopped(LONGLONG position, DWORD flags) {
  // A stopped graph takes any position, and Pause or Run start streaming
  // from it. Repositioning a running or paused graph is valid too, but
  // Wine's splitters hang after it when the file has sound and picture.
  OAFilterState state = State_Stopped;
  if (FAILED(MediaControl->GetState(0, &state))) state = State_Stopped;
  if (state != State_Stopped) {
    HRESULT hr = S_OK;
    const TStateChange stop = ChangeState("MediaControl.Stop", StopGraph, hr);
    if (stop == TStateChange::GivenUp) return;
    Check(stop == TStateChange::Done ? hr : VFW_E_WRONG_STATE, "MediaControl.Stop");
    // Cleared by a message handled while it stopped.
    if (!MediaSeeking) return;
  }
  LONGLONG current = position, stop = position;
  const HRESULT hr = MediaSeeking->SetPositions(&current, flags, &stop, AM_SEEKING_NoPositioning);
  if (state == State_Paused)
    Pause();
  else if (state == State_Running)
    Run();
  Check(hr, "MediaSeeking.SetPositions");
}

void TDirectShowHelper::DetectFrameDuration() {
  FrameDuration = 0;
  if (ComPtr<IBaseFilter> decoder = FindVideoDecoder()) {
    if (ComPtr<IPin> pin = GetPin(decoder.Get(), pdInput)) {
      AM_MEDIA_TYPE type{};
      Check(pin->ConnectionMediaType(&type), "InPin.ConnectionMediaType");
      if (type.formattype == FORMAT_VideoInfo && type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        FrameDuration = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
      dshowbase::FreeMediaType(type);
    }
  }
  if (FrameDuration == 0) FrameDuration = 400000;
}

void TDirectShowHelper::ShowDVDTitleMenu() {
  if (!DvdControl) return;
  ComPtr<IDvdCmd> cmd;
  if (SUCCEEDED(DvdControl->ShowMenu(DVD_MENU_Title, DVD_CMD_FLAG_Flush, &cmd)) && cmd) cmd->WaitForEnd();
}

// --- video window and renderers ---

void TDirectShowHelper::SetOwner(HWND owner) {
  videoOwner_ = owner;
  if (!owner) {
    if (!VideoWindow) return;
    Check(VideoWindow->put_Visible(OAFALSE), "VideoWindow.Put_Visible");
    Check(VideoWindow->put_Owner(0), "VideoWindow.Put_Owner");
    return;
  }
  if (IsFilterConnected(KnownVideoRenderers[vrEVR].CLSID)) {
    if (EVRDisplayControl) EVRDisplayControl->SetVideoWindow(owner);
    return;
  }
  if (!VideoWindow) return;
  long style = 0;
  Check(VideoWindow->get_WindowStyle(&style), "VideoWindow.get_WindowStyle");
  Check(VideoWindow->put_WindowStyle(WS_CHILD | WS_CLIPCHILDREN), "VideoWindow.Put_WindowStyle");
  Check(VideoWindow->put_Owner(reinterpret_cast<OAHWND>(owner)), "VideoWindow.Put_Owner");
  Check(VideoWindow->put_Visible(OATRUE), "VideoWindow.Put_Visible");
  Check(VideoWindow->put_MessageDrain(reinterpret_cast<OAHWND>(owner)), "VideoWindow.Put_MessageDrain");
}

void TDirectShowHelper::CheckForAV() {
  VideoWidth = 0;
  VideoHeight = 0;
  long width = 0, height = 0;
  if (IsFilterConnected(KnownVideoRenderers[vrEVR].CLSID)) {
    SIZE size{}, aspect{};
    if (EVRDisplayControl) EVRDisplayControl->GetNativeVideoSize(&size, &aspect);
    width = size.cx;
    height = size.cy;
    HasVideo = width != 0 && height != 0;
  } else {
    ComPtr<IBasicVideo> video;
    Check(Graph ? Graph.As(&video) : E_NOINTERFACE, "Graph.QueryInterface(IBasicVideo)");
    HasVideo = SUCCEEDED(video->GetVideoSize(&width, &height));
  }
  if (HasVideo) {
    VideoWidth = width;
    VideoHeight = height;
  }
  HasAudio = GetAudioRenderer(0) != nullptr;
}

namespace {
bool IsAudioRenderer(const CLSID& clsid) {
  return clsid == CLSID_DSoundRender || clsid == CLSID_AudioRender || clsid == KnownAudioRenderers[0].CLSID;
}
} // namespace

int TDirectShowHelper::AudioRendererCount() {
  int count = 0;
  for (const ComPtr<IBaseFilter>& filter : Filters())
    if (IsAudioRenderer(GetFilterClassID(filter.Get()))) ++count;
  return count;
}

ComPtr<IBaseFilter> TDirectShowHelper::GetAudioRenderer(int n) {
  ComPtr<IBaseFilter> result;
  int k = AudioRendererCount() - 1;
  for (const ComPtr<IBaseFilter>& filter : Filters()) {
    if (!IsAudioRenderer(GetFilterClassID(filter.Get()))) continue;
    if (k == n) result = filter;
    --k;
  }
  return result;
}

// --- pins and filters ---

std::vector<ComPtr<IBaseFilter>> TDirectShowHelper::Filters() {
  std::vector<ComPtr<IBaseFilter>> list;
  ComPtr<IEnumFilters> filters;
  if (!Graph || FAILED(Graph->EnumFilters(&filters))) return list;
  ComPtr<IBaseFilter> filter;
  while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) list.push_back(filter);
  return list;
}

ComPtr<IPin> TDirectShowHelper::FindPinInEnum(IEnumPins* pins, int direction, bool freeOnly) {
  if (!pins) return nullptr;
  Check(pins->Reset(), "Pins.Reset");
  ComPtr<IPin> pin;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_DIRECTION dir;
    Check(pin->QueryDirection(&dir), "Pin.QueryDirection");
    if (dir == direction && !(freeOnly && IsPinConnected(pin.Get()))) return pin;
  }
  return nullptr;
}

ComPtr<IPin> TDirectShowHelper::GetPin(IBaseFilter* filter, int direction) {
  if (!filter) return nullptr;
  ComPtr<IEnumPins> pins;
  Check(filter->EnumPins(&pins), "Filter.EnumPins");
  return FindPinInEnum(pins.Get(), direction);
}

ComPtr<IPin> TDirectShowHelper::GetFreePin(IBaseFilter* filter, int direction) {
  if (!filter) return nullptr;
  ComPtr<IEnumPins> pins;
  Check(filter->EnumPins(&pins), "Filter.EnumPins");
  return FindPinInEnum(pins.Get(), direction, true);
}

bool TDirectShowHelper::IsPinConnected(IPin* pin) {
  if (!pin) return false;
  ComPtr<IPin> peer;
  return SUCCEEDED(pin->ConnectedTo(&peer));
}

bool TDirectShowHelper::IsFilterPinConnected(IBaseFilter* filter, int direction) {
  return IsPinConnected(GetPin(filter, direction).Get());
}

bool TDirectShowHelper::IsFilterConnected(const CLSID& clsid) {
  for (const ComPtr<IBaseFilter>& filter : Filters())
    if (GetFilterClassID(filter.Get()) == clsid &&
        (IsFilterPinConnected(filter.Get(), pdInput) || IsFilterPinConnected(filter.Get(), pdOutput)))
      return true;
  return false;
}

ComPtr<IBaseFilter> TDirectShowHelper::FindFilterByCLSID(const CLSID& clsid) {
  for (const ComPtr<IBaseFilter>& filter : Filters()) {
    CLSID id;
    if (SUCCEEDED(filter->GetClassID(&id)) && id == clsid) return filter;
  }
  return nullptr;
}

HRESULT TDirectShowHelper::CreateFilter(const CLSID& clsid, ComPtr<IBaseFilter>& filter) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IBaseFilter,
                          reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf()));
}

ComPtr<IBaseFilter> TDirectShowHelper::CreateFilterByCLSID(const CLSID& clsid) {
  ComPtr<IBaseFilter> filter;
  if (FAILED(CreateFilter(clsid, filter))) return nullptr;
  return filter;
}

CLSID TDirectShowHelper::GetFilterClassID(IBaseFilter* filter) {
  CLSID id = GUID_NULL;
  if (!filter) return id;
  ComPtr<IPersist> persist;
  if (FAILED(filter->QueryInterface(IID_IPersist, reinterpret_cast<void**>(persist.GetAddressOf())))) return id;
  Check(persist->GetClassID(&id), "P.GetClassID");
  return id;
}

std::string TDirectShowHelper::GetFilterName(IBaseFilter* filter) {
  if (!filter) return {};
  FILTER_INFO info{};
  Check(filter->QueryFilterInfo(&info), "Filter.QueryInfo");
  if (info.pGraph) info.pGraph->Release();
  const std::u16string_view name(reinterpret_cast<const char16_t*>(info.achName), wcsnlen(info.achName, 128));
  return WideToAnsi(name).substr(0, 256);
}

std::string TDirectShowHelper::GetFilterFriendlyName(const CLSID& clsid) {
  const std::string id = GUIDToString(clsid);
  std::string name =
      ReadRegistryString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + LegacyFilterCategory + "\\Instance\\" + id,
                         "FriendlyName");
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + id).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    name += " (" + ReadRegistryString(HKEY_CLASSES_ROOT, "CLSID\\" + id, nullptr) + ")";
  }
  return name;
}

ComPtr<IBaseFilter> TDirectShowHelper::GetPinFilter(IPin* pin) {
  if (!pin) return nullptr;
  PIN_INFO info{};
  if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
  return dshowbase::Adopt(info.pFilter);
}

ComPtr<IBaseFilter> TDirectShowHelper::GetUpstreamFilter(IBaseFilter* filter) {
  ComPtr<IPin> input = GetPin(filter, pdInput);
  if (!input) return nullptr;
  ComPtr<IPin> peer;
  Check(input->ConnectedTo(&peer), "Pin.ConnectedTo(CPin)");
  PIN_INFO info{};
  Check(peer->QueryPinInfo(&info), "PInfo.QueryPinInfo");
  return dshowbase::Adopt(info.pFilter);
}

HRESULT TDirectShowHelper::ConnectFilters(IBaseFilter* upstream, IBaseFilter* downstream) {
  if (!upstream || !downstream) return E_FAIL;
  ComPtr<IPin> output = GetFreePin(upstream, pdOutput);
  if (!output) return E_FAIL;
  return ConnectPinToFilter(output.Get(), downstream);
}

HRESULT TDirectShowHelper::ConnectPinToFilter(IPin* pin, IBaseFilter* filter) {
  if (!pin || !filter || !Graph) return E_FAIL;
  ComPtr<IPin> input = GetPin(filter, pdInput);
  if (!input) return E_FAIL;
  TFPUControlWord fpu;
  return Graph->ConnectDirect(pin, input.Get(), nullptr);
}

void TDirectShowHelper::DisconnectFilter(IBaseFilter* filter) {
  if (filter && Graph) DisconnectFilterIn(Graph.Get(), filter);
}

ComPtr<IBaseFilter> TDirectShowHelper::FindVideoRenderer() {
  ComPtr<IBaseFilter> result;
  for (const ComPtr<IBaseFilter>& filter : Filters()) {
    CLSID id;
    if (FAILED(filter->GetClassID(&id))) continue;
    if (IsRendererOfKind(id, {vrDefault, vrVideoRenderer, vrVMR7})) {
      result = filter;
    } else if (IsRendererOfKind(id, {vrVMR9, vrHaali, vrEVR})) {
      return filter;
    }
  }
  return result;
}

void TDirectShowHelper::RemoveUnusedVideoRenderer() {
  ComPtr<IBaseFilter> renderer = FindVideoRenderer();
  if (!renderer || !Graph || IsFilterPinConnected(renderer.Get(), pdInput)) return;
  // The EVR's services hold the renderer: drop them with it.
  if (GetFilterClassID(renderer.Get()) == KnownVideoRenderers[vrEVR].CLSID) {
    EVRDisplayControl.Reset();
    EVRVideoProcessor.Reset();
  }
  Graph->RemoveFilter(renderer.Get());
}

int TDirectShowHelper::ClassifyVideoPin(IPin* pin) {
  if (!pin) return 0;
  AM_MEDIA_TYPE type{};
  if (FAILED(pin->ConnectionMediaType(&type))) return 0;
  int kind = 0;
  if (type.majortype == MEDIATYPE_Video) {
    kind = 1;
    for (const GUID* subtype : SystemVideoSubtypes)
      if (type.subtype == *subtype) kind = 2;
  }
  dshowbase::FreeMediaType(type);
  return kind;
}

ComPtr<IBaseFilter> TDirectShowHelper::FindVideoDecoder() {
  ComPtr<IBaseFilter> result;
  const CLSID& cyberlink = KnownVideoDecoders[7].CLSID;
  for (const ComPtr<IBaseFilter>& filter : Filters()) {
    CLSID id = GUID_NULL;
    filter->GetClassID(&id);
    if (id == cyberlink || (ClassifyVideoPin(GetPin(filter.Get(), pdInput).Get()) == 1 &&
                            ClassifyVideoPin(GetPin(filter.Get(), pdOutput).Get()) == 2))
      result = filter;
  }
  return result;
}

ComPtr<IBaseFilter> TDirectShowHelper::FindVideoProcessor() { return FindFilterByCLSID(CLSID_KZVideoProcessor); }

ComPtr<IBaseFilter> TDirectShowHelper::FindAudioProcessor() { return FindFilterByCLSID(CLSID_KZAudioProcessor); }

bool TDirectShowHelper::HasPropertyPages(IBaseFilter* filter) {
  ComPtr<ISpecifyPropertyPages> specify;
  if (!filter || FAILED(filter->QueryInterface(IID_ISpecifyPropertyPages,
                                               reinterpret_cast<void**>(specify.GetAddressOf()))))
    return false;
  CAUUID pages{};
  if (FAILED(specify->GetPages(&pages))) return false;
  CoTaskMemFree(pages.pElems);
  return pages.cElems > 0;
}
