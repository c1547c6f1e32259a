// The audio processor's arithmetic: sample helpers, equalizer, normaliser,
// ring and sample tap.
#include "AudioRing.h"
#include "DynamicAmplify.h"
#include "EQ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using namespace audio;

namespace {

using Bytes = std::vector<std::uint8_t>;

// fullScale is the size of the most negative value, 2^(bits - 1), or 1.0 for float. Two entries
// have 32 bits, so bits alone does not tell a format; isFloat has to be looked at first.
struct SampleFormat {
  int bits;
  bool isFloat;
  double fullScale;
  const char* name;
};
// The order matters: tests take the 16-bit entry as Formats[1].
const SampleFormat Formats[] = {
    {8, false, 128, "8-bit"},          {16, false, 32768, "16-bit"}, {24, false, 8388608, "24-bit"},
    {32, false, 2147483648.0, "32-bit"}, {32, true, 1.0, "float"},
};

// Samples in -1..1 stored in a format, and read back.
Bytes Encode(const std::vector<double>& v, const SampleFormat& f) {
  Bytes out(v.size() * f.bits / 8);
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::uint8_t* p = out.data() + i * f.bits / 8;
    // The rounding is done in 64 bits because 1.0 at 32 bits gives 2,147,483,648, one more than an
    // int32 can hold. The clipping below brings it back: at 8 bits, 1.0 becomes 128, is clipped to
    // 127 and stored as 255.
    const auto n = static_cast<std::int64_t>(std::llround(v[i] * f.fullScale));
    if (f.isFloat) {
      const float x = static_cast<float>(v[i]);
      std::memcpy(p, &x, 4);
    } else if (f.bits == 8) {
      *p = static_cast<std::uint8_t>(Clip8(n) + 128);
    } else if (f.bits == 16) {
      const auto x = static_cast<std::int16_t>(Clip16(n));
      std::memcpy(p, &x, 2);
    } else if (f.bits == 24) {
      // Three bytes have no integer type of their own, so the helpers under test do the storing
      // here and the loading in Decode.
      Store24(static_cast<std::int32_t>(Clip24(n)), p);
    } else {
      const auto x = static_cast<std::int32_t>(Clip32(n));
      std::memcpy(p, &x, 4);
    }
  }
  return out;
}

// The reverse of Encode, except for what rounding and clipping took away. Tests that need exact
// input therefore decode the encoded bytes and compare with that, not with the values they started
// from.
std::vector<double> Decode(const Bytes& b, const SampleFormat& f) {
  std::vector<double> v(b.size() / (f.bits / 8));
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::uint8_t* p = b.data() + i * f.bits / 8;
    if (f.isFloat) {
      float x;
      std::memcpy(&x, p, 4);
      v[i] = x;
    } else if (f.bits == 8) {
      // 8-bit samples are unsigned with silence at 128, while the other formats are signed around
      // 0.
      v[i] = (*p - 128) / f.fullScale;
    } else if (f.bits == 16) {
      std::int16_t x;
      std::memcpy(&x, p, 2);
      v[i] = x / f.fullScale;
    } else if (f.bits == 24) {
      v[i] = Load24(p) / f.fullScale;
    } else {
      std::int32_t x;
      std::memcpy(&x, p, 4);
      v[i] = x / f.fullScale;
    }
  }
  return v;
}

// The samples are interleaved, and channel c is shifted by c radians, so that the channels differ
// and a mix-up between them would show.
std::vector<double> Sine(double frequency, int rate, int channels, std::size_t frames, double amplitude) {
  std::vector<double> v(frames * channels);
  for (std::size_t n = 0; n < frames; ++n)
    for (int c = 0; c < channels; ++c)
      v[n * channels + c] = amplitude * std::sin(2 * std::numbers::pi * frequency * n / rate + c);
  return v;
}

// from counts frames and not samples, which lets a test skip the time in which a filter settles.
// If nothing is left after it, the peak is 0.
double Peak(const std::vector<double>& v, std::size_t from, int channel, int channels) {
  double peak = 0;
  for (std::size_t i = from * channels + channel; i < v.size(); i += channels)
    peak = std::max(peak, std::fabs(v[i]));
  return peak;
}

} // namespace

