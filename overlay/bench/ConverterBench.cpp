// Prints how long the colour converter takes for 1920 x 1080 frames: the row
// converters on one core (plain, SSE2, SSSE3 and AVX2), the memory floor (a copy of
// as many bytes as the conversion reads and writes), the converter's worker
// pool with one worker and with all workers, and, where libyuv is linked in,
// libyuv's matching conversion on one core in the same run with the ratio of
// our widest variant to libyuv's fastest path.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "PixelFormatConverter.h"
#include "RowConverters.h"
#include "Sse2Rows.h"

#ifdef HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Format {
  const char* name;
  ColourCode code;
  int stride;       // bytes per row (of the Y plane)
  size_t size;      // bytes per frame
};

Format FormatOf(ColourCode code) {
  switch (code) {
    case ColourCode::YUY2: return {"YUY2", code, 2 * kWidth, size_t{2} * kWidth * kHeight};
    case ColourCode::UYVY: return {"UYVY", code, 2 * kWidth, size_t{2} * kWidth * kHeight};
    case ColourCode::YV12: return {"YV12", code, kWidth, size_t{3} * kWidth * kHeight / 2};
    case ColourCode::I420: return {"I420", code, kWidth, size_t{3} * kWidth * kHeight / 2};
    case ColourCode::RGB24: return {"RGB24", code, 3 * kWidth, size_t{3} * kWidth * kHeight};
    default: return {"RGB32", ColourCode::RGB32, 4 * kWidth, size_t{4} * kWidth * kHeight};
  }
}

