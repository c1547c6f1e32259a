// The portable part of the colour converter: configuration, plane layouts,
// borders, slicing, timing and rebalancing. The worker threads themselves
// live in the platform files.

#include <x86intrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "CPUID.h"
#include "ConverterEngine.h"

namespace {

bool Is420(ColourCode code) { return FamilyOf(code) == CodeFamily::Planar420; }
bool IsRgb(ColourCode code) {
  return FamilyOf(code) == CodeFamily::RGB32 || FamilyOf(code) == CodeFamily::RGB24;
}
bool IsPacked(ColourCode code) {
  const CodeFamily f = FamilyOf(code);
  return f == CodeFamily::YUY2 || f == CodeFamily::UYVY || f == CodeFamily::YVYU;
}

}  // namespace

// The pool starts before a frame size is known. Zero as the second argument asks for one pinned
// worker per processor in the mask; Configure later swaps such a pool for a single unpinned
// worker.
PixelFormatConverter::PixelFormatConverter(RowVariants variants, PoolSize pool)
    : engine_(std::make_unique<Engine>()) {
  engine_->variants = variants;
  engine_->poolSize = pool;
  engine_->affinityMask = ProcessAffinityMask();
  StartThreads(engine_->affinityMask, 0);
}

// The workers must stop before engine_ is destroyed, because they read their slices and settings
// from it.
PixelFormatConverter::~PixelFormatConverter() { StopThreads(); }

// Counts the slices of the current pool, so the result can change between frames when Rebalance
// replaces the pool.
uint32_t PixelFormatConverter::WorkerCount() const {
  return static_cast<uint32_t>(engine_->slices.size());
}

bool PixelFormatConverter::DetectCpuFeatures() { return ReadCpuFeatures().SSE2; }

// The order matters: codes, size and interlacedPath feed SliceMultiple, which feeds the worker
// estimate, and SliceRows comes last because it needs the plane offsets and poolWorkers. Calling
// this again restarts the timing from one worker where the frame merits it.
void PixelFormatConverter::Configure(const ConversionSetup& setup) {
  Engine& e = *engine_;
  e.sourceCode = setup.sourceCode;
  e.destinationCode = setup.destinationCode;

  // The comparison is unsigned, so a negative size loses to any non-negative one: -480 becomes
  // 4294966816. It would count only if all three were negative.
  auto smallest = [](int32_t a, int32_t b, int32_t c) {
    return std::min({static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)});
  };
  e.columns = smallest(setup.columns, setup.sourceWidth, setup.destinationWidth);
  // In the YUV formats two neighbouring pixels share chroma, so an odd last column is dropped: 721
  // becomes 720. RGB to RGB keeps it.
  if (!(IsRgb(setup.sourceCode) && IsRgb(setup.destinationCode))) e.columns &= ~1u;
  e.rows = smallest(setup.rows, setup.sourceHeight, setup.destinationHeight);
  if (Is420(setup.sourceCode) || Is420(setup.destinationCode)) e.rows &= ~1u;

  const RowKernels kernels = e.variants == RowVariants::ByProcessor ? DetectRowKernels() : RowKernels::Plain;
  PlaneLayout(e.source, setup.sourceCode, setup.sourceBottomUp != 0, setup.sourceHeight,
              setup.sourceStride, setup.sourceX, setup.sourceY);
  PlaneLayout(e.destination, setup.destinationCode, setup.destinationBottomUp != 0,
              setup.destinationHeight, setup.destinationStride, setup.destinationX, setup.destinationY);
  // Fields matter only when exactly one side is 4:2:0, since then chroma is resampled between rows
  // and must not mix the two fields. In other cases rows are converted in place order and one pass
  // is enough.
  e.interlacedPath = setup.interlaced == 1 && Is420(setup.sourceCode) != Is420(setup.destinationCode);
  e.rowConverter = ChooseRowConverter(setup.sourceCode, setup.destinationCode, kernels);
  const uint32_t processors = static_cast<uint32_t>(std::popcount(e.affinityMask));
  e.poolWorkers = e.poolSize == PoolSize::EveryProcessor
                      ? processors
                      : WorkersForFrame(processors, e.rows, e.columns,
                                        kernels == RowKernels::Plain ? kPlainWorkerPixels : kSimdWorkerPixels,
                                        SliceMultiple());
  SetupBorders(setup);
  SliceRows(true);
}

