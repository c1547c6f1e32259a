// Prints what the colour converter's worker pool gains per frame on Win32
// threads (run it under Wine): for frames from 1920 x 1080 down to 176 x 144,
// a few pairs, the plain and the widest row variants, the time of a frame
// with 2, 4 and 8 workers as a ratio to the time with one worker, beside the
// row converter called on the caller's thread ("direct") and the pool as it
// settles by itself on every processor.
//
//   overlay_pool_bench [rounds]
//
// Each column is taken once per round (default 5), the columns of one line
// in turn, so that load from other work on the machine falls on all of them
// alike. The first table gives the fastest of the rounds' median frames, the
// second the fastest frame of all rounds.

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "PixelFormatConverter.h"
#include "RowConverters.h"

namespace {

struct Size {
  int width, height;
};

struct Pair {
  ColourCode source, destination;
  const char* name;
};

// Bytes per row of plane 0 and per frame.
int Stride(ColourCode code, int width) {
  switch (code) {
    case ColourCode::YUY2: return 2 * width;
    case ColourCode::I420: return width;
    default: return 4 * width;
  }
}
size_t FrameBytes(ColourCode code, const Size& size) {
  const size_t pixels = size_t(size.width) * size.height;
  return code == ColourCode::I420 ? pixels * 3 / 2 : pixels * Stride(code, 1);
}

// Plane pointers as the converter lays them out: Y, V, U.
void Planes(ColourCode code, const Size& size, uint8_t* base, uint8_t* planes[4]) {
  planes[0] = base;
  planes[1] = planes[2] = planes[3] = nullptr;
  if (code == ColourCode::I420) {
    planes[2] = base + size_t(size.width) * size.height;
    planes[1] = planes[2] + size_t(size.width / 2) * (size.height / 2);
  }
}

struct Buffer {
  std::vector<uint8_t> bytes;
  explicit Buffer(size_t size) : bytes(size) {
    std::mt19937 random(static_cast<unsigned>(size));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  }
};

double Now() {
  static const double perSecond = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / perSecond;
}

// Median and fastest frame of a batch.
struct Times {
  double median = 1e9, fastest = 1e9;
};

template <typename Call>
Times TimeBatch(Call&& call) {
  std::vector<double> times;
  const double until = Now() + 0.03;
  while (times.size() < 9 || (Now() < until && times.size() < 2000)) {
    const double start = Now();
    call();
    times.push_back(Now() - start);
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return {times[times.size() / 2], *std::min_element(times.begin(), times.end())};
}

// The process's `count` lowest processors, or 0 when it has fewer.
DWORD_PTR LowestProcessors(DWORD_PTR mask, int count) {
  DWORD_PTR chosen = 0;
  for (; mask && count > 0; mask &= mask - 1, --count) chosen |= mask & (~mask + 1);
  return count == 0 ? chosen : 0;
}

ConversionSetup SetupFor(const Pair& pair, const Size& size) {
  ConversionSetup s;
  s.sourceCode = pair.source;
  s.destinationCode = pair.destination;
  s.rows = s.sourceHeight = s.destinationHeight = size.height;
  s.columns = s.sourceWidth = s.destinationWidth = size.width;
  s.sourceStride = Stride(pair.source, size.width);
  s.destinationStride = Stride(pair.destination, size.width);
  return s;
}

struct Pool {
  Times times;
  uint32_t workers;
};

// A converter built while the process has `processors` processors (0: all),
// past its timing passes, then timed.
Pool TimePool(int processors, PixelFormatConverter::RowVariants variants, PixelFormatConverter::PoolSize size,
              const ConversionSetup& setup, const uint8_t* src, uint8_t* dst) {
  DWORD_PTR process = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
  if (processors > 0) SetProcessAffinityMask(GetCurrentProcess(), LowestProcessors(process, processors));
  PixelFormatConverter converter(variants, size);
  SetProcessAffinityMask(GetCurrentProcess(), process);  // the converter keeps the mask it read
  converter.Configure(setup);
  // Past the timing passes: 11 frames with one worker, 11 with the pool,
  // and, for a pool that may shed workers, a pass for each it sheds.
  const int warmUp = size == PixelFormatConverter::PoolSize::EveryProcessor ? 24 : 80;
  for (int frame = 0; frame < warmUp; ++frame) converter.Convert(src, dst);
  const Times times = TimeBatch([&] { converter.Convert(src, dst); });
  return {times, converter.WorkerCount()};
}

// One line of the tables: per column the best median and the fastest frame
// over the rounds.
struct Line {
  char label[40];
  Times best[6];  // direct, 1, 2, 4, 8 workers, settled pool
  uint32_t fewest = 99, most = 0;  // workers of the settled pool
};
constexpr int kCounts[6] = {0, 1, 2, 4, 8, 0};

void PrintHeader() {
  std::printf("%-32s %9s %7s %7s %7s %7s   %s\n", "frame, pair, rows", "1 (us)", "direct", "2", "4", "8",
              "settled (workers)");
}

void PrintLine(const Line& line, int processors, double Times::*figure) {
  const double one = line.best[1].*figure;
  std::printf("%-32s %9.0f", line.label, one * 1e6);
  for (int c : {0, 2, 3, 4}) {
    if (kCounts[c] > processors)
      std::printf(" %7s", "-");
    else
      std::printf(" %7.2f", line.best[c].*figure / one);
  }
  const double settled = line.best[5].*figure / one;
  if (line.fewest == line.most)
    std::printf("   %.2f (%u)\n", settled, line.most);
  else
    std::printf("   %.2f (%u-%u)\n", settled, line.fewest, line.most);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  DWORD_PTR process = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
  const int processors = std::popcount(static_cast<uint64_t>(process));
  const RowKernels widest = DetectRowKernels();
  std::printf("Worker pool: time per frame with N workers / time with 1 worker, %d rounds\n", rounds);
  std::printf("%d processors; wide: %s; direct: the row converter on the caller's thread, no worker;\n", processors,
              RowKernelsName(widest));
  std::printf("settled: the pool as it settles by itself on every processor\n\n");
  std::printf("Median frame (the fastest median of the rounds)\n");
  PrintHeader();

  const Size sizes[] = {{1920, 1080}, {720, 576}, {320, 240}, {176, 144}};
  const Pair pairs[] = {{ColourCode::YUY2, ColourCode::RGB32, "YUY2 > RGB32"},
                        {ColourCode::I420, ColourCode::RGB32, "I420 > RGB32"},
                        {ColourCode::RGB32, ColourCode::YUY2, "RGB32 > YUY2"},
                        {ColourCode::RGB32, ColourCode::I420, "RGB32 > I420"}};
  using RowVariants = PixelFormatConverter::RowVariants;
  using PoolSize = PixelFormatConverter::PoolSize;
  std::vector<Line> lines;
  for (const Size& size : sizes) {
    for (const Pair& pair : pairs) {
      Buffer src(FrameBytes(pair.source, size)), dst(FrameBytes(pair.destination, size));
      const ConversionSetup setup = SetupFor(pair, size);
      for (RowVariants variants : {RowVariants::PlainOnly, RowVariants::ByProcessor}) {
        const RowKernels kernels = variants == RowVariants::PlainOnly ? RowKernels::Plain : widest;
        const RowConverter convert = ChooseRowConverter(pair.source, pair.destination, kernels);
        uint8_t* sp[4];
        uint8_t* dp[4];
        Planes(pair.source, size, src.bytes.data(), sp);
        Planes(pair.destination, size, dst.bytes.data(), dp);
        Line line;
        std::snprintf(line.label, sizeof line.label, "%dx%d %s %s", size.width, size.height, pair.name,
                      variants == RowVariants::PlainOnly ? "plain" : "wide");
        for (int round = 0; round < rounds; ++round) {
          for (int c = 0; c < 6; ++c) {
            if (kCounts[c] > processors) continue;
            Times times;
            if (c == 0) {
              times = TimeBatch([&] {
                convert(sp, dp, static_cast<uint16_t>(size.width), static_cast<uint16_t>(size.height),
                        setup.sourceStride, setup.destinationStride);
              });
            } else if (c == 5) {
              const Pool pool =
                  TimePool(0, variants, PoolSize::BySliceSize, setup, src.bytes.data(), dst.bytes.data());
              times = pool.times;
              line.fewest = std::min(line.fewest, pool.workers);
              line.most = std::max(line.most, pool.workers);
            } else {
              times = TimePool(kCounts[c], variants, PoolSize::EveryProcessor, setup, src.bytes.data(),
                               dst.bytes.data())
                          .times;
            }
            line.best[c].median = std::min(line.best[c].median, times.median);
            line.best[c].fastest = std::min(line.best[c].fastest, times.fastest);
          }
        }
        PrintLine(line, processors, &Times::median);
        lines.push_back(line);
      }
    }
  }
  std::printf("\nFastest frame of all rounds\n");
  PrintHeader();
  for (const Line& line : lines) PrintLine(line, processors, &Times::fastest);
  return 0;
}
