/*
 * Holds a socket connection to the server and turns what it reads into OnButton calls. The timer
 * calls Connect while neither Connecting nor Connected is set, and the socket's events keep those
 * two flags current, so a lost connection is retried on a later tick. StartServer does its work on
 * a detached thread that uses copies only.
 */
#include "WinIRC.h"

#include "SysUtils.h"

#include <windows.h>

#include <thread>

TWinIRC::TWinIRC(TXMLPrefs prefs)
    : Prefs(prefs), Socket(std::make_unique<classlib::TClientSocket>()),
      Timer(std::make_unique<classlib::TTimer>()) {
  Socket->OnConnect = [this] {
    Connecting = false;
    Connected = true;
    if (OnConnected) OnConnected();
  };
  Socket->OnDisconnect = [this] { Connecting = Connected = false; };
  Socket->OnError = [this](int& code) {
    Connecting = Connected = false;
    code = 0;
  };
  Socket->OnRead = [this](const std::string& bytes) { Received(bytes); };
  Timer->SetEnabled(false);
  Timer->SetInterval(1000);
  Timer->SetOnTimer([this](classlib::TObject*) {
    // The preference is read on every tick, so turning it off stops new attempts but leaves an
    // open connection alone.
    if (!Connecting && !Connected && Prefs.ReadBool("Modules.WinLIRC.Enabled")) Connect();
  });
}

TWinIRC::~TWinIRC() {
  SetEnabled(false);
  // The timer's handler uses the socket, so the timer goes first. Both go before the members are
  // destroyed, as Lines, declared last, would otherwise vanish while the socket could still
  // deliver bytes.
  Timer.reset();
  Socket.reset();
}

void TWinIRC::SetEnabled(bool on) {
  // Stopped before disconnecting, so that no tick connects again. Switching on only starts the
  // timer; the first tick connects.
  Timer->SetEnabled(on);
  if (!on) Disconnect();
}

void TWinIRC::Connect() {
  if (Connecting || Connected) return;
  // Set before Open, so that an event raised during Open can clear it for good.
  Connecting = true;
  // Drops half a line left over from the previous connection.
  Lines = TWinIRCLineBuffer();
  Socket->Address = Prefs.ReadString("Modules.WinLIRC.Server");
  Socket->Port = static_cast<std::uint16_t>(Prefs.ReadInteger("Modules.WinLIRC.Port"));
  Socket->Open();
}

void TWinIRC::Disconnect() { Socket->Close(); }

std::string TWinIRC::StateText() const {
  return Connecting ? "Connecting" : Connected ? "Connected" : "Disconnected";
}

void TWinIRC::Received(const std::string& bytes) {
  // Read for every block received, so changed filter settings apply without a new connection.
  const bool repeatDelay = Prefs.ReadBool("Modules.WinLIRC.RepeatDelay");
  const int delayValue = Prefs.ReadInteger("Modules.WinLIRC.RepeatDelayValue");
  for (const std::string& line : Lines.Feed(bytes))
    if (std::optional<std::string> button = WinIRCButton(line, repeatDelay, delayValue); button && OnButton)
      OnButton(*button);
}

std::string TWinIRC::FindServer(const std::string& configured, const std::string& programFolder) {
  if (!configured.empty() && classlib::FileExists(configured)) return configured;
  // programFolder must end in a backslash, as the rest is appended directly.
  std::string path = programFolder + "WinLIRC\\WinLIRC.exe";
  if (classlib::FileExists(path)) return path;
  char conf[MAX_PATH] = {};
  DWORD size = sizeof conf;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\LIRC", "conf", RRF_RT_REG_SZ, nullptr, conf, &size) !=
      ERROR_SUCCESS)
    return "";
  // The registry value names a file; the server is expected in that file's folder.
  path = classlib::ExtractFilePath(conf) + "WinLIRC.exe";
  return classlib::FileExists(path) ? path : "";
}

void TWinIRC::StartServer() {
  const std::string configured = Prefs.ReadString("Modules.WinLIRC.Server.Path");
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  const std::string folder = classlib::ExtractFilePath(exe);
  // Copied here because the thread may outlive this object and so must not capture it.
  const HWND main = MainWindow;
  // The thread waits for nothing the program's shutdown waits on: it starts
  // the server, looks for its window while it runs, and ends.
  std::thread([configured, folder, main] {
    if (FindWindowA(nullptr, "WinLIRC")) return;
    const std::string program = FindServer(configured, folder);
    if (program.empty()) return;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNOACTIVATE;
    PROCESS_INFORMATION pi{};
    std::string cmd = "\"" + program + "\"";
    if (!CreateProcessA(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        classlib::ExtractFilePath(program).c_str(), &si, &pi))
      return;
    // Closing the handles does not end the server, which runs on by itself.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // 21 looks with 100 ms after each miss, about 2.1 seconds in all.
    for (int i = 0; i < 21; ++i) {
      if (FindWindowA(nullptr, "WinLIRC")) {
        if (main) SetForegroundWindow(main);
        return;
      }
      Sleep(100);
    }
  }).detach();
}

void TWinIRC::StopServer() {
  // Posted, not sent: the server may still be running when this returns.
  if (HWND server = FindWindowA(nullptr, "WinLIRC")) PostMessageA(server, WM_CLOSE, 0, 0);
}
