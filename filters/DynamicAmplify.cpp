/*
 * Evens out loudness block by block: measure the peak, choose a gain, then scale the samples along
 * a ramp from the previous gain. gain_ and holdCounter_ live on between blocks and calls, so audio
 * must arrive in playing order. Process filters out unusable formats first, because ProcessBlock
 * divides by the format's values and treats any size other than 8, 16 or 24 bits as 32.
 */
#include "DynamicAmplify.h"

#include "EQ.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace audio;

void TDynamicAmplify::Process(std::uint8_t* data, std::size_t size, bool isFloat, int channels,
                              int bitsPerSample, int sampleRate) {
  if (!Enabled || !data || channels <= 0 || sampleRate <= 0)
    return;
  if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
    return;
  if (isFloat && bitsPerSample != 32)
    isFloat = false;
  // 16-bit stereo gives blocks of 32,768 bytes; the last block of a buffer may be shorter.
  const std::size_t block = static_cast<std::size_t>(BlockFrames) * (bitsPerSample / 8) * channels;
  for (std::size_t at = 0; at < size; at += block)
    ProcessBlock(data + at, std::min(block, size - at), isFloat, channels, bitsPerSample, sampleRate);
}

void TDynamicAmplify::ProcessBlock(std::uint8_t* data, std::size_t size, bool isFloat, int channels, int bits,
                                   int rate) {
  const int b = bits / 8;
  const std::size_t samples = size / b;
  // The hold time in bytes, the unit holdCounter_ counts in: 48,000 Hz, 16-bit stereo gives
  // 576,000.
  holdBytes_ = std::llround(static_cast<double>(rate) * b * channels * HoldTime / 1000.0);
  const float max = maxAmplification_ / 1000.0f;

  std::int64_t peak = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    const std::uint8_t* p = data + i * b;
    std::int64_t v = 0;
    switch (bits) {
    case 8:
      v = static_cast<int>(*p) - 128;
      break;
    case 16: {
      std::int16_t s;
      std::memcpy(&s, p, 2);
      v = s;
      break;
    }
    case 24:
      v = Load24(p);
      break;
    default:
      if (isFloat) {
        float f;
        std::memcpy(&f, p, 4);
        v = RoundSafe(std::fabs(static_cast<double>(f)) * 32767.0);
      } else {
        std::int32_t s;
        std::memcpy(&s, p, 4);
        v = s;
      }
    }
    // 64 bits wide, so that the lowest 32-bit sample can be negated.
    peak = std::max(peak, v < 0 ? -v : v);
  }

  double fullScale = 0;
  switch (bits) {
  case 8: fullScale = 128; break;
  case 16: fullScale = 32768; break;
  case 24: fullScale = 8388608; break;
  default: fullScale = isFloat ? 32768.0 : 2147483648.0;
  }
  // Silence would divide by zero and takes the limit instead. A 16-bit peak of 8,192 gives 32,768
  // / 8,192 = 4.0.
  float target = peak == 0 ? max : static_cast<float>(fullScale / peak);
  target = std::min(target, max);

  const float old = gain_;
  float end;
  if (target < old) {
    holdCounter_ = 0;
    gain_ = target;
    end = target;
  } else if (holdCounter_ <= holdBytes_) {
    holdCounter_ += static_cast<std::int64_t>(size);
    end = old;
  } else {
    // Bytes become seconds here: 8,192 frames at 48,000 Hz last about 0.171 s and add about 0.171
    // to the gain.
    gain_ = static_cast<float>(old + size * (RiseRate / 1000.0) / rate / channels / b);
    if (gain_ > max)
      gain_ = max;
    end = gain_;
  }

  const std::size_t frames = samples / channels;
  if (frames == 0)
    return;
  // The first frame uses the old gain and the next block starts from end, so the gain does not
  // jump between blocks. The step is negative while the gain rises.
  const double step = (static_cast<double>(old) - end) / frames;
  for (std::size_t k = 0; k < frames; ++k) {
    const double factor = old - step * k;
    std::uint8_t* p = data + k * channels * b;
    for (int c = 0; c < channels; ++c, p += b) {
      switch (bits) {
      case 8:
        *p = static_cast<std::uint8_t>(Clip8(static_cast<std::int64_t>(factor * (static_cast<int>(*p) - 128))) + 128);
        break;
      case 16: {
        std::int16_t s;
        std::memcpy(&s, p, 2);
        s = static_cast<std::int16_t>(Clip16(static_cast<std::int64_t>(factor * s)));
        std::memcpy(p, &s, 2);
        break;
      }
      case 24:
        Store24(static_cast<std::int32_t>(Clip24(static_cast<std::int64_t>(factor * Load24(p)))), p);
        break;
      default:
        if (isFloat) {
          float f;
          std::memcpy(&f, p, 4);
          f = static_cast<float>(factor * f);
          std::memcpy(p, &f, 4);
        } else {
          std::int32_t s;
          std::memcpy(&s, p, 4);
          s = static_cast<std::int32_t>(Clip32(static_cast<std::int64_t>(factor * s)));
          std::memcpy(p, &s, 4);
        }
      }
    }
  }
}
