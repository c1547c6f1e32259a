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
    for (int i = 0; i < 20000; ++i) {
      if (source.Push(16, 0, &types[i % 2]) != S_OK)
        break;
      sink.samples.clear();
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
  EXPECT_EQ(20000, pushed.load());
  EXPECT_GT(copies, 0);
  EXPECT_EQ(0, torn) << "of " << copies << " copies";
  f.base->Stop();
}

} // namespace
