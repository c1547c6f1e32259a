/*
 * Checks the core service object from outside: its start-up, preferences, languages, media
 * information, macros, alerts, logging and fonts. The fixture puts its own core in the global
 * Core, from which free functions such as LangText and Prefs answer, and Start then loads and
 * upgrades the preferences that most tests read. The tests share process-wide state: Core, frMain,
 * frConfig, the component list of Application and real files beside the test program. A test that
 * points frMain or frConfig at a local object sets it back to null, and one that writes extra
 * files there removes them itself.
 */
#include "KZCore.h"

#include "Alert.h"
#include "Forms.h"
#include "FrontEnd.h"
#include "MediaInfo.h"
#include "Player.h"
#include "MultiLog.h"
#include "PlayList.h"
#include "StartupGuard.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WindowRecorder.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

using testsupport::ReadFile;
using testsupport::TTempDir;
using testsupport::WriteFile;

namespace {
// A core in the global Core for the test's time, with its preferences file
// beside the test program removed before and after.
class TCoreFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // The free functions reach the core through this global, so it has to be set before a test
    // calls LangText or Prefs.
    Core = &core;
    where = core.PrefsLocations();
    // Without the file, LoadPrefsFile takes the first-start path. The result of remove is ignored,
    // since there is normally nothing to delete.
    std::remove(where.ProgramFile.c_str());
  }
  void TearDown() override {
    // The core member outlives TearDown by a little; clearing the pointer first means the global
    // never refers to a destroyed object. BeforeTheCoreExists also asserts that it is null.
    Core = nullptr;
    std::remove(where.ProgramFile.c_str());
  }
  // A first start or a later one, as the start-up runs them.
  void Start() {
    // The order matters: the upgrade works on the tree that the load has put in place.
    core.LoadPrefsFile();
    core.UpgradePrefs();
  }
  // Needs a loaded tree, so call it only after Start. The node belongs to the tree, and the
  // pointer is of no use once SavePrefsFile(true) has dropped that tree.
  TXMLNode* Section(const char* name) { return core.PrefsTree->Root->FindChild(name); }

  TCore core;
  TPrefsLocations where;
};

// Stands in for an open configuration dialog that stays on top. It changes no window and only
// records each LendTopmost call in order, so that a test can match the lending with the taking
// back.
class TConfigStub : public IConfigDialog {
public:
  bool KeepsOnTop() const override { return true; }
  void LendTopmost(HWND window, bool lend) override { calls.emplace_back(window, lend); }
  std::vector<std::pair<HWND, bool>> calls;
};

// What was on screen while the alert was up. It is copied out because the form no longer exists
// when Alert returns.
struct TAlertSeen {
  std::string text;
  RECT window{}, label{};
  bool topmost = false;
};
// Global because a lambda passed as a plain Windows callback cannot capture anything, so the timer
// has no other way to hand over its findings.
TAlertSeen alertSeen;

// Shows an alert; a timer in its modal loop notes what it shows and presses OK.
void AlertAndClose(TCore& core, const std::string& text) {
  // Clears the findings of an earlier alert, so that an alert that was never seen cannot pass with
  // old values.
  alertSeen = {};
  // With no window given, SetTimer picks the identifier itself and returns it, and KillTimer needs
  // that value. The timer repeats every 200 ms, so a tick that comes before the alert is visible
  // does no harm: the next one looks again.
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
    for (std::size_t i = 0; i < classlib::Application.ComponentCount(); ++i) {
      auto* alert = dynamic_cast<TfrAlert*>(&classlib::Application.Components(i));
      if (!alert || !alert->Visible()) continue;
      alertSeen.text = alert->Message();
      GetWindowRect(alert->Handle(), &alertSeen.window);
      // The point is in client coordinates and has to fall on the label. Were no child there,
      // ChildWindowFromPoint would return the alert itself and the size checks would compare the
      // window with itself.
      GetWindowRect(ChildWindowFromPoint(alert->Handle(), POINT{49, 25}), &alertSeen.label);
      alertSeen.topmost = (GetWindowLongA(alert->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
      // Ends the modal loop, which lets the blocked Alert call below return.
      alert->SetModalResult(classlib::mrOk);
    }
  });
  // Blocks until the timer's callback has set a modal result, so the timer has to be running
  // before this call and may be killed only after it.
  core.Alert(text);
  KillTimer(nullptr, timer);
}
} // namespace

