// libFuzzer entry of the preferences: the input is a preferences file (read
// with the preferences' depth limit) and, after a line "--" if there is
// one, a language file. The document is read through typed keys, healed
// from itself, merged, upgraded, saved and read again.
#include "LanguageManager.h"
#include "PrefsFile.h"
#include "XMLPrefs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

TXMLTree Read(const std::string& text) {
  classlib::TMemoryStream stream(text);
  TXMLTree tree;
  tree.LoadFromStream(stream, MaxPrefsDepth);
  return tree;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find("\n--\n");
  const std::string prefsText(input.substr(0, cut));
  const std::string langText(cut == std::string_view::npos ? std::string_view() : input.substr(cut + 4));

  TXMLTree doc = Read(prefsText);
  const TXMLPrefs prefs(doc.Root.get());
  std::vector<std::string> keys = {"App.Build", "FrontEnd.Pos.Left", "Sound.Equalizer.Band", "..", ".a.", ""};
  if (doc.Root) {
    for (const TXMLAttr& a : doc.Root->Attrs) keys.push_back(a.Name);
    for (const auto& child : doc.Root->Children())
      for (const TXMLAttr& a : child->Attrs) keys.push_back(child->Name + "." + a.Name);
  }
  for (const std::string& key : keys) {
    (void)prefs.ReadString(key);
    (void)prefs.ReadBool(key);
    (void)prefs.ReadInteger(key);
    (void)prefs.ReadText(key);
    std::vector<std::string> list;
    prefs.ReadList(key, list);
    prefs.WriteList(key + ".L", list);
  }
  (void)PrefsBuild(doc);

  if (doc.Root) {
    TXMLTree defaults = Read(prefsText);
    if (defaults.Root) {
      FillPrefsNode(*doc.Root, *defaults.Root);
      MergePrefsNode(*defaults.Root, doc.Root.get());
    }
    UpgradePrefsDocument(doc, "0", [&] { return Read(prefsText); });
    (void)Read(doc.SaveToString());
  }

  TLanguageManager lang;
  classlib::TMemoryStream langStream(langText);
  lang.LoadFromStream(langStream);
  (void)lang.GetText("Core.Alert.NotFound");
  if (!lang.Lines().empty()) (void)lang.GetText(lang.Lines().front().substr(0, lang.Lines().front().find('=')));
  return 0;
}
