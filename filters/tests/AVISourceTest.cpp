// The AVI sources as objects, without a graph: loading, the filter, pin,
// enumerator and seeking interfaces with their exact codes, and streaming
// into a recording sink.
#include "SourceTestSupport.h"

#include <uuids.h>

using namespace avisource_test;

namespace {

::testing::Environment* const com = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// A filter without the interface yields an empty pointer, because the result of QueryInterface is
// dropped; callers that cannot be sure have to test it, as the load test does.
ComPtr<IFileSourceFilter> FileSource(IBaseFilter* filter) {
  ComPtr<IFileSourceFilter> file;
  filter->QueryInterface(IID_PPV_ARGS(&file));
  return file;
}

// A failed load is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The filter is returned either way, so a test goes on and fails again at its own checks.
ComPtr<IBaseFilter> Loaded(const std::string& name) {
  ComPtr<IBaseFilter> source = CreateAVISource();
  EXPECT_EQ(S_OK, FileSource(source.Get())->Load(Wide(MediaFile(name)).c_str(), nullptr));
  return source;
}

ComPtr<IMediaSeeking> Seeking(IPin* pin) {
  ComPtr<IMediaSeeking> seeking;
  pin->QueryInterface(IID_PPV_ARGS(&seeking));
  return seeking;
}

TEST(AVISourceLoad, ResultCodes) {
  ComPtr<IBaseFilter> source = CreateAVISource();
  ComPtr<IFileSourceFilter> file = FileSource(source.Get());
  ASSERT_TRUE(file);
  // An all-zero type, handed to Load with a file that loads without one further down, shows that
  // it is the type that gets refused and not the file.
  AM_MEDIA_TYPE type{};
  EXPECT_EQ(E_POINTER, file->Load(nullptr, nullptr));
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, file->Load(Wide(MediaFile("av.avi")).c_str(), &type));
  EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT, file->Load(Wide(MediaFile("list.txt")).c_str(), nullptr));
  EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT, file->Load(L"Z:\\no\\such\\file.avi", nullptr));
  // The path has 3 + 300 + 4 = 307 characters, more than the 260 of MAX_PATH, and is refused for
  // its length with a Win32 code instead of the file format error.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE),
            file->Load((L"C:\\" + std::wstring(300, L'a') + L".avi").c_str(), nullptr));
  // None of the refused loads above may leave a pin behind.
  EXPECT_EQ(0, PinCount(source.Get()));
  // A junk, non-null start value makes the check for null meaningful: GetCurFile has to clear the
  // pointer even when it fails.
  LPOLESTR name = reinterpret_cast<LPOLESTR>(1);
  EXPECT_EQ(E_FAIL, file->GetCurFile(&name, nullptr));
  EXPECT_EQ(nullptr, name);
  EXPECT_EQ(E_POINTER, file->GetCurFile(nullptr, nullptr));

  // A failed load leaves the filter loadable.
  EXPECT_EQ(S_OK, file->Load(Wide(MediaFile("av.avi")).c_str(), nullptr));
  // One filter takes one file: a second load fails even when it names the file that is already
  // open.
  EXPECT_EQ(E_FAIL, file->Load(Wide(MediaFile("av.avi")).c_str(), nullptr));
  // The structure goes in with a video type and a bogus format pointer, and with zeros in
  // bTemporalCompression and lSampleSize. The checks below thus tell fields that GetCurFile wrote
  // from fields it left alone. The bogus pointer is never followed.
  type.majortype = MEDIATYPE_Video;
  type.pbFormat = reinterpret_cast<BYTE*>(1);
  ASSERT_EQ(S_OK, file->GetCurFile(&name, &type));
  EXPECT_EQ(Wide(MediaFile("av.avi")), name);
  // The name is allocated for the caller, who has to free it with CoTaskMemFree.
  CoTaskMemFree(name);
  EXPECT_EQ(GUID_NULL, type.majortype);
  EXPECT_EQ(GUID_NULL, type.subtype);
  EXPECT_EQ(GUID_NULL, type.formattype);
  EXPECT_FALSE(type.bFixedSizeSamples);
  EXPECT_TRUE(type.bTemporalCompression);
  EXPECT_EQ(1u, type.lSampleSize);
  EXPECT_EQ(nullptr, type.pbFormat);
  EXPECT_EQ(0u, type.cbFormat);
}

