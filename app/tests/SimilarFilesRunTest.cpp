// The real KZ.exe given a video file that is no longer there, beside video
// files whose names begin alike: on the command line and handed to the
// running copy, it shows that the file is not found, and no neighbour joins
// the list to play in its place.
#include "KZProcess.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

using namespace kzrun;

namespace {

// Messages stay on the screen for a minute, so the test reads them.
const std::string Prefs = "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/><Video VideoRenderer=\"1\"/>"
                          "<OSD><Info Show=\"1\" Duration=\"60\" AlertMsg=\"1\"/></OSD></APP>\r\n";

// Whether a shown OSD panel of the main window shows the text (ASCII).
bool ShowsOnScreen(HWND main, const std::string& text) {
  const std::wstring wide(text.begin(), text.end());
  for (HWND panel : wininput::Descendants(main, "TOSDPanel")) {
    wchar_t shown[1024] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(panel, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(shown), SMTO_NORMAL, Timeout, &copied);
    if (IsWindowVisible(panel) && std::wstring(shown, copied) == wide) return true;
  }
  return false;
}

std::string NotFound(const std::string& name) { return "File\"" + name + "\"was not found."; }

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

} // namespace

TEST(SimilarFilesRun, AMissingFileIsReportedAndNoNeighbourPlaysInItsPlace) {
  TInstallation kz("kz_similar", true, Prefs);
  const std::string series = kz.dir / "series";
  std::filesystem::create_directory(series);
  for (const char* neighbour : {"Show [720p] - 01.avi", "Show_02 [x264].avi"})
    std::filesystem::copy_file(testsupport::HostPath(MEDIA_FIXTURES_DIR "/colour.avi"), series + "\\" + neighbour);
  const std::string third = series + "\\Show 03.avi", fourth = series + "\\Show 04.avi";

  TProcess process(kz.Exe(), "\"" + third + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr) << kz.Log();
  EXPECT_TRUE(WaitUntil([&] { return ShowsOnScreen(main, NotFound(third)); }));

  // Handed to the running copy by a later start. A start within half a
  // second of the copy's own adds to its list without playing (many files
  // opened at once): this one comes later.
  Sleep(600);
  {
    TInstallation later("kz_similar_later", false);
    TProcess next(later.Exe(), "\"" + fourth + "\"", later.dir.Path());
    EXPECT_EQ(next.Wait(), 0);
  }
  EXPECT_TRUE(WaitUntil([&] { return ShowsOnScreen(main, NotFound(fourth)); }));

  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_EQ(process.Wait(), 0) << kz.Log();
  // The list the user finds: the file asked for, alone.
  const std::string list = testsupport::ReadFile(kz.dir / "KZ.kzp");
  EXPECT_EQ(Occurrences(list, "\r\n>N "), 1) << list;
  EXPECT_EQ(Occurrences(list, "Show 04.avi"), 1) << list;
  EXPECT_EQ(Occurrences(list, "Show_02"), 0) << list;
  EXPECT_EQ(Occurrences(list, "Show [720p]"), 0) << list;
}
