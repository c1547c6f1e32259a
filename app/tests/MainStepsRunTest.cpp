// The real KZ.exe under real clicks: the play button of an empty playlist
// asks for files, and the original-size command fits a sound file's window
// around the panels in the frame of its skin.
#include "KZProcess.h"
#include "RunInput.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

using namespace kzrun;

namespace {

std::string Fixture(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

std::string PrefsWith(const std::string& more) {
  return "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"" + more +
         "/><Video VideoRenderer=\"1\"/></APP>\r\n";
}

// The visible child of the class whose rectangle (in the main window's
// client coordinates) begins at the point; null when none does.
HWND ChildAt(HWND main, const char* cls, POINT at) {
  for (HWND child : Descendants(main, cls)) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, main, reinterpret_cast<POINT*>(&r), 2);
    if (IsWindowVisible(child) && r.left == at.x && r.top == at.y) return child;
  }
  return nullptr;
}

int HeightOf(HWND wnd) {
  RECT r{};
  GetWindowRect(wnd, &r);
  return r.bottom - r.top;
}

} // namespace

// Nothing is open and the playlist is empty: the play button of the
// built-in skin shows the open dialog, again after a cancel, and the file
// chosen there plays.
TEST(MainStepsRun, PlayOnAnEmptyPlaylistAsksForFilesAndPlaysTheChosenOne) {
  TInstallation kz("kz_play_empty", true, PrefsWith(""));
  TProcess process(kz.Exe(), "", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
  SetForegroundWindow(main);
  // The first button of the control panel, which starts at (4, 215).
  HWND play = ChildAt(main, "TOptiButton", {11, 219});
  ASSERT_NE(play, nullptr);
  Click(play);
  HWND dialog = process.WaitForWindow("#32770");
  ASSERT_NE(dialog, nullptr) << "no open dialog";
  // Cancelled, the dialog comes back with the next press of the button.
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
  Click(play);
  dialog = process.WaitForWindow("#32770");
  ASSERT_NE(dialog, nullptr) << "no open dialog after a cancelled one";
  char title[64] = {};
  GetWindowTextA(dialog, title, sizeof title);
  EXPECT_STREQ(title, "Open file...");
  HWND name = wininput::FileNameBox(dialog);
  ASSERT_NE(name, nullptr);
  const std::string file = Fixture("tone.wav");
  SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
  SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return kz.Logged("+TPlayer.PlayFile(" + file + ")"); })) << kz.Log();
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
}

// With "FrontEnd.Home_btnOnly" a sound file's window shrinks to the caption
// bar and the control panel: with a skin package, whose frame is 8 pixels
// high, and with the bitmap skin, whose border takes 10.
TEST(MainStepsRun, OriginalSizeOfASoundFileFitsThePanelsInTheSkinsFrame) {
  const struct {
    const char* skin;
    const char* seekBar;
    int frame;
  } cases[] = {{"Mine.kzs", "TOptiSeeker", 8}, {" &lt;XP.Blue&gt; ", "TTimeTrackBar", 10}};
  for (const auto& c : cases) {
    TInstallation kz("kz_home_size", true, PrefsWith(" Skin=\"" + std::string(c.skin) + "\" Home_btnOnly=\"1\""));
    std::filesystem::create_directory(kz.dir / "Skins");
    std::filesystem::copy_file(testsupport::HostPath(BUILTIN_SKINS_DIR "/DefNewSkin.kzs"), kz.dir / "Skins\\Mine.kzs");
    const std::string file = Fixture("tone.wav");
    TProcess process(kz.Exe(), "\"" + file + "\"", kz.dir.Path());
    HWND main = process.WaitForMainWindow();
    ASSERT_NE(main, nullptr) << c.skin;
    ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << c.skin;
    // The caption bar and the control panel, which holds the seek bar.
    const std::vector<HWND> caption = Descendants(main, "TKZCaption"), seekBar = Descendants(main, c.seekBar);
    ASSERT_TRUE(caption.size() == 1 && seekBar.size() == 1) << c.skin;
    const int panels = HeightOf(caption[0]) + HeightOf(GetParent(seekBar[0]));
    Post(main, 203);
    EXPECT_TRUE(WaitFor([&] { return HeightOf(main) < 200; })) << c.skin;
    EXPECT_EQ(HeightOf(main) - panels, c.frame) << c.skin;
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(process.Wait(), 0) << c.skin;
  }
}
