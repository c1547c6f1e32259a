/*
 * Puts an error report together as text and shows it in a modal dialog. The constructor lays out
 * the controls and publishes the window in frError; ShowReport then fills the memo through
 * FillReport and runs the dialog. The system description comes from GetSystemInfo, which is static
 * and so needs no window.
 */
#include "Error.h"

#include "CoreServices.h"
#include "MultiLog.h"
#include "SysUtils.h"
#include "ToolRules.h"

using namespace classlib;

TfrError::TfrError() {
  frError = this;
  SetCaption("Error");
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetClientSize(391, 247);
  imSign.SetParent(this);
  imSign.SetBounds(8, 8, 37, 37);
  imSign.OnPaint = [this](TObject*) {
    DrawIconEx(imSign.Canvas().Handle(), 2, 2, LoadIconA(nullptr, IDI_HAND), 32, 32, 0, nullptr, DI_NORMAL);
  };
  lbTitle.SetParent(this);
  lbTitle.SetCaption("Error");
  lbTitle.SetBounds(56, 18, 327, 16);
  mmDescr.SetParent(this);
  mmDescr.SetReadOnly(true);
  mmDescr.SetWordWrap(false);
  mmDescr.SetScrollBars(ssBoth);
  mmDescr.SetBounds(8, 52, 375, 154);
  sbCopy.SetParent(this);
  sbCopy.SetCaption("Copy to clipboard");
  sbCopy.SetBounds(8, 214, 130, 25);
  sbCopy.OnClick = [this](TObject*) { CopyClick(); };
  btHalt.SetParent(this);
  btHalt.SetCaption("Halt Application");
  btHalt.SetBounds(253, 214, 130, 25);
  // Ends the process at once: no further events.
  btHalt.OnClick = [](TObject*) { std::exit(1); };
}

TfrError::~TfrError() {
  // Another window may have taken frError over since, so it is cleared only while it still points
  // here.
  if (frError == this) frError = nullptr;
}

void TfrError::FillReport(const std::string& message) {
  SetCaption(LangText("Error.AppError"));
  lbTitle.SetCaption(LangText("Error.BugReport"));
  // Without a Core the version is left blank, so a report can still be made.
  mmDescr.SetLines({"Tarvel " + (Core ? Core->GetVersionText() : std::string()), message, LogReportText(),
                    GetSystemInfo()});
}

void TfrError::ShowReport(const std::string& message) {
  FillReport(message);
  ShowModal();
}

std::string TfrError::GetSystemInfo() {
  std::string text;
  OSVERSIONINFOA version{};
  // The size of OSVERSIONINFOA: five 4-byte fields and a 128-byte text. GetVersionExA fails unless
  // it is set first.
  version.dwOSVersionInfoSize = 148;
  if (GetVersionExA(&version))
    text = tools::SystemVersionLine(static_cast<int>(version.dwPlatformId), static_cast<int>(version.dwMajorVersion),
                                    static_cast<int>(version.dwMinorVersion), static_cast<int>(version.dwBuildNumber),
                                    version.szCSDVersion);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char value[256] = {};
    // One byte less than the buffer, because registry text need not end in a zero; the last byte
    // stays zero and ends it.
    DWORD size = sizeof value - 1, type = 0;
    if (RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      text += "\r\nDirectX " + std::string(value);
    RegCloseKey(key);
  }
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  text += "\r\nWinDir: " + std::string(windows);
  return text;
}

void TfrError::CopyClick() {
  mmDescr.SelectAll();
  // WM_COPY takes only the selected text, hence SelectAll before it; the selection is dropped
  // again afterwards.
  SendMessageA(mmDescr.Handle(), WM_COPY, 0, 0);
  mmDescr.SetSelLength(0);
}
