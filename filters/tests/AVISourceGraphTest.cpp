// The AVI sources in real Wine graphs: each output pin feeds a sample
// grabber and a null renderer, and what arrives is compared with what
// Wine's own AVI Splitter delivers for the same file.
#include "SourceTestSupport.h"
#include "TestWaits.h"

#include <qedit.h>
#include <uuids.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace avisource_test;

namespace {

::testing::Environment* const com = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

const CLSID CLSID_SampleGrabberFilter = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID CLSID_NullRendererFilter = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

// One delivered sample, with times in units of 100 ns. The bytes are copied, since the sample's
// buffer is reused once it is released.
struct Frame {
  REFERENCE_TIME start = 0, stop = 0;
  std::vector<BYTE> data;
  bool discontinuity = false;
};

// Keeps what passes one sample grabber.
class Collector : public ISampleGrabberCB {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == __uuidof(ISampleGrabberCB)) {
      *object = static_cast<ISampleGrabberCB*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts: the Graph owns the collector through a unique_ptr, so Release by a grabber must
  // not delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Runs on the streaming thread. The copy is made first and the lock is held only to append it.
  HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample* sample) override {
    Frame frame;
    sample->GetTime(&frame.start, &frame.stop);
    // IsDiscontinuity answers no with S_FALSE, which is a success code too, so only a comparison
    // with S_OK tells them apart.
    frame.discontinuity = sample->IsDiscontinuity() == S_OK;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // The actual data length, not the size of the buffer, which may be larger.
    frame.data.assign(data, data + sample->GetActualDataLength());
    std::lock_guard lock(mutex);
    frames.push_back(std::move(frame));
    return S_OK;
  }
  // Not called here, as SetCallback is given 0, which selects SampleCB.
  HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE*, long) override { return S_OK; }

  std::mutex mutex;
  std::vector<Frame> frames;
};

std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction) {
  std::vector<ComPtr<IPin>> found;
  ComPtr<IEnumPins> pins;
  filter->EnumPins(&pins);
  // ReleaseAndGetAddressOf lets go of the previous pin before Next stores a new pointer; otherwise
  // each round would leak a reference.
  for (ComPtr<IPin> pin; pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK;) {
    PIN_DIRECTION d;
    pin->QueryDirection(&d);
    if (d == direction) found.push_back(pin);
  }
  return found;
}

// A graph in which every output pin of a source ends in a grabber and a
// null renderer.
class Graph {
public:
  Graph() {
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph)));
    graph.As(&control);
    graph.As(&seeking);
    graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(events.GetAddressOf()));
  }
  // Stopping ends the streaming threads, so no callback is running when the members are destroyed.
  ~Graph() {
    if (control) control->Stop();
  }

  // Wine's file reader and AVI Splitter over the file.
  ComPtr<IBaseFilter> AddWineSplitter(const std::string& file) {
    ComPtr<IBaseFilter> reader, splitter;
    EXPECT_EQ(S_OK, graph->AddSourceFilter(Wide(file).c_str(), L"Reader", &reader));
    CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&splitter));
    EXPECT_EQ(S_OK, graph->AddFilter(splitter.Get(), L"Splitter"));
    // The splitter makes its output pins only when its input is connected, so this has to come
    // before RenderOutputs.
    EXPECT_EQ(S_OK, graph->Connect(PinsOf(reader.Get(), PINDIR_OUTPUT)[0].Get(),
                                   PinsOf(splitter.Get(), PINDIR_INPUT)[0].Get()));
    return splitter;
  }

  // Connects the source's output pins one by one to grabbers.
  void RenderOutputs(IBaseFilter* source) {
    // Pins are taken in the order the source lists them, and collector i belongs to output i; the
    // comparisons of streams by number rest on that.
    const auto outputs = PinsOf(source, PINDIR_OUTPUT);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      ComPtr<IBaseFilter> grabberFilter, renderer;
      CoCreateInstance(CLSID_SampleGrabberFilter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&grabberFilter));
      CoCreateInstance(CLSID_NullRendererFilter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&renderer));
      const std::wstring n = std::to_wstring(i);
      graph->AddFilter(grabberFilter.Get(), (L"Grabber" + n).c_str());
      graph->AddFilter(renderer.Get(), (L"Renderer" + n).c_str());
      ComPtr<ISampleGrabber> grabber;
      grabberFilter.As(&grabber);
      // The grabber gets a raw pointer, so the collector is held by unique_ptr and keeps its
      // address when the vector grows.
      collectors.push_back(std::make_unique<Collector>());
      grabber->SetCallback(collectors.back().get(), 0);
      // The grabber needs a type; the major type of what the pin offers.
      AM_MEDIA_TYPE wanted{};
      ComPtr<IEnumMediaTypes> types;
      AM_MEDIA_TYPE* offered = nullptr;
      if (SUCCEEDED(outputs[i]->EnumMediaTypes(&types)) && types->Next(1, &offered, nullptr) == S_OK) {
        wanted.majortype = offered->majortype;
        // Next allocates the type, and the caller must free it together with its format block.
        dshowbase::DeleteMediaType(offered);
      }
      // Only the major type is set; subtype and format stay open, so the pin can connect with what
      // it offers.
      grabber->SetMediaType(&wanted);
      EXPECT_EQ(S_OK, graph->Connect(outputs[i].Get(), PinsOf(grabberFilter.Get(), PINDIR_INPUT)[0].Get())) << i;
      EXPECT_EQ(S_OK, graph->Connect(PinsOf(grabberFilter.Get(), PINDIR_OUTPUT)[0].Get(),
                                     PinsOf(renderer.Get(), PINDIR_INPUT)[0].Get())) << i;
    }
  }

  // Without a reference clock the renderers do not wait for the sample times, and the file runs
  // through as fast as it can be read.
  void NoClock() {
    ComPtr<IMediaFilter> media;
    graph.As(&media);
    media->SetSyncSource(nullptr);
  }

  // Runs to EC_COMPLETE; false when it does not come.
  bool RunToEnd() {
    // The graph reports completion once all its renderers have seen the end of their streams. The
    // code is checked as well, because an abort after an error also ends the wait with S_OK.
    if (FAILED(control->Run())) return false;
    long code = 0;
    return events->WaitForCompletion(testwaits::StepMs, &code) == S_OK && code == EC_COMPLETE;
  }

  // The grabbers release their callbacks when the graph frees them.
  std::vector<std::unique_ptr<Collector>> collectors;
  // Declared after the collectors and so destroyed before them: the grabbers can still release
  // their callbacks.
  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
  ComPtr<IMediaSeeking> seeking;
  ComPtr<IMediaEventEx> events;
};

