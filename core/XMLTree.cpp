/*
 * Turns a byte stream into a tree of nodes and writes the tree back as text. Loading takes one tag
 * at a time; each becomes a node under the innermost open element, and an element keeps the text
 * between its start tag and the next tag. A node owns its children and points back to its parent.
 * Freeing, copying, parsing and writing keep a stack of their own instead of recursing. Saving
 * emits only names and attributes that loading can read back, and leaves text out.
 */
#include "XMLTree.h"

#include "SysUtils.h"

#include <algorithm>

using classlib::SameText;

TXMLNode::~TXMLNode() {
  // Frees the descendants without recursion, however deep the tree.
  std::vector<std::unique_ptr<TXMLNode>> pending = std::move(children_);
  while (!pending.empty()) {
    std::unique_ptr<TXMLNode> node = std::move(pending.back());
    pending.pop_back();
    // The node gives up its children before it goes out of scope, so its own destructor finds an
    // empty list.
    for (auto& c : node->children_) pending.push_back(std::move(c));
    node->children_.clear();
  }
}

void TXMLNode::AddAttr(std::string name, std::string value) {
  Attrs.push_back({std::move(name), std::move(value)});
}

// child must not be null. The returned pointer survives later growth of children_, as only the
// owning pointers move.
TXMLNode* TXMLNode::AddChild(std::unique_ptr<TXMLNode> child) {
  child->Parent = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

TXMLNode* TXMLNode::AddChild(std::string name) {
  return AddChild(std::make_unique<TXMLNode>(std::move(name)));
}

// A missing attribute and an empty one both give an empty string; HasAttr tells them apart.
std::string TXMLNode::GetAttr(std::string_view name) const {
  for (const TXMLAttr& a : Attrs)
    if (SameText(a.Name, name)) return a.Value;
  return {};
}

bool TXMLNode::HasAttr(std::string_view name) const {
  return std::any_of(Attrs.begin(), Attrs.end(), [&](const TXMLAttr& a) { return SameText(a.Name, name); });
}

// AddAttr does not look for the name, so a name can occur twice. Each occurrence is set here:
// GetAttr reads the first, while a reload keeps the last value.
void TXMLNode::SetAttr(std::string_view name, std::string_view value) {
  bool found = false;
  for (TXMLAttr& a : Attrs)
    if (SameText(a.Name, name)) {
      a.Value = value;
      found = true;
    }
  if (!found) AddAttr(std::string(name), std::string(value));
}

TXMLNode* TXMLNode::FindChild(std::string_view name) const {
  for (const auto& c : children_)
    if (SameText(c->Name, name)) return c.get();
  return nullptr;
}

// A missing id reads as empty, so an empty id finds the first child of that name whose id is
// missing or empty.
TXMLNode* TXMLNode::FindChildById(std::string_view name, std::string_view id) const {
  for (const auto& c : children_)
    if (SameText(c->Name, name) && SameText(c->GetAttr("id"), id)) return c.get();
  return nullptr;
}

std::unique_ptr<TXMLNode> TXMLNode::Clone() const {
  auto copy = std::make_unique<TXMLNode>(Name);
  copy->Text = Text;
  copy->Attrs = Attrs;
  // Without recursion, like the destructor.
  std::vector<std::pair<const TXMLNode*, TXMLNode*>> pending{{this, copy.get()}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    // Children are appended in order before the next pair is taken from pending, so siblings keep
    // their order although the stack works last in, first out.
    for (const auto& c : from->children_) {
      TXMLNode* added = to->AddChild(c->Name);
      added->Text = c->Text;
      added->Attrs = c->Attrs;
      pending.emplace_back(c.get(), added);
    }
  }
  return copy;
}

std::unique_ptr<TXMLNode> TXMLNode::RemoveChild(TXMLNode* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<TXMLNode> owned = std::move(*it);
  children_.erase(it);
  owned->Parent = nullptr;
  return owned;
}

void TXMLNode::DeleteFirstChildren(std::size_t count) {
  const auto end = children_.begin() + static_cast<std::ptrdiff_t>(std::min(count, children_.size()));
  children_.erase(children_.begin(), end);
}

void TXMLNode::SortChildren(const std::function<std::uint64_t(const TXMLNode&)>& rank) {
  std::vector<std::pair<std::uint64_t, std::unique_ptr<TXMLNode>>> ranked;
  ranked.reserve(children_.size());
  for (auto& c : children_) {
    // The rank is taken before the child is moved away, once per child; the sort then compares
    // numbers only.
    const std::uint64_t r = rank(*c);
    ranked.emplace_back(r, std::move(c));
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < ranked.size(); ++i) children_[i] = std::move(ranked[i].second);
}

// Reading state of one LoadFromStream call.
struct TXMLTree::Reader {
  Reader(classlib::TStream& s, std::int64_t size, std::size_t depth)
      : source(s), sourceSize(size), maxDepth(depth) {}
  classlib::TStream& source;
  std::int64_t sourceSize;
  std::size_t maxDepth;
  bool tooDeep = false;
  // Bytes handed out so far, not bytes fetched into buffer.
  std::int64_t consumed = 0;
  std::string pendingText;
  std::vector<char> buffer = std::vector<char>(64 * 1024);
  std::size_t bufPos = 0, bufLen = 0;

  bool NextByte(char& c) {
    if (consumed >= sourceSize) return false;
    if (bufPos == bufLen) {
      const std::int64_t left = sourceSize - consumed;
      bufLen = source.Read(buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, buffer.size())));
      bufPos = 0;
      if (bufLen == 0) {
        consumed = sourceSize; // the stream ended before its size said
        return false;
      }
    }
    c = buffer[bufPos++];
    ++consumed;
    return true;
  }

  // Returns the next tag from '<' to the first '>', even one inside quotes, and leaves the text
  // before it in pendingText. Comments are skipped and the text around them is joined:
  // "ab<!--x-->cd<E>" gives "<E>" with "abcd".
  std::string ReadToken() {
    std::string token;
    pendingText.clear();
    bool inside = false;
    char c;
    while (NextByte(c)) {
      if (c == '<') inside = true;
      if (inside) token += c;
      else pendingText += c;
      if (c == '>') {
        if (token.rfind("<!--", 0) != 0) return token;
        // A '>' inside a comment does not end it. "<!--" and the '>' make at least five
        // characters, so size() - 3 cannot wrap.
        if (token.compare(token.size() - 3, 3, "-->") == 0) {
          token.clear();
          inside = false;
        }
      }
    }
    return {}; // an unfinished tag is dropped
  }

  // The attributes of one start tag in their written order, where a name
  // written again (in any case) keeps its first place and spelling and takes
  // the last value. Sorted once by name and place, so that a tag with many
  // attributes is read in n log n time.
  static void SetReadAttrs(TXMLNode& node, std::vector<TXMLAttr> read) {
    if (read.size() < 2) {
      node.Attrs = std::move(read);
      return;
    }
    std::vector<std::pair<std::string, std::size_t>> keys(read.size());
    for (std::size_t i = 0; i < read.size(); ++i) keys[i] = {classlib::UpperCase(read[i].Name), i};
    std::sort(keys.begin(), keys.end());
    std::vector<bool> repeated(read.size());
    // Equal names now stand together in written order. For a="1" B="2" A="3" the keys are (A,0),
    // (A,2), (B,1): place 0 takes "3", place 2 is marked as repeated, and a="3" B="2" remains.
    for (std::size_t i = 0; i < keys.size();) {
      std::size_t j = i + 1;
      while (j < keys.size() && keys[j].first == keys[i].first) repeated[keys[j++].second] = true;
      if (j - i > 1) read[keys[i].second].Value = std::move(read[keys[j - 1].second].Value);
      i = j;
    }
    node.Attrs.clear();
    node.Attrs.reserve(read.size());
    for (std::size_t i = 0; i < read.size(); ++i)
      if (!repeated[i]) node.Attrs.push_back(std::move(read[i]));
  }

  // A state machine: 0 reads the element's name, 1 looks for an attribute, 2 reads its name, 3
  // waits for the opening double quote, 4 collects the value up to the closing one. The token must
  // not be empty, or size() - 1 would wrap.
  static void ParseTag(TXMLNode& node, const std::string& token) {
    node.Name.clear();
    std::size_t end = token.size() - 1; // the final '>'
    if (end >= 1 && token[end - 1] == '/') --end;
    if (end <= 1) return;
    int state = 0;
    std::string attrName, value;
    std::vector<TXMLAttr> read;
    for (std::size_t i = 1; i < end; ++i) {
      const char c = token[i];
      const bool nameChar = IsNameChar(static_cast<unsigned char>(c));
      switch (state) {
      case 0:
        if (nameChar) node.Name += c;
        else state = 1;
        break;
      case 1:
        if (nameChar) {
          attrName.assign(1, c);
          state = 2;
        }
        break;
      case 2:
        if (nameChar) attrName += c;
        else {
          value.clear();
          state = 3;
        }
        break;
      case 3:
        if (c == '"') state = 4;
        break;
      case 4:
        if (c == '"') {
          read.push_back({attrName, XMLDecode(value)});
          state = 1;
        } else {
          value += c;
        }
        break;
      }
    }
    SetReadAttrs(node, std::move(read));
  }

  static bool IsEmptyElementTag(const std::string& token) {
    return token.size() >= 2 && token.compare(token.size() - 2, 2, "/>") == 0;
  }

  // Reads the element whose start tag is token, with all its descendants.
  // Iterative, so that deeply nested input cannot exhaust the stack. Nil,
  // with tooDeep set, when elements nest deeper than maxDepth.
  std::unique_ptr<TXMLNode> ParseElement(const std::string& token) {
    if (token.size() < 3) return nullptr;
    auto root = std::make_unique<TXMLNode>();
    ParseTag(*root, token);
    if (IsEmptyElementTag(token)) return root;
    std::string t = ReadToken();
    // Copied at once, because the next ReadToken clears pendingText.
    root->Text = pendingText;
    std::vector<TXMLNode*> open{root.get()};
    while (!open.empty()) {
      TXMLNode* top = open.back();
      // At the end of the input ReadToken returns an empty token each time, so the open elements
      // close one after another and what was read is kept. An end tag has to match the name in
      // case too.
      if (t.size() <= 2 || t == "</" + top->Name + ">") {
        open.pop_back();
        if (open.empty()) break;
        t = ReadToken(); // the parent goes on reading
        continue;
      }
      // open.size() is the depth of top, and the new child lies one deeper: with maxDepth 2 the
      // root's children pass and a grandchild stops the reading.
      if (open.size() + 1 > maxDepth) {
        tooDeep = true;
        return nullptr;
      }
      auto child = std::make_unique<TXMLNode>();
      ParseTag(*child, t);
      const bool empty = IsEmptyElementTag(t);
      TXMLNode* added = top->AddChild(std::move(child));
      t = ReadToken();
      // Text after an empty element belongs to the parent and is dropped.
      if (!empty) {
        added->Text = pendingText;
        open.push_back(added);
      }
    }
    return root;
  }
};