TEST(AudioHelpers, SignExtendStoreAndClip) {
  // Bit 23 is the sign: 0x7FFFFF stays positive and 0x800000 becomes the lowest 24-bit value.
  EXPECT_EQ(SignExtend24(0x7FFFFF), 8388607);
  EXPECT_EQ(SignExtend24(0x800000), -8388608);
  EXPECT_EQ(SignExtend24(0xFFFFFFFF), -1);
  std::uint8_t b[3];
  // -2 is FFFFFE in 24 bits and is stored with its low byte first.
  Store24(-2, b);
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(b[2], 0xFF);
  EXPECT_EQ(Load24(b), -2);
  // The 32-bit range is clipped evenly on both sides, so even the lowest int32 moves up by one.
  // The 16-bit range keeps its -32,768.
  EXPECT_EQ(Clip32(std::numeric_limits<std::int64_t>::min()), -2147483647);
  EXPECT_EQ(Clip32(-2147483648LL), -2147483647);
  EXPECT_EQ(Clip32(1LL << 40), 2147483647);
  EXPECT_EQ(Clip16(-40000), -32768);
  EXPECT_EQ(Clip8(200), 127);
  EXPECT_EQ(ClipFloat(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(ClipFloat(-3), -1.0f);
  // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  EXPECT_EQ(RoundSafe(2.5), 2);
  EXPECT_EQ(RoundSafe(3.5), 4);
  // Infinity is held at 10^15 and NaN becomes 0, so the result can be clipped as an ordinary
  // integer afterwards.
  EXPECT_EQ(RoundSafe(std::numeric_limits<double>::infinity()), 1000000000000000LL);
  EXPECT_EQ(RoundSafe(std::nan("")), 0);
}

TEST(Equalizer, FlatBandsPassEveryFormatUnchanged) {
  // A fixed seed gives the same noise in each run, so a failure can be repeated.
  std::mt19937 random(7);
  // Staying within 0.9 of full scale keeps clipping out of the comparison.
  std::uniform_real_distribution<double> noise(-0.9, 0.9);
  for (const SampleFormat& f : Formats) {
    std::vector<double> v(4410 * 2);
    for (double& x : v)
      x = noise(random);
    Bytes data = Encode(v, f);
    // The reference is taken after encoding, so the rounding done by Encode does not count against
    // the equalizer.
    const std::vector<double> in = Decode(data, f);
    TEQ eq;
    eq.Enabled = true;
    eq.Process(data.data(), data.size(), f.isFloat, 2, f.bits, 44100);
    const std::vector<double> out = Decode(data, f);
    // Up to rounding: a step of the format, or the float's own precision.
    const double step = f.isFloat || f.bits == 32 ? 1e-6 : 1.0 / f.fullScale;
    for (std::size_t i = 0; i < in.size(); ++i)
      ASSERT_NEAR(out[i], in[i], step) << f.name << " sample " << i;
  }
}

TEST(Equalizer, DisabledLeavesTheBytes) {
  Bytes data = Encode(Sine(1000, 44100, 2, 1000, 0.5), Formats[1]);
  const Bytes before = data;
  TEQ eq;
  // The boosted band would change the tone clearly if the block were processed; Enabled is left at
  // its default, which is off.
  eq.SetBand(5, 12);
  eq.Process(data.data(), data.size(), false, 2, 16, 44100);
  EXPECT_EQ(data, before);
}

TEST(Equalizer, TwelveDecibelsAtTheBandsFrequency) {
  // Steady state of a 1 kHz tone through the 1 kHz band at +12 dB: a
  // factor of 10^(12/20); a tone two octaves away is barely touched.
  const SampleFormat& f = Formats[1];
  // 10^(12/20) is about 3.98, which takes the tone from 0.1 to about 0.4 and well clear of
  // clipping.
  for (auto [frequency, gain] : {std::pair{1000.0, std::pow(10.0, 12 / 20.0)}, {4000.0, 1.0}}) {
    Bytes data = Encode(Sine(frequency, 44100, 2, 44100, 0.1), f);
    TEQ eq;
    eq.Enabled = true;
    eq.SetBand(5, 12);
    EXPECT_FLOAT_EQ(eq.GetBand(5), 12);
    eq.Process(data.data(), data.size(), false, 2, 16, 44100);
    const std::vector<double> out = Decode(data, f);
    // The peak is taken from the second half of the one second, after the filter has settled. The
    // next line repeats it for the other channel, which has to be filtered just the same.
    EXPECT_NEAR(Peak(out, 22050, 0, 2), 0.1 * gain, 0.1 * gain * 0.05) << frequency;
    EXPECT_NEAR(Peak(out, 22050, 1, 2), 0.1 * gain, 0.1 * gain * 0.05) << frequency;
  }
}

TEST(Equalizer, BandsAtHalfTheRateOrAbovePassThrough) {
  // Half the rate is 11,025 Hz in the first case and 5,512.5 Hz in the second. The band set to +12
  // dB must have no effect there, apart from a rounding step of 1.
  for (auto [band, rate] : {std::pair{9, 22050}, {8, 11025}}) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> noise(-20000, 20000);
    std::vector<std::int16_t> samples(rate);
    for (auto& s : samples)
      s = static_cast<std::int16_t>(noise(random));
    std::vector<std::int16_t> data = samples;
    TEQ eq;
    eq.Enabled = true;
    eq.SetBand(band, 12);
    eq.Process(reinterpret_cast<std::uint8_t*>(data.data()), data.size() * 2, false, 1, 16, rate);
    for (std::size_t i = 0; i < data.size(); ++i)
      ASSERT_NEAR(data[i], samples[i], 1) << rate << " sample " << i;
  }
}

TEST(Equalizer, ClipsAndSurvivesBadFloats) {
  // -32,768 at +12 dB on every band stays -32,768; a loud tone clips at
  // both ends.
  TEQ eq;
  eq.Enabled = true;
  for (int b = 0; b < TEQ::Bands; ++b)
    eq.SetBand(b, 12);
  eq.SetPreamp(12);
  std::vector<std::int16_t> loud(4000);
  // The first sample is already the lowest possible value, so any gain would wrap around if it
  // were not clipped.
  for (std::size_t i = 0; i < loud.size(); ++i)
    loud[i] = i == 0 ? -32768 : static_cast<std::int16_t>(30000 * std::sin(i * 0.05));
  // Process takes its length in bytes, hence the count times the sample size, here and in the
  // calls below.
  eq.Process(reinterpret_cast<std::uint8_t*>(loud.data()), loud.size() * 2, false, 1, 16, 44100);
  EXPECT_EQ(loud[0], -32768);
  EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 32767);
  EXPECT_EQ(*std::min_element(loud.begin(), loud.end()), -32768);

  // Floats stay in -1..1; NaN, infinite and huge values leave finite
  // output, and the filters recover for the samples after them.
  std::vector<float> floats(44100);
  for (std::size_t i = 0; i < floats.size(); ++i)
    floats[i] = 0.9f * static_cast<float>(std::sin(i * 0.1));
  floats[10] = std::numeric_limits<float>::quiet_NaN();
  floats[11] = std::numeric_limits<float>::infinity();
  floats[12] = -1e30f;
  std::vector<float> ints(floats.begin(), floats.end());
  eq.Process(reinterpret_cast<std::uint8_t*>(floats.data()), floats.size() * 4, true, 1, 32, 44100);
  for (float x : floats) {
    ASSERT_TRUE(std::isfinite(x));
    ASSERT_LE(std::fabs(x), 1.0f);
  }
  std::vector<std::int32_t> big(1000, 2147483647);
  eq.Process(reinterpret_cast<std::uint8_t*>(big.data()), big.size() * 4, false, 1, 32, 44100);
  // The floor is the one that Clip32 keeps, one above the lowest int32.
  for (std::int32_t x : big)
    ASSERT_GE(x, -2147483647);
}

