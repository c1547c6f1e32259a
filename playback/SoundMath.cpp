/*
 * Converts sound settings between percentages, decibel scales and mixer values, and decodes two
 * small binary records, by plain functions without shared state.
 */
#include "SoundMath.h"

#include <algorithm>
#include <cstdio>

std::int32_t VolumeToHundredthsDB(std::int32_t volume) {
  volume = std::clamp(volume, 0, 100);
  // 50 gives -2000 and 1 gives -3960; the formula would give -4000 for 0, which is pinned lower.
  return volume == 0 ? -10000 : volume * 40 - 4000;
}

std::int32_t BalanceToHundredthsDB(std::int32_t balance) {
  if (balance <= 0) return -10000;
  if (balance >= 100) return 10000;
  return balance * 40 - 2000;
}

std::int32_t TrackVolume(std::int32_t track, std::int32_t main, bool silent) {
  return silent ? 0 : track * main / 100;
}

std::uint32_t MixerValue(std::int32_t percent) {
  // 50 gives 3276750 / 100 = 32767.
  return static_cast<std::uint32_t>(std::clamp(percent, 0, 100)) * 65535u / 100u;
}

std::int16_t ScaleSample(std::int16_t sample, std::int32_t percent) {
  // Division truncates toward zero: -5 at 50 percent gives -2. 20000 at 200 percent gives 40000,
  // held at 32767.
  const std::int64_t v = static_cast<std::int64_t>(sample) * percent / 100;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

float EqualizerGain(std::int32_t value) { return static_cast<float>(-value) / 10.0f; }

std::uint32_t MeritOfFilterData(const std::uint8_t* data, std::size_t size) {
  if (!data || size <= 7) return 0;
  // Byte 7 is made unsigned first, since shifting it by 24 could overflow an int.
  return data[4] | (data[5] << 8) | (data[6] << 16) | (static_cast<std::uint32_t>(data[7]) << 24);
}

std::string CompanyNameBlock(const std::uint8_t* t, std::size_t size) {
  if (!t || size < 4) return {};
  char block[64];
  // Both words are little-endian, so the bytes 09 04 B0 04 give 040904B0.
  std::snprintf(block, sizeof block, "\\StringFileInfo\\%.2X%.2X%.2X%.2X\\CompanyName", t[1], t[0], t[3], t[2]);
  return block;
}