TEST(AVISourceFilter, PinsFollowTheStreams) {
  ComPtr<IBaseFilter> source = Loaded("av.avi");
  ASSERT_EQ(2, PinCount(source.Get()));
  ComPtr<IPin> video = PinAt(source.Get(), 0), audio = PinAt(source.Get(), 1);
  // The compression 0 of uncompressed video ends the text as a zero byte.
  EXPECT_EQ(L"Stream 00 (vids:)", PinName(video.Get()));
  // 0001 is the wave format tag of PCM, in line with the PCM subtype that the same pin offers
  // below.
  EXPECT_EQ(L"Stream 01 (auds:0001)", PinName(audio.Get()));
  ComPtr<IPin> found;
  EXPECT_EQ(S_OK, source->FindPin(L"Stream 01 (auds:0001)", &found));
  EXPECT_EQ(audio.Get(), found.Get());
  // FindPin compares the whole name, so the part before the bracket does not match.
  EXPECT_EQ(VFW_E_NOT_FOUND, source->FindPin(L"Stream 01", &found));
  EXPECT_EQ(nullptr, found.Get());

  AM_MEDIA_TYPE* type = nullptr;
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(S_OK, video->EnumMediaTypes(&types));
  ASSERT_EQ(S_OK, types->Next(1, &type, nullptr));
  EXPECT_EQ(MEDIATYPE_Video, type->majortype);
  EXPECT_EQ(MEDIASUBTYPE_RGB24, type->subtype);
  EXPECT_EQ(FORMAT_VideoInfo, type->formattype);
  ASSERT_GE(type->cbFormat, sizeof(VIDEOINFOHEADER));
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
  // Times are in units of 100 ns: 400,000 of them are 40 ms, or 25 pictures a second.
  EXPECT_EQ(400000, info->AvgTimePerFrame);
  EXPECT_EQ(64, info->bmiHeader.biWidth);
  EXPECT_EQ(48, info->bmiHeader.biHeight);
  EXPECT_EQ(S_OK, video->QueryAccept(type));
  // Only the subtype changes in a type that was accepted a line earlier, so the refusal can come
  // from nothing else.
  type->subtype = MEDIASUBTYPE_RGB32;
  EXPECT_EQ(S_FALSE, video->QueryAccept(type));
  // The enumerator gives away both the structure and its format block; DeleteMediaType frees the
  // two together.
  dshowbase::DeleteMediaType(type);
  EXPECT_EQ(S_FALSE, types->Next(1, &type, nullptr));
  ULONG fetched = 5;
  // The fetched count may be left out when one type is asked for, but not for two. The argument is
  // checked even though the enumerator already stands at its end.
  EXPECT_EQ(E_INVALIDARG, types->Next(2, &type, nullptr));
  EXPECT_EQ(S_OK, types->Reset());
  // The pin offers exactly one type: the first skip after the reset succeeds and the second runs
  // off the end.
  EXPECT_EQ(S_OK, types->Skip(1));
  EXPECT_EQ(S_FALSE, types->Skip(1));

  ComPtr<IEnumMediaTypes> audioTypes;
  audio->EnumMediaTypes(&audioTypes);
  ASSERT_EQ(S_OK, audioTypes->Next(1, &type, &fetched));
  EXPECT_EQ(1u, fetched);
  EXPECT_EQ(MEDIATYPE_Audio, type->majortype);
  EXPECT_EQ(MEDIASUBTYPE_PCM, type->subtype);
  EXPECT_EQ(FORMAT_WaveFormatEx, type->formattype);
  EXPECT_TRUE(type->bFixedSizeSamples);
  // The sample size is a whole frame: 4 bytes over the 2 channels checked below, so 2 bytes for
  // each channel.
  EXPECT_EQ(4u, type->lSampleSize);
  EXPECT_EQ(2, reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat)->nChannels);
  dshowbase::DeleteMediaType(type);
}

