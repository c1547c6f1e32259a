// The graph builder's rules for free pins, its subtitle filter removal and
// its stream-title poll, on real Wine graphs with sources of the test's own.
#include "AdvGraphBuilder.h"
#include "DShowHlp.h"
#include "PlaybackTestHost.h"
#include "PushSource.h"

#include <gtest/gtest.h>

#include <mmreg.h>
#include <uuids.h>

#include <atomic>
#include <cstring>
#include <cwchar>

namespace {

using dshowbase::CMediaType;
using processor_test::TPushSource;

// Major type of the subtitle stream: the text source offers it, and the second input of
// TSubtitleStandIn accepts nothing else.
const GUID MEDIATYPE_KZSubtitle = {0xE487EB08, 0x6B26, 0x4BE9, {0x9D, 0xD3, 0x99, 0x34, 0x34, 0xD3, 0x13, 0xFD}};
const CLSID CLSID_SubtitleFilter = {0x93A22E7A, 0x5091, 0x45EF, {0xBA, 0x61, 0x6D, 0xA2, 0x61, 0x56, 0xA5, 0xD0}};

// Leaves the format block unallocated, so pbFormat is null unless the caller adds one. The cases
// without a WAVEFORMATEX rely on this.
CMediaType Type(const GUID& major, const GUID& subtype, const GUID& format = FORMAT_None) {
  CMediaType type(&major);
  type.SetSubtype(&subtype);
  type.SetFormatType(&format);
  return type;
}

// Only the tag varies; the rest describes 16-bit stereo at 44100 Hz, where 2 channels of 2 bytes
// make a block of 4 and 44100 * 4 = 176400 bytes a second.
CMediaType WaveType(const GUID& subtype, WORD tag) {
  CMediaType type = Type(MEDIATYPE_Audio, subtype, FORMAT_WaveFormatEx);
  auto* format = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
  *format = {tag, 2, 44100, 176400, 4, 16, 0};
  return type;
}

// 32-bit RGB video of 64 x 48, which the plain video renderer takes.
CMediaType RGB32Video() {
  CMediaType type = Type(MEDIATYPE_Video, MEDIASUBTYPE_RGB32, FORMAT_VideoInfo);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  // In units of 100 ns: 40 ms a frame, or 25 frames a second.
  info->AvgTimePerFrame = 400000;
  info->bmiHeader = {sizeof(BITMAPINFOHEADER), 64, 48, 1, 32, BI_RGB, 64 * 48 * 4, 0, 0, 0, 0};
  type.SetSampleSize(64 * 48 * 4);
  return type;
}

// The raw pointer Create fills in is dropped, since these tests connect the source but never drive
// it. The returned ComPtr keeps it alive.
ComPtr<IBaseFilter> PushSource(const AM_MEDIA_TYPE& type) {
  TPushSource* object = nullptr;
  return TPushSource::Create(type, &object);
}

// The helper lives in the global DirectShowHelper and Helper is only a reference to it. The
// destructor resets the global while Host still exists, so the helper never outlives the test core
// it runs on.
class GraphBuilder : public testing::Test {
protected:
  GraphBuilder() : Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    Host.SetPref("Video.VideoRenderer", "1");
  }
  ~GraphBuilder() override { DirectShowHelper.reset(); }

  // Must stay declared before Helper: members are initialised in this order, and initialising
  // Helper creates the TDirectShowHelper.
  TTestCore Host;
  TDirectShowHelper& Helper;
};

