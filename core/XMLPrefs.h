// Typed access to the preferences document by dotted keys. In
// "FrontEnd.Pos.Left" every part but the last names a child element and the
// last an attribute; names match without regard to case. A read of a missing
// key creates it with the empty value, so the saved file lists every key the
// program has read.
#pragma once

#include "XMLTree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TXMLPrefs {
public:
  // node is not owned and may be nil: reads then yield empty values and
  // writes do nothing.
  explicit TXMLPrefs(TXMLNode* node) : Node(node) {}

  TXMLNode* Node;

  // The child element of that name (one name, not a dotted key), created
  // when missing.
  TXMLPrefs Section(std::string_view name) const;

  std::string ReadString(std::string_view key) const;
  bool ReadBool(std::string_view key) const;
  std::int32_t ReadInteger(std::string_view key) const;
  std::string ReadText(std::string_view key) const; // "\n" and "\r" become line breaks
  void ReadList(std::string_view key, std::vector<std::string>& list) const;

  void WriteString(std::string_view key, std::string_view value) const;
  void WriteBool(std::string_view key, bool value) const;
  void WriteInteger(std::string_view key, std::int32_t value) const;
  void WriteText(std::string_view key, std::string_view value) const;
  void WriteList(std::string_view key, const std::vector<std::string>& list) const;

  // The part of key before the first "." (all of it without a dot); key
  // keeps the rest after the dot.
  static std::string CutKeyPart(std::string_view& key);
  // The next item of a stored list (see ReadList); text keeps the rest.
  static std::string CutListItem(std::string_view& text);

  static std::string EscapeLineBreaks(std::string_view text);
  static std::string UnescapeLineBreaks(std::string_view text);

private:
  // The element that holds the key's attribute, created on the way; sets
  // attr to the attribute's name. Nil when there is no node or no name.
  TXMLNode* Walk(std::string_view key, std::string& attr) const;
};