TEST(AVISourceFilter, FilterInterfaces) {
  ComPtr<IBaseFilter> source = Loaded("av.avi");
  CLSID clsid{};
  EXPECT_EQ(S_OK, source->GetClassID(&clsid));
  EXPECT_EQ(CLSID_AdvancedAVISource, clsid);
  ComPtr<IBaseFilter> multi = CreateMultiAVISource();
  multi->GetClassID(&clsid);
  EXPECT_EQ(CLSID_MultiAVISource, clsid);

  // The name is kept although the graph is null. achName holds 128 characters with the closing
  // zero, so 127 of the 200 survive.
  EXPECT_EQ(S_OK, source->JoinFilterGraph(nullptr, std::wstring(200, L'n').c_str()));
  FILTER_INFO info{};
  EXPECT_EQ(S_OK, source->QueryFilterInfo(&info));
  EXPECT_EQ(std::wstring(127, L'n'), info.achName);
  EXPECT_EQ(nullptr, info.pGraph);

  LPWSTR vendor = nullptr;
  EXPECT_EQ(S_OK, source->QueryVendorInfo(&vendor));
  EXPECT_STREQ(L"Tarvel", vendor);
  CoTaskMemFree(vendor);
  ComPtr<IAMovieSetup> setup;
  ASSERT_EQ(S_OK, source.As(&setup));
  EXPECT_EQ(S_FALSE, setup->Register());
  EXPECT_EQ(S_FALSE, setup->Unregister());

  ComPtr<IEnumPins> pins;
  ASSERT_EQ(S_OK, source->EnumPins(&pins));
  IPin* two[2] = {};
  ULONG fetched = 7;
  // The refused call must not move the enumerator: the next one still gets both pins.
  EXPECT_EQ(E_INVALIDARG, pins->Next(2, two, nullptr));
  EXPECT_EQ(S_OK, pins->Next(2, two, &fetched));
  EXPECT_EQ(2u, fetched);
  // Next hands out each pin with a reference that belongs to the caller.
  two[0]->Release();
  two[1]->Release();
  EXPECT_EQ(S_FALSE, pins->Next(1, two, &fetched));
  EXPECT_EQ(0u, fetched);
  EXPECT_EQ(S_OK, pins->Reset());
  EXPECT_EQ(S_FALSE, pins->Skip(3));

  // No pin connected: pausing and running change only the state.
  FILTER_STATE state;
  EXPECT_EQ(S_OK, source->Pause());
  // With a timeout of 0, S_OK says that the change is already complete; a pending one would give
  // an intermediate code instead.
  EXPECT_EQ(S_OK, source->GetState(0, &state));
  EXPECT_EQ(State_Paused, state);
  EXPECT_EQ(S_OK, source->Run(0));
  source->GetState(0, &state);
  EXPECT_EQ(State_Running, state);
  EXPECT_EQ(S_OK, source->Stop());
  source->GetState(0, &state);
  EXPECT_EQ(State_Stopped, state);
}

