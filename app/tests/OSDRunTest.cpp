// The real KZ.exe with a subtitle file beside its video: the subtitle
// panel shows the cue's line only while the position is inside the cue,
// and a seek's message shows on the information panel for
// "OSD.Info.Duration" seconds, in their colours on the screen.
#include "KZProcess.h"
#include "RunInput.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>

using namespace kzrun;

namespace {

constexpr COLORREF SubtitleColour = RGB(255, 255, 0); // "Subtitles.Color" 65535
constexpr COLORREF InfoColour = RGB(0, 255, 0);
constexpr COLORREF BoxColour = RGB(255, 0, 0);

std::string Media(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

// The visible OSD panels of the main window.
std::vector<HWND> VisiblePanels(HWND main) {
  std::vector<HWND> panels;
  EnumChildWindows(
      main,
      [](HWND wnd, LPARAM param) -> BOOL {
        char name[64] = {};
        GetClassNameA(wnd, name, sizeof name);
        if (std::string(name) == "TOSDPanel" && IsWindowVisible(wnd))
          reinterpret_cast<std::vector<HWND>*>(param)->push_back(wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&panels));
  return panels;
}

// Pixels of the colour on the screen inside the shapes of the visible OSD
// panels.
int OnScreen(HWND main, COLORREF colour) {
  int count = 0;
  for (HWND panel : VisiblePanels(main)) {
    RECT r{};
    GetWindowRect(panel, &r);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    const bool shaped = GetWindowRgn(panel, shape) != ERROR;
    const std::vector<COLORREF> pixels = wininput::ScreenPixels(r);
    const int w = r.right - r.left;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
      count += pixels[i] == colour && (!shaped || PtInRegion(shape, x, y));
    }
    DeleteObject(shape);
  }
  return count;
}

TEST(OSDRun, SubtitlesShowDuringTheirCueAndMessagesForTheirDuration) {
  const std::string prefs =
      "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/>"
      "<Video VideoRenderer=\"1\"/><OnDone Rewind=\"0\"/><Seek KeySeek=\"1\" KeyFrameSeek=\"0\"/>"
      "<Subtitles AutoLoad=\"1\" Size=\"16\" Color=\"65535\"/>"
      "<OSD><Info Show=\"1\" Duration=\"2\" Pos=\"1\"><Font Family=\"Tahoma\" Size=\"16\" Color=\"65280\"/></Info>"
      "<BG IsColor=\"1\" Color=\"255\"/></OSD></APP>\r\n";
  TInstallation kz("kz_osd", true, prefs);
  // seek.avi runs 5 s; its one cue the first second.
  std::filesystem::copy_file(Media("seek.avi"), kz.dir / "film.avi");
  testsupport::WriteFile(kz.dir / "film.srt", "1\r\n00:00:00,000 --> 00:00:01,000\r\nWWWWWWWWWWWW\r\n\r\n");
  std::filesystem::create_directory(kz.dir / "SubVoice");
  std::filesystem::copy_file(Media("tone.mp3"), kz.dir / "SubVoice\\0001.mp3");
  TProcess process(kz.Exe(), "\"" + kz.dir / "film.avi" + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
  ExpectInOrder(kz.Messages(), {"+TPlayer.PlayFile(", "=SubVoice activated",
                                "+TSubtitleStream.LoadFromFile(" + kz.dir / "film.srt" + ")", "-TPlayer.PlayFile"});
  // The film plays as it opens and stops at its end, wherever the test is
  // then; from there seeks by keys (a second and a half each, the least
  // step over a second) take it back into the cue, at half a second.
  ASSERT_TRUE(kz.WaitForLog("MediaEvent: EC_COMPLETE (0, 0)"));
  for (const char* target : {"0:00:03", "0:00:02", "0:00:00"}) {
    Post(main, 153);
    ASSERT_TRUE(kz.WaitForLog(std::string("+TDirectShowHelper.SeekTo (") + target + ")"));
  }
  EXPECT_TRUE(WaitFor([&] { return OnScreen(main, SubtitleColour) > 0; })) << "the cue shows";
  ASSERT_TRUE(WaitFor([&] { return OnScreen(main, BoxColour) == 0; })) << "the last seek's message has gone";

  // A second and a half on: past the cue. The seek's message shows in its
  // box and goes after two seconds.
  // The message cannot have shown before the seek was asked for: its time
  // on the screen counts from then, however late the test sees it.
  const auto asked = std::chrono::steady_clock::now();
  Post(main, 152);
  ASSERT_TRUE(WaitForCount(kz, "+TDirectShowHelper.SeekTo (0:00:02)", 2)) << kz.Log();
  EXPECT_TRUE(WaitFor([&] { return OnScreen(main, SubtitleColour) == 0; })) << "past the cue nothing shows";
  ASSERT_TRUE(WaitFor([&] { return OnScreen(main, BoxColour) > 0; })) << "the message in its box";
  EXPECT_GT(OnScreen(main, InfoColour), 0);
  ASSERT_TRUE(WaitFor([&] { return OnScreen(main, BoxColour) == 0; }));
  EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1800));

  // Back into the cue.
  Post(main, 156);
  EXPECT_TRUE(WaitFor([&] { return OnScreen(main, SubtitleColour) > 0; }));

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
  const std::vector<std::string> log = kz.Messages();
  EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::string& m) { return m.rfind("!", 0) == 0; }))
      << kz.Log();
}

} // namespace
