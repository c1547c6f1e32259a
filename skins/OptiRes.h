// The picture side of a classic skin package: its description
// "interface.xml", the images it names, their areas and the bitmap fonts
// cut from them, and the two ways of drawing an area. Portable.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Bitmap32.h"
#include "StreamPack.h"
#include "XMLTree.h"

// A rectangle of a picture it does not own. Areas are clipped to their
// picture when they are looked up, so drawing one never reads outside it.
struct TOptiArea {
  const TBitmap32* Bitmap = nullptr;
  classlib::TRect Rect;
  bool Empty() const { return !Bitmap || Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top; }
  int Width() const { return Rect.Right - Rect.Left; }
  int Height() const { return Rect.Bottom - Rect.Top; }
};

// The part of (left, top, width, height) inside a width x height picture;
// a negative extent is empty. The left-top corner stays where it was while
// it lies inside the picture.
classlib::TRect ClipToPicture(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
                              int pictureWidth, int pictureHeight);

class TOptiImage {
public:
  // Reads the bitmap (EInvalidGraphic when it is not one) and keeps the
  // element and its id.
  void Load(const TXMLNode& element, classlib::TStream& stream);
  // The first AREA child of that id; the area is left as it was when there
  // is none.
  void GetArea(std::string_view id, TOptiArea& area) const;

  TBitmap32 Bitmap;
  const TXMLNode* Element = nullptr;
  std::string Id;
};

class TOptiFont {
public:
  struct TGlyph {
    int Offset = 0;
    int Width = 0;
    classlib::TRect Source;
  };

  void Load(const TXMLNode& element, const TOptiArea& area);
  // One run of equal colour per character on the strip's bottom row.
  void MeasureGlyphs();
  // Glyph by glyph from the rectangle's left, stretched to its height.
  // (Inline, so that the name Windows headers turn into a macro links
  // either way.)
  void DrawText(std::string_view text, TImageCanvas& canvas, const classlib::TRect& rect) const {
    DrawGlyphs(text, canvas, rect);
  }
  void DrawGlyphs(std::string_view text, TImageCanvas& canvas, const classlib::TRect& rect) const;
  const TGlyph& Glyph(unsigned char c) const { return glyphs_[c]; }

  std::string Chars;
  TOptiArea Strip;

private:
  std::array<TGlyph, 256> glyphs_{};
};

class TOptiResource {
public:
  // "interface.xml" and its images; EStreamError when the description is
  // missing or has no root, EInvalidGraphic for a picture that is not a
  // bitmap, EFOpenError for a picture missing from a folder.
  void Load(TStreamPack& pack);
  void LoadImages(TStreamPack& pack);
  // The last image of that id, or nil.
  TOptiImage* FindImage(std::string_view id) const;
  // "image.area"; the area is left as it was for an unknown name.
  void GetArea(std::string_view name, TOptiArea& area) const;
  // A font of its own for the FONT element of that id, or nil.
  std::unique_ptr<TOptiFont> GetFont(std::string_view id) const;
  void Clear();
  const TXMLNode* Root() const { return Xml.Root.get(); }

  TXMLTree Xml;
  std::vector<std::unique_ptr<TOptiImage>> Images;
};

// Elements nested deeper than this are not read (the builder itself stops
// far earlier).
constexpr std::size_t OptiMaxXMLDepth = std::size_t{1} << 20;

void DrawArea(const TOptiArea& area, TImageCanvas& canvas, classlib::TPoint at);
// The corners keep their size; the split column and row stretch.
void DrawSplitArea(const TOptiArea& area, TImageCanvas& canvas, const classlib::TRect& dest, classlib::TPoint split);
// A picture of the area's size holding a copy of it; 0 x 0 for none.
TBitmap32 AreaBitmap(const TOptiArea& area);
