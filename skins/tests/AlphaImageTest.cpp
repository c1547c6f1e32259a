/*
 * Checks loading, splitting and drawing of alpha images with pictures whose pixel values encode
 * their own position. Such a picture goes through a 24-bit bitmap file into a container, and the
 * tests then read pixels back or draw onto a separate bitmap, where each value tells which source
 * pixel it came from. Containers are declared before the regions and packs built on them, so they
 * are destroyed after them.
 */
#include "AlphaImage.h"
#include "Bmp24.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using classlib::TMemoryStream;
using classlib::TRect;

namespace {

using bmp24::Bmp24;

// Pixel value naming its position.
std::uint32_t At(int x, int y) { return static_cast<std::uint32_t>(x << 8 | y << 16 | 0x01); }

// Pixel (4, 2) becomes 0x020401. The constant low byte keeps even pixel (0, 0) different from
// black. Coordinates must stay below 256, or x would spill into the byte of y.
TBitmap32 Numbered(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, At(x, y));
  return b;
}

// The stream ends with this function, so the container has to hold its own pixels by then. The
// file stores three bytes per pixel; nothing is lost, as At leaves the top byte 0.
TAlphaImageContainer Loaded(const TBitmap32& b) {
  TAlphaImageContainer c;
  TMemoryStream s(Bmp24(b));
  c.LoadFromStream(&s);
  return c;
}

} // namespace

TEST(AlphaImage, DetectFormatAndLoad) {
  const std::pair<std::string, std::string> cases[] = {
      {"BM", "BMP"}, {"", ""}, {"\x89PNG\r\n", "PNG"}, {"RGBA....", "RGBA"}, {"GIF8", ""}, {"B", ""}};
  for (const auto& [bytes, format] : cases) {
    TMemoryStream s(bytes);
    // Moves off the start where the stream has a byte to skip: 1 % 3 = 1 for "BM", 1 % 1 = 0 for
    // the empty one. Detection must still judge the first bytes and leave the position at 0.
    s.SetPosition(1 % (bytes.size() + 1));
    EXPECT_EQ(TAlphaImageContainer::DetectFormat(s), format) << bytes;
    EXPECT_EQ(s.Position(), 0);
  }
  TAlphaImageContainer png;
  // Only the eight signature bytes, with no picture behind them: the container is expected to show
  // a single red pixel instead of raising.
  TMemoryStream pngBytes(std::string("\x89PNG\r\n\x1a\n", 8));
  png.LoadFromStream(&pngBytes);
  EXPECT_EQ(png.Width(), 1);
  EXPECT_EQ(png.Height(), 1);
  EXPECT_EQ(ColorOfPixel(png.Scanline(0)[0]), classlib::clRed);

  // A null stream and an empty one are no error either; both leave a picture of width 0.
  TAlphaImageContainer none, empty;
  none.LoadFromStream(nullptr);
  EXPECT_EQ(none.Width(), 0);
  TMemoryStream nothing;
  empty.LoadFromStream(&nothing);
  EXPECT_EQ(empty.Width(), 0);
  EXPECT_EQ(empty.Scanline(0), nullptr);

  const auto c = Loaded(Numbered(5, 3));
  ASSERT_EQ(c.Width(), 5);
  ASSERT_EQ(c.Height(), 3);
  EXPECT_EQ(c.Bitmap().Pixel(4, 2), At(4, 2));
  EXPECT_EQ(c.Bitmap().Pixel(0, 0), At(0, 0));
}

