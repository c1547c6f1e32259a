// One line of OSD or subtitle text with bold, italic and underline markup,
// drawn on the OSD key colour so that it can be drawn transparently.
// Windows only.
#pragma once

#include "Graphics.h"

#include <cstdint>
#include <memory>
#include <string>

// The colour every OSD picture leaves out.
constexpr classlib::TColor OSDKeyColor = 0x040004;

class TOSDPainter {
public:
  // The work bitmap: the screen's width, 200 pixels high.
  TOSDPainter();

  // The line in a new bitmap of its measured size, cut to the work bitmap.
  std::unique_ptr<classlib::TBitmap> Paint(const std::string& text, const classlib::TFont& font);
  // Draws the line into the work bitmap's top-left corner; returns the size
  // it took: the runs' width and the height of the whole text.
  classlib::TSize DrawMarkup(const std::string& text, const classlib::TFont& font);

  // The style bits (osdBold, osdItalic, osdUnderline): they carry over from
  // one call to the next until a closing tag clears them.
  std::uint8_t Style = 0;
  classlib::TBitmap WorkBitmap;
};
