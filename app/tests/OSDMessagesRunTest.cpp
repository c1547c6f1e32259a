// The real KZ.exe in its default language with the default renderer:
// on-screen messages over a still picture leave nothing behind when they go
// or give way to a shorter one, and a message wider than the video area
// shows whole: a list with nothing playable in it says so, path and all.
#include "KZProcess.h"
#include "RunInput.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace kzrun;

namespace {

std::string Media(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

// "OSD.Info.Font" in pure green, which the film's colour never holds.
std::string Prefs(const std::string& duration) {
  return "<?xml version=\"1.0\"?>\r\n<APP>"
         "<OSD ShowPositionOnPause=\"1\" InfoStr=\"The information line, longer than the volume's\">"
         "<Info Show=\"1\" Duration=\"" +
         duration + "\" Pos=\"1\"><Font Family=\"Tahoma\" Size=\"16\" Color=\"65280\"/></Info></OSD></APP>\r\n";
}

// The colour of flat.avi.
bool FilmColour(COLORREF c) {
  return std::abs(GetRValue(c) - 0x33) <= 3 && std::abs(GetGValue(c) - 0x66) <= 3 && std::abs(GetBValue(c) - 0xCC) <= 3;
}

// The renderer's window: the shown child of the video panel that is not
// one of the player's panels.
HWND RendererWindow(HWND main) {
  for (HWND wnd : wininput::Descendants(wininput::Child(main, "TVideoPanel"), "")) {
    char name[64] = {};
    GetClassNameA(wnd, name, sizeof name);
    RECT r{};
    GetWindowRect(wnd, &r);
    if (std::string(name) != "TPanel" && IsWindowVisible(wnd) && r.right > r.left) return wnd;
  }
  return nullptr;
}

// The video panel's windows, for a failure's message.
std::string VideoPanelWindows(HWND main) {
  std::string seen;
  for (HWND wnd : wininput::Descendants(wininput::Child(main, "TVideoPanel"), "")) seen += "\n  " + Describe(wnd);
  return seen;
}

// The shown OSD panel that has a text (with no subtitles, the information
// panel) and its shape on the screen; neither while none shows.
struct TInfoShape {
  TInfoShape() = default;
  TInfoShape(TInfoShape&& other) noexcept : Panel(other.Panel), Shape(std::exchange(other.Shape, nullptr)) {}
  TInfoShape(const TInfoShape&) = delete;
  TInfoShape& operator=(const TInfoShape&) = delete;
  ~TInfoShape() {
    if (Shape) DeleteObject(Shape);
  }
  HWND Panel = nullptr;
  HRGN Shape = nullptr; // screen coordinates
};
void ReadInfoShape(HWND main, TInfoShape& info) {
  if (info.Shape) DeleteObject(info.Shape);
  info.Panel = nullptr;
  info.Shape = nullptr;
  for (HWND wnd : wininput::Descendants(main, "TOSDPanel")) {
    wchar_t text[256] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(wnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, Timeout, &copied);
    if (!IsWindowVisible(wnd) || copied == 0) continue;
    info.Panel = wnd;
    RECT r{};
    GetWindowRect(wnd, &r);
    info.Shape = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(wnd, info.Shape) == ERROR) SetRectRgn(info.Shape, 0, 0, r.right - r.left, r.bottom - r.top);
    OffsetRgn(info.Shape, r.left, r.top);
  }
}
TInfoShape InfoShape(HWND main) {
  TInfoShape info;
  ReadInfoShape(main, info);
  return info;
}

// The width of the information panel's shape; 0 while it is hidden.
int ShapeWidth(HWND main) {
  const TInfoShape info = InfoShape(main);
  RECT box{};
  if (info.Shape) GetRgnBox(info.Shape, &box);
  return box.right - box.left;
}

// Pixels of the picture that show neither the film nor the shown message.
int Stains(HWND main) {
  HWND renderer = RendererWindow(main);
  if (!renderer) return -1;
  RECT r{};
  GetWindowRect(renderer, &r);
  const TInfoShape info = InfoShape(main);
  const std::vector<COLORREF> pixels = wininput::ScreenPixels(r);
  const int w = r.right - r.left;
  int stains = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const int x = r.left + static_cast<int>(i) % w, y = r.top + static_cast<int>(i) / w;
    if (!FilmColour(pixels[i]) && !(info.Shape && PtInRegion(info.Shape, x, y))) ++stains;
  }
  return stains;
}

// A text of the built-in Russian table as UTF-16.
std::wstring Russian(const std::string& key) {
  const std::string table = testsupport::ReadFile(testsupport::SourceDir() + "/resources/LangRu.txt");
  for (const std::string& line : classlib::SplitString(table, '\n')) {
    if (line.rfind(key + "=", 0) != 0) continue;
    const std::string value = classlib::Trim(line.substr(key.size() + 1));
    std::wstring text(value.size(), L'\0');
    text.resize(static_cast<std::size_t>(MultiByteToWideChar(1251, 0, value.data(), static_cast<int>(value.size()),
                                                             text.data(), static_cast<int>(text.size()))));
    return text;
  }
  ADD_FAILURE() << key << " is not in the Russian table";
  return {};
}

