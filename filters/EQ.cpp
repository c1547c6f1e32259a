/*
 * Provides the sample conversions and a chain of ten second-order filters. Process reads a sample
 * as a float, multiplies it by the preamplification, passes it through the bands in turn and
 * writes it back in its own format. Setters only store values; the coefficients are recomputed
 * inside Process, so they change between buffers and not during one. The filter history persists
 * from call to call, which keeps consecutive buffers seamless.
 */
#include "EQ.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace audio {

std::int32_t SignExtend24(std::uint32_t v) {
  v &= 0xFFFFFF;
  // Flipping the sign bit and subtracting its weight extends the sign: 0xFFFFFF becomes 0x7FFFFF,
  // less 0x800000 is -1, while 0x7FFFFF comes out unchanged.
  return static_cast<std::int32_t>(v ^ 0x800000) - 0x800000;
}

std::int32_t Load24(const std::uint8_t* place) {
  return SignExtend24(place[0] | (place[1] << 8) | (static_cast<std::uint32_t>(place[2]) << 16));
}

// Keeps the low 24 bits, lowest byte first, so a value must be clipped to the 24-bit range
// beforehand.
void Store24(std::int32_t v, std::uint8_t* place) {
  const auto u = static_cast<std::uint32_t>(v);
  place[0] = static_cast<std::uint8_t>(u);
  place[1] = static_cast<std::uint8_t>(u >> 8);
  place[2] = static_cast<std::uint8_t>(u >> 16);
}

std::int64_t Clip8(std::int64_t v) { return std::clamp<std::int64_t>(v, -128, 127); }
std::int64_t Clip16(std::int64_t v) { return std::clamp<std::int64_t>(v, -32768, 32767); }
std::int64_t Clip24(std::int64_t v) { return std::clamp<std::int64_t>(v, -8388608, 8388607); }
std::int64_t Clip32(std::int64_t v) { return std::clamp<std::int64_t>(v, -2147483647, 2147483647); }

float ClipFloat(float v) {
  // Tested first because clamp would let NaN through.
  if (std::isnan(v))
    return 0.0f;
  return std::clamp(v, -1.0f, 1.0f);
}

std::int64_t RoundSafe(double v) {
  if (std::isnan(v))
    return 0;
  // Well inside the 64-bit range and far beyond every sample range.
  return static_cast<std::int64_t>(std::nearbyint(std::clamp(v, -1e15, 1e15)));
}

} // namespace audio

using namespace audio;

namespace {

// Float samples far outside -1..1 (or not numbers) would poison the
// filters' history; they are held to this.
constexpr float FloatLimit = 1000.0f;

float ReadSample(const std::uint8_t* p, bool isFloat, int bits) {
  switch (bits) {
  case 8:
    return (static_cast<int>(*p) - 128) / 128.0f;
  case 16: {
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v / 32768.0f;
  }
  case 24:
    return static_cast<float>(Load24(p) / 8388608.0);
  default:
    if (isFloat) {
      float v;
      std::memcpy(&v, p, 4);
      return std::isnan(v) ? 0.0f : std::clamp(v, -FloatLimit, FloatLimit);
    } else {
      std::int32_t v;
      std::memcpy(&v, p, 4);
      return static_cast<float>(v / 2147483648.0);
    }
  }
}

void WriteSample(std::uint8_t* p, float w, bool isFloat, int bits) {
  switch (bits) {
  case 8:
    *p = static_cast<std::uint8_t>(Clip8(RoundSafe(w * 128.0)) + 128);
    break;
  case 16: {
    // Full scale 1.0 rounds to 32,768, one more than 16 bits hold, and is clipped to 32,767.
    const auto v = static_cast<std::int16_t>(Clip16(RoundSafe(w * 32768.0)));
    std::memcpy(p, &v, 2);
    break;
  }
  case 24:
    Store24(static_cast<std::int32_t>(Clip24(RoundSafe(w * 8388608.0))), p);
    break;
  default:
    if (isFloat) {
      const float v = ClipFloat(w);
      std::memcpy(p, &v, 4);
    } else {
      const auto v = static_cast<std::int32_t>(Clip32(RoundSafe(w * 2147483648.0)));
      std::memcpy(p, &v, 4);
    }
  }
}

} // namespace

TEQ::TEQ() { std::fill(std::begin(width_), std::end(width_), 12.0f); }

float TEQ::GetPreamp() const { return static_cast<float>(40.0 * std::log10(static_cast<double>(preamp_))); }

