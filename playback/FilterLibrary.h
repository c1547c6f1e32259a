// Finds and creates outside filters by rule ("format=AVI", "vidc=XVID",
// "audc=0055") from the known-filter tables, through their system
// registration or from a module in the program's own filter folders.
#pragma once

#include "KnownFilters.h"

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"

class TFilterLibrary : public classlib::TObject {
public:
  // Scans "Filters\", "Plugins\DirectShow\", "Codecs\" and "Splitters\"
  // below folder. With localFirst a filter is made from a module of those
  // folders before the system's registration is tried.
  TFilterLibrary(const std::string& folder, bool localFirst);

  // Appends every filter module below folder (which ends in "\").
  void ScanFolder(const std::string& folder);
  // The first row matching the rule whose filter can be created; an empty
  // row and nil when there is none.
  Microsoft::WRL::ComPtr<IBaseFilter> CreateByRule(const std::string& rule, TFilterInf& row);
  Microsoft::WRL::ComPtr<IBaseFilter> CreateFilter(const TFilterInf& row);
  Microsoft::WRL::ComPtr<IBaseFilter> CreateSystemFilter(const TFilterInf& row);
  Microsoft::WRL::ComPtr<IBaseFilter> CreateLocalFilter(const TFilterInf& row);
  // The last scanned path containing the module name (ignoring case), else
  // the bare name.
  std::string FindLocalFile(const std::string& moduleName) const;
  // The rows a rule names, in the order they are tried.
  static std::vector<const TFilterInf*> Candidates(const std::string& rule);
  // Four characters, lowest byte first.
  static std::string FourCCToStr(std::uint32_t code);

  std::vector<std::string> Files; // full paths, in the order found
  bool LocalFirst = false;
};

// The extension is ".dll" or ".ax" (ignoring case).
bool IsFilterFile(const std::string& path);
