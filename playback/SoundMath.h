// Scales of the sound settings and small registry and resource decoders.
// Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A track's volume (0 ... 100, already scaled by the main volume) in
// hundredths of a decibel: v × 40 − 4000, 0 silence (−10000).
std::int32_t VolumeToHundredthsDB(std::int32_t volume);
// Balance 0 ... 100 (50 centre): b × 40 − 2000, 0 and 100 pinned to the
// ends −10000 and 10000.
std::int32_t BalanceToHundredthsDB(std::int32_t balance);
// The volume a track plays at: 0 when muted or switched off, else
// track × main div 100.
std::int32_t TrackVolume(std::int32_t track, std::int32_t main, bool silent);
// A mixer control value: percent (clamped to 0 ... 100) × 65535 div 100.
std::uint32_t MixerValue(std::int32_t percent);
// A 16-bit sample times percent div 100, saturated.
std::int16_t ScaleSample(std::int16_t sample, std::int32_t percent);
// An equalizer value (tenths of a decibel, sign inverted) as a gain in dB.
float EqualizerGain(std::int32_t value);

// The merit of a filter registration record: its second little-endian
// 32-bit word; 0 when fewer than 8 bytes were read.
std::uint32_t MeritOfFilterData(const std::uint8_t* data, std::size_t size);
// "\StringFileInfo\LLLLCCCC\CompanyName" from the first entry of a version
// resource's translation table (language, code page); empty when the table
// holds less than one entry.
std::string CompanyNameBlock(const std::uint8_t* translation, std::size_t size);
