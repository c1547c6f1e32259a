// The missing-decoder report.
#include "Codecs.h"
#include "PlaybackTestHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Percent-encoding covers the characters that would end or split the query: the quote becomes %22,
// the space %20 and the ampersand %26. The equals sign stays, so the appended text still reads as
// name=value.
TEST(Codecs, LinkCarriesTheFailureTextEncoded) {
  TfrCodecs report("http://help.example/codecs.php");
  EXPECT_EQ(report.LinkFor("vidc=XVID"), "http://help.example/codecs.php?vidc=XVID");
  EXPECT_EQ(report.LinkFor("vidc=a\" b&"), "http://help.example/codecs.php?vidc=a%22%20b%26");
}

// These globals carry the outcome from the timer callback to the test, because a timer procedure
// has no parameter for user data.
HWND shownReport = nullptr;
HWND shownButton = nullptr;
bool shownModal = false;
int ticksShown = 0;

// Waits until the window has been shown for a while, then presses Space on
// its button, which closes it.
void CALLBACK CloseReport(HWND, UINT, UINT_PTR id, DWORD) {
  shownReport = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND wnd, LPARAM) -> BOOL {
        char name[32] = {}, caption[32] = {};
        GetClassNameA(wnd, name, sizeof name);
        GetWindowTextA(wnd, caption, sizeof caption);
        if (std::string(name) == "TfrCodecs" && std::string(caption) == "No decompressor") shownReport = wnd;
        return !shownReport;
      },
      0);
  // ticksShown goes up only while the window is found and visible, so with the 100 ms timer Space
  // is sent on the fifth visible tick.
  if (!shownReport || !IsWindowVisible(shownReport) || ++ticksShown < 5) return;
  KillTimer(nullptr, id);
  shownButton = GetDlgItem(shownReport, 1);
  RECT r{};
  GetClientRect(shownReport, &r);
  shownModal = r.right == 407 && r.bottom == 145;
  PostMessageA(shownButton, WM_KEYDOWN, VK_SPACE, 0);
}

TEST(Codecs, ShowsModallyAndClosesFromTheButton) {
  TfrCodecs report("http://help.example/codecs.php");
  report.ShowCodecLink(""); // nothing for an empty text
  // Has to come before the showing call, which returns only after the window has closed; the timer
  // fires from the message loop that runs meanwhile.
  SetTimer(nullptr, 0, 100, CloseReport);
  report.ShowCodecLink("audc=0055");
  EXPECT_TRUE(shownReport);
  EXPECT_TRUE(shownButton);
  EXPECT_TRUE(shownModal) << "407 x 145 client pixels";
  EXPECT_FALSE(IsWindow(shownReport));
}

// Posts a quit once the report is up.
void CALLBACK QuitWhileShown(HWND, UINT, UINT_PTR id, DWORD) {
  HWND wnd = FindWindowA("TfrCodecs", "No decompressor");
  if (!wnd || !IsWindowVisible(wnd)) return;
  KillTimer(nullptr, id);
  shownReport = wnd;
  PostQuitMessage(7);
}

TEST(Codecs, QuitClosesTheReportAndIsHandedOn) {
  TfrCodecs report("http://help.example/codecs.php");
  shownReport = nullptr;
  SetTimer(nullptr, 0, 100, QuitWhileShown);
  report.ShowCodecLink("audc=0055");
  ASSERT_TRUE(shownReport);
  EXPECT_FALSE(IsWindow(shownReport));
  MSG msg{};
  // The quit that ended the report must be in the queue again with its exit code 7, or the
  // caller's own loop would run on.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

} // namespace
