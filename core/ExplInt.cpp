#include "ExplInt.h"

#include "SysUtils.h"

std::string TExplorerIntegrator::GetFileType(std::string_view ext) const {
  if (!Prefs.Node) return "";
  for (const auto& row : Prefs.Node->Children())
    if (classlib::SameText(row->Name, "EXT") && classlib::SameText(row->GetAttr("id"), ext))
      return row->GetAttr("type");
  return "";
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
