// Figures of the processors' arithmetic: the equalizer against ten plain
// direct-form-I biquads in doubles, and the YUY2 passes on 1080p frames.
// Build with the "bench" preset for figures that mean something.
#include "EQ.h"
#include "YUY2Passes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Ten peaking filters of width 12 (Q 3) at the equalizer's bands.
struct Biquads {
  double b0[10], b1[10], b2[10], a1[10], a2[10];
  // Each filter keeps its last two inputs and outputs per channel, so the channels can run one
  // after the other without mixing.
  double x1[10][2] = {}, x2[10][2] = {}, y1[10][2] = {}, y2[10][2] = {};
  Biquads(int rate, const float* gains) {
    for (int i = 0; i < 10; ++i) {
      const double w0 = 2 * std::numbers::pi * TEQ::Frequency[i] / rate;
      // Here a is the square root of the linear gain: 12 dB gives 1.995, and 3.98 at the centre
      // frequency. A gain of 0 dB gives a = 1, so b0 is 1, b2 equals a2 and the filter passes its
      // input unchanged. The 6 is twice the Q of 3.
      const double alpha = std::sin(w0) / 6, a = std::pow(10.0, gains[i] / 40), a0 = 1 + alpha / a;
      b0[i] = (1 + alpha * a) / a0;
      b1[i] = -2 * std::cos(w0) / a0;
      b2[i] = (1 - alpha * a) / a0;
      a1[i] = b1[i];
      a2[i] = (1 - alpha / a) / a0;
    }
  }
  double Step(double s, int c) {
    for (int j = 0; j < 10; ++j) {
      const double y = b0[j] * s + b1[j] * x1[j][c] + b2[j] * x2[j][c] - a1[j] * y1[j][c] - a2[j] * y2[j][c];
      // The older value moves first; in the other order it would be lost.
      x2[j][c] = x1[j][c];
      x1[j][c] = s;
      y2[j][c] = y1[j][c];
      y1[j][c] = y;
      // The output of one band is the input of the next, so the ten gains multiply.
      s = y;
    }
    return s;
  }
};

void EqualizerFigures(bool isFloat) {
  constexpr int rate = 44100, channels = 2, frames = rate * 10;
  const float gains[10] = {3, -2, 4, 1, -6, 12, 2, -3, 5, 1};
  std::vector<std::uint8_t> data(static_cast<std::size_t>(frames) * channels * (isFloat ? 4 : 2));
  for (int n = 0; n < frames * channels; ++n) {
    // The two sines together reach at most 0.4, so the cast to 16 bits below cannot overflow.
    const double v = 0.3 * std::sin(n * 0.013) + 0.1 * std::sin(n * 0.37);
    if (isFloat) {
      const float f = static_cast<float>(v);
      std::memcpy(&data[n * 4], &f, 4);
    } else {
      const auto s = static_cast<std::int16_t>(v * 32767);
      std::memcpy(&data[n * 2], &s, 2);
    }
  }
  // The equalizer is handed work, so data keeps the signal for the second run.
  std::vector<std::uint8_t> work = data;

  TEQ eq;
  eq.Enabled = true;
  for (int i = 0; i < 10; ++i)
    eq.SetBand(i, gains[i]);
  auto start = Clock::now();
  eq.Process(work.data(), work.size(), isFloat, channels, isFloat ? 32 : 16, rate);
  // Ten seconds of stereo are 882000 samples, so a run of 8.82 ms would be 10 ns each.
  const double eqNs = Seconds(start) * 1e9 / (static_cast<double>(frames) * channels);

  // The refill and the coefficients come before the clock starts again, so neither counts as
  // filtering time.
  work = data;
  Biquads plain(rate, gains);
  start = Clock::now();
  for (int c = 0; c < channels; ++c)
    for (int n = 0; n < frames; ++n) {
      const std::size_t at = static_cast<std::size_t>(n * channels + c);
      if (isFloat) {
        float f;
        std::memcpy(&f, &work[at * 4], 4);
        f = static_cast<float>(std::clamp(plain.Step(f, c), -1.0, 1.0));
        std::memcpy(&work[at * 4], &f, 4);
      } else {
        std::int16_t s;
        std::memcpy(&s, &work[at * 2], 2);
        const double y = plain.Step(s / 32768.0, c) * 32768;
        // Rounds first and clamps second: 32767.6 becomes 32768, which 16 bits cannot hold, and
        // then 32767.
        s = static_cast<std::int16_t>(std::clamp(std::nearbyint(y), -32768.0, 32767.0));
        std::memcpy(&work[at * 2], &s, 2);
      }
    }
  const double plainNs = Seconds(start) * 1e9 / (static_cast<double>(frames) * channels);
  std::printf("equalizer, %s stereo, ten bands: %.2f ns per sample per channel; plain biquads %.2f ns; ratio %.2f\n",
              isFloat ? "float" : "16-bit", eqNs, plainNs, eqNs / plainNs);
}

void VideoFigures() {
  constexpr int width = 1920, height = 1080, repeats = 20;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height * 2), out(frame.size());
  for (std::size_t i = 0; i < frame.size(); ++i)
    frame[i] = static_cast<std::uint8_t>(i * 31 + i / 4096);
  yuy2::Table luma, u, v;
  yuy2::BuildTables(20, 30, -40, luma, u, v);

  auto start = Clock::now();
  for (int r = 0; r < repeats; ++r)
    yuy2::ColourPass(frame.data(), width, height, out.data(), width * 2, luma, u, v);
  std::printf("colour pass, 1920x1080: %.2f ms per frame\n", Seconds(start) * 1000 / repeats);

  // Kernel 1 divides by 9 and kernel 6 by -1; both run the same loop with all nine products, zeros
  // included.
  for (int kernel : {1, 6}) {
    start = Clock::now();
    for (int r = 0; r < repeats; ++r)
      yuy2::KernelPass(frame.data(), out.data(), width, height, kernel);
    std::printf("kernel %d pass, 1920x1080: %.2f ms per frame\n", kernel, Seconds(start) * 1000 / repeats);
  }
  // Turning twice restores the frame, and repeats is even, so the passes below read the same bytes
  // as those above.
  start = Clock::now();
  for (int r = 0; r < repeats; ++r)
    yuy2::TurnInPlace(frame.data(), width, height);
  std::printf("turn, 1920x1080: %.2f ms per frame\n", Seconds(start) * 1000 / repeats);

  // The RGB output for a renderer that takes no YUY2, beside the colour
  // pass that every processed frame runs.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 4);
  // The first ToRGB32 call also builds its static tables, and this figure includes that, spread
  // over the 20 repeats.
  start = Clock::now();
  for (int r = 0; r < repeats; ++r)
    yuy2::ToRGB32(frame.data(), width, height, rgb.data(), width * 4, true);
  const double rgbMs = Seconds(start) * 1000 / repeats;
  // Timed afresh rather than taken from above, so both halves of the ratio are measured one right
  // after the other.
  start = Clock::now();
  for (int r = 0; r < repeats; ++r)
    yuy2::ColourPass(frame.data(), width, height, out.data(), width * 2, luma, u, v);
  const double colourMs = Seconds(start) * 1000 / repeats;
  std::printf("to RGB32, 1920x1080: %.2f ms per frame; ratio to the colour pass %.2f\n", rgbMs, rgbMs / colourMs);
}

} // namespace

int main() {
  EqualizerFigures(false);
  EqualizerFigures(true);
  VideoFigures();
  return 0;
}
