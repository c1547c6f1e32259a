// The classic skin resources: attribute parsers, areas, bitmap fonts from
// colour runs, nine-part drawing, and loading a package from its members.
// First: on Windows it brings the system headers, whose DrawText macro
// must see the font's method too.
#include "OptiUtils.h"

#include "NiceUtil.h"
#include "OptiRes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using classlib::TPoint;
using classlib::TRect;

namespace {

// A 32-bit Windows bitmap file of the picture.
std::string BitmapFile(const TBitmap32& bmp) {
  const std::int32_t w = bmp.Width(), h = bmp.Height();
  const std::uint32_t data = static_cast<std::uint32_t>(w) * h * 4;
  std::string s(54 + data, '\0');
  auto put32 = [&s](std::size_t at, std::uint32_t v) { std::memcpy(&s[at], &v, 4); };
  s[0] = 'B';
  s[1] = 'M';
  put32(2, static_cast<std::uint32_t>(s.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  s[26] = 1;
  s[28] = 32;
  for (int y = 0; y < h; ++y)
    std::memcpy(&s[54 + static_cast<std::size_t>(h - 1 - y) * w * 4], bmp.Scanline(y), static_cast<std::size_t>(w) * 4);
  return s;
}

class TMapPack : public TStreamPack {
public:
  std::map<std::string, std::string> Members;
  std::unique_ptr<classlib::TStream> GetStream(const std::string& name) override {
    auto it = Members.find(name);
    if (it == Members.end()) return nullptr;
    return std::make_unique<classlib::TMemoryStream>(it->second);
  }
};

// Pixel value of a grey level, to tell pixels apart by number.
std::uint32_t Grey(int v) { return static_cast<std::uint32_t>(v << 16 | v << 8 | v); }

} // namespace

TEST(OptiResTest, AttributeParsers) {
  const std::pair<const char*, TPoint> points[] = {
      {"10,20", {10, 20}}, {"-60,1", {-60, 1}}, {"12", {0, 0}}, {"a,3", {0, 0}}, {" 7,$10", {7, 16}}, {"", {0, 0}},
  };
  for (const auto& [text, want] : points) {
    const TPoint p = StrToPoint(text);
    EXPECT_EQ(p.X, want.X) << text;
    EXPECT_EQ(p.Y, want.Y) << text;
  }
  EXPECT_EQ(StrToPair("", 10, 10), (TIntPair{10, 10}));
  EXPECT_EQ(StrToPair("5", 10, 11), (TIntPair{5, 11}));
  EXPECT_EQ(StrToPair(",7", 10, 11), (TIntPair{10, 7}));
  EXPECT_EQ(PairPart("7", 1), "");
  EXPECT_EQ(PairPart("7", 0), "7");
  EXPECT_EQ(StrToIntDefault("x", -3), -3);
  EXPECT_EQ(HTMLToColor("#FF8000"), 0x000080FF);
  EXPECT_EQ(HTMLToColor("#zz0000"), 255);
  EXPECT_EQ(HTMLToColor("#000000"), 0);
  EXPECT_EQ(HTMLToColor("#abc"), 0xBC0A00); // three digits read as they stand
}

TEST(OptiResTest, AreasClipToTheirPicture) {
  const std::pair<std::array<std::int64_t, 4>, TRect> cases[] = {
      {{2, 3, 4, 5}, {2, 3, 6, 8}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},           // no size: empty
      {{5, 5, 100000, 100000}, {5, 5, 10, 10}}, // beyond the picture
      {{3, 3, -4, 2}, {3, 3, 3, 5}},          // negative extent: empty
      {{-5, -5, 8, 8}, {0, 0, 3, 3}},
      {{50, 50, 4, 4}, {10, 10, 10, 10}},
  };
  for (const auto& [in, want] : cases) {
    const TRect r = ClipToPicture(in[0], in[1], in[2], in[3], 10, 10);
    EXPECT_EQ(r, want) << in[0] << "," << in[1] << " " << in[2] << "x" << in[3];
  }
}

TEST(OptiResTest, FontGlyphsFollowTheColourRunsOfTheBottomRow) {
  // A strip 28 wide, 5 high: runs of 4, 6, 6, 6 and 6 on the bottom row;
  // each glyph's column x holds grey level x above it.
  TBitmap32 bmp(30, 5);
  const int runs[] = {4, 6, 6, 6, 6};
  int x = 0, colour = 0;
  for (int run : runs) {
    for (int i = 0; i < run; ++i, ++x) bmp.SetPixel(x, 4, colour ? 0xFFFFFF : 0x808080);
    colour ^= 1;
  }
  for (int c = 0; c < 30; ++c)
    for (int y = 0; y < 4; ++y) bmp.SetPixel(c, y, Grey(c));
  TOptiFont font;
  font.Chars = " 0123";
  font.Strip = {&bmp, {0, 0, 28, 5}};
  font.MeasureGlyphs();
  const int widths[] = {4, 6, 6, 6, 6}, offsets[] = {0, 4, 10, 16, 22};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(font.Glyph(font.Chars[i]).Width, widths[i]) << i;
    EXPECT_EQ(font.Glyph(font.Chars[i]).Offset, offsets[i]) << i;
  }
  EXPECT_EQ(font.Glyph('9').Width, 0);

  // "30": the glyph of 3 at x, that of 0 at x + 6, glyph rows only.
  TBitmap32 out(20, 4);
  TBitmapCanvas canvas(out);
  font.DrawText("30", canvas, {2, 0, 20, 4});
  EXPECT_EQ(out.Pixel(2, 0), Grey(22));
  EXPECT_EQ(out.Pixel(7, 3), Grey(27));
  EXPECT_EQ(out.Pixel(8, 0), Grey(4));
  EXPECT_EQ(out.Pixel(14, 0), 0u);

  // A run reaching the picture's right edge stops there.
  bmp.SetPixel(28, 4, 0x808080);
  bmp.SetPixel(29, 4, 0x808080);
  font.Chars = "0123456789";
  font.Strip = {&bmp, {22, 0, 30, 5}};
  font.MeasureGlyphs();
  EXPECT_EQ(font.Glyph('0').Width, 8);
  EXPECT_EQ(font.Glyph('1').Width, 0);
}

TEST(OptiResTest, SplitAreaKeepsCornersAndStretchesTheSplitRow) {
  // A 29 x 52 area whose every row y holds grey level y.
  TBitmap32 src(29, 52);
  for (int y = 0; y < 52; ++y)
    for (int x = 0; x < 29; ++x) src.SetPixel(x, y, Grey(y + (x == 14 ? 100 : 0)));
  const TOptiArea area{&src, {0, 0, 29, 52}};

  TBitmap32 same(29, 52);
  TBitmapCanvas sameCanvas(same);
  DrawSplitArea(area, sameCanvas, {0, 0, 29, 52}, {14, 40});
  for (int y = 0; y < 52; ++y)
    for (int x = 0; x < 29; ++x) ASSERT_EQ(same.Pixel(x, y), src.Pixel(x, y)) << x << "," << y;

  TBitmap32 tall(29, 300);
  TBitmapCanvas tallCanvas(tall);
  DrawSplitArea(area, tallCanvas, {0, 0, 29, 300}, {14, 40});
  for (int y = 0; y < 40; ++y) ASSERT_EQ(tall.Pixel(0, y), Grey(y));
  for (int y = 40; y < 289; ++y) ASSERT_EQ(tall.Pixel(0, y), Grey(40)) << y;
  for (int y = 289; y < 300; ++y) ASSERT_EQ(tall.Pixel(0, y), Grey(y - 248));

  // A split point outside the area reads nothing outside it.
  TBitmap32 wide(60, 60);
  TBitmapCanvas wideCanvas(wide);
  DrawSplitArea(area, wideCanvas, {0, 0, 60, 60}, {5000, -9});
  EXPECT_EQ(wide.Pixel(59, 0), src.Pixel(28, 0));
}

TEST(OptiResTest, PackageLoadsImagesAreasAndFonts) {
  TBitmap32 picture(40, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) picture.SetPixel(x, y, static_cast<std::uint32_t>(x << 8 | y));
  TMapPack pack;
  pack.Members["interface.xml"] =
      "<SKIN><IMAGE id=\"A\" file=\"p.bmp\"><AREA id=\"One\" pos=\"2,3\" size=\"5,4\"/>"
      "<AREA id=\"one\" pos=\"9,9\" size=\"1,1\"/><AREA id=\"Huge\" pos=\"10,10\" size=\"100000,100000\"/>"
      "<AREA id=\"NoSize\" pos=\"1,1\"/></IMAGE>"
      "<IMAGE id=\"a\" file=\"p.bmp\"><AREA id=\"Two\" pos=\"0,0\" size=\"3,3\"/></IMAGE>"
      "<FONT id=\"F\" img=\"a.Two\" chars=\"&gt;\"/><FONT id=\"Blank\" img=\"a.None\" chars=\"0\"/></SKIN>";
  pack.Members["p.bmp"] = BitmapFile(picture);
  TOptiResource res;
  res.Load(pack);
  ASSERT_EQ(res.Images.size(), 2u);
  // The last image of an id wins, areas match in any case, the first one.
  EXPECT_EQ(res.FindImage("A"), res.Images[1].get());
  TOptiArea area;
  res.GetArea("A.Two", area);
  EXPECT_EQ(area.Rect, (TRect{0, 0, 3, 3}));
  TOptiArea one;
  res.Images[0]->GetArea("ONE", one);
  EXPECT_EQ(one.Rect, (TRect{2, 3, 7, 7}));
  const TBitmap32 cut = AreaBitmap(one);
  ASSERT_EQ(cut.Width(), 5);
  EXPECT_EQ(cut.Pixel(0, 0), picture.Pixel(2, 3));
  EXPECT_EQ(cut.Pixel(4, 3), picture.Pixel(6, 6));
  TOptiArea huge;
  res.Images[0]->GetArea("Huge", huge);
  EXPECT_EQ(AreaBitmap(huge).Width(), 30);
  TOptiArea noSize;
  res.Images[0]->GetArea("NoSize", noSize);
  EXPECT_TRUE(noSize.Empty());
  EXPECT_EQ(AreaBitmap(noSize).Width(), 0);

  // Unknown names leave the area as it was.
  TOptiArea kept{&picture, {1, 2, 3, 4}};
  for (const char* name : {"CP", "Z.Two", "A.Nothing", ""}) {
    res.GetArea(name, kept);
    EXPECT_EQ(kept.Rect, (TRect{1, 2, 3, 4})) << name;
  }
  auto font = res.GetFont("f");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->Chars, ">");
  EXPECT_EQ(font->Glyph('>').Width, 1);
  auto blank = res.GetFont("Blank");
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->Glyph('0').Width, 0);
  EXPECT_FALSE(res.GetFont("Missing"));
}

TEST(OptiResTest, BrokenPackagesFail) {
  TMapPack noXml;
  TOptiResource res;
  EXPECT_THROW(res.Load(noXml), classlib::EStreamError);

  TMapPack png;
  png.Members["interface.xml"] = "<SKIN><IMAGE id=\"A\" file=\"skin.bmp\"/></SKIN>";
  png.Members["skin.bmp"] = "\x89PNG\r\n\x1a\n0000000000000000000000000000";
  EXPECT_THROW(res.Load(png), EInvalidGraphic);

  TMapPack missing;
  missing.Members["interface.xml"] = "<SKIN><IMAGE id=\"A\" file=\"gone.bmp\"/></SKIN>";
  EXPECT_THROW(res.Load(missing), classlib::EStreamError);

  // Nesting is no error here; the builder decides how deep it builds.
  TMapPack deep;
  std::string xml = "<SKIN>";
  for (int i = 0; i < 5000; ++i) xml += "<CONTROL>";
  for (int i = 0; i < 5000; ++i) xml += "</CONTROL>";
  deep.Members["interface.xml"] = xml + "</SKIN>";
  EXPECT_NO_THROW(res.Load(deep));
  EXPECT_TRUE(res.Root());
}
