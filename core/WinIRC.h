// The WinLIRC client: connects to the server named by the preferences, tries
// again every second while enabled, and hands every button the server reports
// (after the repeat filter) on. It can also start and close the server.
#pragma once

#include "ExtCtrls.h"
#include "Sockets.h"
#include "WinIRCLines.h"
#include "XMLPrefs.h"

#include <functional>
#include <memory>
#include <string>

class TWinIRC : public classlib::TObject {
public:
  // prefs: the root of the preferences.
  explicit TWinIRC(TXMLPrefs prefs);
  ~TWinIRC() override;

  std::function<void(const std::string& button)> OnButton;
  std::function<void()> OnConnected;
  // The window brought to the front once a started server shows its window.
  HWND MainWindow = nullptr;

  void SetEnabled(bool on);
  void Connect();
  void Disconnect();
  // Looks for the server on a thread of its own, starts it and brings the
  // main window to the front once the server's window shows.
  void StartServer();
  void StopServer();
  // The server program: the preference, "WinLIRC\WinLIRC.exe" in the program's
  // folder, or where the registry's LIRC configuration lives; empty if none.
  static std::string FindServer(const std::string& configured, const std::string& programFolder);

  bool Connecting = false;
  bool Connected = false;
  // "Connecting", "Connected" or "Disconnected".
  std::string StateText() const;

private:
  void Received(const std::string& bytes);

  TXMLPrefs Prefs;
  std::unique_ptr<classlib::TClientSocket> Socket;
  std::unique_ptr<classlib::TTimer> Timer;
  TWinIRCLineBuffer Lines;
};
