// The video processor's output types in real graphs: 32-bit RGB for a
// renderer that takes no YUY2, and the output following a new frame size
// from upstream only as far as downstream accepts it.
#include "ProcessorGraph.h"
#include "PushSource.h"
#include "TestWaits.h"
#include "VideoProcessor.h"

#include <gtest/gtest.h>

#include <dvdmedia.h>
#include <uuids.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

using namespace processor_test;

namespace {

class VideoFormats : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }

  // source → processor → downstream, in the graph.
  static void Chain(TestGraph& g, IBaseFilter* source, IBaseFilter* processor, IBaseFilter* downstream) {
    g.graph->AddFilter(source, L"Source");
    g.graph->AddFilter(processor, L"Video Processor");
    g.graph->AddFilter(downstream, L"Downstream");
    ASSERT_EQ(S_OK, g.Connect(source, processor));
    ASSERT_EQ(S_OK, g.Connect(processor, downstream));
  }
};

dshowbase::CMediaType YUY2Of(int width, int height) {
  dshowbase::CMediaType type(&MEDIATYPE_Video);
  type.SetSubtype(&MEDIASUBTYPE_YUY2);
  type.SetFormatType(&FORMAT_VideoInfo);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  info->bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 16, MAKEFOURCC('Y', 'U', 'Y', '2'),
                     static_cast<DWORD>(width * height * 2), 0, 0, 0, 0};
  type.SetSampleSize(static_cast<ULONG>(width * height * 2));
  return type;
}

// A YUY2 picture of one grey.
Bytes Grey(int width, int height, std::uint8_t luma) {
  Bytes frame(static_cast<std::size_t>(width) * height * 2, 128);
  for (std::size_t i = 0; i < frame.size(); i += 2)
    frame[i] = luma;
  return frame;
}

const BITMAPINFOHEADER& HeaderOf(const AM_MEDIA_TYPE& type) {
  if (type.formattype == FORMAT_VideoInfo2)
    return reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
  return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
}

// YUY2 with a VIDEOINFOHEADER2: a picture shown at 16:9 whatever its pixels
// say, interlaced, with a description of its YUV colours.
dshowbase::CMediaType WideYUY2Of(int width, int height) {
  dshowbase::CMediaType type = YUY2Of(width, height);
  VIDEOINFOHEADER2 info{};
  info.bmiHeader = HeaderOf(type);
  info.rcSource = info.rcTarget = {0, 0, width, height};
  info.AvgTimePerFrame = 400000;
  info.dwPictAspectRatioX = 16;
  info.dwPictAspectRatioY = 9;
  info.dwInterlaceFlags = AMINTERLACE_IsInterlaced | AMINTERLACE_Field1First | AMINTERLACE_FieldPatBothRegular |
                          AMINTERLACE_DisplayModeBobOrWeave;
  info.dwControlFlags = AMCONTROL_USED | AMCONTROL_PAD_TO_16x9 | AMCONTROL_COLORINFO_PRESENT | 0x00112200;
  type.SetFormatType(&FORMAT_VideoInfo2);
  std::memcpy(type.AllocFormatBuffer(sizeof info), &info, sizeof info);
  return type;
}

const VIDEOINFOHEADER2& Info2Of(const AM_MEDIA_TYPE& type) {
  return *reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
}

// The grabber takes only this subtype, so the processor's output has it.
void GrabOnly(TestGraph& g, const GUID& subtype) {
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Video;
  type.subtype = subtype;
  g.grabber->SetMediaType(&type);
}

// A renderer stand-in that takes the types a test chooses and, when told
// to, keeps every sample it receives until it is told to let them go, as a
// renderer keeps the picture it shows.
class TTestSink : public dshowbase::CBaseFilter {
public:
  using Accepts = std::function<bool(const AM_MEDIA_TYPE&)>;
  explicit TTestSink(Accepts accepts) : CBaseFilter(nullptr, &lock_, GUID_NULL), pin_(this, &lock_, std::move(accepts)) {}
  static ComPtr<IBaseFilter> Create(Accepts accepts, TTestSink** object) {
    *object = new TTestSink(std::move(accepts));
    ComPtr<IBaseFilter> filter;
    (*object)->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
    return filter;
  }
  int GetPinCount() override { return 1; }
  dshowbase::CBasePin* GetPin(int index) override { return index == 0 ? &pin_ : nullptr; }

