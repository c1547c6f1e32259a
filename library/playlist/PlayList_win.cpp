/*
 * Connects the playlist to the player, the main window and the DirectShow helper. Starting an
 * entry goes through PendingOpening, which holds a reference to Player and calls back through the
 * three hooks: one names the entry to open, one builds the player, one records the result. The
 * rest are small bridges to the window, the command center and the application, and those that use
 * frMain, Core, PlayerWindow or CommandCenter do nothing when it is null.
 */
#include "PlayList.h"

#include "CmdC.h"
#include "Commands.h"
#include "CoreServices.h"
#include "DShowHlp.h"
#include "Forms.h"
#include "FrontEnd.h"
#include "MultiLog.h"
#include "Player.h"
#include "PlayerWindow.h"
#include "SystemHelper.h"

#include <windows.h>

TPlayList::TPlayList() : PendingOpening(Player, OpeningHooks()) {}

TPlayList::~TPlayList() {
  // The player's OnDone callback captures this list, so the player is released while the entries
  // still exist.
  Player.reset();
  Entries.clear();
}

TXMLPrefs TPlayList::Settings() const { return PrefsOrNone(); }

TPendingOpening::THooks TPlayList::OpeningHooks() {
  TPendingOpening::THooks hooks;
  hooks.Choose = [this]() -> std::optional<TPendingOpening::TChoice> {
    // Once the application is terminating, or with no current entry, there is no choice to open.
    const TPlayEntry* entry = Ending() ? nullptr : CurrentEntry();
    if (!entry) return std::nullopt;
    return TPendingOpening::TChoice{entry->FileName, entry->Id};
  };
  hooks.Make = [this] {
    if (frMain) frMain->SetForegroundAtPlay(GetForegroundWindow() == frMain->Handle());
    auto player = std::make_unique<TPlayer>(*DirectShowHelper, Services);
    player->OnDone = [this] { PlayerDone(); };
    return player;
  };
  hooks.Ended = [this](const TPendingOpening::TChoice& choice) {
    std::int64_t duration = 0;
    // A failed duration query is swallowed and the entry gets duration 0, so the aspect step below
    // still runs.
    try {
      duration = DirectShowHelper->GetDuration();
    } catch (const std::exception&) {
    }
    // Its entry, if the opening's alerts left it in the list.
    if (TPlayEntry* entry = Entry(IndexOf(choice.Source))) entry->Duration = duration;
    if (Player && !Player->FileName.empty()) ApplyForcedAspect();
  };
  return hooks;
}

void TPlayList::FreePlayer() { PendingOpening.Close(); }

void TPlayList::StartPlayer(TEntryPlace place) {
  if (!DirectShowHelper) {
    PendingOpening.Drop();
    return;
  }
  PendingOpening.Open(place.Entry, place.Position);
}

void TPlayList::NothingToPlay() { PendingOpening.Drop(); }

void TPlayList::StopEndedPlayer() {
  // A pending file shows what was asked of it.
  if (!Player || PendingOpening.Pending()) return;
  if (PlayerWindow) PlayerWindow->ShowPlayState(2);
  if (Core && Settings().ReadBool("OSD.ShowPositionOnPause"))
    Core->ShowOSDText(TSystemHelper::FormatTime("{H}:{M}:{S}", PlayerPosition()));
}

void TPlayList::ProcessMessages() { classlib::Application.ProcessMessages(); }

bool TPlayList::Ending() const { return classlib::Application.Terminated(); }

void TPlayList::ScrollToEntry(int index) {
  if (frMain) frMain->ScrollToEntry(index);
}

void TPlayList::HomeCursor() {
  if (frMain) frMain->HomeCursor();
}

std::int64_t TPlayList::PlayerPosition() {
  // -1 stands for both no player and a failed query, so callers need no try block.
  if (!Player) return -1;
  try {
    return Player->GetPosition();
  } catch (const std::exception&) {
    return -1;
  }
}

void TPlayList::ApplyForcedAspect() {
  if (!DirectShowHelper || !DirectShowHelper->HasVideo || !Settings().ReadBool("Video.AspectRatioForced")) return;
  const std::int32_t ratio = Settings().ReadInteger("Video.AspectRatio");
  // The setting is an offset from cmd::AspectAsIs: 3 runs AspectAsIs + 3. This needs the seven
  // command ids to stay consecutive; values outside 0 to 6 are ignored.
  if (ratio >= 0 && ratio <= 6 && Core) Core->ExecCommand(cmd::AspectAsIs + ratio);
}

void TPlayList::ListFilled(bool hasEntries) {
  if (frMain) frMain->PlayListFilled(hasEntries);
}

void TPlayList::PostCommand(std::int32_t id) {
  if (CommandCenter) CommandCenter->PostCommand(id);
}
