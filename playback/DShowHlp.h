// The one owner of the DirectShow filter graph of whatever the player has
// open: building and clearing it, its event window, transport, position
// and seeking, the error check, and pin and filter utilities.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>
#include <evr.h>
#include <d3d9.h>
#include <evr9.h>
#include <wrl/client.h>

// The DirectShow headers bring windowsx.h, whose macros of these names would
// rename members such as IMainWindow::IsMinimized.
#undef IsMinimized
#undef IsMaximized

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Bounds.h"
#include "Classes.h"
#include "Messages.h"
#include "Opening.h"
#include "TimedCall.h"

struct IMediaDet;
class TReadGate;
struct TVideoSettings;

using Microsoft::WRL::ComPtr;

struct TVideoSettings;

// Interfaces the system headers give no __uuidof for.
__CRT_UUID_DECL(IMediaEventEx, 0x56a868c0, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70)
__CRT_UUID_DECL(IVideoWindow, 0x56a868b4, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70)
__CRT_UUID_DECL(IBasicVideo, 0x56a868b5, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70)

// Puts the x87 control word (by default 0x133F: all exceptions masked,
// 64-bit precision, round to nearest) for the life of the object and
// restores the previous one.
class TFPUControlWord {
public:
  explicit TFPUControlWord(std::uint16_t word = 0x133F);
  ~TFPUControlWord();
  TFPUControlWord(const TFPUControlWord&) = delete;
  TFPUControlWord& operator=(const TFPUControlWord&) = delete;
  static std::uint16_t Current();

private:
  std::uint16_t saved_;
};

// Whether a name opens a network stream: it contains ":/".
inline bool IsStreamName(std::string_view name) { return name.find(":/") != std::string_view::npos; }

// A network stream is open.
inline bool PlayingURL = false;

// Closed captions of a DVD graph's line-21 decoder (the methods up to the
// one the helper calls).
struct IAMLine21Decoder : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetDecoderLevel(int* level) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentService(int* service) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCurrentService(int service) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetServiceState(int* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetServiceState(int state) = 0;
};
constexpr int AM_L21_CCSTATE_Off = 0;

// The title interface of a network-stream source filter.
struct IStreamTitleSource : public IUnknown {
  // The current title, allocated with CoTaskMemAlloc; nil when none.
  virtual LPWSTR STDMETHODCALLTYPE GetTitle() = 0;
  // Non-zero when the source reports titles.
  virtual BOOL STDMETHODCALLTYPE TitleAvailable() = 0;
};

// The network-stream source of the open graph and whether it reports
// titles; set by the graph builder, cleared with the graph.
extern const IID IID_IStreamTitleSource;
inline ComPtr<IStreamTitleSource> StreamTitleSource;
inline bool StreamTitleAvailable = false;

// Pin directions as PIN_DIRECTION.
constexpr int pdInput = 0;
constexpr int pdOutput = 1;

// The program's processors and what they answer.
extern const CLSID CLSID_KZVideoProcessor;
extern const CLSID CLSID_KZAudioProcessor;

// How a state change of a graph ended.
enum class TStateChange {
  Done,    // the graph answered; its result code is given
  Refused, // asked while another state change or building step waits: nothing was done
  GivenUp, // not completed in time: the graph is left to the call and never called again
};

class TDirectShowHelper : public classlib::TObject, private IOpeningSteps {
public:
  using TNotifyEvent = std::function<void(TDirectShowHelper* sender)>;

  TDirectShowHelper();
  ~TDirectShowHelper() override;
  TDirectShowHelper(const TDirectShowHelper&) = delete;
  TDirectShowHelper& operator=(const TDirectShowHelper&) = delete;