TEST_F(GraphBuilder, APinThatNothingRendersNamesTheDecoderRuleThatFailed) {
  const GUID vorbis = {0x8D2FD10B, 0x5841, 0x4A6B, {0x89, 0x05, 0x58, 0x8F, 0xEC, 0x1A, 0xDE, 0xD9}};
  // FailureText is checked along with the result: a rule names the kind and code that found no
  // decoder, and it is empty both after success and for a type that is neither video nor audio.
  // Where the format gives no usable tag, the subtype decides, as with AC-3 and Vorbis. "Qv19"
  // keeps its mixed case.
  const struct {
    const char* what;
    CMediaType type;
    bool rendered;
    const char* failure;
  } cases[] = {
      {"PCM plays", WaveType(MEDIASUBTYPE_PCM, WAVE_FORMAT_PCM), true, ""},
      {"an audio tag in four hexadecimal digits", WaveType(dshowbase::GUIDFromFourCC(0x1A2B), 0x1A2B), false,
       "audc=1A2B"},
      {"AC-3 whose tag is 0", WaveType(MEDIASUBTYPE_DOLBY_AC3, 0), false, "audc=2000"},
      {"Vorbis without a WAVEFORMATEX", Type(MEDIATYPE_Audio, vorbis), false, "audc=674F"},
      {"a FOURCC, lowest byte first", Type(MEDIATYPE_Video, dshowbase::GUIDFromFourCC(MAKEFOURCC('Q', 'v', '1', '9'))),
       false, "vidc=Qv19"},
      {"MPEG-2 video", Type(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2Video), false, "vidc=MPG2"},
      {"MPEG-1 payload", Type(MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Payload, FORMAT_MPEGVideo), false, "vidc=MPG1"},
      {"MPEG video format of another major type", Type(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1Video, FORMAT_MPEGVideo),
       false, "vidc=MPG1"},
      {"neither video nor audio", Type(MEDIATYPE_Text, MEDIASUBTYPE_None), false, ""},
  };
  for (bool fast : {false, true})
    for (const auto& c : cases) {
      // Fast rendering leaves a DirectSound renderer in the graph, and Wine's
      // reads a missing format block.
      if (fast && !c.type.pbFormat && c.type.majortype == MEDIATYPE_Audio) continue;
      // A new graph for each case, cleared at the end of the turn, so no filter left by one case
      // can take the pin of the next.
      Helper.BuildGraph();
      TAdvancedGraphBuilder builder(Helper);
      builder.ResetState();
      // Set after ResetState, so that nothing the reset does can change it.
      builder.FastRender = fast;
      ComPtr<IBaseFilter> source = PushSource(c.type);
      ASSERT_HRESULT_SUCCEEDED(Helper.AddFilter(source.Get(), "Source"));
      EXPECT_EQ(builder.RenderPin(TDirectShowHelper::GetFreePin(source.Get(), pdOutput).Get()), c.rendered)
          << c.what << (fast ? ", fast" : "");
      EXPECT_EQ(builder.FailureText, c.failure) << c.what << (fast ? ", fast" : "");
      Helper.ClearGraph();
    }
}

// A subtitle filter that lies in the video path: a video input, a
// subtitle input and a video output carrying the input's type.
class TSubtitleStandIn final : public dshowbase::CBaseFilter {
public:
  // The interface query takes the reference that the returned pointer holds. The raw pointer is
  // not kept, so the filter's life depends on its callers and the graph.
  static ComPtr<IBaseFilter> Create() {
    auto* filter = new TSubtitleStandIn;
    ComPtr<IBaseFilter> base;
    filter->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(base.GetAddressOf()));
    return base;
  }
  int GetPinCount() override { return 3; }
  // Indices 0 to 2 are the video input, the subtitle input and the output; any other index gives
  // null.
  dshowbase::CBasePin* GetPin(int index) override {
    dshowbase::CBasePin* pins[] = {&video_, &subtitles_, &out_};
    return index >= 0 && index < 3 ? pins[index] : nullptr;
  }

