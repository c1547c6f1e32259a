/*
 * Turns the elements of a skin description into named resources and serves them by name to the
 * controls. Load adds the default colours, then reads the elements in document order; while
 * loading, a resource looks up others through the manager, so a font or icon set finds just those
 * images that stand before it. Pictures are cut into frame packs whose frames are wrapped in
 * key-colour and resize effects. Fonts and icons refer to these frames without owning them, which
 * is why Clear destroys the newest resource first. Colours, packs and icons are searched linearly,
 * ignoring case.
 */
#include "NiceRes.h"

#include <algorithm>

#include "Entities.h"
#include "KeyMgr.h"
#include "LanguageManager.h"
#include "ModelMgr.h"
#include "MultiLog.h"
#include "NiceUtil.h"
#include "SysUtils.h"

using classlib::SameText;
using classlib::TColor;
using classlib::TRect;

namespace {
// System colour indexes of the menu's column, highlight and text.
constexpr TColor clAppWorkSpace = classlib::clSystemColor | 12;
constexpr TColor clHighlight = classlib::clSystemColor | 13;
constexpr TColor clHighlightText = classlib::clSystemColor | 14;
constexpr TColor clMenuText = classlib::clSystemColor | 7;

// Coordinates are computed in 64 bits from numbers in the skin, then limited rather than wrapped:
// 3000000000 becomes 2147483647.
int Clamp32(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }
} // namespace

void TSkinResource::LoadFromNode(const TXMLNode& node, TStreamPack&) { Id = node.GetAttr("id"); }

void TSkinResColor::LoadFromNode(const TXMLNode& node, TStreamPack& pack) {
  TSkinResource::LoadFromNode(node, pack);
  Color = HTMLToColor(node.GetAttr("RGB"));
}

// ---- fonts

void TSkinResFont::LoadFromNode(const TXMLNode& node, TStreamPack& pack) {
  TSkinResource::LoadFromNode(node, pack);
  // A system font returns early and has no Glyphs, so the other methods test SystemFont before
  // looking at them.
  if (SameText(node.GetAttr("Type"), "System")) {
    SystemFont = true;
    FontName = node.GetAttr("Family");
    FontSize = static_cast<int>(StrToIntDefault(node.GetAttr("Size"), 8));
    Bold = SameText(node.GetAttr("Style"), "Bold");
    return;
  }
  Symbols = node.GetAttr("Symbols");
  // An unknown pattern leaves Glyphs null: the font then has height 0 and draws nothing. The new
  // pack is cut from the strip's first frame, so the strip has to outlive this font.
  if (TNamedImagePack* strip = Manager.GetImagePack(node.GetAttr("Pattern"))) {
    Glyphs = std::make_unique<TImagePack>(strip->Frame(0));
    Glyphs->SplitByMarkers();
  }
}

int TSkinResFont::TextHeight(TSkinTextCanvas& canvas, std::string_view text) {
  if (SystemFont) return canvas.TextExtent(text).cy;
  // The usable height is two less than the frame's, so 12 gives 10.
  return Glyphs ? Glyphs->FrameHeight() - 2 : 0;
}

int TSkinResFont::TextWidth(TSkinTextCanvas& canvas, std::string_view text) {
  if (SystemFont) return canvas.TextExtent(text).cx;
  return 6;
}

void TSkinResFont::DrawText(TSkinTextCanvas& canvas, const TRect& r, std::string_view text, TColor color) {
  if (SystemFont) {
    canvas.SetFont(FontName, FontSize, Bold);
    canvas.TextRect(r, 0, 0, text, color);
    return;
  }
  if (!Glyphs) return;
  std::int64_t x = r.Left;
  for (char ch : text) {
    // The position in Symbols is the frame number. With "ABCA" the letter B gives 1 and A gives 3,
    // since the last match counts; a character not listed falls back to frame 0.
    const auto at = Symbols.rfind(ch);
    TAlphaImage& glyph = Glyphs->Frame(at == std::string::npos ? 0 : static_cast<int>(at));
    DrawAlphaImage(glyph, canvas.Images(),
                   {Clamp32(x), r.Top, Clamp32(x + glyph.Width()), Clamp32(std::int64_t{r.Top} + glyph.Height())});
    // Leaves one pixel between glyphs: widths 5 and 7 from x 10 place the next ones at 16 and 24.
    // The 64-bit x keeps long texts from overflowing.
    x += glyph.Width() + 1;
  }
}