  std::atomic<bool> Hold{false};
  // What it holds, it keeps when stopped too.
  std::atomic<bool> KeepWhenStopped{false};
  // Every allocator it was told of, in order (held here).
  std::vector<ComPtr<IMemAllocator>> Allocators() {
    std::lock_guard lock(mutex_);
    return allocators_;
  }
  void LetGo() {
    std::lock_guard lock(mutex_);
    held_.clear();
  }
  // The bytes of each sample received, and the type it carried.
  std::vector<std::size_t> Sizes() {
    std::lock_guard lock(mutex_);
    return sizes_;
  }
  std::vector<dshowbase::CMediaType> Types() {
    std::lock_guard lock(mutex_);
    return types_;
  }

private:
  class Pin : public dshowbase::CBaseInputPin {
  public:
    Pin(TTestSink* sink, dshowbase::CCritSec* lock, Accepts accepts)
        : CBaseInputPin(sink, lock, &result_, L"In"), sink_(sink), accepts_(std::move(accepts)) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override { return accepts_(*type) ? S_OK : S_FALSE; }
    // Stopped, it holds nothing (unless told to keep it).
    HRESULT Inactive() override {
      if (!sink_->KeepWhenStopped) sink_->LetGo();
      return CBaseInputPin::Inactive();
    }
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override {
      {
        std::lock_guard lock(sink_->mutex_);
        sink_->allocators_.emplace_back(allocator);
      }
      return CBaseInputPin::NotifyAllocator(allocator, readOnly);
    }
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
      dshowbase::CMediaType carried;
      AM_MEDIA_TYPE* type = nullptr;
      if (sample->GetMediaType(&type) == S_OK && type) {
        carried = *type;
        dshowbase::DeleteMediaType(type);
      }
      HRESULT hr = CBaseInputPin::Receive(sample);
      if (hr == S_OK)
        sink_->Keep(sample, carried);
      return hr;
    }

  private:
    HRESULT result_ = S_OK;
    TTestSink* sink_;
    Accepts accepts_;
  };

  void Keep(IMediaSample* sample, const dshowbase::CMediaType& carried) {
    std::lock_guard lock(mutex_);
    sizes_.push_back(static_cast<std::size_t>(sample->GetActualDataLength()));
    types_.push_back(carried);
    if (Hold)
      held_.emplace_back(sample);
  }

  dshowbase::CCritSec lock_;
  Pin pin_;
  std::mutex mutex_;
  std::vector<ComPtr<IMediaSample>> held_;
  std::vector<ComPtr<IMemAllocator>> allocators_;
  std::vector<std::size_t> sizes_;
  std::vector<dshowbase::CMediaType> types_;
};

// The events the graph has queued.
std::vector<long> Events(IMediaEvent* events) {
  std::vector<long> codes;
  long code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  while (events->GetEvent(&code, &param1, &param2, 0) == S_OK) {
    codes.push_back(code);
    events->FreeEventParams(code, param1, param2);
  }
  return codes;
}

// Wine's plain Video Renderer, its window kept hidden.
ComPtr<IBaseFilter> HiddenVideoRenderer() {
  ComPtr<IBaseFilter> renderer;
  ComPtr<IVideoWindow> window;
  if (SUCCEEDED(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&renderer))) &&
      SUCCEEDED(renderer->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(window.GetAddressOf()))))
    window->put_AutoShow(OAFALSE);
  return renderer;
}

// The picture the Video Renderer of a stopped graph shows once paused: it
// holds the frame pushed then, and shows it. Zeros when there is none.
std::vector<BYTE> PausedPicture(TestGraph& g, TPushSource* source, const Bytes& frame) {
  std::vector<BYTE> image(1 << 20);
  if (FAILED(g.control->Pause()))
    return image;
  std::thread pusher([&] { source->Push(frame, 0); });
  OAFilterState state = State_Stopped;
  EXPECT_EQ(S_OK, g.control->GetState(testwaits::StepMs, &state));
  ComPtr<IBasicVideo> video;
  g.graph->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(video.GetAddressOf()));
  long size = static_cast<long>(image.size());
  EXPECT_EQ(S_OK, video->GetCurrentImage(&size, reinterpret_cast<long*>(image.data())));
  g.control->Stop();
  pusher.join();
  return image;
}

