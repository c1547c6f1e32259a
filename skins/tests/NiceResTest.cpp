/*
 * Loads small XML skins with in-memory bitmaps into TSkinResManager and checks the resources it
 * hands back: colours, image areas, fonts, icons, macros and menus. A test that needs pictures
 * fills the pack first, then loads the skin text, then looks resources up by kind and id or
 * through a dedicated getter. Several bitmaps carry pixel values that tell where they came from,
 * so drawing can be checked by reading single pixels of a TBitmap32. Text goes through a canvas
 * with fixed metrics, so expected sizes do not depend on installed fonts.
 */
#include "NiceRes.h"
#include "Bmp24.h"

#include "Entities.h"
#include "KeyMgr.h"
#include "LanguageManager.h"
#include "ModelMgr.h"

#include <gtest/gtest.h>

#include <map>

using classlib::TRect;

namespace {

using bmp24::Bmp24;

class TMemPack : public TStreamPack {
public:
  std::map<std::string, std::string> Members;
  // A name missing from the map yields an empty stream, not null. The map compares names exactly,
  // case included, so "B.BMP" would not find "b.bmp" here.
  std::unique_ptr<classlib::TStream> GetStream(const std::string& name) override {
    auto it = Members.find(name);
    return std::make_unique<classlib::TMemoryStream>(it == Members.end() ? std::string() : it->second);
  }
};

// Measures text as 7 pixels per byte and 13 high, whatever the font. TextRect only records the
// string and paints nothing, so pixels probed after a draw come from fills and images alone.
class TTestText : public TSkinTextCanvas {
public:
  explicit TTestText(TBitmap32& b) : canvas_(b) {}
  TImageCanvas& Images() override { return canvas_; }
  classlib::TSize TextExtent(std::string_view text) override { return {static_cast<int>(7 * text.size()), 13}; }
  void SetFont(const std::string&, int, bool) override {}
  void TextRect(const TRect&, int, int, std::string_view text, classlib::TColor) override { drawn.emplace_back(text); }
  std::vector<std::string> drawn;

private:
  TBitmapCanvas canvas_;
};

// Members are destroyed in reverse order, so res goes before the pack and the tree it was loaded
// from. Pack members have to be in place before Load.
struct TSkin {
  TXMLTree xml;
  TMemPack pack;
  TSkinResManager res;
  void Load(const std::string& text) {
    classlib::TMemoryStream s(text);
    xml.LoadFromStream(s);
    res.Load(*xml.Root, pack);
  }
};

// Glyph strip for "0123456789:": glyph i is i + 1 pixels wide, markers on the last row.
TBitmap32 DigitStrip() {
  // Glyph i takes i + 1 columns plus one for its marker, 77 in all. The last glyph starts at 65
  // and its marker lands on 76, the final column.
  int w = 0;
  for (int i = 0; i < 11; ++i) w += i + 2;
  TBitmap32 b(w, 6);
  int x = 0;
  for (int i = 0; i < 11; ++i) {
    // The pixel value names the glyph, so a probe of the output shows which one was drawn there:
    // 0x105 is the digit 5.
    for (int gx = 0; gx <= i; ++gx) b.SetPixel(x + gx, 0, static_cast<std::uint32_t>(0x100 + i));
    x += i + 1;
    b.SetPixel(x, 5, 0xFF0000);
    ++x;
  }
  return b;
}

} // namespace

TEST(NiceRes, Colours) {
  TSkin skin;
  skin.Load("<skin><COLOR id=\"navy\" RGB=\"#123456\"/><color ID=\"Mine\" rgb=\"#FF8000\"/><junk/></skin>");
  // TColor keeps red in the low byte, so "#FF8000" reads back as 0x0080FF. The skin's own "navy"
  // does not replace the built-in one, malformed hex gives 255, and an unknown or empty name gives
  // 0.
  const std::pair<std::string, classlib::TColor> cases[] = {
      {"Navy", 0x800000}, {"fuchsia", 0xFF00FF}, {"Unknown", 0}, {"#00FF00", 0x00FF00},
      {"mine", 0x0080FF}, {"#zz", 255}, {"", 0}};
  for (const auto& [text, colour] : cases) EXPECT_EQ(skin.res.GetColor(text), colour) << text;
  EXPECT_EQ(skin.res.Count(), 18u);
}