  ComPtr<IDvdGraphBuilder> DvdBuilder;
  ComPtr<IDvdControl2> DvdControl;
  ComPtr<IDvdInfo2> DvdInfo;
  ComPtr<IAMLine21Decoder> Line21Decoder;
  ComPtr<IGraphBuilder> Graph;
  ComPtr<IMediaControl> MediaControl;
  ComPtr<IVideoWindow> VideoWindow;
  ComPtr<IMFVideoDisplayControl> EVRDisplayControl;
  ComPtr<IMFVideoProcessor> EVRVideoProcessor;
  ComPtr<IMediaSeeking> MediaSeeking;
  ComPtr<IMediaEventEx> MediaEvent;
  DWORD ROTCookie = 0;
  TNotifyEvent OnComplete;
  // Called once a state change has put its graph back: work that messages
  // handled during the change skipped, finding no graph, is done then.
  TNotifyEvent OnGraphBack;
  // True while a state change holds the graph out of the fields.
  bool ChangingState() const { return changing_; }
  bool ExposeGraph = false;
  HWND EventWindow = nullptr;
  int VideoWidth = 0;
  int VideoHeight = 0;
  bool HasVideo = false;
  bool HasAudio = false;
  std::int64_t FrameDuration = 0;
  std::vector<std::int64_t> KeyFrames;
  bool IsDVD = false;
  bool DVDPartial = false;
  std::string StreamTitle;
  std::string StreamServer, StreamGenre, StreamBitrate, StreamSite;
  DVD_HMSF_TIMECODE DVDCurrentTime{};
  DVD_HMSF_TIMECODE DVDTitleTime{};
  std::int64_t DurationCache = 0;
  std::vector<std::string> DVDAudioLanguages;
  int AudioStreamCount = 0;
  // How long a state change of the graph (run, pause, stop) may take, in
  // ms; a graph that does not complete one in time is abandoned.
  DWORD StateChangeTimeout = bounds::StateChangeMs;
  // How long the steps of opening a file (its media information, its
  // renderings, its first state change) may take together, in ms; a graph
  // whose step does not finish in time is abandoned, as is one whose
  // building is given up meanwhile.
  DWORD BuildTimeout = bounds::OpeningMs;

  // Graph life cycle.
  void BuildGraph();
  void AddVideoRenderer();
  void AddProcessors();
  void AddForcedFilters();
  HRESULT RenderFile(const std::string& fileName);
  void RemoveAllFilters();
  // A graph whose state change waits now (asked from a message handled
  // meanwhile) is torn down once that change has returned; a graph being
  // built gives up its building step.
  void ClearGraph();
  // Renders a pin into the graph as a building step.
  HRESULT Render(IPin* pin);
  // Runs one step of building the graph (the step holds its own
  // references) as a step of the opening (TOpening::RunOn), while the
  // program's messages are handled; meanwhile the graph is out of the
  // helper's reach (its fields are nil), so they cannot touch it. The
  // step's result; VFW_E_WRONG_STATE when another step or a state change
  // waits. A step that ends its opening (given up: E_ABORT; the bound
  // spent: VFW_E_TIMEOUT; its file still held by an earlier one:
  // VFW_E_WRONG_STATE) leaves the helper without a graph; outside an
  // opening only one given up does, or one left to its thread.
  // file names what the step renders, if it renders a file.
  HRESULT BuildStep(std::string_view scope, std::function<HRESULT()> step, std::string file = {});
  // The opening whose steps the building steps are, while a player opens
  // its file; each step outside one has a bound of its own.
  void SetOpening(TOpening* opening) { opening_ = opening; }
  TOpening* Opening() const { return opening_; }
  // What the helper offers an opening.
  IOpeningSteps& Steps() { return *this; }
  // A number for the next opening, none 0.
  std::uint32_t NewOpeningNumber() { return ++openings_ == 0 ? ++openings_ : openings_; }
  // Gives up the building or opening step that waits now, if any.
  void CancelBuild();
  // Graphs given up while a call into them (a building step, a state
  // change) had not returned, and not yet released: each is stopped and
  // released once its call returns.
  std::size_t GraphsLeftToCalls() const { return givenUp_.size(); }
  // Changes the state of a graph the program plays, the helper's or
  // another (the voice clips'), on the one path of every state change: the
  // thread of the state changes with StateChangeTimeout. Done gives the
  // graph's result. A graph that gives up is never to be called again: the
  // helper's own is abandoned here, another is left to its owner.
  TStateChange ChangeGraphState(IMediaControl* control, FILTER_STATE state, HRESULT& result);

  // Transport, position and seeking (100-ns units).
  void Run();
  void Pause();
  void Stop();
  void SetRate(double rate);
  void FrameStep(int frames);
  std::int64_t GetPosition();
  std::int64_t GetDuration();
  void SeekTo(std::int64_t position);
  void DetectFrameDuration();
  void ShowDVDTitleMenu();

  // Video window and what the graph renders.
  void SetOwner(HWND owner);
  void CheckForAV();
  int AudioRendererCount();
  ComPtr<IBaseFilter> GetAudioRenderer(int n);