void TXMLTree::LoadFromStream(classlib::TStream& stream) { LoadFromStream(stream, SIZE_MAX); }

bool TXMLTree::LoadFromStream(classlib::TStream& stream, std::size_t maxDepth) {
  Clear();
  const std::int64_t pos = stream.Position();
  Reader reader(stream, std::max<std::int64_t>(0, stream.Size() - pos), maxDepth);
  // Tags whose second byte is at most '@' are passed over on the way to the root, such as "<?xml
  // ...?>" and "<!DOCTYPE ...>".
  std::string token = reader.ReadToken();
  while (token.size() > 1 && static_cast<unsigned char>(token[1]) <= 0x40) token = reader.ReadToken();
  if (!token.empty()) Root = reader.ParseElement(token);
  return !reader.tooDeep;
}

void TXMLTree::LoadFromFile(const std::string& fileName) {
  try {
    // Opened before LoadFromStream clears the document, so a failed open changes nothing. A read
    // that fails later leaves it empty, as Root is set only after parsing.
    classlib::TFileStream file(fileName, classlib::fmOpenRead | classlib::fmShareDenyWrite);
    LoadFromStream(file);
  } catch (const std::exception&) {
  }
}

namespace {
void Indent(std::string& out, std::size_t depth) { out.append(std::min(depth, TXMLTree::MaxIndent), ' '); }

bool IsReadableName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return TXMLTree::IsNameChar(static_cast<unsigned char>(c)); });
}

