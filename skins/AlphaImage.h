// Skin pictures: a loaded picture, frames cut from it, and wrappers that
// draw a frame stretched, colour-keyed, tiled or in nine parts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Bitmap32.h"

// The opaque pixels of a rectangle, relative to its top-left corner.
class TPixelRegion {
public:
  TPixelRegion() = default;
  // All pixels in (full) or none; an empty region for a size that is
  // negative or beyond TBitmap32::MaxPixels.
  TPixelRegion(int width, int height, bool full);

  int Width() const { return w_; }
  int Height() const { return h_; }
  bool Contains(int x, int y) const;
  // Flips the pixels of the rectangle that lie inside the region's bounds.
  void XorRect(const classlib::TRect& r);
  // Flips the pixels of another region placed at (x, y).
  void XorRegion(const TPixelRegion& other, int x, int y);
  // Each pixel becomes sx × sy pixels; unchanged when both are 1 or either is 0 or less.
  TPixelRegion Scaled(int sx, int sy) const;
  // The runs of inside pixels, row by row, as one-pixel-high rectangles.
  std::vector<classlib::TRect> Runs() const;

private:
  int w_ = 0;
  int h_ = 0;
  std::vector<std::uint8_t> in_;
};
using TOptRegion = std::optional<TPixelRegion>;

class TAlphaImage {
public:
  virtual ~TAlphaImage() = default;
  virtual std::uint32_t* Scanline(int row) { (void)row; return nullptr; }
  virtual int Width() const { return width_; }
  virtual int Height() const { return height_; }
  virtual bool HasMask() const { return hasMask_; }
  virtual void Draw(const classlib::TRect& dest, TImageCanvas& canvas, const classlib::TRect& src) {
    (void)dest, (void)canvas, (void)src;
  }
  // Nil means no shape (the whole rectangle).
  virtual TOptRegion GetRegion(const classlib::TRect& r) { (void)r; return std::nullopt; }

protected:
  bool hasMask_ = false;
  int width_ = 0;
  int height_ = 0;
};

class TAlphaImageContainer : public TAlphaImage {
public:
  TAlphaImageContainer();
  // Nil leaves the picture unloaded. Raises EInvalidGraphic for a member that
  // is neither a PNG (kept as the 1 × 1 red picture) nor a Windows bitmap.
  void LoadFromStream(classlib::TStream* stream);
  static std::string DetectFormat(classlib::TStream& stream);

  std::uint32_t* Scanline(int row) override { return bitmap_.Scanline(row); }
  void Draw(const classlib::TRect& dest, TImageCanvas& canvas, const classlib::TRect& src) override;
  const TBitmap32& Bitmap() const { return bitmap_; }

private:
  TBitmap32 bitmap_;
};

class TAlphaImageEffect : public TAlphaImage {
public:
  TAlphaImageEffect(TAlphaImage* source, bool ownsSource);
  TAlphaImageEffect(std::unique_ptr<TAlphaImage> source);
  ~TAlphaImageEffect() override;
  TAlphaImageEffect(const TAlphaImageEffect&) = delete;
  TAlphaImageEffect& operator=(const TAlphaImageEffect&) = delete;

  std::uint32_t* Scanline(int row) override { return source_->Scanline(row); }
  bool HasMask() const override { return source_->HasMask() || hasMask_; }
  void Draw(const classlib::TRect& dest, TImageCanvas& canvas, const classlib::TRect& src) override {
    source_->Draw(dest, canvas, src);
  }
  TOptRegion GetRegion(const classlib::TRect& r) override { return source_->GetRegion(r); }
  TAlphaImage& Source() const { return *source_; }

protected:
  TAlphaImage* source_;
  bool ownsSource_;
};

class TAlphaImageRegion : public TAlphaImageEffect {
public:
  TAlphaImageRegion(TAlphaImage& source, const classlib::TRect& frame);
  // Nil for a row or a frame outside the source picture.
  std::uint32_t* Scanline(int row) override;
  void Draw(const classlib::TRect& dest, TImageCanvas& canvas, const classlib::TRect& src) override;
  TOptRegion GetRegion(const classlib::TRect& r) override;
  const classlib::TRect& Frame() const { return frame_; }

private:
  classlib::TRect Shift(const classlib::TRect& r) const;
  classlib::TRect frame_;
};

// Stands for a missing frame: a crossed black box.
class TErrorAlphaImage : public TAlphaImage {
public:
  void Draw(const classlib::TRect& dest, TImageCanvas& canvas, const classlib::TRect& src) override;
};

class TStretchedImage : public TAlphaImageEffect {
public:
  using TAlphaImageEffect::TAlphaImageEffect;
};

class TAlphedImage : public TAlphaImageEffect {
public:
  using TAlphaImageEffect::TAlphaImageEffect;
  void SetKeyColor(classlib::TColor color);
  void Draw(const classlib::TRect& dest, TImageCanvas& canvas, const classlib::TRect& src) override;
  TOptRegion GetRegion(const classlib::TRect& r) override;
  // Destinations of this many pixels or more draw without the key.
  static constexpr std::int64_t KeyedPixelLimit = 10000;

private:
  bool keyEnabled_ = false;
  classlib::TColor key_ = 0;
};

class TTiledImage : public TAlphaImageEffect {
public:
  using TAlphaImageEffect::TAlphaImageEffect;
  void Draw(const classlib::TRect& dest, TImageCanvas& canvas, const classlib::TRect& src) override;
};

class TCenterSplitImage : public TAlphaImageEffect {
public:
  // The centre is clamped into the source.
  TCenterSplitImage(std::unique_ptr<TAlphaImage> source, classlib::TPoint center);
  void Draw(const classlib::TRect& dest, TImageCanvas& canvas, const classlib::TRect& src) override;
  TOptRegion GetRegion(const classlib::TRect& r) override;
  static TPixelRegion ScaleRegion(TPixelRegion region, int sx, int sy);
  classlib::TPoint Center() const { return center_; }

private:
  // Column and row edges of the source and of a destination.
  void Edges(const classlib::TRect& dest, std::int64_t sc[4], std::int64_t sr[4], std::int64_t dc[4],
             std::int64_t dr[4]) const;
  classlib::TPoint center_;
};

void DrawAlphaImage(TAlphaImage& image, TImageCanvas& canvas, const classlib::TRect& dest);

class TImagePack {
public:
  // Takes its frames from source, which it does not own.
  explicit TImagePack(TAlphaImage& source);
  virtual ~TImagePack() = default;

  void Add(std::unique_ptr<TAlphaImage> frame) { frames_.push_back(std::move(frame)); }
  void AddRegion(const classlib::TRect& r);
  void Clear() { frames_.clear(); }
  int Count() const { return static_cast<int>(frames_.size()); }
  // Never nil: the error image for an index out of range.
  TAlphaImage& Frame(int index);
  int FrameWidth() const;
  int FrameHeight() const;
  using TTransform = std::function<std::unique_ptr<TAlphaImage>(void* data, std::unique_ptr<TAlphaImage> frame)>;
  void Transform(const TTransform& function, void* data);
  void SplitByMarkers();
  void Reset();
  TAlphaImage& Source() const { return source_; }

private:
  TErrorAlphaImage error_;
  TAlphaImage& source_;
  std::vector<std::unique_ptr<TAlphaImage>> frames_;
};
