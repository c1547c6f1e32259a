/*
 * Stores preferences as attributes in a tree of XML nodes, addressed by dotted keys. The typed,
 * text and list methods convert to and from one string and go through ReadString and WriteString,
 * which find the place with Walk. Walk adds missing nodes, so even a read can change the tree.
 * Without a node, reads give empty, false or 0 and writes do nothing.
 */
#include "XMLPrefs.h"

#include "SysUtils.h"

using classlib::SameText;

namespace {
TXMLNode* FindOrAddChild(TXMLNode& node, std::string_view name) {
  if (TXMLNode* child = node.FindChild(name)) return child;
  return node.AddChild(std::string(name));
}
} // namespace

std::string TXMLPrefs::CutKeyPart(std::string_view& key) {
  const std::size_t dot = key.find('.');
  std::string part(key.substr(0, dot));
  key = dot == std::string_view::npos ? std::string_view() : key.substr(dot + 1);
  return part;
}

// A part becomes a node only once another part follows it, so the last one is left as the
// attribute: "Modules.WinLIRC.Port" gives attribute "Port" in node WinLIRC under Modules. Empty
// parts are skipped, so "A..B" equals "A.B"; a key without any part gives null.
TXMLNode* TXMLPrefs::Walk(std::string_view key, std::string& attr) const {
  attr.clear();
  if (!Node) return nullptr;
  TXMLNode* node = Node;
  std::string pending; // the last non-empty part so far
  while (!key.empty()) {
    std::string part = CutKeyPart(key);
    if (part.empty()) continue;
    if (!pending.empty()) node = FindOrAddChild(*node, pending);
    pending = std::move(part);
  }
  if (pending.empty()) return nullptr;
  attr = std::move(pending);
  return node;
}

TXMLPrefs TXMLPrefs::Section(std::string_view name) const {
  // The name is taken whole, not split at dots.
  return TXMLPrefs(Node ? FindOrAddChild(*Node, name) : nullptr);
}

std::string TXMLPrefs::ReadString(std::string_view key) const {
  std::string attr;
  TXMLNode* node = Walk(key, attr);
  if (!node) return {};
  std::string value = node->GetAttr(attr);
  // Writing the value back makes a setting that was asked for appear in the tree, even if empty.
  node->SetAttr(attr, value);
  return value;
}

void TXMLPrefs::WriteString(std::string_view key, std::string_view value) const {
  std::string attr;
  if (TXMLNode* node = Walk(key, attr)) node->SetAttr(attr, value);
}

bool TXMLPrefs::ReadBool(std::string_view key) const {
  const std::string v = ReadString(key);
  // Any other text, "true" included, reads as false.
  return v == "1" || SameText(v, "yes") || SameText(v, "on");
}

void TXMLPrefs::WriteBool(std::string_view key, bool value) const { WriteString(key, value ? "1" : "0"); }

std::int32_t TXMLPrefs::ReadInteger(std::string_view key) const {
  std::int64_t v = 0;
  // Parsed in 64 bits so that the range can be checked: "3000000000" gives 0 instead of wrapping
  // around.
  if (!classlib::TryStrToInt(ReadString(key), v) || v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<std::int32_t>(v);
}

void TXMLPrefs::WriteInteger(std::string_view key, std::int32_t value) const {
  WriteString(key, classlib::IntToStr(value));
}

std::string TXMLPrefs::EscapeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string TXMLPrefs::UnescapeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end or before another letter is kept as it is. "\N" and "\R" count
    // like the small letters.
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = classlib::LoCase(text[i + 1]);
      if (next == 'n' || next == 'r') {
        out += next == 'n' ? '\n' : '\r';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string TXMLPrefs::ReadText(std::string_view key) const { return UnescapeLineBreaks(ReadString(key)); }

void TXMLPrefs::WriteText(std::string_view key, std::string_view value) const {
  WriteString(key, EscapeLineBreaks(value));
}

std::string TXMLPrefs::CutListItem(std::string_view& text) {
  std::size_t start = 0, end = text.size();
  while (start < end && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  while (end > start && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  text = text.substr(start, end - start);
  if (!text.empty() && text.front() == ',') text.remove_prefix(1);
  const std::size_t comma = text.find(',');
  std::string item(text.substr(0, comma));
  // The comma stays at the front for the next call to remove. That is how "a," gives "a" and then
  // an empty item: the rest "," is not yet empty.
  text = comma == std::string_view::npos ? std::string_view() : text.substr(comma);
  return item;
}

void TXMLPrefs::ReadList(std::string_view key, std::vector<std::string>& list) const {
  list.clear();
  // Must outlive rest, which only points into it.
  const std::string stored = ReadString(key);
  std::string_view rest = stored;
  while (!rest.empty()) list.push_back(CutListItem(rest));
}

void TXMLPrefs::WriteList(std::string_view key, const std::vector<std::string>& list) const {
  std::string joined;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) joined += ',';
    // Items are joined without quoting, so they must not contain commas themselves; "a,b" would be
    // read back as two items.
    joined += list[i];
  }
  WriteString(key, joined);
}