// What Wine's AVI Splitter delivers for each stream of a file.
std::vector<std::vector<Frame>> WineFrames(const std::string& file) {
  Graph g;
  ComPtr<IBaseFilter> splitter = g.AddWineSplitter(MediaFile(file));
  g.RenderOutputs(splitter.Get());
  g.NoClock();
  EXPECT_TRUE(g.RunToEnd()) << file;
  // Stops the graph before the frames are copied, since the copy is made without the collector's
  // lock.
  g.control->Stop();
  std::vector<std::vector<Frame>> streams;
  for (auto& c : g.collectors) streams.push_back(c->frames);
  return streams;
}

// The source must already have its file loaded, as its output pins are connected at once. The
// graph is gone on return and only the copied frames remain.
std::vector<std::vector<Frame>> OwnFrames(IBaseFilter* source) {
  Graph g;
  EXPECT_EQ(S_OK, g.graph->AddFilter(source, L"Advanced AVI Source"));
  g.RenderOutputs(source);
  g.NoClock();
  EXPECT_TRUE(g.RunToEnd());
  g.control->Stop();
  std::vector<std::vector<Frame>> streams;
  for (auto& c : g.collectors) streams.push_back(c->frames);
  return streams;
}

// The same data at the same times, within a tolerance: Wine adds up sound
// times truncated chunk by chunk, ours round each to the nearest 100 ns.
bool SameFrames(const std::vector<Frame>& wine, const std::vector<Frame>& own, REFERENCE_TIME tolerance = 0) {
  // Number and bytes of the frames must match exactly; the tolerance applies to start and stop,
  // each by itself.
  if (wine.size() != own.size()) return false;
  for (std::size_t i = 0; i < own.size(); ++i) {
    if (wine[i].data != own[i].data || std::llabs(wine[i].start - own[i].start) > tolerance ||
        std::llabs(wine[i].stop - own[i].stop) > tolerance)
      return false;
  }
  return true;
}

// Gives a new source with the file loaded on each call.
ComPtr<IBaseFilter> AVISource(const std::string& file) {
  ComPtr<IBaseFilter> source = CreateAVISource();
  ComPtr<IFileSourceFilter> load;
  source.As(&load);
  EXPECT_EQ(S_OK, load->Load(Wide(MediaFile(file)).c_str(), nullptr));
  return source;
}

TEST(AVISourceGraph, FramesAndTimesEqualWinesSplitter) {
  for (const char* file : {"video.avi", "av.avi"}) {
    const auto wine = WineFrames(file);
    const auto own = OwnFrames(AVISource(file).Get());
    ASSERT_EQ(wine.size(), own.size()) << file;
    for (std::size_t s = 0; s < own.size(); ++s) {
      // Without this, two empty streams would pass as equal.
      EXPECT_FALSE(own[s].empty());
      EXPECT_EQ(wine[s].size(), own[s].size()) << file << " stream " << s;
      // Video times must be equal. Sound may differ by 100 units, which is 10 microseconds, for
      // the different rounding.
      EXPECT_TRUE(SameFrames(wine[s], own[s], s == 0 ? 0 : 100)) << file << " stream " << s;
    }
  }
}

TEST(AVISourceGraph, FilesWithoutIndexOrCutPlayTheirWholeChunks) {
  const auto wine = WineFrames("video.avi");
  ASSERT_EQ(1u, wine.size());
  ASSERT_EQ(50u, wine[0].size());
  const auto noIndex = OwnFrames(AVISource("noidx1.avi").Get());
  ASSERT_EQ(1u, noIndex.size());
  EXPECT_TRUE(SameFrames(wine[0], noIndex[0]));
  const auto cut = OwnFrames(AVISource("cut.avi").Get());
  ASSERT_EQ(1u, cut.size());
  ASSERT_EQ(30u, cut[0].size());
  // The cut file must give exactly the first 30 of the 50 frames, with the same times.
  EXPECT_TRUE(SameFrames({wine[0].begin(), wine[0].begin() + 30}, cut[0]));
}

