// The real KZ.exe: a right click on the video area opens the context menu,
// and its last item, Exit, ends the program.
#include "KZProcess.h"
#include "RunInput.h"
#include "WinInput.h"

#include <gtest/gtest.h>

using namespace kzrun;

namespace {

void Mouse(POINT p, DWORD buttons) { wininput::SendScreenMove(p.x, p.y, buttons); }

TEST(ContextMenuRun, RightClickOpensTheMenuAndExitEndsKZ) {
  TInstallation kz("kz_menu_run", true,
                   "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/><Mouse Right=\"1\"/></APP>\r\n");
  TProcess process(kz.Exe(), "", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_TRUE(main);
  // Placed and ready for input.
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
  SetForegroundWindow(main);
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }));
  RECT r{};
  GetWindowRect(main, &r);
  const POINT video{(r.left + r.right) / 2, r.top + (r.bottom - r.top) / 3};
  // The press comes once the player has taken the display's events of its
  // activation and of the pointer coming in, which would come after it.
  Mouse(video, 0);
  wininput::SettleDisplayEvents(main);
  ASSERT_EQ(GetAncestor(WindowFromPoint(video), GA_ROOT), main);
  Mouse(video, MOUSEEVENTF_RIGHTDOWN);
  Mouse(video, MOUSEEVENTF_RIGHTUP);

  HWND menu = nullptr;
  WaitFor([&] { return (menu = process.TopWindow("#32768")) != nullptr; });
  ASSERT_TRUE(menu);
  EXPECT_TRUE(kz.Logged("+TfrMain.ShowPopupMenu"));
  RECT m{};
  GetWindowRect(menu, &m);
  EXPECT_GT(m.bottom - m.top, 200); // sixteen items
  const POINT exit{m.left + 40, m.bottom - 10};
  Mouse(exit, 0);
  wininput::SettleDisplayEvents(menu);
  Mouse(exit, MOUSEEVENTF_LEFTDOWN);
  Mouse(exit, MOUSEEVENTF_LEFTUP);
  EXPECT_EQ(process.Wait(), 0);
}

} // namespace
