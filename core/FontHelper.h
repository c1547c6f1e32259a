// Copies fonts and keeps them in the preferences as prefix + ".Name",
// ".Size", ".Charset", ".Color" and ".Bold".
#pragma once

#include "Graphics.h"
#include "XMLPrefs.h"

#include <string_view>

// The one reader and writer of a font's keys: prefix + "." + name (the
// family), ".Size", ".Charset", ".Color" and ".Bold".
classlib::TFont ReadFontKeys(const TXMLPrefs& prefs, std::string_view prefix, std::string_view name);
void WriteFontKeys(const TXMLPrefs& prefs, std::string_view prefix, std::string_view name,
                   const classlib::TFont& font);

class TFontHelper {
public:
  // Name, size, colour and character set; the style becomes bold or plain
  // (italic, underline and strike-out are not copied).
  void AssignFont(const classlib::TFont& source, classlib::TFont& target) const;
  // From the core's preferences; nothing before they exist.
  void LoadFont(classlib::TFont& font, std::string_view prefix) const;
  void SaveFont(const classlib::TFont& font, std::string_view prefix) const;
};
