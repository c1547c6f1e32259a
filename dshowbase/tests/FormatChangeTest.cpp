// Format changes that upstream brings with a sample, through a transform
// filter of the layer.
#include "LayerTestSupport.h"

#include <atomic>
#include <thread>

using namespace layer_test;

namespace {

using FormatChange = PassFixture;

// PCM with a WAVEFORMATEXTENSIBLE block: another rate and a larger block
// than PcmType's.
CMediaType ExtensibleType(DWORD rate) {
  CMediaType type = PcmType(rate, 2);
  auto* format = reinterpret_cast<WAVEFORMATEXTENSIBLE*>(type.AllocFormatBuffer(sizeof(WAVEFORMATEXTENSIBLE)));
  format->Format = {WAVE_FORMAT_EXTENSIBLE, 2, rate, rate * 4, 4, 16, 22};
  format->Samples.wValidBitsPerSample = 16;
  format->dwChannelMask = 3; // front left and right
  format->SubFormat = MEDIASUBTYPE_PCM;
  return type;
}

DWORD Rate(const AM_MEDIA_TYPE& type) {
  return type.cbFormat >= sizeof(WAVEFORMATEX) ? reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat)->nSamplesPerSec
                                               : 0;
}

// The output is connected with a type of its own (the filter's second
// offer); an input type upstream changes to is the input's alone.
TEST_F(FormatChange, TheInputTypeIsNotPassedOnToAnOutputOfAnotherType) {
  CMediaType pcm = PcmType();
  ASSERT_EQ(S_OK, source.Connect(f.In(), &pcm));
  CMediaType own;
  ASSERT_EQ(S_OK, f.filter->GetMediaType(1, &own));
  ASSERT_EQ(S_OK, f.Out()->Connect(&sink, &own));
  ASSERT_EQ(S_OK, f.base->Pause());

  CMediaType stereo = PcmType(8000, 2);
  EXPECT_EQ(S_OK, source.Push(64, 0x11, &stereo));
  EXPECT_EQ(S_OK, source.Push(64, 0x22));
  ASSERT_EQ(2u, sink.samples.size());
  EXPECT_EQ(GUID_NULL, sink.sampleTypes[0].majortype) << "no type downstream did not agree to";
  EXPECT_EQ(GUID_NULL, sink.sampleTypes[1].majortype);
  AM_MEDIA_TYPE input{};
  ASSERT_EQ(S_OK, f.In()->ConnectionMediaType(&input));
  EXPECT_EQ(2u, reinterpret_cast<const WAVEFORMATEX*>(input.pbFormat)->nChannels) << "the input took it";
  dshowbase::FreeMediaType(input);
  AM_MEDIA_TYPE output{};
  ASSERT_EQ(S_OK, f.Out()->ConnectionMediaType(&output));
  EXPECT_EQ(own.subtype, output.subtype);
  dshowbase::FreeMediaType(output);
  f.base->Stop();
}

// The application thread copies the connection type while the streaming
// thread changes it with every sample: each copy is one of the two types
// whole.
TEST_F(FormatChange, ConnectionMediaTypeIsNeverHalfChanged) {
  ConnectBoth();
  ASSERT_EQ(S_OK, f.base->Pause());
  const CMediaType types[] = {PcmType(8000, 1), ExtensibleType(48000)};
  std::atomic<bool> done{false};
  std::atomic<int> pushed{0};
  std::thread streaming([&] {
    for (int i = 0; i < 5000; ++i) {
      if (source.Push(16, 0, &types[i % 2]) != S_OK)
        break;
      sink.samples.clear();
      sink.sampleTypes.clear();
      ++pushed;
    }
    done = true;
  });
  int torn = 0, copies = 0;
  while (!done) {
    AM_MEDIA_TYPE copy{};
    if (f.In()->ConnectionMediaType(&copy) != S_OK)
      continue;
    ++copies;
    const DWORD rate = copy.pbFormat ? Rate(copy) : 0;
    if (!((copy.cbFormat == sizeof(WAVEFORMATEX) && rate == 8000) ||
          (copy.cbFormat == sizeof(WAVEFORMATEXTENSIBLE) && rate == 48000)))
      ++torn;
    dshowbase::FreeMediaType(copy);
  }
  streaming.join();
  EXPECT_EQ(5000, pushed.load());
  EXPECT_GT(copies, 0);
  EXPECT_EQ(0, torn) << "of " << copies << " copies";
  f.base->Stop();
}

} // namespace
