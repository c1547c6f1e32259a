// The program's one playlist: the portable list with the player of the
// entry being played, the main window and the command bus around it.
// Windows only.
#pragma once

#include "PlayListBase.h"
#include "Player.h"

#include <cstdint>
#include <memory>
#include <optional>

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
  // The opening that begins takes what was asked of the file on its way.
  void StartPlayer() override;

  // ---- the file on its way
  // Files are on their way to an opening (given on the command line, handed
  // over, dropped, chosen, replayed, or the next entry once an opening has
  // returned): until it begins, what the user asks is held for it, as during
  // an opening, and the window shows it. A file already on its way keeps
  // what was asked of it. Closing the file (FreePlayer) ends it.
  void ExpectOpening(TOpeningStart start = {});
  bool OpeningExpected() const { return coming_.has_value(); }
  // No file is on its way after all; the window shows no file unless one is
  // open or opening.
  void DropExpectedOpening();
  // What the user asks of the file on its way, else of the one being
  // opened; false when neither is there, and the ask is for the open file.
  bool AskOpening(TOpeningAsk asked);
  // The state asked of the file on its way, else of the one being opened;
  // none when neither is there.
  std::optional<TOpeningAsk> AskedOfOpening() const;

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
  void NothingToPlay() override;

private:
  struct TComing {
    TOpeningStart Start;
    // The window's play state as it began: a file that plays goes on.
    std::uint8_t ShownBefore;
  };
  std::optional<TComing> coming_;
};
