// Filters described as text: a whole graph for the debug log, and the
// registry facts of one filter class (name, merit, module and its maker).
#pragma once

#include "DShowHlp.h"

#include <cstdint>
#include <string>

class TDSGraphLogger {
public:
  std::string GraphAsText(IGraphBuilder* graph);
  std::string PinAsText(IPin* pin);
  // The module registered for the class; "?" when the key does not open.
  std::string GetServerFile(const CLSID& clsid);
  std::string GetFilterName(IBaseFilter* filter);
  std::string GetPinName(IPin* pin);
  CLSID GetClassID(IBaseFilter* filter);
  ComPtr<IPin> GetConnectedPin(IPin* pin);
};

class TFilterCommander {
public:
  std::string FriendlyName = "?";
  std::uint32_t Merit = 0;
  std::string CompanyName = "?";
  std::string FileName = "?";

  // Fills the four fields from the registry, read-only.
  void ReadFilter(const CLSID& clsid);
  // "CompanyName" of the file's version information; "?" when unknown.
  static std::string GetCompanyName(const std::string& fileName);
};
