// The real KZ.exe in its Russian interface under the system's Western code
// page (1252 under Wine): the texts of the language table (code page 1251)
// and a file name of the system's code page read back through the wide
// calls as the characters they are: the main window's title, an OSD
// message, a hint and a page of the preferences. (Wine lets no other process
// read a menu: the context menu's texts are read in ListWindowsTest.)
#include "KZProcess.h"
#include "RunInput.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kzrun;

namespace {

// A text of the built-in Russian table as its characters.
std::wstring Russian(const std::string& key) {
  const std::string table = testsupport::ReadFile(testsupport::SourceDir() + "/resources/LangRu.txt");
  for (const std::string& line : classlib::SplitString(table, '\n')) {
    if (line.rfind(key + "=", 0) != 0) continue;
    const std::string value = classlib::Trim(line.substr(key.size() + 1));
    std::wstring text(value.size(), L'\0');
    text.resize(static_cast<std::size_t>(
        MultiByteToWideChar(1251, 0, value.data(), static_cast<int>(value.size()), text.data(), static_cast<int>(text.size()))));
    return text;
  }
  ADD_FAILURE() << key << " is not in the Russian table";
  return {};
}

// The window's text as it answers in UTF-16; "" without an answer in time.
std::wstring WideText(HWND wnd) {
  wchar_t text[256] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(wnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, Timeout, &copied);
  return text;
}

// The texts of the window and all windows inside it.
std::vector<std::wstring> TextsIn(HWND top) {
  std::vector<std::wstring> texts{WideText(top)};
  for (HWND child : Descendants(top, "")) texts.push_back(WideText(child));
  return texts;
}

std::string Utf8(const std::wstring& text) { return classlib::Utf16ToUtf8(std::u16string(text.begin(), text.end())); }

bool Contains(const std::vector<std::wstring>& texts, const std::wstring& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The text of the visible hint of the process; "" while none shows.
std::wstring ShownHint(DWORD pid) {
  for (HWND hint = FindWindowA("THintWindow", nullptr); hint; hint = FindWindowExA(nullptr, hint, "THintWindow", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(hint, &owner);
    if (owner == pid && IsWindowVisible(hint)) return WideText(hint);
  }
  return L"";
}

// The visible OSD panels' texts.
std::vector<std::wstring> PanelTexts(HWND main) {
  std::vector<std::wstring> texts;
  for (HWND wnd : Descendants(main, "TOSDPanel"))
    if (IsWindowVisible(wnd)) texts.push_back(WideText(wnd));
  return texts;
}

TEST(RussianRun, TableTextsAndFileNamesReadBackAsTheirCharacters) {
  ASSERT_EQ(GetACP(), 1252u) << "the test is about a Western system";
  TInstallation kz("kz_russian", true,
                   "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"Russian\"/><Video VideoRenderer=\"1\"/>"
                   "<OnOpen Play=\"0\"/><Seek KeySeek=\"1\" KeyFrameSeek=\"0\"/>"
                   "<OSD><Info Show=\"1\" Duration=\"60\" Pos=\"1\"/></OSD></APP>\r\n");
  // "café.avi" in the system's code page, as the ANSI program knows it (not
  // through std::filesystem, which takes narrow names as UTF-8).
  const std::string film = kz.dir.Path() + "\\caf\xE9.avi";
  ASSERT_TRUE(CopyFileA(testsupport::HostPath(MEDIA_FIXTURES_DIR "/seek.avi").c_str(), film.c_str(), FALSE));
  TProcess process(kz.Exe(), "\"" + film + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);

  // A file name keeps its own letters in the Russian interface: the entry's
  // name (the file's, without its extension) in the window's title and in
  // the skin's caption bar.
  EXPECT_TRUE(WaitFor([&] { return WideText(main) == L"café - Tarvel"; })) << Utf8(WideText(main));
  EXPECT_TRUE(WaitFor([&] { return Contains(TextsIn(main), L"café"); }));

  // A seek's OSD message: "Seek: 0:00:01".
  Post(main, 152); // seek forward
  std::vector<std::wstring> panels;
  EXPECT_TRUE(WaitFor([&] {
    panels = PanelTexts(main);
    return std::any_of(panels.begin(), panels.end(),
                       [](const std::wstring& t) { return t.rfind(Russian("OSD.Seek") + L": 0:00:", 0) == 0; });
  }));

  // The hint of the caption bar's second button: its command and key.
  HWND frame = FindWindowExA(main, nullptr, "TPanel", nullptr);
  HWND caption = FindWindowExA(FindWindowExA(frame, nullptr, "TKZCaption", nullptr), nullptr, "TOptiPanel", nullptr);
  std::vector<std::pair<LONG, HWND>> buttons;
  for (HWND b = FindWindowExA(caption, nullptr, "TOptiButton", nullptr); b; b = FindWindowExA(caption, b, "TOptiButton", nullptr)) {
    RECT r{};
    GetWindowRect(b, &r);
    buttons.emplace_back(r.left, b);
  }
  std::sort(buttons.begin(), buttons.end());
  ASSERT_EQ(buttons.size(), 5u);
  // The pointer comes from outside the window and rests on the button, as a
  // user's does while the film plays.
  RECT r{};
  GetWindowRect(buttons[1].second, &r);
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  wininput::SendScreenMove(0, 0);
  wininput::SettleDisplayEvents(main);
  wininput::SendScreenMove(centre.x, centre.y);
  wininput::SettleDisplayEvents(main);
  ASSERT_EQ(WindowFromPoint(centre), buttons[1].second);
  // A hint shown before (the pointer may have rested on another button as
  // the window came up) stays up until the player handles the move here.
  const std::wstring expected = Russian("Command.204") + L" (A)";
  std::wstring hint;
  EXPECT_TRUE(WaitFor([&] { return (hint = ShownHint(pid)) == expected; })) << Utf8(hint);

  // The preferences: their caption and the texts of the first page.
  Post(main, 450);
  HWND dialog = process.WaitForWindow("TfrConfig");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WideText(dialog), Russian("Config"));
  std::vector<std::wstring> texts;
  EXPECT_TRUE(WaitFor([&] {
    texts = TextsIn(dialog);
    return Contains(texts, Russian("Config.Interface")) && Contains(texts, Russian("Config.Cancel"));
  }));
}

// The text of the clipboard in UTF-16; "" when it holds none.
std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

// A text with its line breaks as blanks: a message may be wrapped.
std::wstring OneLine(std::wstring text) {
  for (std::size_t at; (at = text.find(L"\r\n")) != std::wstring::npos;) text.replace(at, 2, L" ");
  return text;
}

bool HasAll(const std::wstring& text, std::initializer_list<std::wstring> parts) {
  return std::all_of(parts.begin(), parts.end(), [&](const std::wstring& p) { return text.find(p) != std::wstring::npos; });
}

// Texts built from the language's texts and names of the system's code page
// in one text, and subtitle lines of another code page: the information
// line with tags of every kind, the media-information window, a written
// report, and two subtitle files, one in code page 1251 drawn in the
// subtitle character set 204, one in UTF-8. Read back through the wide calls
// (and the report as its bytes), each reads as its characters.
TEST(RussianRun, InformationTextsReportAndSubtitlesReadAsTheirCharacters) {
  ASSERT_EQ(GetACP(), 1252u) << "the test is about a Western system";
  TInstallation kz("kz_russian_texts", true,
                   "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"Russian\"/><Video VideoRenderer=\"1\"/>"
                   "<OnOpen Play=\"0\"/><Subtitles AutoLoad=\"1\" Charset=\"204\"/>"
                   "<OSD InfoStr=\"{FILENAME}|{AudioFormat}|{VideoFPS}|{VideoBitrate}|{AUDIOBITRATE}|{VideoDurationText}"
                   "|{AudioDurationText}|{DURATION}|{VIDEOWIDTH}\"><Info Show=\"1\" Duration=\"60\" Pos=\"1\"/></OSD></APP>\r\n");
  // MJPEG picture (160x120, 25 fps) and PCM sound (44100 Hz, mono) for 1 s,
  // named in the system's code page.
  const std::string film = kz.dir.Path() + "\\caf\xE9.avi";
  ASSERT_TRUE(CopyFileA(testsupport::HostPath(MEDIA_FIXTURES_DIR "/mjpeg.avi").c_str(), film.c_str(), FALSE));
  testsupport::WriteFile(kz.dir.Path() + "\\caf\xE9.srt", "1\r\n00:00:00,000 --> 00:00:04,000\r\n\xCF\xF0\xE8\xE2\xE5\xF2\r\n\r\n");
  testsupport::WriteFile(kz.dir.Path() + "\\caf\xE9.ssa",
                         "\xEF\xBB\xBF[Script Info]\r\nDialogue: Marked=0,0:00:00.00,0:00:04.00,Default,,0000,0000,0000,,"
                         "\xD0\x9C\xD0\xB8\xD1\x80\r\n");
  TProcess process(kz.Exe(), "\"" + film + "\"", kz.dir.Path());
  HWND main = process.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kz.WaitForLog("-TPlayer.PlayFile")) << kz.Log();

  // The information line and both subtitle lines.
  const std::wstring hz = Russian("Info.Hz"), kbit = Russian("Info.KBitPerSec"), sec = Russian("Info.Sec");
  std::vector<std::wstring> panels;
  const auto shown = [&](std::initializer_list<std::wstring> parts) {
    return std::any_of(panels.begin(), panels.end(), [&](const std::wstring& t) { return HasAll(OneLine(t), parts); });
  };
  EXPECT_TRUE(WaitFor([&] {
    panels = PanelTexts(main);
    return shown({L"café.avi|44100 " + hz + L", Mono |25.00 " + hz + L"|",
                  L"|705 " + kbit + L"|1 " + sec + L"|1 " + sec + L"|0:00:01|160"}) &&
           shown({L"Привет"}) && shown({L"Мир"});
  }));
  for (const std::wstring& text : panels) {
    EXPECT_EQ(text.find(L'?'), std::wstring::npos) << Utf8(text);
    EXPECT_EQ(text.find(L'Ã'), std::wstring::npos) << Utf8(text);
    EXPECT_EQ(text.find(L'Ð'), std::wstring::npos) << Utf8(text);
    EXPECT_EQ(text.find(L'-'), std::wstring::npos) << "no bit rate below zero: " << Utf8(text);
  }

  // The media-information window: its duration row (the fifth) copied from
  // its menu to the clipboard.
  Post(main, 51);
  HWND info = process.WaitForWindow("TfrInfo");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(WideText(info), Russian("Info.Caption"));
  HWND grid = Child(info, "TStringGrid");
  ASSERT_NE(grid, nullptr);
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  // Read only once the copy has changed it: a read holds the clipboard open.
  const DWORD before = GetClipboardSequenceNumber();
  POINT at{200, 4 * 16 + 9};
  ClientToScreen(grid, &at);
  wininput::SendScreenMove(at.x, at.y);
  wininput::SettleDisplayEvents(grid);
  wininput::SendScreenMove(at.x, at.y, MOUSEEVENTF_RIGHTDOWN);
  wininput::SendScreenMove(at.x, at.y, MOUSEEVENTF_RIGHTUP);
  HWND menu = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (menu = process.TopWindow("#32768")) != nullptr; }));
  RECT m{};
  GetWindowRect(menu, &m);
  wininput::SendScreenMove(m.left + 20, m.top + 10);
  wininput::SendScreenMove(m.left + 20, m.top + 10, MOUSEEVENTF_LEFTDOWN);
  wininput::SendScreenMove(m.left + 20, m.top + 10, MOUSEEVENTF_LEFTUP);
  std::wstring copied;
  EXPECT_TRUE(WaitFor([&] { return GetClipboardSequenceNumber() != before && !(copied = ClipboardText()).empty(); }));
  EXPECT_EQ(copied, L"1 " + sec + L" (0:00:01.000)\r\n");
  PostMessageA(info, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(info); }));

  // The report of the playlist: the built-in page in UTF-8.
  Post(main, 262);
  HWND dialog = process.WaitForWindow("#32770");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WideText(dialog), Russian("Core.Title.Dialog.Report"));
  const std::string report = kz.dir.Path() + "\\report.kzr"; // a type nothing opens
  HWND name = wininput::FileNameBox(dialog);
  ASSERT_NE(name, nullptr);
  SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(report.c_str()));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return classlib::FileExists(report) && testsupport::ReadFile(report).ends_with("</HTML>"); }));
  const std::string written = testsupport::ReadFile(report);
  EXPECT_TRUE(written.starts_with("\xEF\xBB\xBF<HTML>"));
  for (const std::wstring& part : {std::wstring(L"café.avi (AVI)"), L"1 " + sec + L" (0:00:01.000)", L"44100 " + hz + L", Mono 705 " + kbit,
                                   L"25.00 " + hz})
    EXPECT_NE(written.find(Utf8(part)), std::string::npos) << Utf8(part) << "\n" << written;
  EXPECT_EQ(written.find("VBR:(-"), std::string::npos) << written;
}

} // namespace