// Computes byte offsets from the frame base to the first pixel of the picture, one per plane, and
// the signed step between rows. Chroma planes follow the luma plane directly, at half its stride.
void PixelFormatConverter::PlaneLayout(FrameSide& side, ColourCode code, bool bottomUp,
                                       int32_t height, int32_t stride, int32_t x, int32_t y) {
  side.planeCount = 1;
  side.pitch = stride;
  const int32_t halfStride = stride >> 1;
  switch (FamilyOf(code)) {
    case CodeFamily::YUY2:
    case CodeFamily::UYVY:
    case CodeFamily::YVYU:
      side.offsets[0] = y * stride + 2 * (x & ~1);
      break;
    case CodeFamily::Planar420: {
      const int32_t ye = y & ~1, xe = x & ~1;
      // For stride 720, height 480, x = 10 and y = 6, luma starts at 4330 and the first chroma
      // plane at 345600 + 3 * 360 + 5 = 346685. The second lies 240 * 360 bytes later, at 433085.
      // Both coordinates are rounded down to even so that luma and chroma stay aligned.
      const int32_t first = stride * height + halfStride * (ye >> 1) + xe / 2;
      const int32_t second = first + halfStride * static_cast<int32_t>(static_cast<uint32_t>(height) >> 1);
      side.planeCount = 3;
      side.offsets[0] = ye * stride + xe;
      // Plane 1 is always V and plane 2 U: YV12 stores V first, I420 and IYUV U first.
      const bool vFirst = code == ColourCode::YV12;
      side.offsets[1] = vFirst ? first : second;
      side.offsets[2] = vFirst ? second : first;
      break;
    }
    case CodeFamily::Planar422: {
      const int32_t xe = x & ~1;
      side.planeCount = 3;
      side.offsets[0] = y * stride + xe;
      // Chroma has full height here, so y is used unhalved and the second plane follows after
      // height half-strides.
      side.offsets[1] = stride * height + halfStride * y + xe / 2;
      side.offsets[2] = side.offsets[1] + halfStride * height;
      break;
    }
    case CodeFamily::RGB32:
    case CodeFamily::RGB24: {
      const int32_t bytes = FamilyOf(code) == CodeFamily::RGB32 ? 4 : 3;
      if (bottomUp) {
        // The top picture row is the last one in memory, so rows are walked backwards. With height
        // 240, stride 1280 and x = y = 0, the offset is 239 * 1280 = 305920.
        side.pitch = -stride;
        side.offsets[0] = (height - 1 - y) * stride + bytes * x;
      } else {
        side.offsets[0] = y * stride + bytes * x;
      }
      break;
    }
    case CodeFamily::Other:
      break;
  }
}

