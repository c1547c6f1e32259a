// The program's one playlist: the portable list with the player of the
// entry being played, the main window and the command bus around it.
// Windows only.
#pragma once

#include "PlayListBase.h"
#include "PendingOpening.h"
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
  // The file chosen to be opened whose opening has not begun; the list
  // chooses the entry when it begins.
  TPendingOpening PendingOpening;

  TXMLPrefs Settings() const override;
  // TPendingOpening::Close.
  void FreePlayer() override;
  // The current entry's file opens (TPendingOpening::Open); the entry is
  // chosen once the player there has been torn down.
  void StartPlayer(TEntryPlace place) override;

protected:
  void ProcessMessages() override;
  // The application was told to end.
  bool Ending() const override;
  void ScrollToEntry(int index) override;
  void HomeCursor() override;
  std::int64_t PlayerPosition() override;
  void StopEndedPlayer() override;
  bool FilePending() const override { return PendingOpening.Pending(); }
  void ListFilled(bool hasEntries) override;
  void PostCommand(std::int32_t id) override;
  void NothingToPlay() override;

private:
  TPendingOpening::THooks OpeningHooks();
  // The forced aspect ratio of a file that has just opened.
  void ApplyForcedAspect();
};