  // Pins and filters.
  static ComPtr<IPin> GetPin(IBaseFilter* filter, int direction);
  static ComPtr<IPin> GetFreePin(IBaseFilter* filter, int direction);
  // The first pin of a direction; with freeOnly, the first unconnected one.
  static ComPtr<IPin> FindPinInEnum(IEnumPins* pins, int direction, bool freeOnly = false);
  static bool IsPinConnected(IPin* pin);
  static bool IsFilterPinConnected(IBaseFilter* filter, int direction);
  bool IsFilterConnected(const CLSID& clsid);
  ComPtr<IBaseFilter> FindFilterByCLSID(const CLSID& clsid);
  static HRESULT CreateFilter(const CLSID& clsid, ComPtr<IBaseFilter>& filter);
  static ComPtr<IBaseFilter> CreateFilterByCLSID(const CLSID& clsid);
  static CLSID GetFilterClassID(IBaseFilter* filter);
  static std::string GetFilterName(IBaseFilter* filter);
  static std::string GetFilterFriendlyName(const CLSID& clsid);
  static ComPtr<IBaseFilter> GetPinFilter(IPin* pin);
  static ComPtr<IBaseFilter> GetUpstreamFilter(IBaseFilter* filter);
  // Adds a filter to the graph under a name; E_POINTER without a graph.
  HRESULT AddFilter(IBaseFilter* filter, const std::string& name);
  HRESULT ConnectFilters(IBaseFilter* upstream, IBaseFilter* downstream);
  HRESULT ConnectPinToFilter(IPin* pin, IBaseFilter* filter);
  void DisconnectFilter(IBaseFilter* filter);
  ComPtr<IBaseFilter> FindVideoRenderer();
  void RemoveUnusedVideoRenderer();
  ComPtr<IBaseFilter> FindVideoDecoder();
  ComPtr<IBaseFilter> FindVideoProcessor();
  ComPtr<IBaseFilter> FindAudioProcessor();
  static bool HasPropertyPages(IBaseFilter* filter);
  // The filters of the graph in enumeration order.
  std::vector<ComPtr<IBaseFilter>> Filters();
  // 0 not video, 1 compressed video, 2 uncompressed or system video.
  static int ClassifyVideoPin(IPin* pin);

  // Errors: nothing for a success code, else logs and raises
  // classlib::Exception with ErrorText + CR LF + "Scope:[" + scope + "]".
  static void Check(HRESULT hr, std::string_view scope);
  static std::string ErrorText(HRESULT hr);

  // Picture placement, colours, screenshots and property pages.
  void SetVideoPosition(const RECT& rect);
  // Also draws the plain renderer's still picture again, which that
  // renderer leaves to the next frame.
  void RepaintVideo();
  // The video processor's settings block; nil without the processor.
  TVideoSettings* GetVideoProcessorSettings();
  // "VideoProc", "DivX4", "DivX5" or empty: what changes the colours.
  std::string GetColorInterface();
  // Brightness, contrast and saturation, 0 ... 100 (50 neutral).
  void GetVideoColors(int& brightness, int& contrast, int& saturation);
  void SetVideoColors(int brightness, int contrast, int saturation);
  void ChangeVideoColors(int brightness, int contrast, int saturation);
  // Writes the current frame (or, with "FrontEnd.FastScreenShots", the frame
  // at position of the file) as a BMP file; false when no picture was
  // written. The plain video renderer gives its own image; with another
  // renderer, or when it holds none, the frame is decoded from the file.
  bool ScreenShot(const std::string& mediaFile, std::int64_t position, const std::string& shotFile);
  void ShowFilterProperties(HWND owner, IBaseFilter* filter);
  // "a.b.c.d" of a module's fixed file version; empty when none.
  static std::string GetFileVersion(const std::string& fileName);
  // Makes the media detector of fast screenshots; CoCreateInstance when empty.
  static inline std::function<HRESULT(IMediaDet** det)> MediaDetFactory;

  // Audio streams, renderers, volume and the audio processor.
  std::vector<std::int32_t> AudioStreamIndexes; // of the chosen stream selector, at most 1024
  bool FindAudioStreamSelector(ComPtr<IAMStreamSelect>* selector = nullptr);
  bool HasAudioStreamSelector();
  int GetCurrentAudioStream();
  void SelectAudioStream(int n);
  // Stop and Run have the deadline of the other state changes; a graph that
  // cannot be stopped now keeps its stream.
  void EnableStream(IGraphBuilder* graph, IAMStreamSelect* selector, long index);
  ComPtr<IBaseFilter> FindAudioDecoder(int n);
  void SetAudioVolume(int renderer, long volume);
  void SetAudioBalance(int renderer, long balance);
  void SetEQBand(std::uint8_t band, float dB);
  void SetEQAmplify(float dB);
  void SetNormalization(bool on);
  void SetNormalizationMaxAmp(std::int32_t thousandths);

