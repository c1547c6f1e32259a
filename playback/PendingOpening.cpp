#include "PendingOpening.h"

#include "Classes.h"
#include "FrontEnd.h"
#include "MultiLog.h"
#include "Player.h"
#include "PlayerWindow.h"

TPendingOpening::TPendingOpening(std::unique_ptr<TPlayer>& player, THooks hooks)
    : player_(player), hooks_(std::move(hooks)) {}

void TPendingOpening::ShowState(std::uint8_t playState) {
  if (PlayerWindow) PlayerWindow->ShowPlayState(playState);
}

void TPendingOpening::Begin(TOpeningStart start) {
  if (pending_) return;
  pending_ = TPending{start, frMain ? frMain->GetPlayState() : std::uint8_t{0}};
  ShowState(TOpening::PlayStateOf(start.Asked));
}

void TPendingOpening::Drop() {
  if (!pending_) return;
  const std::uint8_t shownBefore = pending_->ShownBefore;
  pending_.reset();
  std::uint8_t shown = 0;
  if (const TOpening* opening = player_ ? player_->Opening() : nullptr)
    shown = TOpening::PlayStateOf(opening->Asked());
  else if (player_ && !player_->FileName.empty())
    shown = shownBefore;
  ShowState(shown);
}

bool TPendingOpening::Ask(TOpeningAsk asked) {
  if (pending_) {
    pending_->Start.Asked = asked;
    Log(asked == TOpeningAsk::Pause      ? "=TPendingOpening: pause asked of the pending opening"
        : asked == TOpeningAsk::FastPlay ? "=TPendingOpening: fast play asked of the pending opening"
                                         : "=TPendingOpening: play asked of the pending opening");
    ShowState(TOpening::PlayStateOf(asked));
    return true;
  }
  if (TOpening* opening = player_ ? player_->Opening() : nullptr) {
    opening->Ask(asked);
    return true;
  }
  return false;
}

std::optional<TOpeningAsk> TPendingOpening::Asked() const {
  if (pending_) return pending_->Start.Asked;
  if (const TOpening* opening = player_ ? player_->Opening() : nullptr) return opening->Asked();
  return std::nullopt;
}

TOpeningStart TPendingOpening::Take(std::uint64_t source) {
  TOpeningStart start;
  if (pending_) {
    start = pending_->Start;
    if (pending_->PlaceSource == 0 || pending_->PlaceSource != source) start.Place = -1;
  }
  pending_.reset();
  return start;
}

void TPendingOpening::TearDown() {
  if (!player_) return;
  const classlib::TFlagScope tearingDown(tearingDown_);
  // Out of the slot first: a message handled while its graph stops finds no
  // player.
  std::unique_ptr<TPlayer> old = std::move(player_);
  old.reset();
}

void TPendingOpening::Open(std::uint64_t source, std::int64_t place) {
  if (player_ && player_->OpeningInProgress()) {
    TOpening* opening = player_->Opening();
    const std::optional<TChoice> choice = hooks_.Choose();
    if (!choice) {
      // Nothing to open: the opening under way goes on.
      Drop();
      return;
    }
    if (opening && choice->File == opening->File) {
      // It goes on, in the state asked while the file was pending, if it was.
      if (pending_) opening->Ask(pending_->Start.Asked);
      pending_.reset();
      if (place >= 0 && source == choice->Source) opening->StartAt(place);
      return;
    }
    // Opened once the opening under way has returned.
    Pend(source, place);
    player_->GiveUpOpening();
    return;
  }
  Pend(source, place);
  // Opened once the player has been torn down.
  if (!tearingDown_) OpenPending();
}

void TPendingOpening::Pend(std::uint64_t source, std::int64_t place) {
  Begin();
  // The latest call says where the file starts.
  pending_->PlaceSource = place >= 0 ? source : 0;
  pending_->Start.Place = place;
}

void TPendingOpening::Close() {
  pending_.reset();
  if (player_ && player_->OpeningInProgress()) {
    player_->GiveUpOpening();
    return;
  }
  if (tearingDown_) return;
  TearDown();
  if (pending_) OpenPending();
}

void TPendingOpening::OpenPending() {
  while (pending_) {
    TearDown();
    // Closed while the player was torn down.
    if (!pending_) return;
    const std::optional<TChoice> choice = hooks_.Choose();
    if (!choice) {
      Drop();
      return;
    }
    player_ = hooks_.Make();
    player_->PlayFile(choice->File, Take(choice->Source));
    const bool givenUp = !player_ || player_->OpeningGivenUp();
    if (pending_) continue;
    if (givenUp) {
      TearDown();
      // Asked for while it was torn down.
      continue;
    }
    if (hooks_.Ended) hooks_.Ended(*choice);
  }
}