private:
  class In final : public dshowbase::CBaseInputPin {
  public:
    In(CBaseFilter* filter, dshowbase::CCritSec* lock, const wchar_t* name, const GUID& major)
        : CBaseInputPin(filter, lock, &result_, name), major_(major) {}
    // Compares the major type only, so the video input takes any video subtype and the two inputs
    // never accept each other's stream.
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override { return type->majortype == major_ ? S_OK : S_FALSE; }

  private:
    HRESULT result_ = S_OK;
    GUID major_;
  };
  class Out final : public dshowbase::CBaseOutputPin {
  public:
    Out(CBaseFilter* filter, dshowbase::CCritSec* lock, In& input)
        : CBaseOutputPin(filter, lock, &result_, L"Output"), input_(input) {}
    // Refuses everything until the video input is connected, then takes only that input's subtype.
    // The input therefore has to be joined before the output.
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override {
      return input_.IsConnected() && type->subtype == input_.CurrentMediaType().subtype ? S_OK : S_FALSE;
    }
    // Offers a single type, a copy of the one the video input agreed on, and none while that input
    // is free.
    HRESULT GetMediaType(int position, CMediaType* type) override {
      if (position != 0 || !input_.IsConnected()) return VFW_S_NO_MORE_ITEMS;
      *type = input_.CurrentMediaType();
      return S_OK;
    }
    // One buffer for a whole RGB32 frame: 64 * 48 * 4 = 12288 bytes, the size RGB32Video declares.
    // Alignment and prefix stay as requested.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
      ALLOCATOR_PROPERTIES wanted = *request, actual{};
      wanted.cBuffers = 1;
      wanted.cbBuffer = 64 * 48 * 4;
      return allocator->SetProperties(&wanted, &actual);
    }

  private:
    HRESULT result_ = S_OK;
    In& input_;
  };

  TSubtitleStandIn()
      : CBaseFilter(nullptr, &lock_, CLSID_SubtitleFilter), video_(this, &lock_, L"Video", MEDIATYPE_Video),
        subtitles_(this, &lock_, L"Subtitles", MEDIATYPE_KZSubtitle), out_(this, &lock_, video_) {}

  dshowbase::CCritSec lock_;
  // Declared before out_, which keeps a reference to video_ and reads its connection.
  In video_, subtitles_;
  Out out_;
};

TEST_F(GraphBuilder, ASubtitleFilterLeavesTheVideoPathJoinedWithoutIt) {
  Helper.BuildGraph();
  TAdvancedGraphBuilder builder(Helper);
  builder.RemoveSubtitleFilters(); // none yet: nothing happens
  // Taken before the sources are added; the same object is compared with the video's peer at the
  // end.
  ComPtr<IBaseFilter> renderer = Helper.FindVideoRenderer();
  ASSERT_TRUE(renderer);
  ComPtr<IBaseFilter> video = PushSource(RGB32Video());
  ComPtr<IBaseFilter> text = PushSource(Type(MEDIATYPE_KZSubtitle, MEDIASUBTYPE_None));
  ComPtr<IBaseFilter> subtitles = TSubtitleStandIn::Create();
  for (auto [filter, name] : {std::pair{video.Get(), "Video"}, {text.Get(), "Text"}, {subtitles.Get(), "Subtitles"}})
    ASSERT_HRESULT_SUCCEEDED(Helper.AddFilter(filter, name));
  // Gives a null pointer when the filter has no pin of that id.
  const auto pin = [](IBaseFilter* filter, const wchar_t* id) {
    ComPtr<IPin> found;
    filter->FindPin(id, &found);
    return found;
  };
  // ConnectDirect puts no other filter in between, and the null type leaves the two pins to agree
  // on one. The path is thus exactly the one built here.
  const auto connect = [&](IBaseFilter* from, IBaseFilter* to, const wchar_t* input) {
    return Helper.Graph->ConnectDirect(pin(from, L"Out").Get(), pin(to, input).Get(), nullptr);
  };
  // The video input comes first because the output has no type to offer the renderer until it is
  // connected.
  ASSERT_HRESULT_SUCCEEDED(connect(video.Get(), subtitles.Get(), L"Video"));
  ASSERT_HRESULT_SUCCEEDED(connect(text.Get(), subtitles.Get(), L"Subtitles"));
  ASSERT_HRESULT_SUCCEEDED(Helper.ConnectFilters(subtitles.Get(), renderer.Get()));

  builder.RemoveSubtitleFilters();
  EXPECT_FALSE(Helper.FindFilterByCLSID(CLSID_SubtitleFilter)) << "taken out of the graph";
  ComPtr<IPin> peer;
  // ConnectedTo fails on a pin without a peer, so the assertion also keeps the next check from
  // using a null peer.
  ASSERT_HRESULT_SUCCEEDED(pin(video.Get(), L"Out")->ConnectedTo(&peer));
  EXPECT_EQ(TDirectShowHelper::GetPinFilter(peer.Get()).Get(), renderer.Get()) << "the video goes straight to the renderer";
  // The text source has nowhere else to go and is left unconnected.
  EXPECT_FALSE(TDirectShowHelper::IsPinConnected(pin(text.Get(), L"Out").Get()));
  Helper.ClearGraph();
}

