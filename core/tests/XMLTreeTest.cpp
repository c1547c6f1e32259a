#include "XMLTree.h"

#include "SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using classlib::TMemoryStream;

namespace {
TXMLTree Parse(const std::string& text) {
  TXMLTree tree;
  TMemoryStream m(text);
  tree.LoadFromStream(m);
  return tree;
}

std::string Reparse(const std::string& text) { return Parse(text).SaveToString(); }

const char* const kDecl = "<?xml version=\"1.0\"?>\r\n";
} // namespace

TEST(XMLTree, ReadsDeclarationsCommentsAndNestedElements) {
  TXMLTree t = Parse("<?xml version=\"1.0\"?>\n<!DOCTYPE x>\n<!-- a > b -->\n"
                     "<APP name=\"Tarvel\" version=\"4.4\">\n <Seek KeySeek=\"10\"/>\n"
                     " <FrontEnd><Pos Left=\"12\" Top=\"-3\"/></FrontEnd>\n</APP>\n");
  ASSERT_TRUE(t.Root);
  EXPECT_EQ(t.Root->Name, "APP");
  EXPECT_EQ(t.Root->GetAttr("NAME"), "Tarvel");
  ASSERT_EQ(t.Root->ChildCount(), 2u);
  EXPECT_EQ(t.Root->Child(1)->Child(0)->Parent, t.Root->Child(1));
  EXPECT_EQ(t.GetValue("FrontEnd\\Pos\\Left"), "12");
  EXPECT_EQ(t.GetValue("\\FrontEnd\\\\Pos\\Top"), "-3");
  EXPECT_EQ(t.GetValue("Seek\\Missing"), "");
  EXPECT_EQ(t.GetValue("version"), "4.4"); // no such child: the root's attribute
}

TEST(XMLTree, EmptyDocuments) {
  for (const char* text : {"", "<?xml version=\"1.0\"?><!-- only a comment -->", "plain text", "<unfinished a=\"1\""}) {
    TXMLTree t = Parse(text);
    EXPECT_FALSE(t.Root) << text;
    EXPECT_EQ(t.GetValue("a"), "");
    EXPECT_EQ(t.SaveToString(), kDecl);
  }
}

TEST(XMLTree, AttributesRepeatedAndEncoded) {
  TXMLTree t = Parse("<a x=\"1\" X=\"2\" q=\"&amp;lt;&QUOT;&unknown;\" single='no'/>");
  ASSERT_TRUE(t.Root);
  ASSERT_EQ(t.Root->Attrs.size(), 2u);
  EXPECT_EQ(t.Root->Attrs[0].Name, "x");
  EXPECT_EQ(t.Root->Attrs[0].Value, "2");
  EXPECT_EQ(t.Root->GetAttr("q"), "&lt;\"&unknown;");
  EXPECT_EQ(t.SaveToString(), std::string(kDecl) + "<a x=\"2\" q=\"&amp;lt;&quot;&amp;unknown;\"/>\r\n");
}

TEST(XMLTree, TextKeepsOnlyTheFirstRun) {
  TXMLTree t = Parse("<a>T1<b/>T2</a>");
  ASSERT_TRUE(t.Root);
  EXPECT_EQ(t.Root->Text, "T1");
  EXPECT_EQ(t.GetValue(""), "T1");
  EXPECT_EQ(t.SaveToString(), std::string(kDecl) + "<a>\r\n <b/>\r\n</a>\r\n");
  EXPECT_EQ(Reparse("<a>only text</a>"), std::string(kDecl) + "<a/>\r\n");
}

TEST(XMLTree, MalformedInputNeverFails) {
  // An end tag in another case does not close: it becomes a child.
  TXMLTree t = Parse("<a><b/></A>");
  ASSERT_TRUE(t.Root);
  ASSERT_EQ(t.Root->ChildCount(), 2u);
  EXPECT_EQ(t.Root->Child(1)->Name, "");
  // Unclosed elements end at the end of the source; an unfinished tag is dropped.
  EXPECT_EQ(Reparse("<a><b><c x=\"1\"/><d"), std::string(kDecl) + "<a>\r\n <b>\r\n  <c x=\"1\"/>\r\n </b>\r\n</a>\r\n");
  // A '>' in text ends the element early.
  TXMLTree g = Parse("<a>x > y<b/></a>");
  ASSERT_TRUE(g.Root);
  EXPECT_EQ(g.Root->ChildCount(), 0u);
  // Very deep nesting is read without exhausting the stack.
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<n>";
  TXMLTree d = Parse(deep);
  ASSERT_TRUE(d.Root);
  EXPECT_EQ(d.Root->ChildCount(), 1u);
  std::string nested;
  for (int i = 0; i < 3000; ++i) nested += "<n>";
  const std::string written = Reparse(nested);
  EXPECT_EQ(Reparse(written), written);
}