  // DVD mode: navigator events, titles, audio languages and menus.
  void HandleDVDEvent(long code, LONG_PTR param1, LONG_PTR param2);
  int GetDVDTitleCount();
  int GetDVDAudioLanguages();
  void PlayDVDTitle(int title);
  void SelectDVDAudioStream(int stream);
  void DVDSelectAtPosition(POINT point);
  void DVDActivateAtPosition(POINT point);
  bool IsInDVDMenu();
  // Under Wine, holds the system's sound device of the id (GUID_NULL: the
  // default) while the helper lives: Wine frees a device whose last user
  // lets go while another thread takes it up. A device held stays so.
  void HoldSoundDevice(const GUID& device);
  // The devices held, in the order they were taken up.
  std::vector<GUID> HeldSoundDevices() const;

  // Makes the DVD graph builder; CoCreateInstance when empty.
  static inline std::function<HRESULT(IDvdGraphBuilder** builder)> DvdBuilderFactory;
  // Told of the read gate of each local file rendered (tests slow its reads).
  static inline std::function<void(TReadGate& gate)> ReadGateMade;

private:
  // The objects of a graph that another program may hold (it took the graph
  // from the running object table and enumerated it), as they were when no
  // call held the graph: the graph, its filters and their pins, each known
  // by its identity and by its pointers of the interfaces calls come
  // through. Addresses only, never called: they hold no reference (Wine's
  // splitter frees its pins as their connections are broken, whoever holds
  // them).
  class TGraphObjects {
  public:
    // Enumerates the graph and its filters: only while no call holds it.
    static TGraphObjects Of(IFilterGraph* graph);
    bool Empty() const { return pointers_.empty(); }
    // The pointer is the identity or one of the interface pointers known
    // of one of them.
    bool Knows(const void* pointer) const;

  private:
    void Add(IUnknown* object, const IID* const* interfaces, std::size_t count);
    std::vector<const void*> pointers_; // sorted
  };
  // The interfaces of one graph, released in the reverse order (the order
  // of ReleaseGraph).
  struct TGraphParts {
    ComPtr<IDvdGraphBuilder> DvdBuilder;
    ComPtr<IGraphBuilder> Graph;
    ComPtr<IDvdInfo2> DvdInfo;
    ComPtr<IDvdControl2> DvdControl;
    ComPtr<IAMLine21Decoder> Line21Decoder;
    ComPtr<IMFVideoProcessor> EVRVideoProcessor;
    ComPtr<IMFVideoDisplayControl> EVRDisplayControl;
    ComPtr<IMediaControl> MediaControl;
    ComPtr<IVideoWindow> VideoWindow;
    ComPtr<IMediaSeeking> MediaSeeking;
    ComPtr<IMediaEventEx> MediaEvent;
    // The graph was put in the running object table: other programs may
    // hold its objects.
    bool Exposed = false;
    // Of an exposed graph that a call holds, or that was given up to a
    // call: its objects when the call began.
    TGraphObjects Objects;
  };
  // Moves the graph's interfaces out of the fields, and back (swaps them);
  // a graph put back keeps no objects.
  TGraphParts TakeGraph();
  void PutGraph(TGraphParts& parts);
  // For its life a call on another thread holds the graph of parts: an
  // exposed graph's objects are read first, and calls from outside into
  // them are refused until the call returns.
  class THold {
  public:
    THold(TDirectShowHelper& helper, TGraphParts& parts);
    ~THold();
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;