// ---- pictures

TNamedImagePack* TSkinResImage::GetPack(std::string_view areaId) const {
  // Empty if loading failed before the first pack was made.
  if (Packs.empty()) return nullptr;
  if (!areaId.empty())
    for (const auto& p : Packs)
      if (SameText(p->Id, areaId)) return p.get();
  // LoadFromNode puts the whole picture's pack first, which makes the front the fallback.
  return Packs.front().get();
}

void TSkinResImage::LoadArea(const TXMLNode& area, TImagePack& pack) const {
  const TIntPair repeat = StrToPair(area.GetAttr("Repeat"), 1, 1);
  const TIntPair pos = StrToPair(area.GetAttr("Pos"), 0, 0);
  const TIntPair size = StrToPair(area.GetAttr("Size"), 10, 10);
  // A negative size counts as 0, so right and bottom do not fall before left and top.
  const std::int64_t w = std::max<std::int64_t>(size.X, 0), h = std::max<std::int64_t>(size.Y, 0);
  const int pw = Picture->Width(), ph = Picture->Height();
  int made = 0;
  // Frames beyond the first only while their top-left lies in the picture.
  for (std::int64_t r = 0; r < repeat.Y; ++r) {
    // Cells stand one pixel apart: with Pos 0 and height 10 the rows begin at 0, 11 and 22. In a
    // picture 25 high a fourth row would begin at 33, so the loop ends after three, however large
    // Repeat is.
    const std::int64_t y = pos.Y + r * (h + 1);
    if (r > 0 && (y < 0 || y >= ph)) break;
    for (std::int64_t c = 0; c < repeat.X && made < MaxFrames; ++c) {
      const std::int64_t x = pos.X + c * (w + 1);
      // Ends this row; the next one starts again at the first column. The very first frame is
      // exempt, so a Repeat of at least 1,1 yields a frame even for a position outside the
      // picture.
      if ((r > 0 || c > 0) && (x < 0 || x >= pw)) break;
      pack.AddRegion({Clamp32(x), Clamp32(y), Clamp32(x + w), Clamp32(y + h)});
      ++made;
    }
  }
}

std::unique_ptr<TAlphaImage> TSkinResImage::ApplyEffects(const TXMLNode& area, std::unique_ptr<TAlphaImage> frame) const {
  // Each effect takes ownership of the image before it. The resize wrapper goes on last and is
  // therefore the outer type, which the tab captions rely on when they cast a frame to
  // TCenterSplitImage.
  std::unique_ptr<TAlphaImage> e = std::move(frame);
  // colorkey takes precedence over "Mask" "Color,<colour>".
  const std::string mask = area.GetAttr("Mask");
  std::string key;
  bool keyed = false;
  // "Color,Red" gives the key Red, which GetColor resolves below.
  if (SameText(PairPart(mask, 0), "Color")) key = PairPart(mask, 1), keyed = true;
  if (area.HasAttr("colorkey")) key = area.GetAttr("colorkey"), keyed = true;
  if (keyed) {
    auto a = std::make_unique<TAlphedImage>(std::move(e));
    a->SetKeyColor(Manager.GetColor(key));
    e = std::move(a);
  }
  const std::string resize = area.GetAttr("Resize");
  if (SameText(resize, "Stretch")) {
    e = std::make_unique<TStretchedImage>(std::move(e));
  } else if (SameText(resize, "Tile")) {
    e = std::make_unique<TTiledImage>(std::move(e));
  } else if (SameText(resize, "Split")) {
    const TIntPair size = StrToPair(area.GetAttr("Size"), 10, 10);
    // Without Center the split point is half the size, rounded down: 21,9 gives 10,4.
    const TIntPair center = StrToPair(area.GetAttr("Center"), size.X / 2, size.Y / 2);
    e = std::make_unique<TCenterSplitImage>(std::move(e), classlib::TPoint{Clamp32(center.X), Clamp32(center.Y)});
  }
  return e;
}

