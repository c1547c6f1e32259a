#include "PrefsFile.h"

#include "ParseXML.h"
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
std::string Doc(const std::string& body, const std::string& build = "1076") {
  return "<?xml version=\"1.0\"?>\r\n<APP name=\"Tarvel\" version=\"4.4\" build=\"" + build + "\">" + body + "</APP>";
}

std::string Read(const TXMLTree& doc, const char* key) {
  return TXMLPrefs(doc.Root.get()).ReadString(key);
}

const char* const kDefaults =
    "<APP name=\"Tarvel\" version=\"4.4\" build=\"1076\">"
    "<Sound Volume=\"85\" OutDevice=\"Default DirectSound Device\"><Equalizer Enabled=\"0\" Band0=\"0\"/></Sound>"
    "<FileTypes Icons=\"XP lite\"><EXT id=\"AVI\" type=\"V\" desc=\"Audio-Video Interleaved\"/>"
    "<EXT id=\"MP3\" type=\"A\" desc=\"Audio MPEG1 Layer-3\"/></FileTypes>"
    "<GlobalKeys><Keys Name=\"\xC0\xED\xF2\xE8-\xF8\xE5\xF4\" Key=\"Alt+`\"/><Keys Name=\"Other\" Key=\"Ctrl+Alt+M\"/></GlobalKeys>"
    "</APP>";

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
bool Load(TXMLTree& doc, const TPrefsLocations& where) {
  bool defaults = false;
  LoadPrefsDocument(doc, where, [&](TXMLTree& d) {
    defaults = true;
    d = ParseXML(kDefaults);
  });
  return defaults;
}
} // namespace

TEST(PrefsFile, FirstStartUsesTheDefaultsThenTheFile) {
  Folders f;
  TXMLTree doc;
  EXPECT_TRUE(Load(doc, f.where));
  EXPECT_EQ(Read(doc, "Sound.Volume"), "85");
  EXPECT_TRUE(SavePrefsDocument(doc, f.where, {"Tarvel", "4.4", "1077"}).empty());
  EXPECT_FALSE(classlib::FileExists(f.where.UserFile())); // not multi-user

  TXMLTree again;
  EXPECT_FALSE(Load(again, f.where));
  EXPECT_EQ(Read(again, "Sound.Volume"), "85");
  EXPECT_EQ(PrefsBuild(again), "1077");
}

