/*
 * Wraps Win32 calls for folders, file names, versions, power, windows, child processes and the
 * folder dialog. Power requests go through the PowerRequests object after the shutdown privilege
 * has been asked for, and the monitor request also updates MonitorOff. ForceForeground and
 * BringAppToFront share SetForegroundAttached, which joins the input of two threads for the length
 * of one call. The folder dialog gets its start folder through a file-level string, so that string
 * has to be set before the dialog opens and serves one dialog at a time.
 */
#include "SystemHelper.h"

#include "Forms.h"
#include "FrontEnd.h"
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "SysUtils.h"
#include "Utf8.h"

#include <psapi.h>
#include <shlobj.h>

#include <string_view>

using classlib::Application;
using classlib::ExtractFilePath;
using classlib::IncludeTrailingPathDelimiter;

namespace {
// FALSE asks the shell not to create a missing folder. A failed call and an empty path both give
// an empty string, which GetMyDocumentsDir tests for.
std::string SpecialFolder(int csidl) {
  char path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE) || !path[0]) return {};
  return IncludeTrailingPathDelimiter(path);
}

// Best effort: the power request follows whether or not this succeeds.
void EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // The privilege is known to the token by a LUID that can differ between machines and restarts,
  // so it is looked up by name.
  if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid))
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  CloseHandle(token);
}

// Makes window the foreground window with the input of the calling thread
// attached to the current foreground window's thread.
bool SetForegroundAttached(HWND window) {
  const DWORD own = GetCurrentThreadId();
  // With no foreground window the thread id comes back as 0. Then, or when the calling thread owns
  // the foreground window itself, there is nothing to attach.
  const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const bool attach = foreground != 0 && foreground != own;
  if (attach) AttachThreadInput(own, foreground, TRUE);
  const bool done = SetForegroundWindow(window) != 0;
  // Must mirror the attach above: left attached, the two threads would go on sharing focus and
  // input state, and one that hangs could stall the other.
  if (attach) AttachThreadInput(own, foreground, FALSE);
  return done;
}

std::string browseStartFolder; // the folder dialog's start, for its callback

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM) {
  if (message == BFFM_INITIALIZED) {
    std::string folder = browseStartFolder;
    // Up to three characters is a drive root: "C:\" keeps its backslash, since "C:" means the
    // current folder of that drive, while "C:\Films\" becomes "C:\Films".
    if (folder.size() > 3) folder = classlib::ExcludeTrailingPathDelimiter(folder);
    // TRUE says that the last argument is a path text and not an item id list.
    SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
  }
  return 0;
}
} // namespace

// The first FALSE selects hibernation; TRUE would suspend to memory.
void TPowerRequests::Hibernate() { SetSystemPowerState(FALSE, FALSE); }

// EWX_FORCE ends programs without asking them, so their unsaved work is lost.
void TPowerRequests::PowerOff() { ExitWindowsEx(EWX_POWEROFF | EWX_FORCE | EWX_SHUTDOWN, 0); }

void TPowerRequests::BroadcastMonitorPower(LPARAM state) {
  DWORD_PTR result = 0;
  // A plain SendMessage broadcast would block on a window that does not answer. Here a window gets
  // at most 1000 ms, and one already known to hang is given up at once.
  SendMessageTimeoutA(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, state, SMTO_ABORTIFHUNG, 1000, &result);
}

std::string TSystemHelper::ClockText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return classlib::Format("%.2d%s%.2d", now.wHour, now.wSecond % 2 ? " " : ":", now.wMinute);
}

std::string TSystemHelper::GetAppDataDir() { return SpecialFolder(CSIDL_APPDATA); }

std::string TSystemHelper::GetCommonAppDataDir() { return SpecialFolder(CSIDL_COMMON_APPDATA); }

std::string TSystemHelper::GetMyDocumentsDir() {
  const std::string dir = SpecialFolder(CSIDL_PERSONAL);
  return dir.empty() ? "\\" : dir;
}

std::string TSystemHelper::GetTempDir() {
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathA(sizeof path, path);
  // When the buffer is too small the call returns the size it needs, so a count above MAX_PATH
  // means that path holds no usable text and an empty view is taken.
  return IncludeTrailingPathDelimiter(std::string_view(path, n <= MAX_PATH ? n : 0));
}

std::string TSystemHelper::GetLongFileName(const std::string& path) {
  char full[MAX_PATH] = {};
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  // On success n excludes the ending null; on a short buffer it is the needed size. In both
  // failure cases the caller gets its own text back.
  if (n == 0 || n >= sizeof full) return path;
  std::string result(full, n);
  if (GetFileAttributesA(full) == INVALID_FILE_ATTRIBUTES) return result; // also refuses wildcards
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(full, &found);
  if (search == INVALID_HANDLE_VALUE) return result;
  FindClose(search);
  // The search yields only the last name, so folders stay as given: "C:\MUSIC~1\SONGNA~1.MP3" may
  // become "C:\MUSIC~1\Song name.mp3".
  return ExtractFilePath(result) + found.cFileName;
}

bool TSystemHelper::IsFileReadable(const std::string& path) {
  // Without FILE_SHARE_WRITE the open would fail while another program holds the file open for
  // writing. A folder fails too, as it needs a flag not given here.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

namespace {
OSVERSIONINFOA SystemVersion() {
  OSVERSIONINFOA info{};
  // GetVersionExA requires the size to be set first. Should the call fail, the zeroed fields make
  // both IsWinNT and IsWindows5 answer false.
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&info);
#pragma GCC diagnostic pop
  return info;
}
} // namespace

