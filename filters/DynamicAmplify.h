// The audio processor's peak normaliser: per block of 8,192 frames the gain
// that brings the peak to full scale (at most a limit), dropped at once,
// raised slowly after a hold time, ramped across the block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class TDynamicAmplify {
public:
  // In place, size bytes of interleaved samples.
  void Process(std::uint8_t* data, std::size_t size, bool isFloat, int channels, int bitsPerSample,
               int sampleRate);
  std::int32_t GetMaxAmplification() const { return maxAmplification_; }
  void SetMaxAmplification(std::int32_t thousandths) { maxAmplification_ = thousandths; }
  float Gain() const { return gain_; }

  std::atomic<bool> Enabled{false};

  static constexpr std::int32_t HoldTime = 3000;  // ms
  static constexpr std::int32_t RiseRate = 1000;  // thousandths of gain per second
  static constexpr std::int32_t BlockFrames = 8192;

private:
  void ProcessBlock(std::uint8_t* data, std::size_t size, bool isFloat, int channels, int bits, int rate);

  float gain_ = 1.0f;
  std::int64_t holdBytes_ = 0;
  std::int64_t holdCounter_ = 0;
  std::atomic<std::int32_t> maxAmplification_{10000};
};
