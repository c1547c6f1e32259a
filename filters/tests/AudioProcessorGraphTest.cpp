// The audio processor in real graphs: sox and ffmpeg files through Wine's
// Wave Parser or AVI splitter (or samples pushed by the test), the
// processor, a sample grabber and a null renderer.
#include "AudioProcessor.h"
#include "ProcessorGraph.h"
#include "PushSource.h"
#include "TestWaits.h"

#include <gtest/gtest.h>

#include <ks.h>
#include <ksmedia.h>
#include <mmreg.h>
#include <uuids.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

using namespace processor_test;

namespace {

const CLSID CLSID_WaveParser = {0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};

// The data chunk of a WAV file.
Bytes WaveData(const Bytes& file) {
  // A RIFF file opens with 12 bytes ("RIFF", a size, "WAVE"), so the first chunk starts at 12. The
  // loop goes on while a whole 8-byte chunk header, id and size, is left to read.
  for (std::size_t at = 12; at + 8 <= file.size();) {
    std::uint32_t size;
    std::memcpy(&size, &file[at + 4], 4);
    // A size that reaches past the end of the file is cut to what is there, so the copy stays
    // within the buffer.
    if (std::memcmp(&file[at], "data", 4) == 0)
      return Bytes(file.begin() + at + 8, file.begin() + std::min(file.size(), at + 8 + size));
    // Chunks are padded to an even length that their size leaves out: a chunk of 5 bytes moves the
    // position by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  // Without a data chunk the result is empty. A comparison loop over it would check nothing, so a
  // caller has to rule that out.
  return {};
}

// One sample layout. The name also picks the fixture files ("tone-s16.wav", "eq-s16.wav"), and the
// tolerance is on the scale that Sample returns.
struct SampleFormat {
  const char* name;
  int bits;
  bool isFloat;
  double tolerance; // of full scale
};

// Scales sample i to about -1 to 1, so one tolerance scale fits each format. The index counts
// single samples, not frames, and is not checked: it must stay below the size divided by the bytes
// per sample. The memcpy calls read values from bytes of any alignment.
double Sample(const Bytes& b, std::size_t i, const SampleFormat& f) {
  const std::uint8_t* p = b.data() + i * (f.bits / 8);
  switch (f.bits) {
  case 8:
    // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255 gives
    // about 0.992.
    return (*p - 128) / 128.0;
  case 16: {
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v / 32768.0;
  }
  case 24:
    return audio::Load24(p) / 8388608.0;
  default:
    // Only the 32-bit layout exists both as float and as integer, so isFloat is looked at here
    // alone. Floats are on the scale already.
    if (f.isFloat) {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v / 2147483648.0;
  }
}

// The result is null if the filter lacks the interface, since the HRESULT is dropped. The returned
// pointer holds its own reference.
ComPtr<IAudioProcessor> ControlOf(IBaseFilter* filter) {
  ComPtr<IAudioProcessor> control;
  filter->QueryInterface(IID_IAudioProcessor, reinterpret_cast<void**>(control.GetAddressOf()));
  return control;
}

class AudioGraph : public ::testing::Test {
protected:
  // Runs once before the first test of the fixture, so the tests themselves need no COM setup. The
  // plain InterfaceValues test is outside the fixture and initialises COM itself.
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }

  // A WAV file through the processor, run without a clock; the output.
  Bytes Processed(const std::string& file, IBaseFilter* processor) {
    // The caller sets up the equalizer or normaliser before passing the processor in, as the whole
    // file is played before this returns. The input is connected before Finish completes the graph
    // behind the processor, whose output has the format of its input.
    TestGraph g(MEDIATYPE_Audio);
    ComPtr<IBaseFilter> parser = g.AddFile(file, CLSID_WaveParser);
    g.graph->AddFilter(processor, L"Audio Processor");
    EXPECT_EQ(S_OK, g.Connect(parser.Get(), processor));
    EXPECT_EQ(S_OK, g.Finish(processor));
    g.WithoutClock();
    EXPECT_TRUE(g.RunToEnd()) << file;
    return g.collector.Joined();
  }
};

// The frequency of the tap's fresh entries at 44.1 kHz from their zero
// crossings, measured between the first and the last crossing (the ring
// may hold unwritten zeros past the newest audio).
double TapFrequency(IAudioProcessor* control) {
  std::int32_t* samples = nullptr;
  std::int32_t count = 0;
  // No audio in the tap counts as 0 Hz, which lets the callers poll this until a real frequency
  // shows up.
  if (control->GetSamples(&samples, &count) != S_OK || !samples)
    return 0;
  // The count is in bytes. A frame of two 16-bit samples fills one 32-bit entry, so samples[i] is
  // a whole frame.
  const int frames = count / 4; // 16-bit stereo
  int crossings = 0, first = -1, last = -1;
  // The sign of a 32-bit entry is that of its upper half, so on this little-endian layout the
  // crossings are those of the second channel.
  for (int i = 1; i < frames; ++i)
    if ((samples[i - 1] < 0) != (samples[i] < 0)) {
      ++crossings;
      last = i;
      if (first < 0)
        first = i;
    }
  // n crossings span n - 1 half periods. At 1000 Hz, 3 crossings lie about 44 frames apart: (3 -
  // 1) / 2 * 44100 / 44 gives about 1002. Fewer than three give 0, which also keeps last - first
  // from being zero in the division.
  return crossings < 3 ? 0 : (crossings - 1) / 2.0 * 44100 / (last - first);
}

} // namespace

// Checks the settings on a filter outside any graph. Output variables start with a value other
// than the expected one where a call that writes nothing could pass unnoticed.
TEST(AudioProcessor, InterfaceValues) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ComPtr<IBaseFilter> filter = TAudioProcessor::Create();
  ComPtr<IAudioProcessor> control = ControlOf(filter.Get());
  ASSERT_TRUE(control);
  CLSID clsid{};
  filter->GetClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_AudioProcessor);
  std::int32_t value = 1;
  EXPECT_EQ(S_OK, control->GetEqualizerEnabled(&value));
  EXPECT_EQ(value, 0);
  // Switches are normalised: whatever nonzero value goes in, 1 here and 5 for the normaliser
  // below, -1 comes back.
  control->SetEqualizerEnabled(1);
  control->GetEqualizerEnabled(&value);
  EXPECT_EQ(value, -1);
  float dB = 1;
  control->SetEqualizerAmplify(0);
  control->GetEqualizerAmplify(&dB);
  EXPECT_FLOAT_EQ(dB, 0);
  control->SetEqualizerBand(3, -6);
  control->GetEqualizerBand(3, &dB);
  EXPECT_FLOAT_EQ(dB, -6);
  // Bands count from 0, and the tests use 9 as the highest, so 10 is the first index past the end.
  EXPECT_EQ(E_INVALIDARG, control->SetEqualizerBand(10, 1));
  control->SetNormalizationEnabled(5);
  control->GetNormalizationEnabled(&value);
  EXPECT_EQ(value, -1);
  control->SetNormalizationMaxAmp(2500);
  control->GetNormalizationMaxAmp(&value);
  EXPECT_EQ(value, 2500);
  EXPECT_EQ(S_OK, control->QueryReserved());
  ComPtr<IAMStreamSelect> select;
  ASSERT_EQ(S_OK, filter->QueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(select.GetAddressOf())));
  DWORD count = 9;
  EXPECT_EQ(S_OK, select->Count(&count));
  EXPECT_EQ(count, 0u) << "one free input, no track";
  // Nothing plays: the tap has nothing.
  std::int32_t* samples = reinterpret_cast<std::int32_t*>(1);
  std::int32_t bytes = 1;
  EXPECT_EQ(S_FALSE, control->GetSamples(&samples, &bytes));
  EXPECT_EQ(samples, nullptr);
  EXPECT_EQ(bytes, 0);
}