TEST(AlphaImage, HostileBitmapsRaise) {
  const std::string good = Bmp24(Numbered(4, 4));
  // Returns a copy of the good file with v written little-endian at offset at, so the cases do not
  // affect one another.
  auto patched = [&](std::size_t at, std::uint32_t v, int bytes) {
    std::string s = good;
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  // The good file has 54 + 4 * 12 = 102 bytes. Each patched case spoils one header field; the last
  // two cases cut the file, once by one byte of pixel data and once inside the headers.
  const std::string cases[] = {
      std::string("RGBA") + good.substr(4),
      patched(18, 100000, 4) /* width */,
      patched(22, 0x80000000u, 4) /* height INT_MIN */,
      patched(18, 0xFFFFFFF0u, 4) /* negative width */,
      patched(28, 7, 2) /* bit depth */,
      patched(30, 1, 4) /* RLE */,
      patched(14, 5000, 4) /* header size */,
      patched(10, 0xFFFFFFF0u, 4) /* data offset */,
      good.substr(0, good.size() - 1),
      good.substr(0, 20),
  };
  for (const auto& bytes : cases) {
    TAlphaImageContainer c;
    TMemoryStream s(bytes);
    EXPECT_THROW(c.LoadFromStream(&s), EInvalidGraphic);
  }
}

TEST(AlphaImage, SplitByMarkers) {
  struct TCase {
    int width;
    std::vector<int> markers;
    std::vector<std::pair<int, int>> frames;
  };
  // A frame ends before its marker column and the next begins after it: markers 4 and 8 in 12
  // columns give 0-4, 5-8 and 9-12, right edges excluded. Neighbouring markers, or one in the last
  // column, give a frame of width 0.
  const TCase cases[] = {
      {12, {4, 8}, {{0, 4}, {5, 8}, {9, 12}}},
      {6, {2, 3}, {{0, 2}, {3, 3}, {4, 6}}},
      {5, {4}, {{0, 4}, {5, 5}}},
      {3, {}, {{0, 3}}},
  };
  for (const auto& tc : cases) {
    TBitmap32 b(tc.width, 5);
    for (int x : tc.markers) b.SetPixel(x, 4, 0xFF00FF);
    auto c = Loaded(b);
    TImagePack pack(c);
    pack.SplitByMarkers();
    ASSERT_EQ(pack.Count(), static_cast<int>(tc.frames.size())) << tc.width;
    for (int i = 0; i < pack.Count(); ++i) {
      const auto& f = dynamic_cast<TAlphaImageRegion&>(pack.Frame(i)).Frame();
      // Of the 5 rows, the marker row 4 and row 3 above it stay out of the frames, hence the
      // bottom of 3.
      EXPECT_EQ(f, (TRect{tc.frames[i].first, 0, tc.frames[i].second, 3}));
    }
  }
  // Under two rows there is no marker line.
  auto one = Loaded(Numbered(4, 1));
  TImagePack pack(one);
  pack.SplitByMarkers();
  // With no frame left, Frame(0) hands out the error image, while FrameWidth still answers 4, the
  // width of the picture.
  EXPECT_EQ(pack.Count(), 0);
  EXPECT_NE(dynamic_cast<TErrorAlphaImage*>(&pack.Frame(0)), nullptr);
  EXPECT_EQ(pack.FrameWidth(), 4);
}

TEST(AlphaImage, FramesOutOfRangeAndOutsideThePicture) {
  auto c = Loaded(Numbered(8, 4));
  TImagePack pack(c);
  // A new pack starts with one frame, the whole picture, so the regions added below are frames 1
  // to 3.
  ASSERT_EQ(pack.Count(), 1);
  pack.AddRegion({6, 2, 10, 6});      // beyond the picture
  pack.AddRegion({-100000, 0, 5, 3}); // left of it
  pack.AddRegion({5, 5, 1, 1});       // negative size
  EXPECT_EQ(pack.Frame(0).Scanline(3)[7], At(7, 3));
  EXPECT_EQ(pack.Frame(1).Scanline(0), nullptr);
  EXPECT_EQ(pack.Frame(2).Scanline(0), nullptr);
  EXPECT_EQ(pack.Frame(3).Width(), 0);
  EXPECT_EQ(pack.Frame(3).Scanline(0), nullptr);
  TBitmap32 out(20, 20);
  TBitmapCanvas canvas(out);
  // The frames are drawn over one another in order: frame 1 has to replace the pixel frame 0 left
  // at (0, 0), and frames 2 and 3 must not touch it.
  for (int i = 0; i < pack.Count(); ++i) DrawAlphaImage(pack.Frame(i), canvas, {0, 0, 20, 20});
  EXPECT_EQ(out.Pixel(0, 0), At(6, 2)); // frame 1's pixels inside the picture drew, the rest clipped

  for (int index : {-1, pack.Count()}) {
    auto& error = pack.Frame(index);
    EXPECT_NE(dynamic_cast<TErrorAlphaImage*>(&error), nullptr);
    TBitmap32 box(10, 10);
    TBitmapCanvas bc(box);
    DrawAlphaImage(error, bc, {0, 0, 10, 10});
    const auto red = PixelOfColor(classlib::clRed);
    EXPECT_EQ(box.Pixel(0, 5), red);     // outline
    EXPECT_EQ(box.Pixel(4, 4), red);     // diagonal
    EXPECT_EQ(box.Pixel(4, 5), red);     // other diagonal
    EXPECT_EQ(box.Pixel(3, 5), 0u);      // black inside
  }

  // Transform takes each frame over.
  pack.Reset();
  pack.Transform([](void*, std::unique_ptr<TAlphaImage> f) -> std::unique_ptr<TAlphaImage> {
    return std::make_unique<TStretchedImage>(std::move(f));
  }, nullptr);
  EXPECT_NE(dynamic_cast<TStretchedImage*>(&pack.Frame(0)), nullptr);
  EXPECT_EQ(pack.FrameWidth(), 8);
}

TEST(AlphaImage, ColourKeyBelowTenThousandPixelsOnly) {
  const std::uint32_t magenta = PixelOfColor(classlib::clFuchsia);
  TBitmap32 src(2, 1);
  src.SetPixel(0, 0, magenta);
  src.SetPixel(1, 0, 0x123456);
  auto c = Loaded(src);
  TAlphedImage keyed(std::make_unique<TAlphaImageRegion>(c, TRect{0, 0, 2, 1}));
  EXPECT_FALSE(keyed.HasMask());
  keyed.SetKeyColor(classlib::clFuchsia);
  EXPECT_TRUE(keyed.HasMask());
  // The target is 100 pixels wide: 99 rows make 9900 pixels and the key is left out, 100 rows make
  // 10000 and it is drawn like any colour. The two source pixels stretch over 50 columns each, so
  // x = 10 probes the key and x = 60 the other pixel.
  for (auto [h, keyedDraw] : {std::pair{99, true}, std::pair{100, false}}) {
    TBitmap32 out(100, 100);
    TBitmapCanvas canvas(out);
    canvas.FillRect({0, 0, 100, 100}, classlib::clWhite);
    DrawAlphaImage(keyed, canvas, {0, 0, 100, h});
    EXPECT_EQ(out.Pixel(10, 10), keyedDraw ? PixelOfColor(classlib::clWhite) : magenta) << h;
    EXPECT_EQ(out.Pixel(60, 10), 0x123456u);
  }

  // Region: key runs removed, nil without a key pixel.
  TBitmap32 shape(4, 2);
  shape.SetPixel(0, 0, magenta), shape.SetPixel(3, 0, magenta), shape.SetPixel(3, 1, magenta);
  auto sc = Loaded(shape);
  TAlphedImage sk(&sc, false);
  sk.SetKeyColor(classlib::clFuchsia);
  const auto region = sk.GetRegion({0, 0, 4, 2});
  ASSERT_TRUE(region);
  // Row 0 keeps columns 1 and 2, row 1 keeps columns 0 to 2; each run is a rectangle one row high.
  EXPECT_EQ(region->Runs(), (std::vector<TRect>{{1, 0, 3, 1}, {0, 1, 3, 2}}));
  EXPECT_FALSE(sk.GetRegion({1, 0, 3, 2}));
  EXPECT_FALSE(sk.GetRegion({0, 0, 100000, 100000})); // too big for a temporary bitmap
}

TEST(AlphaImage, NinePartDrawingAndRegion) {
  auto c = Loaded(Numbered(20, 20));
  TCenterSplitImage nine(std::make_unique<TAlphaImageRegion>(c, TRect{0, 0, 20, 20}), {10, 10});
  TBitmap32 out(100, 40);
  TBitmapCanvas canvas(out);
  DrawAlphaImage(nine, canvas, {0, 0, 100, 40});
  struct TProbe {
    int x, y, sx, sy;
  };
  // Column 10 and row 10 stretch, the rest keeps its size. Across 100 pixels, 0-9 show columns
  // 0-9, 10-90 repeat column 10, and 91-99 show columns 11-19 (91 - 100 + 20 = 11). Down 40
  // pixels, the bottom part starts at row 31.
  const TProbe probes[] = {
      {0, 0, 0, 0},    {9, 9, 9, 9},     {10, 0, 10, 0},  {90, 5, 10, 5},   {91, 0, 11, 0},
      {99, 39, 19, 19}, {0, 10, 0, 10},  {0, 30, 0, 10},  {0, 31, 0, 11},   {50, 20, 10, 10},
      {99, 9, 19, 9},  {9, 39, 9, 19},
  };
  for (const auto& p : probes) EXPECT_EQ(out.Pixel(p.x, p.y), At(p.sx, p.sy)) << p.x << "," << p.y;

  // A centre outside the frame is clamped into it.
  TCenterSplitImage clamped(std::make_unique<TAlphaImageRegion>(c, TRect{0, 0, 20, 20}), {500, -3});
  // 500 ends at the last column, 19, and -3 at the first row, 0.
  EXPECT_EQ(clamped.Center(), (classlib::TPoint{19, 0}));

  // The key of the middle column stretches over the middle of the region.
  TBitmap32 shape(3, 3);
  shape.SetPixel(1, 0, PixelOfColor(classlib::clFuchsia));
  auto sc = Loaded(shape);
  auto keyed = std::make_unique<TAlphedImage>(std::make_unique<TAlphaImageRegion>(sc, TRect{0, 0, 3, 3}));
  keyed->SetKeyColor(classlib::clFuchsia);
  TCenterSplitImage keyedNine(std::move(keyed), {1, 1});
  const auto region = keyedNine.GetRegion({0, 0, 10, 5});
  ASSERT_TRUE(region);
  // Corners stay one pixel wide, so the key in the top middle cuts out columns 1 to 8 of row 0 and
  // leaves a run at each end.
  EXPECT_EQ(region->Runs().front(), (TRect{0, 0, 1, 1}));
  EXPECT_EQ(region->Runs()[1], (TRect{9, 0, 10, 1}));
  EXPECT_TRUE(region->Contains(5, 1));

  // Nothing is loaded and no key colour is set, so there is no mask to build a region from.
  TAlphaImageContainer plain;
  TCenterSplitImage unmasked(std::make_unique<TAlphaImageRegion>(plain, TRect{0, 0, 1, 1}), {0, 0});
  EXPECT_FALSE(unmasked.GetRegion({0, 0, 10, 10}));
}

TEST(AlphaImage, Tiling) {
  auto c = Loaded(Numbered(3, 2));
  TTiledImage tiled(std::make_unique<TAlphaImageRegion>(c, TRect{0, 0, 3, 2}));
  TBitmap32 out(8, 5);
  TBitmapCanvas canvas(out);
  DrawAlphaImage(tiled, canvas, {0, 0, 8, 5});
  // The tile repeats every 3 columns and 2 rows: 7 % 3 = 1 and 4 % 2 = 0.
  EXPECT_EQ(out.Pixel(7, 4), At(1, 0));
  EXPECT_EQ(out.Pixel(3, 3), At(0, 1));
  TAlphaImageContainer unloaded;
  unloaded.LoadFromStream(nullptr);
  TTiledImage none(&unloaded, false);
  DrawAlphaImage(none, canvas, {0, 0, 8, 5}); // zero size draws nothing, ends
}
