/*
 * Stores audio by stream time and turns a stretch of it into 16-bit-range values of one channel.
 * Append fills the buffer from the front and, once past ringSize_, starts again at offset 0 with
 * start_ moved on by the length of the finished pass. Find converts a time to an offset from
 * start_, and its result suits ExtractFirstChannel. Until Init has accepted a format, Append and
 * Find do nothing.
 */
#include "AudioRing.h"

#include "EQ.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void TAudioRing::Init(const TAudioFormatInfo& format) {
  Free();
  const int bytes = format.BitsPerSample / 8;
  if (format.SampleRate <= 0 || format.Channels <= 0 || bytes <= 0)
    return;
  blockAlign_ = static_cast<std::size_t>(bytes) * format.Channels;
  // 100-ns units per byte: 48,000 Hz, stereo, 16 bits gives 10,000,000 / 48,000 / 2 / 2, about
  // 52.08.
  timePerByte_ = 10000000.0 / format.SampleRate / format.Channels / bytes;
  ringSize_ = static_cast<std::size_t>(format.SampleRate) * blockAlign_ * 2;
  // Lets a read of TapFrames frames begin at any offset up to ringSize_ and still end inside the
  // vector.
  ringExtra_ = blockAlign_ * TapFrames;
  ring_.assign(ringSize_ + ringExtra_, 0);
}

void TAudioRing::Free() {
  ring_.clear();
  ring_.shrink_to_fit();
  ringSize_ = ringExtra_ = blockAlign_ = 0;
  Restart();
}

void TAudioRing::Restart() {
  fill_ = 0;
  start_ = 0;
}

void TAudioRing::NoteTime(std::int64_t time) {
  if (time < start_)
    start_ = time;
}

void TAudioRing::Append(const std::uint8_t* data, std::size_t size) {
  if (ring_.empty())
    return;
  if (fill_ > ringSize_) {
    start_ += static_cast<std::int64_t>(fill_ * timePerByte_);
    fill_ = 0;
  }
  // A buffer longer than the room left is cut; its time still counts.
  const std::size_t n = std::min(size, ring_.size() - fill_);
  std::memcpy(ring_.data() + fill_, data, n);
  fill_ += size;
}

const std::uint8_t* TAudioRing::Find(std::int64_t time, std::size_t* available) const {
  *available = 0;
  if (ring_.empty())
    return nullptr;
  auto offset = static_cast<std::int64_t>((time - start_) / timePerByte_);
  // Drops to a frame boundary, 1,002 to 1,000 with 4-byte frames, so that extraction starts on the
  // first channel.
  offset -= offset % static_cast<std::int64_t>(blockAlign_);
  // A time before the current pass is looked up towards the ring's end, where older bytes can
  // remain.
  if (offset < 0)
    offset += static_cast<std::int64_t>(ringSize_);
  if (offset < 0 || offset > static_cast<std::int64_t>(ringSize_))
    return nullptr;
  *available = blockAlign_ * TapFrames;
  return ring_.data() + offset;
}

std::size_t ExtractFirstChannel(const std::uint8_t* source, std::size_t bytes, bool isFloat, int channels,
                                int bitsPerSample, std::int32_t* tap) {
  const int b = bitsPerSample / 8;
  if (!source || bytes == 0 || b <= 0 || channels <= 0)
    return 0;
  const std::size_t n = std::min(bytes / b / channels, TAudioRing::TapFrames);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = source + i * channels * b;
    std::int32_t v = 0;
    switch (bitsPerSample) {
    case 8:
      // 8-bit samples are unsigned around 128: 0 becomes -32,768 and 255 becomes 32,512.
      v = (static_cast<int>(*p) - 128) * 256;
      break;
    case 16: {
      std::int16_t s;
      std::memcpy(&s, p, 2);
      v = s;
      break;
    }
    case 24:
      v = audio::Load24(p) / 256;
      break;
    case 32:
      if (isFloat) {
        float f;
        std::memcpy(&f, p, 4);
        v = static_cast<std::int32_t>(std::clamp<std::int64_t>(audio::RoundSafe(f * 32767.0), -32768, 32767));
      } else {
        std::int32_t s;
        std::memcpy(&s, p, 4);
        v = s / 65536;
      }
      break;
    default:
      v = 0;
    }
    tap[i] = v;
  }
  return n;
}
