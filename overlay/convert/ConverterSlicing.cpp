// Slicing and timing arithmetic of the converter's worker pool.

#include <algorithm>

#include "ConverterEngine.h"

// The division uses what is left, so rounding losses move to later slices. 486 rows on four
// workers with a multiple of 2 give 120, 122, 122 and 122.
std::vector<uint32_t> SliceRowCounts(uint32_t rows, uint32_t workers, uint32_t multiple) {
  std::vector<uint32_t> counts(workers);
  uint32_t given = 0;
  for (uint32_t t = 0; t < workers; ++t) {
    uint32_t n = rows - given;
    if (t + 1 < workers) {
      n /= workers - t;
      n -= n % multiple;
    }
    counts[t] = n;
    given += n;
  }
  return counts;
}

// Sorting puts interrupted frames last: samples 10, 11, 12 and 60 average to 11, because 60
// exceeds 4 * 12.
uint64_t WorkerTime(std::array<uint64_t, kTimedFrames> samples) {
  std::sort(samples.begin(), samples.end());
  uint64_t sum = samples[0];
  size_t run = 1;
  while (run < samples.size() && samples[run] <= 4 * samples[run - 1]) sum += samples[run++];
  return sum / run;
}

uint32_t WorkersForFrame(uint32_t processors, uint32_t rows, uint32_t columns, uint64_t workerPixels,
                         uint32_t multiple) {
  const uint64_t pixels = uint64_t{rows} * columns;
  if (workerPixels >= pixels) return 1;  // two wake-ups alone cost more than the frame
  const uint32_t most = std::min(processors, rows / std::max(multiple, 1u));
  uint32_t workers = 1;
  uint64_t fastest = pixels;
  for (uint32_t k = 2; k <= most; ++k) {
    // 1920 x 1080 with 131072 pixels per wake-up gives 1084416 for three workers, 1042688 for four
    // and 1070080 for five, so four win.
    const uint64_t time = pixels / k + k * workerPixels;
    if (time < fastest) fastest = time, workers = k;
  }
  return workers;
}

uint32_t LowestBits(uint32_t mask, uint32_t count) {
  uint32_t chosen = 0;
  // The AND with the two's complement isolates the lowest set bit, and mask - 1 clears it.
  for (; mask != 0 && count > 0; mask &= mask - 1, --count) chosen |= mask & (~mask + 1);
  return chosen;
}
