/*
 * Checks typed access to settings kept in an XML tree. A dotted key such as "Video.Speed" names
 * nodes and, last, an attribute, matched without regard to case. Reading is not free of side
 * effects: what is missing on the path gets created, so a saved document also lists settings that
 * were only asked for.
 */
#include "XMLPrefs.h"

#include "ParseXML.h"

#include <gtest/gtest.h>

TEST(XMLPrefs, ReadingAMissingKeyCreatesItEmpty) {
  TXMLTree doc = ParseXML("<APP><Video Speed=\"13\"/></APP>");
  TXMLPrefs prefs(doc.Root.get());
  EXPECT_EQ(prefs.ReadString("Video.Missing.Key"), "");
  const TXMLNode* missing = doc.Root->FindChild("Video")->FindChild("Missing");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->HasAttr("Key"));
  EXPECT_NE(doc.SaveToString().find("<Missing Key=\"\"/>"), std::string::npos);
  // Reading again finds what the first read created instead of adding more.
  prefs.ReadString("video.MISSING.key");
  // Still one child under Video, although the second key was spelled in another case.
  EXPECT_EQ(doc.Root->Child(0)->ChildCount(), 1u);
  EXPECT_EQ(missing->Attrs.size(), 1u);
}

TEST(XMLPrefs, KeysMatchWithoutCaseAndSkipEmptyParts) {
  TXMLTree doc = ParseXML("<APP Top=\"1\"><Sound volume=\"85\"/></APP>");
  TXMLPrefs prefs(doc.Root.get());
  EXPECT_EQ(prefs.ReadString("Sound.Volume"), "85");
  // Empty parts between, before and after the dots are skipped.
  EXPECT_EQ(prefs.ReadString(".sound..VOLUME."), "85");
  EXPECT_EQ(prefs.ReadString("top"), "1"); // no dot: an attribute of the node itself
  prefs.WriteString("FrontEnd.Pos.Left", "450");
  EXPECT_EQ(doc.GetValue("FrontEnd\\Pos\\Left"), "450");
  // A key with no name at all touches nothing.
  EXPECT_EQ(prefs.ReadString(""), "");
  EXPECT_EQ(prefs.ReadString(".."), "");
  EXPECT_EQ(doc.Root->Attrs.size(), 1u);
  // Sound, and the FrontEnd written above; the empty keys added nothing.
  EXPECT_EQ(doc.Root->ChildCount(), 2u);
}

TEST(XMLPrefs, BooleansAndIntegers) {
  TXMLTree doc = ParseXML("<APP/>");
  TXMLPrefs prefs(doc.Root.get());
  struct Case { const char* stored; bool flag; std::int32_t number; };
  // The flag is true for "1", "yes" and "on" but not for "true" or "2". Text that is no number
  // gives 0, and so does 4294967296, which does not fit into 32 bits.
  for (const Case& c : {Case{"1", true, 1}, Case{"YES", true, 0}, Case{"On", true, 0}, Case{"true", false, 0},
                        Case{"2", false, 2}, Case{"0", false, 0}, Case{"", false, 0}, Case{"abc", false, 0},
                        Case{"-7", false, -7}, Case{"4294967296", false, 0}}) {
    prefs.WriteString("K.V", c.stored);
    EXPECT_EQ(prefs.ReadBool("K.V"), c.flag) << c.stored;
    EXPECT_EQ(prefs.ReadInteger("K.V"), c.number) << c.stored;
  }
  prefs.WriteBool("K.B", true);
  EXPECT_EQ(prefs.ReadString("K.B"), "1");
  prefs.WriteBool("K.B", false);
  EXPECT_EQ(prefs.ReadString("K.B"), "0");
  // The lowest 32-bit value, written as a difference because 2147483648 is no int literal.
  prefs.WriteInteger("K.I", -2147483647 - 1);
  EXPECT_EQ(prefs.ReadInteger("K.I"), -2147483647 - 1);
}

TEST(XMLPrefs, LineBreaksAreStoredEscapedAndSurviveTheFile) {
  TXMLTree doc = ParseXML("<APP/>");
  TXMLPrefs prefs(doc.Root.get());
  prefs.WriteText("OSD.InfoStr", "{ARTIST}\r\n{TITLE}\nlast");
  // Each break is stored as a backslash and a letter, so the attribute stays on one line.
  EXPECT_EQ(prefs.ReadString("OSD.InfoStr"), "{ARTIST}\\r\\n{TITLE}\\nlast");
  TXMLTree reread = ParseXML(doc.SaveToString());
  EXPECT_EQ(TXMLPrefs(reread.Root.get()).ReadText("OSD.InfoStr"), "{ARTIST}\r\n{TITLE}\nlast");
  // Either letter in either case; a lone backslash stays.
  prefs.WriteString("OSD.Raw", "a\\Nb\\Rc\\x\\");
  EXPECT_EQ(prefs.ReadText("OSD.Raw"), "a\nb\rc\\x\\");
}

TEST(XMLPrefs, Lists) {
  TXMLTree doc = ParseXML("<APP/>");
  TXMLPrefs prefs(doc.Root.get());
  using L = std::vector<std::string>;
  struct Case { const char* stored; L items; };
  // Blanks are trimmed only around the whole text, so " b" keeps its own. An empty text gives no
  // items, but blanks alone give one empty item.
  for (const Case& c : {Case{"a,b", {"a", "b"}}, Case{"a, b", {"a", " b"}}, Case{"a,,b", {"a", "", "b"}},
                        Case{"a,", {"a", ""}}, Case{"   ", {""}}, Case{"", {}}, Case{" a ,b ", {"a ", "b"}}}) {
    prefs.WriteString("Modules.DirectShow.ForceFilters", c.stored);
    // Shows that ReadList replaces the old contents instead of adding to them.
    L list{"left over"};
    prefs.ReadList("Modules.DirectShow.ForceFilters", list);
    EXPECT_EQ(list, c.items) << '"' << c.stored << '"';
  }
  prefs.WriteList("X.L", {"{A}", "", "{B}"});
  EXPECT_EQ(prefs.ReadString("X.L"), "{A},,{B}");
}

TEST(XMLPrefs, SectionsAndAMissingNode) {
  TXMLTree doc = ParseXML("<APP><MODULES><Stub enabled=\"1\"/></MODULES></APP>");
  TXMLPrefs modules = TXMLPrefs(doc.Root.get()).Section("Modules");
  EXPECT_EQ(modules.Node, doc.Root->Child(0));
  EXPECT_TRUE(modules.ReadBool("Stub.enabled"));
  // A section that does not exist is created under the name asked for.
  EXPECT_EQ(TXMLPrefs(doc.Root.get()).Section("FileTypes").Node->Name, "FileTypes");

  // Without a node, writes are dropped, reads give empty values and sections have no node either.
  TXMLPrefs none(nullptr);
  none.WriteString("A.B", "x");
  EXPECT_EQ(none.ReadString("A.B"), "");
  EXPECT_EQ(none.ReadInteger("A.B"), 0);
  EXPECT_EQ(none.Section("A").Node, nullptr);
}
