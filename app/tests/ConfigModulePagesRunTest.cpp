// The module pages of the configuration dialog in the real KZ.exe under real
// clicks and keys: AviSynth scripts, the WinLIRC switch against a loopback
// server, forced filters and recording a system-wide key.
#include "KZProcess.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <windows.h>

#include <commctrl.h>

#include <filesystem>

using namespace kzrun;

namespace {

std::string PrefsWith(const std::string& more) {
  return "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"English\"/><Video VideoRenderer=\"1\"/>" + more +
         "</APP>\r\n";
}

std::vector<HWND> Descendants(HWND parent, const std::string& cls, const std::string& text = "") {
  struct Search {
    const std::string& cls;
    const std::string& text;
    std::vector<HWND> found;
  } search{cls, text, {}};
  EnumChildWindows(
      parent,
      [](HWND wnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        char name[64] = {}, caption[256] = {};
        GetClassNameA(wnd, name, sizeof name);
        GetWindowTextA(wnd, caption, sizeof caption);
        if (std::string(name).rfind(s->cls, 0) == 0 && (s->text.empty() || s->text == caption)) s->found.push_back(wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND Child(HWND parent, const std::string& cls, const std::string& text = "") {
  const std::vector<HWND> found = Descendants(parent, cls, text);
  return found.empty() ? nullptr : found.front();
}

// The control's own text (GetWindowText of another process's window reads
// only its caption).
std::string Text(HWND wnd) {
  char text[4096] = {};
  SendMessageA(wnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

void ClickAt(HWND wnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(wnd, &p);
  INPUT in[3] = {};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = MulDiv(p.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    i.mi.dy = MulDiv(p.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
  // The pointer goes there first, and the program takes the display's
  // pointer motions it has not taken yet (it does so when it waits for
  // input): a late one moves the cursor away between press and release:
  // a tree then starts a drag, a button is released off itself.
  SendInput(1, &in[0], sizeof(INPUT));
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pid)) {
    SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_NORMAL, Timeout, nullptr);
    WaitForInputIdle(process, Timeout);
    SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_NORMAL, Timeout, nullptr);
    CloseHandle(process);
  }
  SendInput(2, &in[1], sizeof(INPUT));
  Sleep(150);
}

void Click(HWND wnd) {
  ASSERT_NE(wnd, nullptr);
  RECT r{};
  GetClientRect(wnd, &r);
  ClickAt(wnd, r.right / 2, r.bottom / 2);
}

void ClickBox(HWND wnd) {
  ASSERT_NE(wnd, nullptr);
  RECT r{};
  GetClientRect(wnd, &r);
  ClickAt(wnd, 6, r.bottom / 2);
}

void Keys(std::initializer_list<WORD> down) {
  std::vector<INPUT> in;
  for (WORD k : down) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    in.push_back(i);
  }
  for (auto it = down.end(); it != down.begin();) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = *--it;
    i.ki.dwFlags = KEYEVENTF_KEYUP;
    in.push_back(i);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  Sleep(150);
}

template <class F> bool WaitFor(F done, int timeoutMs = Timeout) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (done()) return true;
    Sleep(20);
  }
  return done();
}

struct TRun {
  explicit TRun(const std::string& name, const std::string& prefs) : kz(name, true, prefs), process(kz.Exe(), "", kz.dir.Path()) {
    main = process.WaitForMainWindow();
  }
  HWND OpenDialog() {
    Post(main, 450);
    HWND dialog = process.WaitForWindow("TfrConfig");
    if (dialog) {
      SetForegroundWindow(dialog);
      WaitFor([&] { return GetForegroundWindow() == dialog; }, 3000);
    }
    return dialog;
  }
  bool Close(HWND dialog, const std::string& button) {
    Click(Child(dialog, "Button", button));
    return WaitFor([&] { return !IsWindowVisible(dialog); });
  }
  std::string Saved() const { return testsupport::ReadFile(kz.dir / "KZ.xml"); }
  TInstallation kz;
  TProcess process;
  HWND main = nullptr;
};

// The attribute of the first element of the tag after from.
std::string Attr(const std::string& xml, const std::string& tag, const std::string& name, std::size_t from = 0) {
  const std::size_t at = xml.find("<" + tag + " ", from);
  if (at == std::string::npos) return "<none>";
  const std::size_t end = xml.find('>', at);
  const std::size_t a = xml.find(" " + name + "=\"", at);
  if (a == std::string::npos || a > end) return "<none>";
  const std::size_t open = a + name.size() + 3;
  return xml.substr(open, xml.find('"', open) - open);
}

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // Asked in UTF-16: the ANSI answer across processes stops at the first character here.
    wchar_t text[256] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    std::string narrow;
    for (const wchar_t* p = text; *p; ++p) narrow += static_cast<char>(*p);
    items.push_back(narrow);
  }
  return items;
}
} // namespace

