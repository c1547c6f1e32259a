// Every page of the configuration dialog of the real KZ.exe in the default
// language, Russian, under the Western code page: each caption of a label,
// check box, radio button, button and group box fits its control, and each
// control its page, measured in the page's font.
#include "ConfigRun.h"
#include "KZProcess.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

using namespace kzrun;

namespace {

const char* const PageClasses[] = {"TCPInterface", "TCPMouse",     "TCPPlayList", "TCPEvents",     "TCPVideo",
                                   "TCPSound",     "TCPSystem",    "TCPOSD",      "TCPFileTypes",  "TCPKeyboard",
                                   "TCPWinLIRC",   "TCPWinAMP",    "TCPDirectShow", "TCPGlobalKeys", "TCPAviSynth"};

std::wstring WideText(HWND wnd) {
  wchar_t text[512] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(wnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, Timeout, &copied);
  return text;
}

std::string Utf8(const std::wstring& text) { return classlib::Utf16ToUtf8(std::u16string(text.begin(), text.end())); }

// The width of the text's longest line in the pages' font, plain or bold
// (the font of an option that needs a restart).
int TextWidth(const std::wstring& text, bool bold) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontW(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Sans Serif");
  HGDIOBJ old = SelectObject(dc, font);
  int widest = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(L'\n', start), text.size());
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    // "&" marks the access key and takes no room.
    for (std::size_t at; (at = line.find(L'&')) != std::wstring::npos;) line.erase(at, 1);
    SIZE size{};
    GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
    start = end + 1;
  }
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return widest;
}

} // namespace

TEST(ConfigTextsRun, EveryRussianCaptionFitsItsControlOnEveryPage) {
  ASSERT_EQ(GetACP(), 1252u) << "the test is about a Western system";
  TConfigRun run("kz_config_texts",
                 "<?xml version=\"1.0\"?>\r\n<APP><FrontEnd Language=\"Russian\"/><Video VideoRenderer=\"1\"/></APP>\r\n");
  ASSERT_NE(run.main, nullptr);
  HWND dialog = run.OpenDialog();
  ASSERT_NE(dialog, nullptr);
  // The category tree shows each name whole. The tree lives in KZ's
  // process, so its items are read through memory taken there.
  {
    HWND tree = Child(dialog, "SysTreeView32");
    ASSERT_NE(tree, nullptr);
    RECT client{};
    GetClientRect(tree, &client);
    DWORD pid = 0;
    GetWindowThreadProcessId(tree, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    ASSERT_NE(process, nullptr);
    struct Remote {
      TVITEMW item;
      RECT rect;
      wchar_t text[128];
    };
    auto* remote = static_cast<Remote*>(VirtualAllocEx(process, nullptr, sizeof(Remote), MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(remote, nullptr);
    int count = 0;
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
         item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      ++count;
      SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
      Remote local{};
      local.item.mask = TVIF_TEXT;
      local.item.hItem = item;
      local.item.pszText = remote->text;
      local.item.cchTextMax = 128;
      *reinterpret_cast<HTREEITEM*>(&local.rect) = item;
      ASSERT_TRUE(WriteProcessMemory(process, remote, &local, sizeof local, nullptr));
      ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&remote->item)));
      ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&remote->rect)));
      ASSERT_TRUE(ReadProcessMemory(process, remote, &local, sizeof local, nullptr));
      const std::wstring text(local.text);
      EXPECT_LE(local.rect.right, client.right) << "category \"" << Utf8(text) << "\": " << local.rect.right << " > " << client.right;
    }
    EXPECT_EQ(count, 15);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
  }
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(PageClasses[i]);
    // Selected by the tree's message: the last categories lie below its
    // visible part.
    HWND tree = Child(dialog, "SysTreeView32");
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (int k = 0; k < i && item; ++k)
      item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    ASSERT_NE(item, nullptr);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    HWND page = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (page = Child(dialog, PageClasses[i])) && IsWindowVisible(page); }));
    RECT pageRect{};
    GetWindowRect(page, &pageRect);
    for (HWND control : Descendants(page, "")) {
      if (!IsWindowVisible(control)) continue;
      char cls[64] = {};
      GetClassNameA(control, cls, sizeof cls);
      const std::string kind = cls;
      const LONG style = GetWindowLongA(control, GWL_STYLE);
      int room = 0; // the text's part of the control's width
      RECT r{};
      GetWindowRect(control, &r);
      const int width = r.right - r.left;
      if (kind == "Button") {
        const LONG type = style & BS_TYPEMASK;
        room = type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON
                   ? width - 18
                   : width - 6;
      } else if (kind == "TLabel") {
        room = width;
      } else if (kind == "TGroupBox" || kind == "TRadioGroup") {
        room = width - 8; // the caption starts 8 pixels in
      } else {
        continue;
      }
      const std::wstring text = WideText(control);
      if (text.empty()) continue;
      const int needed = TextWidth(text, false);
      EXPECT_LE(needed, room) << kind << " \"" << Utf8(text) << "\": " << needed << " > " << room;
      EXPECT_LE(r.right, pageRect.right) << kind << " \"" << Utf8(text) << "\" leaves the page";
    }
  }
}
