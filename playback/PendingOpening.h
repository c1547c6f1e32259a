// The pending opening: a file chosen to be opened (given on the command
// line, handed over, dropped, chosen in a dialog, a DVD, a replay, the next
// entry) whose opening has not begun: the list is still being read, an
// alert is up, the old player is being torn down, or the opening it
// replaces has not returned yet. Until its opening begins, what the user
// asks is held here, as an opening holds it, and the window shows it; the
// opening then begins in that state.
//
// Only the user's asks come here. What the program does for itself (the end
// of a file, a replay, the list moving on) acts on the player it is meant
// for, or begins the opening; it never asks anything of one.
#pragma once

#include "Opening.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TPlayer;

class TPendingOpening {
public:
  // What the owner chooses to open once the player is free: a file, and
  // the identity of what it was chosen from (the list's entry).
  struct TChoice {
    std::string File;
    std::uint64_t Source = 0;
  };
  struct THooks {
    // The file to open now; none: nothing opens.
    std::function<std::optional<TChoice>()> Choose;
    // A new player, before its file opens.
    std::function<std::unique_ptr<TPlayer>()> Make;
    // An opening has run to its end (its file open, or failed), no other
    // file pending.
    std::function<void(const TChoice& choice)> Ended;
  };

  // player: the slot of the program's one player, which the openings fill.
  TPendingOpening(std::unique_ptr<TPlayer>& player, THooks hooks);
  TPendingOpening(const TPendingOpening&) = delete;
  TPendingOpening& operator=(const TPendingOpening&) = delete;

  // A file is pending from now on, to open as start says; the window shows
  // that state. One pending already keeps what was asked of it.
  void Begin(TOpeningStart start = {});
  bool Pending() const { return pending_.has_value(); }
  // None is pending after all: the window shows the state of the opening
  // under way, else of the open file as it was shown before, else no file.
  void Drop();

  // What the user asks of the pending opening, else of the opening under
  // way; false when there is neither: the ask is for the open file.
  bool Ask(TOpeningAsk asked);
  // The state asked of the pending opening, else of the opening under way;
  // none when there is neither.
  std::optional<TOpeningAsk> Asked() const;

  // A file is pending (Begin), and its opening begins in a new player once
  // the player there has been torn down: Choose names the file then. It
  // starts at the place when it is chosen from source (a bookmark of the
  // list's entry).
  //
  // Asked while an opening is under way (from a message it handles): the
  // same file goes on, in the state asked while it was pending, if it was,
  // and from the place; another one gives the opening up, and opens once it
  // has returned. Asked while the player is torn down: the file opens once
  // it is. A file pending once an opening has ended opens next, in place of
  // the one just opened.
  void Open(std::uint64_t source = 0, std::int64_t place = -1);
  // Nothing is pending, and the player goes: an opening under way is given
  // up (the player goes once it has returned), else the player is torn
  // down. A file asked for while it is torn down opens then.
  void Close();

private:
  struct TPending {
    TOpeningStart Start;
    // The window's play state as it began: a file open goes on so.
    std::uint8_t ShownBefore = 0;
    // What Start.Place is a place of; 0: none.
    std::uint64_t PlaceSource = 0;
  };
  // Begin, with the place of the source (none: none).
  void Pend(std::uint64_t source, std::int64_t place);
  // The start of the opening that begins now, of a file chosen from
  // source; nothing is pending afterwards.
  TOpeningStart Take(std::uint64_t source);
  // Opens the pending files one after another, each once the player before
  // it has been torn down.
  void OpenPending();
  // The player goes, its graph stopped and released; messages sent meanwhile
  // are handled.
  void TearDown();
  static void ShowState(std::uint8_t playState);

  std::unique_ptr<TPlayer>& player_;
  const THooks hooks_;
  std::optional<TPending> pending_;
  bool tearingDown_ = false;
};
