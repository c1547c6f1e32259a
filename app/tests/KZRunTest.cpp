// Runs the real KZ.exe from folders of its own: the start-up and shutdown
// order in its debug log, the preferences of a first start, the shown main
// window, the hand-over from a second start, and the command bus.
#include "KZProcess.h"
#include "RunInput.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <vector>

using testsupport::ReadFile;
using testsupport::TTempDir;

namespace {
using namespace kzrun;

// Sends a hand-over text as a second start would.
void HandOver(const std::string& text, ULONG_PTR kind = 0) {
  HWND proxy = FindWindowA("Tarvel", nullptr);
  ASSERT_NE(proxy, nullptr);
  COPYDATASTRUCT data{kind, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
  SendMessageA(proxy, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

struct TChild {
  std::string cls;
  RECT rect; // in the main window's client coordinates
};

std::vector<TChild> Children(HWND main) {
  std::pair<HWND, std::vector<TChild>> walk{main, {}};
  EnumChildWindows(
      main,
      [](HWND wnd, LPARAM param) -> BOOL {
        auto* w = reinterpret_cast<std::pair<HWND, std::vector<TChild>>*>(param);
        if (!IsWindowVisible(wnd)) return TRUE;
        char name[64] = {};
        GetClassNameA(wnd, name, sizeof name);
        RECT r{};
        GetWindowRect(wnd, &r);
        MapWindowPoints(HWND_DESKTOP, w->first, reinterpret_cast<POINT*>(&r), 2);
        w->second.push_back({name, r});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return walk.second;
}

RECT Find(const std::vector<TChild>& children, const std::string& cls) {
  for (const TChild& c : children)
    if (c.cls == cls) return c.rect;
  return {};
}
// The picture buttons of a panel from left to right.
std::vector<HWND> ButtonsOf(HWND panel, const char* cls = "THoverButton") {
  std::vector<std::pair<LONG, HWND>> found;
  for (HWND b = FindWindowExA(panel, nullptr, cls, nullptr); b; b = FindWindowExA(panel, b, cls, nullptr)) {
    RECT r{};
    GetWindowRect(b, &r);
    found.emplace_back(r.left, b);
  }
  std::sort(found.begin(), found.end());
  std::vector<HWND> buttons;
  for (const auto& f : found) buttons.push_back(f.second);
  return buttons;
}

// The text of the hint the process shows; "" while none shows.
std::string ShownHint(DWORD pid) {
  for (HWND hint = FindWindowA("THintWindow", nullptr); hint; hint = FindWindowExA(nullptr, hint, "THintWindow", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(hint, &owner);
    char text[128] = {};
    if (owner == pid && IsWindowVisible(hint) && GetWindowTextA(hint, text, sizeof text) > 0) return text;
  }
  return "";
}

// Rests the mouse on a control of the running player and reads the hint
// that shows; "" when none shows. The hint of a control hovered before
// stays up until the player handles a move elsewhere, so a move over the
// control's window takes it down first.
std::string HintOver(HWND control) {
  DWORD pid = 0;
  GetWindowThreadProcessId(control, &pid);
  PostMessageA(GetAncestor(control, GA_ROOT), WM_MOUSEMOVE, 0, 0);
  WaitFor([&] { return ShownHint(pid).empty(); });
  RECT r{};
  GetWindowRect(control, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageA(control, WM_MOUSEMOVE, 0, MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2));
  std::string text;
  WaitFor([&] { return !(text = ShownHint(pid)).empty(); });
  return text;
}
} // namespace

// Found by the comparisons of the test macros.
static bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

TEST(KZRun, StartsShowsItsWindowAndShutsDownInOrder) {
  TInstallation kz("kz_order");
  TProcess process(kz.Exe(), "", kz.dir.Path());
  ASSERT_TRUE(process.Started());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));

  // Borderless, at the default place and size for a 1280 x 1024 screen:
  // 380 x 320, centred 11 px left and 9 px low around the video area.
  EXPECT_EQ(GetWindowLongA(main, GWL_STYLE) & (WS_POPUP | WS_THICKFRAME | WS_CAPTION), WS_POPUP);
  RECT window{};
  GetWindowRect(main, &window);
  EXPECT_EQ(window, (RECT{439, 341, 819, 661}));
  char title[64] = {};
  GetWindowTextA(main, title, sizeof title);
  EXPECT_STREQ(title, "Tarvel");
  // The built-in skin package: everything lies inside its frame (4, 3, 4
  // and 5 pixels), the caption bar is 21 high, the control panel 100 with
  // the seek bar 7 pixels in from either side.
  const std::vector<TChild> children = Children(main);
  EXPECT_EQ(Find(children, "TKZCaption"), (RECT{4, 3, 376, 24}));
  EXPECT_EQ(Find(children, "TVideoPanel"), (RECT{4, 24, 376, 215}));
  EXPECT_EQ(Find(children, "TOptiSeeker"), (RECT{11, 260, 369, 281}));
  EXPECT_EQ(Find(children, "TTimeTrackBar"), (RECT{})); // the classic bar is hidden
  EXPECT_EQ(std::count_if(children.begin(), children.end(), [](const TChild& c) { return c.cls == "TOptiButton"; }),
            22); // the playlist panel's 12 stay hidden

  // Widening the window keeps the right-anchored buttons at their distance
  // from the right edge and the others where they are.
  SetWindowPos(main, nullptr, 0, 0, 600, 320, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const std::vector<TChild> wide = Children(main);
  ASSERT_EQ(wide.size(), children.size());
  int moved = 0;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (wide[i].cls != "TOptiButton") continue;
    const int shift = wide[i].rect.left - children[i].rect.left;
    EXPECT_TRUE(shift == 0 || shift == 220) << i;
    moved += shift == 220;
  }
  EXPECT_EQ(moved, 6); // three on the caption bar, three on the control panel
  SetWindowPos(main, nullptr, 0, 0, 380, 320, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
  const std::vector<std::string> log = kz.Messages();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "= Session Start ="); // the stale log was emptied
  EXPECT_EQ(log.back(), "= Session End =");
  ExpectInOrder(log, {"+Core.Create", "System.CmdLine=", "=== Tarvel 4.4 (build 1076) ===", "+TCore.InitPrefs",
                      "+TAppProxyWindow.SetActive(1)", "-Core.Create", "+TCore.ShowGUI", "Skin=< <GI> >",
                      "-TCore.ShowGUI", "=== Application has been shown", "+Core.LoadModules",
                      "Core.LoadModules: CPU.Create", "Core.LoadModules: PlayList", "Core.LoadModules: WinIRC",
                      "Core.LoadModules: Main.Initialize", "Core.LoadModules: TCommandCenter",
                      "Core.LoadModules: TExplorerIntegrator", "Core.LoadModules: WinAMP",
                      "Core.LoadModules: Models Linkage", "Core.LoadModules: Timer", "Core.LoadModules: InitAutoSave",
                      "Core.LoadModules: CheckUpdates", "Core.LoadModules: AddTrayIcon", "Core.LoadModules: LoadCover",
                      "-Core.LoadModules",
                      "+TCore.ProcessCmdLine", "No params", "-TCore.ProcessCmdLine",
                      "=== Application is responsible", "+TAppProxyWindow.SetActive(0)",
                      "=== Application has been hidden", "+Core.FreeModules", "Core.FreeModules:Main.Finalize",
                      "Core.FreeModules:PlayList.Save", "Core.FreeModules:FreeGeneralPlugins",
                      "Core.FreeModules:WinIRC.Free", "Core.Destroy:Center.FreeNIL", "Core.DestroyForm(TfrMain)", "-Core.FreeModules",
                      "+Core.Destroy", "-Core.Destroy", "= Session End ="});
  EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::string& m) { return m.rfind("!", 0) == 0; }));

  // A first start writes the preferences: the defaults, what was read, and
  // the window's video area.
  const std::string prefs = ReadFile(kz.dir / "KZ.xml");
  ASSERT_EQ(prefs.rfind("<?xml version=\"1.0\"?>\r\n<APP", 0), 0u);
  EXPECT_NE(prefs.find("<Pos Bottom=\"582\" Left=\"439\" Right=\"819\" Top=\"361\"/>"), std::string::npos);
  EXPECT_NE(prefs.find(" c106=\"\""), std::string::npos); // created by reading the key table
  EXPECT_NE(prefs.find("PanelsState=\"1\""), std::string::npos);
  // What the window and the core read at start-up comes back unchanged.
  EXPECT_NE(prefs.find("Font=\"Tahoma\" Size=\"16\""), std::string::npos);
  EXPECT_NE(prefs.find("Separator=\" - \""), std::string::npos);
  EXPECT_NE(prefs.find("InternalPlaylistWidth=\"143\""), std::string::npos);
}

TEST(KZRun, SecondStartHandsItsCommandLineOver) {
  TInstallation first("kz_first");
  TInstallation second("kz_second", false);
  TTempDir media("kz_media");
  const std::string movie = media / "movie.avi";
  TProcess running(first.Exe(), "", first.dir.Path());
  ASSERT_NE(running.WaitForMainWindow(), nullptr);
  ASSERT_TRUE(first.WaitForLog("=== Application is responsible"));
  // A start within half a second of the last one counts as one more file of
  // the same selection and is appended instead of played.
  Sleep(600);

  TProcess later(second.Exe(), "\"" + movie + "\"", media.Path());
  EXPECT_EQ(later.Wait(), 0);
  EXPECT_FALSE(classlib::FileExists(second.dir / "KZ.xml")); // ended without saving
  // The whole hand-over is logged once its last message is.
  const std::vector<std::string> handedOver = {"TAppProxyWindow.AddParam:", "Core.PlayParam(", "Diff:",
                                               "SetDir:" + media.Path(),
                                               "ExecCmd:\"" + second.Exe() + "\" \"" + movie + "\"",
                                               "+TCore.ProcessCmdLine", "Exec Play", "-TCore.ProcessCmdLine"};
  ASSERT_TRUE(WaitUntil([&] { return !MissingInOrder(first.Messages(), handedOver); }));
  const std::vector<std::string> log = first.Messages();
  const auto addParam = std::find_if(log.begin(), log.end(), [](const std::string& m) {
    return m.rfind("TAppProxyWindow.AddParam:", 0) == 0;
  });
  ASSERT_NE(addParam, log.end());
  EXPECT_NE(addParam->find("|" + media.Path() + "|\"" + second.Exe() + "\""), std::string::npos);

  // Hand-overs as the running copy gets them: one 300 ms after another is
  // appended; malformed ones are dropped; other kinds of data are ignored.
  HandOver("3913272000000|C:\\|KZ.exe a.avi");
  HandOver("3913272000300|C:\\|KZ.exe b.avi");
  HandOver("no bars at all");
  HandOver("1|only one bar");
  HandOver("3913272009000|C:\\|KZ.exe kind1.avi", 1);
  HandOver("soon|C:\\No Such Folder|KZ.exe C:\\Clips\\c.avi");
  ASSERT_TRUE(first.WaitForLog("ExecCmd:KZ.exe C:\\Clips\\c.avi"));
  PostMessageA(running.WaitForMainWindow(), WM_KEYDOWN, VK_ESCAPE, 0); // bound to Exit
  EXPECT_EQ(running.Wait(), 0);

  const std::vector<std::string> all = first.Messages();
  ExpectInOrder(all, {"Core.PlayParam(3913272000000|C:\\|KZ.exe a.avi)", "ExecCmd:KZ.exe a.avi", "Exec Play",
                      "Core.PlayParam(3913272000300|C:\\|KZ.exe b.avi)", "Diff:",
                      "ExecCmd:KZ.exe b.avi /ADD", "+TCore.ProcessCmdLine", "-TCore.ProcessCmdLine",
                      "Core.PlayParam(no bars at all)", "Core.PlayParam(1|only one bar)",
                      "Core.PlayParam(soon|C:\\No Such Folder|KZ.exe C:\\Clips\\c.avi)", "Diff:",
                      "SetDir:C:\\No Such Folder", "ExecCmd:KZ.exe C:\\Clips\\c.avi", "Exec Play"});
  for (const std::string& m : all) {
    EXPECT_EQ(m.find("kind1.avi"), std::string::npos) << m;
    EXPECT_EQ(m.find("ExecCmd:" + std::string("bars")), std::string::npos) << m;
  }
  const auto b = std::find(all.begin(), all.end(), "ExecCmd:KZ.exe b.avi /ADD");
  ASSERT_NE(b, all.end());
  EXPECT_NE(*(b + 2), "Exec Play"); // appended, not played
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& m) { return m.rfind("Diff:", 0) == 0; }), 4);

  // The folder of the last file handed over is the media folder now.
  EXPECT_NE(ReadFile(first.dir / "KZ.xml").find("MediaDir=\"C:\\Clips\\\""), std::string::npos);
}

