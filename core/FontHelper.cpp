/*
 * Copies fonts and moves them to and from the preferences. ReadFontKeys and WriteFontKeys form
 * their key names through Key, so one finds what the other wrote. LoadFont and SaveFont hand them
 * the preferences from Prefs() and use "Name" for the family key.
 */
#include "FontHelper.h"

#include "CoreServices.h"

using classlib::fsBold;
using classlib::TFont;

namespace {
std::string Key(std::string_view prefix, std::string_view name) { return std::string(prefix) + "." + std::string(name); }
} // namespace

TFont ReadFontKeys(const TXMLPrefs& prefs, std::string_view prefix, std::string_view name) {
  // Starts from a fresh font, so LoadFont replaces the caller's font as a whole.
  TFont font;
  font.Name = prefs.ReadString(Key(prefix, name));
  font.SetSize(prefs.ReadInteger(Key(prefix, "Size")));
  font.Charset = static_cast<std::uint8_t>(prefs.ReadInteger(Key(prefix, "Charset")));
  font.Color = prefs.ReadInteger(Key(prefix, "Color"));
  // Bold is the only style with a key; a font saved as bold italic comes back as bold.
  font.Style = prefs.ReadBool(Key(prefix, "Bold")) ? fsBold : 0;
  return font;
}

void WriteFontKeys(const TXMLPrefs& prefs, std::string_view prefix, std::string_view name, const TFont& font) {
  prefs.WriteString(Key(prefix, name), font.Name);
  prefs.WriteInteger(Key(prefix, "Size"), font.Size());
  prefs.WriteInteger(Key(prefix, "Charset"), font.Charset);
  prefs.WriteInteger(Key(prefix, "Color"), font.Color);
  prefs.WriteBool(Key(prefix, "Bold"), (font.Style & fsBold) != 0);
}

void TFontHelper::AssignFont(const TFont& source, TFont& target) const {
  target.Name = source.Name;
  target.Height = source.Height;
  target.Color = source.Color;
  target.Charset = source.Charset;
  target.Style = source.Style & fsBold;
}

void TFontHelper::LoadFont(TFont& font, std::string_view prefix) const {
  if (const TXMLPrefs* prefs = Prefs()) font = ReadFontKeys(*prefs, prefix, "Name");
}

void TFontHelper::SaveFont(const TFont& font, std::string_view prefix) const {
  if (const TXMLPrefs* prefs = Prefs()) WriteFontKeys(*prefs, prefix, "Name", font);
}