void TEQ::SetPreamp(float dB) { preamp_ = static_cast<float>(std::pow(10.0, dB / 40.0)); }

void TEQ::SetBand(int index, float dB) {
  gain_[index] = dB;
  // Set after the gain and with release order, so that when Process sees the flag it also sees the
  // new gain.
  gainsDirty_.store(true, std::memory_order_release);
}

void TEQ::ResetHistory() {
  std::memset(x1_, 0, sizeof x1_);
  std::memset(x2_, 0, sizeof x2_);
  std::memset(y1_, 0, sizeof y1_);
  std::memset(y2_, 0, sizeof y2_);
}

void TEQ::ComputeFilters() {
  for (int i = 0; i < Bands; ++i) {
    // A band at or above half the sample rate passes everything.
    const double f = std::nearbyint(2.0 * Frequency[i]) < std::nearbyint(static_cast<double>(sampleRate_))
                         ? Frequency[i]
                         : 0.0;
    // With f at 0 the sine is 0 and the numerator and denominator coefficients become equal, so
    // the band returns its input. At 32,000 Hz this happens to the 16,000 Hz band.
    const double w0 = 2 * std::numbers::pi * f / sampleRate_;
    alpha_[i] = 2 * std::sin(w0) / width_[i];
    b1_[i] = -2 * std::cos(w0);
  }
  ComputeGains();
}

void TEQ::ComputeGains() {
  for (int i = 0; i < Bands; ++i) {
    // The numerator is scaled by a and the denominator by 1 / a, so the gain at the centre
    // frequency is a squared: 12 dB gives a of about 2 and a gain of about 4. At 0 dB both sides
    // are equal and the band changes nothing.
    const double a = std::pow(10.0, gain_[i] / 40.0);
    b0_[i] = 1 + alpha_[i] * a;
    b2_[i] = 1 - alpha_[i] * a;
    invA0_[i] = 1 / (1 + alpha_[i] / a);
    a2_[i] = 1 - alpha_[i] / a;
  }
}

void TEQ::Process(std::uint8_t* data, std::size_t size, bool isFloat, int channels, int bitsPerSample,
                  int sampleRate) {
  if (!Enabled || !data || channels <= 0 || sampleRate <= 0)
    return;
  if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
    return;
  if (isFloat && bitsPerSample != 32)
    isFloat = false;
  // Beyond ten channels only the first ten are filtered.
  const int filtered = std::min(channels, MaxChannels);
  if (filtersDirty_ || sampleRate != sampleRate_ || filtered != channels_) {
    filtersDirty_ = false;
    sampleRate_ = sampleRate;
    channels_ = filtered;
    // Cleared before the gains are read, so a SetBand during the computation raises it again and
    // is picked up by a later call.
    gainsDirty_ = false;
    ComputeFilters();
    // The stored samples belong to the former rate or channel layout and would disturb the new
    // filters.
    ResetHistory();
  }
  // Only gains changed, so the history stays and the sound runs on.
  if (gainsDirty_.exchange(false, std::memory_order_acquire))
    ComputeGains();

  const int bytes = bitsPerSample / 8;
  const std::size_t frameBytes = static_cast<std::size_t>(bytes) * channels;
  // Counts whole frames; bytes of an incomplete last frame stay as they are.
  const std::size_t frames = size / frameBytes;
  const float preamp = preamp_;
  for (int c = 0; c < filtered; ++c) {
    std::uint8_t* p = data + c * bytes;
    for (std::size_t n = 0; n < frames; ++n, p += frameBytes) {
      float s = ReadSample(p, isFloat, bitsPerSample) * preamp;
      for (int j = 0; j < Bands; ++j) {
        // b1_ serves both the input and the output term, as the two coefficients are the same in
        // this kind of filter.
        const float w = static_cast<float>((b0_[j] * s + b1_[j] * x1_[j][c] + b2_[j] * x2_[j][c] -
                                            b1_[j] * y1_[j][c] - a2_[j] * y2_[j][c]) *
                                           invA0_[j]);
        // The older value must be moved before the newer one is overwritten.
        x2_[j][c] = x1_[j][c];
        x1_[j][c] = s;
        y2_[j][c] = y1_[j][c];
        y1_[j][c] = w;
        // This band's output is the next band's input.
        s = w;
      }
      WriteSample(p, s, isFloat, bitsPerSample);
    }
  }
}