TEST_F(AudioGraph, TwelveDecibelsAtOneKilohertzAsSoxHasIt) {
  // The 8-bit tolerance is one step and a little for rounding, the 16-bit one is four steps. The
  // wider formats are held to 1e-5 of full scale.
  const SampleFormat formats[] = {{"u8", 8, false, 1.01 / 128},   {"s16", 16, false, 4.0 / 32768},
                                  {"s24", 24, false, 1e-5},        {"s32", 32, false, 1e-5},
                                  {"f32", 32, true, 1e-5}};
  for (const SampleFormat& f : formats) {
    // A new processor for each format, so no filter state or setting carries over from the run
    // before.
    ComPtr<IBaseFilter> processor = TAudioProcessor::Create();
    ComPtr<IAudioProcessor> control = ControlOf(processor.Get());
    control->SetEqualizerEnabled(-1);
    control->SetEqualizerBand(5, 12);
    const Bytes got = Processed(std::string("tone-") + f.name + ".wav", processor.Get());
    const Bytes want = WaveData(ReadFixture(std::string("eq-") + f.name + ".wav"));
    const Bytes input = WaveData(ReadFixture(std::string("tone-") + f.name + ".wav"));
    // An empty reference would match an empty output and skip the loop below, so the test stops
    // here instead.
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(got.size(), want.size()) << f.name;
    double worst = 0, peakIn = 0, peakOut = 0;
    for (std::size_t i = 0; i < want.size() / (f.bits / 8); ++i) {
      worst = std::max(worst, std::fabs(Sample(got, i, f) - Sample(want, i, f)));
      peakIn = std::max(peakIn, std::fabs(Sample(input, i, f)));
      peakOut = std::max(peakOut, std::fabs(Sample(got, i, f)));
    }
    EXPECT_LE(worst, f.tolerance) << f.name;
    // Checks the gain apart from the reference file: 12 dB is 10^(12/20), about 3.98, so a peak of
    // 0.1 has to come out near 0.398.
    EXPECT_NEAR(peakOut / peakIn, std::pow(10.0, 12 / 20.0), 0.1) << f.name;
  }
}

