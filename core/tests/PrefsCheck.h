// Checks of a preferences document against the defaults, for tests.
#pragma once

#include "SysUtils.h"
#include "XMLTree.h"

#include <string>
#include <utility>
#include <vector>

namespace prefscheck {
// The counterpart of a default element among doc's children: the child with
// its "id"; among rows of one name, the one with its "Name"; else the first
// child of its name.
inline const TXMLNode* Counterpart(const TXMLNode& doc, const TXMLNode& defaultsParent, const TXMLNode& def) {
  const std::string id = def.GetAttr("id");
  if (!id.empty()) return doc.FindChildById(def.Name, id);
  std::size_t rows = 0;
  for (const auto& c : defaultsParent.Children()) rows += classlib::SameText(c->Name, def.Name);
  for (const auto& c : doc.Children())
    if (classlib::SameText(c->Name, def.Name) &&
        (rows == 1 || classlib::SameText(c->GetAttr("Name"), def.GetAttr("Name"))))
      return c.get();
  return nullptr;
}

// The elements and attributes of the defaults (below the root) that doc
// lacks, as paths.
inline std::vector<std::string> Missing(const TXMLNode& doc, const TXMLNode& defaults) {
  std::vector<std::string> missing;
  struct Step {
    const TXMLNode* doc;
    const TXMLNode* def;
    std::string path;
  };
  std::vector<Step> pending{{&doc, &defaults, ""}};
  while (!pending.empty()) {
    const Step s = pending.back();
    pending.pop_back();
    for (const auto& child : s.def->Children()) {
      const std::string path = s.path + "\\" + child->Name + "[" + child->GetAttr("id") + child->GetAttr("Name") + "]";
      const TXMLNode* mine = Counterpart(*s.doc, *s.def, *child);
      if (!mine) {
        missing.push_back(path);
        continue;
      }
      for (const TXMLAttr& a : child->Attrs)
        if (!mine->HasAttr(a.Name)) missing.push_back(path + "." + a.Name);
      pending.push_back({mine, child.get(), path});
    }
  }
  return missing;
}
} // namespace prefscheck