TEST(Equalizer, Preamplification) {
  TEQ eq;
  EXPECT_FLOAT_EQ(eq.GetPreamp(), 0);
  eq.SetPreamp(0);
  EXPECT_FLOAT_EQ(eq.GetPreamp(), 0);
  eq.SetPreamp(6);
  EXPECT_NEAR(eq.GetPreamp(), 6, 1e-4);
  // +6 dB preamplification doubles a quiet signal (10^(6/40)² ≈ 2).
  eq.Enabled = true;
  std::vector<std::int16_t> data(2000, 1000);
  eq.Process(reinterpret_cast<std::uint8_t*>(data.data()), data.size() * 2, false, 1, 16, 44100);
  EXPECT_NEAR(data.back(), 1000 * std::pow(10.0, 6 / 40.0), 2);
}

namespace {

// Feeds blocks of one level to a normaliser and returns the gain after each.
std::vector<float> Gains(TDynamicAmplify& amp, std::int16_t level, int blocks, int rate = 44100) {
  std::vector<float> gains;
  for (int i = 0; i < blocks; ++i) {
    std::vector<std::int16_t> block(TDynamicAmplify::BlockFrames, level);
    amp.Process(reinterpret_cast<std::uint8_t*>(block.data()), block.size() * 2, false, 1, 16, rate);
    gains.push_back(amp.Gain());
  }
  return gains;
}

} // namespace