TEST(CoreServices, BeforeTheCoreExists) {
  ASSERT_EQ(Core, nullptr);
  // Curly braces mark a text asked for without a core; with a core, an unknown name comes back in
  // angle brackets instead, as the Languages test shows.
  EXPECT_EQ(LangText("Command.050"), "{Command.050}");
  EXPECT_EQ(Prefs(), nullptr);
  // There is no result to compare: the call just has to return without a core or an open log.
  LogResult(E_FAIL, "nothing to log to");
}

// The program block's start-up failing inside the core's own: the start
// fails with the message shown, and the preferences file stays as it was.
TEST(CoreStartUp, AFailureBeforeTheLastStepSavesNothing) {
  // The temporary core serves only to tell the path and is gone at the end of this statement,
  // before the start-up under test makes its own.
  const std::string file = TCore().PrefsLocations().ProgramFile;
  const std::string stored = "<?xml version=\"1.0\"?>\r\n<APP>\r\n <FrontEnd Skin=\"Stored\"/>\r\n</APP>\r\n";
  // Both steps come before the single-instance check, which other tests'
  // players running meanwhile would see.
  for (const char* failing : {"CmdParams", "UpgradePrefs"}) {
    SCOPED_TRACE(failing);
    // Written anew for each step, so that the second round does not depend on what the first left
    // behind.
    WriteFile(file, stored);
    std::unique_ptr<TCore> core;
    std::vector<std::string> shown;
    // GuardStartUp turns the exception into a message for the second function and a result of 1,
    // so nothing is thrown into the test.
    const int result = GuardStartUp(
        [&] {
          // Create reports each step by name to this function. Throwing from it makes the start
          // fail at exactly that point, with no need to break the step itself.
          core = TCore::Create([&](std::string_view step) {
            if (step == failing) throw std::runtime_error(std::string("failed after ") + failing);
          });
        },
        [&](const std::string& message) { shown.push_back(message); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shown, std::vector<std::string>{std::string("failed after ") + failing});
    // Create threw before it returned, so the assignment never took place and the pointer is still
    // empty.
    EXPECT_FALSE(core);
    EXPECT_EQ(ReadFile(file), stored);
  }
  std::remove(file.c_str());
}

TEST_F(TCoreFixture, FirstStartWritesTheCompleteDefaults) {
  Start();
  const TXMLNode* root = core.PrefsTree->Root.get();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Name, "APP");
  std::vector<std::string> sections;
  for (const auto& child : root->Children()) sections.push_back(child->Name);
  EXPECT_EQ(sections, (std::vector<std::string>{"FrontEnd", "Video", "Media", "Seek", "Sound", "Mouse", "OnStart",
                                                "OnOpen", "OSD", "Subtitles", "Command", "Config", "Core",
                                                "OnMinimize", "Playlist", "Plugin", "WinAMP", "FileTypes", "Plugins",
                                                "App", "Modules", "GlobalKeys", "Last", "OnDone"}));
  EXPECT_EQ(Section("Command")->Attrs.size(), 96u); // c052 stands twice; the last value counts
  EXPECT_EQ(Section("FileTypes")->ChildCount(), 63u);
  EXPECT_EQ(Section("GlobalKeys")->ChildCount(), 12u);
  EXPECT_EQ(Section("Sound")->FindChild("Equalizer")->Attrs.size(), 12u);

  const TXMLPrefs& prefs = *core.Prefs;
  EXPECT_EQ(prefs.ReadString("FrontEnd.Skin"), " <GI> ");
  EXPECT_EQ(prefs.ReadInteger("FrontEnd.Skin.Hue"), 0);
  EXPECT_EQ(prefs.ReadString("Command.c052"), "I|i");
  EXPECT_EQ(prefs.ReadString("Command.c203"), "Home|->0<-");
  EXPECT_EQ(prefs.ReadText("OSD.InfoStr"), "{ARTIST}\r\n{TITLE}");
  EXPECT_FALSE(prefs.ReadBool("Modules.Stub.enabled"));
  EXPECT_FALSE(prefs.ReadBool("Modules.GlobalKeys.enabled"));
  EXPECT_TRUE(prefs.ReadBool("Modules.GlobalKeys.MMKeys"));
  EXPECT_FALSE(prefs.ReadBool("Plugins.CPUUsage.Enabled"));
  EXPECT_EQ(prefs.ReadInteger("PlayList.PlayPos"), -1);
  EXPECT_EQ(prefs.ReadString("Modules.WinLIRC.Server"), "127.0.0.1");
  EXPECT_EQ(prefs.ReadString("Modules.WinLIRC.Server.Path"), "");
  EXPECT_EQ(prefs.ReadString("Playlist.Separator"), " - ");
  const TXMLNode* types = Section("FileTypes");
  // The count of 63 makes 62 the last index; checking both ends shows that the order of the file
  // types is kept.
  EXPECT_EQ(types->Child(0)->GetAttr("id"), "KZP");
  EXPECT_EQ(types->Child(62)->GetAttr("id"), "SND");
  // The apostrophe is a single byte of an ANSI code page: texts in the preferences tree are not
  // converted to UTF-8, unlike the language texts.
  EXPECT_EQ(types->FindChildById("EXT", "APE")->GetAttr("desc"), "Monkey\x92s Audio");
  EXPECT_EQ(types->FindChildById("EXT", "3GP")->GetAttr("desc"), "Third Generation Platform ");
  // The hot-key captions in code page 1251: "Анти-шеф".
  EXPECT_EQ(Section("GlobalKeys")->Child(11)->GetAttr("Name"), "\xC0\xED\xF2\xE8-\xF8\xE5\xF4");
  EXPECT_EQ(Section("GlobalKeys")->Child(11)->GetAttr("Key"), "Alt+`");

  // Adjusted for this system on the first start: Wine's English locale has
  // no table of its own.
  EXPECT_EQ(prefs.ReadString("FrontEnd.Language"), "Russian");
  NONCLIENTMETRICSA metrics{};
  // Gives the size of the structure without its last member, iPaddedBorderWidth. Systems older
  // than that member refuse the full size, and then the charset would stay zero.
  metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
  // The expected value is asked of the system instead of being written down, because it differs
  // from one machine to another.
  EXPECT_EQ(prefs.ReadInteger("OSD.Info.Font.Charset"), metrics.lfStatusFont.lfCharSet);
  EXPECT_EQ(prefs.ReadInteger("Subtitles.Charset"), metrics.lfStatusFont.lfCharSet);

  // With false the file is written and the tree stays in memory, which the comparison at the end
  // needs; with true the tree and Prefs are released.
  core.SavePrefsFile(false);
  TXMLTree saved;
  LoadPrefsFromFile(saved, where.ProgramFile);
  EXPECT_EQ(saved.Root->GetAttr("name"), "Tarvel");
  EXPECT_EQ(saved.Root->GetAttr("version"), "4.4");
  EXPECT_EQ(saved.Root->GetAttr("build"), "1076");
  // Saving and loading must lose nothing. The name, version and build checked above are therefore
  // in the live tree too, not just in the file.
  EXPECT_EQ(saved.SaveToString(), core.PrefsTree->SaveToString());
}

