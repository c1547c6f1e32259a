// Format changes that upstream brings with a sample: the output keeps the
// type downstream agreed to, follows a new frame size only through
// downstream, and a change it cannot follow ends the stream with an error.
#include "FilterHarness.h"
#include "LumaveilTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace lumaveil_test;
using namespace DENOISER;

namespace {

class SampleFormat : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void SetUp() override { DeleteSettings(); }
  void TearDown() override { DeleteSettings(); }

  // YUY2 720 × 576 in, RGB32 out, running; upstream buffers hold frames of
  // up to 1280 × 720.
  static void Start(Harness& h) {
    ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_YUY2, 720, 576)));
    ALLOCATOR_PROPERTIES request{2, 1280 * 720 * 2, 1, 0}, actual{};
    h.upstreamAllocator->Decommit();
    h.upstreamAllocator->SetProperties(&request, &actual);
    h.upstreamAllocator->Commit();
    ASSERT_EQ(S_OK, h.ConnectOutput(2));
    ASSERT_EQ(S_OK, h.base->Run(0));
  }
};

const BITMAPINFOHEADER& Header(const AM_MEDIA_TYPE& type) { return *DVDenoiser::BitmapHeader(type); }

} // namespace

TEST_F(SampleFormat, ANewInputSizeKeepsTheOutputInItsOwnSubtype) {
  Harness h;
  Start(h);
  CMediaType smaller = VideoType(MEDIASUBTYPE_YUY2, 640, 480);
  EXPECT_EQ(S_OK, h.Push(0x40, &smaller));
  EXPECT_EQ(S_OK, h.Push());
  ASSERT_EQ(2u, h.downstream.samples.size());
  EXPECT_EQ(640u * 480u * 4u, h.downstream.samples[0].size()) << "RGB32, not the input's YUY2";
  EXPECT_EQ(640u * 480u * 4u, h.downstream.samples[1].size());
  EXPECT_EQ(MEDIASUBTYPE_RGB32, h.filter->Output()->CurrentMediaType().subtype);
  // Asked of downstream through the reconnection, not put on a sample.
  ASSERT_FALSE(h.downstream.offered.empty());
  EXPECT_EQ(MEDIASUBTYPE_RGB32, h.downstream.offered.back().subtype);
  EXPECT_EQ(640, Header(h.downstream.offered.back()).biWidth);
  for (const CMediaType& carried : h.downstream.sampleTypes)
    EXPECT_EQ(GUID_NULL, carried.majortype);
}

// A frame larger than the output buffers: new buffers when downstream
// takes the size; when it does not, an error to upstream and to the graph,
// and the old size stays.
TEST_F(SampleFormat, ALargerFrameGetsNewBuffersOrEndsTheStreamWithAnError) {
  for (bool accepted : {true, false}) {
    Harness h;
    EventSink sink;
    ASSERT_EQ(S_OK, h.base->JoinFilterGraph(sink.AsGraph(), L"Lumaveil"));
    Start(h);
    h.downstream.accept = accepted;
    CMediaType larger = VideoType(MEDIASUBTYPE_YUY2, 1280, 720);
    const HRESULT hr = h.Push(0x40, &larger);
    if (accepted) {
      EXPECT_EQ(S_OK, hr);
      ASSERT_EQ(1u, h.downstream.samples.size());
      EXPECT_EQ(1280u * 720u * 4u, h.downstream.samples[0].size());
      EXPECT_EQ(2, h.downstream.allocatorsNotified);
      EXPECT_TRUE(sink.events.empty());
    } else {
      EXPECT_TRUE(FAILED(hr));
      EXPECT_TRUE(h.downstream.samples.empty());
      ASSERT_FALSE(sink.events.empty());
      EXPECT_EQ(EC_ERRORABORT, sink.events.back().first);
      EXPECT_TRUE(FAILED(static_cast<HRESULT>(sink.events.back().second)));
      EXPECT_EQ(720, Header(h.filter->Input()->CurrentMediaType()).biWidth);
      EXPECT_EQ(720, h.filter->FilterRecord().inputWidth);
      // Frames of the size in force still pass.
      EXPECT_EQ(S_OK, h.Push());
      ASSERT_EQ(1u, h.downstream.samples.size());
      EXPECT_EQ(720u * 576u * 4u, h.downstream.samples[0].size());
    }
    h.base->Stop();
    h.base->JoinFilterGraph(nullptr, nullptr);
  }
}