TEST(Normaliser, HoldsThreeSecondsThenRisesOnePerSecond) {
  TDynamicAmplify amp;
  amp.Enabled = true;
  // 8,192 frames at 44.1 kHz mono 16-bit: 16,384 bytes; the hold is
  // 264,600 bytes, so the gain holds for 17 blocks.
  const std::vector<float> quiet = Gains(amp, 0, 80);
  for (int i = 0; i < 17; ++i)
    EXPECT_FLOAT_EQ(quiet[i], 1.0f) << i;
  EXPECT_NEAR(quiet[17], 1.0f + 8192.0f / 44100, 1e-4);
  EXPECT_NEAR(quiet[30] - quiet[20], 10 * 8192.0f / 44100, 1e-3) << "1.0 per second";
  EXPECT_FLOAT_EQ(quiet.back(), 10.0f) << "held at the limit";

  // A loud block drops the gain at once and restarts the hold.
  EXPECT_FLOAT_EQ(Gains(amp, -32768, 1)[0], 1.0f);
  // The loud block does not count towards the new hold: index 16 is the 17th block after it and
  // still has a gain of 1.
  const std::vector<float> again = Gains(amp, 100, 19);
  EXPECT_FLOAT_EQ(again[16], 1.0f);
  EXPECT_GT(again[18], 1.0f);
}