// Builds the rectangles around the picture and one black row per plane, which FillBorders copies
// for each frame. It runs after the row and column clamping, because borders are needed only if
// the clamped picture does not cover the destination exactly.
void PixelFormatConverter::SetupBorders(const ConversionSetup& setup) {
  Engine& e = *engine_;
  e.borders = setup.borderMode == 1 &&
              !(setup.destinationX == 0 && setup.destinationY == 0 &&
                e.columns == static_cast<uint32_t>(setup.destinationWidth) &&
                e.rows == static_cast<uint32_t>(setup.destinationHeight));
  for (BorderRect& rect : e.borderRects) rect = BorderRect{};
  if (!e.borders) return;

  const ColourCode code = setup.destinationCode;
  const int32_t W = setup.destinationWidth, H = setup.destinationHeight, S = setup.destinationStride;
  const int32_t R = setup.rows, C = setup.columns;
  int32_t x = setup.destinationX, y = setup.destinationY;
  BorderRect& top = e.borderRects[0];
  BorderRect& bottom = e.borderRects[1];
  BorderRect& left = e.borderRects[2];
  BorderRect& right = e.borderRects[3];
  // Sets plane 0 of a rectangle; empty rectangles stay inactive.
  auto set = [](BorderRect& rect, int32_t rows, int32_t byteWidth, int32_t offset) {
    rect.active = rows > 0 && byteWidth > 0;
    rect.rows[0] = rect.active ? rows : 0;
    rect.byteWidth[0] = rect.active ? byteWidth : 0;
    rect.offset[0] = offset;
  };
  // Repeats the unit over the row. Border copies always start at the row's first byte, so each
  // rectangle has to begin on a unit boundary in the frame; packed offsets within a row are even,
  // which suits the two-byte units.
  auto black = [&](int plane, std::initializer_list<uint8_t> unit, size_t bytes) {
    std::vector<uint8_t>& row = e.blackRows[plane];
    row.resize(bytes + unit.size());
    for (size_t i = 0; i < row.size(); ++i) row[i] = unit.begin()[i % unit.size()];
  };

  e.borderPlaneCount = 1;
  e.borderPitch[0] = S;
  if (IsPacked(code)) {
    // Rounding x down to even keeps each border on whole two-pixel groups, which share one U and
    // one V.
    x &= ~1;
    const int32_t b = H - R - y, w = (W - x - C) & ~1;
    set(top, y, 2 * W, 0);
    set(bottom, b, 2 * W, (H - b) * S);
    set(left, R, 2 * x, y * S);
    set(right, R, 2 * w, y * S + 2 * (C + x));
    if (FamilyOf(code) == CodeFamily::UYVY)
      black(0, {128, 16}, 2 * W);
    else
      black(0, {16, 128}, 2 * W);
  } else if (IsRgb(code)) {
    const int32_t B = FamilyOf(code) == CodeFamily::RGB32 ? 4 : 3;
    const int32_t b = H - R - y, w = W - x - C;
    if (setup.destinationBottomUp) {
      // Offsets name the topmost visible row of each rectangle, and the negative pitch moves down
      // the picture from there. A bottom border of 20 rows starts at memory row 19 and ends at row
      // 0.
      e.borderPitch[0] = -S;
      set(top, y, B * W, (H - 1) * S);
      set(bottom, b, B * W, (b - 1) * S);
      set(left, R, B * x, (H - y - 1) * S);
      set(right, R, B * w, (H - y - 1) * S + B * (C + x));
    } else {
      set(top, y, B * W, 0);
      set(bottom, b, B * W, (H - b) * S);
      set(left, R, B * x, y * S);
      set(right, R, B * w, y * S + B * (C + x));
    }
    black(0, {0}, B * W);
  } else if (Is420(code) || FamilyOf(code) == CodeFamily::Planar422) {
    const int v = Is420(code) ? 1 : 0;
    // For 4:2:0 the mask clears the lowest bit, so borders begin on a whole chroma row; for 4:2:2
    // it leaves y unchanged.
    y &= ~((1 << v) - 1);
    x &= ~1;
    const int32_t b = (H - R - y) & ~((1 << v) - 1), w = (W - x - C) & ~1;
    set(top, y, W, 0);
    set(bottom, b, W, (H - b) * S);
    set(left, R, x, y * S);
    set(right, R, w, y * S + x + C);
    // Chroma: rows shifted by v, half the width, offsets from each
    // rectangle's first luma row and column in both chroma planes.
    const int32_t firstRow[4] = {0, H - b, y, y}, firstColumn[4] = {0, 0, 0, x + C};
    // Distance between the two chroma planes: 240 * 360 = 86400 bytes for 4:2:0 with H = 480 and S
    // = 720. Their V and U order is irrelevant here because both are filled with 128.
    const int32_t planeBytes = (H >> v) * (S / 2);
    for (int i = 0; i < 4; ++i) {
      BorderRect& rect = e.borderRects[i];
      const int32_t offset = S * H + (firstRow[i] >> v) * (S / 2) + firstColumn[i] / 2;
      for (int p = 1; p <= 2; ++p) {
        rect.rows[p] = rect.rows[0] >> v;
        rect.byteWidth[p] = rect.byteWidth[0] / 2;
        rect.offset[p] = offset + (p == 2 ? planeBytes : 0);
      }
    }
    e.borderPlaneCount = 3;
    e.borderPitch[1] = e.borderPitch[2] = S / 2;
    black(0, {16}, W);
    black(1, {128}, W / 2);
    black(2, {128}, W / 2);
  } else {
    // A format without a known layout turns borders off, so Convert does not call FillBorders.
    e.borders = false;
  }
}

