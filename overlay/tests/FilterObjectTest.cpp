// The filter object: media types of both pins, the format state, buffer
// sizing, the per-frame schedule and format changes on a live connection.
#include "FilterHarness.h"
#include "Guids.h"
#include "LumaveilTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace lumaveil_test;
using namespace DENOISER;

namespace {

class FilterObject : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void SetUp() override { DeleteSettings(); }
  void TearDown() override { DeleteSettings(); }

  // Commits settings the way the property page does, so that the reload
  // at every pause keeps them.
  static void Commit(IModuleConfig* config, double interval, int fontSize = 0) {
    // One variant serves both integer settings: it stays VT_I4 and only lVal changes between the
    // calls.
    ModuleConfig::ScopedVariant value;
    value.vt = VT_I4;
    value.lVal = 1;
    config->SetValue(&ParamSavePending, &value);
    value.lVal = fontSize;
    config->SetValue(&ParamFontSize, &value);
    SetNumber(config, ParamInterval, interval);
    SetNumber(config, ParamTransparency, 0);
    SetText(config, ParamText, L"II");
    // An ASSERT leaves only this function, not the test that called it, and it compiles here
    // because the function returns void.
    ASSERT_EQ(S_OK, config->CommitChanges(nullptr));
  }
};

const BITMAPINFOHEADER& Header(const AM_MEDIA_TYPE& type) {
  // The reference points into the format block of the type, so it is valid no longer than that
  // type and needs a type that has a bitmap header.
  return *DVDenoiser::BitmapHeader(type);
}

} // namespace

TEST_F(FilterObject, OffersSixOutputTypesBuiltFromTheInput) {
  Harness h;
  CMediaType type;
  // The output types are derived from the input type, so until the input is connected the list
  // cannot be read and no output type passes the check.
  EXPECT_EQ(E_UNEXPECTED, h.filter->GetMediaType(0, &type));
  EXPECT_EQ(E_INVALIDARG, h.filter->Output()->CheckMediaType(&type));

  CMediaType input = VideoType(MEDIASUBTYPE_YUY2, 720, 576);
  // A source rectangle is set so that the loop below can see it carried over into the larger
  // VIDEOINFOHEADER2 block.
  reinterpret_cast<VIDEOINFOHEADER*>(input.pbFormat)->rcSource = {0, 0, 720, 576};
  ASSERT_EQ(S_OK, h.ConnectInput(input));
  // The format sizes are 48 + 40 = 88 bytes for VIDEOINFOHEADER and 72 + 40 = 112 for
  // VIDEOINFOHEADER2, each with its BITMAPINFOHEADER. The image sizes are 720 * 576 = 414720
  // pixels times 2, 3 and 4 bytes.
  const struct {
    GUID subtype;
    GUID format;
    ULONG formatSize;
    DWORD size;
  } expected[] = {
      {MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, 88, 829440},
      {MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 88, 1244160},
      {MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 88, 1658880},
      {MEDIASUBTYPE_YUY2, FORMAT_VideoInfo2, 112, 829440},
      {MEDIASUBTYPE_RGB24, FORMAT_VideoInfo2, 112, 1244160},
      {MEDIASUBTYPE_RGB32, FORMAT_VideoInfo2, 112, 1658880},
  };
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(S_OK, h.filter->GetMediaType(i, &type)) << i;
    EXPECT_EQ(expected[i].subtype, type.subtype) << i;
    EXPECT_EQ(expected[i].format, type.formattype) << i;
    EXPECT_EQ(expected[i].formatSize, type.cbFormat) << i;
    EXPECT_EQ(expected[i].size, Header(type).biSizeImage) << i;
    EXPECT_EQ(720, Header(type).biWidth);
    // For RGB32 this leaves lSampleSize at 829440 while biSizeImage is 1658880, so code that needs
    // the size of the output frame must read the bitmap header.
    EXPECT_EQ(input.lSampleSize, type.lSampleSize); // kept from the input
    if (i >= 3) {
      auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat);
      // Combining the three fields with OR checks in one comparison that each of them is zero.
      EXPECT_EQ(0u, info->dwInterlaceFlags | info->dwPictAspectRatioX | info->dwPictAspectRatioY);
      EXPECT_EQ(720, info->rcSource.right);
      EXPECT_EQ(400000, info->AvgTimePerFrame);
    }
  }
  // The end of the list is reported with a success code, so a caller that tests only for failure
  // does not notice it.
  EXPECT_EQ(VFW_S_NO_MORE_ITEMS, h.filter->GetMediaType(6, &type));

  // The input pin prefers exactly its three registered types.
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(S_OK, h.filter->Input()->EnumMediaTypes(&types));
  std::vector<GUID> subtypes;
  AM_MEDIA_TYPE* next = nullptr;
  while (types->Next(1, &next, nullptr) == S_OK) {
    subtypes.push_back(next->subtype);
    // Each type handed out by the enumerator belongs to the caller, format block included.
    dshowbase::DeleteMediaType(next);
  }
  EXPECT_EQ((std::vector<GUID>{MEDIASUBTYPE_YUY2, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB32}),
            subtypes);
}

