// The main window's minimising (to the tray, hidden by the boss key, or
// iconic), its tray icon, and its auxiliary windows.
#include "MainUnit.h"

#include "CachedFile.h"
#include "CmdParams.h"
#include "CoreServices.h"
#include "DShowHlp.h"
#include "MediaInfo.h"
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "PlayList.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstring>

using namespace classlib;

bool PlayingBeforeMinimize = false;

namespace {

// "MinAnimate" of the desktop's window metrics reads 1.
bool AnimationOff() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop\\WindowMetrics", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  char value[32] = {};
  // One byte is held back, so text stored without a closing zero still ends inside the zeroed
  // buffer.
  DWORD size = sizeof value - 1, type = 0;
  const bool read = RegQueryValueExA(key, "MinAnimate", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                    ERROR_SUCCESS;
  RegCloseKey(key);
  if (!read) return false;
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD number = 0;
    std::memcpy(&number, value, sizeof number);
    return number == 1;
  }
  std::int64_t number = 0;
  return type == REG_SZ && TryStrToInt(Trim(value), number) && number == 1;
}

RECT TrayRect() {
  RECT r{};
  if (HWND tray = TfrMain::FindTrayWindow()) GetWindowRect(tray, &r);
  return r;
}

bool HasVideo() { return DirectShowHelper && DirectShowHelper->Graph && DirectShowHelper->HasVideo; }

} // namespace

// ---- minimising and restoring

void TfrMain::MinimizeWindow() {
  // Both flags stay as set until the opposite move. SetWindowState below can raise the
  // application's minimise event, and AppMinimize uses Minimizing to ignore it.
  Minimizing = true;
  Restoring = false;
  // Must come before Pause, which would change PlayState and lose the answer that RestoreWindow
  // needs.
  PlayingBeforeMinimize = PlayState == 1 || PlayState == 3;
  const bool bossHidden = BossKeyState && *BossKeyState == 1;
  // The preference pauses only with an active Stop button and a video; the boss key pauses without
  // asking for either.
  if (PrefsOrNone().ReadBool("OnMinimize.Pause") && Buttons[btStop]->Active && HasVideo())
    Pause();
  else if (bossHidden)
    Pause();
  // The application's window is the main form's own: minimising the
  // application is minimising the form.
  if (MinimizeToTray) {
    RECT from{};
    // Measured before minimising, since an iconic window no longer reports its place on the
    // screen.
    GetWindowRect(Handle(), &from);
    SetWindowState(wsMinimized);
    MinimizedToTray = true;
    Hide();
    if (!AnimationOff()) {
      const RECT to = TrayRect();
      DrawAnimatedRects(Handle(), IDANI_CAPTION, &from, &to);
    }
    // The boss key leaves nothing of the program on the screen.
    if (bossHidden) {
      GatherToolWindows();
      ToolWindows.Hide();
      RemoveTrayIcon();
    }
  } else if (bossHidden) {
    GatherToolWindows();
    ToolWindows.Hide();
    Hide();
  } else {
    SetWindowState(wsMinimized);
  }
}

void TfrMain::RestoreWindow() {
  Minimizing = false;
  Restoring = true;
  if (MinimizeToTray && !Visible()) {
    const RECT from = TrayRect();
    RECT to{};
    GetWindowRect(Handle(), &to);
    DrawAnimatedRects(Handle(), IDANI_CAPTION, &from, &to);
    // Puts back the icon that a boss-key hide removed. State 1 hides the window and removes the
    // icon, this line adds it, and the state becomes 2 below, so the next ordinary minimise finds
    // 2 instead of 1 and keeps the icon.
    if (BossKeyState && *BossKeyState != 0 && !TrayIconShown) AddTrayIcon();
  }
  Show();
  // Show alone can leave the window minimised, because MinimizeWindow made it so before hiding it.
  if (IsIconic(Handle())) SetWindowState(wsNormal);
  SetForegroundWindow(Handle());
  // Windows freed while hidden (one that freed itself on closing, the
  // information window of a modal call that returned) leave their slots.
  GatherToolWindows();
  ToolWindows.Restore();
  if (BossKeyState) *BossKeyState = 2;
  if (PrefsOrNone().ReadBool("OnMinimize.RestorePlayback") && HasVideo() && PlayingBeforeMinimize) Play();
}

void TfrMain::ToggleMinimize() {
  if (Visible() && !IsIconic(Handle())) {
    MinimizeWindow();
  } else {
    RestoreWindow();
    MinimizedToTray = false;
  }
}