// Only what the reader reads back is written: a name of name characters
// (the root's first one above '@', as the reader looks for the root that
// way); an empty name gets a blank so that "<>" is not taken for an end
// tag. An element that cannot be read back is left out with its
// descendants, an attribute whose name cannot be read back is left out.
bool IsWritable(const TXMLNode& node, bool root) {
  // A root named "1st" is refused though digits are name characters: '1' is 0x31, and
  // LoadFromStream would skip its tag.
  if (root) return !node.Name.empty() && static_cast<unsigned char>(node.Name[0]) > 0x40 && IsReadableName(node.Name);
  return IsReadableName(node.Name);
}

// Decides both between ">" and "/>" in WriteStartTag and whether WriteNode opens a frame. The two
// must agree, or end tags would be missing or left over.
bool HasWritableChild(const TXMLNode& node) {
  return std::any_of(node.Children().begin(), node.Children().end(), [](const auto& c) { return IsWritable(*c, false); });
}

void WriteStartTag(std::string& out, const TXMLNode& node, std::size_t depth) {
  Indent(out, depth);
  out += '<';
  out += node.Name;
  const std::size_t afterName = out.size();
  for (const TXMLAttr& a : node.Attrs) {
    if (a.Name.empty() || !IsReadableName(a.Name)) continue;
    out += ' ';
    out += a.Name;
    out += "=\"";
    out += XMLEncode(a.Value);
    out += '"';
  }
  // Without the blank a nameless, childless element would become "</>", the end tag of a nameless
  // element.
  if (node.Name.empty() && out.size() == afterName) out += ' ';
  out += HasWritableChild(node) ? ">\r\n" : "/>\r\n";
}