TEST_F(FilterObject, AcceptsUncompressedVideoOnly) {
  Harness h;
  DVDenoiser& f = *h.filter;
  CMediaType yuy2 = VideoType(MEDIASUBTYPE_YUY2, 64, 48);
  CMediaType rgb32 = VideoType(MEDIASUBTYPE_RGB32, 64, 48, true);
  CMediaType rgb24 = VideoType(MEDIASUBTYPE_RGB24, 64, 48);
  CMediaType uyvy = VideoType(MEDIASUBTYPE_UYVY, 64, 48);
  EXPECT_EQ(S_OK, f.CheckInputType(&yuy2));
  EXPECT_EQ(S_OK, f.CheckInputType(&rgb32));
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, f.CheckInputType(&uyvy));
  // This type and noFormat below each differ from the accepted YUY2 type in one field, so a
  // refusal can be traced to the major type or to the format type.
  CMediaType audio = yuy2;
  audio.SetType(&MEDIATYPE_Audio);
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, f.CheckInputType(&audio));
  CMediaType noFormat = yuy2;
  noFormat.SetFormatType(&FORMAT_None);
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, f.CheckInputType(&noFormat));

  // The two sides may differ in subtype, as YUY2 to RGB24 shows, but each has to be a type the
  // filter takes.
  EXPECT_EQ(S_OK, f.CheckTransform(&yuy2, &rgb24));
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, f.CheckTransform(&yuy2, &uyvy));
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, f.CheckTransform(&yuy2, &audio));
}

TEST_F(FilterObject, RecordsFrameRateAndInterlacingOfTheInput) {
  // The rate is 10000000 divided by the frame time, cut to a whole number: 417083 gives 23.97 and
  // so 23, 333667 gives 29, and 20000000 gives 0.5 and so 0. A frame time of 0 counts as 30. Only
  // the lowest flag bit decides on interlacing: 0x81 and 0x01 set it, 0x80 does not.
  const struct {
    REFERENCE_TIME frameTime;
    DWORD interlaceFlags;
    int frameRate, interlaced;
  } cases[] = {
      {0, 0, 30, 0},           {400000, 0x81, 25, 1}, {417083, 0x80, 23, 0},
      {333667, 0x01, 29, 1},   {20000000, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Harness h;
    ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_YUY2, 64, 48, true, c.frameTime,
                                             c.interlaceFlags)));
    EXPECT_EQ(c.frameRate, h.filter->FilterRecord().frameRate) << c.frameTime;
    EXPECT_EQ(c.interlaced, h.filter->FilterRecord().interlaced) << c.interlaceFlags;
  }
  Harness h;
  // The height of -48 describes a top-down picture; the record and the published parameter hold
  // 48. The pitch is 64 * 4 = 256 bytes.
  ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_RGB32, 64, -48)));
  const DVDenoiserConfig& f = h.filter->FilterRecord();
  EXPECT_EQ(64, f.inputWidth);
  EXPECT_EQ(48, f.inputHeight);
  EXPECT_EQ(256, f.inputPitch);
  EXPECT_EQ(9, f.inputCode);
  EXPECT_EQ(48, GetNumber(h.Config(), ParamInputHeight));
}