TEST(NiceRes, AreasFramesAndEffects) {
  TSkin skin;
  TBitmap32 pic(60, 50);
  pic.SetPixel(1, 1, 0xFF00FF);
  skin.pack.Members["b.bmp"] = Bmp24(pic);
  skin.Load(R"X(<skin>
    <IMAGE id="Buttons" file="b.bmp">
      <Area id="grid" Pos="0,0" Size="10,20" Repeat="3,2"/>
      <Area id="nine" Size="40,20" Resize="Split"/>
      <Area id="keyed" Size="4,4" Mask="Color,White" colorkey="#FF00FF"/>
      <Area id="huge" Size="0,0" Repeat="100000,100000"/>
      <Area id="neg" Size="-5,-7" Repeat="3,3" Resize="tile"/>
      <Area id="far" Pos="1000000,5" Center="99,99" Resize="Split"/>
    </IMAGE>
    <IMAGE id="Again" file="B.BMP"/>
    <IMAGE id="Climb" file="../x.bmp"/>
    </skin>)X");
  auto* grid = skin.res.GetImagePack("buttons.GRID");
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->Count(), 6);
  // Frames run row by row with one pixel between them: the step is 11 across and 21 down for a 10
  // by 20 frame.
  const TRect expected[] = {{0, 0, 10, 20}, {11, 0, 21, 20}, {22, 0, 32, 20},
                            {0, 21, 10, 41}, {11, 21, 21, 41}, {22, 21, 32, 41}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dynamic_cast<TAlphaImageRegion&>(grid->Frame(i)).Frame(), expected[i]);

  auto* whole = skin.res.GetImagePack("Buttons");
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->FrameWidth(), 60);
  // An unknown area falls back to the whole image, while an unknown image gives null.
  EXPECT_EQ(skin.res.GetImagePack("Buttons.nosuch"), whole);
  EXPECT_EQ(skin.res.GetImagePack("Nobody.grid"), nullptr);

  auto* nine = dynamic_cast<TCenterSplitImage*>(&skin.res.GetImagePack("Buttons.nine")->Frame(0));
  ASSERT_NE(nine, nullptr);
  // No Center is given, so the split point is the middle of the 40 by 20 area.
  EXPECT_EQ(nine->Center(), (classlib::TPoint{20, 10}));

  // Keyed on magenta, not white: the magenta pixel is left out.
  TAlphaImage& keyed = skin.res.GetImagePack("Buttons.keyed")->Frame(0);
  EXPECT_TRUE(keyed.HasMask());
  TBitmap32 out(4, 4);
  TBitmapCanvas canvas(out);
  // The fill makes skipped pixels visible: the keyed one keeps this colour, while an ordinary
  // black one overwrites it with 0.
  canvas.FillRect({0, 0, 4, 4}, 0x0000FF);
  DrawAlphaImage(keyed, canvas, {0, 0, 4, 4});
  EXPECT_EQ(ColorOfPixel(out.Pixel(1, 1)), 0x0000FF);
  EXPECT_EQ(out.Pixel(2, 2), 0u);

  // Grids stop where frames leave the picture; negative sizes are empty.
  EXPECT_EQ(skin.res.GetImagePack("Buttons.huge")->Count(), 60 * 50);
  auto* neg = skin.res.GetImagePack("Buttons.neg");
  EXPECT_EQ(neg->Count(), 9);
  EXPECT_EQ(neg->Frame(0).Width(), 0);
  auto* far = skin.res.GetImagePack("Buttons.far");
  // The first frame is kept even when it starts outside the picture; it just has no scanlines.
  EXPECT_EQ(far->Count(), 1);
  EXPECT_EQ(far->Frame(0).Scanline(0), nullptr);
  // Nothing is compared afterwards: the point is that drawing a frame with null scanlines returns
  // normally.
  DrawAlphaImage(far->Frame(0), canvas, {0, 0, 4, 4});

  // One picture for one file; a member outside the pack is an empty picture.
  auto* first = static_cast<TSkinResImage*>(skin.res.Find(rkImage, "buttons"));
  auto* again = static_cast<TSkinResImage*>(skin.res.Find(rkImage, "again"));
  // The file names differ in case and the pack would return nothing for "B.BMP", so the picture
  // has to be reused by a comparison that ignores case.
  EXPECT_EQ(first->Picture, again->Picture);
  EXPECT_EQ(skin.res.FindImageByFile("B.bmp"), first);
  auto* climb = static_cast<TSkinResImage*>(skin.res.Find(rkImage, "climb"));
  EXPECT_EQ(climb->Picture->Width(), 0);
  EXPECT_EQ(skin.res.GetImagePack("Climb")->Count(), 1);
}

