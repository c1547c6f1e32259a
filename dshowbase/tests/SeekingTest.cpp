// IMediaSeeking of the transform filter's output pin, passed to the filter
// upstream of its input: with test peers and in a real graph.
#include "LayerTestSupport.h"

#include <functional>
#include <string>

using namespace layer_test;

namespace {

using SeekingPassThruTest = PassFixture;

// The query must give the same interface pointer each time, and one that counts its references on
// the filter, so holding only the seeking interface keeps the filter alive.
TEST_F(SeekingPassThruTest, BelongsToTheOutputPinAndCountsOnTheFilter) {
  ComPtr<IMediaSeeking> seeking, again;
  ASSERT_EQ(S_OK, f.Out()->QueryInterface(IID_PPV_ARGS(&seeking)));
  ASSERT_EQ(S_OK, f.Out()->QueryInterface(IID_PPV_ARGS(&again)));
  EXPECT_EQ(seeking.Get(), again.Get());
  // Three references: the fixture's own, plus one each for seeking and again.
  EXPECT_EQ(3u, Refs(f.base.Get()));
  again.Reset();
  ComPtr<IPin> pin;
  ASSERT_EQ(S_OK, seeking.As(&pin));
  EXPECT_EQ(f.Out(), pin.Get());
  EXPECT_TRUE(SameObject(seeking.Get(), f.Out()));
  pin.Reset();

  // Only the output pin offers seeking. The input pin refuses it and leaves the caller's pointer
  // null.
  ComPtr<IMediaSeeking> none;
  EXPECT_EQ(E_NOINTERFACE, f.In()->QueryInterface(IID_PPV_ARGS(&none)));
  EXPECT_EQ(nullptr, none.Get());
  EXPECT_EQ(E_POINTER, f.Out()->QueryInterface(IID_IMediaSeeking, nullptr));
  // With again and pin released, the fixture's reference and seeking remain. A failed query that
  // leaked a reference would raise this count.
  EXPECT_EQ(2u, Refs(f.base.Get()));
}

// The forwarder has two ways to fail: VFW_E_NOT_CONNECTED while the input has no peer, and
// E_NOTIMPL once a peer is there that has no IMediaSeeking. The interface itself can be had in
// both states.
TEST_F(SeekingPassThruTest, WithoutASeekableUpstreamEveryCallFails) {
  ComPtr<IMediaSeeking> seeking;
  ASSERT_EQ(S_OK, f.Out()->QueryInterface(IID_PPV_ARGS(&seeking)));
  LONGLONG value = 0, other = 0;
  DWORD caps = 0;
  GUID format{};
  double rate = 0;
  // The lambdas capture by reference and run only when called, so one table serves both before and
  // after the input is connected.
  const std::pair<const char*, std::function<HRESULT()>> calls[] = {
      {"GetCapabilities", [&] { return seeking->GetCapabilities(&caps); }},
      {"GetDuration", [&] { return seeking->GetDuration(&value); }},
      {"GetTimeFormat", [&] { return seeking->GetTimeFormat(&format); }},
      {"SetPositions", [&] {
         return seeking->SetPositions(&value, AM_SEEKING_AbsolutePositioning, &other,
                                      AM_SEEKING_NoPositioning);
       }},
      {"GetPositions", [&] { return seeking->GetPositions(&value, &other); }},
      {"GetRate", [&] { return seeking->GetRate(&rate); }},
  };
  for (const auto& [name, call] : calls)
    EXPECT_EQ(VFW_E_NOT_CONNECTED, call()) << name << " with no input";
  // The same seeking pointer is used on both sides of this connection, so the forwarder has to
  // look upstream at call time and not once when it is created.
  CMediaType pcm = PcmType();
  ASSERT_EQ(S_OK, source.Connect(f.In(), &pcm));
  for (const auto& [name, call] : calls)
    EXPECT_EQ(E_NOTIMPL, call()) << name << " from a pin without seeking";
}

// file source → wave parser → pass filter → null renderer, connected and
// left stopped.
class WaveGraph {
public:
  // The checks are EXPECT because gtest's ASSERT macros return from the function, which a
  // constructor does not allow. A failure leaves connected false, and the test must check that
  // before using the graph.
  explicit WaveGraph(IBaseFilter* pass) {
    // One file per process: test programs run in parallel.
    path = WriteWaveFile(
        (L"dshowbase-seeking-" + std::to_wstring(GetCurrentProcessId()) + L".wav").c_str(), 8000,
        1000);
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_PPV_ARGS(&graph)));
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_WaveParserFilter, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_PPV_ARGS(&parser)));
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_NullRendererFilter, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_PPV_ARGS(&renderer)));
    if (!graph || !parser || !renderer)
      return;
    EXPECT_EQ(S_OK, graph->AddSourceFilter(path.c_str(), L"Source", &source));
    if (!source)
      return;
    graph->AddFilter(parser.Get(), L"Parser");
    graph->AddFilter(pass, L"Pass");
    graph->AddFilter(renderer.Get(), L"Renderer");
    // In stream order, so neighbours in the array are the pins to link: four filters make three
    // links.
    IBaseFilter* chain[] = {source.Get(), parser.Get(), pass, renderer.Get()};
    connected = true;
    // The pins are looked up link by link, so a filter that creates its output pin only after its
    // input is connected still works here.
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
      ComPtr<IPin> out = FirstPin(chain[i], PINDIR_OUTPUT), in = FirstPin(chain[i + 1], PINDIR_INPUT);
      // ConnectDirect adds no filters in between, so the pass filter really sits between parser
      // and renderer. The null media type leaves the format to the two pins.
      HRESULT hr = out && in ? graph->ConnectDirect(out.Get(), in.Get(), nullptr) : E_FAIL;
      EXPECT_EQ(S_OK, hr) << "link " << i;
      connected = connected && hr == S_OK;
    }
  }
  // The graph holds its own references to the filters, so the source may keep the file open until
  // the graph is gone. Deleting the file therefore comes last.
  ~WaveGraph() {
    parser.Reset();
    renderer.Reset();
    source.Reset();
    graph.Reset();
    if (!path.empty())
      DeleteFileW(path.c_str());
  }

  static ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IEnumPins> pins;
    filter->EnumPins(&pins);
    ComPtr<IPin> pin;
    // ReleaseAndGetAddressOf drops the pin of the previous round before the next one is stored.
    while (pins && pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
      PIN_DIRECTION found;
      pin->QueryDirection(&found);
      if (found == direction)
        return pin;
    }
    return nullptr;
  }

  std::wstring path;
  ComPtr<IGraphBuilder> graph;
  ComPtr<IBaseFilter> source, parser, renderer;
  bool connected = false;
};

