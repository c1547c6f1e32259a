// The real KZ.exe as a stock Wine prefix runs it: such a prefix reports
// Windows 7, not the XP of the test prefix, so the default renderer is not
// chosen by the XP rule. A first start plays films to their end, shows their
// picture and keeps its preferences at exit.
#include "KZProcess.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace kzrun;

namespace {

std::string Media(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

// The Windows version Wine reports to every program of the file name.
void SetWineVersionOf(const std::string& program, const char* version) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("Software\\Wine\\AppDefaults\\" + program).c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                 static_cast<DWORD>(strlen(version) + 1));
  RegCloseKey(key);
}

// The distinct colours on the screen inside the window.
std::size_t Colours(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return 0;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  const std::set<std::uint32_t> colours(pixels, pixels + w * h);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return colours.size();
}

// The renderer's window: the visible child of the video panel other than
// the panel's own inner panel.
HWND RendererWindow(HWND main) {
  const std::vector<HWND> panels = wininput::Descendants(main, "TVideoPanel");
  if (panels.empty()) return nullptr;
  for (HWND child = FindWindowExA(panels[0], nullptr, nullptr, nullptr); child;
       child = FindWindowExA(panels[0], child, nullptr, nullptr)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof name);
    if (IsWindowVisible(child) && std::string(name) != "TPanel") return child;
  }
  return nullptr;
}

} // namespace

// Uncompressed and MPEG-4 films, each on a first start with the defaults.
TEST(StockPrefixRun, AFirstStartPlaysFilmsAndKeepsItsPreferences) {
  // The program's own name, so that the test prefix's other programs keep
  // their XP.
  const std::string program = "KZWin7.exe";
  SetWineVersionOf(program, "win7");
  for (const char* film : {"video.avi", "av.avi"}) {
    SCOPED_TRACE(film);
    testsupport::TTempDir dir("kz_stock_prefix");
    std::filesystem::copy_file(testsupport::BinaryDir() + "\\bin\\KZ.exe", dir / program);
    testsupport::WriteFile(dir / "KZ.log", "stale\r\n");
    const auto messages = [&] {
      std::vector<std::string> out;
      for (const std::string& line : classlib::SplitString(testsupport::ReadFile(dir / "KZ.log"), '\n')) {
        const std::size_t stamp = line.find(']');
        if (stamp != std::string::npos) out.push_back(classlib::Trim(line.substr(stamp + 1)));
      }
      return out;
    };
    const auto logged = [&](const std::string& start) { return Count(messages(), start) > 0; };

    TProcess process(dir / program, "\"" + Media(film) + "\"", dir.Path());
    HWND main = process.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return logged("-TPlayer.PlayFile"); }))
        << testsupport::ReadFile(dir / "KZ.log");
    const std::vector<std::string> start = messages();
    ASSERT_TRUE(std::any_of(start.begin(), start.end(),
                            [](const std::string& m) { return m.find("(6.1 build 7601)") != std::string::npos; }))
        << "the version of a stock prefix";
    // The picture shows while the film plays to its end.
    HWND video = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (video = RendererWindow(main)) && Colours(video) >= 8u; }))
        << "the colour bars show";
    EXPECT_TRUE(WaitUntil([&] { return logged("MediaEvent: EC_COMPLETE"); }))
        << testsupport::ReadFile(dir / "KZ.log");
    EXPECT_EQ(WaitForSingleObject(process.Handle(), 0), WAIT_TIMEOUT) << "the program ended";
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(process.Wait(), 0);
    EXPECT_TRUE(classlib::FileExists(dir / "KZWin7.xml"));
  }
}