TEST_F(AudioGraph, SixteenKilohertzBandPassesAtHalfThatRateAndNormaliserWaitsThreeSeconds) {
  ComPtr<IBaseFilter> processor = TAudioProcessor::Create();
  ComPtr<IAudioProcessor> control = ControlOf(processor.Get());
  control->SetEqualizerEnabled(-1);
  // Band 9 is raised by 12 dB, yet each sample may differ from the input by one 16-bit step at
  // most: at this file's rate the band has to be left out.
  control->SetEqualizerBand(9, 12);
  const Bytes noise = Processed("noise22.wav", processor.Get());
  const Bytes noiseIn = WaveData(ReadFixture("noise22.wav"));
  // Sample does not read the tolerance, so 0 is only a filler; the limits are given in the checks
  // themselves.
  const SampleFormat s16{"s16", 16, false, 0};
  ASSERT_EQ(noise.size(), noiseIn.size());
  for (std::size_t i = 0; i < noise.size() / 2; ++i)
    ASSERT_NEAR(Sample(noise, i, s16), Sample(noiseIn, i, s16), 1.0 / 32768) << i;

  // 6 s of a quiet tone at 8 kHz: unchanged for three seconds, then louder
  // by about one per second.
  processor = TAudioProcessor::Create();
  // The new processor starts with its equalizer off, so the normaliser alone can change the tone.
  control = ControlOf(processor.Get());
  control->SetNormalizationEnabled(-1);
  const Bytes quiet = Processed("quiet.wav", processor.Get());
  const Bytes quietIn = WaveData(ReadFixture("quiet.wav"));
  ASSERT_EQ(quiet.size(), quietIn.size());
  // Turns seconds into sample indexes at 8000 mono samples per second: 5 to 6 covers samples 40000
  // to 47999. The buffer must reach that far, as Sample checks no bounds.
  auto peak = [&](const Bytes& b, double from, double to) {
    double most = 0;
    for (auto i = static_cast<std::size_t>(from * 8000); i < static_cast<std::size_t>(to * 8000); ++i)
      most = std::max(most, std::fabs(Sample(b, i, s16)));
    return most;
  };
  // Three seconds are 3 * 8000 samples of 2 bytes, 48000 bytes, and they must be identical, not
  // just close.
  EXPECT_TRUE(std::equal(quiet.begin(), quiet.begin() + 3 * 8000 * 2, quietIn.begin())) << "the gain holds";
  // With a gain of 1 up to second 3 and about one more per second after it, the gain runs from
  // about 3 to 4 between seconds 5 and 6. The bounds of 2 and 5 leave one on either side.
  EXPECT_GT(peak(quiet, 5, 6), 2 * peak(quietIn, 5, 6)) << "and rises after three seconds";
  EXPECT_LT(peak(quiet, 5, 6), 5 * peak(quietIn, 5, 6)) << "by one per second";
}

