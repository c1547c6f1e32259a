/*
 * Tests TCommandCenter, the table tying command ids to a key text and a remote button text.
 * Bindings are loaded from the Command element of a preferences document and written back by
 * SaveKeys; ExecuteKey and ExecuteRemote look a text up and hand the id to a sink. TTable joins a
 * document, a center and recording sinks, so tests can check both the stored attributes and what
 * was posted or shown.
 */
#include "CmdC.h"

#include "ParseXML.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using classlib::ssAlt;
using classlib::ssCtrl;
using classlib::ssShift;

namespace {
// A table over a preferences document, recording what it posts and shows.
struct TTable {
  explicit TTable(const std::string& xml) : doc(ParseXML(xml)) {
    // The sinks capture this, so a TTable must stay at the address where it was built.
    center = std::make_unique<TCommandCenter>(
        TXMLPrefs(doc.Root.get()),
        TCommandSink{[this](std::int32_t id, std::uint32_t) { posted.push_back(id); },
                     [this](const std::string& text) { shown.push_back(text); }});
  }
  // Declared before center and so destroyed after it: the center's preferences were made from a
  // pointer to this tree's root.
  TXMLTree doc;
  std::unique_ptr<TCommandCenter> center;
  std::vector<std::int32_t> posted;
  std::vector<std::string> shown;
};
} // namespace

TEST(CommandTable, KeyTexts) {
  struct Case {
    std::uint16_t key;
    classlib::TShiftState shift;
    const char* text;
  };
  // A code without a name prints as its decimal value in angle brackets, 0xE5 as <229>. Pressing a
  // modifier alone gives just its prefix: 0x11 with ssCtrl is "Ctrl+", with no key name after it.
  for (const Case& c : {
           Case{0x41, ssCtrl | ssShift, "Ctrl+Shift+A"}, Case{0x41, ssCtrl | ssAlt | ssShift, "Ctrl+Alt+Shift+A"},
           Case{0x70, 0, "F1"}, Case{0x7B, ssAlt, "Alt+F12"}, Case{0xE5, 0, "<229>"}, Case{0x11, ssCtrl, "Ctrl+"},
           Case{0x10, ssShift, "Shift+"}, Case{0x30, 0, "0"}, Case{0x5A, 0, "Z"}, Case{94, 0, "<94>"},
           Case{0x08, 0, "BkSp"}, Case{0x21, 0, "PageUp"}, Case{0x2F, 0, "Help"}, Case{0x5F, 0, "Sleep"},
           Case{0x60, 0, "NP0"}, Case{0x6C, 0, "NP sep"}, Case{0x6F, 0, "NP/"}, Case{0x90, 0, "NumLock"},
           Case{0xAC, 0, "Web/Home"}, Case{0xB7, 0, "Calculator"}, Case{0xBA, 0, ";"}, Case{0xC0, 0, "`"},
           Case{0xDC, 0, "\\"}, Case{0xDE, 0, "'"}, Case{0xE2, 0, "Macro"}, Case{0x1234, ssCtrl, "Ctrl+<4660>"},
       })
    EXPECT_EQ(TCommandCenter::KeyToText(c.key, c.shift), c.text) << c.key;
}

TEST(CommandTable, LoadsBindingsInCategoryOrderAndCreatesMissingKeys) {
  // The attributes are deliberately out of order and few: rows must follow the table's order, not
  // the document's, and commands without an attribute still get a row.
  TTable t("<APP><Command c202=\"|Screen\" c051=\"Ctrl+I\" c453=\"Esc|Power|Off\" c050=\"F3|\"/></APP>");
  const std::vector<TCommand>& rows = t.center->Commands;
  ASSERT_EQ(rows.size(), 97u);
  EXPECT_EQ(rows.front().Id, 50);
  EXPECT_EQ(rows[4].Id, 100);
  EXPECT_EQ(rows.back().Id, 502);
  EXPECT_EQ(rows.size(), TableCommands().size());
  EXPECT_EQ(t.center->GetKey(202), "");
  EXPECT_EQ(t.center->GetRemote(202), "Screen");
  EXPECT_EQ(t.center->GetKey(51), "Ctrl+I"); // no "|": all of it is the key
  EXPECT_EQ(t.center->GetRemote(51), "");
  EXPECT_EQ(t.center->GetRemote(453), "Power|Off"); // cut at the first "|" only
  EXPECT_EQ(t.center->GetKey(999), "");
  // Every table command now has its key in the document, 106 included.
  const TXMLNode* command = t.doc.Root->FindChild("Command");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->Attrs.size(), 97u);
  EXPECT_TRUE(command->HasAttr("c106"));
  EXPECT_EQ(command->GetAttr("c106"), "");
}

