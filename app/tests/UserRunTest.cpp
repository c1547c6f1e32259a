// The real KZ.exe as a new user meets it: the information line and the
// title from the file's tags and the playlist's names, keys wherever the
// focus is, screenshots that hold the frame or say that they failed, the
// command line's switches, the playlist panel kept open, partial failures
// told, and the idle picture beside the playlist.
#include "KZProcess.h"
#include "RunInput.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace kzrun;

namespace {

std::string Media(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

std::string PrefsWith(const std::string& more = "") {
  return "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/>" + more + "</APP>\r\n";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string WindowTitle(HWND wnd) {
  char title[256] = {};
  GetWindowTextA(wnd, title, sizeof title);
  return title;
}

std::uint32_t Read32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

} // namespace

// The information line expands the file's tags; the title is the
// playlist entry's name, an entry without "#EXTINF" keeping its own.
TEST(UserRun, InformationLineAndTitleComeFromTagsAndTheList) {
  TInstallation kz("kz_user_tags", true, PrefsWith());
  std::filesystem::copy_file(Media("tagged.mp3"), kz.dir / "tagged.mp3");
  std::filesystem::copy_file(Media("tone.mp3"), kz.dir / "tone.mp3");
  testsupport::WriteFile(kz.dir / "list.m3u", "#EXTM3U\r\n#EXTINF:1,Evening Song\r\ntagged.mp3\r\ntone.mp3\r\n");
  TProcess process(kz.Exe(), "\"" + kz.dir / "list.m3u" + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
  EXPECT_TRUE(Has(kz.Log(), "Core.ShowOSDText(The Artist\r\nMorning Tune)")) << kz.Log();
  EXPECT_EQ(WindowTitle(main), "Evening Song - Tarvel");
  // Command 52 shows the line again.
  Post(main, 52);
  EXPECT_TRUE(WaitForCount(kz, "Core.ShowOSDText(The Artist", 2)) << kz.Log();

  Post(main, 250);
  ASSERT_TRUE(WaitForCount(kz, "-TPlayer.PlayFile", 2)) << kz.Log();
  EXPECT_EQ(WindowTitle(main), "tone - Tarvel");
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
}

// Keys of the key table reach their commands while the application's own
// window holds the focus, as it does at start.
TEST(UserRun, KeysReachTheirCommandsWhereverTheFocusIs) {
  TInstallation kz("kz_user_keys", true, PrefsWith("<OSD ShowPositionOnPause=\"1\"/>"));
  TProcess process(kz.Exe(), "\"" + Media("long.avi") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
  HWND app = process.TopWindow("TApplication", false);
  ASSERT_NE(app, nullptr);
  SetForegroundWindow(app);
  // Keys sent before the activation is through reach no window.
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == app; }));
  const int pauses = Count(kz.Messages(), "Core.ShowOSDText(0:00:");
  Keys({VK_SPACE});
  EXPECT_TRUE(WaitForCount(kz, "Core.ShowOSDText(0:00:", pauses + 1)) << "Space pauses";
  Keys({VK_RIGHT});
  EXPECT_TRUE(WaitForCount(kz, "+TDirectShowHelper.SeekTo (", 1)) << "Right seeks";
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
}

// A screenshot of a playing film holds its frame with the plain and with a
// mixing renderer; without a picture the user is told it failed.
TEST(UserRun, ScreenshotsHoldTheFrameOrSayTheyFailed) {
  for (const char* renderer : {"1", "3"}) {
    SCOPED_TRACE(renderer);
    TInstallation kz("kz_user_shot");
    const std::string shots = kz.dir / "shots";
    std::filesystem::create_directory(shots);
    testsupport::WriteFile(kz.dir / "KZ.xml",
                           PrefsWith(std::string("<Video VideoRenderer=\"") + renderer + "\"/><App ScreenShotDir=\"" +
                                     shots + "\" ScreenShotJPEG=\"0\"/>"));
    TProcess process(kz.Exe(), "\"" + Media("flat.avi") + "\"", kz.dir.Path());
    HWND main = process.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
    Post(main, 301);
    ASSERT_TRUE(WaitForCount(kz, "Core.ShowOSDText(ScreenShot: flat.", 1)) << kz.Log();
    std::string shot;
    for (const auto& entry : std::filesystem::directory_iterator(shots)) shot = testsupport::ReadFile(entry.path().string());
    ASSERT_GE(shot.size(), 54u + 64 * 48 * 3) << kz.Log();
    EXPECT_EQ(shot.substr(0, 2), "BM");
    EXPECT_EQ(Read32(shot, 2), shot.size());
    EXPECT_EQ(Read32(shot, 18), 64u);
    const std::size_t bytes = (Read32(shot, 28) & 0xFFFF) / 8;
    ASSERT_GE(bytes, 3u);
    // The film's colour, give or take the rounding of a conversion.
    for (std::size_t at = Read32(shot, 10); at + 3 <= shot.size(); at += bytes)
      for (int channel = 0; channel < 3; ++channel)
        ASSERT_NEAR(static_cast<std::uint8_t>(shot[at + channel]), (0x3366CC >> (8 * channel)) & 0xFF, 3)
            << "pixel at " << at;
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(process.Wait(), 0);
  }

  // A screenshot folder that cannot be made: a file stands in its place.
  TInstallation kz("kz_user_noshot");
  const std::string shots = kz.dir / "shots";
  testsupport::WriteFile(shots, "");
  testsupport::WriteFile(kz.dir / "KZ.xml",
                         PrefsWith("<Video CreateRelatedDirectoryName=\"1\"/><App ScreenShotDir=\"" + shots + "\"/>"));
  TProcess process(kz.Exe(), "\"" + Media("flat.avi") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
  Post(main, 301);
  ASSERT_TRUE(WaitForCount(kz, "Core.ShowOSDText(The frame could not be saved", 1)) << kz.Log();
  EXPECT_EQ(Count(kz.Messages(), "Core.ShowOSDText(ScreenShot:"), 0);
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
}

// "/ZOOM", "/RATIO" and "/FULLSCREEN" apply once the file plays.
TEST(UserRun, CommandLineSwitchesApply) {
  TInstallation kz("kz_user_switches", true, PrefsWith());
  TProcess process(kz.Exe(), "/ZOOM=150 /RATIO=16:9 /FULLSCREEN \"" + Media("long.avi") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("Core.ShowOSDText(Aspect ratio 16:9)")) << kz.Log();
  ExpectInOrder(kz.Messages(), {"-TPlayer.PlayFile", "Core.ShowOSDText(150% x 150%)", "Core.ShowOSDText(Aspect ratio 16:9)"});
  RECT window{};
  EXPECT_TRUE(WaitFor([&] {
    GetWindowRect(main, &window);
    return window.left == 0 && window.top == 0 && window.right == GetSystemMetrics(SM_CXSCREEN) &&
           window.bottom == GetSystemMetrics(SM_CYSCREEN);
  })) << window.left << "," << window.top << " " << window.right << "," << window.bottom;
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
}

// The playlist panel opens at start when it was open at the last exit and
// "PlayList.OpenState.Enabled" asks for it.
TEST(UserRun, PlaylistPanelKeepsItsOpenState) {
  const struct {
    const char* enabled;
    const char* wasClosed;
    bool open;
  } cases[] = {{"1", "0", true}, {"1", "1", false}, {"0", "0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.enabled) + c.wasClosed);
    TInstallation kz("kz_user_list", true,
                     PrefsWith(std::string("<PlayList><OpenState Enabled=\"") + c.enabled + "\" wasClosed=\"" +
                               c.wasClosed + "\"/></PlayList>"));
    // The grid shows the list's one entry.
    TProcess process(kz.Exe(), "\"" + Media("tone.wav") + "\"", kz.dir.Path());
    HWND main = process.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile"));
    const auto shown = [&] {
      const std::vector<HWND> grids = wininput::Descendants(main, "TPlayGrid");
      return std::any_of(grids.begin(), grids.end(), [](HWND grid) { return IsWindowVisible(grid) != 0; });
    };
    EXPECT_EQ(c.open ? WaitFor(shown) : shown(), c.open);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(process.Wait(), 0);
    EXPECT_TRUE(Has(testsupport::ReadFile(kz.dir / "KZ.xml"),
                    std::string("wasClosed=\"") + (c.open ? "0" : "1") + "\""));
  }
}

// A film whose picture cannot be shown plays its sound and says so.
TEST(UserRun, AFilmThatLosesItsPictureSaysSo) {
  TInstallation kz("kz_user_partial", true, PrefsWith());
  TProcess process(kz.Exe(), "\"" + Media("noindex.avi") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
  EXPECT_TRUE(Has(kz.Log(), "Core.ShowOSDText(Part of the file cannot be played (no picture or no sound)\r\n" +
                                Media("noindex.avi") + ")"))
      << kz.Log();
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
}

// A folder with nothing to play says so.
TEST(UserRun, AFolderWithNothingToPlayIsReported) {
  TInstallation kz("kz_user_folder", true, PrefsWith());
  std::filesystem::create_directory(kz.dir / "empty");
  TProcess process(kz.Exe(), "\"" + kz.dir / "empty" + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible")) << kz.Log();
  EXPECT_TRUE(Has(kz.Log(), "Core.ShowOSDText(Nothing that can be played was found in \"" + kz.dir / "empty" + "\".)"))
      << kz.Log();
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
}

// With the playlist open beside a sound file, the idle picture sits in the
// middle of the narrower video area, all of it, and nowhere else.
TEST(UserRun, IdlePictureStaysCentredBesideThePlaylist) {
  TInstallation kz("kz_user_logo", true, PrefsWith());
  TProcess process(kz.Exe(), "\"" + Media("tone.wav") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
  HWND panel = wininput::Child(main, "TVideoPanel");
  ASSERT_NE(panel, nullptr);
  RECT before{};
  GetWindowRect(panel, &before);
  Post(main, 201);
  RECT r{};
  ASSERT_TRUE(WaitFor([&] {
    GetWindowRect(panel, &r);
    return r.right - r.left < before.right - before.left;
  }));
  // The columns of the panel on the screen that hold anything but black.
  const auto lit = [&] {
    std::pair<int, int> span{-1, -1};
    HDC screen = GetDC(nullptr);
    // The middle third of its height, below the information line.
    const int top = r.top + (r.bottom - r.top) / 3, bottom = r.bottom - (r.bottom - r.top) / 3;
    for (int x = r.left; x < r.right; ++x)
      for (int y = top; y < bottom; y += 2)
        if ((GetPixel(screen, x, y) & 0xFFFFFF) != 0) {
          if (span.first < 0) span.first = x - r.left;
          span.second = x - r.left;
          break;
        }
    ReleaseDC(nullptr, screen);
    return span;
  };
  std::pair<int, int> span;
  EXPECT_TRUE(WaitFor([&] {
    // The panel may narrow in more than one step.
    GetWindowRect(panel, &r);
    span = lit();
    const int leftGap = span.first, rightGap = (r.right - r.left) - 1 - span.second;
    return span.first >= 0 && std::abs(leftGap - rightGap) <= 1;
  })) << span.first << ".." << span.second << " of " << r.right - r.left;
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
}