TEST(PrefsFile, MultiUserCopies) {
  struct Case { bool multiUserSystem; const char* isMultiUser; const char* userPrefs; bool userCopy; const char* expected; };
  for (const Case& c : {Case{true, "1", "0", true, "common"}, Case{true, "1", "1", true, "user"},
                        Case{true, "1", "0", false, "program"}, Case{true, "0", "0", true, "program"},
                        Case{false, "1", "0", true, "program"}}) {
    Folders f;
    f.where.MultiUserSystem = c.multiUserSystem;
    const std::string app = std::string("<App IsMultiUser=\"") + c.isMultiUser + "\" UserPrefs=\"" + c.userPrefs + "\"/>";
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

TEST(PrefsFile, SaveWritesTheCopiesTheDocumentAsksFor) {
  Folders f;
  TXMLTree doc = ParseXML(Doc("<App IsMultiUser=\"1\" UserPrefs=\"0\"/>", "900"));
  EXPECT_TRUE(SavePrefsDocument(doc, f.where, {"Tarvel", "4.5", "1100"}).empty());
  for (const std::string& file : {f.where.ProgramFile, f.where.UserFile(), f.where.CommonFile()}) {
    TXMLTree saved = ParseXML(ReadFile(file));
    ASSERT_TRUE(saved.Root) << file;
    EXPECT_EQ(saved.Root->GetAttr("name"), "Tarvel");
    EXPECT_EQ(saved.Root->GetAttr("version"), "4.5");
    EXPECT_EQ(saved.Root->GetAttr("build"), "1100");
  }
  // Personal preferences: no all-users copy; an unknown folder is skipped.
  Folders g;
  g.where.CommonDir.clear();
  TXMLTree personal = ParseXML(Doc("<App IsMultiUser=\"1\" UserPrefs=\"1\"/>"));
  EXPECT_TRUE(SavePrefsDocument(personal, g.where, {"Tarvel", "4.4", "1076"}).empty());
  EXPECT_TRUE(classlib::FileExists(g.where.UserFile()));
  EXPECT_FALSE(classlib::DirectoryExists(g.dir / "common"));
}

TEST(PrefsFile, AFailedSaveKeepsTheOldFileAndStillWritesTheOthers) {
  Folders f;
  const std::string old = Doc("<Sound Volume=\"40\"/>");
  WriteFile(f.where.ProgramFile, old);
#ifdef _WIN32
  SetFileAttributesA(f.where.ProgramFile.c_str(), FILE_ATTRIBUTE_READONLY);
#else
  chmod(f.where.ProgramFile.c_str(), 0444);
#endif
  TXMLTree doc = ParseXML(Doc("<Sound Volume=\"90\"/><App IsMultiUser=\"1\" UserPrefs=\"1\"/>"));
  f.where.UserDir = classlib::IncludeTrailingPathDelimiter(f.dir / "no/such");
  const std::vector<std::string> failed = SavePrefsDocument(doc, f.where, {"Tarvel", "4.4", "1076"});
  EXPECT_EQ(failed, (std::vector<std::string>{f.where.ProgramFile, f.where.UserFile()}));
  EXPECT_EQ(ReadFile(f.where.ProgramFile), old);
#ifdef _WIN32
  SetFileAttributesA(f.where.ProgramFile.c_str(), FILE_ATTRIBUTE_NORMAL);
#else
  chmod(f.where.ProgramFile.c_str(), 0644);
#endif
  // Nothing but the old file is left in the folder.
  std::size_t files = 0;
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
  TXMLTree doc = ParseXML(Doc("<Sound Volume=\"90\" Pad=\"" + std::string(4000, 'x') + "\"/>"));
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  const std::vector<std::string> failed = SavePrefsDocument(doc, f.where, {"Tarvel", "4.4", "1076"});
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(failed.size(), 1u);
  EXPECT_EQ(ReadFile(f.where.ProgramFile), old);
}
#endif

TEST(PrefsFile, UpgradeKeepsTheUsersValuesRowByRow) {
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
  EXPECT_FALSE(doc.Root->FindChild("Sound")->HasAttr("Gone"));
  EXPECT_FALSE(doc.Root->FindChild("Obsolete"));
  const TXMLNode* types = doc.Root->FindChild("FileTypes");
  ASSERT_EQ(types->ChildCount(), 2u); // the row only the user had is gone
  EXPECT_EQ(types->FindChildById("EXT", "AVI")->GetAttr("desc"), "Audio-Video Interleaved");
  EXPECT_EQ(types->FindChildById("EXT", "MP3")->GetAttr("desc"), "Mine");
  EXPECT_EQ(types->FindChildById("EXT", "MP3")->GetAttr("type"), "A");
  const TXMLNode* keys = doc.Root->FindChild("GlobalKeys");
  EXPECT_EQ(keys->Child(0)->GetAttr("Key"), "F6"); // matched by the Cyrillic name, in the defaults' order
  EXPECT_EQ(keys->Child(1)->GetAttr("Key"), "F5");
}

TEST(PrefsFile, UpgradeRunsForAnyOtherBuildOnly) {
  for (const char* build : {"1076", "1075", "2000", ""}) {
    TXMLTree doc = ParseXML(Doc("<Sound Volume=\"40\"/>", build));
    const bool upgraded = UpgradePrefsDocument(doc, "1076", [] { return ParseXML(kDefaults); });
    EXPECT_EQ(upgraded, std::string(build) != "1076") << build;
    EXPECT_EQ(doc.Root->FindChild("FileTypes") != nullptr, upgraded) << build;
    EXPECT_EQ(Read(doc, "Sound.Volume"), "40") << build;
  }
}

TEST(PrefsFile, ADamagedFile) {
  Folders f;
  // Cut off in the middle: what was read stays, the rest comes back empty
  // and is created on the first read.
  const std::string whole = Doc("<Sound Volume=\"40\"/><Seek KeySeek=\"10\"/>");
  WriteFile(f.where.ProgramFile, whole.substr(0, whole.find("<Seek") + 8));
  TXMLTree doc;
  EXPECT_FALSE(Load(doc, f.where));
  EXPECT_FALSE(UpgradePrefsDocument(doc, "1076", [] { return ParseXML(kDefaults); }));
  EXPECT_EQ(Read(doc, "Sound.Volume"), "40");
  EXPECT_EQ(Read(doc, "Seek.KeySeek"), "");
  EXPECT_TRUE(doc.Root->FindChild("Seek")->HasAttr("KeySeek"));

  // Nothing readable at all: no build to compare, so the upgrade brings
  // back the defaults.
  for (const char* junk : {"", "\x01\x02garbage", "<APP"}) {
    WriteFile(f.where.ProgramFile, junk);
    TXMLTree broken;
    Load(broken, f.where);
    EXPECT_TRUE(UpgradePrefsDocument(broken, "1076", [] { return ParseXML(kDefaults); }));
    EXPECT_EQ(Read(broken, "Sound.Volume"), "85") << junk;
  }
}

TEST(PrefsFile, FirstStartLanguage) {
  EXPECT_EQ(DefaultLanguageName(7), "German");
  EXPECT_EQ(DefaultLanguageName(35), "Belarusian");
  EXPECT_EQ(DefaultLanguageName(25), "Russian");
  EXPECT_EQ(DefaultLanguageName(9), "Russian"); // English has no table of its own here
  EXPECT_EQ(DefaultLanguageName(0x3FF), "Russian");
}