TEST(CommandTable, SaveWritesEveryRowAsKeyBarButton) {
  TTable t("<APP/>");
  t.center->SetDefaultKeys();
  t.center->SetCommand(106, "Ctrl+Z", "");
  t.center->SaveKeys();
  const TXMLNode* command = t.doc.Root->FindChild("Command");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->GetAttr("c202"), "Enter|Screen");
  EXPECT_EQ(command->GetAttr("c106"), "Ctrl+Z|");
  // An unbound command is written as a lone bar, not as an empty text.
  EXPECT_EQ(command->GetAttr("c206"), "|");
  // A table read back from what was saved equals the saved one.
  TCommandCenter again{TXMLPrefs(t.doc.Root.get())};
  // Must be an ASSERT: the loop below indexes both tables with one counter.
  ASSERT_EQ(again.Commands.size(), t.center->Commands.size());
  for (std::size_t i = 0; i < again.Commands.size(); ++i) {
    EXPECT_EQ(again.Commands[i].Key, t.center->Commands[i].Key) << again.Commands[i].Id;
    EXPECT_EQ(again.Commands[i].Remote, t.center->Commands[i].Remote) << again.Commands[i].Id;
  }
}

TEST(CommandTable, DefaultKeysAreThoseOfTheDefaultPreferences) {
  // The defaults exist twice, in this resource file and in SetDefaultKeys; a binding changed in
  // one place must be changed in the other.
  TXMLTree defaults = ParseXML(testsupport::ReadFile(testsupport::SourceDir() + "/resources/InitPrefs.xml"));
  ASSERT_TRUE(defaults.Root);
  TCommandCenter fromPrefs{TXMLPrefs(defaults.Root.get())};
  // With a null root there is no document to read from, so the bindings compared below come from
  // SetDefaultKeys alone.
  TCommandCenter builtIn{TXMLPrefs(nullptr)};
  builtIn.SetDefaultKeys();
  for (std::int32_t id : TableCommands()) {
    EXPECT_EQ(fromPrefs.GetKey(id), builtIn.GetKey(id)) << id;
    EXPECT_EQ(fromPrefs.GetRemote(id), builtIn.GetRemote(id)) << id;
  }
  EXPECT_EQ(builtIn.GetRemote(52), "i");
  for (std::int32_t unbound : {106, 206, 252, 320, 454, 455, 456}) EXPECT_EQ(builtIn.GetKey(unbound), "") << unbound;
}

TEST(CommandTable, FindIgnoresCaseAndTheLaterRowWins) {
  TTable t("<APP/>");
  // All rows are still unbound here, so a plain text comparison would find a row for the empty
  // key.
  EXPECT_EQ(t.center->FindCommand("", ""), -1);
  t.center->SetDefaultKeys();
  EXPECT_EQ(t.center->FindCommand("ctrl+i", ""), 51);
  EXPECT_EQ(t.center->FindCommand("", "SCREEN"), 202);
  // The whole text has to match, and keys and buttons are searched apart: "i" is the button of 52,
  // not a part of the key "Ctrl+I" of 51.
  EXPECT_EQ(t.center->FindCommand("", "i"), 52);
  EXPECT_EQ(t.center->FindCommand("NoSuchKey", ""), -1);
  // An empty argument matches nothing, not the unbound rows.
  EXPECT_EQ(t.center->FindCommand("", ""), -1);
  // Either text may match.
  EXPECT_EQ(t.center->FindCommand("NoSuchKey", "Power"), 453);
  // Two rows with one key: the later one (in table order) answers.
  t.center->SetCommand(50, "Esc", "");
  EXPECT_EQ(t.center->FindCommand("Esc", ""), 453);
  t.center->Commands.clear();
  EXPECT_EQ(t.center->FindCommand("Esc", "Power"), -1);
}

