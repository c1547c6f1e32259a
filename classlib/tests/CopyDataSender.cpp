// Sends its second argument by WM_COPYDATA to the window of the class named
// by its first; exits with the receiver's answer (100 when none was found).
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) return 101;
  HWND wnd = FindWindowA(argv[1], nullptr);
  if (!wnd) return 100;
  COPYDATASTRUCT data{0, static_cast<DWORD>(std::strlen(argv[2])), argv[2]};
  return static_cast<int>(SendMessageA(wnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
}
