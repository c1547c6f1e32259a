/*
 * Loads skin pictures, cuts frames from them and draws the frames through wrappers that stack on
 * one another. A draw call passes down the chain of sources, each wrapper adjusting the rectangles
 * or the pixels, until a container copies from its bitmap. Shape queries take the same path and
 * come back as pixel masks, where no value means the whole rectangle. Wrappers take their size
 * from the source when they are built, so a picture has to be loaded before frames are cut from
 * it.
 */
#include "AlphaImage.h"

#include <algorithm>
#include <cstring>

#include "MultiLog.h"

using classlib::TRect;

// ---- TPixelRegion

TPixelRegion::TPixelRegion(int width, int height, bool full) {
  // A refused size leaves a region of 0 x 0, which callers detect by its zero width. The product
  // is taken in 64 bits so that it cannot wrap past the limit.
  if (width <= 0 || height <= 0 || std::int64_t{width} * height > TBitmap32::MaxPixels) return;
  w_ = width;
  h_ = height;
  in_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), full ? 1 : 0);
}

bool TPixelRegion::Contains(int x, int y) const {
  return x >= 0 && y >= 0 && x < w_ && y < h_ && in_[static_cast<std::size_t>(y) * w_ + x];
}

void TPixelRegion::XorRect(const TRect& r) {
  // Clamping to the bounds leaves the loops empty for a rectangle that is inverted or wholly
  // outside.
  const int x0 = std::max(r.Left, 0), x1 = std::min(r.Right, w_);
  const int y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, h_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) in_[static_cast<std::size_t>(y) * w_ + x] ^= 1;
}

void TPixelRegion::XorRegion(const TPixelRegion& o, int x, int y) {
  for (int oy = 0; oy < o.h_; ++oy) {
    // Positions are added in 64 bits, so a far offset is skipped instead of wrapping back into the
    // region.
    const std::int64_t ty = std::int64_t{y} + oy;
    if (ty < 0 || ty >= h_) continue;
    for (int ox = 0; ox < o.w_; ++ox) {
      const std::int64_t tx = std::int64_t{x} + ox;
      if (tx >= 0 && tx < w_ && o.Contains(ox, oy)) in_[static_cast<std::size_t>(ty * w_ + tx)] ^= 1;
    }
  }
}

TPixelRegion TPixelRegion::Scaled(int sx, int sy) const {
  if ((sx == 1 && sy == 1) || sx <= 0 || sy <= 0) return *this;
  const std::int64_t nw = std::int64_t{w_} * sx, nh = std::int64_t{h_} * sy;
  if (nw * nh > TBitmap32::MaxPixels) return {};
  TPixelRegion out(static_cast<int>(nw), static_cast<int>(nh), false);
  // Integer division maps each output pixel back to its source: with sx = 3, columns 0 to 2 read
  // column 0 and columns 3 to 5 read column 1.
  for (int y = 0; y < out.h_; ++y)
    for (int x = 0; x < out.w_; ++x)
      out.in_[static_cast<std::size_t>(y) * out.w_ + x] = Contains(x / sx, y / sy);
  return out;
}

std::vector<TRect> TPixelRegion::Runs() const {
  std::vector<TRect> runs;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_;) {
      if (!Contains(x, y)) { ++x; continue; }
      const int start = x;
      while (x < w_ && Contains(x, y)) ++x;
      // Right and bottom are exclusive: a row holding 0 1 1 0 gives a run from 1 to 3.
      runs.push_back({start, y, x, y + 1});
    }
  return runs;
}

// ---- TAlphaImageContainer

TAlphaImageContainer::TAlphaImageContainer() : bitmap_(1, 1) {
  // The one red pixel stands in until a bitmap is read. Width and Height still report 0 until
  // LoadFromStream copies them.
  bitmap_.SetPixel(0, 0, PixelOfColor(classlib::clRed));
}

// Looks only at the leading bytes and rewinds, so the caller can read the picture from the start.
// An unknown signature or a stream error gives an empty string.
std::string TAlphaImageContainer::DetectFormat(classlib::TStream& stream) {
  std::string format;
  try {
    stream.SetPosition(0);
    unsigned char b[4] = {};
    const std::size_t n = stream.Read(b, 4);
    if (n == 4 && std::memcmp(b, "RGBA", 4) == 0)
      format = "RGBA";
    else if (n == 4 && std::memcmp(b, "\x89PNG", 4) == 0)
      format = "PNG";
    else if (n >= 2 && b[0] == 'B' && b[1] == 'M')
      format = "BMP";
    stream.SetPosition(0);
  } catch (const classlib::EStreamError&) {
    format.clear();
  }
  return format;
}

