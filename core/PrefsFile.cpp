/*
 * Loads, repairs, upgrades and saves the preferences document. Loading starts from the program
 * file or the built-in defaults and may then replace the whole document by a per-user and an
 * all-users copy, each step being decided by switches read from the document loaded last. An
 * upgrade first fills gaps from fresh defaults and, when the build differs, carries the values
 * over into those defaults. Saving stamps the root and writes one and the same text to the files
 * that the same switches select.
 */
#include "PrefsFile.h"

#include "SysUtils.h"
#include "XMLPrefs.h"

#include <unordered_map>
#include <unordered_set>

using classlib::LowerCase;
using classlib::SameText;

// An empty folder gives an empty name, not a bare "KZ.xml", which would be looked up in the
// current directory.
std::string TPrefsLocations::UserFile() const { return UserDir.empty() ? std::string() : UserDir + "KZ.xml"; }
std::string TPrefsLocations::CommonFile() const { return CommonDir.empty() ? std::string() : CommonDir + "KZ.xml"; }

std::string DefaultLanguageName(unsigned primaryLanguage) {
  static constexpr struct {
    unsigned id;
    const char* name;
  } kLanguages[] = {{7, "German"},  {10, "Spanish"},    {12, "French"},  {19, "Dutch"},
                    {21, "Polish"}, {24, "Romanian"},   {25, "Russian"}, {31, "Turkish"},
                    {34, "Ukrainian"}, {35, "Belarusian"}, {39, "Lithuanian"}};
  // The identifier must come without its sublanguage bits: 0x0407 masked with 0x3FF is 7 and gives
  // "German", while the unmasked 1031 matches no row and falls through to the last line.
  for (const auto& l : kLanguages)
    if (l.id == primaryLanguage) return l.name;
  return "Russian";
}

bool LoadPrefsFromFile(TXMLTree& doc, const std::string& fileName) {
  // Read whole first, so that a read that fails part way is an error and
  // not a file cut short.
  classlib::TFileStream file(fileName, classlib::fmOpenRead | classlib::fmShareDenyWrite);
  const std::int64_t size = file.Size();
  if (size < 0) throw classlib::EReadError("Cannot read file \"" + fileName + "\"");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  file.ReadBuffer(bytes.data(), bytes.size());
  classlib::TMemoryStream memory(std::move(bytes));
  return doc.LoadFromStream(memory, MaxPrefsDepth);
}

namespace {
// Loads one file in place of the document; on a problem reports it and
// returns false.
bool TryLoad(TXMLTree& doc, const std::string& fileName,
             const std::function<void(const TPrefsLoadProblem&)>& report) {
  TPrefsLoadProblem problem;
  problem.File = fileName;
  try {
    if (LoadPrefsFromFile(doc, fileName)) return true;
    // Too deep a file leaves Unreadable false and UserText empty: its content was seen and
    // rejected, so this case neither blocks saving nor calls for a message.
    problem.LogText = fileName + " nests elements deeper than " + std::to_string(MaxPrefsDepth) +
                      " levels; the defaults are used";
  } catch (const std::exception& e) { // the file system's error, or no memory for the file
    problem.Unreadable = true;
    problem.LogText = "cannot read " + fileName + " (" + e.what() +
                      "); the defaults are used and no preferences are saved";
    problem.UserText = "The preferences file\r\n" + fileName +
                       "\r\ncannot be opened; another program may hold it open.\r\n\r\n"
                       "The player starts with the default settings and does not save settings "
                       "until it is started again.";
  }
  if (report) report(problem);
  return false;
}
} // namespace

void LoadPrefsDocument(TXMLTree& doc, const TPrefsLocations& where,
                       const std::function<void(TXMLTree&)>& initDefaults,
                       const std::function<void(const TPrefsLoadProblem&)>& report) {
  // A failed load may have emptied or half changed the document, so the defaults are set again
  // before false tells the caller to stop.
  const auto load = [&](const std::string& file) {
    if (TryLoad(doc, file, report)) return true;
    initDefaults(doc);
    return false;
  };
  // A missing program file is not a failure: the defaults stand in for it and the per-user steps
  // below still run.
  if (!classlib::FileExists(where.ProgramFile)) initDefaults(doc);
  else if (!load(where.ProgramFile)) return;
  // This switch comes from the program file or the defaults, since no per-user copy has been
  // loaded yet.
  if (!where.MultiUserSystem || !TXMLPrefs(doc.Root.get()).ReadBool("App.IsMultiUser")) return;
  const std::string userFile = where.UserFile();
  if (userFile.empty() || !classlib::FileExists(userFile)) return;
  if (!load(userFile)) return;
  const std::string commonFile = where.CommonFile();
  // By now the document is the user's copy, so its own "App.UserPrefs" decides whether the
  // all-users copy replaces it.
  if (TXMLPrefs(doc.Root.get()).ReadInteger("App.UserPrefs") == 0 && !commonFile.empty() &&
      classlib::FileExists(commonFile))
    load(commonFile);
}