namespace {

// A pushed stream of one media type through the processor.
struct Pushed {
  explicit Pushed(const AM_MEDIA_TYPE& type, IBaseFilter* processor) : g(MEDIATYPE_Audio) {
    sourceFilter = TPushSource::Create(type, &source);
    g.graph->AddFilter(sourceFilter.Get(), L"Source");
    g.graph->AddFilter(processor, L"Audio Processor");
    connected = g.Connect(sourceFilter.Get(), processor);
    // The rest of the graph is built only on a connected input, so connected keeps the first
    // failure.
    if (SUCCEEDED(connected))
      connected = g.Finish(processor);
    g.WithoutClock();
  }
  // Sends the bytes as one sample and waits for the end of the stream to reach the renderer. Only
  // then is the graph stopped and the collected output read, so nothing is still on its way.
  Bytes Through(const Bytes& bytes) {
    g.control->Run();
    EXPECT_EQ(S_OK, source->Push(bytes, 0));
    source->EndOfStream();
    long code = 0;
    EXPECT_EQ(S_OK, g.events->WaitForCompletion(testwaits::StepMs, &code));
    g.control->Stop();
    return g.collector.Joined();
  }
  TestGraph g;
  // A plain pointer to the same object that sourceFilter keeps alive; it is valid as long as
  // sourceFilter is.
  TPushSource* source = nullptr;
  ComPtr<IBaseFilter> sourceFilter;
  HRESULT connected = E_FAIL;
};

// Allocates a 40-byte WAVEFORMATEXTENSIBLE even for a plain tag. With a sub-format given, the tag
// argument is ignored. The valid bits and the channel mask are left to the caller, who sets them
// where they matter.
dshowbase::CMediaType WaveType(WORD tag, int rate, int channels, int bits, const GUID& subtype = MEDIASUBTYPE_PCM,
                               const GUID* extensibleSubFormat = nullptr) {
  dshowbase::CMediaType type(&MEDIATYPE_Audio);
  type.SetSubtype(&subtype);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  auto* wave = reinterpret_cast<WAVEFORMATEXTENSIBLE*>(type.AllocFormatBuffer(sizeof(WAVEFORMATEXTENSIBLE)));
  wave->Format.wFormatTag = extensibleSubFormat ? WAVE_FORMAT_EXTENSIBLE : tag;
  wave->Format.nChannels = static_cast<WORD>(channels);
  wave->Format.nSamplesPerSec = static_cast<DWORD>(rate);
  wave->Format.wBitsPerSample = static_cast<WORD>(bits);
  // Bits are rounded up to whole bytes: 20 bits take 3 bytes, so a stereo frame has 6.
  wave->Format.nBlockAlign = static_cast<WORD>(channels * ((bits + 7) / 8));
  wave->Format.nAvgBytesPerSec = wave->Format.nBlockAlign * static_cast<DWORD>(rate);
  // The extra bytes behind the 18 of a WAVEFORMATEX: 40 - 18 = 22.
  wave->Format.cbSize = 22;
  if (extensibleSubFormat)
    wave->SubFormat = *extensibleSubFormat;
  return type;
}

// The address of a temporary, for the length of a full expression.
const AM_MEDIA_TYPE* Ptr(const dshowbase::CMediaType& type) { return &type; }

} // namespace

TEST_F(AudioGraph, RefusedTypesAndAC3ThatPassesUntouched) {
  ComPtr<IBaseFilter> processor = TAudioProcessor::Create();
  ComPtr<IPin> input = PinOf(processor.Get(), PINDIR_INPUT);
  ASSERT_TRUE(input);
  EXPECT_EQ(S_OK, input->QueryAccept(Ptr(WaveType(WAVE_FORMAT_PCM, 44100, 2, 16))));
  EXPECT_EQ(S_FALSE, input->QueryAccept(Ptr(WaveType(WAVE_FORMAT_PCM, 44100, 2, 20)))) << "20 bits";
  EXPECT_EQ(S_FALSE, input->QueryAccept(Ptr(WaveType(WAVE_FORMAT_PCM, 0, 2, 16)))) << "rate 0";
  EXPECT_EQ(S_FALSE, input->QueryAccept(Ptr(WaveType(WAVE_FORMAT_PCM, 44100, 0, 16)))) << "no channels";
  EXPECT_EQ(S_FALSE, input->QueryAccept(Ptr(WaveType(0x55, 44100, 2, 16, MEDIASUBTYPE_MPEG1AudioPayload))));
  // CheckInputType is not part of IBaseFilter, so the test needs the class itself. The casts go
  // down the hierarchy one base at a time, which lets the compiler adjust the pointer at each
  // step.
  auto* filter = static_cast<TAudioProcessor*>(static_cast<dshowbase::CTransformFilter*>(
      static_cast<dshowbase::CBaseFilter*>(static_cast<IBaseFilter*>(processor.Get()))));
  // QueryAccept above answers a plain S_FALSE, while CheckInputType tells which part was refused:
  // the subtype, the format or the major type.
  EXPECT_EQ(VFW_E_INVALIDSUBTYPE, filter->CheckInputType(Ptr(WaveType(0x55, 44100, 2, 16, MEDIASUBTYPE_MPEG1AudioPayload))));
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, filter->CheckInputType(Ptr(WaveType(WAVE_FORMAT_PCM, 44100, 2, 20))));
  dshowbase::CMediaType video(&MEDIATYPE_Video);
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, filter->CheckInputType(&video));

  // A 20-bit stream does not connect.
  {
    // The temporary ComPtr lives until the constructor is done; after that the graph's own
    // reference keeps the processor.
    Pushed twenty(WaveType(WAVE_FORMAT_PCM, 44100, 2, 20), TAudioProcessor::Create().Get());
    EXPECT_TRUE(FAILED(twenty.connected));
  }

  // S/PDIF AC-3 (tag 0x0092) with every processing on: byte for byte.
  Bytes bytes(8192);
  // A pattern of changing bytes, so a gain applied to them as 16-bit samples would show in the
  // comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  {
    ComPtr<IBaseFilter> ac3 = TAudioProcessor::Create();
    ComPtr<IAudioProcessor> control = ControlOf(ac3.Get());
    control->SetEqualizerEnabled(-1);
    control->SetEqualizerAmplify(12);
    control->SetNormalizationEnabled(-1);
    // The type has the PCM subtype, two channels and 16 bits, just like ordinary stereo. The tag
    // alone tells the processor to leave the data as it is.
    Pushed spdif(WaveType(0x0092, 48000, 2, 16), ac3.Get());
    ASSERT_EQ(S_OK, spdif.connected);
    EXPECT_EQ(spdif.Through(bytes), bytes);
  }

  // Float found through WAVE_FORMAT_EXTENSIBLE: scaled as floats.
  {
    ComPtr<IBaseFilter> floats = TAudioProcessor::Create();
    ComPtr<IAudioProcessor> control = ControlOf(floats.Get());
    control->SetEqualizerEnabled(-1);
    control->SetEqualizerAmplify(12); // a factor of 10^(12/40) ≈ 2
    // The subtype says PCM and the tag argument is not used, so only SubFormat marks the samples
    // as floats. Read as integers, the same bytes would scale to something quite different.
    Pushed extensible(WaveType(0, 44100, 1, 32, MEDIASUBTYPE_PCM, &KSDATAFORMAT_SUBTYPE_IEEE_FLOAT), floats.Get());
    ASSERT_EQ(S_OK, extensible.connected);
    std::vector<float> values(1000, 0.1f);
    Bytes in(values.size() * 4);
    std::memcpy(in.data(), values.data(), in.size());
    const Bytes out = extensible.Through(in);
    ASSERT_EQ(out.size(), in.size());
    float last;
    std::memcpy(&last, &out[out.size() - 4], 4);
    // 0.1 times 10^(12/40), about 1.995, is about 0.1995. The last sample is taken, well after the
    // start of the stream.
    EXPECT_NEAR(last, 0.1 * std::pow(10.0, 12 / 40.0), 1e-3);
  }
}