TEST(AVISourceGraph, SeekThroughTheGraphRestartsThePin) {
  Graph g;
  ComPtr<IBaseFilter> source = AVISource("video.avi");
  g.graph->AddFilter(source.Get(), L"Advanced AVI Source");
  g.RenderOutputs(source.Get());
  LONGLONG duration = 0;
  ASSERT_EQ(S_OK, g.seeking->GetDuration(&duration));
  EXPECT_EQ(20000000, duration);
  // Pausing starts the stream, so frames from the beginning are already under way when the seek
  // comes.
  ASSERT_TRUE(SUCCEEDED(g.control->Pause()));
  OAFilterState state;
  // Waits until the pause is complete, which is when the renderer holds its first sample.
  ASSERT_EQ(S_OK, g.control->GetState(testwaits::StepMs, &state));
  Collector& c = *g.collectors[0];
  LONGLONG position = 15000000;
  ASSERT_EQ(S_OK, g.seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
  ASSERT_TRUE(g.RunToEnd());
  // What came after the seek starts with the last discontinuity.
  std::vector<Frame> frames = c.frames;
  auto restart = std::find_if(frames.rbegin(), frames.rend(), [](const Frame& f) { return f.discontinuity; });
  // Must hold before the next step: without a match, base() - 1 would lie before the first frame.
  ASSERT_NE(frames.rend(), restart);
  // The base of a reverse iterator is one past its element, so minus 1 names the discontinuity
  // itself, which is kept as the first frame.
  frames.erase(frames.begin(), restart.base() - 1);
  // All frames are key frames: the stream restarts with frame 37, which
  // holds 1.5 s.
  ASSERT_EQ(13u, frames.size());
  // Times count from the position sought: 37 * 400000 - 15000000 = -200000, so the first frame
  // starts before zero.
  EXPECT_EQ(-200000, frames.front().start);
  EXPECT_EQ(200000, frames.front().stop);
  EXPECT_EQ((49 - 37) * 400000 - 200000, frames.back().start);
}

TEST(AVISourceGraph, JoinedPartsPlayAsTheWholeFile) {
  const auto wine = WineFrames("av.avi");
  ComPtr<IBaseFilter> multi = CreateMultiAVISource();
  std::vector<std::string> parts{MediaFile("film1.avi"), MediaFile("film2.avi"), MediaFile("film3.avi")};
  ASSERT_EQ(S_OK, LoadMultiAVIFiles(multi.Get(), parts));
  // A source that already has its files refuses a second load.
  EXPECT_EQ(E_FAIL, LoadMultiAVIFiles(multi.Get(), parts));
  ASSERT_EQ(2, PinCount(multi.Get()));
  ComPtr<IMediaSeeking> seeking;
  PinAt(multi.Get(), 0)->QueryInterface(IID_PPV_ARGS(&seeking));
  LONGLONG duration = 0;
  seeking->GetDuration(&duration);
  // The three parts together last 2 s, the length of the whole file.
  EXPECT_EQ(20000000, duration);
  const auto own = OwnFrames(multi.Get());
  ASSERT_EQ(2u, own.size());
  EXPECT_TRUE(SameFrames(wine[0], own[0]));
  // Sound: the same bytes, cut into other chunks.
  std::vector<BYTE> wineSound, ownSound;
  for (const Frame& f : wine[1]) wineSound.insert(wineSound.end(), f.data.begin(), f.data.end());
  for (const Frame& f : own[1]) ownSound.insert(ownSound.end(), f.data.begin(), f.data.end());
  EXPECT_TRUE(wineSound == ownSound);

  // The same parts through a list file given to Load.
  ComPtr<IBaseFilter> listed = CreateMultiAVISource();
  ComPtr<IFileSourceFilter> load;
  listed.As(&load);
  const std::string cwd = MediaFile("");
  SetCurrentDirectoryA(cwd.c_str());
  ASSERT_EQ(S_OK, load->Load(Wide(MediaFile("list.txt")).c_str(), nullptr));
  LPOLESTR name = nullptr;
  ASSERT_EQ(S_OK, load->GetCurFile(&name, nullptr));
  // The name reported is that of the list given to Load and not that of a part. The caller frees
  // the string.
  EXPECT_EQ(Wide(MediaFile("list.txt")), name);
  CoTaskMemFree(name);
  const auto fromList = OwnFrames(listed.Get());
  ASSERT_EQ(2u, fromList.size());
  EXPECT_TRUE(SameFrames(wine[0], fromList[0]));

  // With such parts the load as a whole fails; it does not go on with fewer.
  EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT,
            LoadMultiAVIFiles(CreateMultiAVISource().Get(), {MediaFile("list.txt"), MediaFile("nothing.avi")}));
}

} // namespace
