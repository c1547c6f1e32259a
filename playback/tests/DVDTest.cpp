// DVD mode of the helper over a stand-in navigator: events reach it through
// the real graph's event window; domains, titles and audio languages come
// from the navigator's answers.
#include "DShowHlp.h"
#include "DvdStandIn.h"
#include "PlaybackTestHost.h"

#include <gtest/gtest.h>

namespace {
// Positions and durations are DirectShow reference times in units of 100 ns, so one second is
// 10,000,000 of them.
constexpr std::int64_t Second = 10000000;

// The packed time code of a navigator's time event.
LONG_PTR HMSF(int h, int m, int s, int f) { return h | m << 8 | s << 16 | f << 24; }

// Windows gives the language name in the user's display language, so the expected names are asked
// for at run time and not written as literals.
std::string LanguageName(LCID id) {
  char name[260] = {};
  GetLocaleInfoA(id, LOCALE_SLANGUAGE, name, sizeof name);
  return name;
}

class DVD : public testing::Test {
protected:
  DVD() : Helper(*(DirectShowHelper = std::make_unique<TDirectShowHelper>())) {
    Host.SetPref("Video.VideoRenderer", "1");
    Navigator = dshowbase::Adopt(new TDvdStandIn);
    // Must be set before BuildGraph, which obtains its builder here. The pointer handed out
    // carries its own reference, hence the AddRef beside the one the fixture keeps.
    TDirectShowHelper::DvdBuilderFactory = [this](IDvdGraphBuilder** builder) {
      *builder = Navigator.Get();
      (*builder)->AddRef();
      return S_OK;
    };
    Helper.IsDVD = true;
    Helper.BuildGraph();
  }
  ~DVD() override {
    // The helper goes while Navigator and Host still exist. The factory is cleared afterwards
    // because its lambda captures this fixture and would dangle in the next test.
    DirectShowHelper.reset();
    TDirectShowHelper::DvdBuilderFactory = nullptr;
  }
  // Raises an event in the graph, as the navigator does.
  void Notify(long code, LONG_PTR param1) {
    // The event is queued in the graph and reaches the helper through window messages, so tests
    // pump messages until the effect shows instead of checking straight after Notify.
    ComPtr<IMediaEventSink> sink;
    ASSERT_TRUE(SUCCEEDED(Navigator->Graph.As(&sink)));
    ASSERT_EQ(sink->Notify(code, param1, 0), S_OK);
  }

