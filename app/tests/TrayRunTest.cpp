// The real KZ.exe minimising to the tray: the start-up adds the icon, the
// boss key and clicks on the icon hide the window and bring it back, and
// the program still ends on its exit command.
#include "KZProcess.h"
#include "RunInput.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace kzrun;

namespace {

bool WaitForVisible(HWND window, bool visible) {
  return WaitFor([&] { return (IsWindowVisible(window) != FALSE) == visible; });
}

} // namespace

TEST(TrayRun, BossKeyAndTrayClicksHideAndShowTheWindow) {
  TInstallation kz("kz_tray", true,
                   "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\" MinimizeToTray=\"1\"/></APP>\r\n");
  TProcess process(kz.Exe(), "", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
  EXPECT_TRUE(kz.Logged("Core.LoadModules: AddTrayIcon"));

  const UINT trayIcon = 0x8000;
  for (int round = 0; round < 2; ++round) {
    Post(main, 208); // the boss key
    EXPECT_TRUE(WaitForVisible(main, false)) << round;
    Post(main, 208);
    EXPECT_TRUE(WaitForVisible(main, true)) << round;
  }
  PostMessageA(main, trayIcon, 0, WM_LBUTTONUP);
  EXPECT_TRUE(WaitForVisible(main, false));
  PostMessageA(main, trayIcon, 0, WM_LBUTTONUP);
  EXPECT_TRUE(WaitForVisible(main, true));
  Post(main, 453);
  EXPECT_EQ(process.Wait(), 0) << kz.Log();
}
