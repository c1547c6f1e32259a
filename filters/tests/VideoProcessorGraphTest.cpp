// The video processor in real graphs: an ffmpeg YUY2 AVI through Wine's AVI
// splitter, the processor, a sample grabber and a null renderer.
#include "ProcessorGraph.h"
#include "PushSource.h"
#include "TestWaits.h"
#include "VideoProcessor.h"

#include <gtest/gtest.h>

#include <uuids.h>

using namespace processor_test;

namespace {

// Runs the video processor inside DirectShow graphs and compares the samples collected downstream
// with raw reference frames. The tests that play the AVI to its end set the processor up through
// the pointer from Settings(), then hand it to Frames(), which builds the graph, plays it and
// returns the samples. The reference frames come from RawFrames(), which cuts a fixture into
// pictures of FrameBytes. Connection rules are tested without playing anything, and a push source
// replaces the splitter where the picture size has to change in mid-stream.
constexpr int Width = 64, Height = 48;
constexpr std::size_t FrameBytes = Width * Height * 2;

class VideoGraph : public ::testing::Test {
protected:
  // Runs once, before the first test of the suite creates a filter, because COM must be
  // initialised by then.
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }

  // The frames of yuy2.avi after a processor set up by the caller.
  std::vector<Bytes> Frames(IBaseFilter* processor) {
    // The graph lives only as long as this call, while the caller's reference keeps the processor
    // alive. A test can therefore look at the processor's settings after the graph has gone.
    TestGraph g(MEDIATYPE_Video);
    ComPtr<IBaseFilter> splitter = g.AddFile("yuy2.avi", CLSID_AviSplitter);
    g.graph->AddFilter(processor, L"Video Processor");
    EXPECT_EQ(S_OK, g.Connect(splitter.Get(), processor));
    EXPECT_EQ(S_OK, g.Finish(processor));
    EXPECT_EQ(Settings(processor)->FormatKnown, 1) << "while connected";
    g.WithoutClock();
    EXPECT_TRUE(g.RunToEnd());
    return g.collector.Samples();
  }

  // The result is the processor's live state: tests write to it before a run and see FormatKnown
  // change in it afterwards. The interface reference taken here is released on return, so callers
  // must hold their own reference to the processor while they use the pointer.
  static TVideoSettings* Settings(IBaseFilter* processor) {
    ComPtr<IVideoProcessor> control;
    EXPECT_EQ(S_OK, processor->QueryInterface(IID_IVideoProcessor, reinterpret_cast<void**>(control.GetAddressOf())));
    TVideoSettings* settings = nullptr;
    EXPECT_EQ(S_OK, control->GetSettings(&settings));
    return settings;
  }

  // The fixture's raw frames.
  static std::vector<Bytes> RawFrames(const std::string& name) {
    const Bytes all = ReadFixture(name);
    std::vector<Bytes> frames;
    // Only whole frames are taken and a shorter tail is dropped: at 6144 bytes a frame, 61440
    // bytes give ten.
    for (std::size_t at = 0; at + FrameBytes <= all.size(); at += FrameBytes)
      frames.emplace_back(all.begin() + at, all.begin() + at + FrameBytes);
    return frames;
  }
};

dshowbase::CMediaType YUY2Type(int width, int height) {
  dshowbase::CMediaType type;
  type.majortype = MEDIATYPE_Video;
  type.subtype = MEDIASUBTYPE_YUY2;
  type.formattype = FORMAT_VideoInfo;
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  // Subtype, FOURCC, 16 bits per pixel and both size fields must describe the same picture; 32x24
  // gives 1536 bytes.
  info->bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 16, MAKEFOURCC('Y', 'U', 'Y', '2'),
                     static_cast<DWORD>(width * height * 2), 0, 0, 0, 0};
  type.SetSampleSize(static_cast<ULONG>(width * height * 2));
  return type;
}

// The luma bytes of a YUY2 picture.
Bytes Luma(const Bytes& picture) {
  // YUY2 stores two pixels as Y U Y V, so luma sits at the even offsets.
  Bytes luma;
  for (std::size_t i = 0; i < picture.size(); i += 2)
    luma.push_back(picture[i]);
  return luma;
}

} // namespace

