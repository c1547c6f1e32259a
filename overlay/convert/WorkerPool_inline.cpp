// Where there are no Win32 threads, the converter runs its workers' slices
// one after the other on the caller's thread; slicing, timing and
// rebalancing work as with threads.

#include <algorithm>
#include <bit>
#include <thread>

#include "ConverterEngine.h"

uint32_t PixelFormatConverter::ProcessAffinityMask() {
  const unsigned processors = std::max(1u, std::min(32u, std::thread::hardware_concurrency()));
  return processors == 32 ? 0xFFFFFFFFu : (1u << processors) - 1;
}

void PixelFormatConverter::StartThreads(uint32_t mask, uint32_t count) {
  engine_->pinnedWorkers = count == 0;
  if (count == 0) count = static_cast<uint32_t>(std::popcount(mask == 0 ? ProcessAffinityMask() : mask));
  engine_->slices.assign(std::max(count, 1u), WorkerSlice{});
}

void PixelFormatConverter::StopThreads() {
  engine_->slices.clear();
}

void PixelFormatConverter::RunWorkers() {
  for (uint32_t i = 0; i < engine_->slices.size(); ++i) ConvertSlice(i);
}
