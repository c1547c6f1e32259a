#include "PlayList.h"

#include "CmdC.h"
#include "Commands.h"
#include "CoreServices.h"
#include "DShowHlp.h"
#include "Forms.h"
#include "FrontEnd.h"
#include "Player.h"

#include <windows.h>

TPlayList::TPlayList() = default;

TPlayList::~TPlayList() {
  Player.reset();
  Entries.clear();
}

TXMLPrefs TPlayList::Settings() const { return PrefsOrNone(); }

void TPlayList::FreePlayer() {
  if (!Player || !Player->OpeningInProgress()) {
    Player.reset();
    return;
  }
  // Asked from a message handled while a file opens: the opening is given
  // up, and the player goes once it has returned.
  restartAfterOpening_ = false;
  Player->GiveUpOpening();
}

void TPlayList::StartPlayer() {
  const TPlayEntry* entry = CurrentEntry();
  if (!entry || !DirectShowHelper) return;
  if (Player && Player->OpeningInProgress()) {
    // Asked for again (the play button), the entry being opened goes on.
    // Another one, or any entry once the opening was given up (closed),
    // takes its place: the opening is given up, and the current entry
    // starts once it has returned.
    const TOpening* opening = Player->Opening();
    if (!opening || entry->FileName != opening->File) {
      restartAfterOpening_ = true;
      Player->GiveUpOpening();
    }
    return;
  }
  const std::string fileName = entry->FileName;
  if (frMain) frMain->SetForegroundAtPlay(GetForegroundWindow() == frMain->Handle());
  FreePlayer();
  Player = std::make_unique<TPlayer>(*DirectShowHelper, Services);
  Player->OnDone = [this] { PlayerDone(); };
  restartAfterOpening_ = false;
  Player->PlayFile(fileName);
  if (restartAfterOpening_) {
    Player.reset();
    if (!Ending()) StartPlayer();
    return;
  }
  if (Player && Player->OpeningGivenUp()) {
    Player.reset();
    return;
  }
  // The opening's alerts may have changed the list meanwhile.
  std::int64_t duration = 0;
  try {
    duration = DirectShowHelper->GetDuration();
  } catch (const std::exception&) {
  }
  if (TPlayEntry* current = CurrentEntry(); current && current->FileName == fileName) current->Duration = duration;
  // The opening has shown the state the file is in.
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
  if (!Player) return -1;
  try {
    return Player->GetPosition();
  } catch (const std::exception&) {
    return -1;
  }
}

void TPlayList::SeekPlayer(std::int64_t position) {
  if (Player) Player->SeekTo(position);
}

void TPlayList::ApplyForcedAspect() {
  if (!DirectShowHelper || !DirectShowHelper->HasVideo || !Settings().ReadBool("Video.AspectRatioForced")) return;
  const std::int32_t ratio = Settings().ReadInteger("Video.AspectRatio");
  if (ratio >= 0 && ratio <= 6) RunCommand(cmd::AspectAsIs + ratio);
}

void TPlayList::ListFilled(bool hasEntries) {
  if (frMain) frMain->PlayListFilled(hasEntries);
}

void TPlayList::PostCommand(std::int32_t id) {
  if (CommandCenter) CommandCenter->PostCommand(id);
}

void TPlayList::RunCommand(std::int32_t id) {
  if (Core) Core->ExecCommand(id);
}
