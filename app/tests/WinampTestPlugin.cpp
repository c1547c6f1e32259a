// A general-purpose plug-in for the bridge's test: at init it records its
// main window, subclasses it, sends "stop", the command number the variable
// WA_INIT_COMMAND holds, if any, and asks the bridge's queries; at quit it
// appends its module's name to the variable WA_QUIT and, when the variable
// WA_QUIT_WINDOWS names a file, writes there the classes of its process's
// visible top-level windows, one a line.
#include "WinAMP.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
using THeader = TWinampPluginHeader;

struct TResults {
  HWND Parent;
  LRESULT Version, PlayState, Index, Volume;
  char File[MAX_PATH];
  int Subclassed; // messages seen by the subclass procedure
  int Configured;
};

TResults results;
WNDPROC previous = nullptr;

LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++results.Subclassed;
  return CallWindowProcA(previous, window, message, wParam, lParam);
}

THeader header{};

int Init() {
  results.Parent = header.hwndParent;
  previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(header.hwndParent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
  SendMessageA(header.hwndParent, WM_COMMAND, 40046, 0);
  char command[16] = {};
  if (GetEnvironmentVariableA("WA_INIT_COMMAND", command, sizeof command))
    SendMessageA(header.hwndParent, WM_COMMAND, static_cast<WPARAM>(std::atoi(command)), 0);
  results.Version = SendMessageA(header.hwndParent, WM_USER, 0, 0);
  results.PlayState = SendMessageA(header.hwndParent, WM_USER, 0, 104);
  results.Index = SendMessageA(header.hwndParent, WM_USER, 0, 125);
  SendMessageA(header.hwndParent, WM_USER, 300, 122);
  const auto* file = reinterpret_cast<const char*>(SendMessageA(header.hwndParent, WM_USER, 0, 211));
  if (file) strncpy(results.File, file, MAX_PATH - 1);
  return 0;
}

void Config() { ++results.Configured; }

void Quit() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(header.hDllInstance, path, MAX_PATH);
  const char* name = strrchr(path, '\\');
  char old[1024] = {};
  GetEnvironmentVariableA("WA_QUIT", old, sizeof old);
  SetEnvironmentVariableA("WA_QUIT", (std::string(old) + (name ? name + 1 : path) + ",").c_str());
  char file[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("WA_QUIT_WINDOWS", file, sizeof file)) return;
  std::string classes;
  EnumWindows(
      [](HWND wnd, LPARAM found) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(wnd, &pid);
        char cls[64] = {};
        if (pid == GetCurrentProcessId() && IsWindowVisible(wnd) && GetClassNameA(wnd, cls, sizeof cls))
          *reinterpret_cast<std::string*>(found) += std::string(cls) + "\n";
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&classes));
  if (FILE* out = std::fopen(file, "wb")) {
    std::fwrite(classes.data(), 1, classes.size(), out);
    std::fclose(out);
  }
}
} // namespace

extern "C" __declspec(dllexport) THeader* winampGetGeneralPurposePlugin() {
  header = {16, "Test plug-in", Init, Config, Quit, nullptr, nullptr};
  return &header;
}

extern "C" __declspec(dllexport) TResults* TestResults() { return &results; }
