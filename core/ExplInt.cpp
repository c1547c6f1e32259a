/*
 * Answers questions about file extensions from the rows of the preference section and works out
 * which icon an extension gets. The lookups read the XML nodes on each call and keep no copy, so a
 * changed row shows at once. Without a section node they give empty results. GetIconLocation
 * combines the extension's type with the chosen icon set and needs ExeFile and ProgramFolder
 * filled in beforehand.
 */
#include "ExplInt.h"

#include "SysUtils.h"
#include "XMLTree.h"

#ifdef _WIN32
#include "FileTypeAss.h"
TExplorerIntegrator::TExplorerIntegrator(TXMLPrefs prefs)
    : Prefs(prefs), Associator(std::make_unique<TFileTypeAssociator>("KZ")),
      DVDAssociator(std::make_unique<TDVDAssociator>("KZ")) {}
#else
TExplorerIntegrator::TExplorerIntegrator(TXMLPrefs prefs) : Prefs(prefs) {}
#endif
// Defined here because the header only declares the associator classes, and unique_ptr needs them
// complete to delete them.
TExplorerIntegrator::~TExplorerIntegrator() = default;

namespace {
// The first matching row wins. The pointer belongs to the tree and is null when no row fits.
const TXMLNode* RowOf(const TXMLPrefs& prefs, std::string_view ext) {
  if (!prefs.Node) return nullptr;
  for (const auto& row : prefs.Node->Children())
    if (classlib::SameText(row->Name, "EXT") && classlib::SameText(row->GetAttr("id"), ext)) return row.get();
  return nullptr;
}
} // namespace

std::string TExplorerIntegrator::GetFileType(std::string_view ext) const {
  const TXMLNode* row = RowOf(Prefs, ext);
  return row ? row->GetAttr("type") : "";
}

std::string TExplorerIntegrator::GetDescription(std::string_view ext) const {
  const TXMLNode* row = RowOf(Prefs, ext);
  return row ? row->GetAttr("desc") : "";
}

std::string TExplorerIntegrator::GetFilterMask(std::string_view type) const {
  std::string mask;
  for (const std::string& ext : GetExtensions(type)) mask += (mask.empty() ? "*." : ";*.") + ext;
  return mask;
}

std::vector<std::string> TExplorerIntegrator::GetExtensions(std::string_view type) const {
  std::vector<std::string> list;
  if (!Prefs.Node) return list;
  for (const auto& row : Prefs.Node->Children())
    if (classlib::SameText(row->Name, "EXT") && (type == "*" || row->GetAttr("type") == type))
      list.push_back(row->GetAttr("id"));
  return list;
}

bool TExplorerIntegrator::InList(std::string_view ext, std::string_view list) {
  std::string rest(list);
  while (!rest.empty()) {
    rest = classlib::Trim(rest);
    if (!rest.empty() && rest[0] == ',') rest.erase(0, 1);
    const std::size_t comma = rest.find(',');
    const std::string item = rest.substr(0, comma);
    // The comma stays at the front of rest and is dropped on the next pass: "AVI,OGM" gives the
    // item "AVI", then ",OGM" is left, which gives "OGM".
    rest = comma == std::string::npos ? "" : rest.substr(comma);
    if (classlib::SameText(item, ext)) return true;
  }
  return false;
}

std::string TExplorerIntegrator::GetIconLocation(std::string_view ext) const {
  const std::string set = Prefs.Node ? Prefs.ReadString("Icons") : "";
  const std::string type = GetFileType(ext);
  if (set.empty()) {
    const char* index = type == "P" ? "2" : type == "V" ? "3" : type == "A" ? "4" : "0";
    return GetExeCommand() + "," + index;
  }
  const char* wanted = type == "P" ? "PlayList" : type == "V" ? "Video" : type == "A" ? "Sound" : nullptr;
  std::string id;
  try {
    TXMLTree doc;
    doc.LoadFromFile(ProgramFolder + "Icons" + classlib::PathDelim + set + ".xml");
    const TXMLNode* icons = doc.Root ? doc.Root->FindChild("ICONS") : nullptr;
    if (icons)
      for (const auto& icon : icons->Children()) {
        if (!classlib::SameText(icon->Name, "ICON")) continue;
        // The first icon of the wanted type is only a default; an icon that lists the extension
        // replaces it, and the last such icon wins.
        if (id.empty() && wanted && classlib::SameText(icon->GetAttr("type"), wanted)) id = icon->GetAttr("id");
        if (InList(ext, icon->GetAttr("ext"))) id = icon->GetAttr("id");
      }
  } catch (const std::exception&) {
  }
  // Also reached when reading the set failed; the location then names the set's .icl file with
  // icon 0.
  if (id.empty()) id = "0";
  return "\"" + LongName(ProgramFolder + "Icons" + classlib::PathDelim + set + ".icl") + "\"," + id;
}
