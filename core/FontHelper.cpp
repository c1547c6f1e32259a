#include "FontHelper.h"

#include "CoreServices.h"

using classlib::fsBold;
using classlib::TFont;

namespace {
std::string Key(std::string_view prefix, const char* name) { return std::string(prefix) + name; }
} // namespace

void TFontHelper::AssignFont(const TFont& source, TFont& target) const {
  target.Name = source.Name;
  target.Height = source.Height;
  target.Color = source.Color;
  target.Charset = source.Charset;
  target.Style = source.Style & fsBold;
}

void TFontHelper::LoadFont(TFont& font, std::string_view prefix) const {
  const TXMLPrefs* prefs = Prefs();
  if (!prefs) return;
  font.Name = prefs->ReadString(Key(prefix, ".Name"));
  font.SetSize(prefs->ReadInteger(Key(prefix, ".Size")));
  font.Charset = static_cast<std::uint8_t>(prefs->ReadInteger(Key(prefix, ".Charset")));
  font.Color = prefs->ReadInteger(Key(prefix, ".Color"));
  font.Style = prefs->ReadBool(Key(prefix, ".Bold")) ? fsBold : 0;
}

void TFontHelper::SaveFont(const TFont& font, std::string_view prefix) const {
  const TXMLPrefs* prefs = Prefs();
  if (!prefs) return;
  prefs->WriteString(Key(prefix, ".Name"), font.Name);
  prefs->WriteInteger(Key(prefix, ".Size"), font.Size());
  prefs->WriteInteger(Key(prefix, ".Charset"), font.Charset);
  prefs->WriteInteger(Key(prefix, ".Color"), font.Color);
  prefs->WriteBool(Key(prefix, ".Bold"), font.Style & fsBold);
}