void TAlphaImageContainer::LoadFromStream(classlib::TStream* stream) {
  Log("+TAlphaImageContainer.LoadFromStream");
  // Logs the closing line on every way out, including the early return and an exception from the
  // reader.
  struct Closer {
    ~Closer() { Log("-TAlphaImageContainer.LoadFromStream"); }
  } closer;
  if (!stream) return;
  const std::string format = DetectFormat(*stream);
  Log("TAlphaImageContainer.LoadFromStream:Format=" + format);
  // A PNG skips reading and keeps the bitmap already held. Everything else, an unrecognised format
  // included, goes to ReadBitmap32, except an empty stream, which gives an empty bitmap.
  if (format != "PNG") {
    if (stream->Size() == 0)
      bitmap_ = TBitmap32();
    else
      bitmap_ = ReadBitmap32(*stream);
  }
  width_ = bitmap_.Width();
  height_ = bitmap_.Height();
}

void TAlphaImageContainer::Draw(const TRect& dest, TImageCanvas& canvas, const TRect& src) {
  canvas.StretchCopy(dest, bitmap_, src);
}

// ---- effects

TAlphaImageEffect::TAlphaImageEffect(TAlphaImage* source, bool ownsSource)
    : source_(source), ownsSource_(ownsSource) {
  width_ = source_->Width();
  height_ = source_->Height();
}

TAlphaImageEffect::TAlphaImageEffect(std::unique_ptr<TAlphaImage> source)
    : TAlphaImageEffect(source.release(), true) {}

TAlphaImageEffect::~TAlphaImageEffect() {
  // The temporary unique_ptr deletes the source at once. A source that is not owned must outlive
  // this wrapper.
  if (ownsSource_) std::unique_ptr<TAlphaImage> owned(source_);
}

TAlphaImageRegion::TAlphaImageRegion(TAlphaImage& source, const TRect& frame)
    : TAlphaImageEffect(&source, false), frame_(frame) {
  // An inverted frame collapses to zero size, so width_ and height_ are never negative.
  frame_.Right = std::max(frame_.Right, frame_.Left);
  frame_.Bottom = std::max(frame_.Bottom, frame_.Top);
  width_ = static_cast<int>(std::min<std::int64_t>(std::int64_t{frame_.Right} - frame_.Left, INT32_MAX));
  height_ = static_cast<int>(std::min<std::int64_t>(std::int64_t{frame_.Bottom} - frame_.Top, INT32_MAX));
}

std::uint32_t* TAlphaImageRegion::Scanline(int row) {
  // The whole width of the frame must lie inside the source, because the caller gets a bare
  // pointer and may index up to width_ - 1.
  if (row < 0 || row >= height_ || frame_.Left < 0 ||
      std::int64_t{frame_.Left} + width_ > source_->Width())
    return nullptr;
  const std::int64_t srcRow = std::int64_t{row} + frame_.Top;
  if (srcRow < 0 || srcRow >= source_->Height()) return nullptr;
  auto* line = source_->Scanline(static_cast<int>(srcRow));
  return line ? line + frame_.Left : nullptr;
}

// Turns frame coordinates into source coordinates: for a frame starting at column 20, columns 0 to
// 10 become 20 to 30. Sums saturate at the int range.
TRect TAlphaImageRegion::Shift(const TRect& r) const {
  auto add = [](int a, int b) {
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{a} + b, INT32_MIN, INT32_MAX));
  };
  return {add(r.Left, frame_.Left), add(r.Top, frame_.Top), add(r.Right, frame_.Left), add(r.Bottom, frame_.Top)};
}

void TAlphaImageRegion::Draw(const TRect& dest, TImageCanvas& canvas, const TRect& src) {
  source_->Draw(dest, canvas, Shift(src));
}

TOptRegion TAlphaImageRegion::GetRegion(const TRect& r) { return source_->GetRegion(Shift(r)); }

void TErrorAlphaImage::Draw(const TRect& d, TImageCanvas& canvas, const TRect&) {
  canvas.FillRect(d, classlib::clBlack);
  canvas.FrameRect(d, classlib::clRed);
  canvas.Line(d.Left, d.Top, d.Right - 1, d.Bottom - 1, classlib::clRed);
  canvas.Line(d.Left, d.Bottom - 1, d.Right - 1, d.Top, classlib::clRed);
}

void TAlphedImage::SetKeyColor(classlib::TColor color) {
  // Makes HasMask true, without which TCenterSplitImage::GetRegion would not ask this image for
  // its shape.
  hasMask_ = true;
  keyEnabled_ = true;
  key_ = color;
}