TEST(CommandTable, SetCommandAppendsUnknownIdsAndClearMakesEveryRow) {
  TTable t("<APP/>");
  // With no rows left, 208 becomes row 0. ClearKeys then appends the 97 table commands it does not
  // find, making 98, and leaves the key of 208 alone.
  t.center->Commands.clear();
  t.center->SetCommand(208, "Alt+`", "");
  t.center->ClearKeys();
  ASSERT_EQ(t.center->Commands.size(), 98u);
  EXPECT_EQ(t.center->Commands[0].Id, 208);
  EXPECT_EQ(t.center->Commands[0].Key, "Alt+`"); // not a table command
  for (std::size_t i = 0; i < TableCommands().size(); ++i) EXPECT_EQ(t.center->Commands[i + 1].Id, TableCommands()[i]);
}

TEST(CommandTable, AlternativeSetsBindKeysOnly) {
  TTable t("<APP/>");
  t.center->SetAltKeys3();
  EXPECT_EQ(t.center->GetKey(51), "");
  EXPECT_EQ(t.center->GetKey(105), ".");
  // This set leaves "Ctrl+I" unbound. An unknown key still posts, with id -1, while the empty key
  // posts nothing, hence two entries after three calls.
  t.center->ExecuteKey("Ctrl+I");
  t.center->ExecuteKey("");
  t.center->ExecuteKey("alt+f4");
  EXPECT_EQ(t.posted, (std::vector<std::int32_t>{-1, 453}));
  // The four sets run one after another on the same table, so each must replace the bindings
  // before it without adding rows.
  for (auto set : {&TCommandCenter::SetAltKeys1, &TCommandCenter::SetAltKeys2, &TCommandCenter::SetAltKeys3,
                   &TCommandCenter::SetAltKeys4}) {
    (t.center.get()->*set)();
    EXPECT_EQ(t.center->Commands.size(), 97u);
    for (const TCommand& row : t.center->Commands) EXPECT_EQ(row.Remote, "") << row.Id;
  }
  // These bindings are those of SetAltKeys4, the last set applied.
  EXPECT_EQ(t.center->GetKey(150), "Shift+.");
  EXPECT_EQ(t.center->GetKey(153), ",");
  EXPECT_EQ(t.center->GetKey(453), "Alt+X");
}

TEST(CommandTable, RemoteButtons) {
  TTable t("<APP><Command c202=\"Enter|Screen\"/><Modules><WinLIRC ShowUnhandled=\"0\"/></Modules></APP>");
  // "screen" finds 202 whatever its case. "Eject" is bound to nothing, and unlike an unknown key
  // it posts no -1.
  t.center->ExecuteRemote("screen");
  t.center->ExecuteRemote("Eject");
  EXPECT_EQ(t.posted, (std::vector<std::int32_t>{202}));
  EXPECT_TRUE(t.shown.empty());

  // The option is changed under a living center and counts from the next button on, so it must not
  // be read just once at construction.
  TXMLPrefs(t.doc.Root.get()).WriteBool("Modules.WinLIRC.ShowUnhandled", true);
  t.center->ExecuteRemote("Eject");
  EXPECT_EQ(t.shown, (std::vector<std::string>{"WinLIRC command: [ Eject ]"}));

  std::vector<std::string> offered;
  t.center->OnRemoteCommand = [&](const std::string& button) {
    offered.push_back(button);
    // Returning true marks the button as handled, and the table is then not consulted.
    return button == "Screen";
  };
  t.center->ExecuteRemote("Screen"); // taken by the handler
  t.center->ExecuteRemote("Eject");  // declined: the table's own handling follows
  EXPECT_EQ(offered, (std::vector<std::string>{"Screen", "Eject"}));
  // The single 202 dates from the first "screen"; the handler kept the second from being posted.
  EXPECT_EQ(t.posted, (std::vector<std::int32_t>{202}));
  EXPECT_EQ(t.shown.size(), 2u);
}