TEST(XMLNode, ChildOperations) {
  TXMLNode root("r");
  TXMLNode* a = root.AddChild("item");
  a->SetAttr("id", "One");
  TXMLNode* b = root.AddChild("item");
  TXMLNode* c = root.AddChild("other");
  EXPECT_EQ(root.FindChildById("ITEM", "one"), a);
  EXPECT_EQ(root.FindChildById("item", ""), b);
  EXPECT_EQ(root.FindChild("Other"), c);
  auto taken = root.RemoveChild(a);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->Parent, nullptr);
  EXPECT_EQ(root.Child(0), b);
  EXPECT_FALSE(root.RemoveChild(a));
  root.DeleteChild(b);
  EXPECT_EQ(root.ChildCount(), 1u);
  root.AddAttr("k", "1");
  root.AddAttr("K", "2");
  root.SetAttr("k", "3");
  EXPECT_EQ(root.Attrs[0].Value, "3");
  EXPECT_EQ(root.Attrs[1].Value, "3");
}

TEST(XMLTree, FileRoundTripAndErrors) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "tarvel_xml_test";
  fs::create_directories(dir);
  const std::string file = (dir / "t.xml").string();
  TXMLTree t;
  t.Root = std::make_unique<TXMLNode>("APP");
  t.Root->AddAttr("name", "Tarvel");
  t.Root->AddChild("Seek")->AddAttr("KeySeek", "10");
  t.SaveToFile(file);

  TXMLTree back;
  back.LoadFromFile(file);
  ASSERT_TRUE(back.Root);
  EXPECT_EQ(back.SaveToString(), t.SaveToString());
  EXPECT_EQ(t.SaveToString(),
            std::string(kDecl) + "<APP name=\"Tarvel\">\r\n <Seek KeySeek=\"10\"/>\r\n</APP>\r\n");

  back.LoadFromFile((dir / "missing.xml").string()); // keeps what it held
  ASSERT_TRUE(back.Root);
  EXPECT_EQ(back.Root->Name, "APP");
  EXPECT_THROW(t.SaveToFile((dir / "no_such_folder" / "t.xml").string()), classlib::EStreamError);
  fs::remove_all(dir);
}

// Whatever the reader produced reads back the same; an element with an
// empty name is written so that it is not taken for an end tag, and names
// the reader could not read back are left out.
TEST(XMLTree, WrittenTreesReadBackTheSame) {
  // "< >" is an element without a name: written as "<>" it was an end tag
  // and everything under it was lost.
  const std::string read = "<root>< ><kept a=\"1\"/></>< x=\"2\"/></root>";
  TXMLTree t = Parse(read);
  ASSERT_TRUE(t.Root);
  ASSERT_EQ(t.Root->ChildCount(), 2u);
  EXPECT_EQ(t.Root->Child(0)->Name, "");
  const std::string saved = t.SaveToString();
  EXPECT_EQ(saved, std::string(kDecl) + "<root>\r\n < >\r\n  <kept a=\"1\"/>\r\n </>\r\n < x=\"2\"/>\r\n</root>\r\n");
  EXPECT_EQ(Reparse(saved), saved);
  EXPECT_EQ(Parse(saved).Root->Child(0)->Child(0)->GetAttr("a"), "1");

  // Built in code: names outside the reader's characters are not written.
  TXMLTree built;
  built.Root = std::make_unique<TXMLNode>("APP");
  built.Root->AddChild("bad name")->AddChild("lost");
  built.Root->AddChild("ok")->AddAttr("bad attr", "v");
  built.Root->AddChild("");
  EXPECT_EQ(built.SaveToString(), std::string(kDecl) + "<APP>\r\n <ok/>\r\n < />\r\n</APP>\r\n");
  // A root the reader would not find (empty, or starting with a digit).
  for (const char* root : {"", "1st", "a b"}) {
    TXMLTree r;
    r.Root = std::make_unique<TXMLNode>(root);
    r.Root->AddChild("child");
    EXPECT_EQ(r.SaveToString(), kDecl) << root;
  }
}