void TAlphedImage::Draw(const TRect& d, TImageCanvas& canvas, const TRect& src) {
  const std::int64_t w = std::int64_t{d.Right} - d.Left, h = std::int64_t{d.Bottom} - d.Top;
  // A 100 x 100 destination reaches the limit and is drawn plainly; 99 x 100 is still keyed.
  if (!keyEnabled_ || w * h >= KeyedPixelLimit) {
    source_->Draw(d, canvas, src);
    return;
  }
  if (w <= 0 || h <= 0) return;
  TBitmap32 temp(static_cast<int>(w), static_cast<int>(h));
  TBitmapCanvas tc(temp);
  // Draws at the origin of a temporary bitmap first, so that key-coloured pixels can be left out
  // when it is copied to the canvas.
  source_->Draw({0, 0, static_cast<int>(w), static_cast<int>(h)}, tc, src);
  canvas.TransparentCopy(d.Left, d.Top, temp, key_);
}

// Finds the shape by drawing r at its own size and looking for the key colour. The KeyedPixelLimit
// of Draw does not apply here.
TOptRegion TAlphedImage::GetRegion(const TRect& r) {
  if (!keyEnabled_) return source_->GetRegion(r);
  const std::int64_t w = std::int64_t{r.Right} - r.Left, h = std::int64_t{r.Bottom} - r.Top;
  if (w <= 0 || h <= 0 || w * h > TBitmap32::MaxPixels) return std::nullopt;
  TBitmap32 temp(static_cast<int>(w), static_cast<int>(h));
  TBitmapCanvas tc(temp);
  source_->Draw({0, 0, static_cast<int>(w), static_cast<int>(h)}, tc, r);
  // Starts with every pixel inside. The runs of key colour do not overlap, so each XOR takes its
  // pixels out exactly once.
  TPixelRegion region(static_cast<int>(w), static_cast<int>(h), true);
  const std::uint32_t key = PixelOfColor(key_);
  bool found = false;
  for (int y = 0; y < h; ++y) {
    const auto* line = temp.Scanline(y);
    for (int x = 0; x < w;) {
      if (!SameRGB(line[x], key)) { ++x; continue; }
      const int start = x;
      while (x < w && SameRGB(line[x], key)) ++x;
      region.XorRect({start, y, x, y + 1});
      found = true;
    }
  }
  // With no key pixel the shape is the whole rectangle, which is reported as no region.
  if (!found) return std::nullopt;
  return region;
}

void TTiledImage::Draw(const TRect& d, TImageCanvas& canvas, const TRect& src) {
  const std::int64_t sw = width_, sh = height_;
  if (sw <= 0 || sh <= 0) return;
  // Bounds the work by an estimate of the tile count: a width of 100 with tiles of 30 counts as 4
  // columns. Above about a million tiles nothing is drawn.
  if (((std::int64_t{d.Right} - d.Left) / sw + 1) * ((std::int64_t{d.Bottom} - d.Top) / sh + 1) > (1 << 20))
    return;
  std::int64_t x = d.Left, y = d.Top;
  while (y < d.Bottom) {
    // Tiles keep their full size, so the last column and row can reach past d; clipping them is
    // left to the canvas.
    source_->Draw({static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + sw), static_cast<int>(y + sh)},
                  canvas, src);
    x += sw;
    if (x >= d.Right) {
      x = d.Left;
      y += sh;
    }
  }
}

TCenterSplitImage::TCenterSplitImage(std::unique_ptr<TAlphaImage> source, classlib::TPoint center)
    : TAlphaImageEffect(std::move(source)) {
  // The inner max keeps the upper bound at 0 for an empty source, since std::clamp needs its
  // bounds in order.
  center_.X = std::clamp(center.X, 0, std::max(width_ - 1, 0));
  center_.Y = std::clamp(center.Y, 0, std::max(height_ - 1, 0));
}

void TCenterSplitImage::Edges(const TRect& d, std::int64_t sc[4], std::int64_t sr[4], std::int64_t dc[4],
                              std::int64_t dr[4]) const {
  // The middle band of the source is the single column and row of the centre; the outer bands keep
  // their size. For a source 10 wide with its centre at 4 and a destination from 0 to 100, the
  // source edges are 0, 4, 5, 10 and the destination edges 0, 4, 95, 100, so one column stretches
  // over 91.
  const std::int64_t w = width_, h = height_, cx = center_.X, cy = center_.Y;
  sc[0] = 0, sc[1] = cx, sc[2] = cx + 1, sc[3] = w;
  sr[0] = 0, sr[1] = cy, sr[2] = cy + 1, sr[3] = h;
  dc[0] = d.Left, dc[1] = d.Left + cx, dc[2] = d.Right - (w - cx - 1), dc[3] = d.Right;
  dr[0] = d.Top, dr[1] = d.Top + cy, dr[2] = d.Bottom - (h - cy - 1), dr[3] = d.Bottom;
}