// A grabber callback that keeps the first frame it sees until let go.
class FrameKeeper : public GrabberCallback {
public:
  HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample* sample) override {
    std::lock_guard lock(mutex_);
    if (!kept_ && !letGo_)
      kept_ = sample;
    return S_OK;
  }
  bool Keeps() {
    std::lock_guard lock(mutex_);
    return kept_ != nullptr;
  }
  void LetGo() {
    std::lock_guard lock(mutex_);
    kept_.Reset();
    letGo_ = true;
  }

private:
  std::mutex mutex_;
  ComPtr<IMediaSample> kept_;
  bool letGo_ = false;
};

} // namespace

// yuy2.avi through the processor into a grabber that takes 32-bit RGB:
// the pictures ffmpeg makes of the same frames (whose tables are within 3
// of BT.601), rows bottom-up as the type says.
TEST_F(VideoFormats, RGB32ForARendererThatTakesNoYUY2) {
  TestGraph g(MEDIATYPE_Video);
  GrabOnly(g, MEDIASUBTYPE_RGB32);
  ComPtr<IBaseFilter> splitter = g.AddFile("yuy2.avi", CLSID_AviSplitter);
  ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
  g.graph->AddFilter(processor.Get(), L"Video Processor");
  ASSERT_EQ(S_OK, g.Connect(splitter.Get(), processor.Get()));
  ASSERT_EQ(S_OK, g.Finish(processor.Get()));
  AM_MEDIA_TYPE type{};
  ASSERT_EQ(S_OK, PinOf(processor.Get(), PINDIR_OUTPUT)->ConnectionMediaType(&type));
  EXPECT_EQ(MEDIASUBTYPE_RGB32, type.subtype);
  EXPECT_EQ(48, HeaderOf(type).biHeight) << "bottom-up";
  dshowbase::FreeMediaType(type);
  g.WithoutClock();
  ASSERT_TRUE(g.RunToEnd());

  const std::vector<Bytes> frames = g.collector.Samples();
  const Bytes want = ReadFixture("rgb32.raw");
  constexpr std::size_t row = 64 * 4, frameBytes = row * 48;
  ASSERT_EQ(frames.size(), want.size() / frameBytes);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    ASSERT_EQ(frames[f].size(), frameBytes);
    for (std::size_t y = 0; y < 48; ++y)
      for (std::size_t x = 0; x < row; ++x) {
        if (x % 4 == 3)
          continue;
        const int got = frames[f][(47 - y) * row + x], ffmpeg = want[f * frameBytes + y * row + x];
        ASSERT_LE(std::abs(got - ffmpeg), 3) << "frame " << f << " row " << y << " byte " << x;
      }
  }
}