void PixelFormatConverter::FillBorders(uint8_t* destination) const {
  const Engine& e = *engine_;
  for (int i : {0, 2, 3, 1}) {  // top, left, right, bottom
    const BorderRect& rect = e.borderRects[i];
    if (!rect.active) continue;
    // The cast of r below keeps the product signed. Multiplying uint32_t by a negative int32_t
    // pitch would wrap to a large positive offset in bottom-up images.
    for (int p = 0; p < e.borderPlaneCount; ++p)
      for (uint32_t r = 0; r < rect.rows[p]; ++r)
        std::memcpy(destination + rect.offset[p] + static_cast<ptrdiff_t>(r) * e.borderPitch[p],
                    e.blackRows[p].data(), rect.byteWidth[p]);
  }
}

// Points each slice at this frame's planes, then runs the workers. Without a row converter it
// returns before touching the destination, and the frame is not counted.
void PixelFormatConverter::Convert(const uint8_t* source, uint8_t* destination) {
  Engine& e = *engine_;
  if (!e.rowConverter) return;
  // Borders are written before the workers start, so where a border and the picture overlap, the
  // picture wins.
  if (e.borders) FillBorders(destination);
  for (WorkerSlice& slice : e.slices) {
    for (int p = 0; p < e.source.planeCount; ++p) slice.sourcePlanes[p] = source + slice.sourceOffsets[p];
    for (int p = 0; p < e.destination.planeCount; ++p)
      slice.destinationPlanes[p] = destination + slice.destinationOffsets[p];
  }
  RunWorkers();
  // The counter advances after the workers have run, as they use it to index their samples. Frames
  // 0 to 10 are timed and the step to 11 calls Rebalance. Unless that resets it, the next frame
  // moves it to 12, where it stays.
  if (e.frameCounter < kTimedFrames + 1 && ++e.frameCounter == kTimedFrames) Rebalance();
}

// Converts one worker's share. It writes only to its own slice and destination rows, while the
// engine's shared settings are read, so they must not change during a frame.
void PixelFormatConverter::ConvertSlice(uint32_t worker) {
  Engine& e = *engine_;
  WorkerSlice& slice = e.slices[worker];
  const bool timed = e.frameCounter < kTimedFrames;
  const uint64_t start = timed ? __rdtsc() : 0;
  const uint16_t rows = static_cast<uint16_t>(slice.rowCount);
  const uint16_t columns = static_cast<uint16_t>(e.columns);
  if (e.interlacedPath)
    ConvertFields(slice.sourcePlanes, slice.destinationPlanes, columns, rows, e.source.pitch,
                  e.destination.pitch);
  else
    e.rowConverter(slice.sourcePlanes, slice.destinationPlanes, columns, rows, e.source.pitch,
                   e.destination.pitch);
  if (timed) slice.samples[e.frameCounter] = __rdtsc() - start;
}

// Converts the even and the odd rows in separate passes by doubling the pitches. In 4:2:0, luma
// rows 0 and 2 thus go with chroma row 0, and rows 1 and 3 with chroma row 1.
void PixelFormatConverter::ConvertFields(const uint8_t* const* source, uint8_t* const* destination,
                                         uint16_t columns, uint16_t rows, int32_t sourcePitch,
                                         int32_t destinationPitch) const {
  const Engine& e = *engine_;
  const uint16_t fieldRows = rows >> 1;
  e.rowConverter(source, destination, columns, fieldRows, 2 * sourcePitch, 2 * destinationPitch);
  // The second field starts one row down; 4:2:0 chroma one chroma row down.
  const uint8_t* src[4] = {};
  uint8_t* dst[4] = {};
  for (int p = 0; p < e.source.planeCount; ++p) src[p] = source[p] + (p == 0 ? sourcePitch : sourcePitch / 2);
  for (int p = 0; p < e.destination.planeCount; ++p)
    dst[p] = destination[p] + (p == 0 ? destinationPitch : destinationPitch / 2);
  e.rowConverter(src, dst, columns, fieldRows, 2 * sourcePitch, 2 * destinationPitch);
}