TEST_F(VideoGraph, TurnsEveryFrameAsFfmpegDoes) {
  ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
  TVideoSettings* settings = Settings(processor.Get());
  settings->Flip = 1;
  const std::vector<Bytes> frames = Frames(processor.Get());
  EXPECT_EQ(settings->FormatKnown, 0) << "the graph is gone";
  const std::vector<Bytes> turned = RawFrames("turned.yuv");
  const std::vector<Bytes> plain = RawFrames("yuy2.yuv");
  // Without a fixed count, an empty fixture and an empty run would agree and the loop would check
  // nothing.
  ASSERT_EQ(turned.size(), 10u);
  ASSERT_EQ(frames.size(), turned.size());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    ASSERT_EQ(frames[f].size(), FrameBytes);
    const Bytes& got = frames[f];
    const Bytes& want = turned[f];
    // Each step covers one pixel pair of four bytes, since U and V need different expectations.
    for (std::size_t i = 0; i < FrameBytes; i += 4) {
      ASSERT_EQ(got[i], want[i]) << "luma, frame " << f << " byte " << i;
      ASSERT_EQ(got[i + 2], want[i + 2]) << "luma, frame " << f << " byte " << i + 2;
      ASSERT_EQ(got[i + 1], want[i + 1]) << "U, frame " << f << " byte " << i + 1;
      // The byte reversal leaves each V one pixel pair further on; the last
      // byte of the frame stays.
      const std::uint8_t v = i + 4 < FrameBytes ? want[i + 4 + 3] : plain[f][FrameBytes - 1];
      // For the first pair, byte 3 is compared with want[7]. For the last, i is 6140 and want[i +
      // 7] would lie past the end, so the unturned frame supplies the byte.
      ASSERT_EQ(got[i + 3], v) << "V, frame " << f << " byte " << i + 3;
    }
  }
}

TEST_F(VideoGraph, ColourTablesAndAPictureAtXOne) {
  ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
  TVideoSettings* settings = Settings(processor.Get());
  settings->Contrast = 100;
  settings->Saturation = -100;
  // Set after the values, since the flag makes the processor rebuild its tables from them at the
  // next frame.
  settings->TablesDirty = 1;
  // A white bar of 20 × 3 pixels with a transparent hole, as the OSD
  // places its pictures: at x = 1.
  static const TYVImageCreator creator;
  std::vector<std::uint32_t> pixels(20 * 3, 0xFFFFFF);
  // Index 25 is column 5 of row 1; with the picture at (1, 10) the hole falls on frame column 6,
  // row 11.
  pixels[25] = 0x040004;
  const std::shared_ptr<const TYVImage> picture = creator.CreateImage(pixels.data(), 20, 3, 0x040004);
  settings->OSD->BeginWrite();
  settings->OSD->Items = {{1, 10, picture}};
  settings->OSD->EndWrite();

  const std::vector<Bytes> frames = Frames(processor.Get());
  const std::vector<Bytes> plain = RawFrames("yuy2.yuv");
  ASSERT_EQ(frames.size(), plain.size());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    // The expected frame repeats the processor's order: tables first, picture second. Contrast 100
    // takes luma 100 to 72, and saturation -100 makes all chroma 128.
    Bytes want = plain[f];
    for (std::size_t i = 0; i < FrameBytes; i += 2) {
      want[i] = static_cast<std::uint8_t>(std::clamp(2 * want[i] - 128, 0, 255));
      want[i + 1] = 128;
    }
    picture->Draw(1, 10, want.data(), Width, Height);
    ASSERT_EQ(frames[f], want) << "frame " << f;
  }
  EXPECT_EQ(frames[0][(11 * Width + 6) * 2], std::clamp(2 * plain[0][(11 * Width + 6) * 2] - 128, 0, 255))
      << "the hole shows the frame";
  // White keeps its own luma of 233; had the tables run after the drawing, it would be 255.
  EXPECT_EQ(frames[0][(10 * Width + 1) * 2], 233);
  EXPECT_EQ(frames[0][(10 * Width + 1) * 2 + 1], picture->Pixels[1]) << "x = 1: the picture's U on the frame's U";
}

