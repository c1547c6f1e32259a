// The real KZ.exe with its tool windows under the virtual display, driven
// by keys: the jump window plays the entry found by typing, the
// open-URL window adds only addresses, the about window shows the product
// and its version and closes with Esc, and "/INFO" shows the information
// window alone.
#include "KZProcess.h"
#include "RunInput.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <filesystem>

using namespace kzrun;
using testsupport::ReadFile;

namespace {

std::string Media(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

std::string PrefsWith(const std::string& more) {
  return "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/>" + more + "</APP>\r\n";
}

// Keys and text go to the window in its thread's queue: a key sent as input
// goes to whichever window has the display's focus, and under load the
// main window, activated late, took it back from the tool window.
void Key(HWND wnd, WORD key) { wininput::PostKeys(wnd, {key}); }

void Type(HWND wnd, const std::string& text) {
  for (char c : text) PostMessageA(wnd, WM_CHAR, static_cast<unsigned char>(c), 1);
}

// The tool window's edit box (in the URL window, the one of its combo box).
HWND EditOf(HWND window) {
  for (HWND wnd : wininput::Descendants(window, "")) {
    char name[16] = {};
    GetClassNameA(wnd, name, sizeof name);
    if (_stricmp(name, "Edit") == 0) return wnd;
  }
  return nullptr;
}

bool WaitGone(HWND wnd) {
  return WaitFor([&] { return !IsWindow(wnd) || !IsWindowVisible(wnd); });
}

} // namespace

TEST(ToolWindowsRun, JumpPlaysTheEntryFoundByTypingAndNothingOnceTheListChanged) {
  TInstallation kz("kz_jump", true, PrefsWith(""));
  const std::string alpha = kz.dir / "alpha.wav", beta = kz.dir / "beta.wav";
  std::filesystem::copy_file(Media("tone.wav"), alpha);
  std::filesystem::copy_file(Media("tone.wav"), beta);
  testsupport::WriteFile(kz.dir / "KZ.kzp", alpha + "\r\n>N alpha\r\n\r\n" + beta + "\r\n>N beta\r\n\r\n");
  TProcess process(kz.Exe(), "", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));

  Post(main, 265);
  HWND jump = process.WaitForWindow("TfrJumpToFile");
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(Text(jump), "Jump to file");
  HWND search = EditOf(jump);
  ASSERT_NE(search, nullptr);
  Type(search, "ETA");
  Key(search, VK_RETURN);
  ASSERT_TRUE(kz.WaitForLog("+TPlayer.PlayFile(" + beta + ")")) << kz.Log();
  EXPECT_TRUE(WaitGone(jump));
  EXPECT_EQ(Count(kz.Messages(), "+TPlayer.PlayFile("), 1);

  // The list is emptied while the window shows "beta": Enter plays nothing.
  Post(main, 265);
  jump = process.WaitForWindow("TfrJumpToFile");
  ASSERT_NE(jump, nullptr);
  search = EditOf(jump);
  ASSERT_NE(search, nullptr);
  Type(search, "ETA");
  // Sent, so the list is empty before the keys below arrive.
  DWORD_PTR result = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main, WM_PLAYERCOMMAND, 256, 0, SMTO_NORMAL, Timeout, &result));
  Key(search, VK_RETURN);
  Key(search, VK_ESCAPE);
  EXPECT_TRUE(WaitGone(jump));
  Post(main, 453);
  ASSERT_EQ(process.Wait(), 0) << kz.Log();
  EXPECT_EQ(Count(kz.Messages(), "+TPlayer.PlayFile("), 1);
}

