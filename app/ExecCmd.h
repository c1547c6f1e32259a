// The command executor: performs one numbered command on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// What the executor asks of the shell. Tests put a recorder in its place:
// the real one opens Explorer windows and moves files to the recycle bin.
class IShellActions {
public:
  virtual ~IShellActions() = default;
  // Starts "explorer" with the parameters.
  virtual void OpenExplorer(const std::string& parameters);
  // Deletes the file to the recycle bin, undo allowed (the shell asks the
  // user first); true when the shell reports success.
  virtual bool DeleteToRecycleBin(const std::string& fileName);
};

// The executor's own state, for the whole run and never saved.
struct TExecState {
  int SubtitleShiftCounter = 0; // -10 ... 10, seconds of subtitle slot 0
  int SubtitleVPos = 0;         // 0 ... 100, copy of "App.Subs.VPos0"
  // Boss key: 0 never used; 1 hidden by it; 2 shown again.
  std::uint16_t BossKeyState = 0;
  // The control panel's visibility when full screen was entered.
  bool PanelStateBeforeFullScreen = false;
  std::unique_ptr<IShellActions> Shell = std::make_unique<IShellActions>();
};

// False for a number without an action (106 and -1 among them).
bool ExecCommand(std::int32_t id);
// Appends the folder's media files (the folder ends in a delimiter) and
// plays the first entry when the list holds at most two afterwards.
void AddFolderMedia(const std::string& folder);
