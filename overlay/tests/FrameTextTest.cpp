// The overlay renderer with a real font: "FONT.TTF" beside this program
// (DejaVu Sans, copied by the build), and pictures written with libgd.
#include "DVDenoiserConfig.h"
#include "FrameText.h"
#include "TestSupport.h"

#include <gd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace DENOISER;

namespace {

// The top byte is zero because Changed compares whole 32-bit values and BlendPixel clears that
// byte, so a full frame weight gives back exactly this colour.
constexpr uint32_t Background = 0x00204060;
constexpr uint32_t White = 0x00FFFFFF;

// The result keeps its trailing backslash, so a file name can be appended directly. Without any
// backslash in the path, npos + 1 wraps to 0 and the folder is the empty string.
std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Pixels lie row by row with no padding between rows, which is the layout the renderer is handed
// through Data() along with the width and height.
struct Frame {
  Frame(int w, int h, uint32_t colour) : width(w), height(h), pixels(size_t(w) * h, colour) {}
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
  uint32_t* Data() { return pixels.data(); }
  int width, height;
  std::vector<uint32_t> pixels;
};

// The limits start inverted so that the first differing pixel replaces all four. For an unchanged
// frame they keep these start values, so a test has to look at count before it trusts the edges.
// Both edges are inclusive.
struct Box {
  int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1, count = 0;
};

// Where the frame differs from a plain background.
Box Changed(const Frame& frame, uint32_t background) {
  Box box;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (frame.At(x, y) != background) {
        box.minX = std::min(box.minX, x);
        box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y);
        box.maxY = std::max(box.maxY, y);
        ++box.count;
      }
  return box;
}

class Renderer : public ::testing::Test {
protected:
  // Zero transparency makes the text pure White, so the tests can tell text from frame by exact
  // comparison. A test that needs blending sets its own value.
  void SetUp() override { settings.transparency = 0; }

  Frame Draw(const std::string& text, int position, int width = 320, int height = 240) {
    // The text box is three quarters of the frame: 320 x 240 gives 240 x 180. The renderer is kept
    // between calls while the frame is new each time, so two draws can be compared pixel by pixel.
    renderer.SetText(text, width * 3 / 4, height * 3 / 4);
    Frame frame(width, height, Background);
    renderer.DrawText(frame.Data(), width, height, position);
    return frame;
  }

  // Phrase and picture files, removed with their folder after each test.
  std::string Fixture(const std::string& name) { return fixtures / name; }

  testsupport::TTempDir fixtures{"renderer"};
  DVDenoiserConfig settings;
  // It holds the address of settings, so settings must be declared before it. Tests change
  // settings between draws and expect the same renderer to follow.
  FrameText renderer{&settings};
};

} // namespace

// For each corner only the two edges that the position names are checked. The pixel loop also
// rules out smoothed glyph edges, since a half-covered pixel would be neither colour.
TEST_F(Renderer, CornerPositionsPutTheTextFlushWithTheEdges) {
  struct Case {
    int position;
    bool left, top;
  };
  for (Case c : {Case{PositionTopLeft, true, true}, Case{PositionTopRight, false, true},
                 Case{PositionBottomLeft, true, false}, Case{PositionBottomRight, false, false}}) {
    Frame frame = Draw("Hello world", c.position);
    Box box = Changed(frame, Background);
    // Stops here if nothing was drawn, because the edges of an empty Box mean nothing.
    ASSERT_GT(box.count, 50) << c.position;
    // A right-aligned text must end in column 319, and 319 - 320 = -1. The next check does the
    // same with row 239 of 240.
    EXPECT_EQ(c.left ? 0 : -1, c.left ? box.minX : box.maxX - 320) << c.position;
    EXPECT_EQ(c.top ? 0 : -1, c.top ? box.minY : box.maxY - 240) << c.position;
    // Pure white at transparency 0.
    for (uint32_t pixel : frame.pixels)
      EXPECT_TRUE(pixel == Background || pixel == White) << std::hex << pixel;
  }
}

TEST_F(Renderer, CentredTextStaysInsideItsBox) {
  Frame centred = Draw("Hello world", PositionCentre);
  Box box = Changed(centred, Background);
  ASSERT_GT(box.count, 50);
  // The 240 x 180 box centred in 320 x 240 leaves 40 columns and 30 rows on each side, so text may
  // occupy columns 40 to 279 and rows 30 to 209.
  EXPECT_GE(box.minX, 40);
  EXPECT_LT(box.maxX, 280);
  EXPECT_GE(box.minY, 30);
  EXPECT_LT(box.maxY, 210);
  // Any unknown position code is centred too.
  EXPECT_EQ(centred.pixels, Draw("Hello world", 7).pixels);

  // Only the place may vary, so the test compares the number of text pixels. An equal count also
  // shows that no part of the text was cut off at a frame edge.
  Frame random = Draw("Hello world", PositionRandom);
  EXPECT_EQ(box.count, Changed(random, Background).count);
}

