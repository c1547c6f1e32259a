// Copies fonts and keeps them in the preferences as prefix + ".Name",
// ".Size", ".Charset", ".Color" and ".Bold".
#pragma once

#include "Graphics.h"

#include <string_view>

class TFontHelper {
public:
  // Name, size, colour and character set; the style becomes bold or plain
  // (italic, underline and strike-out are not copied).
  void AssignFont(const classlib::TFont& source, classlib::TFont& target) const;
  // From the core's preferences; nothing before they exist.
  void LoadFont(classlib::TFont& font, std::string_view prefix) const;
  void SaveFont(const classlib::TFont& font, std::string_view prefix) const;
};
