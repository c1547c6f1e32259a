// The program's one playlist: the portable list with the player of the
// entry being played, the main window and the command bus around it.
// Windows only.
#pragma once

#include "PlayListBase.h"
#include "Player.h"

#include <cstdint>
#include <memory>

class TPlayList : public TPlayListBase {
public:
  TPlayList();
  // Frees the player, then the entries.
  ~TPlayList() override;

  // The player of the entry being played; nil while nothing plays.
  std::unique_ptr<TPlayer> Player;
  // What each new player is given.
  TPlayerServices Services;

  TXMLPrefs Settings() const override;
  // Nothing while a file is being opened: its rendering and its alerts
  // handle messages, in which other commands may arrive.
  void FreePlayer() override;
  // While a file is being opened, another entry asked for takes its place:
  // the opening is given up, and the current entry starts once it returns.
  void StartPlayer() override;

protected:
  void ProcessMessages() override;
  // The application was told to end.
  bool Ending() const override;
  void ScrollToEntry(int index) override;
  void HomeCursor() override;
  std::int64_t PlayerPosition() override;
  void SeekPlayer(std::int64_t position) override;
  void ApplyForcedAspect() override;
  void ListFilled(bool hasEntries) override;
  void PostCommand(std::int32_t id) override;
  void RunCommand(std::int32_t id) override;

private:
  // A new entry was asked for while a file opened: it starts once that
  // opening has returned.
  bool restartAfterOpening_ = false;
};