void TSkinResImage::LoadFromNode(const TXMLNode& node, TStreamPack& pack) {
  // Errors end here with a log entry, and the packs finished before the failure remain usable.
  try {
    TSkinResource::LoadFromNode(node, pack);
    FileName = node.GetAttr("file");
    // An earlier image of the same file lends its picture, so the file is read once. This image is
    // not in the manager's list yet and cannot find itself.
    if (TSkinResImage* same = Manager.FindImageByFile(FileName); same && same->Picture) {
      Picture = same->Picture;
    } else {
      Picture = std::make_shared<TAlphaImageContainer>();
      // A missing stream leaves an unloaded but non-null Picture, so the packs below still have a
      // source to refer to.
      if (auto stream = pack.GetStream(FileName)) Picture->LoadFromStream(stream.get());
    }
    Packs.push_back(std::make_unique<TNamedImagePack>(*Picture, std::string()));
    for (const auto& child : node.Children()) {
      if (!SameText(child->Name, "Area")) continue;
      auto named = std::make_unique<TNamedImagePack>(*Picture, child->GetAttr("id"));
      // A new pack begins with the whole picture as its frame; that frame has to go before the
      // area's own are added.
      named->Clear();
      LoadArea(*child, *named);
      // Splitting changes the set of frames, so it comes before Transform, which wraps the final
      // ones in their effects.
      if (SameText(child->GetAttr("Split"), "Underline")) named->SplitByMarkers();
      const TXMLNode& area = *child;
      named->Transform([this, &area](void*, std::unique_ptr<TAlphaImage> f) { return ApplyEffects(area, std::move(f)); },
                       nullptr);
      Packs.push_back(std::move(named));
    }
  } catch (const std::exception& e) {
    Log(std::string("TSkinResImage.LoadFromNode(") + Id + "): " + e.what());
  }
}

// ---- menus

void TSkinResMenu::LoadFromNode(const TXMLNode& node, TStreamPack& pack) {
  TSkinResource::LoadFromNode(node, pack);
  // Loading the same menu again replaces its items instead of adding to them.
  Items.clear();
  LoadItems(Items, node, 0);
  BGColor = node.GetAttr("BGColor");
}

void TSkinResMenu::LoadItems(std::vector<TEntMenuItem>& into, const TXMLNode& node, int depth) {
  // Bounds the recursion on deeply nested input: levels 0 to 31 are read, and children below them
  // are dropped.
  if (depth >= MaxDepth) return;
  for (const auto& child : node.Children()) {
    TEntMenuItem item;
    item.Link = child->GetAttr("Link");
    // An element without a link keeps the caption "-" and acts as a separator.
    if (!item.Link.empty() && Manager.Language) item.Caption = Manager.Language->GetText(item.Link);
    LoadItems(item.Items, *child, depth + 1);
    into.push_back(std::move(item));
  }
}

void TSkinResMenu::UpdateTexts() {
  // Set before the walk because the key lookup is made within this context.
  Context = "Main";
  UpdateItems(Items);
}

void TSkinResMenu::UpdateItems(std::vector<TEntMenuItem>& items) {
  for (auto& item : items) {
    if (!item.Link.empty()) {
      if (Manager.Language) item.Caption = Manager.Language->GetText(item.Link);
      // Without a keyboard manager the text is emptied, so no old shortcut stays on show.
      item.KeyText = Manager.Keys ? Manager.Keys->KeyOf(Context, item.Link) : std::string();
    }
    // Runs for items without a link too, as they can still have children.
    UpdateItems(item.Items);
  }
}

classlib::TSize TSkinResMenu::MeasureItem(TSkinTextCanvas& canvas, const TEntMenuItem& item) {
  if (item.IsSeparator()) return {0, 3};
  const auto caption = canvas.TextExtent(item.Caption);
  const auto key = canvas.TextExtent(item.KeyText);
  // The 32 covers 22 before the caption, 5 after the key and 5 between them. Caption 50 and key 30
  // give width 112: the caption spans 22 to 72 and the key 77 to 107, matching the offsets in
  // DrawItem.
  return {caption.cx + key.cx + 32, canvas.TextExtent(item.Caption + item.KeyText).cy + 7};
}

