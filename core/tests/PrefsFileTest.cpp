/*
 * Exercises loading, saving, upgrading and filling a preferences document, on files in a temporary
 * folder and on documents parsed from strings. Folders names the program, user and common
 * locations, and Load runs LoadPrefsDocument over them with kDefaults as the fall-back. What a
 * save wrote is checked by loading or parsing the file again, and what a load, an upgrade or a
 * fill left is checked by key or by element. An upgrade follows the defaults' content and order,
 * while a plain fill only adds to the document; several tests turn on that difference.
 */
#include "PrefsFile.h"

#include "ParseXML.h"
#include "PrefsCheck.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "XMLPrefs.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using testsupport::ReadFile;
using testsupport::TTempDir;
using testsupport::WriteFile;

namespace {
// The build defaults to the one the tests pass as the program's, so a document made without a
// second argument counts as current and UpgradePrefsDocument returns false for it.
std::string Doc(const std::string& body, const std::string& build = "1076") {
  return "<?xml version=\"1.0\"?>\r\n<APP name=\"Tarvel\" version=\"4.4\" build=\"" + build + "\">" + body + "</APP>";
}

// The key is a dotted path: the last part names an attribute, the parts before it the elements
// below the root. Sound.Equalizer.Band0 is Band0 of Equalizer in Sound. Letter case does not
// matter, so it also finds the values of a SOUND element.
std::string Read(const TXMLTree& doc, const char* key) {
  return TXMLPrefs(doc.Root.get()).ReadString(key);
}

// Holds one sample of each way an element is matched: EXT rows by id, Keys rows by Name, and Font,
// the only one of its name, by element name alone. Changing rows or values here shifts the counts
// and expected texts of most tests below.
const char* const kDefaults =
    "<APP name=\"Tarvel\" version=\"4.4\" build=\"1076\">"
    "<Sound Volume=\"85\" OutDevice=\"Default DirectSound Device\"><Equalizer Enabled=\"0\" Band0=\"0\"/></Sound>"
    "<FileTypes Icons=\"XP lite\"><EXT id=\"AVI\" type=\"V\" desc=\"Audio-Video Interleaved\"/>"
    "<EXT id=\"MP3\" type=\"A\" desc=\"Audio MPEG1 Layer-3\"/></FileTypes>"
    "<GlobalKeys><Keys Name=\"\xC0\xED\xF2\xE8-\xF8\xE5\xF4\" Key=\"Alt+`\"/><Keys Name=\"Other\" Key=\"Ctrl+Alt+M\"/></GlobalKeys>"
    "<Playlist Repeat=\"0\"><Font Name=\"Arial\" Size=\"11\"/></Playlist>"
    "</APP>";

// Only the paths of the user and common folders are set; neither folder is created. Tests that put
// files there call CreateDir first, and the save test relies on their absence.
struct Folders {
  TTempDir dir{"prefs"};
  TPrefsLocations where;
  Folders() {
    where.ProgramFile = dir / "KZ.xml";
    where.UserDir = classlib::IncludeTrailingPathDelimiter(dir / "user");
    where.CommonDir = classlib::IncludeTrailingPathDelimiter(dir / "common");
    where.MultiUserSystem = true;
  }
};

// Loads as at start-up; returns whether the defaults were used.
bool Load(TXMLTree& doc, const TPrefsLocations& where, std::vector<TPrefsLoadProblem>* problems = nullptr) {
  // Set when the fall-back runs, and read in the problem callback too: a problem has to be
  // reported while this is still false, so a load that fell back first and reported afterwards
  // would fail here.
  bool defaults = false;
  LoadPrefsDocument(
      doc, where,
      [&](TXMLTree& d) {
        defaults = true;
        d = ParseXML(kDefaults);
      },
      [&](const TPrefsLoadProblem& p) {
        EXPECT_FALSE(defaults) << "reported before the defaults are used";
        if (problems) problems->push_back(p);
      });
  return defaults;
}
} // namespace