TEST(NiceRes, FontsIconsAndMacros) {
  TSkin skin;
  skin.pack.Members["digits.bmp"] = Bmp24(DigitStrip());
  TBitmap32 icons(20, 10);
  // Frames are 9 wide with a one-pixel gap, so frame 1 starts at 10 and this pixel becomes its
  // column 5.
  icons.SetPixel(15, 0, 0x777777);
  skin.pack.Members["icons.bmp"] = Bmp24(icons);
  skin.Load(R"X(<skin>
    <IMAGE id="d" file="digits.bmp"/>
    <IMAGE id="i" file="icons.bmp"><Area id="strip" Size="9,10" Repeat="2,1"/></IMAGE>
    <FONT id="digits" Symbols="0123456789:" Pattern="d"/>
    <FONT id="none" Pattern="nothing.here"/>
    <FONT id="sys" Type="System" Family="Tahoma" Size="x" Style="Bold"/>
    <ICONS id="set" src="i.strip"><ICON Ofs="1" link="App.Play"/><ICON link=""/><ICON Ofs="5" link="App.Stop"/></ICONS>
    <ICONS id="none" src="q.q"><ICON link="App.Play"/></ICONS>
    <MACROS id="m" do2="b" do1="a" do9="z" do5=""/>
    </skin>)X");
  auto* font = static_cast<TSkinResFont*>(skin.res.Find(rkFont, "digits"));
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->Glyphs, nullptr);
  ASSERT_EQ(font->Glyphs->Count(), 12); // the marker in the last column ends an empty frame
  TBitmap32 out(100, 10);
  TTestText text(out);
  // Not a sum over the characters: 15 of them, drawn as 0 when unknown, would already need 15
  // pixels without gaps.
  EXPECT_EQ(font->TextWidth(text, "anything at all"), 6);
  EXPECT_EQ(font->TextHeight(text, "1"), 2);
  font->DrawText(text, {0, 0, 100, 10}, "1:05x");
  // Glyph i is i + 1 wide, one pixel between glyphs: 1 at 0, : at 3, 0 at 15, 5 at 17, x (as 0) at 24.
  const std::pair<int, std::uint32_t> probes[] = {
      {0, 0x101}, {1, 0x101}, {2, 0}, {3, 0x10A}, {13, 0x10A}, {14, 0}, {15, 0x100}, {17, 0x105}, {22, 0x105}, {24, 0x100}};
  for (const auto& [x, pixel] : probes) EXPECT_EQ(out.Pixel(x, 0), pixel) << x;

  auto* none = static_cast<TSkinResFont*>(skin.res.Find(rkFont, "none"));
  EXPECT_EQ(none->Glyphs, nullptr);
  EXPECT_EQ(none->TextHeight(text, "x"), 0);
  none->DrawText(text, {0, 0, 10, 10}, "x");
  auto* sys = static_cast<TSkinResFont*>(skin.res.Find(rkFont, "sys"));
  EXPECT_TRUE(sys->SystemFont);
  // A size that is not a number falls back to 8.
  EXPECT_EQ(sys->FontSize, 8);
  EXPECT_TRUE(sys->Bold);
  EXPECT_EQ(sys->TextWidth(text, "abc"), 21);

  TAlphaImage* play = skin.res.FindIcon("app.play");
  // Two icon sets link App.Play; the one whose source cannot be found does not hide the good one.
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->Scanline(0)[5], 0x777777u);
  // Offset 5 is past the two frames of the strip, which gives an error image; a command with no
  // icon at all gives null.
  EXPECT_NE(dynamic_cast<TErrorAlphaImage*>(skin.res.FindIcon("App.Stop")), nullptr);
  EXPECT_EQ(skin.res.FindIcon("App.Open"), nullptr);
  // Lines follow the number in the attribute name, not the order written, and the empty do5 is
  // dropped.
  EXPECT_EQ(static_cast<TSkinResMacros*>(skin.res.Find(rkMacros, "m"))->Lines, (std::vector<std::string>{"a", "b", "z"}));
}

