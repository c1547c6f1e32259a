/*
 * Checks how extensions and the DVD type are taken over and given back in the real
 * HKEY_CLASSES_ROOT, so the tests need write access there. A test clears its keys, may plant
 * another program's handler, drives the integrator held by TIntegrator and reads the keys back
 * through the regdump helpers. Comparing dumps of whole key trees also catches a leftover backup,
 * marker or verb, which single reads would miss.
 */
#include "ExplInt.h"
#include "FileTypeAss.h"

#include "ParseXML.h"
#include "RegDump.h"

#include <gtest/gtest.h>

using namespace regdump;

namespace {
// A foreign handler of the extension ".TVX": "TVXfile" with an expandable
// icon and an "Open" verb that Explorer runs by drop target and DDE.
void PlantForeignHandler() {
  // Values of an earlier run that no line below replaces would stay in the snapshot, so both trees
  // go first. For a missing key the call returns an error, which is ignored.
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".TVX");
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "TVXfile");
  Set(HKEY_CLASSES_ROOT, ".TVX", "", "Foreign.tvx");
  Set(HKEY_CLASSES_ROOT, "Foreign.tvx", "", "Foreign video");
  Set(HKEY_CLASSES_ROOT, "TVXfile", "", "Old description");
  Set(HKEY_CLASSES_ROOT, "TVXfile\\DefaultIcon", "", "%SystemRoot%\\old.dll,1", REG_EXPAND_SZ);
  Set(HKEY_CLASSES_ROOT, "TVXfile\\Shell", "", "open");
  Set(HKEY_CLASSES_ROOT, "TVXfile\\Shell\\Open", "LegacyDisable", "");
  Set(HKEY_CLASSES_ROOT, "TVXfile\\Shell\\Open\\Command", "", "old.exe \"%1\"");
  Set(HKEY_CLASSES_ROOT, "TVXfile\\Shell\\Open\\DropTarget", "CLSID", "{00000000-1111-2222-3333-444444444444}");
  Set(HKEY_CLASSES_ROOT, "TVXfile\\Shell\\Open\\DropTarget\\Deeper", "Level", "2");
  Set(HKEY_CLASSES_ROOT, "TVXfile\\Shell\\Open\\ddeexec", "", "[open(\"%1\")]");
  Set(HKEY_CLASSES_ROOT, "TVXfile\\Shell\\Open\\ddeexec\\Application", "", "Old");
  Set(HKEY_CLASSES_ROOT, "TVXfile\\Shell\\Info", "", "Old info");
  Set(HKEY_CLASSES_ROOT, "TVXfile\\Shell\\Info\\Command", "", "old.exe /i \"%1\"");
}

// The extension's tree followed by that of its program id, as one list that can be compared as a
// whole. Foreign.tvx is not part of it.
std::vector<std::string> State() {
  std::vector<std::string> lines = Dump(HKEY_CLASSES_ROOT, ".TVX");
  for (const std::string& line : Dump(HKEY_CLASSES_ROOT, "TVXfile")) lines.push_back(line);
  return lines;
}

struct TIntegrator {
  // Members are initialised in the order they are declared, so doc has to stand before the
  // integrator, which is built from the pointer to its root.
  TXMLTree doc = ParseXML("<FileTypes Icons=\"\"><EXT id=\"TVX\" type=\"V\" desc=\"Test video\"/></FileTypes>");
  TExplorerIntegrator it{TXMLPrefs(doc.Root.get())};
  TIntegrator() { it.ExeFile = "C:\\Program Files\\Tarvel\\KZ.exe"; }
};
} // namespace