std::wstring Wide(const std::string& ansi) {
  std::wstring text(ansi.size(), L'\0');
  text.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                                           text.data(), static_cast<int>(text.size()))));
  return text;
}

// The height of a line of the information panel: Tahoma of 16 points, and
// four pixels.
int LineHeight() {
  HDC screen = GetDC(nullptr);
  HFONT font = CreateFontA(-MulDiv(16, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(screen, &metrics);
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  return metrics.tmHeight + 4;
}

std::wstring PanelText(HWND panel) {
  wchar_t text[1024] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(panel, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, Timeout, &copied);
  return text;
}

} // namespace

// Paused on a film of one colour: a message that goes leaves the picture
// as it was, and a shorter message leaves nothing of the longer one.
TEST(OSDMessagesRun, AMessageLeavesNoTraceOnAStillPicture) {
  // Messages that go after a second, and messages that stay.
  for (const char* duration : {"1", "60"}) {
    SCOPED_TRACE(duration);
    TInstallation kz("kz_osd_trace", true, Prefs(duration));
    TProcess process(kz.Exe(), "\"" + Media("flat.avi") + "\"", kz.dir.Path());
    HWND main = process.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
    // A picture wider than the messages.
    SetWindowPos(main, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitFor([&] {
      RECT r{};
      HWND renderer = RendererWindow(main);
      return renderer && GetWindowRect(renderer, &r) && r.right - r.left >= 500;
    })) << VideoPanelWindows(main);
    // Stopped: paused, with the position on the screen.
    const int paused = Count(kz.Messages(), "Core.ShowOSDText(0:00:");
    Post(main, 105);
    // The message shows as it is logged.
    ASSERT_TRUE(WaitForCount(kz, "Core.ShowOSDText(0:00:", paused + 1)) << kz.Log();
    if (std::string(duration) == "1") {
      EXPECT_TRUE(WaitFor([&] { return InfoShape(main).Panel == nullptr; }));
    } else {
      ASSERT_NE(InfoShape(main).Panel, nullptr);
      Post(main, 52); // the information line, longer
      ASSERT_TRUE(WaitForCount(kz, "Core.ShowOSDText(The information line", 1)) << kz.Log();
      int longWidth = 0;
      ASSERT_TRUE(WaitFor([&] { return (longWidth = ShapeWidth(main)) > 400; })) << longWidth;
      Post(main, 402); // the volume's message, shorter
      ASSERT_TRUE(WaitFor([&] { return ShapeWidth(main) < longWidth / 2; }));
    }
    EXPECT_TRUE(WaitFor([&] { return Stains(main) == 0; })) << Stains(main) << " pixels keep the message";
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(process.Wait(), 0);
  }
}

// A list without the "#EXTM3U" header is not read: its files are not
// played, and the message says that nothing playable was found in it, not
// that it is missing. The message, wider than the video area, shows whole.
TEST(OSDMessagesRun, AListWithNothingPlayableSaysSoInFull) {
  TInstallation kz("kz_osd_list", true, Prefs("60"));
  const std::string folder = kz.dir / "a folder whose name runs past the edges of the picture";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(Media("flat.avi"), folder + "\\flat.avi");
  const std::string list = folder + "\\plain_list.m3u";
  testsupport::WriteFile(list, "flat.avi\r\n" + folder + "\\flat.avi\r\n");
  TProcess process(kz.Exe(), "\"" + list + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("=== Application is responsible")) << kz.Log();
  EXPECT_FALSE(kz.Logged("+TPlayer.PlayFile(" + folder + "\\flat.avi)"));

  std::wstring expected = Russian("Core.Alert.NothingPlayable");
  if (const std::size_t at = expected.find(L"%s"); at != std::wstring::npos) expected.replace(at, 2, Wide(list));
  // The message in more than one line once the panel has painted it.
  TInfoShape info;
  RECT box{};
  EXPECT_TRUE(WaitFor([&] {
    ReadInfoShape(main, info);
    if (!info.Panel || PanelText(info.Panel) != expected) return false;
    GetRgnBox(info.Shape, &box);
    return box.bottom - box.top >= 2 * LineHeight();
  })) << kz.Log();
  ASSERT_NE(info.Panel, nullptr);
  EXPECT_EQ(PanelText(info.Panel), expected);
  // Every line lies between the panel's edges, as wide as the video area.
  RECT panel{};
  GetWindowRect(info.Panel, &panel);
  EXPECT_GE(box.left, panel.left);
  EXPECT_LE(box.right, panel.right);

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.Wait(), 0);
}