// With no file on disk the fall-back runs. After a save the same locations load from the file, and
// the build read back is 1077, the one given to the save, not the 1076 of the defaults.
TEST(PrefsFile, FirstStartUsesTheDefaultsThenTheFile) {
  Folders f;
  TXMLTree doc;
  EXPECT_TRUE(Load(doc, f.where));
  EXPECT_EQ(Read(doc, "Sound.Volume"), "85");
  // SavePrefsDocument returns the paths it could not write, so an empty list means success.
  EXPECT_TRUE(SavePrefsDocument(doc, f.where, {"Tarvel", "4.4", "1077"}).empty());
  EXPECT_FALSE(classlib::FileExists(f.where.UserFile())); // not multi-user

  TXMLTree again;
  EXPECT_FALSE(Load(again, f.where));
  EXPECT_EQ(Read(again, "Sound.Volume"), "85");
  EXPECT_EQ(PrefsBuild(again), "1077");
}

// Each file carries a different Who, which tells the copy that was loaded. The user and common
// copies count only on a multi-user system with IsMultiUser 1. UserPrefs then picks user or
// common, but without a user copy the program file is used even though a common file exists, as
// the third case shows.
TEST(PrefsFile, MultiUserCopies) {
  struct Case { bool multiUserSystem; const char* isMultiUser; const char* userPrefs; bool userCopy; const char* expected; };
  for (const Case& c : {Case{true, "1", "0", true, "common"}, Case{true, "1", "1", true, "user"},
                        Case{true, "1", "0", false, "program"}, Case{true, "0", "0", true, "program"},
                        Case{false, "1", "0", true, "program"}}) {
    Folders f;
    f.where.MultiUserSystem = c.multiUserSystem;
    const std::string app = std::string("<App IsMultiUser=\"") + c.isMultiUser + "\" UserPrefs=\"" + c.userPrefs + "\"/>";
    // The flags have to be in the program file as well as in the user copy: in the third case it
    // is the only one of the two that exists. The common file has none and is still accepted.
    WriteFile(f.where.ProgramFile, Doc(app + "<Who is=\"program\"/>"));
    classlib::CreateDir(f.dir / "user");
    classlib::CreateDir(f.dir / "common");
    if (c.userCopy) WriteFile(f.where.UserFile(), Doc(app + "<Who is=\"user\"/>"));
    WriteFile(f.where.CommonFile(), Doc("<Who is=\"common\"/>"));
    TXMLTree doc;
    EXPECT_FALSE(Load(doc, f.where));
    EXPECT_EQ(Read(doc, "Who.is"), c.expected) << c.isMultiUser << c.userPrefs << c.userCopy;
  }
}

// The document is stamped 4.4 and 900, the save is given 4.5 and 1100, and the files must carry
// the latter. The user and common folders do not exist beforehand, so the save has to create them.
TEST(PrefsFile, SaveWritesTheCopiesTheDocumentAsksFor) {
  Folders f;
  TXMLTree doc = ParseXML(Doc("<App IsMultiUser=\"1\" UserPrefs=\"0\"/>", "900"));
  EXPECT_TRUE(SavePrefsDocument(doc, f.where, {"Tarvel", "4.5", "1100"}).empty());
  for (const std::string& file : {f.where.ProgramFile, f.where.UserFile(), f.where.CommonFile()}) {
    TXMLTree saved = ParseXML(ReadFile(file));
    // Stops the test if a copy did not parse, since the next lines dereference Root.
    ASSERT_TRUE(saved.Root) << file;
    EXPECT_EQ(saved.Root->GetAttr("name"), "Tarvel");
    EXPECT_EQ(saved.Root->GetAttr("version"), "4.5");
    EXPECT_EQ(saved.Root->GetAttr("build"), "1100");
  }
  // Personal preferences: no all-users copy; an unknown folder is skipped.
  Folders g;
  // An empty folder stands for an unknown one. It must not show up as a failed path, so the
  // returned list stays empty.
  g.where.CommonDir.clear();
  TXMLTree personal = ParseXML(Doc("<App IsMultiUser=\"1\" UserPrefs=\"1\"/>"));
  EXPECT_TRUE(SavePrefsDocument(personal, g.where, {"Tarvel", "4.4", "1076"}).empty());
  EXPECT_TRUE(classlib::FileExists(g.where.UserFile()));
  EXPECT_FALSE(classlib::DirectoryExists(g.dir / "common"));
}

