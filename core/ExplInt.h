// The shell integration: the table of file types, the preference section
// "FileTypes" (one element "EXT" per extension with "id", "type" ("P"
// playlist, "V" video, "A" audio) and "desc", the attribute "Icons" naming an
// icon set), icon locations and, on Windows, the registry associations.
#pragma once

#include "XMLPrefs.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
class TFileTypeAssociator;
class TDVDAssociator;
#endif

class TExplorerIntegrator {
public:
  explicit TExplorerIntegrator(TXMLPrefs prefs);
  ~TExplorerIntegrator();

  TXMLPrefs Prefs; // the section "FileTypes", not owned

  // The program file, its folder (with a trailing "\") and the long-name
  // conversion for icon files; set by whoever associates.
  std::string ExeFile;
  std::string ProgramFolder;
  std::function<std::string(const std::string&)> LongName = [](const std::string& s) { return s; };

  // "type" of the row whose "id" equals the extension (without its dot)
  // without regard to case; empty when none.
  std::string GetFileType(std::string_view ext) const;
  // "id" of every row, in document order, whose "type" equals type exactly;
  // all rows for "*".
  std::vector<std::string> GetExtensions(std::string_view type) const;
  // "desc" of the extension's row; empty when none.
  std::string GetDescription(std::string_view ext) const;
  // "*.AVI;*.OGM" for the extensions of GetExtensions(type).
  std::string GetFilterMask(std::string_view type) const;
  // The program file in double quotes.
  std::string GetExeCommand() const { return "\"" + ExeFile + "\""; }
  // Icon file and index for the extension, from the icon set or the program.
  std::string GetIconLocation(std::string_view ext) const;
  // Ext equals an item of the comma list without regard to case.
  static bool InList(std::string_view ext, std::string_view list);

#ifdef _WIN32
  // An integrator for this program (its exe, folder and long names).
  static std::unique_ptr<TExplorerIntegrator> ForProgram(TXMLPrefs prefs, const std::string& exeFile);
  void Associate(std::string_view ext, bool on);
  // Gives an associated extension the icon of the icon set now chosen.
  void UpdateIcon(std::string_view ext);
  bool IsAssociated(std::string_view ext);
  void SetDVDAssociation(bool on);
  bool IsDVDAssociated();
  void NotifyShell();
  bool IsRegistryReadOnly();
  void SetAviPropertyHandler(bool on);

private:
  std::unique_ptr<TFileTypeAssociator> Associator;
  std::unique_ptr<TDVDAssociator> DVDAssociator;
#endif
};