TEST(ToolWindowsRun, OpenURLAddsOnlyAddresses) {
  TInstallation kz("kz_url", true, PrefsWith(""));
  TProcess process(kz.Exe(), "", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));
  for (const char* text : {"example.org", "http://127.0.0.1:9/x.mp3"}) {
    Post(main, 53);
    HWND url = process.WaitForWindow("TfrOpenURL");
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(Text(url), "Open URL...");
    HWND edit = EditOf(url);
    ASSERT_NE(edit, nullptr);
    Type(edit, text);
    Key(edit, VK_RETURN);
    ASSERT_TRUE(WaitGone(url)) << text;
  }
  Post(main, 453);
  ASSERT_EQ(process.Wait(), 0) << kz.Log();
  const std::string list = ReadFile(kz.dir / "KZ.kzp");
  EXPECT_NE(list.find("http://127.0.0.1:9/x.mp3"), std::string::npos) << list;
  EXPECT_EQ(list.find("example.org"), std::string::npos) << list;
}

// Opened with the mouse from the caption bar of the built-in skin package,
// the about window's face shows the logo, the product and its version.
TEST(ToolWindowsRun, AboutShowsTheProductAndItsVersionAndClosesWithEsc) {
  TInstallation kz("kz_about", true, PrefsWith(""));
  TProcess process(kz.Exe(), "\"" + Media("tone.wav") + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible"));

  const std::vector<HWND> captions = Descendants(main, "TKZCaption");
  ASSERT_EQ(captions.size(), 1u);
  HWND leftmost = nullptr;
  LONG left = LONG_MAX;
  for (HWND button : Descendants(captions[0], "TOptiButton")) {
    RECT r{};
    GetWindowRect(button, &r);
    if (r.left < left) left = r.left, leftmost = button;
  }
  Click(leftmost);
  HWND about = process.WaitForWindow("TfrAbout");
  ASSERT_NE(about, nullptr) << kz.Log();
  const std::string version = Text(about);
  EXPECT_EQ(version.rfind("Tarvel ", 0), 0u) << version;
  EXPECT_NE(version.find("(build "), std::string::npos) << version;

  // The face: the version in a text field, drawn white on the face, and
  // the logo beside it, all inside the window.
  const std::vector<HWND> texts = Descendants(about, "TOptiText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(WaitFor([&] { return Text(texts[0]) == version; })) << Text(texts[0]);
  EXPECT_TRUE(IsWindowVisible(texts[0]));
  RECT window{}, text{};
  GetWindowRect(about, &window);
  GetWindowRect(texts[0], &text);
  EXPECT_TRUE(text.left >= window.left && text.right <= window.right && text.top >= window.top &&
              text.bottom <= window.bottom);
  const auto whitePixels = [&] {
    const int w = text.right - text.left, h = text.bottom - text.top;
    HDC screen = GetDC(nullptr);
    int white = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const COLORREF c = GetPixel(screen, text.left + x, text.top + y);
        white += GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200;
      }
    ReleaseDC(nullptr, screen);
    return white;
  };
  EXPECT_TRUE(WaitFor([&] { return whitePixels() > 50; })) << whitePixels();
  const std::vector<HWND> panels = Descendants(about, "TOptiPanel");
  EXPECT_EQ(panels.size(), 2u) << "the face and the logo";

  Key(about, VK_ESCAPE);
  ASSERT_TRUE(WaitGone(about));
  Post(main, 453);
  ASSERT_EQ(process.Wait(), 0) << kz.Log();
}

// "/INFO" shows only the information window of the file and ends with it.
TEST(ToolWindowsRun, InfoSwitchShowsTheInformationWindowAlone) {
  TInstallation kz("kz_info", true, PrefsWith(""));
  TProcess process(kz.Exe(), "/INFO \"" + Media("tone.wav") + "\"", kz.dir.Path());
  HWND info = process.WaitForWindow("TfrInfo");
  ASSERT_NE(info, nullptr) << kz.Log();
  EXPECT_EQ(Text(info), "File information");
  EXPECT_FALSE(kz.Logged("=== Application has been shown"));
  Key(info, VK_ESCAPE);
  EXPECT_EQ(process.Wait(), 0) << kz.Log();
}
