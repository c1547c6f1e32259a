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

#include <windows.h>

TPlayList::TPlayList() = default;

TPlayList::~TPlayList() {
  Player.reset();
  Entries.clear();
}

TXMLPrefs TPlayList::Settings() const { return PrefsOrNone(); }

void TPlayList::FreePlayer() {
  // Nothing is on its way any more.
  coming_.reset();
  if (!Player || !Player->OpeningInProgress()) {
    Player.reset();
    return;
  }
  // Asked from a message handled while a file opens: the opening is given
  // up, and the player goes once it has returned.
  Player->GiveUpOpening();
}

void TPlayList::StartPlayer() {
  const TPlayEntry* entry = CurrentEntry();
  if (!entry || !DirectShowHelper) {
    DropExpectedOpening();
    return;
  }
  if (Player && Player->OpeningInProgress()) {
    // Asked for again (the play button), the entry being opened goes on,
    // in the state asked of the file on its way, if any. Another one, or
    // any entry once the opening was given up (closed), takes its place:
    // the opening is given up, and the current entry is on its way until
    // it has returned.
    TOpening* opening = Player->Opening();
    if (!opening || entry->FileName != opening->File) {
      ExpectOpening();
      Player->GiveUpOpening();
    } else if (coming_) {
      const TOpeningAsk asked = coming_->Start.Asked;
      coming_.reset();
      opening->Ask(asked);
    }
    return;
  }
  const TOpeningStart start = coming_ ? coming_->Start : TOpeningStart{};
  coming_.reset();
  const std::string fileName = entry->FileName;
  if (frMain) frMain->SetForegroundAtPlay(GetForegroundWindow() == frMain->Handle());
  FreePlayer();
  Player = std::make_unique<TPlayer>(*DirectShowHelper, Services);
  Player->OnDone = [this] { PlayerDone(); };
  Player->PlayFile(fileName, start);
  // Another file was asked for meanwhile: it starts now.
  if (coming_) {
    Player.reset();
    if (Ending()) DropExpectedOpening();
    else StartPlayer();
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

void TPlayList::ExpectOpening(TOpeningStart start) {
  if (coming_) return;
  coming_ = TComing{start, frMain ? frMain->GetPlayState() : std::uint8_t{0}};
  if (PlayerWindow) PlayerWindow->ShowPlayState(TOpening::PlayStateOf(start.Asked));
}

void TPlayList::DropExpectedOpening() {
  if (!coming_) return;
  const std::uint8_t shownBefore = coming_->ShownBefore;
  coming_.reset();
  std::uint8_t shown = 0;
  if (const TOpening* opening = Player ? Player->Opening() : nullptr)
    shown = TOpening::PlayStateOf(opening->Asked());
  else if (Player && !Player->FileName.empty())
    shown = shownBefore;
  if (PlayerWindow) PlayerWindow->ShowPlayState(shown);
}

bool TPlayList::AskOpening(TOpeningAsk asked) {
  if (coming_) {
    coming_->Start.Asked = asked;
    Log(asked == TOpeningAsk::Pause      ? "=TPlayList: pause asked of the file on its way"
        : asked == TOpeningAsk::FastPlay ? "=TPlayList: fast play asked of the file on its way"
                                         : "=TPlayList: play asked of the file on its way");
    if (PlayerWindow) PlayerWindow->ShowPlayState(TOpening::PlayStateOf(asked));
    return true;
  }
  if (TOpening* opening = Player ? Player->Opening() : nullptr) {
    opening->Ask(asked);
    return true;
  }
  return false;
}

std::optional<TOpeningAsk> TPlayList::AskedOfOpening() const {
  if (coming_) return coming_->Start.Asked;
  if (const TOpening* opening = Player ? Player->Opening() : nullptr) return opening->Asked();
  return std::nullopt;
}

void TPlayList::NothingToPlay() { DropExpectedOpening(); }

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
