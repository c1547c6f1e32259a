// Numbered commands and the command table: for every bindable command a key
// text and a remote-control button name, loaded from and saved to the
// preferences as "Command.c%.3d" = key + "|" + button. Main thread only.
#pragma once

#include "Types.h"
#include "XMLPrefs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Posted to the main window: wParam the command number, lParam 0, or the
// number of the opening of a file that posted it (the main window drops it
// once that opening's player is no longer the one open).
constexpr unsigned WM_PLAYERCOMMAND = 0x89C8;

// The bindable commands form ten categories; category k holds
// CategorySizes[k] consecutive numbers from 50 * (k + 1).
constexpr int CategoryCount = 10;
constexpr int CategorySizes[CategoryCount] = {4, 7, 11, 8, 20, 22, 7, 6, 9, 3};
constexpr std::int32_t CategoryFirstCommand(int k) { return 50 * (k + 1); }
// Every bindable command in category order (97 numbers).
const std::vector<std::int32_t>& TableCommands();

struct TCommand {
  std::int32_t Id = 0;
  std::string Key;    // key text, empty when unbound
  std::string Remote; // remote-control button, empty when unbound
};

// Where the table's commands and notes go.
struct TCommandSink {
  // Posts WM_PLAYERCOMMAND with the number (and the opening's) to the main
  // window.
  std::function<void(std::int32_t id, std::uint32_t opening)> PostCommand;
  // Shows a text on the OSD.
  std::function<void(const std::string& text)> ShowOSDText;
};

class TCommandCenter {
public:
  // Loads the bindings from the preferences (creating missing keys empty).
  explicit TCommandCenter(TXMLPrefs prefs, TCommandSink sink = {});

  // opening: the number of the opening the command belongs to; 0 for none.
  void PostCommand(std::int32_t id, std::uint32_t opening = 0);
  // Posts the command bound to the key text (-1 when none); nothing for "".
  void ExecuteKey(std::string_view keyText);
  // OnRemoteCommand first; then the bound command, or the OSD note of an
  // unbound button when "Modules.WinLIRC.ShowUnhandled" is on.
  void ExecuteRemote(const std::string& button);

  // Sets key and button of the (last) row of the id; appends a row when
  // there is none.
  void SetCommand(std::int32_t id, std::string_view key, std::string_view remote);
  // The last row whose key text or whose button equals the given one, case
  // ignored by the system code page's letters; an empty argument is not
  // compared. -1 when none matches.
  std::int32_t FindCommand(std::string_view keyText, std::string_view remote) const;
  std::string GetKey(std::int32_t id) const;
  std::string GetRemote(std::int32_t id) const;

  // Language names: "Command.%.3d" and "Command.Category.%d".
  static std::string GetCommandName(std::int32_t id);
  static std::string GetCategoryName(int k);
  // "Ctrl+", "Alt+" and "Shift+" (in that order) before the key's name.
  static std::string KeyToText(std::uint16_t key, classlib::TShiftState shift);

  void ClearKeys();
  void LoadKeys();
  void SaveKeys();
  void SetDefaultKeys();
  void SetAltKeys1(); // "BS Player"
  void SetAltKeys2(); // "Sasami"
  void SetAltKeys3(); // "Windows Media Player"
  void SetAltKeys4(); // "Zoom Player"

  // In the order the ids were first set.
  std::vector<TCommand> Commands;
  // Sees a remote button first; true when it took it.
  std::function<bool(const std::string& button)> OnRemoteCommand;

private:
  TCommand* FindRow(std::int32_t id);
  const TCommand* FindRow(std::int32_t id) const;
  struct TBinding;
  void SetKeys(const TBinding* bindings, std::size_t count);

  TXMLPrefs prefs_;
  TCommandSink sink_;
};

// The one table of the running player, alive from the start-up step that
// creates it to the shutdown step that frees it.
extern std::unique_ptr<TCommandCenter> CommandCenter;