// Downstream keeps the frame it was given, as a renderer keeps its picture:
// a larger frame, brought by a sample or by a new connection type, still
// gets buffers of its size at once, from a new allocator; the held frame
// goes back to the old one later.
TEST_F(SampleFormat, ALargerFrameGetsNewBuffersWhileDownstreamHoldsAFrame) {
  for (bool bySample : {true, false}) {
    Harness h;
    EventSink sink;
    ASSERT_EQ(S_OK, h.base->JoinFilterGraph(sink.AsGraph(), L"Lumaveil"));
    Start(h);
    h.downstream.hold = true;
    EXPECT_EQ(S_OK, h.Push());
    const ComPtr<IMemAllocator> first = h.downstream.allocator;
    h.downstream.hold = false;
    CMediaType larger = VideoType(MEDIASUBTYPE_YUY2, 1280, 720);
    if (bySample) {
      EXPECT_EQ(S_OK, h.Push(0x40, &larger));
    } else {
      EXPECT_EQ(S_OK, h.filter->Input()->ReceiveConnection(&h.upstream, &larger));
      EXPECT_EQ(S_OK, h.Push());
    }
    ASSERT_EQ(2u, h.downstream.samples.size()) << bySample;
    EXPECT_EQ(1280u * 720u * 4u, h.downstream.samples[1].size()) << bySample;
    EXPECT_NE(first.Get(), h.downstream.allocator.Get()) << bySample;
    EXPECT_TRUE(sink.events.empty()) << bySample;
    ASSERT_EQ(1u, h.downstream.held.size());
    EXPECT_EQ(720u * 576u * 4u, static_cast<size_t>(h.downstream.held[0]->GetActualDataLength()));
    h.downstream.held.clear();
    EXPECT_EQ(S_OK, h.Push());
    EXPECT_EQ(S_OK, h.base->Stop());
    h.base->JoinFilterGraph(nullptr, nullptr);
  }
}

// Upstream's question before such a change: another frame size is asked
// of downstream, in the output's type.
TEST_F(SampleFormat, QueryAcceptOfAnotherSizeAsksDownstream) {
  Harness h;
  Start(h);
  CMediaType moved = VideoType(MEDIASUBTYPE_YUY2, 720, 576);
  reinterpret_cast<VIDEOINFOHEADER*>(moved.pbFormat)->rcSource = {8, 0, 712, 576};
  CMediaType smaller = VideoType(MEDIASUBTYPE_YUY2, 640, 480);
  CMediaType uyvy = VideoType(MEDIASUBTYPE_UYVY, 720, 576);
  IPin* input = h.filter->Input();

  h.downstream.accept = false;
  EXPECT_EQ(S_OK, input->QueryAccept(&moved)) << "the same size needs nothing of downstream";
  EXPECT_EQ(S_FALSE, input->QueryAccept(&smaller));
  EXPECT_EQ(S_FALSE, input->QueryAccept(&uyvy));
  ASSERT_EQ(1u, h.downstream.asked.size());
  EXPECT_EQ(MEDIASUBTYPE_RGB32, h.downstream.asked[0].subtype);
  EXPECT_EQ(640, Header(h.downstream.asked[0]).biWidth);
  EXPECT_EQ(480, Header(h.downstream.asked[0]).biHeight);
  h.downstream.accept = true;
  EXPECT_EQ(S_OK, input->QueryAccept(&smaller));
}

namespace {

// A copy of a type that is one of two whole: its format block has the size
// and the bytes of one of them.
bool WholeCopyOfEither(const AM_MEDIA_TYPE& copy, const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
  const auto same = [&](const AM_MEDIA_TYPE& type) {
    return copy.majortype == type.majortype && copy.subtype == type.subtype &&
           copy.formattype == type.formattype && copy.cbFormat == type.cbFormat && copy.pbFormat &&
           !copy.pUnk && std::memcmp(copy.pbFormat, type.pbFormat, type.cbFormat) == 0;
  };
  return same(a) || same(b);
}

// The filter, with a look at the input type that each check of an output
// type is given.
class InputTypeWatch : public DVDenoiser {
public:
  InputTypeWatch(HRESULT* result, const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b)
      : DVDenoiser(nullptr, result), a_(a), b_(b) {}
  HRESULT CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output) override {
    if (input && !WholeCopyOfEither(*input, a_, b_))
      ++torn;
    return DVDenoiser::CheckTransform(input, output);
  }
  std::atomic<int> torn{0};

private:
  const AM_MEDIA_TYPE& a_;
  const AM_MEDIA_TYPE& b_;
};

} // namespace

// Downstream asks whether the output takes a type from its own thread while
// the streaming thread replaces the input's type with every sample that
// carries a new one: the check is given one of the two input types whole,
// never a freed or half-replaced format block (a VIDEOINFOHEADER of 88
// bytes against a VIDEOINFOHEADER2 of 112, for frames of one size).
TEST_F(SampleFormat, OutputQueryAcceptDuringFormatChangesSeesTheInputTypeWhole) {
  const CMediaType types[] = {VideoType(MEDIASUBTYPE_YUY2, 32, 24, true, 333333),
                              VideoType(MEDIASUBTYPE_YUY2, 32, 24)};
  HRESULT made = E_FAIL;
  auto* watch = new InputTypeWatch(&made, types[0], types[1]);
  Harness h(watch);
  ASSERT_EQ(S_OK, made);
  ASSERT_EQ(S_OK, h.ConnectInput(types[1]));
  ASSERT_EQ(S_OK, h.ConnectOutput(2));
  ASSERT_EQ(S_OK, h.base->Run(0));
  CMediaType output;
  ASSERT_EQ(S_OK, h.filter->GetMediaType(2, &output));

  constexpr int Changes = 5000;
  std::atomic<bool> asking{false}, done{false};
  int refused = 0;
  std::thread streaming([&] {
    while (!asking)
      std::this_thread::yield();
    for (int i = 0; i < Changes; ++i) {
      if (h.Push(0x40, &types[i % 2]) != S_OK)
        ++refused;
      h.downstream.samples.clear();
      h.downstream.sampleTypes.clear();
    }
    done = true;
  });
  int asked = 0, declined = 0;
  for (; !done || asked == 0; ++asked) {
    if (h.filter->Output()->QueryAccept(&output) != S_OK)
      ++declined;
    asking = true;
  }
  streaming.join();
  EXPECT_EQ(0, refused);
  EXPECT_EQ(0, declined);
  EXPECT_EQ(0, watch->torn.load()) << "of " << asked << " questions";
  h.base->Stop();
}

