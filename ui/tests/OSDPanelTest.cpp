// The OSD panel in a real window under the virtual display: its shape of
// rounded line boxes, markup, outline and box colour, placement and size,
// checked in the screen's pixels.
#include "OSDPanel.h"

#include "DShowHlp.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "OSDPainter.h"
#include "PlaybackTestHost.h"

#include <gtest/gtest.h>

#include <set>

using namespace classlib;

namespace {

constexpr TColor FormColour = clGreen;

class OSDPanel : public ::testing::Test {
protected:
  OSDPanel() {
    form.SetBorderStyle(bsNone);
    form.SetColor(FormColour);
    form.SetBounds(0, 0, 400, 300);
    panel.SetParent(&form);
    panel.SetBounds(0, 50, 400, 10);
    TFont font;
    font.Name = "Tahoma";
    font.SetSize(16);
    font.Color = clYellow;
    panel.SetFont(font);
    form.SetVisible(true);
    Host.SetPref("OSD.BG.Color", std::to_string(clRed));
  }
  ~OSDPanel() override {
    form.SetVisible(false);
    DirectShowHelper.reset();
  }

  // Shows the text and waits until it was painted and the display is idle.
  void Show(const std::string& text) {
    const int before = panel.PaintCount;
    panel.SetText(text);
    panel.SetVisible(true);
    ASSERT_TRUE(PumpUntil([&] { return panel.PaintCount > before; }));
    Settle();
  }
  void Settle() {
    for (int idle = 0, last = -1; idle < 3;) {
      PumpUntil([] { return false; }, std::chrono::milliseconds(50));
      idle = panel.PaintCount == last ? idle + 1 : 0;
      last = panel.PaintCount;
    }
  }
  // The bounds of the window's shape, in panel coordinates.
  std::vector<RECT> Boxes() {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    std::vector<RECT> boxes;
    if (GetWindowRgn(panel.Handle(), region) != ERROR) {
      RECT box{};
      GetRgnBox(region, &box);
      ++box.right; // a rounded region leaves out its right column
      boxes.push_back(box);
    }
    DeleteObject(region);
    return boxes;
  }
  // The screen's colours inside the panel's rectangle.
  std::multiset<TColor> ScreenColours() {
    RECT r{};
    GetWindowRect(panel.Handle(), &r);
    HDC screen = GetDC(nullptr);
    std::multiset<TColor> colours;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) colours.insert(static_cast<TColor>(GetPixel(screen, x, y)));
    ReleaseDC(nullptr, screen);
    return colours;
  }
  int TextWidth(const std::string& text, TFontStyles style = 0) {
    TBitmap b(1, 1);
    b.Canvas().Font = panel.Font();
    b.Canvas().Font.Style = style;
    return b.Canvas().TextWidth(text);
  }
  int LineHeight() {
    TBitmap b(1, 1);
    b.Canvas().Font = panel.Font();
    return b.Canvas().TextHeight("x") + 4;
  }

  TTestCore Host;
  TForm form;
  TOSDPanel panel;
};

TEST_F(OSDPanel, OneRoundedBoxPerLineIsTheWindowsShape) {
  panel.Align = 0;
  Show("  Hello\n\nworld  ");
  EXPECT_EQ(panel.Height(), 2 * LineHeight() + 1) << "two lines, not three";
  EXPECT_EQ(panel.Top(), 50) << "top centre keeps its top";
  const std::vector<RECT> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  const int wide = std::max(TextWidth(" Hello "), TextWidth(" world "));
  EXPECT_EQ(boxes[0].right - boxes[0].left, wide);
  EXPECT_EQ(boxes[0].left, (400 - wide) / 2);
  EXPECT_EQ(boxes[0].top, 1);
  // The text shows; no video behind: black, no outline, and the form
  // shows around the boxes.
  const std::multiset<TColor> colours = ScreenColours();
  EXPECT_GT(colours.count(clYellow), 20u);
  EXPECT_EQ(colours.count(clRed), 0u);
  EXPECT_GT(colours.count(FormColour), 100u);
  EXPECT_GT(colours.count(clBlack), 100u);

  // An unchanged text paints once: setting the shape does not repaint for ever.
  const int paints = panel.PaintCount;
  panel.SetText("  Hello\n\nworld  ");
  panel.Invalidate();
  Settle();
  EXPECT_LE(panel.PaintCount - paints, 2);
}