namespace {
// Keys under which an element is found among its siblings: by name alone,
// by name and "id", by name and "Name"; without regard to case.
std::string ByName(const TXMLNode& n) { return LowerCase(n.Name); }
// The zero byte and the letter keep the kinds of key apart in one map: an element with id "5" and
// another with Name "5" get different keys, and neither equals a key made of the name alone.
std::string ById(const TXMLNode& n) { return LowerCase(n.Name) + '\0' + 'i' + LowerCase(n.GetAttr("id")); }
std::string ByNameAttr(const TXMLNode& n) { return LowerCase(n.Name) + '\0' + 'n' + LowerCase(n.GetAttr("Name")); }

void FillAttrs(TXMLNode& prefs, const TXMLNode& defaults) {
  if (defaults.Attrs.empty()) return;
  std::unordered_set<std::string> present;
  for (const TXMLAttr& a : prefs.Attrs) present.insert(LowerCase(a.Name));
  // The insert succeeds just for names not seen yet, so an attribute that is present with an empty
  // value stays as it is, and a name repeated in the defaults is added once.
  for (const TXMLAttr& a : defaults.Attrs)
    if (present.insert(LowerCase(a.Name)).second) prefs.AddAttr(a.Name, a.Value);
}
} // namespace

void FillPrefsNode(TXMLNode& prefs, const TXMLNode& defaults) {
  // Pairs of matching elements still to be filled. The explicit stack keeps deep nesting off the
  // call stack.
  std::vector<std::pair<TXMLNode*, const TXMLNode*>> pending{{&prefs, &defaults}};
  while (!pending.empty()) {
    auto [mine, def] = pending.back();
    pending.pop_back();
    if (def->ChildCount() == 0) continue;
    std::unordered_map<std::string, TXMLNode*> index; // the first child under each key
    for (const auto& child : mine->Children()) {
      // try_emplace keeps the earlier entry, so among siblings with equal keys the first one in
      // document order is the counterpart.
      index.try_emplace(ByName(*child), child.get());
      if (child->HasAttr("id")) index.try_emplace(ById(*child), child.get());
      index.try_emplace(ByNameAttr(*child), child.get());
    }
    std::unordered_map<std::string, std::size_t> rows; // default children per name
    for (const auto& child : def->Children()) ++rows[ByName(*child)];
    for (const auto& child : def->Children()) {
      // For two default rows named "Key" without ids, the "Name" tells them apart; a single "Key"
      // row matches the first "Key" child whatever its "Name". The choice depends on how often the
      // name occurs in the defaults, not in the preferences.
      const std::string key = !child->GetAttr("id").empty() ? ById(*child)
                              : rows[ByName(*child)] > 1    ? ByNameAttr(*child)
                                                            : ByName(*child);
      const auto found = index.find(key);
      if (found == index.end()) {
        // The index is not extended by the clone, so later default rows are compared with the
        // children that were there at the start. Two default rows with the same key and no
        // counterpart are both added.
        mine->AddChild(child->Clone());
        continue;
      }
      FillAttrs(*found->second, *child);
      pending.emplace_back(found->second, child.get());
    }
  }
}

namespace {
// The user's counterpart of a default element: by "id" when the default has
// one, else by "Name" (a missing name matches a missing name).
const TXMLNode* FindUserElement(const TXMLNode& user, const TXMLNode& def) {
  const std::string id = def.GetAttr("id");
  const char* const key = id.empty() ? "Name" : "id";
  // With an id in the default, "Name" plays no part in the match, so an entry renamed by the user
  // is still found by its id.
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
      // Without a counterpart the element and everything below it keep their default values,
      // because null is passed down to the children.
      const TXMLNode* match = mine ? FindUserElement(*mine, *child) : nullptr;
      if (match)
        for (TXMLAttr& a : child->Attrs) {
          std::string value = match->GetAttr(a.Name);
          // An empty user value counts as not set here, unlike in FillPrefsNode, and the default
          // stays. The attributes of the top element are not touched at all, so the defaults keep
          // their own stamp.
          if (!value.empty()) a.Value = std::move(value);
        }
      pending.emplace_back(child.get(), match);
    }
  }
}

std::string PrefsBuild(const TXMLTree& doc) { return doc.Root ? doc.Root->GetAttr("build") : std::string(); }

bool UpgradePrefsDocument(TXMLTree& doc, std::string_view appBuild, const std::function<TXMLTree()>& readDefaults) {
  TXMLTree defaults = readDefaults();
  // Filling comes before the build check, so that gaps are closed even when the builds agree and
  // the function returns false.
  if (doc.Root && defaults.Root) FillPrefsNode(*doc.Root, *defaults.Root);
  if (PrefsBuild(doc) == appBuild) return false;
  // The merge has to finish before the move below, since it reads the old document. With no old
  // root it gets null and the defaults pass through unchanged.
  if (defaults.Root) MergePrefsNode(*defaults.Root, doc.Root.get());
  doc = std::move(defaults);
  return true;
}

namespace {
bool TryWrite(const std::string& fileName, const std::string& text) {
  try {
    classlib::WriteFileSafely(fileName, text);
    return true;
  } catch (const classlib::EStreamError&) {
    // Stream errors become a result, so that one file that cannot be written does not stop the
    // others. Other exceptions pass on to the caller.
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
  // The same conditions as in LoadPrefsDocument, so that the copies a later start reads are the
  // ones written here. With "App.UserPrefs" 0 both the user's and the all-users file are written.
  if (where.MultiUserSystem && prefs.ReadBool("App.IsMultiUser")) {
    files.push_back(where.UserFile());
    if (prefs.ReadInteger("App.UserPrefs") == 0) files.push_back(where.CommonFile());
  }
  const std::string text = doc.SaveToString();
  for (const std::string& file : files) {
    if (file.empty()) continue; // the folder is not known
    // Just the folders of the copies may have to be created; the program file lies in the
    // program's own folder.
    if (file != where.ProgramFile) {
      const std::string dir = classlib::ExtractFileDir(file);
      if (!classlib::DirectoryExists(dir)) classlib::CreateDir(dir);
    }
    if (!TryWrite(file, text)) failed.push_back(file);
  }
  return failed;
}