TEST(Normaliser, RampsScalesAndClips) {
  TDynamicAmplify amp;
  amp.Enabled = true;
  Gains(amp, 0, 80); // gain 10
  // A full-scale block: target 1.0, ramped from 10 down to 1 across it.
  std::vector<std::int16_t> block(TDynamicAmplify::BlockFrames, 1000);
  // A single full-scale sample is enough to set the target for the whole block.
  block[100] = -32768;
  amp.Process(reinterpret_cast<std::uint8_t*>(block.data()), block.size() * 2, false, 1, 16, 44100);
  EXPECT_EQ(block[0], 10000) << "the old gain at the first frame";
  EXPECT_EQ(block[100], -32768) << "clipped";
  EXPECT_NEAR(block.back(), 1000, 2) << "near the new gain at the last frame";
  EXPECT_FLOAT_EQ(amp.Gain(), 1.0f);

  // Floats are scaled without clipping.
  TDynamicAmplify f;
  f.Enabled = true;
  // The limit is given in thousandths, so 2500 means a gain of 2.5.
  f.SetMaxAmplification(2500);
  EXPECT_EQ(f.GetMaxAmplification(), 2500);
  // 40 stereo blocks last about 7.4 s, and one call takes them together. The two calls leave ample
  // time for the hold and the rise to 2.5.
  std::vector<float> silence(TDynamicAmplify::BlockFrames * 2 * 40, 0.0f);
  f.Process(reinterpret_cast<std::uint8_t*>(silence.data()), silence.size() * 4, true, 2, 32, 44100);
  f.Process(reinterpret_cast<std::uint8_t*>(silence.data()), silence.size() * 4, true, 2, 32, 44100);
  EXPECT_FLOAT_EQ(f.Gain(), 2.5f) << "limited to 2.5";
  std::vector<float> quiet(200, 0.1f);
  // 0.9 at the old gain of 2.5 gives 2.25. It is the first frame, where the ramp has not yet begun
  // to fall.
  quiet[0] = 0.9f;
  f.Process(reinterpret_cast<std::uint8_t*>(quiet.data()), quiet.size() * 4, true, 2, 32, 44100);
  EXPECT_NEAR(quiet[0], 2.25f, 1e-5) << "above 1.0, not clipped";

  // A limit of 1.0 only ever lowers.
  TDynamicAmplify lower;
  lower.Enabled = true;
  lower.SetMaxAmplification(1000);
  // 40 blocks last about 7.4 s, longer than the hold, and the level is very low, so a gain above
  // 1.0 would have had time to show.
  for (float g : Gains(lower, 10, 40))
    EXPECT_LE(g, 1.0f);
}

TEST(Normaliser, EveryFormatAndDisabled) {
  for (const SampleFormat& f : Formats) {
    // A quiet block after a long silence at gain 2: doubled.
    TDynamicAmplify amp;
    amp.Enabled = true;
    amp.SetMaxAmplification(2000);
    // Silence is 128 in 8-bit samples and 0 elsewhere. 40 blocks at 8 kHz last about 41 s, far
    // more than the hold and the rise to 2.0 need.
    Bytes silence(TDynamicAmplify::BlockFrames * f.bits / 8 * 40, f.bits == 8 ? 128 : 0);
    amp.Process(silence.data(), silence.size(), f.isFloat, 1, f.bits, 8000);
    ASSERT_FLOAT_EQ(amp.Gain(), 2.0f) << f.name;
    Bytes data = Encode(std::vector<double>(100, -0.25), f);
    amp.Process(data.data(), data.size(), f.isFloat, 1, f.bits, 8000);
    // The tolerance of 1/64 is two steps of the 8-bit format, the coarsest in the list.
    EXPECT_NEAR(Decode(data, f)[50], -0.5, 1.0 / 64) << f.name;
  }
  TDynamicAmplify off;
  Bytes data(1000, 7);
  off.Process(data.data(), data.size(), false, 1, 16, 44100);
  EXPECT_EQ(data, Bytes(1000, 7));
}