TEST_F(TCoreFixture, LaterStartsLoadAndUpgradeTheFile) {
  // Build 1050 is older than the program's 1076, so the upgrade has work to do. The two values
  // given here must survive it, while everything the file lacks, such as the skin and the 63 file
  // types, is filled in from the defaults.
  WriteFile(where.ProgramFile, "<APP build=\"1050\"><Sound Volume=\"33\"/><FrontEnd Language=\"English\"/></APP>");
  Start();
  EXPECT_EQ(core.Prefs->ReadInteger("Sound.Volume"), 33);
  EXPECT_EQ(core.Prefs->ReadString("FrontEnd.Language"), "English");
  EXPECT_EQ(core.Prefs->ReadString("FrontEnd.Skin"), " <GI> ");
  EXPECT_EQ(Section("FileTypes")->ChildCount(), 63u);
  EXPECT_EQ(PrefsBuild(*core.PrefsTree), "1076");

  core.SavePrefsFile(true);
  EXPECT_EQ(Prefs(), nullptr);
  // Core itself is still set here, so the null from Prefs() comes from the released preferences
  // and not from a missing core.
  EXPECT_FALSE(core.PrefsTree);
  Start(); // now the same build: loaded as it is
  EXPECT_EQ(core.Prefs->ReadInteger("Sound.Volume"), 33);
}