// An interlaced slice starting at luma row 6 would start at chroma row 3, which belongs to the
// second field; starting at row 8 gives chroma row 4, in the first.
uint32_t PixelFormatConverter::SliceMultiple() const {
  const Engine& e = *engine_;
  // 4:2:0 rows pair up, so slices are even; on the interlaced path they
  // pair up within each field, so slices are multiples of four.
  return e.interlacedPath ? 4 : Is420(e.sourceCode) || Is420(e.destinationCode) ? 2 : 1;
}

// Divides the picture among the current workers. Configure restarts with one worker to get a
// baseline time; Rebalance passes false because it has just started the pool it wants.
void PixelFormatConverter::SliceRows(bool restart) {
  Engine& e = *engine_;
  if (restart) {
    // A pool of one unpinned worker is already what a restart would give.
    if (e.slices.size() != 1 || e.pinnedWorkers) {
      StopThreads();
      StartThreads(e.affinityMask, 1);
    }
    // Timed only where the frame is worth more than one worker.
    e.frameCounter = std::popcount(e.affinityMask) >= 2 && e.poolWorkers >= 2 ? 0 : kTimedFrames + 1;
  }
  const std::vector<uint32_t> counts =
      SliceRowCounts(e.rows, static_cast<uint32_t>(e.slices.size()), SliceMultiple());
  // Each slice starts where the one above it ends. After a slice of 120 rows at pitch 720, luma
  // advances 86400 bytes and 4:2:0 chroma 60 * 360 = 21600. With a negative pitch the offsets go
  // down.
  auto place = [](const FrameSide& side, ColourCode code, std::vector<WorkerSlice>& slices,
                  int32_t (WorkerSlice::*offsets)[4]) {
    const bool planar = Is420(code) || FamilyOf(code) == CodeFamily::Planar422;
    for (int p = 0; p < side.planeCount; ++p) {
      const int32_t v = p > 0 && Is420(code) ? 1 : 0;
      const int32_t d = p > 0 && planar ? 2 : 1;
      int32_t offset = side.offsets[p];
      for (size_t t = 0; t < slices.size(); ++t) {
        if (t > 0) offset += static_cast<int32_t>(slices[t - 1].rowCount >> v) * (side.pitch / d);
        (slices[t].*offsets)[p] = offset;
      }
    }
  };
  // The row counts have to be stored first, since place adds up those of the preceding slices.
  for (size_t t = 0; t < e.slices.size(); ++t) e.slices[t].rowCount = counts[t];
  place(e.source, e.sourceCode, e.slices, &WorkerSlice::sourceOffsets);
  place(e.destination, e.destinationCode, e.slices, &WorkerSlice::destinationOffsets);
}

// Compares the workers' summed time, not the elapsed time, with the one-worker baseline. Evenly
// shared work keeps the sum near the baseline; contention raises it.
void PixelFormatConverter::Rebalance() {
  Engine& e = *engine_;
  uint64_t total = 0;
  for (const WorkerSlice& slice : e.slices) {
    std::array<uint64_t, kTimedFrames> samples;
    std::copy(std::begin(slice.samples), std::end(slice.samples), samples.begin());
    total += WorkerTime(samples);
  }
  const uint32_t workers = static_cast<uint32_t>(e.slices.size());
  if (workers == 1) {
    // One-worker pass done: time the full pool next, one pinned worker per
    // processor, as many as the frame size is worth.
    e.baseline = total;
    // The new pool must exist before SliceRows, which takes the worker count from the slices.
    // Resetting the counter afterwards starts a second timing pass.
    StopThreads();
    StartThreads(LowestBits(e.affinityMask, e.poolWorkers), 0);
    SliceRows(false);
    e.frameCounter = 0;
  } else if (e.poolSize == PoolSize::BySliceSize && e.baseline != 0 &&
             static_cast<double>(total) / static_cast<double>(e.baseline) > 1.4) {
    // With a baseline of 100, a four-worker total of 150 gives 1.5, above the limit, so three
    // workers take over.
    StopThreads();
    StartThreads(e.affinityMask, workers - 1);
    SliceRows(false);
    // A pool of three or more is timed again and may shrink further. A pool reduced to two or one
    // is kept until the next configuration.
    if (workers - 1 > 2) e.frameCounter = 0;
  }
}
