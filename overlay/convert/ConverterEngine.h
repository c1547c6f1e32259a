#pragma once
// State of one PixelFormatConverter, shared by its portable part and its
// worker pool.

#include <array>
#include <cstdint>
#include <vector>

#include "PixelFormatConverter.h"
#include "RowConverters.h"

// Frames of the first timing pass, after each configuration.
inline constexpr uint32_t kTimedFrames = 11;

struct PixelFormatConverter::FrameSide {
  uint16_t planeCount = 1;
  int32_t pitch = 0;          // negative for bottom-up RGB
  int32_t offsets[4] = {};    // of each plane from the frame base
};

struct BorderRect {
  bool active = false;
  uint32_t rows[3] = {};
  uint32_t byteWidth[3] = {};
  int32_t offset[3] = {};
};

struct WorkerSlice {
  const uint8_t* sourcePlanes[4] = {};
  uint8_t* destinationPlanes[4] = {};
  int32_t sourceOffsets[4] = {};
  int32_t destinationOffsets[4] = {};
  uint32_t rowCount = 0;
  uint64_t samples[kTimedFrames] = {};  // time-stamp ticks per timed frame
};

struct PixelFormatConverter::Engine {
  RowVariants variants = RowVariants::ByProcessor;
  PoolSize poolSize = PoolSize::BySliceSize;

  ColourCode sourceCode{}, destinationCode{};
  uint32_t rows = 0, columns = 0;
  bool interlacedPath = false;
  FrameSide source, destination;
  RowConverter rowConverter = nullptr;

  // Black borders: top, bottom, left, right.
  bool borders = false;
  BorderRect borderRects[4];
  uint16_t borderPlaneCount = 1;
  int32_t borderPitch[3] = {};
  std::vector<uint8_t> blackRows[3];

  // Worker pool. The handles stay empty where workers run on the caller's thread.
  uint32_t affinityMask = 0;
  bool running = false;
  bool pinnedWorkers = false;  // started automatically, one per processor
  std::vector<void*> threadHandles, startEvents, doneEvents;
  std::vector<uint32_t> threadIds;
  std::vector<WorkerSlice> slices;  // one per worker
  uint32_t frameCounter = 0;
  uint64_t baseline = 0;
  uint32_t poolWorkers = 1;  // the pool after the one-worker pass, for this frame size
};

// Rows of each of `workers` slices, in order from the top: each takes its
// share of what is left, rounded down to a multiple of `multiple` (1, 2 or
// 4); the last takes the rest.
std::vector<uint32_t> SliceRowCounts(uint32_t rows, uint32_t workers, uint32_t multiple);

// A worker's time over a timing pass: the mean of its sorted samples up to
// the first one that is more than four times the one before it.
uint64_t WorkerTime(std::array<uint64_t, kTimedFrames> samples);

// What waking a worker and waiting for it costs per frame, in pixels the
// plain or the SIMD row converters convert in the same time (measured under
// Wine, where every event call is a server round trip: 320 x 240 frames lose
// with two workers, plain or SIMD; SIMD frames of 720 x 576 gain little from
// two, 1920 x 1080 gain most with four).
inline constexpr uint64_t kPlainWorkerPixels = 24 * 1024;
inline constexpr uint64_t kSimdWorkerPixels = 128 * 1024;

// Workers for `rows` rows of `columns` pixels (P) on `processors` processors,
// each worker's wake-up costing `workerPixels` (C): one worker converts on
// the caller's thread in P; k >= 2 workers take P / k + k C. The fastest
// count wins, the smaller on a tie; slices need `multiple` rows each.
uint32_t WorkersForFrame(uint32_t processors, uint32_t rows, uint32_t columns, uint64_t workerPixels,
                         uint32_t multiple);

// The lowest `count` set bits of `mask`.
uint32_t LowestBits(uint32_t mask, uint32_t count);