TEST_F(FilterObject, SizesOutputBuffersForTheLargerFrame) {
  Harness h;
  ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_YUY2, 720, 576)));
  ASSERT_EQ(S_OK, h.ConnectOutput(5)); // RGB32 in a VIDEOINFOHEADER2 block
  // Position 5 of the list of six is reduced to the subtype alone: 5 % 3 = 2, the same value that
  // RGB32 in a VIDEOINFOHEADER block would give.
  EXPECT_EQ(2, h.filter->OutputPosition());
  ALLOCATOR_PROPERTIES granted{};
  ASSERT_EQ(S_OK, h.downstream.allocator->GetProperties(&granted));
  EXPECT_EQ(1, granted.cBuffers);
  // The YUY2 input frame has 829440 bytes and the RGB32 output frame 1658880; the larger one,
  // doubled, is 3317760.
  EXPECT_EQ(3317760, granted.cbBuffer); // twice the RGB32 frame
  EXPECT_EQ(1, h.downstream.allocatorsNotified);
}

TEST_F(FilterObject, ReportsItsOwnNameAndPage) {
  Harness h;
  ComPtr<IFilterGraph> graph;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&graph)));
  FILTER_INFO info;
  ASSERT_EQ(S_OK, h.base->QueryFilterInfo(&info));
  EXPECT_STREQ(L"NORVANE Lumaveil", info.achName);
  EXPECT_EQ(nullptr, info.pGraph);
  ASSERT_EQ(S_OK, graph->AddFilter(h.base.Get(), L"Another name"));
  ASSERT_EQ(S_OK, h.base->QueryFilterInfo(&info));
  // The name given to AddFilter does not replace the filter's own in the answer.
  EXPECT_STREQ(L"NORVANE Lumaveil", info.achName);
  ASSERT_NE(nullptr, info.pGraph);
  // QueryFilterInfo adds a reference to the graph it returns, which the caller has to release.
  info.pGraph->Release();
  graph->RemoveFilter(h.base.Get());

  ComPtr<ISpecifyPropertyPages> pages;
  ASSERT_EQ(S_OK, h.base.As(&pages));
  CAUUID ids{};
  ASSERT_EQ(S_OK, pages->GetPages(&ids));
  ASSERT_EQ(1u, ids.cElems);
  EXPECT_EQ(CLSID_PropPageMain, ids.pElems[0]);
  CoTaskMemFree(ids.pElems);

  ComPtr<IPersist> persist;
  ComPtr<IPersistStream> stream;
  ASSERT_EQ(S_OK, h.base.As(&persist));
  ASSERT_EQ(S_OK, h.base.As(&stream));
  // The casts only convert upwards without asking the object, so they compare equal just when both
  // queries returned the same interface pointer.
  EXPECT_EQ(static_cast<IUnknown*>(persist.Get()), static_cast<IUnknown*>(stream.Get()));
  CLSID clsid;
  persist->GetClassID(&clsid);
  EXPECT_EQ(CLSID_DVDenoiser, clsid);
}

// Samples whose output differs from the input carried the overlay.
std::vector<int> OverlaidSamples(Harness& h, int count) {
  std::vector<int> overlaid;
  // Results are numbered from the start of this call, not from the making of the filter, so a
  // second call on the same harness begins again at 0.
  size_t first = h.downstream.samples.size();
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(S_OK, h.Push());
    const std::vector<BYTE>& out = h.downstream.samples.at(first + i);
    // Any byte other than the pushed 0x40 counts as overlay. This works because the callers
    // connect RGB32 on both sides; a conversion between formats would change bytes by itself.
    if (std::any_of(out.begin(), out.end(), [](BYTE b) { return b != 0x40; }))
      overlaid.push_back(i);
  }
  return overlaid;
}