// Upstream changes to a frame larger than the output buffers: the output
// asks downstream, grows its buffers and carries the new type with the
// frame, in its own subtype.
TEST_F(VideoFormats, ALargerFrameFromUpstreamGetsBuffersAndATypeOfItsSize) {
  for (const GUID* subtype : {&MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB32}) {
    const bool rgb = *subtype == MEDIASUBTYPE_RGB32;
    ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
    TPushSource* source = nullptr;
    ComPtr<IBaseFilter> sourceFilter = TPushSource::Create(YUY2Of(64, 48), &source);
    TestGraph g(MEDIATYPE_Video);
    GrabOnly(g, *subtype);
    g.graph->AddFilter(sourceFilter.Get(), L"Source");
    g.graph->AddFilter(processor.Get(), L"Video Processor");
    ASSERT_EQ(S_OK, g.Connect(sourceFilter.Get(), processor.Get()));
    ASSERT_EQ(S_OK, g.Finish(processor.Get()));
    g.WithoutClock();
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));

    const dshowbase::CMediaType larger = YUY2Of(128, 96);
    EXPECT_EQ(S_OK, source->Push(Grey(64, 48, 100), 0));
    EXPECT_EQ(S_OK, source->Push(Grey(128, 96, 100), 1, &larger));
    EXPECT_EQ(S_OK, source->Push(Grey(128, 96, 100), 2));
    source->EndOfStream();
    long code = 0;
    EXPECT_EQ(S_OK, g.events->WaitForCompletion(testwaits::StepMs, &code));
    g.control->Stop();

    const std::vector<Bytes> frames = g.collector.Samples();
    const std::vector<dshowbase::CMediaType> types = g.collector.Types();
    const std::size_t bytes = rgb ? 4 : 2;
    ASSERT_EQ(frames.size(), 3u) << rgb;
    EXPECT_EQ(frames[0].size(), 64u * 48 * bytes) << rgb;
    EXPECT_EQ(frames[1].size(), 128u * 96 * bytes) << rgb;
    EXPECT_EQ(frames[2].size(), 128u * 96 * bytes) << rgb;
    // Grey 100 is 100 in YUY2 and (100 − 16) × 1.164 = 98 in RGB.
    EXPECT_EQ(frames[1][0], rgb ? 98 : 100);
    EXPECT_EQ(frames[1].back(), rgb ? 0 : 128);
    ASSERT_EQ(types[1].subtype, *subtype) << "the output's own subtype, not the input's";
    EXPECT_EQ(HeaderOf(types[1]).biWidth, 128);
    EXPECT_EQ(GUID_NULL, types[2].majortype) << "once";
    AM_MEDIA_TYPE now{};
    PinOf(processor.Get(), PINDIR_OUTPUT)->ConnectionMediaType(&now);
    EXPECT_EQ(HeaderOf(now).biWidth, 128);
    dshowbase::FreeMediaType(now);
  }
}

// A downstream that takes no other size: no frame goes out in a type it
// refused, the graph hears why the stream ended, and upstream's question
// beforehand gets the same answer.
TEST_F(VideoFormats, ASizeDownstreamRefusesEndsTheStreamWithAnError) {
  ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
  TPushSource* source = nullptr;
  ComPtr<IBaseFilter> sourceFilter = TPushSource::Create(YUY2Of(64, 48), &source);
  TTestSink* sink = nullptr;
  ComPtr<IBaseFilter> sinkFilter = TTestSink::Create(
      [](const AM_MEDIA_TYPE& type) {
        return type.subtype == MEDIASUBTYPE_YUY2 && type.formattype == FORMAT_VideoInfo && HeaderOf(type).biWidth == 64;
      },
      &sink);
  TestGraph g(MEDIATYPE_Video);
  ASSERT_NO_FATAL_FAILURE(Chain(g, sourceFilter.Get(), processor.Get(), sinkFilter.Get()));
  g.WithoutClock();
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));

  const dshowbase::CMediaType same = YUY2Of(64, 48), other = YUY2Of(32, 24);
  ComPtr<IPin> input = PinOf(processor.Get(), PINDIR_INPUT);
  EXPECT_EQ(S_OK, input->QueryAccept(&same));
  EXPECT_EQ(S_FALSE, input->QueryAccept(&other));

  EXPECT_EQ(S_OK, source->Push(Grey(64, 48, 100), 0));
  EXPECT_TRUE(FAILED(source->Push(Grey(32, 24, 100), 1, &other)));
  long code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  while (g.events->GetEvent(&code, &param1, &param2, testwaits::StepMs) == S_OK && code != EC_ERRORABORT)
    g.events->FreeEventParams(code, param1, param2);
  EXPECT_EQ(EC_ERRORABORT, code);
  EXPECT_TRUE(FAILED(static_cast<HRESULT>(param1)));
  g.events->FreeEventParams(code, param1, param2);
  g.control->Stop();
  EXPECT_EQ(1u, sink->Sizes().size());
}

