// The real KZ.exe with a ZIP skin from its "Skins" folder: the skin's own
// window instead of the classic one, its exit button and closing, and
// hostile skins that leave the program a window.
#include "KZProcess.h"
#include "RunInput.h"
#include "TestSupport.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>

using namespace kzrun;

namespace {

// A copy of KZ.exe with the front-end skins in its "Skins" folder.
struct TSkinnedInstallation : TInstallation {
  explicit TSkinnedInstallation(const std::string& name) : TInstallation(name) {
    std::filesystem::create_directory(dir / "Skins");
    for (const char* skin : {"test.ZIP", "noxml.zip", "nomain.zip", "hostile.zip"})
      std::filesystem::copy_file(std::string(FRONT_SKINS_DIR) + "\\" + skin, dir / "Skins" + "\\" + skin);
  }
};

// The process's top-level window of the class, shown or not.
HWND WindowOf(TProcess& process, const char* className) { return process.TopWindow(className, false); }

using wininput::ScreenPixel;

void Click(int x, int y) { wininput::SendScreenClick(x, y); }

bool WaitForPixel(int x, int y, COLORREF colour) {
  return WaitFor([&] { return ScreenPixel(x, y) == colour; });
}

} // namespace

TEST(ZipSkinRun, TheSkinWindowRunsTheProgramAndItsExitButtonEndsIt) {
  // The pointer away from where the window comes up: a button under it shows
  // its hover frame, not the colours looked for below.
  wininput::SendScreenMove(0, 0);
  TSkinnedInstallation kz("kz_zipskin");
  TProcess process(kz.Exe(), "/SKIN=test.ZIP", kz.dir.Path());
  HWND form = process.WaitForWindow("TSkinForm");
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
  ExpectInOrder(kz.Messages(),
                {"+TCore.ShowGUI", "Skin=<test.ZIP>", "+TNICE.Create", "-TNICE.Create", "+TNICE.LoadSkinFromFile(",
                 "+TSkin.LoadFromZIP", "+TSkinResManager.Load", "-TSkin.LoadFromZIP", "-TNICE.LoadSkinFromFile",
                 "+TNICE.LaunchSkin", "+TNICE.ShowWindow(Main)", "+TSkinWindow.Create", "-TNICE.ShowWindow(Main)",
                 "-TNICE.LaunchSkin", "-TCore.ShowGUI", "=== Application has been shown"});
  // The classic window stays hidden; the skin's form is centred.
  HWND classic = WindowOf(process, "TarvelFront");
  ASSERT_NE(classic, nullptr);
  EXPECT_FALSE(IsWindowVisible(classic));
  RECT r{};
  GetWindowRect(form, &r);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 400) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 300) / 2);
  EXPECT_EQ(r.right - r.left, 400);
  // The exit button is enabled by the program's "App.Exit"; the unknown tag
  // shows its colour; the title text is drawn in white.
  EXPECT_TRUE(WaitForPixel(r.left + 370, r.top + 16, RGB(0, 0xC0, 0)));
  EXPECT_TRUE(WaitForPixel(r.left + 355, r.top + 125, RGB(0x80, 0x40, 0xC0)));
  auto whitePixels = [&] {
    const std::vector<COLORREF> title = wininput::ScreenPixels({r.left + 8, r.top + 26, r.left + 208, r.top + 42});
    return static_cast<int>(std::count(title.begin(), title.end(), RGB(255, 255, 255)));
  };
  int white = 0;
  WaitFor([&] { return (white = whitePixels()) > 20; });
  EXPECT_GT(white, 20);

  Click(r.left + 370, r.top + 16);
  EXPECT_EQ(process.Wait(), 0);
  ExpectInOrder(kz.Messages(), {"=== Application is responsible", "TEntityManager.Execute(App.Exit)", "+TNICE.Destroy",
                                "+TSkinWindow.Destroy", "-TNICE.Destroy", "=== Application has been hidden", "-Core.Destroy"});
}

TEST(ZipSkinRun, ClosingTheSkinWindowEndsTheProgram) {
  TSkinnedInstallation kz("kz_zipclose");
  TProcess process(kz.Exe(), "/SKIN=test.zip", kz.dir.Path()); // any case of ".zip"
  HWND form = process.WaitForWindow("TSkinForm");
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
  PostMessageA(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
  EXPECT_TRUE(kz.Logged("-TNICE.Destroy"));
}

TEST(ZipSkinRun, HostileSkinsLeaveAWindowAndEndWell) {
  struct Case {
    const char* skin;
    const char* windowClass; // the skin's own window or the classic one
    const char* logged;
  };
  const char* noMain = "!TCore.ShowGUI: the ZIP skin has no window \"Main\", the classic window is shown";
  for (const Case& c : {Case{"missing.zip", "TarvelFront", noMain}, Case{"noxml.zip", "TarvelFront", noMain},
                        Case{"nomain.zip", "TarvelFront", noMain},
                        Case{"hostile.zip", "TSkinForm", "!TNiceSkin.BuildControl: the template loop includes itself"}}) {
    TSkinnedInstallation kz(std::string("kz_hostile_") + c.skin);
    TProcess process(kz.Exe(), std::string("/SKIN=") + c.skin, kz.dir.Path());
    HWND window = process.WaitForWindow(c.windowClass);
    ASSERT_NE(window, nullptr) << c.skin;
    ASSERT_TRUE(kz.WaitForLog("=== Application is responsible")) << c.skin;
    EXPECT_EQ(Count(kz.Messages(), c.logged), 1) << c.skin;
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(process.Wait(), 0) << c.skin;
  }
}