// A state change holds the filter lock while it waits for the sample in
// flight: the sample's way through the processor must not need that lock.
TEST_F(AudioGraph, SamplesPassWhileAStateChangeHoldsTheFilterLock) {
  ComPtr<IBaseFilter> processor = TAudioProcessor::Create();
  Pushed pushed(WaveType(WAVE_FORMAT_PCM, 44100, 2, 16), processor.Get());
  ASSERT_EQ(S_OK, pushed.connected);
  ASSERT_TRUE(SUCCEEDED(pushed.g.control->Run()));
  auto* filter = static_cast<TAudioProcessor*>(static_cast<dshowbase::CTransformFilter*>(
      static_cast<dshowbase::CBaseFilter*>(static_cast<IBaseFilter*>(processor.Get()))));
  std::atomic<bool> delivered{false};
  HRESULT result = E_FAIL;
  // The test's thread takes the lock in place of a state change. The push has to run on a second
  // thread, because a lock owned by the same thread would not hold it up.
  filter->FilterLock()->Lock();
  std::thread streaming([&] {
    result = pushed.source->Push(Bytes(4096, 1), 0);
    delivered = true;
  });
  // The wait is bounded, and its result is kept rather than asserted: leaving the test here would
  // destroy a thread that has not been joined, which ends the process.
  const bool passed = WaitFor([&] { return delivered.load(); });
  // Released before the join. If the sample did wait for the lock, it can now finish, and the test
  // fails instead of hanging.
  filter->FilterLock()->Unlock();
  streaming.join();
  EXPECT_TRUE(passed) << "the sample waited for the filter lock";
  // Written by the streaming thread without a lock; reading it is sound because the join comes
  // first.
  EXPECT_EQ(S_OK, result);
  EXPECT_EQ(pushed.g.collector.Joined().size(), 4096u);
  pushed.g.control->Stop();
}