// A running chain of 64x48 YUY2 frames through the processor into a sink
// that takes YUY2, without a clock.
struct THeldFrameChain {
  ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
  TPushSource* source = nullptr;
  ComPtr<IBaseFilter> sourceFilter = TPushSource::Create(YUY2Of(64, 48), &source);
  TTestSink* sink = nullptr;
  ComPtr<IBaseFilter> sinkFilter =
      TTestSink::Create([](const AM_MEDIA_TYPE& type) { return type.subtype == MEDIASUBTYPE_YUY2; }, &sink);
  TestGraph g{MEDIATYPE_Video};
};

// Downstream keeps the frames it was given, as a renderer keeps the picture
// it shows, when upstream changes to a larger frame: the frame goes on at
// once in buffers of its size, and the held ones come back later.
TEST_F(VideoFormats, ALargerFrameGoesOnWhileDownstreamHoldsItsFrames) {
  THeldFrameChain chain;
  auto& [processor, source, sourceFilter, sink, sinkFilter, g] = chain;
  ASSERT_NO_FATAL_FAILURE(Chain(g, sourceFilter.Get(), processor.Get(), sinkFilter.Get()));
  g.WithoutClock();
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));

  sink->Hold = true;
  const dshowbase::CMediaType larger = YUY2Of(128, 96);
  EXPECT_EQ(S_OK, source->Push(Grey(64, 48, 100), 0));
  EXPECT_EQ(S_OK, source->Push(Grey(128, 96, 100), 1, &larger)) << "not kept waiting for the held frame";
  sink->Hold = false;
  sink->LetGo();
  EXPECT_EQ(S_OK, source->Push(Grey(128, 96, 100), 2));
  EXPECT_EQ(S_OK, source->Push(Grey(128, 96, 100), 3));

  const std::vector<std::size_t> sizes = sink->Sizes();
  const std::vector<dshowbase::CMediaType> types = sink->Types();
  EXPECT_EQ(sizes, (std::vector<std::size_t>{64 * 48 * 2, 128 * 96 * 2, 128 * 96 * 2, 128 * 96 * 2}));
  ASSERT_EQ(types.size(), 4u);
  ASSERT_EQ(types[1].formattype, FORMAT_VideoInfo);
  EXPECT_EQ(HeaderOf(types[1]).biWidth, 128);
  for (long code : Events(g.events.Get()))
    EXPECT_NE(code, EC_ERRORABORT);
  g.control->Stop();
}

// A frame downstream still holds when the processor's output is
// disconnected goes back to the buffers it came from: the allocator that
// was replaced while it was held stays until it is back.
TEST_F(VideoFormats, AFrameHeldPastTheDisconnectionGoesBackToItsAllocator) {
  THeldFrameChain chain;
  auto& [processor, source, sourceFilter, sink, sinkFilter, g] = chain;
  ASSERT_NO_FATAL_FAILURE(Chain(g, sourceFilter.Get(), processor.Get(), sinkFilter.Get()));
  g.WithoutClock();
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));
  sink->Hold = true;
  sink->KeepWhenStopped = true;
  const dshowbase::CMediaType larger = YUY2Of(128, 96);
  EXPECT_EQ(S_OK, source->Push(Grey(64, 48, 100), 0));
  EXPECT_EQ(S_OK, source->Push(Grey(128, 96, 100), 1, &larger));
  g.control->Stop();
  ComPtr<IPin> output, input;
  ASSERT_EQ(S_OK, processor->FindPin(L"Output", &output));
  ASSERT_EQ(S_OK, output->ConnectedTo(&input));
  ASSERT_EQ(S_OK, g.graph->Disconnect(output.Get()));
  ASSERT_EQ(S_OK, g.graph->Disconnect(input.Get()));

  const std::vector<ComPtr<IMemAllocator>> allocators = sink->Allocators();
  ASSERT_GE(allocators.size(), 2u) << "the larger frame came from new buffers";
  // Both are held by the test; the first, whose frame is held, by the
  // processor too.
  const auto refs = [](IMemAllocator* allocator) {
    allocator->AddRef();
    return allocator->Release();
  };
  EXPECT_EQ(refs(allocators.front().Get()), refs(allocators.back().Get()) + 1) << "let go while its frame is held";
  sink->LetGo();
}

