// The program's own XML subset: elements with attributes, read byte by byte
// from a stream and written one element per line. Names and values are bytes
// in the system code page; nothing is converted.
#pragma once

#include "Classes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TXMLAttr {
  std::string Name;
  std::string Value; // decoded
};

class TXMLNode {
public:
  TXMLNode() = default;
  explicit TXMLNode(std::string name) : Name(std::move(name)) {}
  ~TXMLNode();
  TXMLNode(const TXMLNode&) = delete;
  TXMLNode& operator=(const TXMLNode&) = delete;

  TXMLNode* Parent = nullptr; // not owned
  std::string Name;
  std::string Text; // first run of text, raw
  std::vector<TXMLAttr> Attrs;

  const std::vector<std::unique_ptr<TXMLNode>>& Children() const { return children_; }
  std::size_t ChildCount() const { return children_.size(); }
  TXMLNode* Child(std::size_t i) const { return children_[i].get(); }

  void AddAttr(std::string name, std::string value);
  // Appends the child and takes ownership; returns it.
  TXMLNode* AddChild(std::unique_ptr<TXMLNode> child);
  // Creates, appends and returns a new child named name.
  TXMLNode* AddChild(std::string name);
  std::string GetAttr(std::string_view name) const;
  bool HasAttr(std::string_view name) const;
  void SetAttr(std::string_view name, std::string_view value);
  TXMLNode* FindChild(std::string_view name) const;
  TXMLNode* FindChildById(std::string_view name, std::string_view id) const;
  // Unlinks the child and hands it back to the caller; empty when not a child.
  std::unique_ptr<TXMLNode> RemoveChild(TXMLNode* child);
  void DeleteChild(TXMLNode* child) { RemoveChild(child); }
  void ClearChildren() { children_.clear(); }
  // Deletes the first count children (all of them when there are fewer).
  void DeleteFirstChildren(std::size_t count);
  // Puts the children in the order of their ranks, smaller first; children
  // of equal rank keep their order.
  void SortChildren(const std::function<std::uint64_t(const TXMLNode&)>& rank);
  // A copy of the element with all its descendants, without a parent.
  std::unique_ptr<TXMLNode> Clone() const;

private:
  std::vector<std::unique_ptr<TXMLNode>> children_;
};

class TXMLTree {
public:
  TXMLTree() = default;
  TXMLTree(const TXMLTree&) = delete;
  TXMLTree& operator=(const TXMLTree&) = delete;
  TXMLTree(TXMLTree&&) = default;
  TXMLTree& operator=(TXMLTree&&) = default;

  std::unique_ptr<TXMLNode> Root;

  void Clear() { Root.reset(); }
  // Errors, a missing file included, are swallowed; a file that cannot be
  // opened leaves the document as it was.
  void LoadFromFile(const std::string& fileName);
  // Replaces the document by the one read from the stream's position to its end.
  void LoadFromStream(classlib::TStream& stream);
  // The same, but elements nested deeper than maxDepth (the root is at
  // depth 1) stop the reading: the document is then left empty and the
  // result is false.
  bool LoadFromStream(classlib::TStream& stream, std::size_t maxDepth);
  // Raises classlib::EStreamError when the file cannot be created or written.
  void SaveToFile(const std::string& fileName) const;
  // The document as written to a file: one element per line, indented one
  // blank per level up to MaxIndent blanks, so that the text stays linear
  // in the document's size however deep it nests.
  std::string SaveToString() const;
  static constexpr std::size_t MaxIndent = 64;
  // Path of element names separated by '\'; the first names a child of the
  // root. A segment that names no child reads that attribute instead.
  std::string GetValue(std::string_view path) const;

  static bool IsNameChar(unsigned char c) { return !(c <= 0x2F || (c >= 0x3A && c <= 0x40)); }
  static std::string CutPathPart(std::string_view& path);

private:
  struct Reader;
};

std::string XMLEncode(std::string_view value);
std::string XMLDecode(std::string_view value);
