// The audio filter's record of the stream format, the ring that keeps the
// last two seconds of processed audio, and the sample tap's extraction of
// the first channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TAudioFormatInfo {
  std::int32_t Size = 0;
  std::int32_t SampleRate = 0;
  std::int32_t Channels = 0;
  std::int32_t BitsPerSample = 0;
  std::int32_t IsFloat = 0; // 0 false, -1 true
  std::int32_t IsAC3 = 0;
  std::int32_t IsDTS = 0;
  bool operator==(const TAudioFormatInfo&) const = default;
};

// Times are stream times in 100-ns units.
class TAudioRing {
public:
  static constexpr std::size_t TapFrames = 8192;

  // Two seconds of the format plus 8,192 frames, zero-filled; no ring for
  // a format without rate, channels or whole bytes per sample.
  void Init(const TAudioFormatInfo& format);
  void Free();
  bool Empty() const { return ring_.empty(); }
  // The next append starts a new pass at time 0.
  void Restart();
  // A sample earlier than the ring's start moves the start back.
  void NoteTime(std::int64_t time);
  void Append(const std::uint8_t* data, std::size_t size);
  // The bytes at a stream time, with BlockAlign × 8,192 bytes readable;
  // null when the time is outside the ring.
  const std::uint8_t* Find(std::int64_t time, std::size_t* available) const;

  std::int64_t StartTime() const { return start_; }
  std::size_t Fill() const { return fill_; }
  std::size_t RingSize() const { return ringSize_; }
  std::size_t RingExtra() const { return ringExtra_; }
  std::size_t BlockAlign() const { return blockAlign_; }

private:
  std::vector<std::uint8_t> ring_;
  std::size_t ringSize_ = 0;
  std::size_t ringExtra_ = 0;
  std::size_t fill_ = 0;
  std::size_t blockAlign_ = 0;
  std::int64_t start_ = 0;
  double timePerByte_ = 0;
};

// The first channel of up to 8,192 frames in the 16-bit range; returns the
// number of entries written to tap (room for 8,192).
std::size_t ExtractFirstChannel(const std::uint8_t* source, std::size_t bytes, bool isFloat, int channels,
                                int bitsPerSample, std::int32_t* tap);