TEST_F(TCoreFixture, Languages) {
  Start();
  const std::string langs = core.GetExeDir() + "Langs";
  classlib::CreateDir(langs);
  // Each file in its language's code page; the texts come out as UTF-8.
  WriteFile(langs + "\\German.txt", "Core.Alert.Help=Hilfe f\xFCr\r\n");
  WriteFile(langs + "\\russian.txt", "Command.105=halt\r\n");
  WriteFile(langs + "\\Ukrainian.txt", "Core.Alert.Help=\xC4\xEE\xE2\xB3\xE4\xEA\xE0 \xE2\xB3\xE4\xF1\xF3\xF2\xED\xFF\r\n");
  // Languages the name table does not know, whose files state their code page.
  WriteFile(langs + "\\Serbian.txt", "Language.CodePage=1251\r\nCore.Alert.Help=\xCF\xEE\xEC\xEE\x9E\r\n");
  // This file has no code page line; the UTF-8 byte order mark at its start tells the encoding.
  // The literal is split after the mark because the C of "Core" is a hexadecimal digit and would
  // otherwise be read as part of the escape.
  WriteFile(langs + "\\Greek.txt", "\xEF\xBB\xBF" "Core.Alert.Help=\xCE\x92\xCE\xBF\xCE\xAE\xCE\xB8\xCE\xB5\xCE\xB9\xCE\xB1\r\n");
  struct Case { const char* language; const char* help; const char* stop; };
  // A text that a language file lacks comes out in English: German.txt holds only the help text,
  // so its stop command stays "Stop". The order helps as well: Spanish, which has no file, follows
  // German and would show any text left over from it. "russian" and "Russian" are different
  // languages here, and the latter gets its texts although no file with them is written.
  for (const Case& c : {Case{"English", "Help file is not available", "Stop"},
                        Case{"German", "Hilfe für", "Stop"},
                        Case{"Spanish", "Help file is not available", "Stop"}, // no file
                        Case{"russian", "Help file is not available", "halt"},
                        Case{"Ukrainian", "Довідка відсутня", "Stop"},
                        Case{"Serbian", "Помоћ", "Stop"},
                        Case{"Greek", "Βοήθεια", "Stop"},
                        Case{"Russian", "Файл справки недоступен", "Стоп"}}) {
    core.Prefs->WriteString("FrontEnd.Language", c.language);
    core.LoadLanguage();
    EXPECT_EQ(LangText("Core.Alert.Help"), c.help) << c.language;
    EXPECT_EQ(LangText("Command.105"), c.stop) << c.language;
  }
  EXPECT_EQ(LangText("No.Such.Text"), "<No.Such.Text>");
  std::remove((langs + "\\German.txt").c_str());
  std::remove((langs + "\\russian.txt").c_str());
  std::remove((langs + "\\Ukrainian.txt").c_str());
  std::remove((langs + "\\Serbian.txt").c_str());
  std::remove((langs + "\\Greek.txt").c_str());
  // RemoveDirectoryA removes only an empty folder, so the files have to go first.
  RemoveDirectoryA(langs.c_str());
}

