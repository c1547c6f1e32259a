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

// The deepest nesting of elements a preferences file may have; the root is
// at level 1, the defaults go 4 levels deep.
constexpr std::size_t MaxPrefsDepth = 256;

// Replaces the document by the file's; a damaged file is read as far as it
// goes. Raises classlib::EStreamError when the file cannot be opened or
// read. Returns false, with the document empty, when the file nests its
// elements deeper than MaxPrefsDepth.
bool LoadPrefsFromFile(TXMLTree& doc, const std::string& fileName);

// A preferences file that could not be used at start.
struct TPrefsLoadProblem {
  std::string File;
  // It could not be opened or read (another program may hold it open), so
  // it may hold settings that were never seen: nothing is to be saved over
  // the preference files.
  bool Unreadable = false;
  std::string LogText;  // for the debug log
  std::string UserText; // for a message to the user; empty when none is due
};

// The program file when it exists, else initDefaults; then, on a multi-user
// system with "App.IsMultiUser" on, the per-user copy and, when that says
// "App.UserPrefs" 0, the all-users copy. A file that cannot be opened or
// read, or that nests too deep, is reported first; then the document is
// initDefaults' and no further file is looked at.
void LoadPrefsDocument(TXMLTree& doc, const TPrefsLocations& where,
                       const std::function<void(TXMLTree&)>& initDefaults,
                       const std::function<void(const TPrefsLoadProblem&)>& report = {});

// Adds to the preferences every element and attribute of the defaults they
// lack, below the root (whose stamp is left alone); values present, empty
// ones included, are kept. A default element's counterpart is the child of
// the same name with its "id" when it has one; among rows of the same name
// without one (the global hot keys), the one with its "Name"; else the first
// child of that name. Linear in the size of both documents.
void FillPrefsNode(TXMLNode& prefs, const TXMLNode& defaults);

// Copies the user's non-empty values into the defaults, element by element
// (see the .cpp); what only the user's document has is dropped.
void MergePrefsNode(TXMLNode& defaults, const TXMLNode* user);

// The "build" the document was saved by.
std::string PrefsBuild(const TXMLTree& doc);

// Fills what the document lacks from readDefaults() (FillPrefsNode), so a
// damaged file heals; then, when the document's build differs from appBuild
// (also a higher one), replaces it by the defaults with the user's values
// merged in. Returns whether it replaced the document.
bool UpgradePrefsDocument(TXMLTree& doc, std::string_view appBuild, const std::function<TXMLTree()>& readDefaults);

// Stamps the root and writes the program file, then the per-user copies as
// the document says. Each file is replaced only by a complete write; a copy
// that fails keeps its old file and the others are still written. Returns
// the files that could not be written.
std::vector<std::string> SavePrefsDocument(TXMLTree& doc, const TPrefsLocations& where, const TPrefsStamp& stamp);
