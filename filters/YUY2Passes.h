// The video processor's arithmetic on packed YUY2 frames (Y0 U Y1 V, two
// bytes per pixel): the 180° turn, the 3×3 luma kernels, the brightness,
// contrast and saturation tables, and one frame's whole run through them.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class TYVOSD;

// The processor's settings, shared by address. Whoever changes Brightness,
// Contrast or Saturation sets TablesDirty after the values.
struct TVideoSettings {
  std::atomic<std::int32_t> Brightness{0}; // -100..100
  std::atomic<std::int32_t> Contrast{0};   // -100..100
  std::atomic<std::int32_t> Saturation{0}; // -100..100
  std::atomic<std::uint8_t> Flip{0};       // non-zero: turn by 180°
  std::atomic<std::uint8_t> Kernel{0};     // 0 none, 1..7
  std::atomic<std::uint8_t> FormatKnown{0};
  TYVOSD* OSD = nullptr;
  std::atomic<std::uint8_t> TablesDirty{0};
};

namespace yuy2 {

using Table = std::array<std::uint8_t, 256>;

constexpr int KernelCount = 7;
// Coefficients of kernels 1..7, rows from the top.
extern const std::int32_t Kernels[KernelCount][9];
// The sum of a kernel's coefficients, 1 when it is 0.
std::int32_t KernelDivisor(int kernel);

void BuildTables(std::int32_t brightness, std::int32_t contrast, std::int32_t saturation, Table& luma,
                 Table& chromaU, Table& chromaV);

// Reverses the first 2·W·H − 1 bytes, which turns the picture by 180°.
void TurnInPlace(std::uint8_t* frame, std::int32_t width, std::int32_t height);
void TurnCopy(const std::uint8_t* source, std::uint8_t* target, std::int32_t width, std::int32_t height);

// Kernel 1..7 over the luma into target; outer rows and columns are copied.
void KernelPass(const std::uint8_t* source, std::uint8_t* target, std::int32_t width, std::int32_t height,
                int kernel);

// H rows of W pixels from an unpadded source into rows of targetStride
// bytes, through the tables or unchanged.
void ColourPass(const std::uint8_t* source, std::int32_t width, std::int32_t height, std::uint8_t* target,
                std::size_t targetStride, const Table& luma, const Table& chromaU, const Table& chromaV);
void CopyRows(const std::uint8_t* source, std::int32_t width, std::int32_t height, std::uint8_t* target,
              std::size_t targetStride);

// An unpadded W × H YUY2 frame (BT.601, studio range) as 32-bit RGB
// (B, G, R, 0) in rows of targetStride bytes, the last row first when
// bottomUp. W is even.
void ToRGB32(const std::uint8_t* source, std::int32_t width, std::int32_t height, std::uint8_t* target,
             std::size_t targetStride, bool bottomUp);

// Where a processed frame goes: YUY2 rows of Width pixels, or 32-bit RGB
// rows of Width pixels, bottom-up when BottomUp.
struct TOutputLayout {
  bool RGB32 = false;
  bool BottomUp = false;
  std::int32_t Width = 0;
};

// One frame's run: turn, kernel, colour, pictures. Keeps the tables and
// the work buffers between frames.
class TFrameWork {
public:
  explicit TFrameWork(TVideoSettings& settings) : settings_(settings) {}

  // Processes a W × H input into output rows of outputWidth pixels and
  // returns the output's length. A frame that does not fit either buffer
  // is copied unprocessed (as much as fits). The input is turned in place
  // only when inputWritable.
  std::size_t Process(std::uint8_t* input, std::size_t inputLength, bool inputWritable, std::uint8_t* output,
                      std::size_t outputSize, std::int32_t width, std::int32_t height, std::int32_t outputWidth);
  // The same into any layout. A YUY2 frame is done in a buffer of its own
  // and the pictures are drawn there before it turns into RGB; an RGB frame
  // that does not fit gives 0.
  std::size_t Process(std::uint8_t* input, std::size_t inputLength, bool inputWritable, std::uint8_t* output,
                      std::size_t outputSize, std::int32_t width, std::int32_t height, const TOutputLayout& layout);

  const Table& LumaTable() const { return luma_; }
  const Table& ChromaUTable() const { return chromaU_; }
  const Table& ChromaVTable() const { return chromaV_; }

private:
  TVideoSettings& settings_;
  Table luma_{};
  Table chromaU_{};
  Table chromaV_{};
  std::vector<std::uint8_t> work_;
  std::vector<std::uint8_t> turned_;
  std::vector<std::uint8_t> beforeRGB_;
};

} // namespace yuy2