// A hand-over that arrives while the one before it waits in an alert is
// taken after that one, in order: the timer runs inside the alert's loop.
TEST(KZRun, AHandOverWaitsForTheOneBeforeItsAlert) {
  TInstallation kz("kz_handover_order", true,
                   "<?xml version=\"1.0\"?>\r\n<APP><OSD><Info AlertMsg=\"0\"/></OSD></APP>\r\n");
  TTempDir empty("kz_no_media");
  TProcess running(kz.Exe(), "", kz.dir.Path());
  HWND main = running.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
  HandOver("3913272000000|C:\\|KZ.exe " + empty.Path());
  HWND alert = running.WaitForWindow("TfrAlert"); // nothing playable there
  ASSERT_NE(alert, nullptr) << kz.Log();
  HandOver("3913272009000|C:\\|KZ.exe b.avi");
  // The alert's loop runs the timer (every 100 ms) a few times; on a busy
  // machine perhaps none, which lets this pass.
  SendMessageTimeoutA(alert, WM_NULL, 0, 0, SMTO_NORMAL, Timeout, nullptr);
  Sleep(500);
  EXPECT_EQ(Count(kz.Messages(), "Core.PlayParam(3913272009000"), 0) << "taken inside the alert of the one before";
  PostMessageA(alert, WM_CLOSE, 0, 0);
  ASSERT_TRUE(kz.WaitForLog("ExecCmd:KZ.exe b.avi"));
  ExpectInOrder(kz.Messages(), {"ExecCmd:KZ.exe " + empty.Path(), "Exec Play", "Core.PlayParam(3913272009000",
                                "ExecCmd:KZ.exe b.avi"});
  PostMessageA(main, WM_KEYDOWN, VK_ESCAPE, 0); // bound to Exit
  EXPECT_EQ(running.Wait(), 0);
}

