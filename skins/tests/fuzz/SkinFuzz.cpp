// libFuzzer entry of the skin resource readers (ZIP skins and classic skin
// packages): the bytes before the first zero are the skin description, the
// rest is every member's content (a picture). Everything loaded is drawn and
// shaped once.
#include "NiceRes.h"
#include "OptiRes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Answers every name with a new stream over the same bytes, so whatever picture name the
// description asks for, the fuzzed member is what gets decoded.
class TOneMemberPack : public TStreamPack {
public:
  explicit TOneMemberPack(std::string bytes) : bytes_(std::move(bytes)) {}
  std::unique_ptr<classlib::TStream> GetStream(const std::string&) override {
    return std::make_unique<classlib::TMemoryStream>(bytes_);
  }

private:
  std::string bytes_;
};

// Measures text without a real font: one pixel per byte and 8 high, so "0123:ab" takes 7 by 8.
// Font changes and text output are dropped, while images still reach the real bitmap canvas.
class TNoText : public TSkinTextCanvas {
public:
  explicit TNoText(TImageCanvas& images) : images_(images) {}
  TImageCanvas& Images() override { return images_; }
  classlib::TSize TextExtent(std::string_view text) override { return {static_cast<int>(text.size()), 8}; }
  void SetFont(const std::string&, int, bool) override {}
  void TextRect(const classlib::TRect&, int, int, std::string_view, classlib::TColor) override {}

private:
  TImageCanvas& images_;
};

// The classic package: its description and one picture for every other name.
class TClassicPack : public TStreamPack {
public:
  TClassicPack(std::string xml, std::string picture) : xml_(std::move(xml)), picture_(std::move(picture)) {}
  std::unique_ptr<classlib::TStream> GetStream(const std::string& name) override {
    return std::make_unique<classlib::TMemoryStream>(name == "interface.xml" ? xml_ : picture_);
  }

private:
  std::string xml_, picture_;
};

// Only the load may throw without ending the run. An exception while drawing leaves the function
// uncaught, which libFuzzer reports as a crash.
void ClassicSkin(const std::string& xmlText, const std::string& member) {
  TClassicPack pack(xmlText, member);
  TOptiResource res;
  try {
    res.Load(pack);
  } catch (const std::exception&) {
    return;
  }
  TBitmap32 target(64, 48);
  TBitmapCanvas canvas(target);
  for (const auto& node : res.Root()->Children()) {
    const std::string id = node->GetAttr("id");
    if (auto font = res.GetFont(id)) font->DrawText("0123:ab", canvas, {0, 0, 64, 8});
    for (const auto& area : node->Children()) {
      TOptiArea a;
      // Areas are asked for by both ids joined with a dot: node "main" with child "play" gives
      // "main.play".
      res.GetArea(id + "." + area->GetAttr("id"), a);
      (void)AreaBitmap(a);
      DrawSplitArea(a, canvas, {0, 0, 64, 48}, {7, 9});
      // The start at x = -3 puts the first three columns left of the bitmap, so the clipping code
      // runs too.
      DrawArea(a, canvas, {-3, 5});
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built with an explicit length, because a plain C string would stop at the zero that parts the
  // two halves.
  const std::string all(reinterpret_cast<const char*>(data), size);
  const auto zero = all.find('\0');
  const std::string xmlText = all.substr(0, zero);
  // Without a zero the whole input is the description and the member stays empty, since substr(0,
  // npos) takes everything.
  const std::string member = zero == std::string::npos ? std::string() : all.substr(zero + 1);

  ClassicSkin(xmlText, member);

  // The picture is read on its own first, so it is decoded even when the description is no valid
  // XML and the run ends below.
  classlib::TMemoryStream picture(member);
  try {
    (void)ReadBitmap32(picture);
  } catch (const EInvalidGraphic&) {
  }

  TXMLTree xml;
  classlib::TMemoryStream xmlStream(xmlText);
  if (!xml.LoadFromStream(xmlStream, 64) || !xml.Root) return 0;
  TOneMemberPack pack(member);
  TSkinResManager res;
  res.Load(*xml.Root, pack);
  TBitmap32 target(64, 48);
  TBitmapCanvas canvas(target);
  TNoText text(canvas);
  for (const auto& node : xml.Root->Children()) {
    const std::string id = node->GetAttr("id");
    // The cast relies on Find returning an object of the kind asked for, so the kind and the type
    // must be changed together, here and for fonts and menus below.
    if (auto* image = static_cast<TSkinResImage*>(res.Find(rkImage, id)))
      for (const auto& p : image->Packs)
        for (int i = -1; i <= std::min(p->Count(), 8); ++i) {
          // The index runs from -1 up to Count(), but not past 8, so frames just outside the pack
          // are asked for as well: a pack of 3 gives -1, 0, 1, 2 and 3.
          DrawAlphaImage(p->Frame(i), canvas, {0, 0, 40, 30});
          (void)p->Frame(i).GetRegion({0, 0, 40, 30});
        }
    if (auto* font = static_cast<TSkinResFont*>(res.Find(rkFont, id))) font->DrawText(text, {0, 0, 64, 48}, "0123:ab");
    if (auto* menu = static_cast<TSkinResMenu*>(res.Find(rkMenu, id))) {
      menu->UpdateTexts();
      for (const auto& item : menu->Items) menu->DrawItem(text, item, {0, 0, 64, 20}, false);
    }
  }
  return 0;
}