// The player's media information and the OSD line's values through the
// core's services, with the file as the playlist's one entry.
TEST_F(TCoreFixture, MediaInformationThroughTheCore) {
  Start();
  core.Prefs->WriteString("FrontEnd.Language", "English");
  core.LoadLanguage();
  const std::string file = testsupport::HostPath(TAG_FIXTURES_DIR "/id3v1.mp3");
  const TPlayerServices services = core.PlayerServices();
  ASSERT_TRUE(services.GatherMediaInfo);
  // Made ready here, gathered on another thread, as the player does.
  const TPlayerServices::TMediaInfoGathering gather = services.GatherMediaInfo(file, false);
  std::unique_ptr<IPlayerMediaInfo> played;
  // Joined at once: the test needs a different thread, not work at the same time, so the result
  // can be read without a lock.
  std::thread([&] { played = gather(); }).join();
  ASSERT_TRUE(played);
  EXPECT_EQ(played->GetFormat(), "MP3");
  EXPECT_EQ(played->GetCodecsText(), "0055 (MPEG-1 Layer 3)");
  const std::string format = played->ReplaceOSDTags("{AudioFormat}");
  // The later language check replaces " Hz," by " Hertz,". If the format did not contain it, that
  // check would compare two equal texts and prove nothing.
  EXPECT_NE(format.find(" Hz, "), std::string::npos) << format;

  // What the gathering reads of the program is copied when it is made: run
  // after the program's texts are gone (at its end), it touches neither them
  // nor the preferences, and answers with the texts it was made with.
  const TPlayerServices::TMediaInfoGathering late = services.GatherMediaInfo(file, false);
  // Moved out instead of destroyed, so that they can be put back. While the thread runs, the
  // core's own pointers are null, and a gathering that still used them would fail.
  std::unique_ptr<TLanguageManager> texts = std::move(core.LanguageManager);
  std::unique_ptr<TXMLPrefs> prefs = std::move(core.Prefs);
  std::unique_ptr<IPlayerMediaInfo> gatheredLate;
  std::thread([&] { gatheredLate = late(); }).join();
  // Put back before the assertion, because a failing ASSERT leaves the test at once.
  core.LanguageManager = std::move(texts);
  core.Prefs = std::move(prefs);
  ASSERT_TRUE(gatheredLate);
  EXPECT_EQ(gatheredLate->ReplaceOSDTags("{AudioFormat}"), format);

  // The texts made later on the program's thread read the program as it is
  // then: files added to the list and another language show at once.
  core.PlayList = std::make_unique<TPlayList>();
  core.PlayList->AddFile(file);
  // The index counts from 0 but {CURRENT} counts from 1: index 0 with one file gives "1/1", and
  // with two more files added below "1/3".
  core.PlayList->SetCurrentIndex(0);
  const TPlayerServices::TMediaInfoGathering playing = services.GatherMediaInfo(file, false);
  std::unique_ptr<IPlayerMediaInfo> shown;
  std::thread([&] { shown = playing(); }).join();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->ReplaceOSDTags("{CURRENT}/{COUNT} {AudioFormat}"), "1/1 " + format);
  core.PlayList->AddFile(testsupport::HostPath(TAG_FIXTURES_DIR "/info.avi"));
  core.PlayList->AddFile(testsupport::HostPath(TAG_FIXTURES_DIR "/id3v23.mp3"));
  const std::string langs = core.GetExeDir() + "Langs";
  classlib::CreateDir(langs);
  // A file is enough to make a new language. This one changes a single word, so any other
  // difference in the OSD line would be an error.
  WriteFile(langs + "\\OsdWords.txt", "Language.CodePage=1252\r\nInfo.Hz=Hertz\r\n");
  core.Prefs->WriteString("FrontEnd.Language", "OsdWords");
  core.LoadLanguage();
  EXPECT_EQ(shown->ReplaceOSDTags("{CURRENT}/{COUNT} {AudioFormat}"),
            "1/3 " + classlib::StringReplaceAll(format, " Hz,", " Hertz,"));
  core.Prefs->WriteString("FrontEnd.Language", "English");
  core.LoadLanguage();
  std::remove((langs + "\\OsdWords.txt").c_str());
  RemoveDirectoryA(langs.c_str());
  // The list now holds three files; a fresh one with a single file is made next, so that the count
  // is 1 again.
  core.PlayList.reset();

  core.PlayList = std::make_unique<TPlayList>();
  core.PlayList->AddFile(file);
  core.PlayList->SetCurrentIndex(0);
  TMediaInfo info(file, core.MediaInfoServices());
  // Direct use without the two-stage gathering: the object is empty until this call has read the
  // file, so the texts are asked for only afterwards.
  info.RetreiveInfo();
  EXPECT_EQ(info.ReplaceOSDTags("{ARTIST} - {TITLE} {CURRENT}/{COUNT}"), "Some Artist - Short Title 1/1");
  EXPECT_EQ(info.ReplaceTAGs("%FullPath%"), file);
  // "Location: " has 10 characters, and with the first 12 of the path that makes the 22 compared.
  EXPECT_EQ(info.GetInfoText().substr(0, 22), "Location: " + file.substr(0, 12));
  core.PlayList.reset();

  // An AVI through the program's AVI parser: its streams and INFO texts.
  TMediaInfo avi(testsupport::HostPath(TAG_FIXTURES_DIR "/info.avi"), core.MediaInfoServices());
  avi.RetreiveInfo();
  EXPECT_EQ(avi.Info.FileFormat, "AVI");
  ASSERT_EQ(avi.Info.Video.size(), 1u);
  EXPECT_EQ(avi.Info.Video[0].Width, 16);
  EXPECT_EQ(avi.Info.Video[0].FrameRate, 10);
  ASSERT_EQ(avi.Info.Audio.size(), 1u);
  EXPECT_EQ(avi.Info.Audio[0].FormatTag, 1);
  EXPECT_EQ(avi.Info.Title, "Avi Title");
  EXPECT_EQ(avi.Info.Artist, "Avi Artist");
}