// A network stream's title source: a title the test sets, counted polls.
class TTitleSource final : public IStreamTitleSource {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IStreamTitleSource) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IStreamTitleSource*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // Only counts and never deletes, because the object is a local variable of the test. The count
  // starts at 1 for that owner.
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; } // owned by the test
  // Each call returns a fresh CoTaskMemAlloc copy that the caller has to free. The extra character
  // holds the terminator, so "First song" takes 11.
  LPWSTR STDMETHODCALLTYPE GetTitle() override {
    ++Polls;
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((Title.size() + 1) * sizeof(wchar_t)));
    std::wcscpy(copy, Title.c_str());
    return copy;
  }
  BOOL STDMETHODCALLTYPE TitleAvailable() override { return Available; }

  std::wstring Title;
  BOOL Available = TRUE;
  int Polls = 0;

private:
  std::atomic<ULONG> refs_{1};
};

TEST_F(GraphBuilder, AStreamTitleIsPolledEveryEleventhTickAndShownWhenItChanges) {
  TTestWindow window;
  TTitleSource source;
  TAdvancedGraphBuilder builder(Helper);
  // One tick is one Notify of the core's notifier; no real time passes, so the polls can be
  // counted exactly.
  const auto tick = [&] { Host.core.Notifier->Notify(); };
  // Nothing is asked while the source reports no titles.
  StreamTitleSource = &source;
  // Thirty ticks would contain at least two polls if the source were being asked.
  for (int i = 0; i < 30; ++i) tick();
  EXPECT_EQ(source.Polls, 0);

  StreamTitleAvailable = true;
  source.Title = L"First song";
  // The tick count runs on from stream to stream: the first poll comes
  // within eleven ticks.
  for (int i = 0; i < 11 && source.Polls == 0; ++i) tick();
  // The loop stops right at the first poll, so a full interval starts here and the counts below
  // are exact: ten ticks bring nothing, the eleventh brings poll 2.
  ASSERT_EQ(source.Polls, 1);
  EXPECT_EQ(Helper.StreamTitle, "First song");
  EXPECT_EQ(window.Caption, "First song");
  EXPECT_EQ(Host.OSD().back(), "First song");

  source.Title = L"Second song";
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_EQ(source.Polls, 1);
  EXPECT_EQ(window.Caption, "First song") << "ten ticks after a poll";
  tick();
  EXPECT_EQ(source.Polls, 2);
  EXPECT_EQ(window.Caption, "Second song");

  // The same title again is not shown again; an empty one is kept quietly.
  const std::size_t shown = Host.OSD().size();
  // Poll 3 returns "Second song" again, so it adds no OSD message; the count taken above is
  // compared after the empty title too.
  for (int i = 0; i < 11; ++i) tick();
  EXPECT_EQ(source.Polls, 3);
  source.Title = L"";
  for (int i = 0; i < 11; ++i) tick();
  EXPECT_EQ(source.Polls, 4);
  // The helper takes over the empty title, while the window keeps its last caption.
  EXPECT_EQ(Helper.StreamTitle, "");
  EXPECT_EQ(window.Caption, "Second song");
  EXPECT_EQ(Host.OSD().size(), shown);

  // A source that stops reporting titles is not asked for one.
  source.Available = FALSE;
  // Twenty-two ticks span two poll times. StreamTitleAvailable is still true, so it is the
  // source's own TitleAvailable that holds the polls back.
  for (int i = 0; i < 22; ++i) tick();
  EXPECT_EQ(source.Polls, 4);
  StreamTitleAvailable = false;
  // StreamTitleSource is global and source is local, so the pointer has to be cleared before the
  // test returns or it would point to a dead object.
  StreamTitleSource.Reset();
}

} // namespace