TEST_F(AudioGraph, TwoTracksChosenThroughStreamSelect) {
  ComPtr<IBaseFilter> processor = TAudioProcessor::Create();
  ComPtr<IAudioProcessor> control = ControlOf(processor.Get());
  // Each track through a parser of its own: Wine's splitter of files with
  // several streams can hang for good in Stop, which switching calls.
  TestGraph g(MEDIATYPE_Audio);
  ComPtr<IBaseFilter> first = g.AddFile("track-440.wav", CLSID_WaveParser);
  ComPtr<IBaseFilter> second = g.AddFile("track-1000.wav", CLSID_WaveParser);
  g.graph->AddFilter(processor.Get(), L"Audio Processor");
  ASSERT_EQ(S_OK, g.Connect(first.Get(), processor.Get(), 0, 0));
  // Input 1 exists only once input 0 is connected, so the order of these two connections matters.
  ASSERT_EQ(S_OK, g.Connect(second.Get(), processor.Get(), 0, 1)) << "the spare input";
  ASSERT_EQ(S_OK, g.Finish(processor.Get()));
  ComPtr<IAMStreamSelect> select;
  ASSERT_EQ(S_OK, processor->QueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(select.GetAddressOf())));
  DWORD count = 0;
  select->Count(&count);
  EXPECT_EQ(count, 2u);
  for (LONG i = 0; i < 2; ++i) {
    AM_MEDIA_TYPE* type = nullptr;
    DWORD flags = 9, group = 0;
    WCHAR* name = nullptr;
    // Both start as pointers that are not null, so the null expected in object below has to come
    // from Info.
    IUnknown *object = reinterpret_cast<IUnknown*>(1), *unknown = reinterpret_cast<IUnknown*>(1);
    ASSERT_EQ(S_OK, select->Info(i, &type, &flags, nullptr, &group, &name, &object, &unknown));
    EXPECT_EQ(std::wstring(name), L"Audio Track " + std::to_wstring(i + 1));
    // 3 is AMSTREAMSELECTINFO_ENABLED (1) and AMSTREAMSELECTINFO_EXCLUSIVE (2) together. The first
    // connected track is the one that is on at the start.
    EXPECT_EQ(flags, i == 0 ? 3u : 0u);
    EXPECT_EQ(group, 1u);
    EXPECT_EQ(object, nullptr);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->majortype, MEDIATYPE_Audio);
    // Info hands over a type and a name allocated for the caller, who frees both.
    dshowbase::DeleteMediaType(type);
    CoTaskMemFree(name);
  }
  // Two tracks and the spare input take the indexes 0 to 2, so 3 is past the end. The null
  // pointers show that each output is optional.
  EXPECT_EQ(S_FALSE, select->Info(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

  // Played in real time: the tap follows the enabled track.
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));
  double frequency = 0;
  // Polled, because the tap has nothing until audio has played. The last measured value stays in
  // frequency for the failure message.
  EXPECT_TRUE(WaitFor([&] { return std::fabs((frequency = TapFrequency(control.Get())) - 440) < 20; }))
      << frequency;
  EXPECT_EQ(S_FALSE, select->Enable(0, AMSTREAMSELECTENABLE_ENABLE)) << "already enabled";
  EXPECT_EQ(E_NOTIMPL, select->Enable(1, 0));
  EXPECT_EQ(E_NOTIMPL, select->Enable(1, AMSTREAMSELECTENABLE_ENABLEALL));
  EXPECT_EQ(S_FALSE, select->Enable(2, AMSTREAMSELECTENABLE_ENABLE)) << "the spare input";
  // Switches while the graph is running; the tap must then move from 440 to 1000 Hz.
  ASSERT_EQ(S_OK, select->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
  EXPECT_TRUE(WaitFor([&] { return std::fabs((frequency = TapFrequency(control.Get())) - 1000) < 20; }))
      << frequency;
  DWORD flags = 0;
  select->Info(0, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(flags, 0u);
  select->Info(1, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(flags, 3u);

  // Paused, the tap has nothing to give.
  g.control->Pause();
  std::int32_t* samples = nullptr;
  std::int32_t bytes = 0;
  EXPECT_EQ(S_FALSE, control->GetSamples(&samples, &bytes));
  g.control->Stop();
}

TEST_F(AudioGraph, ATrackOfAnotherFormatReachesTheRendererWhole) {
  ComPtr<IBaseFilter> processor = TAudioProcessor::Create();
  TestGraph g(MEDIATYPE_Audio);
  ComPtr<IBaseFilter> splitter = g.AddFile("formats.avi", CLSID_AviSplitter);
  g.graph->AddFilter(processor.Get(), L"Audio Processor");
  ASSERT_EQ(S_OK, g.Connect(splitter.Get(), processor.Get(), 0, 0));
  ASSERT_EQ(S_OK, g.Connect(splitter.Get(), processor.Get(), 1, 1));
  ASSERT_EQ(S_OK, g.Finish(processor.Get()));
  ComPtr<IAMStreamSelect> select;
  ASSERT_EQ(S_OK, processor->QueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(select.GetAddressOf())));

  // The stereo track at 44.1 kHz is on; the 5.1 track at 48 kHz is chosen.
  ASSERT_EQ(S_OK, select->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
  AM_MEDIA_TYPE type{};
  ASSERT_EQ(S_OK, g.grabber->GetConnectedMediaType(&type));
  ASSERT_EQ(type.formattype, FORMAT_WaveFormatEx);
  ASSERT_GE(type.cbFormat, sizeof(WAVEFORMATEX));
  const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
  EXPECT_EQ(wave->nChannels, 6);
  EXPECT_EQ(wave->nSamplesPerSec, 48000u);
  // GetConnectedMediaType fills in a format block that belongs to the caller; wave points into it
  // and must not be used after this.
  dshowbase::FreeMediaType(type);

  g.WithoutClock();
  ASSERT_TRUE(g.RunToEnd());
  const Bytes got = g.collector.Joined(), want = ReadFixture("formats-51.raw");
  // One second of six 16-bit channels at 48 kHz: 576000 bytes.
  ASSERT_EQ(want.size(), 48000u * 6 * 2);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "the 5.1 track's samples as they are in the file";
}

// The output carries the enabled input's format: a new one that upstream
// brings with a sample (here on the second track) goes on downstream with
// that sample, once, and the connections of that input and of the output
// follow it.
TEST_F(AudioGraph, AFormatChangeFromUpstreamGoesOnWithItsSample) {
  ComPtr<IBaseFilter> processor = TAudioProcessor::Create();
  const dshowbase::CMediaType stereo = WaveType(WAVE_FORMAT_PCM, 44100, 2, 16);
  TPushSource *first = nullptr, *second = nullptr;
  ComPtr<IBaseFilter> firstFilter = TPushSource::Create(stereo, &first);
  ComPtr<IBaseFilter> secondFilter = TPushSource::Create(stereo, &second);
  TestGraph g(MEDIATYPE_Audio);
  g.graph->AddFilter(firstFilter.Get(), L"Track 1");
  g.graph->AddFilter(secondFilter.Get(), L"Track 2");
  g.graph->AddFilter(processor.Get(), L"Audio Processor");
  ASSERT_EQ(S_OK, g.Connect(firstFilter.Get(), processor.Get(), 0, 0));
  ASSERT_EQ(S_OK, g.Connect(secondFilter.Get(), processor.Get(), 0, 1));
  ASSERT_EQ(S_OK, g.Finish(processor.Get()));
  ComPtr<IAMStreamSelect> select;
  ASSERT_EQ(S_OK, processor->QueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(select.GetAddressOf())));
  ASSERT_EQ(S_OK, select->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
  g.WithoutClock();
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));

  const dshowbase::CMediaType mono = WaveType(WAVE_FORMAT_PCM, 48000, 1, 16);
  // Each sample has its own fill byte, so the collector's output shows which is which. 4096 bytes
  // of stereo and 2048 of mono are 1024 frames each.
  const Bytes one(4096, 1), two(2048, 2), three(2048, 3);
  EXPECT_EQ(S_OK, second->Push(one, 0));
  // Only this sample carries a type. The next one is mono too but is pushed without one, as a
  // format holds until it is replaced.
  EXPECT_EQ(S_OK, second->Push(two, 1, &mono));
  EXPECT_EQ(S_OK, second->Push(three, 2));
  // The first source sends no end of stream, so the graph completes on the enabled track alone.
  second->EndOfStream();
  long code = 0;
  EXPECT_EQ(S_OK, g.events->WaitForCompletion(testwaits::StepMs, &code));
  g.control->Stop();

  const std::vector<Bytes> samples = g.collector.Samples();
  const std::vector<dshowbase::CMediaType> types = g.collector.Types();
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[1], two);
  // A major type of GUID_NULL stands for a sample that came without a type. Only the second may
  // have one; a type on the third would mean that the change was sent twice.
  EXPECT_EQ(GUID_NULL, types[0].majortype);
  ASSERT_EQ(FORMAT_WaveFormatEx, types[1].formattype);
  EXPECT_EQ(48000u, reinterpret_cast<const WAVEFORMATEX*>(types[1].pbFormat)->nSamplesPerSec);
  EXPECT_EQ(GUID_NULL, types[2].majortype);
  // Gives 0 for a missing or unconnected pin, which matches none of the expected counts. The
  // format block is a copy and is freed before the return.
  const auto channels = [](IPin* pin) {
    AM_MEDIA_TYPE now{};
    if (!pin || pin->ConnectionMediaType(&now) != S_OK)
      return 0;
    const int n = reinterpret_cast<const WAVEFORMATEX*>(now.pbFormat)->nChannels;
    dshowbase::FreeMediaType(now);
    return n;
  };
  EXPECT_EQ(1, channels(PinOf(processor.Get(), PINDIR_OUTPUT).Get()));
  EXPECT_EQ(1, channels(PinOf(processor.Get(), PINDIR_INPUT, 1).Get())) << "the track that changed";
  EXPECT_EQ(2, channels(PinOf(processor.Get(), PINDIR_INPUT, 0).Get())) << "the other track";
}