TEST(ConfigModulePages, ScriptsListedWhateverTheExtensionsCaseAndOnlyAChosenRowIsSaved) {
  TRun run("cfgmod_avs", PrefsWith("<Config ActivePage=\"14\"/><Modules><AviSynth Enabled=\"0\" Script=\"A.AVS\"/></Modules>"));
  ASSERT_NE(run.main, nullptr);
  const std::string folder = run.kz.dir / "Plugins/AviSynth";
  std::filesystem::create_directories(folder);
  testsupport::WriteFile(folder + "/b.AVS", "b script\r\n");
  testsupport::WriteFile(folder + "/a.avs", "DirectShowSource(\"{SOURCE}\")\r\nSharpen(0.3)\r\n");
  testsupport::WriteFile(folder + "/c.txt", "not a script\r\n");
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND page = Child(dialog, "TCPAviSynth");
  ASSERT_NE(page, nullptr);
  HWND list = Child(page, "ListBox");
  // "A.AVS" differs from "a.avs" in case only: the first row is chosen.
  EXPECT_EQ(ListItems(list), (std::vector<std::string>{"a.avs", "b.AVS"}));
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Text(Child(page, "Edit")), "DirectShowSource(\"{SOURCE}\")\r\nSharpen(0.3)");
  HWND use = Child(page, "Button", "Open files through Avisynth script");
  ClickBox(use);
  ASSERT_TRUE(WaitFor([&] { return SendMessageA(use, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000));
  ASSERT_TRUE(run.Close(dialog, "OK"));
  const std::string saved = run.Saved();
  EXPECT_EQ(Attr(saved, "AviSynth", "Script"), "a.avs");
  EXPECT_EQ(Attr(saved, "AviSynth", "Enabled"), "1");
}

TEST(ConfigModulePages, UseWinLIRCConnectsAtOnceAndCancelClosesTheConnection) {
  WSADATA wsa{};
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
  SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int length = sizeof address;
  getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
  ASSERT_EQ(listen(server, 1), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));

  TRun run("cfgmod_wirc", PrefsWith("<Config ActivePage=\"10\"/><Modules><WinLIRC Enabled=\"0\" Server=\"127.0.0.1\" Port=\"" +
                                    port + "\" RepeatDelay=\"0\"/></Modules>"));
  ASSERT_NE(run.main, nullptr);
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND page = Child(dialog, "TCPWinLIRC");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Child(page, "TLabel", "Disconnected"), nullptr) << "the localised text until the first change";
  EXPECT_NE(Child(page, "TLabel", "WinLIRC is offline"), nullptr);
  // A stored delay switch "0" leaves the delay slider disabled.
  const std::vector<HWND> sliders = Descendants(page, "msctls_trackbar32");
  ASSERT_EQ(sliders.size(), 2u);
  EXPECT_EQ(IsWindowEnabled(sliders[0]) + IsWindowEnabled(sliders[1]), 1);

  HWND use = Child(page, "Button", "Use WinLIRC");
  ClickBox(use);
  ASSERT_TRUE(WaitFor([&] { return SendMessageA(use, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000));
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(server, &ready);
  timeval wait{20, 0};
  ASSERT_EQ(select(0, &ready, nullptr, nullptr, &wait), 1) << "the client connects before OK";
  SOCKET client = accept(server, nullptr, nullptr);
  ASSERT_NE(client, INVALID_SOCKET);
  const DWORD connected = GetTickCount();
  EXPECT_TRUE(WaitFor([&] { return Child(page, "TLabel", "Connected") != nullptr; }, 5000));
  EXPECT_LT(GetTickCount() - connected, 2000u) << "the state follows within a few timer ticks";

  ASSERT_TRUE(run.Close(dialog, "Cancel"));
  FD_ZERO(&ready);
  FD_SET(client, &ready);
  wait = {20, 0};
  ASSERT_EQ(select(0, &ready, nullptr, nullptr, &wait), 1);
  char byte = 0;
  EXPECT_EQ(recv(client, &byte, 1, 0), 0) << "Cancel leaves the stored switch off: the client closes";
  EXPECT_EQ(Attr(run.Saved(), "WinLIRC", "Enabled"), "0");
  closesocket(client);
  closesocket(server);
  WSACleanup();
}

TEST(ConfigModulePages, ForcedFiltersKeepTheirOrderAndAnInvalidRowOpensNothing) {
  const std::string list = "{zzz},{E436EBB5-524F-11CE-9F53-0020AF0BA770}";
  TRun run("cfgmod_ds", PrefsWith("<Config ActivePage=\"12\"/><Modules><DirectShow ForceFilters=\"" + list + "\"/></Modules>"));
  ASSERT_NE(run.main, nullptr);
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND page = Child(dialog, "TCPDirectShow");
  ASSERT_NE(page, nullptr);
  HWND rows = Child(page, "ListBox");
  ASSERT_EQ(SendMessageA(rows, LB_GETCOUNT, 0, 0), 2);
  ClickAt(rows, 20, 6);
  ASSERT_EQ(SendMessageA(rows, LB_GETCURSEL, 0, 0), 0);
  Click(Child(page, "Button", "Properties"));
  Sleep(300);
  EXPECT_TRUE(IsWindowEnabled(dialog)) << "no property frame for a row that is no class id";
  ASSERT_TRUE(run.Close(dialog, "OK"));
  EXPECT_EQ(Attr(run.Saved(), "DirectShow", "ForceFilters"), list);

  dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  page = Child(dialog, "TCPDirectShow");
  rows = Child(page, "ListBox");
  for (int i = 0; i < 2; ++i) {
    ClickAt(rows, 20, 6);
    Click(Child(page, "Button", "Remove"));
  }
  EXPECT_EQ(SendMessageA(rows, LB_GETCOUNT, 0, 0), 0);
  ASSERT_TRUE(run.Close(dialog, "OK"));
  EXPECT_EQ(Attr(run.Saved(), "DirectShow", "ForceFilters"), "");
}

TEST(ConfigModulePages, APressedCombinationIsRecordedWhileItsHotKeyIsRegistered) {
  TRun run("cfgmod_keys",
           PrefsWith("<Config ActivePage=\"13\"/><Modules><GlobalKeys enabled=\"1\" MMKeys=\"0\"/></Modules>"
                     "<GlobalKeys><Keys Name=\"\xC2\xEE\xF1\xEF\xF0\xEE\xE8\xE7\xE2\xE5\xE4\xE5\xED\xE8\xE5 / "
                     "\xCF\xE0\xF3\xE7\xE0\" Key=\"Ctrl+Alt+Space\"/></GlobalKeys>"));
  ASSERT_NE(run.main, nullptr);
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND page = Child(dialog, "TCPGlobalKeys");
  ASSERT_NE(page, nullptr);
  HWND grid = Child(page, "TStringGrid");
  ASSERT_NE(grid, nullptr);
  ClickAt(grid, 260, 175); // the key cell of row 8, "Mute sound"
  Keys({VK_CONTROL, VK_MENU, 'M'});
  ClickAt(grid, 260, 15 + 20); // the key cell of row 1
  Keys({VK_SHIFT});            // a modifier alone records nothing
  ASSERT_TRUE(run.Close(dialog, "OK"));
  const std::string saved = run.Saved();
  const std::size_t keys = saved.find("<GlobalKeys>");
  ASSERT_NE(keys, std::string::npos);
  std::vector<std::string> names, texts;
  for (std::size_t at = saved.find("<Keys ", keys); at != std::string::npos && at < saved.find("</GlobalKeys>");
       at = saved.find("<Keys ", at + 1)) {
    names.push_back(Attr(saved, "Keys", "Name", at));
    texts.push_back(Attr(saved, "Keys", "Key", at));
  }
  ASSERT_EQ(texts.size(), 12u);
  EXPECT_EQ(texts[0], "Ctrl+Alt+Space");
  EXPECT_EQ(texts[7], "Ctrl+Alt+M");
  EXPECT_EQ(texts[1], "Ctrl+Alt+Right") << "a modifier alone records nothing";
  EXPECT_EQ(names[7], "\xCE\xF2\xEA\xEB\xFE\xF7\xE8\xF2\xFC \xE7\xE2\xF3\xEA");
  EXPECT_EQ(Attr(saved, "GlobalKeys", "enabled"), "1");
}