TEST(AVISourcePin, PinInterfaces) {
  ComPtr<IBaseFilter> source = Loaded("video.avi");
  ComPtr<IPin> pin = PinAt(source.Get(), 0);
  PIN_DIRECTION direction;
  EXPECT_EQ(S_OK, pin->QueryDirection(&direction));
  EXPECT_EQ(PINDIR_OUTPUT, direction);
  LPWSTR id = nullptr;
  EXPECT_EQ(S_OK, pin->QueryId(&id));
  EXPECT_STREQ(L"Stream 00 (vids:)", id);
  CoTaskMemFree(id);
  PIN_INFO info{};
  EXPECT_EQ(S_OK, pin->QueryPinInfo(&info));
  EXPECT_EQ(source.Get(), info.pFilter);
  // QueryPinInfo adds a reference to the filter it reports, and without this release the filter
  // would never be destroyed.
  info.pFilter->Release();
  AM_MEDIA_TYPE type;
  EXPECT_EQ(VFW_E_NOT_CONNECTED, pin->ConnectionMediaType(&type));
  ComPtr<IPin> peer;
  EXPECT_EQ(VFW_E_NOT_CONNECTED, pin->ConnectedTo(&peer));
  // Having nothing to disconnect is reported as S_FALSE, which still counts as success.
  EXPECT_EQ(S_FALSE, pin->Disconnect());
  // End of stream and flush calls travel downstream into input pins, so an output pin answers them
  // with an error.
  EXPECT_EQ(E_UNEXPECTED, pin->EndOfStream());
  EXPECT_EQ(E_UNEXPECTED, pin->BeginFlush());

  // sink is a plain pointer that is never released here, so sinkFilter has to stay in scope for as
  // long as sink is used.
  RecordingSink* sink = nullptr;
  ComPtr<IBaseFilter> sinkFilter = MakeSink(&sink);
  ASSERT_EQ(S_OK, pin->Connect(sink->Input(), nullptr));
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, pin->Connect(sink->Input(), nullptr));
  ASSERT_EQ(S_OK, pin->ConnectionMediaType(&type));
  EXPECT_EQ(MEDIASUBTYPE_RGB24, type.subtype);
  // The caller owns the format block of the copy. FreeMediaType frees that block alone, because
  // the structure itself lives on the stack.
  dshowbase::FreeMediaType(type);
  EXPECT_EQ(S_OK, source->Pause());
  EXPECT_EQ(VFW_E_NOT_STOPPED, pin->Disconnect());
  source->Stop();
  sinkFilter->Stop();
  EXPECT_EQ(S_OK, pin->Disconnect());
  // Each pin keeps its own half of the connection. The sink's half is still there after the output
  // pin has let go, hence S_OK and not S_FALSE.
  EXPECT_EQ(S_OK, sink->Input()->Disconnect());
  source->Pause();
  EXPECT_EQ(VFW_E_NOT_STOPPED, pin->Connect(sink->Input(), nullptr));
  source->Stop();
}