TEST(FileTypeAssociation, AssociatesTwiceAndRestoresEveryReplacedValue) {
  PlantForeignHandler();
  const std::vector<std::string> before = State();
  TIntegrator kz;
  const std::string x = "\"C:\\Program Files\\Tarvel\\KZ.exe\"";
  EXPECT_FALSE(kz.it.IsAssociated("TVX"));
  kz.it.Associate("TVX", true);
  const std::vector<std::string> once = State();
  // The second call finds the program's own values in place. Saving those would overwrite the
  // foreign ones, and the restore below could not bring them back.
  kz.it.Associate("TVX", true);
  EXPECT_EQ(State(), once); // the backups hold the values from before the first time
  EXPECT_TRUE(kz.it.IsAssociated("tvx"));

  const std::string id = "TVXfile";
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, ".TVX"), id);
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, ".TVX", "KZ.Backup"), "Foreign.tvx");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, id), "Test video");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, id + "\\DefaultIcon"), x + ",3");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, id + "\\DefaultIcon", "KZ.Backup"), "%SystemRoot%\\old.dll,1");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, id + "\\Shell"), "open");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, id + "\\Shell", "KZ.Backup"), "<none>"); // equal without case
  // One row per verb: its caption, what follows the quoted program path in its command, and its
  // KZ.Delete value. Open and Info existed before and carry no marker; Play, Enqueue and PlayNew
  // are new and marked "Delete". The path and the row's text are joined as they are, so the blank
  // before "%1" for Open and Play belongs to the row.
  struct Verb {
    const char* verb;
    const char* caption;
    const char* command;
    const char* marker;
  };
  for (const Verb& v : {Verb{"Open", "<none>", " \"%1\"", "<none>"}, Verb{"Play", "<none>", " \"%1\"", "Delete"},
                        Verb{"Enqueue", "En&queue in Tarvel", "/ADD \"%1\"", "Delete"},
                        Verb{"PlayNew", "Play in &new window", "/NEW \"%1\"", "Delete"},
                        Verb{"Info", "File &Information", "/INFO \"%1\"", "<none>"}}) {
    const std::string key = id + "\\Shell\\" + v.verb;
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key), v.caption) << v.verb;
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key + "\\Command"), x + v.command) << v.verb;
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key, "KZ.Delete"), v.marker) << v.verb;
  }
  const std::string open = id + "\\Shell\\Open";
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, open, "LegacyDisable"), "<none>");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, open, "KZ.Backup.LegacyDisable"), "");
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, open + "\\DropTarget"));
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, open + "\\ddeexec"));
  // The backup must hold the whole subtree: Level lies one key below DropTarget, where a copy of
  // DropTarget's own values would not reach.
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, open + "\\KZ.Backup.DropTarget\\Deeper", "Level"), "2");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, open + "\\KZ.Backup.ddeexec\\Application"), "Old");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, open + "\\Command", "KZ.Backup"), "old.exe \"%1\"");
  // Under Wine the classes root is HKLM\Software\Classes.
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "Software\\Classes\\" + id + "\\Shell\\Enqueue\\Command"), x + "/ADD \"%1\"");

  kz.it.Associate("TVX", false);
  EXPECT_EQ(State(), before); // types too: the icon is expandable again
  EXPECT_FALSE(kz.it.IsAssociated("TVX"));
}

TEST(FileTypeAssociation, RestoringAnExtensionNowOwnedByAnotherProgramTouchesOnlyItsDefault) {
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".TVY");
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "TVYfile");
  TIntegrator kz;
  kz.it.Associate("TVY", true);
  EXPECT_TRUE(kz.it.IsAssociated("TVY"));
  Set(HKEY_CLASSES_ROOT, ".TVY", "", "Other.tvy");
  // Taken after the other program's claim and before the restore, so the comparison below shows
  // that the restore left TVYfile alone.
  const std::vector<std::string> progId = Dump(HKEY_CLASSES_ROOT, "TVYfile");
  kz.it.Associate("TVY", false);
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, ".TVY"), ""); // the backup of no value
  EXPECT_EQ(Dump(HKEY_CLASSES_ROOT, "TVYfile"), progId);

  // Restoring an extension without any key leaves an empty key.
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".TVZ");
  kz.it.Associate("TVZ", false);
  EXPECT_EQ(Dump(HKEY_CLASSES_ROOT, ".TVZ"), std::vector<std::string>{"[.TVZ]"});
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".TVY");
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "TVYfile");
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".TVZ");
}

TEST(FileTypeAssociation, OpenVerbWithDropTargetOrLegacyDisableIsNotOurs) {
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".TVW");
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "TVWfile");
  TIntegrator kz;
  kz.it.Associate("TVW", true);
  ASSERT_TRUE(kz.it.IsAssociated("TVW"));
  Set(HKEY_CLASSES_ROOT, "TVWfile\\Shell\\Open", "LegacyDisable", "");
  EXPECT_FALSE(kz.it.IsAssociated("TVW"));
  // With LegacyDisable still present, the next check would be false whatever DropTarget does.
  RegDeleteKeyValueA(HKEY_CLASSES_ROOT, "TVWfile\\Shell\\Open", "LegacyDisable");
  Set(HKEY_CLASSES_ROOT, "TVWfile\\Shell\\Open\\DropTarget", "CLSID", "{}");
  EXPECT_FALSE(kz.it.IsAssociated("TVW"));
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".TVW");
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "TVWfile");
}

TEST(FileTypeAssociation, DvdAutoPlayTakenOverAndRestored) {
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "DVD");
  Set(HKEY_CLASSES_ROOT, "DVD\\Shell", "", "Watch");
  Set(HKEY_CLASSES_ROOT, "DVD\\Shell\\Watch\\Command", "", "other.exe");
  // Play already has a foreign command, so the takeover has to save that command as well as the
  // default verb "Watch".
  Set(HKEY_CLASSES_ROOT, "DVD\\Shell\\Play\\Command", "", "oldplay.exe");
  TIntegrator kz;
  EXPECT_FALSE(kz.it.IsDVDAssociated());
  kz.it.SetDVDAssociation(true);
  EXPECT_TRUE(kz.it.IsDVDAssociated());
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "DVD"), "Digital Video Disc");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "DVD\\DefaultIcon"), "\"C:\\Program Files\\Tarvel\\KZ.exe\",0");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "DVD\\Shell", "KZ.Backup"), "Watch");
  kz.it.SetDVDAssociation(false);
  EXPECT_FALSE(kz.it.IsDVDAssociated());
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "DVD\\Shell"), "Watch");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "DVD\\Shell\\Play\\Command"), "oldplay.exe");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "DVD\\DefaultIcon"), ""); // no value before
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "DVD");
}