// A frame buffer starting on a 64-byte boundary.
struct Buffer {
  std::unique_ptr<uint8_t[]> storage;
  uint8_t* data;
  explicit Buffer(size_t size) : storage(new uint8_t[size + 64]) {
    data = storage.get() + ((64 - (reinterpret_cast<uintptr_t>(storage.get()) & 63)) & 63);
    std::mt19937 random(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(random());
  }
};

// Plane pointers as the converter lays them out: Y, V, U.
void Planes(const Format& f, uint8_t* base, uint8_t* planes[4]) {
  planes[0] = base;
  planes[1] = planes[2] = planes[3] = nullptr;
  if (f.code == ColourCode::YV12 || f.code == ColourCode::I420) {
    uint8_t* first = base + size_t{kWidth} * kHeight;
    uint8_t* second = first + size_t{kWidth / 2} * (kHeight / 2);
    planes[1] = f.code == ColourCode::YV12 ? first : second;
    planes[2] = f.code == ColourCode::YV12 ? second : first;
  }
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Fastest time of one call in milliseconds, over at least 7 calls and 0.3 s:
// on a machine shared with other work the fastest run is the steadiest figure.
double FastestMs(const std::function<void()>& call) {
  call();  // warm up
  double fastest = 1e9;
  const double until = Seconds() + 0.3;
  for (int runs = 0; runs < 7 || Seconds() < until; ++runs) {
    const double start = Seconds();
    call();
    fastest = std::min(fastest, (Seconds() - start) * 1000);
  }
  return fastest;
}

// Fastest time of each call in milliseconds, the calls taken in turn for at
// least 15 rounds and 1 s, so that a change of load on the shared machine
// falls on all of them alike.
std::vector<double> FastestOfEachMs(const std::vector<std::function<void()>>& calls) {
  std::vector<double> fastest(calls.size(), 1e9);
  for (const auto& call : calls) call();  // warm up
  const double until = Seconds() + 1.0;
  for (int round = 0; round < 15 || Seconds() < until; ++round)
    for (size_t i = 0; i < calls.size(); ++i) {
      const double start = Seconds();
      calls[i]();
      fastest[i] = std::min(fastest[i], (Seconds() - start) * 1000);
    }
  return fastest;
}

#ifndef HAVE_LIBYUV
double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

ConversionSetup SetupFor(const Format& s, const Format& d) {
  ConversionSetup setup;
  setup.sourceCode = s.code;
  setup.destinationCode = d.code;
  setup.rows = setup.sourceHeight = setup.destinationHeight = kHeight;
  setup.columns = setup.sourceWidth = setup.destinationWidth = kWidth;
  setup.sourceStride = s.stride;
  setup.destinationStride = d.stride;
  return setup;
}

struct PoolFigures {
  double oneWorker, allWorkers, settled;
  uint32_t allCount, settledCount;
};

// The pool times 11 frames with one worker after each Configure, then 11
// with one worker per processor, then may shed workers. Frames 2-10 give the
// one-worker time and 13-21 the all-worker time (frames 11 and 22 end with a
// change of pool, frame 12 is the new pool's first); 100 further frames show
// where the pool settles.
PoolFigures MeasurePool(PixelFormatConverter::RowVariants variants, const Format& s, const Format& d,
                        const uint8_t* src, uint8_t* dst) {
  PixelFormatConverter converter(variants);
  std::vector<double> one, all, settled;
  PoolFigures figures{};
  for (int pass = 0; pass < 5; ++pass) {
    converter.Configure(SetupFor(s, d));
    for (int frame = 1; frame <= 22; ++frame) {
      const uint32_t workers = converter.WorkerCount();
      const double start = Seconds();
      converter.Convert(src, dst);
      const double ms = (Seconds() - start) * 1000;
      if (frame >= 2 && frame <= 10) one.push_back(ms);
      if (frame >= 13 && frame <= 21) {
        all.push_back(ms);
        figures.allCount = workers;
      }
    }
  }
  for (int frame = 0; frame < 100; ++frame) {
    const double start = Seconds();
    converter.Convert(src, dst);
    if (frame >= 80) settled.push_back((Seconds() - start) * 1000);
  }
  figures.oneWorker = Median(one);
  figures.allWorkers = Median(all);
  figures.settled = Median(settled);
  figures.settledCount = converter.WorkerCount();
  return figures;
}
#endif

#ifdef HAVE_LIBYUV
// libyuv's conversion of the same pair on one core; its ARGB is bytes B G R A.
std::function<void()> Libyuv(const Format& s, const Format& d, uint8_t* src, uint8_t* dst) {
  uint8_t* sp[4];
  uint8_t* dp[4];
  Planes(s, src, sp);
  Planes(d, dst, dp);
  const int w = kWidth, h = kHeight, c = kWidth / 2;
  if (d.code == ColourCode::RGB32) {
    switch (s.code) {
      case ColourCode::YUY2: return [=] { libyuv::YUY2ToARGB(src, s.stride, dst, d.stride, w, h); };
      case ColourCode::UYVY: return [=] { libyuv::UYVYToARGB(src, s.stride, dst, d.stride, w, h); };
      case ColourCode::RGB24: return [=] { libyuv::RGB24ToARGB(src, s.stride, dst, d.stride, w, h); };
      default: return [=] { libyuv::I420ToARGB(sp[0], w, sp[2], c, sp[1], c, dst, d.stride, w, h); };
    }
  }
  switch (d.code) {
    case ColourCode::YUY2: return [=] { libyuv::ARGBToYUY2(src, s.stride, dst, d.stride, w, h); };
    case ColourCode::UYVY: return [=] { libyuv::ARGBToUYVY(src, s.stride, dst, d.stride, w, h); };
    case ColourCode::RGB24: return [=] { libyuv::ARGBToRGB24(src, s.stride, dst, d.stride, w, h); };
    default: return [=] { libyuv::ARGBToI420(src, s.stride, dp[0], w, dp[2], c, dp[1], c, w, h); };
  }
}
#endif

}  // namespace

int main() {
#if defined(__SANITIZE_ADDRESS__)
  std::printf("warning: built with sanitizers; these figures say little\n");
#endif
  std::printf("1920 x 1080 frames, milliseconds per frame (one core: fastest run; pool: median frame)\n");
  const RowKernels widest = DetectRowKernels();
  std::printf("SSE2 reported by the processor: %s; AVX2 usable: %s\n\n",
              PixelFormatConverter::DetectCpuFeatures() ? "yes" : "no", widest == RowKernels::Avx2 ? "yes" : "no");
  // "wide": the widest variant this processor runs (AVX2, else SSSE3, else SSE2).
#ifdef HAVE_LIBYUV
  std::printf("%-16s %8s %8s %8s %8s %8s   %-20s   %-8s %-8s\n", "", "", "", "", "", "", "libyuv, limited to",
              "wide /", "wide /");
  std::printf("%-16s %8s %8s %8s %8s %8s   %6s %6s %6s   %-8s %-8s\n", "conversion", "plain", "SSE2", "SSSE3", "wide",
              "floor", "all", "SSSE3", "SSE2", "libyuv", "floor");
#else
  std::printf("%-16s %8s %8s %8s %8s %8s   %-22s %-22s %-22s\n", "conversion", "plain", "SSE2", "SSSE3", "wide",
              "floor", "pool plain 1 / all", "pool wide 1 / all", "wide settled (workers)");
#endif
  const Format rgb32 = FormatOf(ColourCode::RGB32);
  for (ColourCode code : {ColourCode::YUY2, ColourCode::UYVY, ColourCode::YV12, ColourCode::I420, ColourCode::RGB24}) {
    const Format other = FormatOf(code);
    for (bool toRgb : {true, false}) {
      const Format& s = toRgb ? other : rgb32;
      const Format& d = toRgb ? rgb32 : other;
      Buffer src(s.size);
      uint8_t* sp[4];
      Planes(s, src.data, sp);
      // Each call writes a frame of its own, so that one call's stores (streaming
      // or not) leave the others' destinations where they were in the caches.
      std::vector<std::unique_ptr<Buffer>> destinations;
      const auto newDestination = [&] { return destinations.emplace_back(std::make_unique<Buffer>(d.size))->data; };
      char name[32];
      std::snprintf(name, sizeof name, "%s > %s", s.name, d.name);
      // Plain alone (it is slow); the vector variants, the memory floor and
      // libyuv in turn.
      const auto rowCall = [&](RowKernels variant) -> std::function<void()> {
        const RowConverter convert = ChooseRowConverter(s.code, d.code, variant);
        std::array<uint8_t*, 4> dp;
        Planes(d, newDestination(), dp.data());
        return [=] {
          convert(const_cast<const uint8_t* const*>(sp), dp.data(), kWidth, kHeight, s.stride, d.stride);
        };
      };
      const double plainMs = FastestMs(rowCall(RowKernels::Plain));
      // The memory floor: reading and writing as many bytes as the conversion
      // does, half of them each way, with streaming stores.
      const size_t copyBytes = (s.size + d.size) / 2;
      Buffer copyFrom(copyBytes), copyTo(copyBytes);
      std::vector<std::function<void()>> calls = {
          rowCall(RowKernels::Sse2), rowCall(std::min(widest, RowKernels::Ssse3)), rowCall(widest),
          [&] { rows::sse2::CopyRow(copyFrom.data, copyTo.data, copyBytes); }};
#ifdef HAVE_LIBYUV
      // libyuv with every instruction set it finds, then limited to SSSE3 and to SSE2.
      const int limits[3] = {-1, libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 | libyuv::kCpuHasSSSE3,
                             libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2};
      for (int limit : limits)
        calls.push_back([limit, call = Libyuv(s, d, src.data, newDestination())] {
          libyuv::MaskCpuFlags(limit);
          call();
        });
#endif
      const std::vector<double> ms = FastestOfEachMs(calls);
      const double rows[4] = {plainMs, ms[0], ms[1], ms[2]};
      const double floorMs = ms[3];
#ifdef HAVE_LIBYUV
      libyuv::MaskCpuFlags(-1);
      const double yuv[3] = {ms[4], ms[5], ms[6]};
      std::printf("%-16s %8.2f %8.2f %8.2f %8.2f %8.2f   %6.2f %6.2f %6.2f   %8.2f %8.2f\n", name, rows[0], rows[1],
                  rows[2], rows[3], floorMs, yuv[0], yuv[1], yuv[2], rows[3] / std::min({yuv[0], yuv[1], yuv[2]}),
                  rows[3] / floorMs);
#else
      const PoolFigures plain = MeasurePool(PixelFormatConverter::RowVariants::PlainOnly, s, d, src.data, newDestination());
      const PoolFigures wide = MeasurePool(PixelFormatConverter::RowVariants::ByProcessor, s, d, src.data, newDestination());
      char a[32], b[32], c[32];
      std::snprintf(a, sizeof a, "%.2f / %.2f (%u)", plain.oneWorker, plain.allWorkers, plain.allCount);
      std::snprintf(b, sizeof b, "%.2f / %.2f (%u)", wide.oneWorker, wide.allWorkers, wide.allCount);
      std::snprintf(c, sizeof c, "%.2f (%u)", wide.settled, wide.settledCount);
      std::printf("%-16s %8.2f %8.2f %8.2f %8.2f %8.2f   %-22s %-22s %-22s\n", name, rows[0], rows[1], rows[2],
                  rows[3], floorMs, a, b, c);
#endif
      std::fflush(stdout);
    }
  }
  return 0;
}
