// The real KZ.exe with a film of picture and sound: after it has played to
// its end or has been seeked, the program still ends at once when the user
// exits, saves its preferences, and takes the next file it is handed.
#include "KZProcess.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace kzrun;

namespace {

std::string Media(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

std::string Prefs(const std::string& more = "") {
  return "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/>" + more + "</APP>\r\n";
}

HWND Descendant(HWND window, const char* cls) {
  std::pair<const char*, HWND> search{cls, nullptr};
  EnumChildWindows(
      window,
      [](HWND wnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<std::pair<const char*, HWND>*>(param);
        char name[64] = {};
        GetClassNameA(wnd, name, sizeof name);
        if (std::string(name) != s->first) return TRUE;
        s->second = wnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// A click on the seek bar at a share of its track (18 pixels are left free
// at each end).
void ClickSeekBar(HWND main, double share) {
  HWND bar = Descendant(main, "TTimeTrackBar");
  ASSERT_NE(bar, nullptr);
  RECT r{};
  GetClientRect(bar, &r);
  const int x = 18 + static_cast<int>((r.right - 36) * share);
  PostMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 10));
  PostMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(x, 10));
}

// The process ended by itself with code 0, the preferences were written at
// exit, and nothing went wrong on the way.
void ExpectCleanExit(TProcess& process, const TInstallation& kz, const std::string& what) {
  EXPECT_EQ(process.Wait(), 0) << what << "\n" << kz.Log();
  const std::vector<std::string> log = kz.Messages();
  ExpectInOrder(log, {"+Core.FreeModules", "-Core.FreeModules", "-Core.Destroy"});
  EXPECT_EQ(Count(log, "!"), 0) << what << "\n" << kz.Log();
  EXPECT_NE(testsupport::ReadFile(kz.dir / "KZ.xml").find("SeekPos="), std::string::npos) << what;
}

TEST(MainAV, ExitsAfterTheFilmPlayedToItsEnd) {
  const struct {
    const char* how;
    UINT message;
    WPARAM command;
  } exits[] = {{"command 453", WM_PLAYERCOMMAND, 453}, {"close", WM_CLOSE, 0}};
  for (const auto& e : exits) {
    TInstallation kz("kz_av_end", true, Prefs());
    TProcess process(kz.Exe(), "\"" + Media("av.avi") + "\"", kz.dir.Path());
    HWND main = process.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    // At the end the film pauses and rewinds.
    ASSERT_TRUE(kz.WaitForLog("MediaEvent: EC_COMPLETE (0, 0)")) << kz.Log();
    ASSERT_TRUE(kz.WaitForLog("-TDirectShowHelper.SeekTo")) << kz.Log();
    PostMessageA(main, e.message, e.command, 0);
    ExpectCleanExit(process, kz, e.how);
  }
}

TEST(MainAV, ExitsAfterTwoSeeksWhilePlaying) {
  TInstallation kz("kz_av_seek", true, Prefs("<Seek KeySeek=\"1\" KeyFrameSeek=\"0\"/>"));
  TProcess process(kz.Exe(), "\"" + Media("av.avi") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
  // A click a third into the film, then a step back by command.
  ClickSeekBar(main, 1.0 / 3);
  ASSERT_TRUE(WaitForCount(kz, "-TDirectShowHelper.SeekTo.MediaControl", 1)) << kz.Log();
  PostMessageA(main, WM_PLAYERCOMMAND, 153, 0);
  ASSERT_TRUE(WaitForCount(kz, "-TDirectShowHelper.SeekTo.MediaControl", 2)) << kz.Log();
  PostMessageA(main, WM_PLAYERCOMMAND, 453, 0);
  ExpectCleanExit(process, kz, "two seeks");
  EXPECT_EQ(Count(kz.Messages(), "MediaEvent: EC_COMPLETE"), 0) << "exited while playing";
}

TEST(MainAV, TakesTheNextFileHandedOverAfterTheEnd) {
  TInstallation kz("kz_av_first", true, Prefs());
  TInstallation second("kz_av_second", false);
  TProcess process(kz.Exe(), "\"" + Media("av.avi") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("MediaEvent: EC_COMPLETE (0, 0)")) << kz.Log();
  ASSERT_TRUE(kz.WaitForLog("-TDirectShowHelper.SeekTo")) << kz.Log();

  // A second start hands its file over and ends; the first plays it to its
  // end.
  const std::string next = Media("mjpeg.avi");
  TProcess later(second.Exe(), "\"" + next + "\"", second.dir.Path());
  EXPECT_EQ(later.Wait(), 0);
  ASSERT_TRUE(kz.WaitForLog("+TPlayer.PlayFile(" + next + ")")) << kz.Log();
  ASSERT_TRUE(WaitForCount(kz, "-TPlayer.PlayFile", 2)) << kz.Log();
  ASSERT_TRUE(WaitForCount(kz, "MediaEvent: EC_COMPLETE", 2)) << kz.Log();
  PostMessageA(main, WM_CLOSE, 0, 0);
  ExpectCleanExit(process, kz, "hand-over");
}

} // namespace