TEST(XMLTree, DeepDocumentsAreWrittenInLinearSize) {
  // Indentation stops growing at MaxIndent, so the text stays linear in the
  // number of elements; the nesting itself is kept by the tags.
  const std::size_t depth = 5000;
  std::string deep;
  for (std::size_t i = 0; i < depth; ++i) deep += "<n a=\"1\">";
  const std::string written = Reparse(deep);
  std::size_t lines = 0, widest = 0;
  for (std::size_t at = 0; at < written.size(); ++lines) {
    const std::size_t end = written.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = written.substr(at, end - at);
    const std::size_t indent = line.find_first_not_of(' ');
    widest = std::max(widest, indent);
    EXPECT_EQ(line.find('<', indent + 1), std::string::npos) << "one element per line: " << line;
    at = end + 2;
  }
  EXPECT_EQ(lines, 2 * depth); // the declaration and the deepest, empty element take one line each
  EXPECT_EQ(widest, TXMLTree::MaxIndent);
  EXPECT_LT(written.size(), 2 * depth * (TXMLTree::MaxIndent + 12));
  EXPECT_EQ(written.substr(written.size() - 6), "</n>\r\n");
  TXMLTree back = Parse(written);
  std::size_t levels = 0;
  for (const TXMLNode* n = back.Root.get(); n; n = n->ChildCount() ? n->Child(0) : nullptr) ++levels;
  EXPECT_EQ(levels, depth);
  EXPECT_EQ(Reparse(written), written);
  // A shallow document keeps one blank per level.
  EXPECT_EQ(Reparse("<a><b><c/></b></a>"), std::string(kDecl) + "<a>\r\n <b>\r\n  <c/>\r\n </b>\r\n</a>\r\n");
}

TEST(XMLTree, ReadingWithADepthLimit) {
  const auto nested = [](std::size_t levels, const char* innermost) {
    std::string text = "<?xml version=\"1.0\"?><!-- c -->";
    for (std::size_t i = 1; i < levels; ++i) text += "<n>";
    text += innermost;
    for (std::size_t i = 1; i < levels; ++i) text += "</n>";
    return text;
  };
  std::string wide = "<a>";
  for (int i = 0; i < 1000; ++i) wide += "<b><c/></b>";
  struct Case {
    std::string text;
    bool read;
  };
  for (const Case& c : {Case{nested(8, "<n/>"), true}, Case{nested(8, "<n></n>"), true},
                        Case{nested(9, "<n/>"), false}, Case{nested(9, "<n>"), false},
                        Case{nested(375000, "<n/>"), false}, Case{wide + "</a>", true},
                        Case{"<a>" + nested(8, "<n/>") + "</a>", false}, Case{"", true}}) {
    TXMLTree t = Parse("<old/>");
    TMemoryStream m(c.text);
    EXPECT_EQ(t.LoadFromStream(m, 8), c.read) << c.text.substr(0, 80);
    EXPECT_EQ(t.Root != nullptr, c.read && !c.text.empty()) << c.text.substr(0, 80);
  }
  // Without a limit the deep document is read whole.
  EXPECT_TRUE(Parse(nested(9, "<n/>")).Root);
}

TEST(XMLTree, ManyAttributesKeepTheirFirstPlaceAndTheLastValue) {
  // Names repeated in any case and order: each keeps the place and the
  // spelling it was first written with and takes the value written last.
  struct Expected {
    std::string name, value;
  };
  std::vector<Expected> expected;
  std::vector<std::size_t> slot(1500, SIZE_MAX); // by name number
  std::string text = "<root";
  std::uint32_t random = 7;
  for (int i = 0; i < 6000; ++i) {
    random = random * 1103515245 + 12345;
    const std::size_t n = (random >> 8) % slot.size();
    std::string name = "Attr" + std::to_string(n);
    if (random & 0x10000) name = classlib::UpperCase(name);
    if (random & 0x20000) name[0] = 'a';
    const std::string value = "v" + std::to_string(i) + (i % 5 == 0 ? "&amp;" : "");
    text += " " + name + "=\"" + value + "\"";
    if (slot[n] == SIZE_MAX) {
      slot[n] = expected.size();
      expected.push_back({name, ""});
    }
    expected[slot[n]].value = i % 5 == 0 ? "v" + std::to_string(i) + "&" : "v" + std::to_string(i);
  }
  text += "><child b=\"1\" B=\"2\" c=\"3\" b=\"4\"/></root>";
  const TXMLTree t = Parse(text);
  ASSERT_TRUE(t.Root);
  ASSERT_EQ(t.Root->Attrs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(t.Root->Attrs[i].Name, expected[i].name) << i;
    ASSERT_EQ(t.Root->Attrs[i].Value, expected[i].value) << i;
  }
  ASSERT_EQ(t.Root->ChildCount(), 1u);
  const TXMLNode& child = *t.Root->Child(0);
  ASSERT_EQ(child.Attrs.size(), 2u);
  EXPECT_EQ(child.Attrs[0].Name + "=" + child.Attrs[0].Value + " " + child.Attrs[1].Name + "=" + child.Attrs[1].Value,
            "b=4 c=3");
  // What is written reads back the same.
  const std::string written = t.SaveToString();
  EXPECT_EQ(Reparse(written), written);
}