TEST_F(Renderer, TransparencyWeighsTheTextAgainstTheFrame) {
  Frame opaque = Draw("Blend me", PositionCentre);
  settings.transparency = 75;
  Frame blended = Draw("Blend me", PositionCentre);
  // Weight 96 of 128 is transparency 75. For the red channel (96 * 0x20 + 32 * 0xFF) >> 7 = 0x57,
  // and the whole pixel becomes 0x00576F87.
  const uint32_t mixed = FrameText::BlendPixel(Background, White, 96);
  // The opaque frame serves as the mask: where it is White the blended frame must hold the mixed
  // colour, and elsewhere the untouched background.
  for (size_t i = 0; i < opaque.pixels.size(); ++i)
    ASSERT_EQ(opaque.pixels[i] == White ? mixed : Background, blended.pixels[i]) << i;

  // At the full frame weight of 128 the text adds nothing: (128 * 0x20) >> 7 is 0x20 again.
  settings.transparency = 100;
  EXPECT_EQ(0, Changed(Draw("Blend me", PositionCentre), Background).count);
}

// The text and box stay the same between the two draws, so this also shows that a new font size
// index alone is enough to lay the text out again. The limits 12 and 30 lie far apart to avoid
// depending on exact glyph metrics.
TEST_F(Renderer, LargerFontSizeIndexDrawsLargerText) {
  settings.fontSizeIndex = 1; // 8 points
  Box small = Changed(Draw("Size", PositionTopLeft), Background);
  settings.fontSizeIndex = 13; // 48 points
  Box large = Changed(Draw("Size", PositionTopLeft), Background);
  EXPECT_LT(small.maxY - small.minY, 12);
  EXPECT_GT(large.maxY - large.minY, 30);
}

TEST_F(Renderer, EmptyTextDrawsNothing) {
  EXPECT_EQ(0, Changed(Draw("", PositionCentre), Background).count);
}

TEST_F(Renderer, TextFileGivesOnePhrasePerLine) {
  std::string path = Fixture("phrases.txt");
  {
    // Binary mode keeps the line ends as written here; text mode would turn each "\n" into "\r\n".
    std::ofstream file(path, std::ios::binary);
    file << "first line\r\n"
         << "x\n"       // one character and its line end: a phrase
         << "\n"        // a bare line end is not
         << std::string(300, 'H') << "\n"  // read in two pieces
         << "z";        // one character without a line end is not
  }
  renderer.SetText(path, 240, 180);
  // The carriage return is gone but the newline stays in the phrase. A piece holds at most 255
  // characters, so 300 come back as 255 and 45 plus the newline. Pieces of a single character, the
  // bare newline and the final "z", are dropped.
  std::vector<std::string> expected{"first line\n", "x\n", std::string(255, 'H'),
                                    std::string(45, 'H') + "\n"};
  EXPECT_EQ(expected, renderer.Phrases());

  // Each draw picks one phrase at random.
  for (int draw = 0; draw < 8; ++draw) {
    // Every phrase in the list has visible glyphs, so the check holds whichever one is picked.
    Frame frame(320, 240, Background);
    renderer.DrawText(frame.Data(), 320, 240, PositionCentre);
    EXPECT_GT(Changed(frame, Background).count, 0);
  }

  // The same text, box and font size do not read the file again.
  { std::ofstream(path, std::ios::binary) << "another\n"; }
  renderer.SetText(path, 240, 180);
  EXPECT_EQ(4u, renderer.Phrases().size());
  // One row less in the box is enough to make the renderer read the file again.
  renderer.SetText(path, 240, 179);
  EXPECT_EQ(std::vector<std::string>{"another\n"}, renderer.Phrases());
}

TEST_F(Renderer, TextFileWithoutPhrasesDrawsNothing) {
  // Each piece of this file is one character long, so the phrase list ends up empty and the draw
  // has nothing to pick from.
  std::string path = Fixture("empty.txt");
  { std::ofstream(path, std::ios::binary) << "\n\nb"; }
  renderer.SetText(path, 240, 180);
  Frame frame(320, 240, Background);
  renderer.DrawText(frame.Data(), 320, 240, PositionRandom);
  EXPECT_EQ(0, Changed(frame, Background).count);
}

TEST_F(Renderer, MissingFontDrawsNothing) {
  std::string font = ProgramFolder() + "FONT.TTF";
  std::string aside = font + ".aside";
  ASSERT_TRUE(MoveFileA(font.c_str(), aside.c_str()));
  // gd keeps opened fonts in a cache, so a font loaded by an earlier test would still be found
  // after the file was moved away.
  gdFontCacheShutdown();
  Frame frame = Draw("No font", PositionCentre);
  // The font goes back before the result is checked, since the other tests need it.
  MoveFileA(aside.c_str(), font.c_str());
  EXPECT_EQ(0, Changed(frame, Background).count);
}