TEST_F(FilterObject, ScheduleCountsSamplesSinceTheFilterWasMade) {
  struct Case {
    double interval;
    REFERENCE_TIME frameTime;
    std::vector<int> overlaid; // of 13 samples
  };
  // N is the interval times the whole frame rate, cut to an integer: 0.1 * 30 = 3, 0.02 * 25 = 0.5
  // and so 0, and 2 * 0 = 0. With a nonzero interval samples 0 to 3 stay plain, so N = 3 first
  // shows at 6 and N = 1 at 4. An interval of 0 takes another path, which begins at sample 0.
  const Case cases[] = {
      {0, 400000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, // every sample
      {0.1, 333333, {6, 9, 12}},                               // N = 3, not 0 or 3
      {0.02, 400000, {4, 5, 6, 7, 8, 9, 10, 11, 12}},          // N = 0 counts as 1
      {2, 20000000, {4, 5, 6, 7, 8, 9, 10, 11, 12}},           // frame rate 0
  };
  for (const Case& c : cases) {
    // Each case needs a new filter, because the sample counter belongs to the object and would
    // carry over.
    Harness h;
    Commit(h.Config(), c.interval, 13);
    ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_RGB32, 160, 120, false, c.frameTime)));
    ASSERT_EQ(S_OK, h.ConnectOutput(2));
    ASSERT_EQ(S_OK, h.base->Run(0));
    EXPECT_EQ(c.overlaid, OverlaidSamples(h, 13)) << c.interval;
  }
}

TEST_F(FilterObject, SecondRunContinuesTheCounter) {
  Harness h;
  Commit(h.Config(), 2, 13); // N = 50 at 25 frames a second
  ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_RGB32, 160, 120)));
  ASSERT_EQ(S_OK, h.ConnectOutput(2));
  ASSERT_EQ(S_OK, h.base->Run(0));
  EXPECT_TRUE(OverlaidSamples(h, 30).empty());
  EXPECT_EQ(30.0, GetNumber(h.Config(), ParamFramesCount));
  h.base->Stop();
  ASSERT_EQ(S_OK, h.base->Run(0));
  EXPECT_EQ(0.0, GetNumber(h.Config(), ParamFramesCount)); // reset by the start
  // The first run used samples 0 to 29, so this one has 30 to 59, and sample 50 is its number 20.
  // The published frame count starts again with each run, while the counter behind the schedule
  // does not.
  EXPECT_EQ(std::vector<int>{20}, OverlaidSamples(h, 30));
  EXPECT_EQ(30.0, GetNumber(h.Config(), ParamFramesCount));
  EXPECT_GT(GetNumber(h.Config(), ParamSpeed), 0.0);
}

TEST_F(FilterObject, SameSizeFormatChangeSwitchesTheOutputInPlace) {
  Harness h;
  ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_YUY2, 720, 576)));
  ASSERT_EQ(S_OK, h.ConnectOutput(0));
  ASSERT_EQ(S_OK, h.base->Run(0));
  size_t offers = h.downstream.offered.size();

  CMediaType moved = VideoType(MEDIASUBTYPE_YUY2, 720, 576);
  // Only the source rectangle differs; the width and height in the bitmap header stay the same, so
  // the existing buffers still fit.
  reinterpret_cast<VIDEOINFOHEADER*>(moved.pbFormat)->rcSource = {8, 0, 712, 576};
  // The connected upstream pin calls ReceiveConnection again on a running filter; this is how the
  // tests below announce a new format too.
  ASSERT_EQ(S_OK, h.filter->Input()->ReceiveConnection(&h.upstream, &moved));
  EXPECT_EQ(offers + 1, h.downstream.offered.size());
  EXPECT_EQ(1, h.downstream.allocatorsNotified); // the allocator stays
  EXPECT_EQ(S_OK, h.Push());
}