TEST_F(OSDPanel, BoxesFillWithTheBoxColourAndTheOutlineShowsOverVideo) {
  Host.SetPref("OSD.BG.IsColor", "1");
  Show("Boxed");
  std::multiset<TColor> colours = ScreenColours();
  EXPECT_GT(colours.count(clRed), 200u) << "the box colour fills the box";
  EXPECT_GT(colours.count(clYellow), 20u);

  // Over video the line is outlined in the box colour, on the colour of the
  // middle of the window.
  Host.SetPref("OSD.BG.IsColor", "0");
  DirectShowHelper = std::make_unique<TDirectShowHelper>();
  DirectShowHelper->HasVideo = true;
  Show("Outlined");
  colours = ScreenColours();
  EXPECT_GT(colours.count(clRed), 20u) << "outline";
  EXPECT_GT(colours.count(clYellow), 20u);
  EXPECT_EQ(colours.count(clBlack), 0u) << "the window's middle is green";
  // The subtitle look takes "Subtitles.ShadowColor".
  panel.SubtitleLook = true;
  Host.SetPref("Subtitles.ShadowColor", std::to_string(clBlue));
  Show("Shadow");
  colours = ScreenColours();
  EXPECT_GT(colours.count(clBlue), 20u);
  EXPECT_EQ(colours.count(clRed), 0u);
}

TEST_F(OSDPanel, MarkupStylesRunsAndCarriesAcrossLinesWithinAPaint) {
  panel.Align = 2;
  Show("a<b>b</B>c");
  EXPECT_EQ(Boxes().at(0).right - Boxes().at(0).left, TextWidth(" a<b>b</B>c ")) << "markup off: tags are text";
  EXPECT_EQ(Boxes().at(0).left, 5);

  Host.SetPref("OSD.ExtendedStyle", "1");
  Show("a<b>b</B>c<X>");
  EXPECT_EQ(Boxes().at(0).right - Boxes().at(0).left, TextWidth(" a") + TextWidth("b", fsBold) + TextWidth("c<X> "));
  EXPECT_GT(ScreenColours().count(clYellow), 20u);

  // An open "<B>" makes the second line bold too; the next paint starts
  // from the font's style again.
  Show("<B>www\nwww");
  EXPECT_EQ(Boxes().at(0).right - Boxes().at(0).left, TextWidth(" www ", fsBold));
  EXPECT_EQ(panel.Style, fsBold);
  Show("www");
  EXPECT_EQ(Boxes().at(0).right - Boxes().at(0).left, TextWidth(" www "));
}

TEST_F(OSDPanel, BottomAlignedPanelsGrowUpwards) {
  panel.Align = 4;
  panel.SetBounds(0, 200, 400, 10);
  Show("one\ntwo\nthree");
  EXPECT_EQ(panel.Top() + panel.Height(), 210) << "the bottom edge is kept";
  EXPECT_EQ(panel.Height(), 3 * LineHeight() + 1);
  EXPECT_EQ(Boxes().at(0).left, 5);
  panel.Align = 5;
  Show("right");
  EXPECT_EQ(Boxes().at(0).right, 400 - 5);
  EXPECT_EQ(panel.Top() + panel.Height(), 210);

  // Laid along a video panel: its width, at its bottom edge.
  TPanel video;
  video.SetParent(&form);
  video.SetBounds(10, 20, 300, 200);
  panel.AlignToVideo(video, 0);
  EXPECT_EQ(panel.Left(), 0) << "a top of 0 or more does nothing";
  panel.AlignToVideo(video, -1);
  EXPECT_EQ(panel.Left(), 10);
  EXPECT_EQ(panel.Width(), 300);
  EXPECT_EQ(panel.Top(), 200 - panel.Height() - 1);
  panel.Align = 0;
  panel.AlignToVideo(video, -1);
  EXPECT_EQ(panel.Top(), 21);
  EXPECT_EQ(panel.Height(), 200);

  // Many lines stop at the window's height; an empty text leaves one pixel.
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "x\n";
  Show(many);
  EXPECT_LE(panel.Height(), 300);
  Show(" \r\n ");
  EXPECT_EQ(panel.Height(), 1);
}

} // namespace
