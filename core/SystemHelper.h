// Operating-system services shared by the player: time texts, special
// folders, file names, power and monitor, foreground and topmost windows,
// helper programs, the folder dialog, and small number and point parsers.
// The text helpers are portable; the rest is Windows only.
#pragma once

#include "Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>

// The requests that hibernate or power off the machine or switch the
// monitor. Tests put a recorder in their place, since the real ones would
// end the session.
class TPowerRequests {
public:
  virtual ~TPowerRequests() = default;
  virtual void Hibernate();
  virtual void PowerOff();
  // SC_MONITORPOWER with state to every top-level window: -1 on, 2 off.
  virtual void BroadcastMonitorPower(LPARAM state);
};
#endif

class TSystemHelper {
public:
  bool MonitorOff = false; // the helper switched the monitor off

  // time in 100-ns units; "{H}" hours, "{M}" and "{m}" minutes with and
  // without a leading zero, "{S}" seconds, "{MS}" milliseconds.
  static std::string FormatTime(std::string_view templ, std::int64_t time);
  static std::string JoinNumbers(char separator, const std::vector<int>& numbers);
  static std::string PointToText(classlib::TPoint point);
  // "x,y" or "x"; a part that is not a number ends the reading, what was
  // read stays.
  static classlib::TPoint TextToPoint(std::string_view text);
  // The number in field index, fields being separated by every non-digit.
  static int GetNumber(std::string_view text, int index);

#ifdef _WIN32
  // The local time as hours and minutes, "HH:MM", the colon a space in odd
  // seconds so that it blinks.
  static std::string ClockText();

  std::string GetAppDataDir();       // with a trailing "\"; empty when unknown
  std::string GetCommonAppDataDir(); // likewise, for all users
  std::string GetMyDocumentsDir();   // "\" when unknown
  std::string GetTempDir();
  // Absolute, with the name part as stored on disk when the file exists.
  std::string GetLongFileName(const std::string& path);
  // The file exists and opens for reading while others read and write it.
  bool IsFileReadable(const std::string& path);
  bool IsWinNT();

  void Hibernate();
  void PowerOff();
  void SetMonitorPower(bool on);
  // After 600 ms of message processing: on when the helper switched it off,
  // else off.
  void ToggleMonitorPower();
  void ForceForeground(HWND window);
  // Runs the program in a new console from its own folder and waits for it;
  // returns at once when it cannot be started. Blocks the calling thread.
  void RunAndWait(const std::string& program, const std::string& params, int showMode);
  // The shell's folder dialog starting at startFolder; empty when cancelled.
  std::string BrowseForFolder(const std::string& startFolder);

  std::unique_ptr<TPowerRequests> PowerRequests = std::make_unique<TPowerRequests>();
#endif
};

// "x,y" into a point; (0, 0) when there is no comma or either part is not a
// number.
classlib::TPoint StrToPoint(std::string_view text);

// Whether a DirectX "Version" text such as "4.09.00.0904" is 8 or later
// (anything but major 4 with minor 7 or below). Raises
// classlib::EConvertError when the digits are not digits.
bool IsDirectX8Version(std::string_view version);

#ifdef _WIN32
bool IsWindows5();
// The program runs under Wine (its ntdll exports wine_get_version).
bool IsWine();
bool IsDirectX8Installed();
// Puts the window into the topmost band or out of it, without moving,
// sizing or activating it.
void SetStayOnTop(HWND window, bool on);
// Forces the application's window to the foreground.
void BringAppToFront();
// Sets DivXSMRunning when a running process is divxsm.exe.
void DetectDivXSM();
#endif