TEST(KZRun, PostedCommandsRunOnTheMainThread) {
  TInstallation kz("kz_commands", true, "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/></APP>\r\n");
  TProcess process(kz.Exe(), "/SKIN=Night.zip", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
  // Numbers without an action and keys without a command change nothing.
  PostMessageA(main, WM_PLAYERCOMMAND, 106, 0);
  PostMessageA(main, WM_PLAYERCOMMAND, static_cast<WPARAM>(-1), 0);
  PostMessageA(main, WM_KEYDOWN, 'Q', 0);
  Sleep(300);
  EXPECT_TRUE(IsWindowVisible(main));
  // The caption bar's buttons of the built-in skin package from left to
  // right: About, Stay on top, Minimize, Full screen, Exit.
  HWND frame = FindWindowExA(main, nullptr, "TPanel", nullptr); // the branded border's inset panel
  HWND caption = FindWindowExA(FindWindowExA(frame, nullptr, "TKZCaption", nullptr), nullptr, "TOptiPanel", nullptr);
  const std::vector<HWND> captionButtons = ButtonsOf(caption, "TOptiButton");
  ASSERT_EQ(captionButtons.size(), 5u);
  // A button's hint is its command's name and the key bound to it.
  EXPECT_EQ(HintOver(captionButtons[1]), "Stay on top (A)");
  EXPECT_EQ(HintOver(captionButtons[2]), "Minimize (End)");
  // Exit runs App.Exit: the whole shutdown runs.
  HWND exitButton = captionButtons[4];
  PostMessageA(exitButton, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(exitButton, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(process.Wait(), 0);
  // No such ZIP skin: the classic window stands in.
  ExpectInOrder(kz.Messages(), {"Skin=<Night.zip>", "!TNICE.LoadSkinFromFile:ERROR",
                                "!TCore.ShowGUI: the ZIP skin has no window \"Main\", the classic window is shown",
                                "=== Application is responsible", "+Core.FreeModules", "-Core.Destroy"});
  // A skin from the command line stays stored.
  EXPECT_NE(ReadFile(kz.dir / "KZ.xml").find("Skin=\"Night.zip\""), std::string::npos);
}

// The advanced playlist window opens in the topmost band (also when the main
// window is not in it), and is gone before the playlist and the plug-ins go
// at shutdown: a plug-in notes the visible windows when it is told to quit.
TEST(KZRun, TheAdvancedPlaylistOpensOnTopAndGoesFirstAtShutdown) {
  TInstallation kz("kz_advplist", true,
                   "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/></APP>\r\n");
  std::filesystem::create_directory(kz.dir / "WinAMP");
  std::filesystem::copy_file(testsupport::HostPath(WINAMP_TEST_PLUGIN), kz.dir / "WinAMP\\notes.dll");
  const std::string noted = kz.dir / "quit-windows.txt";
  SetEnvironmentVariableA("WA_QUIT_WINDOWS", noted.c_str());
  TProcess process(kz.Exe(), "", kz.dir.Path());
  SetEnvironmentVariableA("WA_QUIT_WINDOWS", nullptr);
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
  ASSERT_EQ(GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  // Opened, it takes the main window's mute button; toggled again, it goes.
  Post(main, 403);
  Post(main, 207);
  HWND list = process.WaitForWindow("TfrAdvPList");
  ASSERT_NE(list, nullptr);
  // Shown first, then put above the others.
  EXPECT_TRUE(WaitFor([&] { return (GetWindowLongA(list, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }));
  EXPECT_TRUE(WaitFor([&] { return wininput::Descendants(list, "Button", "[Mute]").size() == 1; }));
  Post(main, 207);
  EXPECT_TRUE(WaitFor([&] { return process.TopWindow("TfrAdvPList", false) == nullptr; }));
  Post(main, 207);
  ASSERT_NE(process.WaitForWindow("TfrAdvPList"), nullptr);
  Post(main, 453);
  EXPECT_EQ(process.Wait(), 0);
  ASSERT_TRUE(std::filesystem::exists(noted)) << "the plug-in quit";
  const std::string windows = ReadFile(noted);
  EXPECT_EQ(windows.find("TfrAdvPList"), std::string::npos) << windows;
  EXPECT_EQ(windows.find("TarvelFront"), std::string::npos) << windows;
}

TEST(KZRun, TheProcessorMeterRunsWhenEnabled) {
  // The built-in bitmap skin alone keeps the classic panels.
  TInstallation kz("kz_cpu", true,
                   "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Skin=\" &lt;XP.Blue&gt; \"/>"
                   "<Plugins><CPUUsage enabled=\"1\"/></Plugins></APP>\r\n");
  TProcess process(kz.Exe(), "", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  // The sampler's first reading: Wine's performance data have no processor.
  ASSERT_TRUE(kz.WaitForLog("!Unable to locate the \"Processor\" performance object"));
  EXPECT_EQ(Find(Children(main), "TCPULoad"), (RECT{199, 290, 208, 311}));
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
  ExpectInOrder(kz.Messages(), {"Core.LoadModules: CPU.Create", "Core.LoadModules: PlayList",
                                "Core.FreeModules:PlayList.Save", "Core.FreeModules:CPU.Free", "-Core.FreeModules"});
}

TEST(KZRun, EarlyEndsSaveNothing) {
  struct Case {
    const char* args;
    bool coreCreated; // "/INFO" ends after the core's start-up, the others within it
  };
  for (const Case& c : {Case{"/INFO", true}, Case{"/info \"C:\\movie.avi\"", true}, Case{"/INSTALL", false},
                        Case{"/UNINSTALL", false}}) {
    TInstallation kz("kz_early");
    TProcess process(kz.Exe(), c.args, kz.dir.Path());
    // "/INFO" with a file shows that file's information window first.
    if (std::string(c.args).find('"') != std::string::npos) {
      HWND info = process.WaitForWindow("TfrInfo");
      ASSERT_NE(info, nullptr) << c.args;
      PostMessageA(info, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(process.Wait(), 0) << c.args;
    EXPECT_FALSE(classlib::FileExists(kz.dir / "KZ.xml")) << c.args;
    EXPECT_TRUE(kz.Logged("+Core.Create")) << c.args;
    EXPECT_EQ(kz.Logged("-Core.Create"), c.coreCreated) << c.args;
    EXPECT_FALSE(kz.Logged("+TCore.ShowGUI")) << c.args;
  }
}

TEST(KZRun, TwoStartsAtTheSameInstantLeaveOnePlayer) {
  TInstallation kz[2] = {TInstallation("kz_race_a"), TInstallation("kz_race_b")};
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Both are created suspended and released together.
    TProcess process[2] = {TProcess(kz[0].Exe(), "", kz[0].dir.Path(), true),
                           TProcess(kz[1].Exe(), "", kz[1].dir.Path(), true)};
    ASSERT_TRUE(process[0].Started() && process[1].Started());
    process[0].Resume();
    process[1].Resume();
    const HANDLE handles[] = {process[0].Handle(), process[1].Handle()};
    const DWORD ended = WaitForMultipleObjects(2, handles, FALSE, EndTimeout);
    ASSERT_LT(ended, WAIT_OBJECT_0 + 2) << "both became players";
    const int other = ended == WAIT_OBJECT_0 ? 0 : 1, player = 1 - other; // other: the one that ended
    EXPECT_EQ(process[other].Wait(), 0);
    EXPECT_TRUE(kz[other].Logged("-TAppProxyWindow.SendToCopy"));
    EXPECT_FALSE(classlib::FileExists(kz[other].dir / "KZ.xml"));

    // The player got the other's command line.
    HWND main = process[player].WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const auto arrived = [&] {
      for (const std::string& m : kz[player].Messages())
        if (m.rfind("Core.PlayParam(", 0) == 0 && m.find("|\"" + kz[other].Exe() + "\")") != std::string::npos)
          return true;
      return false;
    };
    EXPECT_TRUE(WaitFor(arrived)) << kz[player].Log();
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(process[player].Wait(), 0);
    std::filesystem::remove(kz[player].dir / "KZ.xml"); // the next round's other must write none
  }
}