namespace {

using Quad = std::array<BYTE, 4>;
const Quad StaleRed{0x51, 0x5A, 0x51, 0xF0}, Black{0x10, 0x80, 0x10, 0x80};  // YUY2

std::vector<BYTE> Repeated(const Quad& quad, size_t length) {
  std::vector<BYTE> bytes(length);
  for (size_t i = 0; i < length; ++i)
    bytes[i] = quad[i % 4];
  return bytes;
}

// Delivers a sample whose buffer holds the stale pattern everywhere but in
// its data, which is the first data.size() bytes.
HRESULT DeliverOverStale(Harness& h, const std::vector<BYTE>& data) {
  ComPtr<IMediaSample> sample;
  HRESULT hr = h.upstreamAllocator->GetBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(hr))
    return hr;
  BYTE* buffer = nullptr;
  sample->GetPointer(&buffer);
  const std::vector<BYTE> stale = Repeated(StaleRed, static_cast<size_t>(sample->GetSize()));
  std::memcpy(buffer, stale.data(), stale.size());
  if (!data.empty())
    std::memcpy(buffer, data.data(), data.size());
  sample->SetActualDataLength(static_cast<long>(data.size()));
  REFERENCE_TIME start = h.pushed * 400000, stop = start + 400000;
  sample->SetTime(&start, &stop);
  ++h.pushed;
  return h.filter->Input()->Receive(sample.Get());
}

std::vector<uint32_t> Pixels(const std::vector<BYTE>& frame) {
  std::vector<uint32_t> pixels(frame.size() / 4);
  std::memcpy(pixels.data(), frame.data(), pixels.size() * 4);
  return pixels;
}

} // namespace

// A sample whose data is shorter than its frame, in a larger buffer that
// still holds an earlier frame: it is dropped, not converted from the
// stale bytes past its data, and the stream goes on.
TEST_F(SampleFormat, ASampleShorterThanItsFrameIsDroppedNotConvertedFromStaleBytes) {
  constexpr int Width = 64, Height = 48;
  constexpr size_t Frame = Width * Height * 2;
  Harness h;
  EventSink sink;
  ASSERT_EQ(S_OK, h.base->JoinFilterGraph(sink.AsGraph(), L"Lumaveil"));
  ASSERT_EQ(S_OK, h.ConnectInput(VideoType(MEDIASUBTYPE_YUY2, Width, Height)));
  ALLOCATOR_PROPERTIES request{2, LONG(2 * Frame), 1, 0}, actual{};
  h.upstreamAllocator->Decommit();
  h.upstreamAllocator->SetProperties(&request, &actual);
  h.upstreamAllocator->Commit();
  ASSERT_EQ(S_OK, h.ConnectOutput(2));
  ASSERT_EQ(S_OK, h.base->Run(0));

  // A whole frame of the stale pattern gives its colour.
  ASSERT_EQ(S_OK, DeliverOverStale(h, Repeated(StaleRed, Frame)));
  ASSERT_EQ(1u, h.downstream.samples.size());
  const uint32_t staleColour = Pixels(h.downstream.samples[0])[0];
  ASSERT_NE(0u, staleColour & 0xFFFFFF) << "told apart from black";

  // Empty, a few bytes as a compressed frame has, half a frame, all but
  // one byte; then a whole frame.
  for (size_t length : {size_t(0), size_t(12), Frame / 2, Frame - 1, Frame}) {
    SCOPED_TRACE(length);
    h.downstream.samples.clear();
    EXPECT_EQ(S_OK, DeliverOverStale(h, Repeated(Black, length)));
    EXPECT_EQ(length == Frame ? 1u : 0u, h.downstream.samples.size());
    for (const auto& frame : h.downstream.samples) {
      EXPECT_EQ(Width * Height * 4u, frame.size());
      const auto pixels = Pixels(frame);
      EXPECT_EQ(0, std::count(pixels.begin(), pixels.end(), staleColour));
    }
  }
  EXPECT_TRUE(sink.events.empty());
  h.base->Stop();
  h.base->JoinFilterGraph(nullptr, nullptr);
}
