// The configuration dialog of the real KZ.exe under real clicks and keys:
// pages made on selection and saved on OK, Cancel keeping the preferences,
// the key table, replay and restart requests, the top-most band, hostile
// preferences, the OSD field menu, the screen-mode menu and the playlist
// preview of a skin package.
#include "Bmp24.h"
#include "ConfigRun.h"
#include "KZProcess.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

using namespace kzrun;

namespace {

std::string Media(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

// Keys compare without regard to case, as the program's do.
struct TNoCase {
  // Two spellings that differ only in case are one entry, so when the file holds both, the value
  // read later replaces the earlier one.
  bool operator()(const std::string& a, const std::string& b) const { return classlib::CompareText(a, b) < 0; }
};
using TPrefsMap = std::map<std::string, std::string, TNoCase>;

// The preferences file as dotted keys ("OSD.Info.Pos") and their raw texts.
TPrefsMap ReadPrefs(const TInstallation& kz) {
  // A plain scan for tags, not an XML parser. A stack of the open elements supplies the key's
  // prefix: inside <APP><OSD><Info Pos="9"> it holds APP, OSD, Info, and the entry becomes
  // "OSD.Info.Pos" with the text 9. The scan relies on attributes in double quotes and on ">"
  // being escaped inside values, since the first ">" ends a tag.
  TPrefsMap keys;
  const std::string xml = testsupport::ReadFile(kz.dir / "KZ.xml");
  std::vector<std::string> path;
  std::size_t at = 0;
  while ((at = xml.find('<', at)) != std::string::npos) {
    const std::size_t end = xml.find('>', at);
    // A tag without its ">" ends the scan; the keys gathered so far are still returned.
    if (end == std::string::npos) break;
    std::string tag = xml.substr(at + 1, end - at - 1);
    at = end + 1;
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    // A closing tag drops the innermost element without comparing names, so the prefixes are right
    // only for properly nested input.
    if (tag[0] == '/') {
      if (!path.empty()) path.pop_back();
      continue;
    }
    // A self-closed element is pushed like any other, so that its attributes get their full
    // prefix, and popped again after they are read, because no closing tag will follow.
    const bool closed = tag.back() == '/';
    if (closed) tag.pop_back();
    // Without attributes this is npos: the whole tag is then the name, and the attribute loop
    // below is not entered.
    const std::size_t space = tag.find_first_of(" \t\r\n");
    path.push_back(tag.substr(0, space));
    std::string prefix;
    // Starts at 1 to leave out the root: a path of APP, Video gives "Video.", not "APP.Video.".
    for (std::size_t i = 1; i < path.size(); ++i) prefix += path[i] + ".";
    for (std::size_t p = space; p != std::string::npos && p < tag.size();) {
      const std::size_t eq = tag.find('=', p);
      if (eq == std::string::npos) break;
      const std::string name = classlib::Trim(tag.substr(p, eq - p));
      const std::size_t open = tag.find('"', eq);
      const std::size_t close = tag.find('"', open + 1);
      // The text is kept undecoded: "&amp;" stays five characters. The tests can therefore compare
      // a value with the markup they wrote into the file.
      keys[prefix + name] = tag.substr(open + 1, close - open - 1);
      p = close + 1;
    }
    if (closed) path.pop_back();
  }
  return keys;
}

bool Checked(HWND box) { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The rectangle of a tab of another process's tab control, asked for
// through a buffer in that process.
RECT TabRect(HWND tabs, int index) {
  // The rectangle is in the tab control's client coordinates. It stays all zero when a step fails,
  // which a caller detects by right not being greater than left.
  RECT r{};
  DWORD pid = 0;
  GetWindowThreadProcessId(tabs, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return r;
  if (void* remote = VirtualAllocEx(process, nullptr, sizeof r, MEM_COMMIT, PAGE_READWRITE)) {
    // Windows does not carry the structure of this message across processes: the control writes
    // through the pointer as an address of its own process. The result has to be fetched from
    // there afterwards, and is fetched only if the control accepted the index.
    if (SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(remote)))
      ReadProcessMemory(process, remote, &r, sizeof r, nullptr);
    // MEM_RELEASE demands a size of 0 and frees the whole allocation.
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return r;
}

// The position is the category's index in the tree and also the value of Config.ActivePage: 5 is
// the sound page, 7 the OSD page.
const char* const PageClasses[] = {"TCPInterface", "TCPMouse", "TCPPlayList", "TCPEvents", "TCPVideo",
                                   "TCPSound",     "TCPSystem", "TCPOSD"};
} // namespace

// A stored language or device that the lists lack gives way on OK to the
// first item the page shows; a stored skin the list cannot show (a ".KSZ"
// package, a ZIP skin) stays until the user picks another.
TEST(ConfigRun, ListsShowTheirFirstItemForAChoiceTheyLackButAnUnlistedSkinStays) {
  // ActivePage 5 makes the sound page as the dialog opens, and selecting category 0 makes the
  // interface page. Both must exist before OK, as a page that was not made leaves its stored
  // values alone.
  TConfigRun run("config_unlisted",
                 "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"german\" Skin=\"Night.ksz\"/>"
                 "<Video VideoRenderer=\"1\"/><Sound OutDevice=\"Gone Device\"/><Config ActivePage=\"5\"/></APP>\r\n",
                 "", [](const TInstallation& kz) {
                   // This runs before the program starts, so the language file is already in
                   // place. Its name differs from the stored "german" in case alone, and that must
                   // not count as a match.
                   std::filesystem::create_directories(std::filesystem::path(kz.dir / "Langs"));
                   testsupport::WriteFile(kz.dir / "Langs\\German.txt", "Config=Einstellungen\r\n");
                 });
  ASSERT_NE(run.main, nullptr);
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  run.SelectCategory(dialog, 0);
  ASSERT_TRUE(run.Close(dialog, "OK"));
  TPrefsMap saved = ReadPrefs(run.kz);
  EXPECT_EQ(saved["FrontEnd.Language"], "Russian") << "German.txt does not match german";
  EXPECT_EQ(saved["Sound.OutDevice"], "Default DirectSound Device");
  EXPECT_EQ(saved["FrontEnd.Skin"], "Night.ksz");
}

TEST(ConfigRun, OnlyTheShownPagesAreMadeAndSavedFromHostilePreferences) {
  // One value below the range of categories, one above it and one that is no number.
  for (const char* active : {"-3", "99", "x"}) {
    SCOPED_TRACE(active);
    // The three runs get names of their own: config_active_neg, config_active_99 and
    // config_active_x.
    TConfigRun bad(std::string("config_active_") + (active[0] == '-' ? "neg" : active),
                   ConfigPrefsWith(std::string("<Config ActivePage=\"") + active + "\"/>"));
    HWND d = bad.OpenDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(Child(d, "TCPInterface"), nullptr) << "the first category instead";
    // One window found for "TCP" means that no page besides the one shown has been made.
    EXPECT_EQ(Descendants(d, "TCP").size(), 1u);
  }

  // Four of the 10000 letters give way to 19 characters of escaped markup, so the template is
  // 10015 characters long. It contains no bare quote or ">", on which ReadPrefs would cut the
  // value short.
  const std::string longTemplate = std::string(10000, 'a').replace(100, 4, "&amp;&lt;&gt;&quot;");
  TConfigRun run("config_hostile", ConfigPrefsWith("<Config ActivePage=\"7\"/><Mouse Wheel=\"9\"/>"
                                       "<PlayList SelectionColor=\"zzz\"/><OSD InfoStr=\"" + longTemplate +
                                       "\"><Info Pos=\"9\"><Font Size=\"5000\"/></Info></OSD>"
                                       "<Subtitles Size=\"0\"/>"));
  ASSERT_NE(run.main, nullptr);
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Descendants(dialog, "TCP").size(), 1u);
  EXPECT_NE(Child(dialog, "TCPOSD"), nullptr) << "Config.ActivePage 7 makes the OSD page";
  // Only the OSD page exists at this OK. The odd mouse and playlist values must pass through
  // untouched, while OSD.Info.Pos, which the page does show, is corrected.
  ASSERT_TRUE(run.Close(dialog, "OK"));

  TPrefsMap saved = ReadPrefs(run.kz);
  EXPECT_EQ(saved["Mouse.Wheel"], "9") << "the mouse page was never made";
  EXPECT_EQ(saved["PlayList.SelectionColor"], "zzz");
  EXPECT_EQ(saved["OSD.Info.Pos"], "0") << "a position outside the buttons is written as 0";
  EXPECT_EQ(saved["OSD.InfoStr"], longTemplate) << "the template survives with its markup";
  EXPECT_EQ(saved["Subtitles.Size"], "0");

  // The mouse and playlist pages normalise what they cannot show.
  dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  // Selecting a category is what makes its page, so this OK covers the mouse and playlist values
  // too. Category 2 comes last because OK stores the category shown, which the last check expects
  // to be 2.
  run.SelectCategory(dialog, 1);
  run.SelectCategory(dialog, 2);
  EXPECT_NE(Child(dialog, "TCPMouse"), nullptr);
  ASSERT_TRUE(run.Close(dialog, "OK"));
  saved = ReadPrefs(run.kz);
  EXPECT_EQ(saved["Mouse.Wheel"], "-1");
  EXPECT_EQ(saved["PlayList.SelectionColor"], "clBlack") << "not a number: black";
  EXPECT_EQ(saved["Config.ActivePage"], "2");
}

// The OSD page writes both fonts back under the keys it read them from.
TEST(ConfigRun, TheOSDPageKeepsBothFontsUnderTheirKeys) {
  // ActivePage 7 makes the OSD page at opening, so no click is needed. Nothing is edited either:
  // whatever differs after OK was changed by the page's own reading and writing.
  TConfigRun run("config_fonts", ConfigPrefsWith("<Config ActivePage=\"7\"/><OSD><Info><Font Family=\"Tahoma\" Size=\"16\" "
                                                 "Charset=\"204\" Color=\"65280\" Bold=\"1\"/></Info></OSD>"
                                                 "<Subtitles Font=\"Arial\" Size=\"20\" Charset=\"1\" Color=\"255\" Bold=\"0\"/>"));
  ASSERT_NE(run.main, nullptr);
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(Child(dialog, "TCPOSD"), nullptr);
  ASSERT_TRUE(run.Close(dialog, "OK"));
  TPrefsMap saved = ReadPrefs(run.kz);
  // The two fonts are stored in different shapes. The OSD font is an element of its own with a
  // Family attribute, while the subtitle font's name is the Font attribute of Subtitles, next to
  // its size and colour.
  const std::pair<const char*, const char*> expected[] = {
      {"OSD.Info.Font.Family", "Tahoma"}, {"OSD.Info.Font.Size", "16"}, {"OSD.Info.Font.Charset", "204"},
      {"OSD.Info.Font.Color", "65280"},   {"OSD.Info.Font.Bold", "1"},  {"Subtitles.Font", "Arial"},
      {"Subtitles.Size", "20"},           {"Subtitles.Charset", "1"},   {"Subtitles.Color", "255"},
      {"Subtitles.Bold", "0"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(saved[key], value) << key;
}

TEST(ConfigRun, PagesFitTheirAreaAndCancelKeepsThePreferences) {
  TConfigRun run("config_cancel", ConfigPrefsWith("<Config ActivePage=\"0\"/>"));
  ASSERT_NE(run.main, nullptr);
  // The files are created while the program already runs, so the lists must be filled from the
  // disk when the page is made. Names are enough for that, hence the dummy content. Glass counts
  // as a skin through its interface.xml; Empty, without one, and Pack.ksz must not be listed.
  for (const char* file : {"Skins/Blue.bmp", "Skins/Night.kzs", "Skins/Pack.ksz", "Skins/Glass/interface.xml",
                           "Skins/Empty/readme.txt", "Langs/Deutsch.txt"}) {
    std::filesystem::create_directories(std::filesystem::path(run.kz.dir / file).parent_path());
    testsupport::WriteFile(run.kz.dir / file, "x");
  }
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  const std::vector<HWND> lists = Descendants(dialog, "ListBox");
  ASSERT_EQ(lists.size(), 2u);
  std::vector<std::vector<std::string>> items{ListItems(lists[0]), ListItems(lists[1])};
  // Sorting by length tells the lists apart without relying on the order of the windows: three
  // languages come first, then five skins.
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  EXPECT_EQ(items[0], (std::vector<std::string>{"Russian", "English", "Deutsch"}));
  EXPECT_EQ(items[1], (std::vector<std::string>{" <GI> ", " <XP.Blue> ", "Blue", "Glass", "Night.kzs"}));
  // This OK lets the program write the preferences in its own form first, so that the snapshot can
  // be compared as a whole with later saves.
  ASSERT_TRUE(run.Close(dialog, "OK"));
  const TPrefsMap before = ReadPrefs(run.kz);

  dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND area = nullptr;
  // IsChild accepts indirect children as well, so several nested panels may match; the last one
  // found is kept.
  for (HWND panel : Descendants(dialog, "TPanel"))
    if (IsChild(panel, Child(dialog, "TCPInterface"))) area = panel;
  ASSERT_NE(area, nullptr);
  RECT areaRect{};
  GetWindowRect(area, &areaRect);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(PageClasses[i]);
    run.SelectCategory(dialog, i);
    HWND page = nullptr;
    // The page is looked up anew on each try, because it may not exist yet at the first one.
    ASSERT_TRUE(WaitFor([&] { return (page = Child(dialog, PageClasses[i])) && IsWindowVisible(page); }));
    for (HWND control : Descendants(page, "")) {
      RECT r{};
      GetWindowRect(control, &r);
      char cls[64] = {};
      GetClassNameA(control, cls, sizeof cls);
      // Hidden controls are passed over, as is ComboLBox, the list part of a combo box, which is
      // not held to the area.
      if (!IsWindowVisible(control) || std::string(cls) == "ComboLBox") continue;
      EXPECT_TRUE(r.left >= areaRect.left && r.top >= areaRect.top && r.right <= areaRect.right && r.bottom <= areaRect.bottom)
          << cls << " at " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
  }
  // Edits on three pages.
  run.SelectCategory(dialog, 0);
  HWND multi = Child(dialog, "Button", "Allow multiple instances");
  // The state is read first and later compared with, so the test does not depend on the option's
  // default.
  const bool multiBefore = Checked(multi);
  ClickBox(multi);
  EXPECT_NE(Checked(multi), multiBefore);
  run.SelectCategory(dialog, 3);
  ClickBox(Child(dialog, "Button", "Switch to fullscreen"));
  run.SelectCategory(dialog, 6);
  ClickBox(Child(dialog, "Button", "Check new stable version"));
  run.SelectCategory(dialog, 0);
  // This is the edit made before pages 3 and 6 were shown; switching pages must neither save nor
  // lose it.
  EXPECT_NE(Checked(Child(dialog, "Button", "Allow multiple instances")), multiBefore) << "a page keeps what the user left";
  ASSERT_TRUE(run.Close(dialog, "Cancel"));
  EXPECT_EQ(ReadPrefs(run.kz), before) << "Cancel writes nothing";

  // Pages made anew read the preferences the cancelled edits never reached.
  dialog = run.OpenDialog();
  // The interface page comes last so that OK stores ActivePage 0 again, as in the snapshot.
  // Another order would make the maps differ in that key.
  for (int i : {3, 6, 0}) run.SelectCategory(dialog, i);
  ASSERT_TRUE(run.Close(dialog, "OK"));
  TPrefsMap after = ReadPrefs(run.kz);
  EXPECT_EQ(after, before);
}

TEST(ConfigRun, KeyTableTakesKeysAndDefaultThenCancelRestores) {
  // Category 9 is the page with the key table; it is opened through the preferences, without a
  // click in the tree.
  TConfigRun run("config_keys", ConfigPrefsWith("<Config ActivePage=\"9\"/>"));
  ASSERT_NE(run.main, nullptr);
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND grid = Child(dialog, "TStringGrid");
  ASSERT_NE(grid, nullptr);
  // Rows are 16 pixels and a line: "Open file" is row 2, "Open folder" row 3.
  ClickAt(grid, 190, 2 * 17 + 8);
  Keys({VK_CONTROL, 'O'});
  // Row 2 is still selected here, so a lone Ctrl that counted as a key would replace the Ctrl+O
  // just entered.
  Keys({VK_CONTROL});
  // With 17 pixels to a row, row 3 covers y from 51 to 67, and 3 * 17 + 8 = 59 lies in its middle.
  ClickAt(grid, 190, 3 * 17 + 8);
  Keys({VK_ESCAPE});
  EXPECT_TRUE(IsWindowVisible(dialog)) << "Esc is captured for the key table";
  // Goes into the same row as the Esc before it. Tab must be taken as a key too, instead of moving
  // the focus, and it is what c051 holds in the end.
  Keys({VK_TAB});
  ClickAt(grid, 190, 4 * 17 + 8);
  Keys({VK_SPACE});
  ASSERT_TRUE(run.Close(dialog, "OK"));
  TPrefsMap saved = ReadPrefs(run.kz);
  // The key's name is the part before the first "|"; a value without one is compared whole.
  EXPECT_EQ(saved["Command.c050"].substr(0, saved["Command.c050"].find('|')), "Ctrl+O") << "Ctrl alone stores nothing";
  EXPECT_EQ(saved["Command.c051"].substr(0, saved["Command.c051"].find('|')), "Tab");
  EXPECT_EQ(saved["Command.c052"].substr(0, saved["Command.c052"].find('|')), "Space");

  dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  // Default changes the table in the dialog alone. After Cancel, the next dialog has to load the
  // stored keys, and its OK writes them out, where a leftover default for c050 would show.
  Click(Child(dialog, "Button", "Default"));
  ASSERT_TRUE(run.Close(dialog, "Cancel"));
  dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(run.Close(dialog, "OK"));
  EXPECT_EQ(ReadPrefs(run.kz)["Command.c050"], saved["Command.c050"]) << "the table is the stored one again";

  // Elsewhere Esc closes the dialog.
  dialog = run.OpenDialog();
  run.SelectCategory(dialog, 1);
  Keys({VK_ESCAPE});
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
}

TEST(ConfigRun, StayOnTopLeavesTheBandOnSomePages) {
  TConfigRun run("config_topmost", ConfigPrefsWith("<Config ActivePage=\"0\"/>"));
  ASSERT_NE(run.main, nullptr);
  Post(run.main, 204);
  // The command is only posted, so its effect is waited for: the main window must be top-most
  // before the dialog opens.
  ASSERT_TRUE(WaitFor([&] { return (GetWindowLongA(run.main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }));
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  auto topmost = [&] { return (GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  EXPECT_TRUE(WaitFor(topmost));
  run.SelectCategory(dialog, 1);
  EXPECT_TRUE(WaitFor([&] { return !topmost(); })) << "Mouse leaves the band";
  run.SelectCategory(dialog, 0);
  EXPECT_TRUE(WaitFor(topmost)) << "Interface takes it back";
}

TEST(ConfigRun, ReplayAfterTheDialogAndRestartAlertLast) {
  // seek.avi (picture only) shows its position on the OSD at every pause.
  TConfigRun run("config_replay", ConfigPrefsWith("<Config ActivePage=\"4\"/><OSD ShowPositionOnPause=\"1\"/>"),
           "\"" + Media("seek.avi") + "\"");
  ASSERT_NE(run.main, nullptr);
  ASSERT_TRUE(run.kz.WaitForLog("-TPlayer.PlayFile")) << run.kz.Log();
  Sleep(300);
  // Each pause logs one position text, so a second one proves that this command paused. The prefix
  // "0:00:0" fits the positions from 0:00:00 to 0:00:09.
  Post(run.main, 105);
  ASSERT_TRUE(WaitForCount(run.kz, "Core.ShowOSDText(0:00:0", 2)) << "opening pauses once, then 105";
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND renderer = nullptr; // the list of six renderers
  for (HWND combo : Descendants(dialog, "ComboBox"))
    if (SendMessageA(combo, CB_GETCOUNT, 0, 0) == 6) renderer = combo;
  ASSERT_NE(renderer, nullptr);
  // Index 1 is the stored VideoRenderer, so a single Down leads to 2, the value expected in the
  // file at the end.
  ASSERT_EQ(SendMessageA(renderer, CB_GETCURSEL, 0, 0), 1);
  Click(renderer);
  // The keys must wait for the open list.
  ASSERT_TRUE(WaitFor([&] { return SendMessageA(renderer, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
  Keys({VK_DOWN});
  Keys({VK_RETURN});
  ASSERT_TRUE(WaitFor([&] { return SendMessageA(renderer, CB_GETCURSEL, 0, 0) == 2; }));
  run.SelectCategory(dialog, 6);
  ClickBox(Child(dialog, "Button", "Show CPU usage"));
  ASSERT_TRUE(run.Close(dialog, "OK"));
  HWND alert = run.process.WaitForWindow("TfrAlert");
  ASSERT_NE(alert, nullptr);
  // The alert comes last of the expected steps, so once its window is there the log already holds
  // the others.
  const std::vector<std::string> log = run.kz.Messages();
  ExpectInOrder(log, {"TfrConfig.ApplyPages", "+TPlayer.PlayFile", "-TPlayer.PlayFile", "TfrConfig.FormDestroy",
                      "Core.Alert(You have changed one or several options requiring restart of the program."});
  // One call opened the file from the command line, the other is the replay after OK.
  EXPECT_EQ(Count(log, "+TPlayer.PlayFile("), 2) << "replayed once";
  // Paused again near its position once the file is open again.
  const auto replay = std::find_if(log.rbegin(), log.rend(), [](const std::string& m) { return m.starts_with("+TPlayer.PlayFile("); });
  // Both iterators run backwards from the end, so the range holds just the messages logged after
  // the last start of playback. The position texts from before the replay cannot satisfy the
  // check.
  EXPECT_TRUE(std::any_of(log.rbegin(), replay, [](const std::string& m) { return m.starts_with("Core.ShowOSDText(0:00:0"); }));
  EXPECT_EQ(ReadPrefs(run.kz)["Video.VideoRenderer"], "2");
  PostMessageA(alert, WM_KEYDOWN, VK_ESCAPE, 0); // leaves the program running
}

// The template tab's field menu puts its field over the memo's selection.
TEST(ConfigRun, TheFieldMenuPutsItsFieldOverTheSelection) {
  TConfigRun run("config_fields", ConfigPrefsWith("<Config ActivePage=\"7\"/><OSD InfoStr=\"abc\"/>"));
  ASSERT_NE(run.main, nullptr);
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND page = Child(dialog, "TCPOSD");
  ASSERT_NE(page, nullptr);
  HWND tabs = Child(page, "SysTabControl32");
  const RECT tab = TabRect(tabs, 2);
  // An empty rectangle means TabRect failed; the click below would then land in the control's
  // corner instead of on the tab.
  ASSERT_GT(tab.right, tab.left);
  ClickAt(tabs, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  HWND memo = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    // The page has more than one edit control; the memo is the visible one that holds the stored
    // template.
    for (HWND edit : Descendants(page, "Edit"))
      if (IsWindowVisible(edit) && Text(edit) == "abc") memo = edit;
    return memo != nullptr;
  }, 5000)) << "the template tab shows";
  // The right button opens it too, and the menu goes with Esc.
  HWND fill = Child(page, "Button", "<");
  RECT r{};
  GetClientRect(fill, &r);
  POINT centre{r.right / 2, r.bottom / 2};
  ClientToScreen(fill, &centre);
  wininput::SendScreenMove(centre.x, centre.y);
  // The pointer's move has to take effect before the button goes down, or the press could reach
  // another place.
  wininput::SettleDisplayEvents(fill);
  wininput::SendButton(MOUSEEVENTF_RIGHTDOWN);
  wininput::SendButton(MOUSEEVENTF_RIGHTUP);
  // "#32768" is the window class Windows gives to popup menus.
  ASSERT_TRUE(WaitFor([&] { return run.process.TopWindow("#32768") != nullptr; }));
  Keys({VK_ESCAPE});
  ASSERT_TRUE(WaitFor([&] { return run.process.TopWindow("#32768") == nullptr; }));
  // From 0 to -1 selects the whole text, so the field replaces "abc" instead of being inserted
  // beside it.
  SendMessageA(memo, EM_SETSEL, 0, -1);
  Click(fill);
  ASSERT_TRUE(WaitFor([&] { return run.process.TopWindow("#32768") != nullptr; }));
  // General, its second field.
  Keys({VK_DOWN});
  // Right opens the submenu with its first entry marked, and the Down after it moves on to the
  // second, {TITLE}.
  Keys({VK_RIGHT});
  Keys({VK_DOWN});
  Keys({VK_RETURN});
  EXPECT_TRUE(WaitFor([&] { return Text(memo) == "{TITLE}"; })) << Text(memo);
  ASSERT_TRUE(run.Close(dialog, "OK"));
  EXPECT_EQ(ReadPrefs(run.kz)["OSD.InfoStr"], "{TITLE}");
}

// The screen-mode menu lists each mode of the display once, the deepest
// colour first; a chosen mode shows on the button and only OK stores it.
TEST(ConfigRun, TheScreenModeMenuChoosesWhatOnlyOKStores) {
  std::vector<std::array<int, 3>> modes; // bits, width, height: the page's order
  DEVMODEA mode{};
  // EnumDisplaySettings requires the structure's size to be set beforehand.
  mode.dmSize = sizeof mode;
  for (DWORD n = 0; EnumDisplaySettingsA(nullptr, n, &mode); ++n) {
    const std::array<int, 3> m{static_cast<int>(mode.dmBitsPerPel), static_cast<int>(mode.dmPelsWidth),
                               static_cast<int>(mode.dmPelsHeight)};
    // Windows lists a resolution again for each refresh rate, which the three numbers kept here do
    // not tell apart.
    if (std::find(modes.begin(), modes.end(), m) == modes.end()) modes.push_back(m);
  }
  // Sorting through reverse iterators gives descending order, by depth, then width, then height:
  // {32, 1920, 1080} comes before {32, 1280, 1024}, and both before any 16-bit mode.
  std::sort(modes.rbegin(), modes.rend());
  ASSERT_GE(modes.size(), 2u);
  const auto caption = [](const std::array<int, 3>& m) { return classlib::Format("%d x %d, %d Bits", m[1], m[2], m[0]); };

  TConfigRun run("config_modes", "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/>"
                                 "<Video VideoRenderer=\"1\" ChangeResolution=\"1\"><ChangeResolution Width=\"640\" "
                                 "Height=\"480\" Depth=\"16\"/></Video><Config ActivePage=\"4\"/></APP>\r\n");
  ASSERT_NE(run.main, nullptr);
  // Opens the dialog, picks the item after so many Down keys in the menu
  // and answers the button's caption.
  HWND dialog = nullptr;
  // A failed step returns a text in angle brackets, so the caller's comparison reports which step
  // it was. The dialog stays open in the outer variable for the caller to close.
  const auto choose = [&](int downs) -> std::string {
    dialog = run.OpenDialog();
    // The button is found by the stored mode's caption, so this works only while the file still
    // says 640 x 480, 16 Bits. That is why the cancelled choice comes first and the one stored by
    // OK last.
    HWND button = dialog ? Child(dialog, "Button", "640 x 480, 16 Bits") : nullptr;
    if (!button) return "<no button>";
    // Pressed with the pointer parked in the screen's corner: a menu shifted
    // under the pointer would start from the item there, not from the top.
    wininput::SendScreenMove(0, 0);
    wininput::SettleDisplayEvents(button);
    // Posted, not sent: the menu keeps the handler of the click busy until it closes, and a sent
    // message would block the test before it could press a key.
    PostMessageA(button, BM_CLICK, 0, 0);
    if (!WaitFor([&] { return run.process.TopWindow("#32768") != nullptr; })) return "<no menu>";
    // The menu opens with nothing marked, so the first Down marks the first item: one Down chooses
    // modes[0], two choose modes[1].
    for (int i = 0; i < downs; ++i) Keys({VK_DOWN});
    Keys({VK_RETURN});
    WaitFor([&] { return run.process.TopWindow("#32768") == nullptr; });
    return Text(button);
  };
  EXPECT_EQ(choose(2), caption(modes[1]));
  ASSERT_TRUE(run.Close(dialog, "Cancel"));
  TPrefsMap saved = ReadPrefs(run.kz);
  EXPECT_EQ(saved["Video.ChangeResolution.Width"], "640");
  EXPECT_EQ(saved["Video.ChangeResolution.Depth"], "16");

  EXPECT_EQ(choose(1), caption(modes[0]));
  ASSERT_TRUE(run.Close(dialog, "OK"));
  saved = ReadPrefs(run.kz);
  EXPECT_EQ(saved["Video.ChangeResolution.Width"], std::to_string(modes[0][1]));
  EXPECT_EQ(saved["Video.ChangeResolution.Height"], std::to_string(modes[0][2]));
  EXPECT_EQ(saved["Video.ChangeResolution.Depth"], std::to_string(modes[0][0]));
}

// With the skin's colours, a skin package gives the preview's selected row
// the pixel (1, 20) of its picture "CP.bg".
TEST(ConfigRun, APackageGivesThePlaylistPreviewItsSelectionColour) {
  // The area "bg" covers the picture's left 40 columns and top 30 rows. Its rows 20 to 29 have the
  // colour 0xC03010, the rest 0x2060A0. The pixel (1, 20) is in the first row of that band, so
  // reading even one row higher would give the wrong colour.
  const auto package = [](const TInstallation& kz) {
    std::filesystem::create_directories(std::filesystem::path(kz.dir / "Skins\\tall"));
    TBitmap32 picture(60, 40);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) picture.SetPixel(x, y, x < 40 && y >= 20 && y < 30 ? 0xC03010u : 0x2060A0u);
    testsupport::WriteFile(kz.dir / "Skins\\tall\\skin.bmp", bmp24::Bmp24(picture));
    testsupport::WriteFile(kz.dir / "Skins\\tall\\interface.xml",
                           "<SKIN><IMAGE id=\"CP\" file=\"skin.bmp\"><AREA id=\"bg\" pos=\"0,0\" size=\"40,30\"/></IMAGE>"
                           "<CTLDEF id=\"Caption\" type=\"Panel\" size=\"400,21\" bg=\"CP.bg\"/>"
                           "<CTLDEF id=\"CtlPanel\" type=\"Panel\" size=\"400,60\" bg=\"CP.bg\"/>"
                           "<CTLDEF id=\"PListPanel\" type=\"Panel\" size=\"29,46\" bg=\"CP.bg\"/></SKIN>");
  };
  TConfigRun run("config_preview", "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\" Skin=\"tall\"/>"
                                   "<Video VideoRenderer=\"1\"/><PlayList UseSkinColor=\"1\"/><Config ActivePage=\"2\"/>"
                                   "</APP>\r\n", "", package);
  ASSERT_NE(run.main, nullptr);
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND preview = nullptr;
  // The dialog may hold other list boxes; the preview is known by its seven rows.
  for (HWND list : Descendants(dialog, "ListBox"))
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) == 7) preview = list;
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(SendMessageA(preview, LB_GETCURSEL, 0, 0), 2);
  const int h = static_cast<int>(SendMessageA(preview, LB_GETITEMHEIGHT, 0, 0));
  RECT client{};
  GetClientRect(preview, &client);
  // A point 6 pixels in from the right edge, halfway down row 2, the selected one. With rows 16
  // pixels high, y would be 2 * 16 + 8 = 40.
  POINT selected{client.right - 6, 2 * h + h / 2};
  ClientToScreen(preview, &selected);
  // Reads what is really on the screen, so the dialog must be in front and painted; the check
  // below therefore repeats the reading until the colour appears.
  const auto colour = [&] { return wininput::ScreenPixel(selected.x, selected.y); };
  EXPECT_TRUE(WaitFor([&] { return colour() == RGB(0xC0, 0x30, 0x10); })) << std::hex << colour();
}
