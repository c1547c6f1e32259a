// Slicing and timing arithmetic of the converter's worker pool.

#include <algorithm>

#include "ConverterEngine.h"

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

uint64_t WorkerTime(std::array<uint64_t, kTimedFrames> samples) {
  std::sort(samples.begin(), samples.end());
  uint64_t sum = samples[0];
  size_t run = 1;
  while (run < samples.size() && samples[run] <= 4 * samples[run - 1]) sum += samples[run++];
  return sum / run;
}