namespace {

// A copy of a type that is one of two whole: its format block has the size
// and the bytes of one of them.
bool WholeCopyOfEither(const AM_MEDIA_TYPE& copy, const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
  // The sizes are compared before the bytes, so memcmp does not read past a shorter copy. A size
  // from one type with bytes from the other matches neither.
  const auto same = [&](const AM_MEDIA_TYPE& type) {
    return copy.majortype == type.majortype && copy.subtype == type.subtype && copy.formattype == type.formattype &&
           copy.cbFormat == type.cbFormat && copy.pbFormat && !copy.pUnk &&
           std::memcmp(copy.pbFormat, type.pbFormat, type.cbFormat) == 0;
  };
  return same(a) || same(b);
}

} // namespace

// The streaming thread replaces the input's type with every sample that
// carries a new one, while the application asks for it from its own
// thread: each copy it gets is one of the two types whole, never a freed or
// half-replaced format block (a WAVEFORMATEX of 18 bytes against a
// WAVEFORMATEXTENSIBLE of 40).
TEST_F(AudioGraph, ATypeAskedForDuringFormatChangesComesWhole) {
  dshowbase::CMediaType plain = WaveType(WAVE_FORMAT_PCM, 44100, 2, 16);
  WAVEFORMATEX bare;
  // Saved first, because AllocFormatBuffer replaces the block that plain.pbFormat points to. The
  // new block has 18 bytes and, with cbSize 0, announces nothing behind them.
  std::memcpy(&bare, plain.pbFormat, sizeof bare);
  bare.cbSize = 0;
  std::memcpy(plain.AllocFormatBuffer(sizeof bare), &bare, sizeof bare);
  dshowbase::CMediaType extensible = WaveType(0, 44100, 2, 16, MEDIASUBTYPE_PCM, &KSDATAFORMAT_SUBTYPE_PCM);
  // These two fields complete the 40-byte block, all of which WholeCopyOfEither compares.
  reinterpret_cast<WAVEFORMATEXTENSIBLE*>(extensible.pbFormat)->Samples.wValidBitsPerSample = 16;
  reinterpret_cast<WAVEFORMATEXTENSIBLE*>(extensible.pbFormat)->dwChannelMask = KSAUDIO_SPEAKER_STEREO;

  struct Reader {
    const char* name;
    // The input's type as the application gets it.
    HRESULT (*read)(TAudioProcessor* filter, dshowbase::CMediaType& copy);
  };
  const Reader readers[] = {
      {"IAMStreamSelect::Info",
       [](TAudioProcessor* filter, dshowbase::CMediaType& copy) {
         AM_MEDIA_TYPE* type = nullptr;
         const HRESULT hr = filter->Info(0, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
         if (type)
           copy = *type;
         dshowbase::DeleteMediaType(type);
         // The type is already freed here and only its null test matters. A success without a type
         // is turned into a failure, so it is counted and not compared.
         return type ? hr : E_POINTER;
       }},
      {"the output's GetMediaType", [](TAudioProcessor* filter, dshowbase::CMediaType& copy) {
         return filter->GetMediaType(0, &copy);
       }}};
  constexpr int Changes = 5000;
  for (const Reader& reader : readers) {
    ComPtr<IBaseFilter> processor = TAudioProcessor::Create();
    auto* filter = static_cast<TAudioProcessor*>(static_cast<dshowbase::CTransformFilter*>(
        static_cast<dshowbase::CBaseFilter*>(static_cast<IBaseFilter*>(processor.Get()))));
    Pushed pushed(plain, processor.Get());
    ASSERT_EQ(S_OK, pushed.connected);
    ASSERT_TRUE(SUCCEEDED(pushed.g.control->Run()));

    // The streaming thread waits for reading, so the changes start only once this thread has begun
    // to read; done then ends the reading loop.
    std::atomic<bool> reading{false}, done{false};
    int refused = 0;
    std::thread streaming([&] {
      while (!reading)
        std::this_thread::yield();
      // The connection starts with plain, and even pushes carry extensible, odd ones plain, so
      // each push is a real change. 24 bytes are 6 stereo frames.
      for (int i = 0; i < Changes; ++i)
        if (pushed.source->Push(Bytes(24, 1), i, i % 2 ? &plain : &extensible) != S_OK)
          ++refused;
      done = true;
    });
    int reads = 0, failed = 0, torn = 0;
    std::string first;
    for (; !done || reads == 0; ++reads) {
      // A new object for each read, so a copy from an earlier round cannot pass for this one.
      dshowbase::CMediaType copy;
      if (reader.read(filter, copy) != S_OK) {
        ++failed;
      } else if (!WholeCopyOfEither(copy, plain, extensible)) {
        // Counts each torn copy but describes only the first.
        if (!torn++)
          first = "cbFormat " + std::to_string(copy.cbFormat);
      }
      reading = true;
    }
    // The join comes before refused is read, as the streaming thread writes it without a lock.
    streaming.join();
    pushed.g.control->Stop();
    EXPECT_EQ(0, refused) << reader.name;
    EXPECT_EQ(0, failed) << reader.name;
    EXPECT_EQ(0, torn) << reader.name << ": of " << reads << " copies, the first torn one has " << first;
  }
}