TEST_F(TCoreFixture, MacrosVolumeAndFolders) {
  Start();
  // Macro names are case-sensitive, so {time} stays as it is. With no main window, position and
  // duration are zero and {TITLE} gives the program's name.
  EXPECT_EQ(core.ExpandMacros("{POS} / {DUR} {time} {TITLE}"), "0:00:00 / 0:00:00 {time} Tarvel");
  EXPECT_EQ(core.ExpandMacros("[{VERSION}]"), "[Tarvel 4.4 (build 1076)]");
  // regex_match has to match the whole text, so nothing may stand around the time. Either a colon
  // or a blank is accepted between hours and minutes.
  EXPECT_TRUE(std::regex_match(core.ExpandMacros("{TIME}"), std::regex(R"(\d\d[: ]\d\d)")));
  EXPECT_EQ(core.GetVolume(), 0);
  core.SetVolume(70); // no main window: nothing happens
  TWindowRecorder window;
  window.caption = "movie.avi";
  window.volume = 40;
  // From here on the title and volume come from the window. The pointer refers to a local object
  // and is cleared again before that object goes.
  frMain = &window;
  EXPECT_EQ(core.ExpandMacros("[{TITLE}]"), "[movie.avi]");
  EXPECT_EQ(core.GetVolume(), 40);
  core.SetVolume(70);
  EXPECT_EQ(window.volume, 70);
  frMain = nullptr;

  EXPECT_EQ(core.GetVersionText(), "4.4");
  EXPECT_EQ(core.GetUserDataDir(), core.GetExeDir());
  core.Prefs->WriteBool("App.IsMultiUser", true);
  EXPECT_EQ(core.GetUserDataDir(), where.UserDir); // "App.UserPrefs" 1: personal
  core.Prefs->WriteInteger("App.UserPrefs", 0);
  EXPECT_EQ(core.GetUserDataDir(), where.CommonDir);
  EXPECT_TRUE(classlib::DirectoryExists(where.CommonDir));
}

TEST_F(TCoreFixture, MultiUserCopiesThroughTheCore) {
  Start();
  core.Prefs->WriteBool("App.IsMultiUser", true);
  // With multi-user on, 0 selects the preferences common to all users; the save still writes all
  // three copies.
  core.Prefs->WriteInteger("App.UserPrefs", 0);
  core.Prefs->WriteInteger("Sound.Volume", 12);
  // Drops the tree as well, so the second Start has to read from disk and cannot find the old
  // values in memory.
  core.SavePrefsFile(true);
  for (const std::string& file : {where.ProgramFile, where.UserFile(), where.CommonFile()}) {
    EXPECT_TRUE(classlib::FileExists(file)) << file;
  }
  // Common preferences: the all-users copy is the one that counts.
  const std::string common = ReadFile(where.CommonFile());
  // Only this copy gets 13 while the other two keep 12, so the value read afterwards tells which
  // file was used.
  WriteFile(where.CommonFile(), classlib::StringReplaceAll(common, "Volume=\"12\"", "Volume=\"13\""));
  Start();
  EXPECT_EQ(core.Prefs->ReadInteger("Sound.Volume"), 13);
  // TearDown removes only the program's file; these two would otherwise be found by later tests.
  std::remove(where.UserFile().c_str());
  std::remove(where.CommonFile().c_str());
}

TEST_F(TCoreFixture, LogResultWritesFailuresOnly) {
  TTempDir dir("core_log");
  WriteFile(dir / "KZ.log", "");
  OpenLogSessionIn(dir.Path());
  LogResult(E_FAIL, "Graph.Render");
  // S_FALSE is not zero, yet it is a success code: only negative results count as failures, so a
  // test against S_OK would wrongly log this one.
  LogResult(S_FALSE, "not a failure");
  // Closed before reading, so that the log is complete on disk.
  CloseLogSession();
  const std::string log = ReadFile(dir / "KZ.log");
  EXPECT_NE(log.find("!E:80004005 (Graph.Render)"), std::string::npos);
  EXPECT_EQ(log.find("not a failure"), std::string::npos);
}