namespace {
int Clip(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }
TRect Cell(const std::int64_t c[4], const std::int64_t r[4], int i, int j) {
  return {Clip(c[i]), Clip(r[j]), Clip(c[i + 1]), Clip(r[j + 1])};
}
} // namespace

void TCenterSplitImage::Draw(const TRect& d, TImageCanvas& canvas, const TRect&) {
  std::int64_t sc[4], sr[4], dc[4], dr[4];
  Edges(d, sc, sr, dc, dr);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      try {
        source_->Draw(Cell(dc, dr, i, j), canvas, Cell(sc, sr, i, j));
      } catch (const std::exception&) {
        // A cell that cannot be drawn leaves the others.
      }
    }
}

TPixelRegion TCenterSplitImage::ScaleRegion(TPixelRegion region, int sx, int sy) {
  return region.Scaled(sx, sy);
}

// Builds the shape for a destination from the origin to r.Right and r.Bottom; r.Left and r.Top are
// not used.
TOptRegion TCenterSplitImage::GetRegion(const TRect& r) {
  if (!source_->HasMask()) return std::nullopt;
  TPixelRegion result(r.Right, r.Bottom, true);
  if (result.Width() == 0) return std::nullopt;
  std::int64_t sc[4], sr[4], dc[4], dr[4];
  Edges({0, 0, r.Right, r.Bottom}, sc, sr, dc, dr);
  bool any = false;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const TRect s = Cell(sc, sr, i, j), dcell = Cell(dc, dr, i, j);
      TOptRegion given = source_->GetRegion(s);
      // A cell without a shape is wholly opaque, and the result already starts that way.
      if (!given) continue;
      any = true;
      TPixelRegion key(s.Width(), s.Height(), true);
      // XOR with a full region inverts the shape, leaving the transparent pixels. Scaled to the
      // destination cell and XORed into the full result, they are cleared from it. Only the middle
      // column and row need scaling, as their source is one pixel thick.
      key.XorRegion(*given, 0, 0);
      key = ScaleRegion(std::move(key), i == 1 ? dcell.Width() : 1, j == 1 ? dcell.Height() : 1);
      result.XorRegion(key, dcell.Left, dcell.Top);
    }
  if (!any) return std::nullopt;
  return result;
}

void DrawAlphaImage(TAlphaImage& image, TImageCanvas& canvas, const TRect& dest) {
  image.Draw(dest, canvas, {0, 0, image.Width(), image.Height()});
}

// ---- TImagePack

TImagePack::TImagePack(TAlphaImage& source) : source_(source) { Reset(); }

void TImagePack::AddRegion(const TRect& r) { Add(std::make_unique<TAlphaImageRegion>(source_, r)); }

TAlphaImage& TImagePack::Frame(int index) {
  if (index < 0 || index >= Count()) return error_;
  return *frames_[static_cast<std::size_t>(index)];
}

// The first frame speaks for the whole pack; with no frames the source's size is used.
int TImagePack::FrameWidth() const { return frames_.empty() ? source_.Width() : frames_.front()->Width(); }
int TImagePack::FrameHeight() const { return frames_.empty() ? source_.Height() : frames_.front()->Height(); }

void TImagePack::Transform(const TTransform& function, void* data) {
  // The function takes ownership of each frame and returns what replaces it, which lets it wrap
  // the frame in an effect.
  for (auto& frame : frames_) frame = function(data, std::move(frame));
}

void TImagePack::Reset() {
  Clear();
  AddRegion({0, 0, source_.Width(), source_.Height()});
}

void TImagePack::SplitByMarkers() {
  Clear();
  const int w = source_.Width(), h = source_.Height();
  // Leaves the pack empty, as does a source that offers no scanline.
  if (h < 2) return;
  const std::uint32_t* last = source_.Scanline(h - 1);
  if (!last) return;
  // The bottom row carries the markers: its first pixel sets the background colour, and a pixel of
  // another colour separates two frames.
  const std::uint32_t ref = last[0];
  int left = 0;
  // Runs one step past the row to close the last frame; x == w is tested first, so last[w] is not
  // read. With a width of 7 and a marker at 3, the frames span 0 to 3 and 4 to 7.
  for (int x = 0; x <= w; ++x)
    if (x == w || !SameRGB(last[x], ref)) {
      // The bottom edge is exclusive, so the marker row and the row above it stay out of the
      // frames.
      AddRegion({left, 0, x, h - 2});
      left = x + 1;
    }
}
