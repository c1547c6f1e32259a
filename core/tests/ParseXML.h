// A document read from text, for tests.
#pragma once

#include "XMLTree.h"

#include <string>

inline TXMLTree ParseXML(const std::string& text) {
  TXMLTree tree;
  classlib::TMemoryStream stream(text);
  tree.LoadFromStream(stream);
  return tree;
}