TEST(NiceRes, Menus) {
  TSkin skin;
  TEntityManager entities;
  TKeyboardManager keys(entities);
  TLanguageManager language;
  TModelManager models;
  // The managers and the language line are set before Load, because the caption is already
  // expected to be translated right after it. Key texts are checked only after UpdateTexts.
  skin.res.Entities = &entities;
  skin.res.Keys = &keys;
  skin.res.Language = &language;
  skin.res.Models = &models;
  language.SetLine("App.Open=Open...");
  keys.Aliases = {{"Main", "Ctrl+O", "App.Open"}};
  std::string deep = "<MENU id=\"deep\">";
  for (int i = 0; i < 5000; ++i) deep += "<i Link=\"x\">";
  for (int i = 0; i < 5000; ++i) deep += "</i>";
  deep += "</MENU>";
  skin.Load("<skin><MENU id=\"main\" BGColor=\"Navy\"><item Link=\"App.Open\"><sub Link=\"App.Sub\"/></item><sep/>"
            "<item Link=\"App.Title\"/></MENU>" + deep + "</skin>");
  auto* menu = static_cast<TSkinResMenu*>(skin.res.Find(rkMenu, "main"));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Items.size(), 3u);
  EXPECT_EQ(menu->Items[0].Caption, "Open...");
  EXPECT_EQ(menu->Items[0].Items.at(0).Link, "App.Sub");
  EXPECT_EQ(menu->Items[1].Caption, "-");
  menu->UpdateTexts();
  EXPECT_EQ(menu->Items[0].KeyText, "Ctrl+O");
  TBitmap32 out(100, 20);
  TTestText text(out);
  EXPECT_EQ(menu->MeasureItem(text, menu->Items[1]).cy, 3);
  // Seven characters of caption and six of shortcut at 7 pixels each, plus 32 of fixed width: 49 +
  // 42 + 32 = 123.
  EXPECT_EQ(menu->MeasureItem(text, menu->Items[0]), (classlib::TSize{7 * 7 + 7 * 6 + 32, 20}));
  menu->DrawItem(text, menu->Items[0], {0, 0, 100, 20}, false);
  EXPECT_EQ(ColorOfPixel(out.Pixel(50, 10)), 0x800000);
  EXPECT_EQ(text.drawn, (std::vector<std::string>{"Open...", "Ctrl+O"}));

  // A click runs the entity, then the model.
  std::vector<std::string> order;
  // Both callbacks append to one vector, so their relative order can be compared.
  struct TRec {
    std::vector<std::string>* order;
    void Entity(TEntityHolder&) { order->push_back("entity"); }
    void Model() { order->push_back("model"); }
  } rec{&order};
  TBasicEntity title;
  title.OnExecute = MakeEntityHandler<&TRec::Entity>(&rec);
  entities.RegisterEntity("App.Title", &title);
  models.Register("App.Title", std::make_unique<TCommandModel>(MakeHandler<&TRec::Model>(&rec)));
  menu->ItemClick(menu->Items[2]);
  // Clicking the separator must add nothing to the recorded order.
  menu->ItemClick(menu->Items[1]);
  EXPECT_EQ(order, (std::vector<std::string>{"entity", "model"}));
  // title is destroyed before entities, so its registration is cleared while it still exists.
  entities.RegisterEntity("App.Title", nullptr);

  // Follows the first child down until a level has no items. The 5000 nested items must be cut off
  // at MaxDepth levels.
  int depth = 0;
  for (const auto* items = &static_cast<TSkinResMenu*>(skin.res.Find(rkMenu, "deep"))->Items; !items->empty();
       items = &items->front().Items)
    ++depth;
  EXPECT_EQ(depth, TSkinResMenu::MaxDepth);
}