void TSkinResMenu::DrawItem(TSkinTextCanvas& canvas, const TEntMenuItem& item, const TRect& r, bool selected) {
  TImageCanvas& c = canvas.Images();
  const TColor column = clAppWorkSpace;
  const TColor background = BGColor.empty() ? classlib::clBtnFace : Manager.GetColor(BGColor);
  if (item.IsSeparator()) {
    c.FillRect(r, background);
    // At the measured height of 3 this leaves a line one pixel high.
    c.FillRect({r.Left, r.Top + 1, r.Right, r.Bottom - 1}, column);
    return;
  }
  if (selected) {
    // The highlight covers the icon column as well; an unselected row paints the column and the
    // rest separately.
    c.FillRect(r, clHighlight);
  } else {
    c.FillRect({r.Left, r.Top, r.Left + 20, r.Bottom}, column);
    c.FillRect({r.Left + 20, r.Top, r.Right, r.Bottom}, background);
  }
  // The icon gets a 16 by 16 square, two pixels in from the edges of the 20-pixel column. A link
  // without an icon leaves the column bare.
  if (TAlphaImage* icon = Manager.FindIcon(item.Link))
    DrawAlphaImage(*icon, c, {r.Left + 2, r.Top + 2, r.Left + 18, r.Top + 18});
  const TColor text = selected ? clHighlightText : clMenuText;
  canvas.TextRect(r, r.Left + 22, r.Top + 3, item.Caption, text);
  // Placed by its own width, so key texts line up at the right edge.
  if (!item.KeyText.empty())
    canvas.TextRect(r, r.Right - canvas.TextExtent(item.KeyText).cx - 5, r.Top + 3, item.KeyText, text);
}

void TSkinResMenu::ItemClick(const TEntMenuItem& item) { ExecuteLink(Manager.Entities, Manager.Models, item.Link); }

// Both managers are offered the link, whatever the first one does with it. A null manager is
// skipped, and an empty link, as separators have, does nothing.
void TSkinResMenu::ExecuteLink(TEntityManager* entities, TModelManager* models, const std::string& link) {
  if (link.empty()) return;
  if (entities) entities->Execute(link);
  if (models) models->Execute(link);
}

// ---- macros and icons

void TSkinResMacros::LoadFromNode(const TXMLNode& node, TStreamPack& pack) {
  TSkinResource::LoadFromNode(node, pack);
  // Reads do1 to do9 in order and closes gaps: with do1 and do3 alone, Lines holds two entries at
  // 0 and 1.
  for (int i = 1; i <= 9; ++i) {
    std::string v = node.GetAttr("do" + std::to_string(i));
    if (!v.empty()) Lines.push_back(std::move(v));
  }
}

void TSkinResIcons::LoadFromNode(const TXMLNode& node, TStreamPack& pack) {
  TSkinResource::LoadFromNode(node, pack);
  TNamedImagePack* strip = Manager.GetImagePack(node.GetAttr("src"));
  // Without its strip the set stays empty but keeps its id.
  if (!strip) return;
  for (const auto& child : node.Children()) {
    if (!SameText(child->Name, "ICON")) continue;
    const std::string link = child->GetAttr("link");
    // The address of this frame is stored, so the strip's pack must keep its frames for as long as
    // the icons are used.
    TAlphaImage& image = strip->Frame(static_cast<int>(StrToIntDefault(child->GetAttr("Ofs"), 0)));
    if (!link.empty()) Icons.push_back({link, &image});
  }
}

TAlphaImage* TSkinResIcons::Find(std::string_view link) const {
  // No early exit: if a link occurs twice in the set, the later entry wins.
  TAlphaImage* found = nullptr;
  for (const auto& icon : Icons)
    if (SameText(icon.Link, link)) found = icon.Image;
  return found;
}

// ---- the manager

void TSkinResManager::Clear() {
  // Later resources point into earlier ones (fonts and icons into pictures).
  while (!resources_.empty()) resources_.pop_back();
}

void TSkinResManager::AddColor(const std::string& name, std::uint32_t rgb) {
  auto color = std::make_unique<TSkinResColor>(*this);
  color->Id = name;
  // The argument is 0xRRGGBB, so Red is 0xFF0000; ColorOfPixel turns it into a TColor.
  color->Color = ColorOfPixel(rgb);
  resources_.push_back(std::move(color));
}

