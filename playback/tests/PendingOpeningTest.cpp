// The pending opening with real players on a real graph of a 5-second video
// (10 frames a second).
#include "PendingOpening.h"
#include "PlaybackTestHost.h"
#include "Player.h"
#include "TestSupport.h"
#include "TestWaits.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr std::int64_t Second = 10000000;

class PendingOpening : public testing::Test {
protected:
  PendingOpening() {
    DirectShowHelper = std::make_unique<TDirectShowHelper>();
    Host.SetPref("Video.VideoRenderer", "1");
    Host.SetPref("Seek.KeyFrameSeek", "0");
  }
  ~PendingOpening() override {
    Player.reset();
    DirectShowHelper.reset();
  }
  TPendingOpening::THooks Hooks() {
    TPendingOpening::THooks hooks;
    hooks.Choose = [this] { return Chosen; };
    hooks.Make = [] { return std::make_unique<TPlayer>(*DirectShowHelper); };
    hooks.Ended = [this](const TPendingOpening::TChoice& choice) { Ended.push_back(choice.Source); };
    return hooks;
  }

  TTestCore Host;
  TTestWindow Window;
  std::unique_ptr<TPlayer> Player;
  std::optional<TPendingOpening::TChoice> Chosen{
      TPendingOpening::TChoice{testsupport::HostPath(MEDIA_FIXTURES_DIR "/seek.avi"), 7}};
  std::vector<std::uint64_t> Ended;
};

// A place given with the opening (a bookmark's) goes to the file chosen
// from what it is a place of, and to no other; what was asked while the
// file was pending is the state it opens in.
TEST_F(PendingOpening, APlaceGoesOnlyToTheFileOfItsSource) {
  TPendingOpening pending(Player, Hooks());
  const struct {
    const char* what;
    std::uint64_t source;
    std::int64_t at;
  } cases[] = {
      {"its own entry", 7, 2 * Second},
      {"another entry's place", 8, 0},
      {"no place", 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pending.Begin({TOpeningAsk::Pause});
    pending.Open(c.source, c.source == 7 && c.at == 0 ? -1 : 2 * Second);
    EXPECT_FALSE(pending.Pending());
    ASSERT_TRUE(Player);
    ASSERT_FALSE(Player->FileName.empty());
    OAFilterState state = State_Stopped;
    DirectShowHelper->MediaControl->GetState(testwaits::StepMs, &state);
    EXPECT_EQ(state, State_Paused);
    EXPECT_EQ(DirectShowHelper->GetPosition(), c.at);
  }
  EXPECT_EQ(Ended, (std::vector<std::uint64_t>{7, 7, 7}));
  // Closed: nothing plays, nothing is pending.
  pending.Begin();
  pending.Close();
  EXPECT_FALSE(Player);
  EXPECT_FALSE(pending.Pending());
  EXPECT_FALSE(pending.Ask(TOpeningAsk::Play)) << "no opening to ask";
}

// Nothing to choose once the player is free: the pending opening is
// dropped, and the window shows no file.
TEST_F(PendingOpening, NothingChosenDropsIt) {
  TPendingOpening pending(Player, Hooks());
  Chosen.reset();
  pending.Begin({TOpeningAsk::Pause});
  pending.Open();
  EXPECT_FALSE(pending.Pending());
  EXPECT_FALSE(Player);
  EXPECT_EQ(Window.PlayStates, (std::vector<int>{2, 0}));
  EXPECT_TRUE(Ended.empty());
}

} // namespace
