// Prints how long the colour converter takes for frames of 1920 x 1080,
// 640 x 360 and 320 x 240: the row converters on one core (plain, SSE2,
// SSSE3, AVX2, AVX-512 and AVX-512 with VBMI and VNNI), the memory floor (a copy of as many bytes as the
// conversion reads and writes), the converter's worker pool with one worker
// and with all workers, and, where libyuv is linked in, libyuv's matching
// conversion on one core in the same run, with every instruction set it
// finds and limited to AVX2, SSSE3 and SSE2, and the ratio of the variant
// the converter chooses to libyuv's fastest, each named.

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

struct Size {
  int width, height;
};

struct Format {
  const char* name;
  ColourCode code;
  int stride;       // bytes per row (of the Y plane)
  size_t size;      // bytes per frame
};

Format FormatOf(ColourCode code, Size s) {
  const size_t pixels = size_t{1} * s.width * s.height;
  switch (code) {
    case ColourCode::YUY2: return {"YUY2", code, 2 * s.width, 2 * pixels};
    case ColourCode::UYVY: return {"UYVY", code, 2 * s.width, 2 * pixels};
    case ColourCode::YV12: return {"YV12", code, s.width, 3 * pixels / 2};
    case ColourCode::I420: return {"I420", code, s.width, 3 * pixels / 2};
    case ColourCode::RGB24: return {"RGB24", code, 3 * s.width, 3 * pixels};
    default: return {"RGB32", ColourCode::RGB32, 4 * s.width, 4 * pixels};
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
void Planes(const Format& f, Size s, uint8_t* base, uint8_t* planes[4]) {
  planes[0] = base;
  planes[1] = planes[2] = planes[3] = nullptr;
  if (f.code == ColourCode::YV12 || f.code == ColourCode::I420) {
    uint8_t* first = base + size_t{1} * s.width * s.height;
    uint8_t* second = first + size_t{1} * (s.width / 2) * (s.height / 2);
    planes[1] = f.code == ColourCode::YV12 ? first : second;
    planes[2] = f.code == ColourCode::YV12 ? second : first;
  }
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A measured call: `prepare` runs before each timed batch, untimed; `run`
// converts one frame.
struct Call {
  std::function<void()> prepare, run;
};

// Fastest time of one frame of each call in milliseconds. The calls take
// turns, a batch of `reps` frames each, for at least 15 rounds and 1 s, so
// that a change of load on the shared machine falls on all of them alike.
std::vector<double> FastestOfEachMs(const std::vector<Call>& calls, int reps) {
  std::vector<double> fastest(calls.size(), 1e9);
  for (const Call& call : calls) {  // warm up
    if (call.prepare) call.prepare();
    call.run();
  }
  const double until = Seconds() + 1.0;
  for (int round = 0; round < 15 || Seconds() < until; ++round)
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].prepare) calls[i].prepare();
      const double start = Seconds();
      for (int r = 0; r < reps; ++r) calls[i].run();
      fastest[i] = std::min(fastest[i], (Seconds() - start) * 1000 / reps);
    }
  return fastest;
}

#ifndef HAVE_LIBYUV
double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