namespace {

// Pictures are filled with Red and drawn on Blue frames, so Changed finds exactly the area that
// the picture covers.
constexpr uint32_t Red = 0x00FF0000;
constexpr uint32_t Blue = 0x000000FF;

using Writer = std::function<void(gdImage*, FILE*)>;

void WritePicture(const std::string& path, int width, int height, const Writer& write,
                  bool palette = false) {
  gdImage* image = palette ? gdImageCreate(width, height) : gdImageCreateTrueColor(width, height);
  // A palette picture takes a colour index, and the first colour allocated has index 0. A true
  // colour picture takes the packed colour value itself.
  int colour = palette ? (gdImageColorAllocate(image, 255, 0, 0), 0)
                       : gdImageColorAllocate(image, 255, 0, 0);
  // gd includes both corners in the rectangle, hence the - 1.
  gdImageFilledRectangle(image, 0, 0, width - 1, height - 1, colour);
  // Binary mode matters: text mode would insert a carriage return before each 0x0A byte of the
  // picture data.
  FILE* file = std::fopen(path.c_str(), "wb");
  write(image, file);
  std::fclose(file);
  gdImageDestroy(image);
}

const Writer Png = [](gdImage* image, FILE* file) { gdImagePng(image, file); };

} // namespace

TEST_F(Renderer, PictureOfTheFramesAspectCoversAllButTheLastRowAndColumn) {
  std::string path = Fixture("frame-aspect.png");
  WritePicture(path, 320, 240, Png);
  renderer.LoadImage(640, 480, path); // keep proportions: 641 x 481
  Frame frame(640, 480, Blue);
  renderer.BlendImage(frame.Data());
  Box box = Changed(frame, Blue);
  EXPECT_EQ(0, box.minX);
  EXPECT_EQ(0, box.minY);
  // Columns 0 to 638 and rows 0 to 478 are red, while column 639 and row 479 keep the frame's
  // colour.
  EXPECT_EQ(638, box.maxX);
  EXPECT_EQ(478, box.maxY);
  EXPECT_EQ(Red, frame.At(300, 200));
}

TEST_F(Renderer, KeptProportionsCentreAWidePicture) {
  std::string path = Fixture("wide.png");
  WritePicture(path, 320, 120, Png);
  renderer.LoadImage(640, 480, path); // 640 x 241, 119 rows from the top
  Frame frame(640, 480, Blue);
  renderer.BlendImage(frame.Data());
  Box box = Changed(frame, Blue);
  // 320 x 120 doubles to 640 x 240, and one extra row makes 241. (480 - 241) / 2 = 119, and rows
  // 119 to 359 are all 241 of them, as the picture ends well above the frame's last row.
  EXPECT_EQ(119, box.minY);
  EXPECT_EQ(359, box.maxY);

  settings.keepProportions = 0; // stretched to the frame at the next load
  renderer.LoadImage(640, 480, path);
  Frame stretched(640, 480, Blue);
  renderer.BlendImage(stretched.Data());
  EXPECT_EQ(0, Changed(stretched, Blue).minY);
}

TEST_F(Renderer, ReaderIsChosenByTheNameOfThePicture) {
  const Writer jpeg = [](gdImage* image, FILE* file) { gdImageJpeg(image, file, 95); };
  const Writer gif = [](gdImage* image, FILE* file) { gdImageGif(image, file); };
  // The 0 is the palette index of the fill colour, which WBMP takes as its foreground. This is why
  // the case needs a palette picture.
  const Writer wbmp = [](gdImage* image, FILE* file) { gdImageWBMP(image, 0, file); };
  struct Case {
    const char* name;
    Writer writer;
    bool palette;
    bool drawn;
  };
  const Case cases[] = {
      {"upper.PNG", Png, false, true},
      {"photo.jpg", jpeg, false, true},
      {"anim.gif", gif, true, true},
      {"mono.wbmp", wbmp, true, true},
      {"named.png.gif", Png, false, true}, // ".png" anywhere picks the PNG reader
      {"photo.jpeg", jpeg, false, false},  // not a recognised name
      {"wrong.gif", Png, false, false},    // the GIF reader fails on PNG data
  };
  settings.keepProportions = 0;
  for (const Case& c : cases) {
    std::string path = Fixture(c.name);
    WritePicture(path, 40, 30, c.writer, c.palette);
    // A new renderer for each case, so that a picture left from the case before cannot hide a
    // failed load.
    FrameText fresh(&settings);
    fresh.LoadImage(64, 48, path);
    Frame frame(64, 48, Blue);
    fresh.BlendImage(frame.Data());
    // A drawn picture covers 63 x 47 = 2961 pixels, leaving out the last column and row. Counting
    // pixels that differ from Blue also suits JPEG and WBMP, which do not bring back the exact
    // red.
    EXPECT_EQ(c.drawn ? 63 * 47 : 0, Changed(frame, Blue).count) << c.name;
  }
  FrameText missing(&settings);
  // Nothing was written under this name, so the load fails and blending must leave the frame
  // alone.
  missing.LoadImage(64, 48, Fixture("missing.png"));
  Frame frame(64, 48, Blue);
  missing.BlendImage(frame.Data());
  EXPECT_EQ(0, Changed(frame, Blue).count);
}