TEST_F(FilterObject, NewFrameSizeReconnectsTheOutputWithANewAllocator) {
  Harness h;
  ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_YUY2, 720, 576)));
  ASSERT_EQ(S_OK, h.ConnectOutput(2));
  ASSERT_EQ(S_OK, h.base->Run(0));

  CMediaType smaller = VideoType(MEDIASUBTYPE_YUY2, 640, 480);
  // The call goes past ConnectInput on purpose, so the upstream buffers keep their 829440 bytes.
  // That is more than the 614400 a 640 x 480 YUY2 frame needs, and Push still works.
  ASSERT_EQ(S_OK, h.filter->Input()->ReceiveConnection(&h.upstream, &smaller));
  const CMediaType& asked = h.downstream.offered.back();
  EXPECT_EQ(MEDIASUBTYPE_RGB32, asked.subtype);
  EXPECT_EQ(FORMAT_VideoInfo, asked.formattype);
  EXPECT_EQ(640, Header(asked).biWidth);
  EXPECT_EQ(480, Header(asked).biHeight);
  EXPECT_EQ(2, h.downstream.allocatorsNotified);
  ALLOCATOR_PROPERTIES granted{};
  h.downstream.allocator->GetProperties(&granted);
  EXPECT_GE(granted.cbBuffer, 1228800);
  EXPECT_EQ(640u * 480u, h.filter->FilterRecord().workFramePixels); // streaming restarted
  EXPECT_EQ(S_OK, h.Push());
  // The delivered length follows the new format, 640 * 480 * 4 = 1228800, even where the buffer is
  // larger.
  EXPECT_EQ(1228800u, h.downstream.samples.back().size());
}

TEST_F(FilterObject, RefusedFormatChangeKeepsTheOldType) {
  Harness h;
  ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_YUY2, 720, 576)));
  ASSERT_EQ(S_OK, h.ConnectOutput(2));
  ASSERT_EQ(S_OK, h.base->Run(0));
  // The switch is turned after the first connection, so that only the change of format meets the
  // refusal.
  h.downstream.accept = false;
  CMediaType smaller = VideoType(MEDIASUBTYPE_YUY2, 640, 480);
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, h.filter->Input()->ReceiveConnection(&h.upstream, &smaller));
  EXPECT_EQ(720, Header(h.filter->Input()->CurrentMediaType()).biWidth);
  EXPECT_EQ(720, h.filter->FilterRecord().inputWidth);
  EXPECT_EQ(720, Header(h.filter->Output()->CurrentMediaType()).biWidth);
  // Streaming goes on with the old format although the downstream pin still refuses new types: 720
  // * 576 * 4 = 1658880 bytes come out.
  EXPECT_EQ(S_OK, h.Push());
  EXPECT_EQ(1658880u, h.downstream.samples.back().size());
}

TEST_F(FilterObject, OnlyTheConnectedPeerMayChangeTheFormat) {
  Harness h;
  ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_YUY2, 720, 576)));
  ASSERT_EQ(S_OK, h.ConnectOutput(2));
  PinBase stranger{PINDIR_OUTPUT};
  CMediaType smaller = VideoType(MEDIASUBTYPE_YUY2, 640, 480);
  // The pin compares the caller with its connected peer, so a format that the peer could have
  // switched to is turned down when it comes from another pin.
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, h.filter->Input()->ReceiveConnection(&stranger, &smaller));
  EXPECT_EQ(720, Header(h.filter->Input()->CurrentMediaType()).biWidth);
  EXPECT_EQ(static_cast<IPin*>(&h.upstream), h.filter->Input()->GetConnected());
}