TEST(AVISourceSeeking, InterfaceCodes) {
  ComPtr<IBaseFilter> source = Loaded("video.avi");
  // The pin pointer is a temporary that is gone after this line, so from here on the test reaches
  // the pin through its seeking interface.
  ComPtr<IMediaSeeking> seeking = Seeking(PinAt(source.Get(), 0).Get());
  ASSERT_TRUE(seeking);
  DWORD caps = 0;
  EXPECT_EQ(S_OK, seeking->GetCapabilities(&caps));
  // 0x37 is seeking absolutely, forwards and backwards (0x7), the stop position (0x10) and the
  // duration (0x20). The current position (0x8) is missing, which agrees with the E_NOTIMPL of
  // GetCurrentPosition below.
  EXPECT_EQ(0x37u, caps);
  // S_OK needs every flag that was asked for. One unsupported flag gives S_FALSE, whether it
  // stands alone or beside a supported one, and the mask is handed back unchanged.
  struct CapsCase { DWORD caps; HRESULT result; } capsCases[] = {
      {AM_SEEKING_CanGetCurrentPos, S_FALSE},
      {AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration, S_OK},
      {AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanPlayBackwards, S_FALSE},
  };
  for (const CapsCase& c : capsCases) {
    DWORD asked = c.caps;
    EXPECT_EQ(c.result, seeking->CheckCapabilities(&asked)) << c.caps;
    EXPECT_EQ(c.caps, asked);
  }
  EXPECT_EQ(E_POINTER, seeking->IsFormatSupported(nullptr));
  EXPECT_EQ(S_OK, seeking->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME));
  EXPECT_EQ(S_FALSE, seeking->IsFormatSupported(&TIME_FORMAT_FRAME));
  EXPECT_EQ(S_OK, seeking->IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME));
  EXPECT_EQ(S_FALSE, seeking->IsUsingTimeFormat(&TIME_FORMAT_FRAME));
  EXPECT_EQ(E_INVALIDARG, seeking->SetTimeFormat(&TIME_FORMAT_FRAME));
  EXPECT_EQ(S_OK, seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));
  GUID format;
  EXPECT_EQ(S_OK, seeking->GetTimeFormat(&format));
  EXPECT_EQ(TIME_FORMAT_MEDIA_TIME, format);
  LONGLONG value = 0, other = 0;
  EXPECT_EQ(E_NOTIMPL, seeking->GetCurrentPosition(&value));
  EXPECT_EQ(S_OK, seeking->GetDuration(&value));
  // 20,000,000 units are 2 s, the 50 pictures of 400,000 units that the streaming test counts in
  // this file.
  EXPECT_EQ(20000000, value);
  EXPECT_EQ(S_OK, seeking->GetStopPosition(&value));
  EXPECT_EQ(20000000, value);
  EXPECT_EQ(S_OK, seeking->GetAvailable(&value, &other));
  EXPECT_EQ(0, value);
  EXPECT_EQ(20000000, other);
  // A null format stands for the one in use. That is media time here, so the value passes through
  // unchanged.
  EXPECT_EQ(S_OK, seeking->ConvertTimeFormat(&value, nullptr, 1234, &TIME_FORMAT_MEDIA_TIME));
  EXPECT_EQ(1234, value);
  EXPECT_EQ(E_INVALIDARG, seeking->ConvertTimeFormat(&value, &TIME_FORMAT_FRAME, 1, nullptr));
  EXPECT_EQ(E_INVALIDARG, seeking->ConvertTimeFormat(&value, nullptr, 1, &TIME_FORMAT_FRAME));
  EXPECT_EQ(E_POINTER, seeking->GetPreroll(nullptr));
  EXPECT_EQ(S_OK, seeking->GetPreroll(&value));
  EXPECT_EQ(0, value);
  double rate = 0;
  EXPECT_EQ(S_OK, seeking->SetRate(2.0));
  EXPECT_EQ(S_OK, seeking->GetRate(&rate));
  EXPECT_EQ(2.0, rate);

  // The rows run in order on one pin and build on each other, each passing 5,000,000 for both
  // positions. The relative start of the second row gives 5,000,000 + 5,000,000 = 10,000,000. An
  // incremental stop counts from the start, 10,000,000 + 5,000,000, and a relative one from the
  // old stop, 15,000,000 + 5,000,000. The two refused rows change nothing, and the last row may
  // put the stop before the start.
  struct PositionCase {
    DWORD currentFlags, stopFlags;
    HRESULT result;
    LONGLONG start, stop;  // positions afterwards
  } cases[] = {
      {AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, AM_SEEKING_NoPositioning, S_OK, 5000000, 20000000},
      {AM_SEEKING_RelativePositioning, AM_SEEKING_NoPositioning, S_OK, 10000000, 20000000},
      {AM_SEEKING_NoPositioning, AM_SEEKING_AbsolutePositioning | AM_SEEKING_ReturnTime, E_INVALIDARG, 10000000, 20000000},
      {AM_SEEKING_IncrementalPositioning, AM_SEEKING_NoPositioning, E_INVALIDARG, 10000000, 20000000},
      {AM_SEEKING_NoPositioning, AM_SEEKING_IncrementalPositioning, S_OK, 10000000, 15000000},
      {AM_SEEKING_NoPositioning, AM_SEEKING_RelativePositioning, S_OK, 10000000, 20000000},
      {AM_SEEKING_NoPositioning, AM_SEEKING_AbsolutePositioning, S_OK, 10000000, 5000000},
  };
  for (const PositionCase& c : cases) {
    LONGLONG current = 5000000, stop = 5000000;
    EXPECT_EQ(c.result, seeking->SetPositions(&current, c.currentFlags, &stop, c.stopFlags))
        << c.currentFlags << "/" << c.stopFlags;
    EXPECT_EQ(5000000, current);  // never written back
    EXPECT_EQ(S_OK, seeking->GetPositions(&current, &stop));
    EXPECT_EQ(c.start, current);
    EXPECT_EQ(c.stop, stop);
  }
  // A null pointer is an error only when its flags ask for a position; with both flags at 0 the
  // pointers do not matter.
  EXPECT_EQ(E_POINTER, seeking->SetPositions(nullptr, AM_SEEKING_AbsolutePositioning, nullptr, 0));
  EXPECT_EQ(E_POINTER, seeking->SetPositions(nullptr, 0, nullptr, AM_SEEKING_AbsolutePositioning));
  EXPECT_EQ(S_OK, seeking->SetPositions(nullptr, 0, nullptr, 0));

  // The seeking interface belongs to the pin and keeps the filter alive.
  ComPtr<IPin> back;
  EXPECT_EQ(S_OK, seeking.As(&back));
}