ConversionSetup SetupFor(const Format& s, const Format& d, Size size) {
  ConversionSetup setup;
  setup.sourceCode = s.code;
  setup.destinationCode = d.code;
  setup.rows = setup.sourceHeight = setup.destinationHeight = size.height;
  setup.columns = setup.sourceWidth = setup.destinationWidth = size.width;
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
PoolFigures MeasurePool(PixelFormatConverter::RowVariants variants, const Format& s, const Format& d, Size size,
                        const uint8_t* src, uint8_t* dst) {
  PixelFormatConverter converter(variants);
  std::vector<double> one, all, settled;
  PoolFigures figures{};
  for (int pass = 0; pass < 5; ++pass) {
    converter.Configure(SetupFor(s, d, size));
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
std::function<void()> Libyuv(const Format& s, const Format& d, Size size, uint8_t* src, uint8_t* dst) {
  uint8_t* sp[4];
  uint8_t* dp[4];
  Planes(s, size, src, sp);
  Planes(d, size, dst, dp);
  const int w = size.width, h = size.height, c = size.width / 2;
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

// libyuv's instruction-set levels, widest first: the flags it detects, then
// those limited to AVX2, SSSE3 and SSE2. The flags are found once (libyuv's
// detection runs CPUID, which a virtual machine may trap) and set before
// each timed batch.
struct LibyuvLevel {
  const char* name;
  int flags;
};
std::vector<LibyuvLevel> LibyuvLevels() {
  using namespace libyuv;
  const int all = MaskCpuFlags(-1);
  const int avx512 = kCpuHasAVX512BW | kCpuHasAVX512VL | kCpuHasAVX512VNNI | kCpuHasAVX512VBMI |
                     kCpuHasAVX512VBMI2 | kCpuHasAVX512VBITALG | kCpuHasAVX512VPOPCNTDQ;
  std::vector<LibyuvLevel> levels;
  if (all & kCpuHasAVX512BW) levels.push_back({"AVX-512", all});
  if (all & kCpuHasAVX2) levels.push_back({"AVX2", all & ~avx512});
  const int ssse3 = kCpuInitialized | kCpuHasX86 | kCpuHasSSE2 | kCpuHasSSSE3;
  levels.push_back({"SSSE3", all & ssse3});
  levels.push_back({"SSE2", all & (ssse3 & ~kCpuHasSSSE3)});
  return levels;
}
#endif

}  // namespace

int main() {
#if defined(__SANITIZE_ADDRESS__)
  std::printf("warning: built with sanitizers; these figures say little\n");
#endif
  const RowKernels chosen = DetectRowKernels();
  std::printf("Milliseconds per frame (one core: fastest batch; pool: median frame); '-': not run here\n");
  std::printf("SSE2 reported by the processor: %s; widest variant this processor and system run: %s\n",
              PixelFormatConverter::DetectCpuFeatures() ? "yes" : "no", RowKernelsName(chosen));
  std::printf("+VBMI: AVX-512 with VBMI and VNNI\n");
  const RowKernels vectorVariants[] = {RowKernels::Sse2, RowKernels::Ssse3, RowKernels::Avx2, RowKernels::Avx512,
                                       RowKernels::Avx512VbmiVnni};
#ifdef HAVE_LIBYUV
  const std::vector<LibyuvLevel> levels = LibyuvLevels();
  std::printf("libyuv: the fastest of its instruction-set levels here:");
  for (const LibyuvLevel& level : levels) std::printf(" %s", level.name);
  std::printf("\nours: the widest variant; ours / libyuv below 1: ours is faster\n");
#endif
  const Size sizes[] = {{1920, 1080}, {640, 360}, {320, 240}};
  for (const Size size : sizes) {
    // Batches of frames of at least a 1920 x 1080 frame's pixels.
    const int reps = std::max(1, 1920 * 1080 / (size.width * size.height));
    std::printf("\n%d x %d\n", size.width, size.height);
    std::printf("%-14s %7s %7s %7s %7s %7s %7s %7s", "conversion", "plain", "SSE2", "SSSE3", "AVX2", "AVX-512", "+VBMI",
                "floor");
#ifdef HAVE_LIBYUV
    std::printf("   %-20s %-8s %s\n", "libyuv (fastest)", "ours /", "ours /");
    std::printf("%-14s %7s %7s %7s %7s %7s %7s %7s   %-20s %-8s %s\n", "", "", "", "", "", "", "", "", "", "libyuv",
                "floor");
#else
    std::printf("   %-22s %-22s %-22s\n", "pool plain 1 / all", "pool wide 1 / all", "wide settled (workers)");
#endif
    for (ColourCode code :
         {ColourCode::YUY2, ColourCode::UYVY, ColourCode::YV12, ColourCode::I420, ColourCode::RGB24}) {
      const Format rgb32 = FormatOf(ColourCode::RGB32, size), other = FormatOf(code, size);
      for (bool toRgb : {true, false}) {
        const Format& s = toRgb ? other : rgb32;
        const Format& d = toRgb ? rgb32 : other;
        Buffer src(s.size);
        uint8_t* sp[4];
        Planes(s, size, src.data, sp);
        // Each call writes a frame of its own, so that one call's stores (streaming
        // or not) leave the others' destinations where they were in the caches.
        std::vector<std::unique_ptr<Buffer>> destinations;
        const auto newDestination = [&] { return destinations.emplace_back(std::make_unique<Buffer>(d.size))->data; };
        char name[32];
        std::snprintf(name, sizeof name, "%s > %s", s.name, d.name);
        const auto rowCall = [&](RowKernels variant) -> std::function<void()> {
          const RowConverter convert = ChooseRowConverter(s.code, d.code, variant);
          std::array<uint8_t*, 4> dp;
          Planes(d, size, newDestination(), dp.data());
          return [=] {
            convert(const_cast<const uint8_t* const*>(sp), dp.data(), static_cast<uint16_t>(size.width),
                    static_cast<uint16_t>(size.height), s.stride, d.stride);
          };
        };
        // Plain alone (it is slow); the vector variants this processor runs,
        // the memory floor and libyuv's levels in turn.
        const double plainMs = FastestOfEachMs({{nullptr, rowCall(RowKernels::Plain)}}, reps)[0];
        std::vector<Call> calls;
        std::vector<RowKernels> measured;
        for (RowKernels v : vectorVariants)
          if (v <= chosen) {
            calls.push_back({nullptr, rowCall(v)});
            measured.push_back(v);
          }
        // The memory floor: reading and writing as many bytes as the conversion
        // does, half of them each way, with streaming stores.
        const size_t copyBytes = (s.size + d.size) / 2;
        Buffer copyFrom(copyBytes), copyTo(copyBytes);
        calls.push_back({nullptr, [&] { rows::sse2::CopyRow(copyFrom.data, copyTo.data, copyBytes); }});
#ifdef HAVE_LIBYUV
        for (const LibyuvLevel& level : levels)
          calls.push_back({[flags = level.flags] { libyuv::SetCpuFlags(flags); },
                           Libyuv(s, d, size, src.data, newDestination())});
#endif
        const std::vector<double> ms = FastestOfEachMs(calls, reps);
        std::printf("%-14s %7.4f", name, plainMs);
        [[maybe_unused]] double chosenMs = plainMs;
        for (RowKernels v : vectorVariants) {
          const auto at = std::find(measured.begin(), measured.end(), v);
          if (at == measured.end()) {
            std::printf(" %7s", "-");
            continue;
          }
          const double t = ms[at - measured.begin()];
          if (v == chosen) chosenMs = t;
          std::printf(" %7.4f", t);
        }
        const double floorMs = ms[measured.size()];
        std::printf(" %7.4f", floorMs);
#ifdef HAVE_LIBYUV
        libyuv::MaskCpuFlags(-1);
        size_t fastest = 0;
        for (size_t i = 1; i < levels.size(); ++i)
          if (ms[measured.size() + 1 + i] < ms[measured.size() + 1 + fastest]) fastest = i;
        const double yuvMs = ms[measured.size() + 1 + fastest];
        char yuv[32];
        std::snprintf(yuv, sizeof yuv, "%.4f (%s)", yuvMs, levels[fastest].name);
        std::printf("   %-20s %-8.2f %.2f\n", yuv, chosenMs / yuvMs, chosenMs / floorMs);
#else
        using RowVariants = PixelFormatConverter::RowVariants;
        const PoolFigures plain = MeasurePool(RowVariants::PlainOnly, s, d, size, src.data, newDestination());
        const PoolFigures wide = MeasurePool(RowVariants::ByProcessor, s, d, size, src.data, newDestination());
        char a[32], b[32], c[32];
        std::snprintf(a, sizeof a, "%.3f / %.3f (%u)", plain.oneWorker, plain.allWorkers, plain.allCount);
        std::snprintf(b, sizeof b, "%.3f / %.3f (%u)", wide.oneWorker, wide.allWorkers, wide.allCount);
        std::snprintf(c, sizeof c, "%.3f (%u)", wide.settled, wide.settledCount);
        std::printf("   %-22s %-22s %-22s\n", a, b, c);
#endif
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
