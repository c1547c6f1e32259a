// Runs the real KZ.exe with preferences files it cannot use as they are:
// held open by another program, cut off, nested absurdly deep.
#include "KZProcess.h"
#include "ParseXML.h"
#include "PrefsCheck.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <utility>

using testsupport::ReadFile;

namespace {
using namespace kzrun;

// The texts of a dialog's static controls, one after another.
std::string DialogText(HWND dialog) {
  std::string text;
  // Each search starts after the control found last and ends when FindWindowExA returns null. A
  // dialog without static controls gives an empty text.
  for (HWND c = FindWindowExA(dialog, nullptr, "Static", nullptr); c; c = FindWindowExA(dialog, c, "Static", nullptr)) {
    // Holds 1023 characters and the closing zero; a longer text is cut short.
    char part[1024] = {};
    GetWindowTextA(c, part, sizeof part);
    text += part;
  }
  return text;
}

std::string Defaults() { return ReadFile(testsupport::SourceDir() + "\\resources\\InitPrefs.xml"); }
} // namespace

TEST(KZRunPrefs, AFileHeldByAnotherProgramIsNeitherReadNorWritten) {
  // The build is the program's own, and the volume of 13 differs from the default of 85, so a file
  // written over with defaults could not go unnoticed.
  const std::string mine =
      "<?xml version=\"1.0\"?>\r\n<APP name=\"Tarvel\" version=\"4.4\" build=\"1076\"><Sound Volume=\"13\"/></APP>\r\n";
  TInstallation kz("kz_held", true, mine);
  const std::string file = kz.dir / "KZ.xml";
  // Another program holds it open without sharing.
  HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileA reports failure with INVALID_HANDLE_VALUE, not null. Without this handle the
  // player could read the file and the test would check nothing.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  TProcess process(kz.Exe(), "", kz.dir.Path());
  ASSERT_TRUE(process.Started());

  // One message box, before the main window exists.
  HWND box = process.WaitForWindow("#32770");
  // "#32770" is the window class of system dialogs, message boxes included.
  ASSERT_NE(box, nullptr) << kz.Log();
  const std::string text = DialogText(box);
  EXPECT_NE(text.find(file), std::string::npos) << text;
  EXPECT_NE(text.find("cannot be opened"), std::string::npos) << text;
  EXPECT_FALSE(kz.Logged("+TCore.ShowGUI"));
  HWND ok = FindWindowExA(box, nullptr, "Button", nullptr);
  ASSERT_NE(ok, nullptr);
  SendMessageA(ok, BM_CLICK, 0, 0);

  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
  // The other program lets go before the player ends: the file is still
  // not written over with the defaults.
  CloseHandle(held);
  // Posted, not sent, so the test does not wait inside the player's closing; Wait then takes the
  // exit code.
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
  EXPECT_EQ(ReadFile(file), mine);
  // The failed read leads to the defaults in memory, and the core remembers it until the end,
  // where the save is skipped.
  ExpectInOrder(kz.Messages(), {"+Core.Create", "!TCore.LoadPrefsFile: cannot read " + file + " (", "+TCore.InitPrefs",
                                "-Core.Create", "=== Application is responsible", "+Core.Destroy",
                                "!TCore.SavePrefsFile: not saved, " + file + " could not be read", "-Core.Destroy",
                                "= Session End ="});
}

TEST(KZRunPrefs, ADamagedFileHealsFromTheDefaults) {
  const TXMLTree defaults = ParseXML(Defaults());
  ASSERT_TRUE(defaults.Root);
  // The user's own values come early in the file, before the cut.
  std::string changed = Defaults();
  // Changes the first occurrence only. If a default no longer stood in the file, find would give
  // npos and replace would throw, so the test cannot go on with unchanged values.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"SpeedPlayRate=\"13\"", "SpeedPlayRate=\"20\""},
                                 {"Volume=\"85\"", "Volume=\"40\""}})
    changed.replace(changed.find(from), from.size(), to);
  std::string deep;
  // Over a million bytes of opening tags, none of them closed, far beyond the limit of 256 levels.
  for (int i = 0; i < 375000; ++i) deep += "<a>";
  struct Case {
    const char* what;
    std::string file;
    bool kept; // the user's values survive
    const char* logged;
  };
  // Half a file is mended: what was read before the cut counts, and defaults fill in the rest. The
  // deep file also holds the user's values before its nesting, but it is refused as a whole, so
  // the volume goes back from 40 to 85.
  for (const Case& c : {Case{"cut off in the middle", changed.substr(0, changed.size() / 2), true, nullptr},
                        Case{"375,000 levels deep", changed.substr(0, changed.find("<Mouse")) + deep, false,
                             " nests elements deeper than 256 levels; the defaults are used"}}) {
    TInstallation kz("kz_damaged", true, c.file);
    TProcess process(kz.Exe(), "", kz.dir.Path());
    HWND main = process.WaitForMainWindow();
    ASSERT_NE(main, nullptr) << c.what;
    ASSERT_TRUE(kz.WaitForLog("=== Application is responsible")) << c.what;
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(process.Wait(), 0) << c.what;

    const TXMLTree saved = ParseXML(ReadFile(kz.dir / "KZ.xml"));
    ASSERT_TRUE(saved.Root) << c.what;
    // An empty list means that nothing the defaults contain is absent from the saved file.
    EXPECT_EQ(prefscheck::Missing(*saved.Root, *defaults.Root), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(saved.GetValue("Video\\SpeedPlayRate"), c.kept ? "20" : "13") << c.what;
    EXPECT_EQ(saved.GetValue("Sound\\Volume"), c.kept ? "40" : "85") << c.what;
    EXPECT_EQ(saved.Root->FindChild("FileTypes")->ChildCount(), 63u) << c.what;
    EXPECT_EQ(saved.Root->FindChild("GlobalKeys")->ChildCount(), 12u) << c.what;
    const std::vector<std::string> log = kz.Messages();
    const auto problem = std::find_if(log.begin(), log.end(), [](const std::string& m) {
      return m.rfind("!TCore.LoadPrefsFile: ", 0) == 0;
    });
    // A null text stands for a file that is accepted silently: then no load problem at all may be
    // in the log.
    if (c.logged) {
      ASSERT_NE(problem, log.end()) << c.what;
      EXPECT_EQ(*problem, "!TCore.LoadPrefsFile: " + (kz.dir / "KZ.xml") + c.logged) << c.what;
    } else {
      EXPECT_EQ(problem, log.end()) << c.what;
    }
    EXPECT_EQ(kz.Logged("+TCore.InitPrefs"), !c.kept) << c.what; // the defaults replace a refused file
  }
}
