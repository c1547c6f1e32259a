// libFuzzer entry of the XML reader and writer: the input is a document.
// What was read is written and read again; the two trees must be equal in
// names, attributes and children (text is never written).
#include "XMLTree.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool SameTree(const TXMLNode& a, const TXMLNode& b) {
  std::vector<std::pair<const TXMLNode*, const TXMLNode*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (x->Name != y->Name || x->ChildCount() != y->ChildCount() || x->Attrs.size() != y->Attrs.size()) return false;
    for (std::size_t i = 0; i < x->Attrs.size(); ++i)
      if (x->Attrs[i].Name != y->Attrs[i].Name || x->Attrs[i].Value != y->Attrs[i].Value) return false;
    for (std::size_t i = 0; i < x->ChildCount(); ++i) pending.emplace_back(x->Child(i), y->Child(i));
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  classlib::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  TXMLTree tree;
  tree.LoadFromStream(stream);
  (void)tree.GetValue("a\\b\\c");
  const std::string text = tree.SaveToString();
  classlib::TMemoryStream again(text);
  TXMLTree back;
  back.LoadFromStream(again);
  if (bool(tree.Root) != bool(back.Root) || (tree.Root && !SameTree(*tree.Root, *back.Root))) __builtin_trap();
  if (back.SaveToString() != text) __builtin_trap();
  return 0;
}