  TTestCore Host;
  TDirectShowHelper& Helper;
  ComPtr<TDvdStandIn> Navigator;
};

TEST_F(DVD, TimesFollowTheNavigatorsEvents) {
  Navigator->TitleTime = {1, 2, 30, 12};
  Notify(EC_DVD_DOMAIN_CHANGE, DVD_DOMAIN_Title);
  // 1 h 2 min 30 s makes 3750 s; the 12 frames of the title time do not count. In the same way
  // 0:01:05 with 20 frames gives 65 s below.
  EXPECT_TRUE(PumpUntil([&] { return Helper.GetDuration() == (3600 + 2 * 60 + 30) * Second; })) << Helper.GetDuration();
  Notify(EC_DVD_CURRENT_HMSF_TIME, HMSF(0, 1, 5, 20));
  EXPECT_TRUE(PumpUntil([&] { return Helper.GetPosition() == 65 * Second; })) << Helper.GetPosition();
  // A title time that cannot be read leaves 1 s and the hours and minutes
  // the field held.
  Navigator->TitleTimeFails = true;
  Notify(EC_DVD_DOMAIN_CHANGE, DVD_DOMAIN_Title);
  EXPECT_TRUE(PumpUntil([&] { return Helper.GetDuration() == (3600 + 2 * 60 + 1) * Second; })) << Helper.GetDuration();
}

TEST_F(DVD, OnlyTheMenuDomainsAreMenus) {
  const struct {
    DVD_DOMAIN domain;
    bool menu;
  } cases[] = {{DVD_DOMAIN_FirstPlay, false},
               {DVD_DOMAIN_VideoManagerMenu, true},
               {DVD_DOMAIN_VideoTitleSetMenu, true},
               {DVD_DOMAIN_Title, false},
               {DVD_DOMAIN_Stop, false}};
  for (const auto& c : cases) {
    // No event is raised here: the changed field alone must alter the answer, so the helper has to
    // ask for the domain at the time of the call.
    Navigator->Domain = c.domain;
    EXPECT_EQ(Helper.IsInDVDMenu(), c.menu) << c.domain;
  }
}

TEST_F(DVD, TitlesAndAudioLanguagesComeFromTheDisc) {
  Navigator->Titles = 7;
  EXPECT_EQ(Helper.GetDVDTitleCount(), 7);
  Navigator->AudioLanguages = {0x409, 0x407, 0x40C};
  ASSERT_EQ(Helper.GetDVDAudioLanguages(), 3);
  EXPECT_EQ(Helper.DVDAudioLanguages,
            (std::vector<std::string>{LanguageName(0x409), LanguageName(0x407), LanguageName(0x40C)}));
  // Guards the comparison above: if the locale lookup failed, the names would all be empty and
  // would match without proving anything.
  EXPECT_NE(Helper.DVDAudioLanguages[0], Helper.DVDAudioLanguages[1]);
  // The attributes hold eight streams, whatever the count says.
  Navigator->AudioLanguages.assign(12, 0x409);
  EXPECT_EQ(Helper.GetDVDAudioLanguages(), 8);
}

TEST_F(DVD, SeekingToTheStartShowsTheTitleMenuAndElsewherePlaysAtThatTime) {
  const struct {
    std::int64_t position;
    const char* call;
    DVD_HMSF_TIMECODE time; // of PlayAtTime
  } cases[] = {
      {0, "ShowMenu", {}},
      {-3 * Second, "ShowMenu", {}}, // before the start is the start
      {(3600 + 2 * 60 + 5) * Second + Second / 2, "PlayAtTime", {1, 2, 5, 1}},
      {59 * Second, "PlayAtTime", {0, 0, 59, 1}},
  };
  for (const auto& c : cases) {
    Navigator->Calls.clear();
    Navigator->PlayedAt = {};
    Helper.SeekTo(c.position);
    ASSERT_FALSE(Navigator->Calls.empty()) << c.position;
    EXPECT_EQ(Navigator->Calls.front(), c.call) << c.position;
    if (std::string(c.call) == "ShowMenu") {
      EXPECT_EQ(Navigator->ShownMenu, DVD_MENU_Title);
      EXPECT_EQ(Navigator->Calls, (std::vector<std::string>{"ShowMenu", "WaitForEnd"})) << "waits for the menu";
    } else {
      const DVD_HMSF_TIMECODE& t = Navigator->PlayedAt;
      EXPECT_EQ((std::vector<int>{t.bHours, t.bMinutes, t.bSeconds, t.bFrames}),
                (std::vector<int>{c.time.bHours, c.time.bMinutes, c.time.bSeconds, c.time.bFrames}))
          << c.position;
    }
  }
}

TEST_F(DVD, APartialRenderIsKeptAndMissingDecodersAreReportedAsPartial) {
  Host.SetText("DS.Err8004027B", "No DVD decoders");
  // S_FALSE: some streams of the disc failed, the graph plays.
  Navigator->RenderResult = S_FALSE;
  EXPECT_NO_THROW(Helper.BuildGraph());
  EXPECT_FALSE(Helper.DVDPartial);
  EXPECT_TRUE(Helper.DvdControl);

  Navigator->RenderResult = VFW_E_DVD_DECNOTENOUGH;
  try {
    Helper.BuildGraph();
    // Records the failure without leaving the test, so the checks of DVDPartial below still run.
    ADD_FAILURE() << "no exception";
  } catch (const classlib::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("No DVD decoders"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("DVDBuilder.RenderDVDVideoVolume(NIL)"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(Helper.DVDPartial);

  Navigator->RenderResult = S_OK;
  // Rendering succeeds here, but the builder then refuses IVideoWindow, which must also end in an
  // exception with DVDPartial set. The next good build has to clear the flag again.
  Navigator->HasVideoWindow = false;
  EXPECT_THROW(Helper.BuildGraph(), classlib::Exception);
  EXPECT_TRUE(Helper.DVDPartial) << "no video window";
  Navigator->HasVideoWindow = true;
  EXPECT_NO_THROW(Helper.BuildGraph());
  EXPECT_FALSE(Helper.DVDPartial);
}

TEST_F(DVD, OutsideDVDModeNothingAsksTheNavigator) {
  TDirectShowHelper plain;
  // The interfaces are set by hand although IsDVD is not, so it is the mode, and not a null
  // pointer, that must hold the calls back.
  plain.DvdInfo = Navigator;
  plain.DvdControl = Navigator;
  Navigator->Titles = 7;
  Navigator->Calls.clear();
  EXPECT_EQ(plain.GetDVDTitleCount(), 0);
  EXPECT_EQ(plain.GetDVDAudioLanguages(), 0);
  EXPECT_FALSE(plain.IsInDVDMenu());
  plain.DVDActivateAtPosition({10, 10});
  // The message is evaluated only when the check fails, and then the list has at least one entry
  // for front().
  EXPECT_TRUE(Navigator->Calls.empty()) << Navigator->Calls.front();
}

} // namespace
