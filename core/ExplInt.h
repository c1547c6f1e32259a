// The shell integration's table of file types, the preference section
// "FileTypes": one element "EXT" per extension with "id", "type" ("P"
// playlist, "V" video, "A" audio) and "desc". Portable: the registry work
// joins it on Windows.
#pragma once

#include "XMLPrefs.h"

#include <string>
#include <string_view>
#include <vector>

class TExplorerIntegrator {
public:
  explicit TExplorerIntegrator(TXMLPrefs prefs) : Prefs(prefs) {}

  TXMLPrefs Prefs; // the section "FileTypes", not owned

  // "type" of the row whose "id" equals the extension (without its dot)
  // without regard to case; empty when none.
  std::string GetFileType(std::string_view ext) const;
  // "id" of every row, in document order, whose "type" equals type exactly;
  // all rows for "*".
  std::vector<std::string> GetExtensions(std::string_view type) const;
  // "*." + each extension of the type ("*" for all), joined by ";".
  std::string GetFilterMask(std::string_view type) const;
};