// A hidden window counts in tray mode, an iconic one otherwise. The first test avoids creating a
// window handle just to answer.
bool TfrMain::IsMinimized() {
  if (!HandleAllocated()) return false;
  return MinimizeToTray ? !Visible() : IsIconic(Handle()) != FALSE;
}

// Without the test, a minimise started by MinimizeWindow itself could run it again, and the second
// pass would note the paused state in PlayingBeforeMinimize.
void TfrMain::AppMinimize() {
  if (!Minimizing) MinimizeWindow();
}

void TfrMain::AppRestore() {
  if (!Restoring) RestoreWindow();
}

// ---- the tray icon

void TfrMain::AddTrayIcon() {
  TrayIconData = NOTIFYICONDATAA{};
  TrayIconData.cbSize = NOTIFYICONDATAA_V1_SIZE;
  TrayIconData.hWnd = Handle();
  // The window handle and this number identify the icon for later changes and removal, so
  // TrayIconData must outlive this call.
  TrayIconData.uID = 0;
  TrayIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  TrayIconData.uCallbackMessage = WM_TRAYICON;
  TrayIconData.hIcon = LoadIconA(GetModuleHandleA(nullptr), "TRAY");
  if (!TrayIconData.hIcon) TrayIconData.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  CopyTip("Tarvel " + (Core ? Core->GetVersionText() : std::string()));
  Shell_NotifyIconA(NIM_ADD, &TrayIconData);
  TrayIconShown = true;
}

void TfrMain::CopyTip(const std::string& tip) {
  // The first version of the structure has a tip of 64 characters.
  const std::size_t length = std::min<std::size_t>(tip.size(), 63);
  std::memset(TrayIconData.szTip, 0, sizeof TrayIconData.szTip);
  std::memcpy(TrayIconData.szTip, tip.data(), length);
}

void TfrMain::SetTrayTip(const std::string& tip) {
  if (!TrayIconShown) return;
  CopyTip(tip);
  Shell_NotifyIconA(NIM_MODIFY, &TrayIconData);
}

void TfrMain::RemoveTrayIcon() {
  Shell_NotifyIconA(NIM_DELETE, &TrayIconData);
  TrayIconShown = false;
}

void TfrMain::WMTrayIcon(TMessage& m) {
  if (m.LParam == WM_LBUTTONUP) {
    ToggleMinimize();
  } else if (m.LParam == WM_RBUTTONUP) {
    // Windows closes a tray menu on a click elsewhere only if its owner is in the foreground.
    SetForegroundWindow(Handle());
    ShowPopupMenu();
  }
  DefaultHandler(m);
}

namespace {
BOOL CALLBACK NoteTrayNotifyWindow(HWND child, LPARAM param) {
  char name[64] = {};
  GetClassNameA(child, name, sizeof name);
  if (UpperCase(name) == "TRAYNOTIFYWND") *reinterpret_cast<HWND*>(param) = child;
  // Going on after a match means that the last matching window is the one kept.
  return TRUE;
}
} // namespace

HWND TfrMain::FindTrayWindow() {
  HWND shell = FindWindowA("Shell_TrayWnd", nullptr);
  if (!shell) return nullptr;
  HWND found = nullptr;
  EnumChildWindows(shell, NoteTrayNotifyWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// ---- tool windows

void TToolWindows::Hide() {
  for (int i = 0; i < Count; ++i)
    if (Window[i] && Window[i]->HandleAllocated() && Window[i]->Visible()) {
      Window[i]->Hide();
      // Marks just the windows that were visible, so Restore does not open ones that were closed
      // already.
      hidden_[i] = true;
    } else if (i == Codecs && CodecsWindow && IsWindowVisible(CodecsWindow)) {
      ShowWindow(CodecsWindow, SW_HIDE);
      hidden_[i] = true;
    }
}

void TToolWindows::Restore() {
  for (int i = 0; i < Count; ++i) {
    if (!hidden_[i]) continue;
    // Cleared before the slot is tested, so a window freed in the meantime does not leave a mark
    // for a later form in the same slot.
    hidden_[i] = false;
    if (!Window[i] && i == Codecs && IsWindow(CodecsWindow)) {
      ShowWindow(CodecsWindow, SW_SHOW);
      SetForegroundWindow(CodecsWindow);
    }
    if (!Window[i]) continue;
    Window[i]->Show();
    if (i == About)
      SetWindowPos(Window[i]->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    else
      SetForegroundWindow(Window[i]->Handle());
  }
}