  private:
    TDirectShowHelper& helper_;
    const TGraphObjects& objects_;
  };
  // Releases them in the order of the fields.
  static void ReleaseGraph(TGraphParts& parts);
  // A graph whose call never returned by the program's end is left to
  // itself: its references are never released, so it is never torn down
  // under the call.
  static void LeakGraph(TGraphParts& parts);
  // A graph given up while a call into it waits, with the call; file is
  // what the call renders, if anything.
  struct TGivenUpGraph {
    TGraphParts Parts;
    ComPtr<IStreamTitleSource> TitleSource;
    std::shared_ptr<TLeftCall> Call;
    std::string File;
  };
  // Keeps the graph (taken out of the fields) until its call returns, then
  // stops and releases it; with the helper's own, the title source too.
  void GiveUpGraph(TGraphParts& parts, const std::shared_ptr<TLeftCall>& call, bool own, std::string file = {});
  // Stops and releases the given-up graphs whose calls have returned.
  void ReleaseReturnedGraphs();
  // The call of a given-up step that still reads the file (renders it, or
  // gathers its media information); nil when none.
  std::shared_ptr<TLeftCall> CallReading(const std::string& file) const;
  // A call from another program through the interface pointer object of
  // the interface iid would wait for a call of the helper's on another
  // thread: object is the graph, a filter or a pin of an exposed graph that
  // a step or a state change holds, or that was given up to a call that
  // has not returned; or it is an enumerator while such a graph exists.
  bool OutsideCallWouldWait(IUnknown* object, REFIID iid) const;
  // IOpeningSteps.
  HRESULT RunOpeningStep(TOpening& opening, std::string_view scope, std::function<HRESULT()> step,
                         const std::string& file, std::shared_ptr<TLeftCall>& left) override;
  void KeepLeftStep(const std::shared_ptr<TLeftCall>& call, std::string file) override;
  // Stops nothing: hides the video, detaches the events, removes the filters.
  static void TearDown(TGraphParts& parts, bool dvd);
  static void RemoveFilters(IGraphBuilder* graph);
  static void DisconnectFilterIn(IGraphBuilder* graph, IBaseFilter* filter);
  bool HandleEventMessage(classlib::TMessage& message);
  // Runs a state change of the helper's graph with the deadline. The graph
  // is out of the fields meanwhile; cleared meanwhile, it is torn down
  // after the change, and a graph that does not complete it is abandoned.
  TStateChange ChangeState(std::string_view scope, HRESULT (*change)(IMediaControl*), HRESULT& result);
  // The same for the graph of control (another graph, or the helper's own
  // already out of the fields); the helper's graph is abandoned only when
  // it is the graph of control.
  TStateChange ChangeState(ComPtr<IMediaControl> control, std::string_view scope, HRESULT (*change)(IMediaControl*),
                           HRESULT& result, DWORD timeoutMs, std::shared_ptr<TLeftCall>* left = nullptr);
  // Tears down the graphs cleared while a state change waited.
  void FinishPendingClears();
  // Gives up the helper's graph to the call and goes on without a graph.
  void AbandonGraph(const std::shared_ptr<TLeftCall>& call);
  // Takes the graph out of the running object table.
  void RevokeGraph();
  // Forgets what the helper knew of a graph it gave up.
  void ForgetGraph();
  // Sets the position with the graph stopped, then returns the graph to the
  // state it was in.
  void SetPositionsStopped(LONGLONG position, DWORD flags);
  // The renderer's current image as a packed DIB, the graph paused for it
  // and returned to its state; the frame at position is cued again when
  // the renderer holds none. Empty when it gives none.
  std::vector<std::uint8_t> RendererImage(std::int64_t position);
  // Waits until the graph reports the paused (or stopped) state.
  bool WaitForPause();
  void DropEventWindow();
  void AddForcedFilter(const std::string& entry);
  // The plain renderer's current image into its window, while paused.
  void RepaintStill();
  HWND videoOwner_ = nullptr; // the window the renderer's window is a child of
  std::unique_ptr<classlib::TUtilWindow> eventWindow_;
  // Event windows given up while one of their messages was being handled.
  std::vector<std::unique_ptr<classlib::TUtilWindow>> retiredWindows_;
  bool handlingEvents_ = false;
  // Graphs cleared while a state change waited, to be torn down after it.
  std::vector<TGraphParts> pendingClears_;
  bool finishingClears_ = false;
  // A state change of the helper's graph waits (the graph is out of the
  // fields), and the graph was cleared meanwhile.
  bool changing_ = false;
  bool clearChanging_ = false;
  // A building or opening step waits, for the opening given.
  bool building_ = false;
  TOpening* stepping_ = nullptr;
  TOpening* opening_ = nullptr;
  std::uint32_t openings_ = 0;
  // Given-up graphs waiting for their calls to return.
  std::vector<TGivenUpGraph> givenUp_;
  // The objects of the graphs that calls hold now (THold).
  std::vector<const TGraphObjects*> held_;
  // The graph of the fields was put in the running object table.
  bool graphExposed_ = false;
  // Told on the program's thread when a given-up graph's call returns.
  std::unique_ptr<classlib::TUtilWindow> callsWindow_;
  // Runs the graph's state changes and building steps.
  TDeadlineCaller stateCalls_;
  // The filter of calls into the thread from outside that the helper's
  // replaced while it lives.
  ComPtr<IMessageFilter> earlierCallFilter_;
  bool callRefuserSet_ = false;
  // Under Wine, the system's sound devices the program plays on, while the
  // helper lives.
  struct THeldDevice {
    GUID Id;
    ComPtr<IUnknown> Device;
  };
  std::vector<THeldDevice> soundDevices_;
};

// The program's helper; created and freed by the core.
inline std::unique_ptr<TDirectShowHelper> DirectShowHelper;

// Text in the system code page as a wide text of at most maxChars - 1
// characters.
std::wstring ToWide(std::string_view text, std::size_t maxChars = 260);
