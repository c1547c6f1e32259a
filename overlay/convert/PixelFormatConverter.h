#pragma once
// Lumaveil's colour converter: turns one video frame from one of ten pixel
// formats into another, slice by slice on a pool of worker threads.

#include <cstdint>
#include <memory>

// The converter's numbering of the pixel formats; these numbers are what the
// filter stores per pin.
enum class ColourCode : int32_t {
  YUY2 = 1,       // packed 4:2:2, pixel pair Y0 U Y1 V
  YUYV = 2,       // the same as YUY2
  UYVY = 3,       // packed 4:2:2, pixel pair U Y0 V Y1
  YVYU = 4,       // packed 4:2:2, pixel pair Y0 V Y1 U
  YV12 = 5,       // planar 4:2:0: Y, then V, then U
  I420 = 6,       // planar 4:2:0: Y, then U, then V
  IYUV = 7,       // the same as I420
  Planar422 = 8,  // planar 4:2:2: Y, then V, then U; chroma planes have every row
  RGB32 = 9,      // B G R and a byte without colour
  RGB24 = 10,     // B G R
};

struct ConversionSetup {
  ColourCode sourceCode{};
  ColourCode destinationCode{};
  int32_t sourceX = 0, sourceY = 0;
  int32_t destinationX = 0, destinationY = 0;
  int32_t rows = 0, columns = 0;
  int32_t sourceStride = 0;       // bytes per row (of the Y plane for planar formats)
  int32_t destinationStride = 0;
  int32_t sourceHeight = 0, destinationHeight = 0;
  int32_t sourceWidth = 0, destinationWidth = 0;
  uint8_t sourceBottomUp = 0;      // RGB stored bottom row first
  uint8_t destinationBottomUp = 0;
  uint8_t interlaced = 0;
  int32_t borderMode = 0;          // 1: fill the destination outside the area with black
};

// Every per-pixel kernel: converts `rows` rows of `columns` pixels starting at
// the four plane pointers of each side (plane 0 Y or packed/RGB, plane 1 V,
// plane 2 U), stepping plane 0 by its pitch and chroma planes by half of it.
// Pitches are negative for bottom-up RGB.
using RowConverter = void (*)(const uint8_t* const* source, uint8_t* const* destination,
                              uint16_t columns, uint16_t rows, int32_t sourcePitch,
                              int32_t destinationPitch);

class PixelFormatConverter {
public:
  // Which row converters Configure may choose: the widest ones the processor
  // runs (AVX2, SSE2), or always the plain ones (for measuring).
  enum class RowVariants { ByProcessor, PlainOnly };
  // How many workers convert after the one-worker pass: one per processor,
  // but no more than the frame has slices worth waking a worker for, and
  // fewer when the timing says so (BySliceSize); or one per processor, kept
  // for good (for measuring).
  enum class PoolSize { BySliceSize, EveryProcessor };

  explicit PixelFormatConverter(RowVariants variants = RowVariants::ByProcessor,
                                PoolSize pool = PoolSize::BySliceSize);
  ~PixelFormatConverter();
  PixelFormatConverter(const PixelFormatConverter&) = delete;
  PixelFormatConverter& operator=(const PixelFormatConverter&) = delete;

  void Configure(const ConversionSetup& setup);
  // Converts one frame (base addresses of both frames); returns when every
  // worker has finished. Does nothing before a successful Configure.
  void Convert(const uint8_t* source, uint8_t* destination);

  // SSE2 reported by CPUID leaf 1 (EDX bit 26); false without CPUID.
  static bool DetectCpuFeatures();

  uint32_t WorkerCount() const;

private:
  struct Engine;
  struct FrameSide;
  friend struct WorkerThreadStart;

  static void PlaneLayout(FrameSide& side, ColourCode code, bool bottomUp, int32_t height,
                          int32_t stride, int32_t x, int32_t y);
  void SetupBorders(const ConversionSetup& setup);
  void FillBorders(uint8_t* destination) const;

  // Worker pool: one worker per processor, each converting one slice of rows.
  void StartThreads(uint32_t mask, uint32_t count);
  void StopThreads();
  void SliceRows(bool restart);
  uint32_t SliceMultiple() const;
  void RunWorkers();
  uint32_t WorkerThread();
  void ConvertSlice(uint32_t worker);
  void ConvertFields(const uint8_t* const* source, uint8_t* const* destination, uint16_t columns,
                     uint16_t rows, int32_t sourcePitch, int32_t destinationPitch) const;
  void Rebalance();
  static uint32_t ProcessAffinityMask();

  std::unique_ptr<Engine> engine_;
};
