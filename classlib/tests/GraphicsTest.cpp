// Bitmaps and canvases: pixels drawn through GDI and read back, and a shown
// form's painting read from the screen.
#include "ExtCtrls.h"
#include "Forms.h"
#include "Graphics.h"
#include "WinTestUtil.h"

#include <gtest/gtest.h>

using namespace classlib;

namespace {
// Scan line bytes run blue, green, red, with a fourth byte in the 32 bit format, so p[2] is the
// red that RGBColor takes first. In a 24 bit row pixel 4 starts at byte 12, in a 32 bit row at
// byte 16.
TColor PixelAt(const TBitmap& b, int x, int y) {
  const int bytes = b.PixelFormat() == pf32bit ? 4 : 3;
  const std::uint8_t* p = b.ScanLine(y) + x * bytes;
  return RGBColor(p[2], p[1], p[0]);
}
} // namespace

TEST(Bitmap, CanvasDrawingShowsInTheScanLines) {
  for (TPixelFormat format : {pf24bit, pf32bit}) {
    SCOPED_TRACE(format == pf32bit ? "32 bit" : "24 bit");
    TBitmap b(5, 4, format);
    // Five 24 bit pixels fill 15 bytes, rounded up to 16; at 32 bit the 20 bytes are already a
    // multiple of four.
    EXPECT_EQ(b.BytesPerLine(), format == pf32bit ? 20 : 16) << "rows are padded to four bytes";
    EXPECT_EQ(PixelAt(b, 4, 3), clBlack);

    TCanvas& c = b.Canvas();
    c.Brush.Color = clRed;
    c.FillRect({0, 0, 5, 4});
    c.Brush.Color = RGBColor(10, 20, 30);
    // Right and bottom edges are exclusive: this covers 1 and 2 in both directions, so (3, 3)
    // stays red.
    c.FillRect({1, 1, 3, 3});
    EXPECT_EQ(PixelAt(b, 0, 0), clRed);
    EXPECT_EQ(PixelAt(b, 1, 1), RGBColor(10, 20, 30));
    EXPECT_EQ(PixelAt(b, 3, 3), clRed);

    // Written through the scan line, read through the canvas.
    std::uint8_t* row = b.ScanLine(3);
    // The offset of pixel 4 plus one is its green byte; full green added to the red already there
    // gives yellow.
    row[4 * (format == pf32bit ? 4 : 3) + 1] = 0xFF;
    EXPECT_EQ(c.Pixel(4, 3), clYellow);

    c.Pen.Color = clBlue;
    c.MoveTo(0, 0);
    // LineTo leaves out its end point, so the line has to aim at x = 5 to colour column 4, the
    // last one.
    c.LineTo(5, 0);
    EXPECT_EQ(PixelAt(b, 4, 0), clBlue);

    EXPECT_THROW(b.ScanLine(4), std::out_of_range);
    EXPECT_THROW(b.ScanLine(-1), std::out_of_range);
  }
}

TEST(Bitmap, TextAndBitmapsDrawnOnACanvas) {
  TBitmap target(60, 30, pf24bit);
  TCanvas& c = target.Canvas();
  c.Brush.Color = clWhite;
  c.FillRect({0, 0, 60, 30});
  c.Font.Color = clBlack;
  c.Font.Height = -16;
  c.Brush.Style = bsClear;
  const TSize extent = c.TextExtent("Wm");
  EXPECT_GT(extent.cx, 10);
  EXPECT_GT(extent.cy, 10);
  c.TextOut(2, 2, "Wm");
  int dark = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) dark += PixelAt(target, x, y) != clWhite;
  EXPECT_GT(dark, 20);
  EXPECT_EQ(PixelAt(target, 50, 25), clWhite) << "a clear brush leaves the background";

  // A 4x4 sprite: green core on a fuchsia key colour.
  TBitmap sprite(4, 4);
  sprite.Canvas().Brush.Color = clFuchsia;
  sprite.Canvas().FillRect({0, 0, 4, 4});
  sprite.Canvas().Brush.Color = clLime;
  sprite.Canvas().FillRect({1, 1, 3, 3});
  TBitmap scene(8, 8);
  scene.Canvas().Brush.Color = clBlue;
  scene.Canvas().FillRect({0, 0, 8, 8});

  scene.Canvas().Draw(0, 0, sprite);
  EXPECT_EQ(PixelAt(scene, 0, 0), clFuchsia);
  sprite.Transparent = true; // the key colour from the bottom-left pixel
  EXPECT_EQ(sprite.TransparentColorValue(), clFuchsia);
  // The sprite's corner has the key colour and is skipped, which leaves the scene's blue at (4,
  // 4); its pixel (1, 1) lands on (5, 5).
  scene.Canvas().Draw(4, 4, sprite);
  EXPECT_EQ(PixelAt(scene, 4, 4), clBlue);
  EXPECT_EQ(PixelAt(scene, 5, 5), clLime);

  sprite.Transparent = false;
  // Doubling the size moves the green core from 1..2 to 2..5, so (3, 3) is green while (1, 1) and
  // (6, 5) fall on the border.
  scene.Canvas().StretchDraw({0, 0, 8, 8}, sprite);
  EXPECT_EQ(PixelAt(scene, 1, 1), clFuchsia);
  EXPECT_EQ(PixelAt(scene, 3, 3), clLime);
  EXPECT_EQ(PixelAt(scene, 6, 5), clFuchsia);

  scene.SetSize(2, 2);
  EXPECT_EQ(PixelAt(scene, 1, 1), clBlack) << "a new size starts black";
  scene.SetSize(0, 0);
  EXPECT_TRUE(scene.Empty());
}

TEST(Bitmap, PanelAndPaintBoxPaintOnTheScreen) {
  TForm f;
  f.SetBorderStyle(bsNone);
  f.SetBounds(100, 100, 200, 150);
  TPanel top;
  top.SetParent(&f);
  top.SetBevelOuter(bvNone);
  top.SetColor(clRed);
  top.SetHeight(50);
  top.SetAlign(alTop);
  TPaintBox box;
  box.SetParent(&f);
  box.SetAlign(alClient);
  f.SetColor(clLime);
  int paints = 0;
  box.OnPaint = [&](TObject*) {
    box.Canvas().Brush.Color = clBlue;
    // Coordinates are the box's own. It starts 50 below the top of the form, so on the screen the
    // square covers x 105..114 and y 155..164, around the point (109, 159).
    box.Canvas().FillRect(Bounds(5, 5, 10, 10));
    ++paints;
  };
  f.SetDoubleBuffered(true);
  box.SetDoubleBuffered(true);
  f.Show();
  ASSERT_TRUE(wintest::RunUntil([&] { return paints > 0; }));
  // The counter rises inside the handler, before the painting is over, so the screen is read only
  // after a further wait.
  wintest::Settle(200);

  TWindowDC screen;
  auto at = [&](int x, int y) { return static_cast<TColor>(GetPixel(screen.Handle(), x, y)); };
  EXPECT_EQ(at(150, 120), clRed);
  EXPECT_EQ(at(150, 220), clLime) << "the paint box takes its parent's colour";
  EXPECT_EQ(at(109, 159), clBlue);
}