// The same before the plain Video Renderer, with the frame kept by the
// grabber's callback in front of it: the larger frames reach the renderer,
// which shows them. (Wine's renderer keeps drawing at the size it was
// connected with: it leaves the type a sample carries aside.)
TEST_F(VideoFormats, TheVideoRendererTakesALargerFrameWhileAFrameIsHeld) {
  ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
  TPushSource* source = nullptr;
  ComPtr<IBaseFilter> sourceFilter = TPushSource::Create(YUY2Of(64, 48), &source);
  ComPtr<IBaseFilter> renderer = HiddenVideoRenderer();
  ASSERT_TRUE(renderer);
  TestGraph g(MEDIATYPE_Video);
  GrabOnly(g, MEDIASUBTYPE_RGB32);
  FrameKeeper keeper;
  g.grabber->SetCallback(&keeper, 0);
  g.graph->RemoveFilter(g.renderer.Get());
  g.graph->AddFilter(sourceFilter.Get(), L"Source");
  g.graph->AddFilter(processor.Get(), L"Video Processor");
  g.graph->AddFilter(renderer.Get(), L"Video Renderer");
  ASSERT_EQ(S_OK, g.Connect(sourceFilter.Get(), processor.Get()));
  ASSERT_EQ(S_OK, g.Connect(processor.Get(), g.grabberFilter.Get()));
  ASSERT_EQ(S_OK, g.Connect(g.grabberFilter.Get(), renderer.Get()));
  g.WithoutClock();
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));

  const dshowbase::CMediaType larger = YUY2Of(128, 96);
  EXPECT_EQ(S_OK, source->Push(Grey(64, 48, 100), 0));
  ASSERT_TRUE(keeper.Keeps());
  EXPECT_EQ(S_OK, source->Push(Grey(128, 96, 200), 1, &larger));
  keeper.LetGo();
  EXPECT_EQ(S_OK, source->Push(Grey(128, 96, 200), 2));
  for (long code : Events(g.events.Get()))
    EXPECT_NE(code, EC_ERRORABORT);

  g.control->Stop();
  const std::vector<BYTE> image = PausedPicture(g, source, Grey(128, 96, 200));
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
  ASSERT_EQ(header->biBitCount, 32);
  // Grey 200 is (200 − 16) × 1.164 = 214 in RGB.
  EXPECT_NEAR(image[header->biSize + 1], 214, 2);
}