// ---- Streaming into the recording sink

class Streaming : public ::testing::Test {
protected:
  // A failing ASSERT leaves this helper and not the test that called it. A second call replaces
  // the filters, so both must have been stopped before.
  void Connect(const std::string& file, int pin = 0) {
    source = Loaded(file);
    sinkFilter = MakeSink(&sink);
    output = PinAt(source.Get(), pin);
    ASSERT_EQ(S_OK, output->Connect(sink->Input(), nullptr));
  }
  // The sink goes first: pausing the source starts its streaming thread, which would otherwise
  // deliver to a sink that is still stopped.
  void Pause() {
    ASSERT_EQ(S_OK, sinkFilter->Pause());
    ASSERT_EQ(S_OK, source->Pause());
  }
  // This runs after a failed ASSERT too, so no streaming thread is left running when the members
  // are destroyed. The pointers are tested because a test may fail before it has made the filters.
  void TearDown() override {
    if (source) source->Stop();
    if (sinkFilter) sinkFilter->Stop();
  }
  // The count is not reset, so after the first end of stream this returns at once. A test that
  // waits for another end has to compare with a higher number.
  bool WaitForEnd() {
    return sink->WaitFor([&] { return sink->endOfStreams > 0; });
  }

  ComPtr<IBaseFilter> source, sinkFilter;
  ComPtr<IPin> output;
  RecordingSink* sink = nullptr;
};

TEST_F(Streaming, DeliversEveryFrameThenEndOfStream) {
  Connect("video.avi");
  Pause();
  ASSERT_TRUE(WaitForEnd());
  ASSERT_EQ(50u, sink->samples.size());
  for (std::size_t i = 0; i < 50; ++i) {
    const Received& r = sink->samples[i];
    // Picture 3, for instance, runs from 1,200,000 to 1,600,000, while its media time is simply
    // the picture number 3.
    EXPECT_EQ(static_cast<REFERENCE_TIME>(i) * 400000, r.start);
    EXPECT_EQ(static_cast<REFERENCE_TIME>(i + 1) * 400000, r.stop);
    EXPECT_EQ(static_cast<LONGLONG>(i), r.mediaStart);
    // A row takes 64 * 3 = 192 bytes, already a multiple of 4, so no padding is added.
    EXPECT_EQ(64 * 48 * 3, r.size);
    EXPECT_TRUE(r.sync);
    EXPECT_FALSE(r.preroll);
    EXPECT_EQ(i == 0, r.discontinuity);
  }
  // The thread idles until told otherwise; stopping ends it.
  EXPECT_EQ(S_OK, source->Stop());
}

TEST_F(Streaming, TruncatedFilesEndAtTheirLastWholeChunk) {
  for (const char* file : {"cut.avi", "noidx1.avi"}) {
    Connect(file);
    Pause();
    ASSERT_TRUE(WaitForEnd()) << file;
    // The first file breaks off after 30 whole pictures and the second still gives all 50; both
    // must end with a regular end of stream.
    EXPECT_EQ(std::string(file) == "cut.avi" ? 30u : 50u, sink->samples.size()) << file;
    source->Stop();
    sinkFilter->Stop();
  }
}