// A new frame size whose buffers cannot be committed: the connection falls
// back and the graph hears that streaming cannot go on.
TEST_F(FilterObject, ReconnectWithoutBuffersRaisesAnErrorEvent) {
  Harness h;
  EventSink sink;
  ASSERT_EQ(S_OK, h.base->JoinFilterGraph(sink.AsGraph(), L"Lumaveil"));
  ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_YUY2, 720, 576)));
  ASSERT_EQ(S_OK, h.ConnectOutput(2));
  ASSERT_EQ(S_OK, h.base->Run(0));
  // The demand is made after the first connection, so that one gets its buffers and only the
  // reconnection fails. 100000 buffers of about 2 GB each come to more than 200 TB.
  h.downstream.requirements = {100000, 0x7FFFFFF0, 1, 0};  // far more than memory holds
  CMediaType smaller = VideoType(MEDIASUBTYPE_YUY2, 640, 480);
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, h.filter->Input()->ReceiveConnection(&h.upstream, &smaller));
  ASSERT_FALSE(sink.events.empty());
  // The first parameter of EC_ERRORABORT carries the failure code, which is why it is cast back to
  // an HRESULT.
  EXPECT_EQ(EC_ERRORABORT, sink.events.back().first);
  EXPECT_TRUE(FAILED(static_cast<HRESULT>(sink.events.back().second)));
  // The sink is declared after the harness and is destroyed first, so the filter has to leave it
  // here; otherwise it would keep a pointer to a dead object while the harness stops it.
  h.base->JoinFilterGraph(nullptr, nullptr);
}

// A sample that carries a format the filter does not take is refused, and
// the format in force stays.
TEST_F(FilterObject, SampleInAFormatItDoesNotTakeIsRefused) {
  Harness h;
  ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_YUY2, 64, 48)));
  ASSERT_EQ(S_OK, h.ConnectOutput(2));
  ASSERT_EQ(S_OK, h.base->Run(0));
  ComPtr<IMediaSample> sample;
  ASSERT_EQ(S_OK, h.upstreamAllocator->GetBuffer(&sample, nullptr, nullptr, 0));
  CMediaType uyvy = VideoType(MEDIASUBTYPE_UYVY, 64, 48);
  ASSERT_EQ(S_OK, sample->SetMediaType(&uyvy));
  sample->SetActualDataLength(sample->GetSize());
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, h.filter->Input()->Receive(sample.Get()));
  // The refused sample is let go, which returns its buffer to the pool of four.
  sample.Reset();
  EXPECT_TRUE(h.downstream.samples.empty());
  EXPECT_EQ(int32_t(ColourCode::YUY2), h.filter->FilterRecord().inputCode);
  // This sample carries no type, so it is read in the format still in force, YUY2, and comes out
  // as a full RGB32 frame.
  EXPECT_EQ(S_OK, h.Push());
  EXPECT_EQ(64u * 48u * 4u, h.downstream.samples.back().size());
}

// Format changes while the upstream thread delivers: every frame that
// comes out has one of the two sizes whole (the work frame is not replaced
// under a running Receive).
TEST_F(FilterObject, FormatChangesWhileStreaming) {
  Harness h;
  ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_YUY2, 720, 576)));
  ASSERT_EQ(S_OK, h.ConnectOutput(2));
  ASSERT_EQ(S_OK, h.base->Run(0));
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  // While it runs, this thread is the one that pushes, so the push counter and the list of
  // received samples are not shared; the main thread reads that list after the join.
  std::thread pusher([&] {
    while (!done)
      if (h.Push() != S_OK)
        ++failures;
  });
  // The upstream buffers were sized for 720 x 576, which is enough for both formats, so they need
  // no change while the other thread is using them. The changes start with 640 x 480 and end with
  // 720 x 576.
  const CMediaType sizes[] = {VideoType(MEDIASUBTYPE_YUY2, 640, 480), VideoType(MEDIASUBTYPE_YUY2, 720, 576)};
  // The loop uses EXPECT and not ASSERT: leaving the test here would destroy a thread that has not
  // been joined, which ends the whole process.
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(S_OK, h.filter->Input()->ReceiveConnection(&h.upstream, &sizes[i % 2])) << i;
  done = true;
  pusher.join();
  EXPECT_EQ(0, failures.load());
  ASSERT_FALSE(h.downstream.samples.empty());
  // A frame has 1658880 or 1228800 bytes; any other length would mean that a format change had cut
  // into a frame being processed.
  for (const auto& frame : h.downstream.samples)
    EXPECT_TRUE(frame.size() == 720u * 576u * 4u || frame.size() == 640u * 480u * 4u) << frame.size();
}