// RGB32 for a VIDEOINFOHEADER2 input keeps that header, with the picture's
// aspect ratio and interlacing (but not the YUV colour description), also
// when upstream changes the frame size; a renderer that takes no
// VIDEOINFOHEADER2 gets RGB32 with a VIDEOINFOHEADER.
TEST_F(VideoFormats, RGB32OfAVideoInfo2InputKeepsThePictureShape) {
  const VIDEOINFOHEADER2 wide = Info2Of(WideYUY2Of(64, 48));
  const auto expectShape = [&](const AM_MEDIA_TYPE& type, int width, const char* what) {
    ASSERT_EQ(type.subtype, MEDIASUBTYPE_RGB32) << what;
    ASSERT_EQ(type.formattype, FORMAT_VideoInfo2) << what;
    const VIDEOINFOHEADER2& info = Info2Of(type);
    EXPECT_EQ(info.dwPictAspectRatioX, 16u) << what;
    EXPECT_EQ(info.dwPictAspectRatioY, 9u) << what;
    EXPECT_EQ(info.dwInterlaceFlags, wide.dwInterlaceFlags) << what;
    EXPECT_EQ(info.dwControlFlags, DWORD(AMCONTROL_USED | AMCONTROL_PAD_TO_16x9)) << what;
    EXPECT_EQ(info.AvgTimePerFrame, 400000) << what;
    EXPECT_EQ(info.bmiHeader.biWidth, width) << what;
    EXPECT_EQ(info.bmiHeader.biBitCount, 32) << what;
    EXPECT_EQ(info.bmiHeader.biCompression, DWORD(BI_RGB)) << what;
  };
  {
    ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
    TPushSource* source = nullptr;
    ComPtr<IBaseFilter> sourceFilter = TPushSource::Create(WideYUY2Of(64, 48), &source);
    TestGraph g(MEDIATYPE_Video);
    GrabOnly(g, MEDIASUBTYPE_RGB32);
    g.graph->AddFilter(sourceFilter.Get(), L"Source");
    g.graph->AddFilter(processor.Get(), L"Video Processor");
    ASSERT_EQ(S_OK, g.Connect(sourceFilter.Get(), processor.Get()));
    ASSERT_EQ(S_OK, g.Finish(processor.Get()));
    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(S_OK, PinOf(processor.Get(), PINDIR_OUTPUT)->ConnectionMediaType(&connected));
    expectShape(connected, 64, "connected");
    dshowbase::FreeMediaType(connected);

    g.WithoutClock();
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    const dshowbase::CMediaType larger = WideYUY2Of(128, 96);
    EXPECT_EQ(S_OK, source->Push(Grey(64, 48, 100), 0));
    EXPECT_EQ(S_OK, source->Push(Grey(128, 96, 100), 1, &larger));
    g.control->Stop();
    const std::vector<dshowbase::CMediaType> types = g.collector.Types();
    ASSERT_EQ(types.size(), 2u);
    expectShape(types[1], 128, "changed");
  }
  {
    ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
    TPushSource* source = nullptr;
    ComPtr<IBaseFilter> sourceFilter = TPushSource::Create(WideYUY2Of(64, 48), &source);
    TTestSink* sink = nullptr;
    ComPtr<IBaseFilter> sinkFilter = TTestSink::Create(
        [](const AM_MEDIA_TYPE& type) {
          return type.subtype == MEDIASUBTYPE_RGB32 && type.formattype == FORMAT_VideoInfo;
        },
        &sink);
    TestGraph g(MEDIATYPE_Video);
    ASSERT_NO_FATAL_FAILURE(Chain(g, sourceFilter.Get(), processor.Get(), sinkFilter.Get()));
    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(S_OK, PinOf(processor.Get(), PINDIR_OUTPUT)->ConnectionMediaType(&connected));
    EXPECT_EQ(connected.subtype, MEDIASUBTYPE_RGB32);
    ASSERT_EQ(connected.formattype, FORMAT_VideoInfo);
    const auto& info = *reinterpret_cast<const VIDEOINFOHEADER*>(connected.pbFormat);
    EXPECT_EQ(info.AvgTimePerFrame, 400000);
    EXPECT_EQ(info.rcSource.right, 64);
    EXPECT_EQ(info.bmiHeader.biWidth, 64);
    dshowbase::FreeMediaType(connected);
  }
  {
    // Wine's plain Video Renderer takes the VIDEOINFOHEADER2 and shows the
    // picture the right way up: dark above, light below.
    ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
    TPushSource* source = nullptr;
    ComPtr<IBaseFilter> sourceFilter = TPushSource::Create(WideYUY2Of(64, 48), &source);
    ComPtr<IBaseFilter> renderer = HiddenVideoRenderer();
    ASSERT_TRUE(renderer);
    TestGraph g(MEDIATYPE_Video);
    ASSERT_NO_FATAL_FAILURE(Chain(g, sourceFilter.Get(), processor.Get(), renderer.Get()));
    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(S_OK, PinOf(processor.Get(), PINDIR_OUTPUT)->ConnectionMediaType(&connected));
    expectShape(connected, 64, "Video Renderer");
    dshowbase::FreeMediaType(connected);
    Bytes frame = Grey(64, 48, 50);
    for (std::size_t i = frame.size() / 2; i < frame.size(); i += 2)
      frame[i] = 200;
    const std::vector<BYTE> image = PausedPicture(g, source, frame);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
    ASSERT_EQ(header->biBitCount, 32);
    ASSERT_EQ(header->biWidth, 64);
    const std::size_t top = header->biHeight > 0 ? 47 : 0, bottom = 47 - top;
    // Luma 50 and 200 are 40 and 214 in RGB.
    EXPECT_NEAR(image[header->biSize + 4 * 64 * top + 1], 40, 2);
    EXPECT_NEAR(image[header->biSize + 4 * 64 * bottom + 1], 214, 2);
  }
}