TEST_F(Streaming, SeekRestartsAtTheKeyFrameBefore) {
  Connect("mpeg4.avi");
  Pause();
  ASSERT_TRUE(WaitForEnd());
  ASSERT_EQ(300u, sink->samples.size());
  const std::size_t before = sink->samples.size();
  // 105,000,000 falls in the middle of picture 262, which runs from 104,800,000 to 105,200,000.
  // The nearest key frame before it is picture 200 at 80,000,000, so pictures 200 to 299 are sent
  // again, 100 in all.
  LONGLONG position = 105000000;
  ASSERT_EQ(S_OK, Seeking(output.Get())->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                                      AM_SEEKING_NoPositioning));
  // The first pass has already counted one end of stream, so the wait is for the second.
  ASSERT_TRUE(sink->WaitFor([&] { return sink->endOfStreams > 1; }));
  EXPECT_EQ(1, sink->flushes);
  EXPECT_EQ(1, sink->segments);
  std::vector<Received> after(sink->samples.begin() + static_cast<long>(before), sink->samples.end());
  ASSERT_EQ(100u, after.size());
  EXPECT_EQ(200, after[0].mediaStart);
  EXPECT_TRUE(after[0].discontinuity);
  EXPECT_TRUE(after[0].sync);
  EXPECT_EQ(80000000 - 105000000, after[0].start);
  EXPECT_TRUE(after[0].preroll);
  // Times count from the position sought. Picture 261 starts at 104,400,000 - 105,000,000 =
  // -600,000 and ends before zero, so it is preroll. Picture 262 spans zero and is the first one
  // to be shown.
  const Received& f261 = after[61];
  EXPECT_EQ(261, f261.mediaStart);
  EXPECT_EQ(-600000, f261.start);
  EXPECT_EQ(-200000, f261.stop);
  EXPECT_TRUE(f261.preroll);
  EXPECT_EQ(-200000, after[62].start);
  EXPECT_EQ(200000, after[62].stop);
  EXPECT_FALSE(after[62].preroll);
  EXPECT_EQ(200000, after[63].start);
  EXPECT_FALSE(after[63].discontinuity);
  EXPECT_EQ(sink->samples[200].data, after[0].data);
}

TEST_F(Streaming, SeekWhileStoppedDoesNotMoveTheStream) {
  Connect("mpeg4.avi");
  LONGLONG position = 105000000;
  // The call succeeds while the filter is stopped, yet the pause that follows still starts at
  // picture 0.
  ASSERT_EQ(S_OK, Seeking(output.Get())->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0));
  Pause();
  ASSERT_TRUE(sink->WaitFor([&] { return !sink->samples.empty(); }));
  EXPECT_EQ(0, sink->samples[0].mediaStart);
  EXPECT_EQ(0, sink->samples[0].start);
}

TEST_F(Streaming, StopWhileBlockedInGetBuffer) {
  Connect("video.avi");
  // This has to be set before the pause, since the thread delivers its first sample right after
  // it.
  sink->hold = true;
  Pause();
  // The one buffer stays with the sink, so the thread waits for another.
  ASSERT_TRUE(sink->WaitFor([&] { return sink->samples.size() == 1; }));
  // Stop has to wake the thread that waits for a buffer; if it did not, the test would hang here.
  EXPECT_EQ(S_OK, source->Stop());
  EXPECT_EQ(1u, sink->samples.size());
  EXPECT_EQ(0, sink->endOfStreams);
}