bool TSystemHelper::IsWinNT() { return SystemVersion().dwPlatformId == VER_PLATFORM_WIN32_NT; }

bool IsWindows5() { return SystemVersion().dwMajorVersion == 5; }

bool IsWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool IsDirectX8Installed() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  char value[64] = {};
  // One byte is held back so that value ends in a null even when the registry text was stored
  // without one.
  DWORD size = sizeof value - 1, type = 0;
  const LONG result = RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  // A missing, overlong or non-text value is passed on as an empty text.
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) size = 0;
  return IsDirectX8Version(std::string_view(value, strnlen(value, size)));
}

void TSystemHelper::Hibernate() {
  if (IsWinNT()) EnableShutdownPrivilege();
  PowerRequests->Hibernate();
}

void TSystemHelper::PowerOff() {
  if (IsWinNT()) EnableShutdownPrivilege();
  PowerRequests->PowerOff();
}

void TSystemHelper::SetMonitorPower(bool on) {
  PowerRequests->BroadcastMonitorPower(on ? -1 : 2);
  // Records the last request, not the monitor's real state, which user input can change.
  MonitorOff = !on;
}

void TSystemHelper::ToggleMonitorPower() {
  for (int step = 0; step < 6; ++step) {
    Sleep(100);
    Application.ProcessMessages();
  }
  // MonitorOff is read after the wait, so a change made by a message handled meanwhile counts. Its
  // value is also the wanted state: true (switched off) asks for on.
  SetMonitorPower(MonitorOff);
}

void TSystemHelper::ForceForeground(HWND window) { SetForegroundAttached(window); }

void TSystemHelper::RunAndWait(const std::string& program, const std::string& params, int showMode) {
  // The program is named apart from the command line, so that a path with
  // blanks cannot start another program.
  std::string commandLine = "\"" + program + "\" " + params;
  const std::string dir = ExtractFilePath(program);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showMode);
  PROCESS_INFORMATION process{};
  // A program named without a folder gives an empty dir; the null pointer then lets it inherit the
  // current folder.
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, dir.empty() ? nullptr : dir.c_str(),
                      &startup, &process)) {
    LogLastError("!TSystemHelper.RunAndWait: " + program);
    return;
  }
  CloseHandle(process.hThread);
  // Only a timeout continues the loop, so a failed wait ends it just as the program's exit does.
  while (WaitForSingleObject(process.hProcess, 30) == WAIT_TIMEOUT) {
  }
  CloseHandle(process.hProcess);
}

std::string TSystemHelper::BrowseForFolder(const std::string& startFolder) {
  std::string result;
  // Kept for the whole call, so that lending and taking back stay paired even if the setting
  // changes while the dialog is open.
  const bool lent = frConfig && frConfig->KeepsOnTop();
  HWND app = Application.Handle();
  if (lent) frConfig->LendTopmost(app, true);
  browseStartFolder = startFolder;
  LPITEMIDLIST root = nullptr;
  // Limits the tree to the drives. If the call fails, root stays null and the dialog starts from
  // the desktop.
  SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &root);
  const std::wstring title = classlib::Utf8ToWide("Выбор папки"); // "Choose a folder"
  BROWSEINFOW info{};
  info.hwndOwner = app;
  info.pidlRoot = root;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = BrowseCallback;
  const classlib::TApplication::TModalScope modal;
  if (LPITEMIDLIST chosen = SHBrowseForFolderW(&info)) {
    char path[MAX_PATH] = {};
    if (SHGetPathFromIDListA(chosen, path)) result = path;
    // The shell allocates item id lists with the task allocator and leaves them to the caller,
    // hence this release and the one for root.
    CoTaskMemFree(chosen);
  }
  CoTaskMemFree(root);
  if (lent) frConfig->LendTopmost(app, false);
  return result;
}

void SetStayOnTop(HWND window, bool on) {
  SetWindowPos(window, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void BringAppToFront() {
  HWND app = Application.Handle();
  UINT lockTimeout = 0;
  SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &lockTimeout, 0);
  // While the lock timeout runs, Windows may refuse a foreground change, so it is set to 0 for the
  // attempts and put back at the end. The attempts take up to 20 pauses of 10 ms, about 200 ms.
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
  SetWindowPos(app, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // A system that keeps refusing must not stall the main thread.
  for (int attempt = 0; attempt < 20 && !SetForegroundAttached(app); ++attempt) Sleep(10);
  // The window ends outside the topmost band even if it was in it before.
  SetWindowPos(app, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // This action takes the number itself in the pointer argument, not an address.
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(static_cast<UINT_PTR>(lockTimeout)), 0);
}

void DetectDivXSM() {
  DWORD ids[1024];
  DWORD bytes = 0;
  if (!EnumProcesses(ids, sizeof ids, &bytes)) return;
  for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
    // Processes that this user may not open are passed over.
    if (!process) continue;
    HMODULE module = nullptr;
    DWORD needed = 0;
    char name[301] = {};
    if (EnumProcessModules(process, &module, sizeof module, &needed))
      GetModuleBaseNameA(process, module, name, 300);
    CloseHandle(process);
    // The first module of a process is its executable. If its name could not be read, name is
    // still empty and matches nothing. The flag is only set here, never cleared.
    if (classlib::LowerCase(name).find("divxsm.exe") != std::string::npos) DivXSMRunning = true;
  }
}
