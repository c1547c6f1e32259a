// The named resources of a ZIP skin: colours, fonts, pictures cut into frame
// packs with their effects, menus, macro lists and icon sets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AlphaImage.h"
#include "StreamPack.h"
#include "XMLTree.h"

class TEntityManager;
class TKeyboardManager;
class TLanguageManager;
class TModelManager;
class TSkinResManager;

enum TSkinResKind : std::uint8_t { rkColor, rkFont, rkImage, rkMenu, rkMacros, rkIcons };

// Text drawing and measuring of a canvas, beside its pictures.
class TSkinTextCanvas {
public:
  virtual ~TSkinTextCanvas() = default;
  virtual TImageCanvas& Images() = 0;
  // With the canvas's current font.
  virtual classlib::TSize TextExtent(std::string_view text) = 0;
  virtual void SetFont(const std::string& name, int points, bool bold) = 0;
  // Text with its top-left at (x, y), clipped to the rectangle.
  virtual void TextRect(const classlib::TRect& clip, int x, int y, std::string_view text,
                        classlib::TColor color) = 0;
};

class TSkinResource {
public:
  TSkinResource(TSkinResManager& manager, TSkinResKind kind) : Manager(manager), Kind(kind) {}
  virtual ~TSkinResource() = default;
  TSkinResource(const TSkinResource&) = delete;
  TSkinResource& operator=(const TSkinResource&) = delete;
  // Reads the id; each kind reads the rest.
  virtual void LoadFromNode(const TXMLNode& node, TStreamPack& pack);

  TSkinResManager& Manager;
  const TSkinResKind Kind;
  std::string Id;
};

class TSkinResColor : public TSkinResource {
public:
  explicit TSkinResColor(TSkinResManager& m) : TSkinResource(m, rkColor) {}
  void LoadFromNode(const TXMLNode& node, TStreamPack& pack) override;
  classlib::TColor Color = 0;
};

class TNamedImagePack : public TImagePack {
public:
  TNamedImagePack(TAlphaImage& source, std::string id) : TImagePack(source), Id(std::move(id)) {}
  const std::string Id;
};

class TSkinResFont : public TSkinResource {
public:
  explicit TSkinResFont(TSkinResManager& m) : TSkinResource(m, rkFont) {}
  void LoadFromNode(const TXMLNode& node, TStreamPack& pack) override;
  void DrawText(TSkinTextCanvas& canvas, const classlib::TRect& r, std::string_view text,
                classlib::TColor color = 0);
  int TextHeight(TSkinTextCanvas& canvas, std::string_view text);
  // A bitmap font measures 6, whatever the text: skins are laid out against it.
  int TextWidth(TSkinTextCanvas& canvas, std::string_view text);

  std::string Symbols;
  std::unique_ptr<TImagePack> Glyphs;
  bool SystemFont = false;
  std::string FontName;
  int FontSize = 8;
  bool Bold = false;
};

class TSkinResImage : public TSkinResource {
public:
  explicit TSkinResImage(TSkinResManager& m) : TSkinResource(m, rkImage) {}
  void LoadFromNode(const TXMLNode& node, TStreamPack& pack) override;
  // The whole picture's pack for an empty or unknown area id.
  TNamedImagePack* GetPack(std::string_view areaId) const;

  std::shared_ptr<TAlphaImageContainer> Picture; // shared by images of one file
  std::vector<std::unique_ptr<TNamedImagePack>> Packs;
  std::string FileName;
  // Frames of one Area, at most this many.
  static constexpr int MaxFrames = 1 << 16;

private:
  void LoadArea(const TXMLNode& area, TImagePack& pack) const;
  std::unique_ptr<TAlphaImage> ApplyEffects(const TXMLNode& area, std::unique_ptr<TAlphaImage> frame) const;
};

// One item of a skin menu; items without a link are separators.
struct TEntMenuItem {
  std::string Caption = "-";
  std::string Link;
  std::string KeyText;
  std::vector<TEntMenuItem> Items;
  bool IsSeparator() const { return Link.empty(); }
};

class TSkinResMenu : public TSkinResource {
public:
  explicit TSkinResMenu(TSkinResManager& m) : TSkinResource(m, rkMenu) {}
  // Any element whose children are the items.
  void LoadFromNode(const TXMLNode& node, TStreamPack& pack) override;
  // Captions and key texts of the context "Main", at every depth.
  void UpdateTexts();
  classlib::TSize MeasureItem(TSkinTextCanvas& canvas, const TEntMenuItem& item);
  void DrawItem(TSkinTextCanvas& canvas, const TEntMenuItem& item, const classlib::TRect& r, bool selected);
  // The entity of the link, then the model of the link.
  void ItemClick(const TEntMenuItem& item);
  static void ExecuteLink(TEntityManager* entities, TModelManager* models, const std::string& link);

  std::string Context;
  std::string BGColor;
  std::vector<TEntMenuItem> Items;
  static constexpr int MaxDepth = 32;

private:
  void LoadItems(std::vector<TEntMenuItem>& into, const TXMLNode& node, int depth);
  void UpdateItems(std::vector<TEntMenuItem>& items);
};

class TSkinResMacros : public TSkinResource {
public:
  explicit TSkinResMacros(TSkinResManager& m) : TSkinResource(m, rkMacros) {}
  void LoadFromNode(const TXMLNode& node, TStreamPack& pack) override;
  std::vector<std::string> Lines;
};

struct TNiceResIcon {
  std::string Link;
  TAlphaImage* Image = nullptr; // a frame of some pack
};

class TSkinResIcons : public TSkinResource {
public:
  explicit TSkinResIcons(TSkinResManager& m) : TSkinResource(m, rkIcons) {}
  void LoadFromNode(const TXMLNode& node, TStreamPack& pack) override;
  TAlphaImage* Find(std::string_view link) const;
  std::vector<TNiceResIcon> Icons;
};

class TSkinResManager {
public:
  TSkinResManager() = default;
  ~TSkinResManager() { Clear(); }
  TSkinResManager(const TSkinResManager&) = delete;
  TSkinResManager& operator=(const TSkinResManager&) = delete;

  // Never raises; the owner clears first.
  void Load(const TXMLNode& root, TStreamPack& pack);
  void Clear();
  void AddDefaultColors();
  void AddColor(const std::string& name, std::uint32_t rgb);
  TSkinResource* Find(TSkinResKind kind, std::string_view id) const;
  classlib::TColor GetColor(std::string_view text) const;
  TNamedImagePack* GetImagePack(std::string_view areaName) const;
  TSkinResImage* FindImageByFile(std::string_view file) const;
  TAlphaImage* FindIcon(std::string_view link) const;
  std::size_t Count() const { return resources_.size(); }

  TEntityManager* Entities = nullptr;
  TLanguageManager* Language = nullptr;
  TKeyboardManager* Keys = nullptr;
  TModelManager* Models = nullptr;

private:
  std::vector<std::unique_ptr<TSkinResource>> resources_;
};
