// Where the preferences document is read from and written to, and how an
// older document is brought to the program's build. Portable: the core
// supplies the paths, the built-in defaults and the program's stamp.
#pragma once

#include "XMLTree.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The files of the preferences.
struct TPrefsLocations {
  std::string ProgramFile; // the program's file name with ".xml", in its folder
  std::string UserDir;     // the user's application data + "Tarvel\"; empty when unknown
  std::string CommonDir;   // the all-users application data + "Tarvel\"; empty when unknown
  bool MultiUserSystem = false; // the per-user copies are used (NT family)

  std::string UserFile() const;   // empty when UserDir is
  std::string CommonFile() const;
};

// What the saved document is stamped with.
struct TPrefsStamp {
  std::string Product; // "{P}"
  std::string Version; // "{MAJ}.{MIN}"
  std::string Build;   // "{B}"
};

// The interface language of a first start for the user's primary language
// identifier (LANGID & 0x3FF); "Russian" for every language without a
// table of its own, English included.
std::string DefaultLanguageName(unsigned primaryLanguage);

// Replaces the document by the file's. Raises classlib::EStreamError when
// the file cannot be opened; a damaged file is read as far as it goes.
void LoadPrefsFromFile(TXMLTree& doc, const std::string& fileName);

// The program file when it exists, else initDefaults; then, on a multi-user
// system with "App.IsMultiUser" on, the per-user copy and, when that says
// "App.UserPrefs" 0, the all-users copy.
void LoadPrefsDocument(TXMLTree& doc, const TPrefsLocations& where,
                       const std::function<void(TXMLTree&)>& initDefaults);

// Copies the user's non-empty values into the defaults, element by element
// (see the .cpp); what only the user's document has is dropped.
void MergePrefsNode(TXMLNode& defaults, const TXMLNode* user);

// The "build" the document was saved by.
std::string PrefsBuild(const TXMLTree& doc);

// When the document's build differs from appBuild (also a higher one),
// replaces it by readDefaults() with the user's values merged in. Returns
// whether it did.
bool UpgradePrefsDocument(TXMLTree& doc, std::string_view appBuild, const std::function<TXMLTree()>& readDefaults);

// Stamps the root and writes the program file, then the per-user copies as
// the document says. Each file is replaced only by a complete write; a copy
// that fails keeps its old file and the others are still written. Returns
// the files that could not be written.
std::vector<std::string> SavePrefsDocument(TXMLTree& doc, const TPrefsLocations& where, const TPrefsStamp& stamp);