TEST_F(TCoreFixture, AlertShowsTheTextModally) {
  AlertAndClose(core, "Help file is not available");
  EXPECT_EQ(alertSeen.text, "Help file is not available");
  // The alert is sized around its text: 80 wider and 120 higher than the label. A label of 200 by
  // 20 would give a window of 280 by 140.
  EXPECT_EQ(alertSeen.window.right - alertSeen.window.left, alertSeen.label.right - alertSeen.label.left + 80);
  EXPECT_EQ(alertSeen.window.bottom - alertSeen.window.top, alertSeen.label.bottom - alertSeen.label.top + 120);
  EXPECT_FALSE(alertSeen.topmost);
  EXPECT_EQ(classlib::Application.ComponentCount(), 0u); // freed afterwards

  // While the main window stays on top, the alert is above all windows; the
  // configuration dialog, when open, lends it its place.
  TWindowRecorder window;
  window.onTop = true;
  frMain = &window;
  AlertAndClose(core, "Two\r\nlines");
  EXPECT_TRUE(alertSeen.topmost);
  EXPECT_EQ(alertSeen.text, "Two\r\nlines");
  TConfigStub config;
  frConfig = &config;
  AlertAndClose(core, "lent");
  EXPECT_EQ(alertSeen.text, "lent");
  // An assertion that ends the test, since the lines below index both entries. The first call
  // lends the place before the alert shows, the second takes it back for the same window.
  ASSERT_EQ(config.calls.size(), 2u);
  EXPECT_TRUE(config.calls[0].second);
  EXPECT_FALSE(config.calls[1].second);
  EXPECT_EQ(config.calls[0].first, config.calls[1].first);
  frConfig = nullptr;
  frMain = nullptr;
}

TEST_F(TCoreFixture, FontsInThePreferences) {
  Start();
  classlib::TFont font;
  core.FontHelper->LoadFont(font, "Playlist.Font");
  EXPECT_EQ(font.Name, "Arial");
  EXPECT_EQ(font.Size(), 11);
  EXPECT_EQ(font.Charset, 204);
  EXPECT_EQ(font.Color, 16776960);
  EXPECT_EQ(font.Style, 0);
  font.Style = classlib::fsBold | classlib::fsItalic;
  font.Name = "Tahoma";
  core.FontHelper->SaveFont(font, "OSD.Info.Font");
  EXPECT_EQ(core.Prefs->ReadString("OSD.Info.Font.Bold"), "1");
  EXPECT_EQ(core.Prefs->ReadString("OSD.Info.Font.Name"), "Tahoma");
  classlib::TFont copy;
  // The source is bold and italic, but the copy is only bold: AssignFont does not carry the italic
  // style over.
  core.FontHelper->AssignFont(font, copy);
  EXPECT_EQ(copy.Style, classlib::fsBold);
  EXPECT_EQ(copy.Name, "Tahoma");
  EXPECT_EQ(copy.Size(), 11);
}

// The subtitle and OSD fonts name their family by a key of their own.
TEST_F(TCoreFixture, FontKeysWithTheirOwnFamilyKey) {
  Start();
  classlib::TFont font;
  font.Name = "Verdana";
  font.SetSize(14);
  font.Charset = 1;
  font.Color = 255;
  font.Style = classlib::fsBold;
  // The family goes to "Subtitles.Font", while size, charset, colour and bold stand directly under
  // "Subtitles". SaveFont instead writes the family under ".Name", as in "OSD.Info.Font.Name".
  WriteFontKeys(*core.Prefs, "Subtitles", "Font", font);
  for (const auto& [key, value] : {std::pair{"Subtitles.Font", "Verdana"}, {"Subtitles.Size", "14"},
                                   {"Subtitles.Charset", "1"}, {"Subtitles.Color", "255"}, {"Subtitles.Bold", "1"}})
    EXPECT_EQ(core.Prefs->ReadString(key), value) << key;
  // Reading with the same two names must give back an equal font, so the writing and reading sides
  // have to agree on every key.
  EXPECT_EQ(ReadFontKeys(*core.Prefs, "Subtitles", "Font"), font);
}