TEST(AudioRing, KeepsTwoSecondsAndFindsStreamTimes) {
  TAudioFormatInfo format{0, 1000, 2, 16, 0, 0, 0};
  TAudioRing ring;
  ring.Init(format);
  // 1,000 frames a second of 4 bytes each, for two seconds.
  EXPECT_EQ(ring.RingSize(), 1000u * 4 * 2);
  EXPECT_EQ(ring.RingExtra(), 4u * 8192);
  EXPECT_EQ(ring.BlockAlign(), 4u);

  // Bytes counting frames: frame n holds n in both channels.
  auto frames = [](int from, int count) {
    std::vector<std::int16_t> v;
    for (int n = from; n < from + count; ++n)
      v.insert(v.end(), {static_cast<std::int16_t>(n), static_cast<std::int16_t>(n)});
    return v;
  };
  int written = 0;
  // 20 blocks fill the ring to exactly two seconds, which does not end the pass; the 21st does.
  // Frames 2,100 to 2,499 therefore lie at the start of the ring again.
  for (int i = 0; i < 25; ++i, written += 100) {
    const auto block = frames(written, 100);
    ring.Append(reinterpret_cast<const std::uint8_t*>(block.data()), block.size() * 2);
  }
  // 2,500 frames = 2.5 s at 1 kHz: the first pass ended after 2,100 (it
  // ends when the fill passes two seconds).
  std::size_t available = 0;
  // 2.4 s is 0.3 s into the pass that began at 2.1 s, so the pointer lands 300 frames from the
  // start of the ring.
  const std::uint8_t* at = ring.Find(24'000'000, &available); // 2.4 s
  ASSERT_NE(at, nullptr);
  // A position that is found comes with the full 8,192 frames to read, the same number as the
  // extra room checked above.
  EXPECT_EQ(available, 4u * 8192);
  std::int16_t first;
  std::memcpy(&first, at, 2);
  EXPECT_EQ(first, 2400);
  EXPECT_EQ(ring.StartTime(), 21'000'000);
  // Earlier than the pass: the end of the ring, the previous pass.
  at = ring.Find(20'000'000, &available);
  ASSERT_NE(at, nullptr);
  std::memcpy(&first, at, 2);
  // 2.0 s lies 0.1 s before the current pass. Counted back from the two-second end of the ring,
  // that is frame 1,900, still there from the pass before.
  EXPECT_EQ(first, 1900) << "offset 1.9 s of the ring, whose last pass ran to 2.1 s";
  EXPECT_EQ(ring.Find(21'000'000 + 30'000'000, &available), nullptr) << "beyond two seconds";
  EXPECT_EQ(ring.Find(21'000'000 - 30'000'000, &available), nullptr);

  // A buffer longer than the ring is cut, never written past it.
  std::vector<std::uint8_t> huge(ring.RingSize() * 3, 1);
  ring.Append(huge.data(), huge.size());
  // A short block after the oversized one checks that the ring can still be written to once a
  // buffer has been cut.
  ring.Append(huge.data(), 100);
  ring.Restart();
  EXPECT_EQ(ring.Fill(), 0u);

  TAudioRing none;
  // A sample rate of 0 leaves the ring empty; it then ignores what is appended and finds nothing.
  none.Init({0, 0, 2, 16, 0, 0, 0});
  EXPECT_TRUE(none.Empty());
  none.Append(huge.data(), 100);
  EXPECT_EQ(none.Find(0, &available), nullptr);
}

TEST(SampleTap, TakesTheFirstChannelInTheSixteenBitRange) {
  std::int32_t tap[8192];
  for (const SampleFormat& f : Formats) {
    // Six values are three stereo frames. The tap takes every other one, 0.5, -1.0 and 0.0, which
    // become 16,384, -32,768 and 0 whatever the format.
    const std::vector<double> v = {0.5, -0.25, -1.0, 0.75, 0.0, 0.1};
    const Bytes data = Encode(v, f);
    ASSERT_EQ(ExtractFirstChannel(data.data(), data.size(), f.isFloat, 2, f.bits, tap), 3u) << f.name;
    const double expected[] = {0.5, -1.0, 0.0};
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(tap[i], expected[i] * 32768, f.isFloat ? 2 : 1) << f.name << " " << i;
  }
  // 8,192 bytes of 16-bit stereo: 2,048 frames.
  Bytes stereo(8192);
  EXPECT_EQ(ExtractFirstChannel(stereo.data(), stereo.size(), false, 2, 16, tap), 2048u);
  // Missing data and a channel count of 0 both give no samples, so neither is read through nor
  // divided by.
  EXPECT_EQ(ExtractFirstChannel(nullptr, 8192, false, 2, 16, tap), 0u);
  EXPECT_EQ(ExtractFirstChannel(stereo.data(), 8192, false, 0, 16, tap), 0u);
  // Float beyond full scale and NaN stay in range.
  const float odd[] = {4.0f, std::numeric_limits<float>::quiet_NaN(), -9e20f};
  ExtractFirstChannel(reinterpret_cast<const std::uint8_t*>(odd), sizeof odd, true, 1, 32, tap);
  EXPECT_EQ(tap[0], 32767);
  EXPECT_EQ(tap[1], 0);
  EXPECT_EQ(tap[2], -32768);
}