void TSkinResManager::AddDefaultColors() {
  static constexpr std::pair<const char*, std::uint32_t> colors[] = {
      {"Black", 0x000000}, {"Maroon", 0x800000}, {"Green", 0x008000},  {"Olive", 0x808000},
      {"Navy", 0x000080},  {"Purple", 0x800080}, {"Teal", 0x008080},   {"Gray", 0x808080},
      {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},   {"Lime", 0x00FF00},   {"Yellow", 0xFFFF00},
      {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF}};
  for (const auto& [name, rgb] : colors) AddColor(name, rgb);
}

void TSkinResManager::Load(const TXMLNode& root, TStreamPack& pack) {
  Log("+TSkinResManager.Load");
  // The defaults go in first and Find returns the first match, so a skin colour named Red does not
  // replace the default.
  AddDefaultColors();
  for (const auto& child : root.Children()) {
    // Upper case makes element names match in any spelling of case; unknown elements are passed
    // over.
    const std::string name = classlib::UpperCase(child->Name);
    std::unique_ptr<TSkinResource> res;
    if (name == "COLOR") res = std::make_unique<TSkinResColor>(*this);
    else if (name == "FONT") res = std::make_unique<TSkinResFont>(*this);
    else if (name == "MENU") res = std::make_unique<TSkinResMenu>(*this);
    else if (name == "IMAGE") res = std::make_unique<TSkinResImage>(*this);
    else if (name == "MACROS") res = std::make_unique<TSkinResMacros>(*this);
    else if (name == "ICONS") res = std::make_unique<TSkinResIcons>(*this);
    else continue;
    // One broken element does not stop the rest. It is logged and still added below, with whatever
    // it had read by then.
    try {
      res->LoadFromNode(*child, pack);
    } catch (const std::exception& e) {
      Log("TSkinResManager.Load: " + child->Name + ": " + e.what());
    }
    // Added after loading, so a lookup made meanwhile sees earlier resources and not a half-read
    // one.
    resources_.push_back(std::move(res));
  }
  Log("-TSkinResManager.Load");
}

// Callers cast the result by kind, so Kind has to agree with the real class; the constructors fix
// the two together.
TSkinResource* TSkinResManager::Find(TSkinResKind kind, std::string_view id) const {
  for (const auto& r : resources_)
    if (r->Kind == kind && SameText(r->Id, id)) return r.get();
  return nullptr;
}

TColor TSkinResManager::GetColor(std::string_view text) const {
  // "#" marks a literal colour; other text is a colour's name, and an unknown name gives 0, which
  // is black.
  if (!text.empty() && text[0] == '#') return HTMLToColor(text);
  auto* color = static_cast<TSkinResColor*>(Find(rkColor, text));
  return color ? color->Color : 0;
}

TNamedImagePack* TSkinResManager::GetImagePack(std::string_view areaName) const {
  // The first dot divides image from area: "Main.Play" means area Play of image Main, and "a.b.c"
  // means area "b.c" of a. Without a dot the whole picture's pack is returned.
  const auto dot = areaName.find('.');
  const std::string_view image = areaName.substr(0, dot);
  const std::string_view area = dot == std::string_view::npos ? std::string_view() : areaName.substr(dot + 1);
  auto* res = static_cast<TSkinResImage*>(Find(rkImage, image));
  return res ? res->GetPack(area) : nullptr;
}

TSkinResImage* TSkinResManager::FindImageByFile(std::string_view file) const {
  for (const auto& r : resources_)
    if (r->Kind == rkImage && SameText(static_cast<TSkinResImage&>(*r).FileName, file))
      return static_cast<TSkinResImage*>(r.get());
  return nullptr;
}

// Among several icon sets the first one that knows the link decides, unlike within a set.
TAlphaImage* TSkinResManager::FindIcon(std::string_view link) const {
  for (const auto& r : resources_)
    if (r->Kind == rkIcons)
      if (TAlphaImage* image = static_cast<TSkinResIcons&>(*r).Find(link)) return image;
  return nullptr;
}
