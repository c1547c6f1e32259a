// The ten-band equalizer of the audio processor and the sample helpers it
// shares with the normaliser and the sample tap.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace audio {

std::int32_t SignExtend24(std::uint32_t v);
std::int32_t Load24(const std::uint8_t* place);
void Store24(std::int32_t v, std::uint8_t* place);
std::int64_t Clip8(std::int64_t v);
std::int64_t Clip16(std::int64_t v);
std::int64_t Clip24(std::int64_t v);
// The lower bound is -2,147,483,647.
std::int64_t Clip32(std::int64_t v);
float ClipFloat(float v);
// Rounds to the nearest integer, halves to even; NaN gives 0 and values
// beyond the 64-bit range are held at its ends.
std::int64_t RoundSafe(double v);

} // namespace audio

// Ten peaking filters in series, one per band, each with its own history
// per channel. The main thread sets Enabled, the preamplification and the
// gains while the streaming thread processes.
class TEQ {
public:
  static constexpr int Bands = 10;
  static constexpr int MaxChannels = 10;
  static constexpr float Frequency[Bands] = {32, 64, 128, 250, 500, 1000, 2000, 4000, 8000, 16000};

  TEQ();

  // In place, size bytes of interleaved samples.
  void Process(std::uint8_t* data, std::size_t size, bool isFloat, int channels, int bitsPerSample,
               int sampleRate);
  void ResetHistory();
  float GetPreamp() const;
  void SetPreamp(float dB);
  float GetBand(int index) const { return gain_[index]; }
  void SetBand(int index, float dB);

  std::atomic<bool> Enabled{false};

private:
  void ComputeFilters();
  void ComputeGains();

  std::atomic<float> preamp_{1.0f};
  std::atomic<float> gain_[Bands] = {};
  float width_[Bands];
  bool filtersDirty_ = true;
  std::atomic<bool> gainsDirty_{false};
  int channels_ = 0;
  int sampleRate_ = 0;
  double alpha_[Bands] = {}, invA0_[Bands] = {}, a2_[Bands] = {}, b0_[Bands] = {}, b2_[Bands] = {},
         b1_[Bands] = {};
  double x1_[Bands][MaxChannels] = {}, x2_[Bands][MaxChannels] = {}, y1_[Bands][MaxChannels] = {},
         y2_[Bands][MaxChannels] = {};
};