TEST_F(SeekingPassThruTest, AnswersAsTheUpstreamFilterInARealGraph) {
  WaveGraph g(f.base.Get());
  ASSERT_TRUE(g.connected);
  ComPtr<IMediaSeeking> ours, theirs;
  ASSERT_EQ(S_OK, f.Out()->QueryInterface(IID_PPV_ARGS(&ours)));
  ASSERT_EQ(S_OK, WaveGraph::FirstPin(g.parser.Get(), PINDIR_OUTPUT).As(&theirs));

  // In these pairs, index 0 is our pin's answer and index 1 the parser's.
  DWORD caps[2] = {};
  EXPECT_EQ(theirs->GetCapabilities(&caps[1]), ours->GetCapabilities(&caps[0]));
  EXPECT_EQ(caps[1], caps[0]);
  EXPECT_NE(0u, caps[0] & AM_SEEKING_CanSeekAbsolute);
  LONGLONG duration = 0;
  ASSERT_EQ(S_OK, ours->GetDuration(&duration));
  // Media time counts units of 100 ns, so this is one second.
  EXPECT_EQ(10000000, duration);
  GUID format{};
  ASSERT_EQ(S_OK, ours->GetTimeFormat(&format));
  EXPECT_EQ(TIME_FORMAT_MEDIA_TIME, format);
  // Compared with the parser's answer and not with a fixed code, because support for frames is the
  // parser's affair.
  EXPECT_EQ(theirs->IsFormatSupported(&TIME_FORMAT_FRAME),
            ours->IsFormatSupported(&TIME_FORMAT_FRAME));

  // The graph seeks through the renderer, which asks our output pin. The
  // graph is not run: Wine's parser can hang in Stop after streaming.
  ComPtr<IMediaSeeking> graphSeeking;
  ASSERT_EQ(S_OK, g.graph.As(&graphSeeking));
  ASSERT_EQ(S_OK, graphSeeking->GetDuration(&duration));
  EXPECT_EQ(10000000, duration);
  // From 0.5 s to 0.8 s, inside the one second of the file.
  LONGLONG start = 5000000, stop = 8000000;
  ASSERT_EQ(S_OK, graphSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                                             AM_SEEKING_AbsolutePositioning));
  LONGLONG current[2] = {}, end[2] = {};
  ASSERT_EQ(S_OK, ours->GetPositions(&current[0], &end[0]));
  ASSERT_EQ(S_OK, theirs->GetPositions(&current[1], &end[1]));
  // The fixed values show that the seek arrived. The comparison with the parser shows that our pin
  // keeps no positions of its own.
  EXPECT_EQ(5000000, current[0]);
  EXPECT_EQ(8000000, end[0]);
  EXPECT_EQ(current[1], current[0]);
  EXPECT_EQ(end[1], end[0]);

  // A seek on our pin lands upstream, with its flags.
  start = 2000000;
  ASSERT_EQ(S_OK, ours->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                     AM_SEEKING_NoPositioning));
  ASSERT_EQ(S_OK, theirs->GetPositions(&current[1], &end[1]));
  EXPECT_EQ(2000000, current[1]);
  // The stop set through the graph is still there, so the AM_SEEKING_NoPositioning flag and the
  // null stop pointer were passed on as given.
  EXPECT_EQ(8000000, end[1]);
}

} // namespace