// Both targets are made to fail, each in its own way: the program file is read-only, and the user
// folder lies below a folder that does not exist. Two paths in the result, in writing order, show
// that the first failure did not stop the second attempt.
TEST(PrefsFile, AFailedSaveKeepsTheOldFileAndStillWritesTheOthers) {
  Folders f;
  const std::string old = Doc("<Sound Volume=\"40\"/>");
  WriteFile(f.where.ProgramFile, old);
#ifdef _WIN32
  SetFileAttributesA(f.where.ProgramFile.c_str(), FILE_ATTRIBUTE_READONLY);
#else
  // On POSIX, renaming over a file asks for write permission on its folder, not on the file. A
  // save that replaces the file by renaming passes here only if it looks at the file's own mode.
  chmod(f.where.ProgramFile.c_str(), 0444);
#endif
  TXMLTree doc = ParseXML(Doc("<Sound Volume=\"90\"/><App IsMultiUser=\"1\" UserPrefs=\"1\"/>"));
  // Two levels are absent here, no and such. In the test above, where just the last level was
  // absent, the save created it.
  f.where.UserDir = classlib::IncludeTrailingPathDelimiter(f.dir / "no/such");
  const std::vector<std::string> failed = SavePrefsDocument(doc, f.where, {"Tarvel", "4.4", "1076"});
  EXPECT_EQ(failed, (std::vector<std::string>{f.where.ProgramFile, f.where.UserFile()}));
  EXPECT_EQ(ReadFile(f.where.ProgramFile), old);
#ifdef _WIN32
  // Windows does not delete a read-only file, so the attribute is cleared before the temporary
  // folder goes away.
  SetFileAttributesA(f.where.ProgramFile.c_str(), FILE_ATTRIBUTE_NORMAL);
#else
  chmod(f.where.ProgramFile.c_str(), 0644);
#endif
  // Nothing but the old file is left in the folder.
  std::size_t files = 0;
  // Adds 1 for each regular file directly in the folder. A temporary file left behind by the
  // failed save would make it 2.
  for (const auto& entry : std::filesystem::directory_iterator(f.dir.Path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

#ifndef _WIN32
// A write that fails part way (here: a file-size limit) leaves the old file
// whole, where writing over it would have truncated it.
TEST(PrefsFile, AWriteThatFailsPartWayKeepsTheOldFile) {
  Folders f;
  const std::string old = Doc("<Sound Volume=\"40\"/>");
  WriteFile(f.where.ProgramFile, old);
  // The padding makes the document over 4000 bytes long, well past the 1024-byte limit set below,
  // so the write starts and then runs out.
  TXMLTree doc = ParseXML(Doc("<Sound Volume=\"90\" Pad=\"" + std::string(4000, 'x') + "\"/>"));
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write return an error that the save can handle.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again without privileges.
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  const std::vector<std::string> failed = SavePrefsDocument(doc, f.where, {"Tarvel", "4.4", "1076"});
  // The limit holds for the whole process, so it is lifted before the checks, which may themselves
  // write output, and before the signal gets its old handling back.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(failed.size(), 1u);
  EXPECT_EQ(ReadFile(f.where.ProgramFile), old);
}
#endif

TEST(PrefsFile, UpgradeKeepsTheUsersValuesRowByRow) {
  // The user's document differs from the defaults in each way the upgrade has to handle: names in
  // another case, empty values, an attribute, a row and a section the defaults lack, and Keys rows
  // in the opposite order.
  TXMLTree doc = ParseXML(Doc("<SOUND volume=\"40\" OutDevice=\"\" Gone=\"1\"><Equalizer Band0=\"7\"/></SOUND>"
                           "<FileTypes><EXT id=\"mp3\" desc=\"Mine\" type=\"\"/><EXT id=\"XYZ\" type=\"V\"/></FileTypes>"
                           "<GlobalKeys><Keys Name=\"Other\" Key=\"F5\"/><Keys Name=\"\xC0\xED\xF2\xE8-\xF8\xE5\xF4\" Key=\"F6\"/></GlobalKeys>"
                           "<Obsolete a=\"1\"/>", "1000"));
  EXPECT_TRUE(UpgradePrefsDocument(doc, "1076", [] { return ParseXML(kDefaults); }));
  EXPECT_EQ(PrefsBuild(doc), "1076");
  EXPECT_EQ(Read(doc, "Sound.Volume"), "40");
  EXPECT_EQ(Read(doc, "Sound.OutDevice"), "Default DirectSound Device"); // empty user value: the default
  EXPECT_EQ(Read(doc, "Sound.Equalizer.Band0"), "7");
  EXPECT_EQ(Read(doc, "Sound.Equalizer.Enabled"), "0");
  // The upgraded document has the shape of the defaults: attributes and sections they do not know
  // are dropped, along with the user's values in them.
  EXPECT_FALSE(doc.Root->FindChild("Sound")->HasAttr("Gone"));
  EXPECT_FALSE(doc.Root->FindChild("Obsolete"));
  const TXMLNode* types = doc.Root->FindChild("FileTypes");
  ASSERT_EQ(types->ChildCount(), 2u); // the row only the user had is gone
  EXPECT_EQ(types->FindChildById("EXT", "AVI")->GetAttr("desc"), "Audio-Video Interleaved");
  // The user's id is mp3 and the default's MP3: ids match without regard to case, so Mine is
  // carried over. The empty type of the same row gives way to A.
  EXPECT_EQ(types->FindChildById("EXT", "MP3")->GetAttr("desc"), "Mine");
  EXPECT_EQ(types->FindChildById("EXT", "MP3")->GetAttr("type"), "A");
  const TXMLNode* keys = doc.Root->FindChild("GlobalKeys");
  EXPECT_EQ(keys->Child(0)->GetAttr("Key"), "F6"); // matched by the Cyrillic name, in the defaults' order
  EXPECT_EQ(keys->Child(1)->GetAttr("Key"), "F5");
}

// Any difference in the build triggers the upgrade, whether older (1075), newer (2000) or empty;
// the builds are not compared for order. With the same build an empty OutDevice and the Obsolete
// section stay as they are.
TEST(PrefsFile, UpgradeRunsForAnyOtherBuildOnly) {
  for (const char* build : {"1076", "1075", "2000", ""}) {
    TXMLTree doc = ParseXML(Doc("<Sound Volume=\"40\" OutDevice=\"\"/><Obsolete/>", build));
    const bool upgraded = UpgradePrefsDocument(doc, "1076", [] { return ParseXML(kDefaults); });
    EXPECT_EQ(upgraded, std::string(build) != "1076") << build;
    EXPECT_EQ(doc.Root->FindChild("Obsolete") == nullptr, upgraded) << build;
    // An empty value counts as the user's choice while the build is unchanged, but as unset in an
    // upgrade, where the default replaces it.
    EXPECT_EQ(Read(doc, "Sound.OutDevice"), upgraded ? "Default DirectSound Device" : "") << build;
    EXPECT_EQ(Read(doc, "Sound.Volume"), "40") << build;
    EXPECT_TRUE(doc.Root->FindChild("FileTypes")) << build; // filled in either way
  }
}

TEST(PrefsFile, ADamagedFile) {
  Folders f;
  // Cut off in the middle: what was read stays, the defaults fill in what
  // was lost, though the build is the program's.
  const std::string whole = Doc("<Sound Volume=\"40\"><Equalizer Band0=\"3\"/></Sound><FileTypes Icons=\"Mine\">"
                                "<EXT id=\"MP3\" type=\"A\" desc=\"Mine\"/><EXT id=\"AVI\" type=\"V\"/></FileTypes>");
  // The ten characters kept from the match are <EXT id="A, so the file ends inside an attribute
  // value, with the row, FileTypes and the root all left open.
  WriteFile(f.where.ProgramFile, whole.substr(0, whole.find("<EXT id=\"AVI\"") + 10));
  TXMLTree doc;
  EXPECT_FALSE(Load(doc, f.where));
  // False means only that the builds are equal. The document is still filled, which the checks
  // below depend on.
  EXPECT_FALSE(UpgradePrefsDocument(doc, "1076", [] { return ParseXML(kDefaults); }));
  EXPECT_EQ(prefscheck::Missing(*doc.Root, *ParseXML(kDefaults).Root), std::vector<std::string>{});
  EXPECT_EQ(Read(doc, "Sound.Volume"), "40");
  EXPECT_EQ(Read(doc, "Sound.Equalizer.Band0"), "3");
  EXPECT_EQ(Read(doc, "Sound.Equalizer.Enabled"), "0");
  EXPECT_EQ(Read(doc, "FileTypes.Icons"), "Mine");
  const TXMLNode* types = doc.Root->FindChild("FileTypes");
  // The half-read AVI row must not remain beside the one from the defaults: MP3 from the file and
  // one AVI make 2.
  ASSERT_EQ(types->ChildCount(), 2u);
  EXPECT_EQ(types->FindChildById("EXT", "MP3")->GetAttr("desc"), "Mine");
  EXPECT_EQ(types->FindChildById("EXT", "AVI")->GetAttr("desc"), "Audio-Video Interleaved");
  EXPECT_EQ(Read(doc, "Playlist.Font.Size"), "11");

  // Nothing readable at all: no build to compare, so the upgrade brings
  // back the defaults.
  for (const char* junk : {"", "\x01\x02garbage", "<APP"}) {
    WriteFile(f.where.ProgramFile, junk);
    TXMLTree broken;
    Load(broken, f.where);
    // The defaults carry build 1076, so a load that had used them would make this return false.
    // True shows that the damaged file left a document without that build, and the upgrade
    // supplied the content.
    EXPECT_TRUE(UpgradePrefsDocument(broken, "1076", [] { return ParseXML(kDefaults); }));
    EXPECT_EQ(Read(broken, "Sound.Volume"), "85") << junk;
  }
}

TEST(PrefsFile, FillAddsWhatTheDocumentLacksAndKeepsTheRest) {
  const TXMLTree defaults = ParseXML(kDefaults);
  const std::string cyrillic = "\xC0\xED\xF2\xE8-\xF8\xE5\xF4";
  // One document body and what it must hold after filling. The body is put into a root without
  // attributes, and the checks common to all cases follow in the loop.
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::pair<const char*, const char*>> values; // key, value after filling
    std::vector<std::pair<const char*, std::size_t>> children; // section, number of its elements
  };
  // The counts follow from the matching. By id, mp3 pairs with MP3, XYZ stays and AVI is added: 3.
  // By name, Other pairs up, Gone stays and the other default row is added: 3. The Tahoma Font
  // pairs with the Arial one because the defaults have a single Font, so no second Font appears.
  const Case cases[] = {
      {"nothing", "", {{"Sound.Volume", "85"}, {"Playlist.Font.Name", "Arial"}}, {{"FileTypes", 2}}},
      {"values present, empty ones too",
       "<Sound Volume=\"40\" OutDevice=\"\"/>",
       {{"Sound.Volume", "40"}, {"Sound.OutDevice", ""}, {"Sound.Equalizer.Band0", "0"}},
       {{"Sound", 1}}},
      {"names in another case",
       "<SOUND volume=\"40\"><EQUALIZER band0=\"3\"/></SOUND><fileTYPES/>",
       {{"Sound.Volume", "40"}, {"Sound.Equalizer.Band0", "3"}, {"Sound.Equalizer.Enabled", "0"}},
       {{"Sound", 1}, {"FileTypes", 2}}},
      {"rows by id",
       "<FileTypes><EXT id=\"mp3\" desc=\"Mine\"/><EXT id=\"XYZ\" type=\"V\"/></FileTypes>",
       {{"FileTypes.Icons", "XP lite"}},
       {{"FileTypes", 3}}},
      {"rows by name",
       "<GlobalKeys><Keys Name=\"Other\" Key=\"F5\"/><Keys Name=\"Gone\" Key=\"F6\"/></GlobalKeys>",
       {},
       {{"GlobalKeys", 3}}},
      {"a single element whatever its Name",
       "<Playlist><Font Name=\"Tahoma\"/></Playlist>",
       {{"Playlist.Font.Name", "Tahoma"}, {"Playlist.Font.Size", "11"}, {"Playlist.Repeat", "0"}},
       {{"Playlist", 1}}},
      {"elements only the document has",
       "<Mine a=\"1\"><Deeper/></Mine><Sound><Extra b=\"2\"/></Sound>",
       {{"Mine.a", "1"}, {"Sound.Extra.b", "2"}},
       {{"Mine", 1}, {"Sound", 2}}},
  };
  for (const Case& c : cases) {
    TXMLTree doc = ParseXML("<APP>" + c.body + "</APP>");
    ASSERT_TRUE(doc.Root) << c.what;
    FillPrefsNode(*doc.Root, *defaults.Root);
    EXPECT_EQ(prefscheck::Missing(*doc.Root, *defaults.Root), std::vector<std::string>{}) << c.what;
    // Name, version and build are left out of the fill. A build copied from the defaults would
    // make an old document look current, and the upgrade would then pass it over.
    EXPECT_TRUE(doc.Root->Attrs.empty()) << c.what << ": the root's stamp is not the defaults'";
    // The saved text is compared, so a second fill that added a row, an attribute or a duplicate
    // anywhere would be noticed.
    const std::string once = doc.SaveToString();
    FillPrefsNode(*doc.Root, *defaults.Root);
    EXPECT_EQ(doc.SaveToString(), once) << c.what << ": a second fill adds nothing";
    for (const auto& [key, value] : c.values) EXPECT_EQ(Read(doc, key), value) << c.what << ": " << key;
    for (const auto& [section, count] : c.children)
      EXPECT_EQ(doc.Root->FindChild(section)->ChildCount(), count) << c.what << ": " << section;
    std::size_t sections = 0;
    // Counts the sections called Sound in any case: a document with SOUND must not gain a Sound
    // beside it.
    for (const auto& child : doc.Root->Children()) sections += classlib::SameText(child->Name, "Sound");
    EXPECT_EQ(sections, 1u) << c.what;
  }
  // Rows: the document's stay, with what they lack; missing ones come in.
  TXMLTree rows = ParseXML("<APP><FileTypes><EXT id=\"mp3\" desc=\"Mine\"/></FileTypes><GlobalKeys>"
                           "<Keys Name=\"Other\" Key=\"F5\"/></GlobalKeys></APP>");
  FillPrefsNode(*rows.Root, *defaults.Root);
  const TXMLNode* mp3 = rows.Root->FindChild("FileTypes")->FindChildById("EXT", "MP3");
  EXPECT_EQ(mp3->GetAttr("desc"), "Mine");
  EXPECT_EQ(mp3->GetAttr("type"), "A");
  const TXMLNode* keys = rows.Root->FindChild("GlobalKeys");
  // A fill leaves the document's rows in place and puts missing ones after them, so Other comes
  // first here although it is second in the defaults. An upgrade gives the defaults' order
  // instead.
  EXPECT_EQ(keys->Child(0)->GetAttr("Key"), "F5");
  EXPECT_EQ(keys->Child(1)->GetAttr("Name"), cyrillic);
  EXPECT_EQ(keys->Child(1)->GetAttr("Key"), "Alt+`");
}

TEST(PrefsFile, FillOfLongLists) {
  // Long lists on both sides, in opposite orders; rows are found by their
  // keys, not by a search of the document for each default row.
  const int count = 30000;
  TXMLNode defaults("APP");
  TXMLNode* list = defaults.AddChild("FileTypes");
  for (int i = 0; i < count; ++i) {
    TXMLNode* row = list->AddChild("EXT");
    row->AddAttr("id", "E" + std::to_string(i));
    row->AddAttr("type", "V");
  }
  TXMLNode doc("APP");
  TXMLNode* mine = doc.AddChild("FileTypes");
  // Adds the odd numbers from 29999 down to 1, 15000 rows with a lower-case e. Matched without
  // regard to case, they leave 15000 rows to add, 30000 in all; a case-sensitive match would end
  // with 45000. Searching the document for each default row could take some 450 million
  // comparisons.
  for (int i = count - 1; i >= 0; i -= 2) mine->AddChild("EXT")->AddAttr("id", "e" + std::to_string(i));
  FillPrefsNode(doc, defaults);
  ASSERT_EQ(mine->ChildCount(), static_cast<std::size_t>(count));
  for (const auto& row : mine->Children()) EXPECT_EQ(row->GetAttr("type"), "V");
}

TEST(PrefsFile, TooDeepAFileGivesTheDefaults) {
  // A file of 375,000 nested elements, as a broken program may leave it.
  Folders f;
  std::string deep;
  for (int i = 0; i < 375000; ++i) deep += "<a>";
  WriteFile(f.where.ProgramFile, Doc("<Sound Volume=\"40\"/>" + deep));
  std::vector<TPrefsLoadProblem> problems;
  TXMLTree doc;
  // The Sound section comes before the deep part and is readable, yet its 40 is not kept: a file
  // that is too deep is given up as a whole.
  EXPECT_TRUE(Load(doc, f.where, &problems));
  EXPECT_EQ(Read(doc, "Sound.Volume"), "85");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].File, f.where.ProgramFile);
  EXPECT_FALSE(problems[0].Unreadable); // the file is damaged: saving over it heals it
  EXPECT_EQ(problems[0].LogText, f.where.ProgramFile + " nests elements deeper than 256 levels; the defaults are used");
  EXPECT_TRUE(problems[0].UserText.empty());

  // As deep as the limit is read.
  std::string limit;
  // Starting at 1 leaves one level for the root: with a limit of 256 this wraps 255 elements, and
  // APP makes 256.
  for (std::size_t i = 1; i < MaxPrefsDepth; ++i) limit = "<a>" + limit + "</a>";
  WriteFile(f.where.ProgramFile, Doc("<Sound Volume=\"40\"/>" + limit));
  TXMLTree fine;
  // Load only appends to the list, so the problem of the first file has to be removed.
  problems.clear();
  EXPECT_FALSE(Load(fine, f.where, &problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(Read(fine, "Sound.Volume"), "40");
}

#ifdef _WIN32
// Held open by another program without sharing: the defaults, and the file
// is reported as one not to be written over.
TEST(PrefsFile, AFileThatCannotBeRead) {
  // In the user round the program file is readable and holds Volume 40, but the expected value is
  // 85: an unreadable user copy leads to the defaults, not back to the program file.
  for (const char* copy : {"program", "user"}) {
    Folders f;
    const std::string app = "<App IsMultiUser=\"1\" UserPrefs=\"1\"/><Sound Volume=\"40\"/>";
    WriteFile(f.where.ProgramFile, Doc(app));
    classlib::CreateDir(f.dir / "user");
    WriteFile(f.where.UserFile(), Doc(app));
    const std::string held = std::string(copy) == "user" ? f.where.UserFile() : f.where.ProgramFile;
    // Share mode 0 makes other attempts to open the file fail for as long as this handle is open,
    // so Load has to run before CloseHandle.
    HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<TPrefsLoadProblem> problems;
    TXMLTree doc;
    EXPECT_TRUE(Load(doc, f.where, &problems)) << copy;
    CloseHandle(h);
    EXPECT_EQ(Read(doc, "Sound.Volume"), "85") << copy;
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].File, held);
    EXPECT_TRUE(problems[0].Unreadable);
    // rfind with position 0 tests for a prefix. What follows the bracket is left open, and the
    // whole text is shown on failure.
    EXPECT_EQ(problems[0].LogText.rfind("cannot read " + held + " (", 0), 0u) << problems[0].LogText;
    EXPECT_NE(problems[0].UserText.find(held), std::string::npos);
  }
}
#endif

TEST(PrefsFile, FirstStartLanguage) {
  EXPECT_EQ(DefaultLanguageName(7), "German");
  EXPECT_EQ(DefaultLanguageName(35), "Belarusian");
  EXPECT_EQ(DefaultLanguageName(25), "Russian");
  // A number without an entry gives Russian, so the line for 25 would pass by its own entry or by
  // this fall-back.
  EXPECT_EQ(DefaultLanguageName(9), "Russian"); // English has no table of its own here
  EXPECT_EQ(DefaultLanguageName(0x3FF), "Russian");
}