// Writes the element and its descendants, one blank of indentation per
// level up to MaxIndent.
void WriteNode(std::string& out, const TXMLNode& root) {
  struct Frame {
    const TXMLNode* node;
    std::size_t next;
  };
  std::vector<Frame> open;
  if (!IsWritable(root, true)) return;
  WriteStartTag(out, root, 0);
  if (HasWritableChild(root)) open.push_back({&root, 0});
  while (!open.empty()) {
    Frame& f = open.back();
    if (f.next < f.node->ChildCount()) {
      // next is advanced before the push below, since push_back may move the frames and leave f
      // dangling.
      const TXMLNode* child = f.node->Child(f.next++);
      if (!IsWritable(*child, false)) continue;
      // open.size() counts the child's ancestors and so is its depth. The end tag is written while
      // its own frame is still open and needs one less.
      WriteStartTag(out, *child, open.size());
      if (HasWritableChild(*child)) open.push_back({child, 0});
      continue;
    }
    Indent(out, open.size() - 1);
    out += "</";
    out += f.node->Name;
    out += ">\r\n";
    open.pop_back();
  }
}
} // namespace

std::string TXMLTree::SaveToString() const {
  std::string out = "<?xml version=\"1.0\"?>\r\n";
  if (Root) WriteNode(out, *Root);
  return out;
}

void TXMLTree::SaveToFile(const std::string& fileName) const {
  const std::string text = SaveToString();
  classlib::TFileStream file(fileName, classlib::fmCreate);
  file.WriteBuffer(text.data(), text.size());
}

// Leading separators are skipped, and the one after the part stays for the next call: "\A\B" gives
// "A" and leaves "\B". An empty part means that the path is used up.
std::string TXMLTree::CutPathPart(std::string_view& path) {
  std::size_t i = 0;
  while (i < path.size() && path[i] == '\\') ++i;
  std::size_t j = path.find('\\', i);
  if (j == std::string_view::npos) j = path.size();
  std::string part(path.substr(i, j - i));
  path.remove_prefix(j);
  return part;
}

// For "Pos\Left" the child Pos is entered and, when it has no child Left, its attribute Left is
// read. A child goes before an attribute of the same name, parts after an attribute are ignored,
// and an empty path gives the root's raw text.
std::string TXMLTree::GetValue(std::string_view path) const {
  if (!Root) return {};
  const TXMLNode* node = Root.get();
  for (;;) {
    const std::string part = CutPathPart(path);
    if (part.empty()) return node->Text;
    const TXMLNode* child = node->FindChild(part);
    if (!child) return node->GetAttr(part);
    node = child;
  }
}

// ParseTag ends a value at '"' and ReadToken ends a tag at '>', so neither may stand in a value
// unescaped. Escaping '&' lets a literal "&lt;" come back as written.
std::string XMLEncode(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&apos;"; break;
    default: out += c;
    }
  }
  return out;
}

// A decoded character is not looked at again: "&amp;lt;" gives "&lt;" and not "<". Entities match
// in any case, and an unknown one such as "&#65;" is copied as it stands.
std::string XMLDecode(std::string_view value) {
  static constexpr struct {
    std::string_view entity;
    char ch;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    bool replaced = false;
    if (value[i] == '&') {
      for (const auto& e : kEntities) {
        if (SameText(value.substr(i, e.entity.size()), e.entity)) {
          out += e.ch;
          i += e.entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += value[i++];
  }
  return out;
}
