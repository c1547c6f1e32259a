// The main window's answers about commands and its playlist button, in the
// test's own process with the program's core: the ticks of the context
// menu, and the playlist button while the external playlist is chosen.
#include "Commands.h"
#include "KZCore.h"
#include "MainUnit.h"
#include "MenuRules.h"
#include "PlaybackTestHost.h"
#include "PlayList.h"
#include "VideoPropsModel.h"

#include <gtest/gtest.h>

namespace {

std::string Fixture(const std::string& name) { return testsupport::HostPath(MEDIA_FIXTURES_DIR "/" + name); }

// The command's item anywhere in the menu; null when it has none.
const TMenuEntry* FindItem(const TMenuEntry& menu, std::int32_t command) {
  for (const TMenuEntry& item : menu.Items) {
    if (item.Kind == TMenuEntry::CommandItem && item.Command == command) return &item;
    if (const TMenuEntry* found = FindItem(item, command)) return found;
  }
  return nullptr;
}

class MainState : public testing::Test {
protected:
  MainState() {
    DirectShowHelper = std::make_unique<TDirectShowHelper>();
    Host.SetPref("Video.VideoRenderer", "1");
    Host.core.ModelManager = std::make_unique<TModelManager>();
    Host.core.PlayList = std::make_unique<TPlayList>();
    Host.core.PlayList->Services = Host.core.PlayerServices();
    Host.core.PlayList->AddFile(Fixture("seek.avi"));
    Main.PlayerHost = &Host.core;
  }
  ~MainState() override {
    Main.UnloadFile();
    DirectShowHelper.reset();
  }
  // The commands among first ... last that the context menu ticks.
  std::string Ticked(std::int32_t first, std::int32_t last) {
    const TMenuEntry menu = BuildFullMenu(Main.MenuState());
    std::string ticked;
    for (std::int32_t c = first; c <= last; ++c) {
      const TMenuEntry* item = FindItem(menu, c);
      EXPECT_NE(item, nullptr) << c;
      if (item && item->Checked) ticked += std::to_string(c) + " ";
    }
    return ticked;
  }

  TTestCoreOf<TAlertNoting<TCore>> Host;
  TfrMain Main;
};

TEST_F(MainState, TheMenuTicksTheEndOfListActionAndTheOpenFilesAspect) {
  TPlayList& list = *Host.core.PlayList;
  EXPECT_EQ(Ticked(cmd::HibernateOnListDone, cmd::PowerOffOnListDone), "");
  list.HibernateAtListEnd = true;
  EXPECT_EQ(Ticked(cmd::HibernateOnListDone, cmd::PowerOffOnListDone), "457 ");
  list.HibernateAtListEnd = false;
  list.PowerOffAtListEnd = true;
  EXPECT_EQ(Ticked(cmd::HibernateOnListDone, cmd::PowerOffOnListDone), "458 ");

  // No file: no aspect is ticked.
  EXPECT_EQ(Ticked(cmd::AspectAsIs, cmd::AspectFree), "");
  Main.Play();
  ASSERT_NE(Main.FileVideoModel(), nullptr);
  Main.Timer.SetEnabled(false);
  Main.Pause();
  EXPECT_EQ(Ticked(cmd::AspectAsIs, cmd::AspectFree), "305 ") << "as the file is";
  const struct {
    int x, y;
    const char* ticked;
  } cases[] = {{16, 9, "306 "}, {4, 3, "307 "}, {47, 20, "310 "}, {-1, -1, "311 "}, {0, 0, "305 "}};
  for (const auto& c : cases) {
    Main.SetAspectRatio(c.x, c.y);
    EXPECT_EQ(Ticked(cmd::AspectAsIs, cmd::AspectFree), c.ticked) << c.x << ":" << c.y;
  }
}

// With "Playlist.External" 1 the playlist button and "Window.PlayList" say
// whether the advanced playlist window shows, whatever asks for the
// embedded playlist.
TEST_F(MainState, TheExternalPlaylistsButtonFollowsItsWindow) {
  Host.SetPref("Playlist.External", "1");
  TModelManager& models = *Host.core.ModelManager;
  models.Register("Window.PlayList", std::make_unique<TSInt32Model>(0));
  const auto state = [&] {
    return std::to_string(Main.Buttons[TfrMain::btPlayList]->Down) + std::to_string(models.GetInt("Window.PlayList"));
  };
  Main.ShowPlayList(true);
  EXPECT_EQ(state(), "00") << "no window";
  Main.ToggleAdvPlayList();
  ASSERT_TRUE(Main.AdvPList && Main.AdvPList->Visible());
  EXPECT_EQ(state(), "11");
  Main.ShowPlayList(true);
  EXPECT_EQ(state(), "11") << "the window shows";
  EXPECT_FALSE(Main.pnPlayList.Visible());
  Main.ShowPlayList(false);
  EXPECT_EQ(state(), "00");
  Main.AdvPList->Hide(); // as the boss key hides it
  Main.ShowPlayList(true);
  EXPECT_EQ(state(), "00") << "the window is hidden";
  Main.AdvPList.reset();
  Main.ShowPlayList(true);
  EXPECT_EQ(state(), "00") << "the window is gone";
}

} // namespace
