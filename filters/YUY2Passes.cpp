/*
 * Carries one frame through its passes: the turn and the kernel each leave a source pointer on
 * their result, the tables or a plain copy move it to the target, and pictures and RGB conversion
 * follow from there. The free functions check no buffer sizes, so TFrameWork::Process compares
 * them before the first pass. Tables and work buffers stay in the object between frames, so one
 * TFrameWork must not process two frames at once.
 */
#include "YUY2Passes.h"

#include "YVImage.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace yuy2 {

const std::int32_t Kernels[KernelCount][9] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1},          {1, 1, 1, 1, 2, 1, 1, 1, 1},
    {1, 2, 1, 2, 4, 2, 1, 2, 1},          {-1, -1, -1, -1, 11, -1, -1, -1, -1},
    {-1, -1, -1, -1, 9, -1, -1, -1, -1},  {0, -1, 0, -1, 3, -1, 0, -1, 0},
    {-1, -1, -1, -1, 8, -1, -1, -1, -1},
};

// Kernel numbers start at 1, hence the index minus 1; 0 would read before the table. The sums for
// kernels 1 to 7 are 9, 10, 16, 3, 1, -1 and 0, and the last becomes 1 because KernelPass divides
// by the result.
std::int32_t KernelDivisor(int kernel) {
  std::int32_t sum = 0;
  for (std::int32_t c : Kernels[kernel - 1])
    sum += c;
  return sum == 0 ? 1 : sum;
}

namespace {

std::uint8_t ClampByte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

} // namespace

void BuildTables(std::int32_t brightness, std::int32_t contrast, std::int32_t saturation, Table& luma,
                 Table& chromaU, Table& chromaV) {
  for (std::int32_t i = 0; i < 256; ++i) {
    // Contrast stretches around 128, which it leaves in place; brightness is added after the
    // division, so contrast does not scale it. With brightness 20 and contrast 30, luma 100 gives
    // (13000 - 3840) / 100 = 91, then 111.
    luma[i] = ClampByte((i * (contrast + 100) - contrast * 128) / 100 + brightness);
    chromaU[i] = chromaV[i] = ClampByte((i * (saturation + 100) - saturation * 128) / 100);
  }
}

void TurnInPlace(std::uint8_t* frame, std::int32_t width, std::int32_t height) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (pixels == 0)
    return;
  // The range ends before the last byte so that luma stays at even offsets: Y0 U Y1 V becomes Y1 U
  // Y0 V. Reversing all the bytes would put V first.
  std::reverse(frame, frame + 2 * pixels - 1);
}

void TurnCopy(const std::uint8_t* source, std::uint8_t* target, std::int32_t width, std::int32_t height) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (pixels == 0)
    return;
  std::reverse_copy(source, source + 2 * pixels - 1, target);
  target[2 * pixels - 1] = source[2 * pixels - 1];
}

// source and target must be separate buffers, because each sum reads neighbours that an in-place
// run would already have changed.
void KernelPass(const std::uint8_t* source, std::uint8_t* target, std::int32_t width, std::int32_t height,
                int kernel) {
  if (width <= 0 || height <= 0)
    return;
  const std::size_t stride = static_cast<std::size_t>(width) * 2;
  std::memcpy(target, source, stride);
  std::memcpy(target + (height - 1) * stride, source + (height - 1) * stride, stride);
  if (height < 3)
    return;
  for (std::int32_t y = 1; y < height - 1; ++y) {
    const std::size_t row = y * stride;
    std::memcpy(target + row, source + row, 2);
    std::memcpy(target + row + stride - 2, source + row + stride - 2, 2);
  }
  if (width < 3)
    return;
  const std::int32_t* k = Kernels[kernel - 1];
  const std::int32_t divisor = KernelDivisor(kernel);
  for (std::int32_t y = 1; y < height - 1; ++y) {
    const std::uint8_t* above = source + (y - 1) * stride;
    const std::uint8_t* here = above + stride;
    const std::uint8_t* below = here + stride;
    std::uint8_t* out = target + y * stride;
    for (std::int32_t x = 1; x < width - 1; ++x) {
      const std::size_t l = (x - 1) * 2, m = x * 2, r = (x + 1) * 2;
      const std::int32_t sum = k[0] * above[l] + k[1] * above[m] + k[2] * above[r] + k[3] * here[l] +
                               k[4] * here[m] + k[5] * here[r] + k[6] * below[l] + k[7] * below[m] +
                               k[8] * below[r];
      // Kernel 4 on a pixel of 200 among neighbours of 100 gives 2200 - 800 = 1400, divided by 3 =
      // 466, clamped to 255.
      out[m] = ClampByte(sum / divisor);
      out[m + 1] = here[m + 1];
    }
  }
}

void ColourPass(const std::uint8_t* source, std::int32_t width, std::int32_t height, std::uint8_t* target,
                std::size_t targetStride, const Table& luma, const Table& chromaU, const Table& chromaV) {
  const std::size_t sourceStride = static_cast<std::size_t>(width) * 2;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* s = source + y * sourceStride;
    std::uint8_t* t = target + y * targetStride;
    for (std::int32_t pair = 0; pair < width / 2; ++pair, s += 4, t += 4) {
      t[0] = luma[s[0]];
      t[1] = chromaU[s[1]];
      t[2] = luma[s[2]];
      t[3] = chromaV[s[3]];
    }
  }
}

void CopyRows(const std::uint8_t* source, std::int32_t width, std::int32_t height, std::uint8_t* target,
              std::size_t targetStride) {
  const std::size_t sourceStride = static_cast<std::size_t>(width) * 2;
  for (std::int32_t y = 0; y < height; ++y)
    std::memcpy(target + y * targetStride, source + y * sourceStride, sourceStride);
}