TEST_F(Streaming, ARefusedDeliveryStopsWithoutEndOfStream) {
  Connect("video.avi");
  // S_FALSE from the sink means that it wants no more samples. The source must then stop sending
  // and must not report an end of stream either.
  sink->answer = S_FALSE;
  Pause();
  ASSERT_TRUE(sink->WaitFor([&] { return sink->samples.size() == 1; }));
  EXPECT_EQ(S_OK, source->Stop());
  EXPECT_EQ(1u, sink->samples.size());
  EXPECT_EQ(0, sink->endOfStreams);
}

TEST_F(Streaming, CompressedSoundWithoutASampleSizeIsTimedByItsChunks) {
  // ffmpeg's MP3 in AVI: one frame of 1152 samples at 44.1 kHz a chunk,
  // 3 s long; alone and as two joined parts.
  RecordingSink* joinedSink = nullptr;
  ComPtr<IBaseFilter> joined = CreateMultiAVISource(), joinedSinkFilter = MakeSink(&joinedSink);
  ASSERT_EQ(S_OK, LoadMultiAVIFiles(joined.Get(), {MediaFile("mp3.avi"), MediaFile("mp3.avi")}));
  ASSERT_EQ(S_OK, PinAt(joined.Get(), 1)->Connect(joinedSink->Input(), nullptr));
  Connect("mp3.avi", 1);
  Pause();
  ASSERT_EQ(S_OK, joinedSinkFilter->Pause());
  ASSERT_EQ(S_OK, joined->Pause());
  ASSERT_TRUE(WaitForEnd());
  ASSERT_TRUE(joinedSink->WaitFor([&] { return joinedSink->endOfStreams > 0; }));
  // TearDown knows only the fixture's own filters, so this second pair is stopped by hand.
  joined->Stop();
  joinedSinkFilter->Stop();

  const std::vector<Received>& one = sink->samples;
  ASSERT_GT(one.size(), 100u);
  EXPECT_EQ(0, one[0].start);
  // 1152 / 44100 s is 261,224.49 units of 100 ns, cut to a whole number.
  EXPECT_EQ(261224, one[1].start);
  for (std::size_t i = 1; i < one.size(); ++i) EXPECT_EQ(one[i - 1].stop, one[i].start) << i;
  EXPECT_NEAR(static_cast<double>(one.back().stop), 30000000.0, 1000000.0);

  const std::vector<Received>& two = joinedSink->samples;
  // This is an ASSERT because the lines below index the second half.
  ASSERT_EQ(two.size(), 2 * one.size());
  // The second part follows the first one's length, within a picture.
  const REFERENCE_TIME shift = two[one.size()].start;
  EXPECT_NEAR(static_cast<double>(shift), static_cast<double>(one.back().stop), 400000.0);
  // One shift must fit every chunk exactly; the tolerance above applies to the shift itself and
  // not to the spacing within the part.
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(two[one.size() + i].start, one[i].start + shift) << i;
}

TEST_F(Streaming, TwoPinsStreamOnTwoThreads) {
  Connect("av.avi", 0);
  RecordingSink* audioSink = nullptr;
  ComPtr<IBaseFilter> audioFilter = MakeSink(&audioSink);
  ASSERT_EQ(S_OK, PinAt(source.Get(), 1)->Connect(audioSink->Input(), nullptr));
  audioSink->hold = true;  // the audio thread blocks, the video one goes on
  ASSERT_EQ(S_OK, audioFilter->Pause());
  Pause();
  ASSERT_TRUE(WaitForEnd());
  ASSERT_TRUE(audioSink->WaitFor([&] { return audioSink->samples.size() == 1; }));
  // All 50 pictures arrive although the sound is stuck after one sample, which a single shared
  // thread could not manage.
  EXPECT_EQ(50u, sink->samples.size());
  const Received& audio = audioSink->samples[0];
  EXPECT_EQ(0, audio.start);
  EXPECT_EQ(0, audio.mediaStart);
  // Media time counts sample frames on the audio pin: the buffer's bytes divided by 4 bytes a
  // frame, starting from 0.
  EXPECT_EQ(audio.mediaStop, audio.size / 4);
  EXPECT_EQ(S_OK, source->Stop());
  audioFilter->Stop();
}

} // namespace
