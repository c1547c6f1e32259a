#include "PrefsFile.h"

#include "Streams.h"
#include "SysUtils.h"
#include "XMLPrefs.h"

using classlib::SameText;

std::string TPrefsLocations::UserFile() const { return UserDir.empty() ? std::string() : UserDir + "KZ.xml"; }
std::string TPrefsLocations::CommonFile() const { return CommonDir.empty() ? std::string() : CommonDir + "KZ.xml"; }

std::string DefaultLanguageName(unsigned primaryLanguage) {
  static constexpr struct {
    unsigned id;
    const char* name;
  } kLanguages[] = {{7, "German"},  {10, "Spanish"},    {12, "French"},  {19, "Dutch"},
                    {21, "Polish"}, {24, "Romanian"},   {25, "Russian"}, {31, "Turkish"},
                    {34, "Ukrainian"}, {35, "Belarusian"}, {39, "Lithuanian"}};
  for (const auto& l : kLanguages)
    if (l.id == primaryLanguage) return l.name;
  return "Russian";
}

void LoadPrefsFromFile(TXMLTree& doc, const std::string& fileName) {
  classlib::TFileStream file(fileName, classlib::fmOpenRead | classlib::fmShareDenyWrite);
  TCachedStream cached(file, 4096, 2);
  doc.LoadFromStream(cached);
}

void LoadPrefsDocument(TXMLTree& doc, const TPrefsLocations& where,
                       const std::function<void(TXMLTree&)>& initDefaults) {
  if (classlib::FileExists(where.ProgramFile)) LoadPrefsFromFile(doc, where.ProgramFile);
  else initDefaults(doc);
  if (!where.MultiUserSystem || !TXMLPrefs(doc.Root.get()).ReadBool("App.IsMultiUser")) return;
  const std::string userFile = where.UserFile();
  if (userFile.empty() || !classlib::FileExists(userFile)) return;
  LoadPrefsFromFile(doc, userFile);
  const std::string commonFile = where.CommonFile();
  if (TXMLPrefs(doc.Root.get()).ReadInteger("App.UserPrefs") == 0 && !commonFile.empty() &&
      classlib::FileExists(commonFile))
    LoadPrefsFromFile(doc, commonFile);
}

namespace {
// The user's counterpart of a default element: by "id" when the default has
// one, else by "Name" (a missing name matches a missing name).
const TXMLNode* FindUserElement(const TXMLNode& user, const TXMLNode& def) {
  const std::string id = def.GetAttr("id");
  const char* const key = id.empty() ? "Name" : "id";
  const std::string value = id.empty() ? def.GetAttr("Name") : id;
  for (const auto& child : user.Children())
    if (SameText(child->Name, def.Name) && SameText(child->GetAttr(key), value)) return child.get();
  return nullptr;
}
} // namespace

void MergePrefsNode(TXMLNode& defaults, const TXMLNode* user) {
  // Depth-first over the defaults with an explicit stack, so that a deep
  // document cannot exhaust the stack.
  std::vector<std::pair<TXMLNode*, const TXMLNode*>> pending{{&defaults, user}};
  while (!pending.empty()) {
    auto [def, mine] = pending.back();
    pending.pop_back();
    for (const auto& child : def->Children()) {
      const TXMLNode* match = mine ? FindUserElement(*mine, *child) : nullptr;
      if (match)
        for (TXMLAttr& a : child->Attrs) {
          std::string value = match->GetAttr(a.Name);
          if (!value.empty()) a.Value = std::move(value);
        }
      pending.emplace_back(child.get(), match);
    }
  }
}

std::string PrefsBuild(const TXMLTree& doc) { return doc.Root ? doc.Root->GetAttr("build") : std::string(); }

bool UpgradePrefsDocument(TXMLTree& doc, std::string_view appBuild, const std::function<TXMLTree()>& readDefaults) {
  if (PrefsBuild(doc) == appBuild) return false;
  TXMLTree merged = readDefaults();
  if (merged.Root) MergePrefsNode(*merged.Root, doc.Root.get());
  doc = std::move(merged);
  return true;
}

namespace {
bool TryWrite(const std::string& fileName, const std::string& text) {
  try {
    classlib::WriteFileSafely(fileName, text);
    return true;
  } catch (const classlib::EStreamError&) {
    return false;
  }
}
} // namespace

std::vector<std::string> SavePrefsDocument(TXMLTree& doc, const TPrefsLocations& where, const TPrefsStamp& stamp) {
  if (doc.Root) {
    doc.Root->SetAttr("name", stamp.Product);
    doc.Root->SetAttr("version", stamp.Version);
    doc.Root->SetAttr("build", stamp.Build);
  }
  std::vector<std::string> failed;
  // Reading the switches below may add them to the document, so the text is
  // taken once they have been read.
  const TXMLPrefs prefs(doc.Root.get());
  std::vector<std::string> files{where.ProgramFile};
  if (where.MultiUserSystem && prefs.ReadBool("App.IsMultiUser")) {
    files.push_back(where.UserFile());
    if (prefs.ReadInteger("App.UserPrefs") == 0) files.push_back(where.CommonFile());
  }
  const std::string text = doc.SaveToString();
  for (const std::string& file : files) {
    if (file.empty()) continue; // the folder is not known
    if (file != where.ProgramFile) {
      const std::string dir = classlib::ExtractFileDir(file);
      if (!classlib::DirectoryExists(dir)) classlib::CreateDir(dir);
    }
    if (!TryWrite(file, text)) failed.push_back(file);
  }
  return failed;
}