namespace {

// BT.601 studio range in 8-bit fixed point: the luma part and the chroma
// parts of each colour, by byte value.
struct TRGBTables {
  std::int32_t y[256], rv[256], gu[256], gv[256], bu[256];
  TRGBTables() {
    for (std::int32_t i = 0; i < 256; ++i) {
      // The 128 rounds the later shift by 8 and sits in the luma part only, so each channel gets
      // it once. Luma 16 gives 128 >> 8 = 0 and luma 235 gives 65390 >> 8 = 255.
      y[i] = 298 * (i - 16) + 128;
      rv[i] = 409 * (i - 128);
      gu[i] = -100 * (i - 128);
      gv[i] = -208 * (i - 128);
      bu[i] = 516 * (i - 128);
    }
  }
};

} // namespace

void ToRGB32(const std::uint8_t* source, std::int32_t width, std::int32_t height, std::uint8_t* target,
             std::size_t targetStride, bool bottomUp) {
  static const TRGBTables t;
  const std::size_t sourceStride = static_cast<std::size_t>(width) * 2;
  for (std::int32_t row = 0; row < height; ++row) {
    const std::uint8_t* s = source + row * sourceStride;
    std::uint8_t* d = target + (bottomUp ? height - 1 - row : row) * targetStride;
    for (std::int32_t pair = 0; pair < width / 2; ++pair, s += 4, d += 8) {
      // Both pixels of a pair share one U and one V. For Y 81, U 90, V 240 the sums for red, green
      // and blue are 65306, 2 and -110, so the pixel comes out as 255, 0, 0.
      const std::int32_t r = t.rv[s[3]], g = t.gu[s[1]] + t.gv[s[3]], b = t.bu[s[1]];
      for (int k = 0; k < 2; ++k) {
        const std::int32_t y = t.y[s[2 * k]];
        d[4 * k] = ClampByte((y + b) >> 8);
        d[4 * k + 1] = ClampByte((y + g) >> 8);
        d[4 * k + 2] = ClampByte((y + r) >> 8);
        d[4 * k + 3] = 0;
      }
    }
  }
}

std::size_t TFrameWork::Process(std::uint8_t* input, std::size_t inputLength, bool inputWritable,
                                std::uint8_t* output, std::size_t outputSize, std::int32_t width,
                                std::int32_t height, std::int32_t outputWidth) {
  return Process(input, inputLength, inputWritable, output, outputSize, width, height,
                 TOutputLayout{false, false, outputWidth});
}

std::size_t TFrameWork::Process(std::uint8_t* input, std::size_t inputLength, bool inputWritable,
                                std::uint8_t* output, std::size_t outputSize, std::int32_t width,
                                std::int32_t height, const TOutputLayout& layout) {
  const std::size_t frameBytes = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 2;
  const std::int32_t outputWidth = layout.Width;
  const std::size_t outputStride = static_cast<std::size_t>(std::max(outputWidth, 0)) * (layout.RGB32 ? 4 : 2);
  const std::size_t outputBytes = outputStride * std::max(height, 0);
  // The passes are given no buffer lengths, so whatever they read or write has to be shown to fit
  // here.
  if (!settings_.FormatKnown || frameBytes == 0 || outputWidth < width || inputLength < frameBytes ||
      outputSize < outputBytes) {
    if (layout.RGB32)
      return 0;
    const std::size_t n = std::min(inputLength, outputSize);
    if (n > 0 && input != output)
      std::memmove(output, input, n);
    return n;
  }

  const std::uint8_t* source = input;
  if (settings_.Flip) {
    if (inputWritable) {
      TurnInPlace(input, width, height);
    } else {
      turned_.resize(frameBytes);
      TurnCopy(input, turned_.data(), width, height);
      source = turned_.data();
    }
  }
  // Read once, so that the range check and the pass see the same number even if another thread
  // changes the setting in between.
  const int kernel = settings_.Kernel;
  if (kernel >= 1 && kernel <= KernelCount) {
    work_.resize(frameBytes);
    KernelPass(source, work_.data(), width, height, kernel);
    source = work_.data();
  }
  // The YUY2 result: the output itself, or a frame of its own before RGB.
  std::uint8_t* target = output;
  std::size_t targetStride = outputStride;
  std::int32_t targetWidth = outputWidth;
  if (layout.RGB32) {
    beforeRGB_.resize(frameBytes);
    target = beforeRGB_.data();
    targetStride = static_cast<std::size_t>(width) * 2;
    targetWidth = width;
  }
  if (settings_.Brightness || settings_.Contrast || settings_.Saturation) {
    // The flag is cleared before the values are read, so a change made during the build sets it
    // again and the next frame rebuilds. Without the flag a new value has no effect on the tables,
    // which start as zeros.
    if (settings_.TablesDirty.exchange(0, std::memory_order_acquire))
      BuildTables(settings_.Brightness, settings_.Contrast, settings_.Saturation, luma_, chromaU_, chromaV_);
    ColourPass(source, width, height, target, targetStride, luma_, chromaU_, chromaV_);
  } else {
    CopyRows(source, width, height, target, targetStride);
  }
  // Drawn after the colour pass, so the pictures keep their own colours. Draw assumes rows without
  // padding, so it gets the full row width of the target; the input width would shift every row of
  // a wider output.
  if (settings_.OSD)
    settings_.OSD->Draw(target, targetWidth, height);
  if (layout.RGB32)
    ToRGB32(target, width, height, output, outputStride, layout.BottomUp);
  return outputBytes;
}

} // namespace yuy2