TEST_F(VideoGraph, RefusesOtherTypesAndTwoUpstreamFilters) {
  {
    TestGraph g(MEDIATYPE_Video);
    ComPtr<IBaseFilter> splitter = g.AddFile("rgb.avi", CLSID_AviSplitter);
    ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
    g.graph->AddFilter(processor.Get(), L"Video Processor");
    EXPECT_TRUE(FAILED(g.Connect(splitter.Get(), processor.Get()))) << "RGB24";
  }
  const CLSID refused = {0x9852A670, 0xF845, 0x491B, {0x9B, 0xE6, 0xEB, 0xD8, 0x41, 0xB8, 0xA6, 0x13}};
  const CLSID cyberlink = {0x9BC1B781, 0x85E3, 0x11D2, {0x98, 0xD0, 0x00, 0x80, 0xC8, 0x4E, 0x9C, 0x39}};
  // Iterating over addresses lets the branch below tell the two cases apart by pointer.
  for (const CLSID* upstreamClass : {&refused, &cyberlink}) {
    TestGraph g(MEDIATYPE_Video);
    ComPtr<IBaseFilter> splitter = g.AddFile("yuy2.avi", CLSID_AviSplitter);
    // Another processor stands in for the upstream filter of that class.
    ComPtr<IBaseFilter> upstream = TVideoProcessor::Create(*upstreamClass);
    ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
    g.graph->AddFilter(upstream.Get(), L"Upstream");
    g.graph->AddFilter(processor.Get(), L"Video Processor");
    ASSERT_EQ(S_OK, g.Connect(splitter.Get(), upstream.Get()));
    const HRESULT hr = g.Connect(upstream.Get(), processor.Get());
    // Align2() is not part of IBaseFilter; the downcast holds because TVideoProcessor::Create made
    // this object.
    auto* filter = static_cast<TVideoProcessor*>(processor.Get());
    if (upstreamClass == &refused) {
      EXPECT_TRUE(FAILED(hr));
    } else {
      EXPECT_EQ(hr, S_OK);
      EXPECT_TRUE(filter->Align2());
    }
  }
}

TEST_F(VideoGraph, APictureOfANewSizeFromUpstreamIsTurnedAtThatSize) {
  ComPtr<IBaseFilter> processor = TVideoProcessor::Create();
  Settings(processor.Get())->Flip = 1;
  TPushSource* source = nullptr;
  ComPtr<IBaseFilter> sourceFilter = TPushSource::Create(YUY2Type(Width, Height), &source);
  TestGraph g(MEDIATYPE_Video);
  g.graph->AddFilter(sourceFilter.Get(), L"Source");
  g.graph->AddFilter(processor.Get(), L"Video Processor");
  ASSERT_EQ(S_OK, g.Connect(sourceFilter.Get(), processor.Get()));
  ASSERT_EQ(S_OK, g.Finish(processor.Get()));
  g.WithoutClock();
  // Run() may return S_FALSE while filters are still changing state, and no sample has been pushed
  // yet, so any success code is accepted.
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));

  // A frame at 64x48, then upstream changes to 32x24 with the next sample.
  const Bytes small = ReadFixture("small.yuv"), smallTurned = ReadFixture("small-turned.yuv");
  ASSERT_EQ(small.size(), 32u * 24 * 2);
  const dshowbase::CMediaType smallType = YUY2Type(32, 24);
  EXPECT_EQ(S_OK, source->Push(RawFrames("yuy2.yuv")[0], 0));
  // The new type travels with the sample itself; the graph is neither stopped nor reconnected.
  EXPECT_EQ(S_OK, source->Push(small, 1, &smallType));
  // Needed for the wait below to see the graph complete.
  source->EndOfStream();
  long code = 0;
  EXPECT_EQ(S_OK, g.events->WaitForCompletion(testwaits::StepMs, &code));
  g.control->Stop();

  const std::vector<Bytes> frames = g.collector.Samples();
  const std::vector<dshowbase::CMediaType> types = g.collector.Types();
  ASSERT_EQ(frames.size(), 2u);
  // Only luma is compared, because the turn leaves V one pixel pair away from where ffmpeg puts
  // it.
  EXPECT_EQ(Luma(frames[0]), Luma(RawFrames("turned.yuv")[0]));
  EXPECT_EQ(frames[1].size(), small.size());
  EXPECT_EQ(Luma(frames[1]), Luma(smallTurned)) << "turned at 32x24";
  // Must hold before the format block is read as a VIDEOINFOHEADER.
  ASSERT_EQ(types[1].formattype, FORMAT_VideoInfo) << "the new type went on downstream";
  EXPECT_EQ(reinterpret_cast<const VIDEOINFOHEADER*>(types[1].pbFormat)->bmiHeader.biWidth, 32);
}
