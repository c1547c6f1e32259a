// The context menu's items from the player's state.
#include "MenuRules.h"

#include "Commands.h"

#include <gtest/gtest.h>

namespace {

// A player state with default values and recognisable callbacks: names come back as "c" plus the
// id and language texts in angle brackets, so a caption shows where it came from. Only Exit has a
// key and only Repeat is checked, which lets one menu show both cases of each.
TMenuState State() {
  TMenuState s;
  s.CommandName = [](std::int32_t id) { return "c" + std::to_string(id); };
  s.CommandKey = [](std::int32_t id) { return id == cmd::Exit ? std::string("Alt+X") : std::string(); };
  s.IsChecked = [](std::int32_t id) { return id == cmd::Repeat; };
  s.Lang = [](const std::string& key) { return "<" + key + ">"; };
  return s;
}

// Searches depth first and returns the first match, or null when the menu lacks the command. The
// kind is tested too, so that other entries with an equal number do not match. The pointer leads
// into the given menu, which must outlive it.
const TMenuEntry* Find(const TMenuEntry& menu, std::int32_t command) {
  for (const TMenuEntry& item : menu.Items) {
    if (item.Kind == TMenuEntry::CommandItem && item.Command == command) return &item;
    if (const TMenuEntry* inner = Find(item, command)) return inner;
  }
  return nullptr;
}

// The commands of a submenu, 0 for a separator.
std::vector<std::int32_t> Commands(const TMenuEntry& menu) {
  std::vector<std::int32_t> out;
  for (const TMenuEntry& item : menu.Items) out.push_back(item.Kind == TMenuEntry::Separator ? 0 : item.Command);
  return out;
}

TEST(ContextMenu, DrivesCaptionsAndChecks) {
  TMenuState s = State();
  s.Drives = (1u << 0) | (1u << 2) | (1u << 25); // A:, C:, Z:
  const TMenuEntry menu = BuildFullMenu(s);
  const TMenuEntry* disk = Find(menu, cmd::PlaybackDisk);
  ASSERT_TRUE(disk);
  // A drive's command is 54 plus its bit number: bits 0, 2 and 25 give 54, 56 and 79. Drives
  // without a bit get no item.
  EXPECT_EQ(Commands(*disk), (std::vector<std::int32_t>{54, 56, 79}));
  EXPECT_TRUE(disk->Items[1].Enabled);
  // Name, TAB, blank, key; the blank stays without a key.
  EXPECT_EQ(Find(menu, cmd::Exit)->Caption, "c453\t Alt+X");
  EXPECT_EQ(Find(menu, cmd::OpenFile)->Caption, "c50\t ");
  const TMenuEntry* repeat = Find(menu, cmd::Repeat);
  EXPECT_TRUE(repeat->Checked);
  EXPECT_EQ(repeat->PictureX, 803);
  EXPECT_EQ(repeat->PictureY, 41);
  EXPECT_EQ(Find(menu, cmd::Mute)->PictureX, -1);
  // Top level: 50, 102, 250, separator, ten submenus, separator, 453.
  ASSERT_EQ(menu.Items.size(), 16u);
  // The submenus fill the indexes 4 to 13, and the last two carry categories 9 and 8 in that
  // order. The picture index of the last one is 9 although its caption names 8, so the two must
  // not be derived from each other.
  EXPECT_EQ(menu.Items[12].Caption, "<Command.Category.9>");
  EXPECT_EQ(menu.Items[13].Caption, "<Command.Category.8>");
  EXPECT_EQ(menu.Items[13].PicturesIndex, 9);
  EXPECT_EQ(menu.Items.back().Command, cmd::Exit);
}

TEST(ContextMenu, NothingOpenDisablesSeekVideoAndPlaylistItems) {
  TMenuState s = State();
  const TMenuEntry menu = BuildFullMenu(s);
  for (std::int32_t c : {cmd::PlayStop, cmd::NextInPlaylist, cmd::FrameStep, cmd::SetBookmark, cmd::VideoSettings,
                         cmd::DecreaseSaturation, cmd::UnloadFile, cmd::FileInfo, cmd::PlaySelected, cmd::DVDMenu}) {
    ASSERT_TRUE(Find(menu, c)) << c;
    EXPECT_FALSE(Find(menu, c)->Enabled) << c;
  }
  for (std::int32_t c : {cmd::OpenFile, cmd::Play, cmd::AddFiles, cmd::AddFolder, cmd::Exit, cmd::Playlist})
    EXPECT_TRUE(Find(menu, c)->Enabled) << c;
  // These two are left out of the menu altogether, not just disabled, so Find returns null.
  EXPECT_FALSE(Find(menu, cmd::RandomizePlaylist));
  EXPECT_FALSE(Find(menu, cmd::SwitchAudioStream));

  // The empty list's playlist menu: Move Down before Move Up, no 269.
  EXPECT_EQ(Commands(BuildPlayListMenu(s)),
            (std::vector<std::int32_t>{80, 0, 252, 253, 254, 255, 256, 0, 259, 258, 0, 261, 262, 0, 260, 263, 268,
                                       264, 266, 0, 267}));
}

TEST(ContextMenu, FilledListOpenVideoAndDVD) {
  TMenuState s = State();
  s.FileOpen = true;
  s.HasVideo = true;
  // Three entries are numbered from 0, so the cursor on 2 is at the end: it can move up but not
  // down.
  s.EntryCount = 3;
  s.CurrentIndex = 1;
  s.CursorEntry = 2;
  s.PlayListExternal = true;
  s.HasAudioModel = true;
  s.DVDMode = true;
  s.DVDTitles = 2;
  s.DVDAudioLanguages = {"en", "de"};
  const TMenuEntry menu = BuildFullMenu(s);
  EXPECT_TRUE(Find(menu, cmd::NextInPlaylist)->Enabled);
  EXPECT_TRUE(Find(menu, cmd::VideoSettings)->Enabled);
  EXPECT_FALSE(Find(menu, cmd::Screenshot)->Enabled); // DVD mode
  EXPECT_FALSE(Find(menu, cmd::Playlist)->Enabled);   // external playlist
  // Present now, unlike in the menu with nothing open, but disabled.
  EXPECT_FALSE(Find(menu, cmd::SwitchAudioStream)->Enabled);

  const TMenuEntry list = BuildPlayListMenu(s);
  EXPECT_EQ(Commands(list), (std::vector<std::int32_t>{80, 0, 252, 253, 254, 255, 256, 0, 258, 259, 0, 261, 262, 0,
                                                       260, 269, 263, 268, 264, 266, 0, 267}));
  EXPECT_TRUE(Find(list, cmd::MoveUp)->Enabled);
  EXPECT_FALSE(Find(list, cmd::MoveDown)->Enabled); // the cursor is on the last entry

  // A reference into menu, valid only as long as menu lives. Index 12 is the submenu that the
  // first test finds under category 9.
  const TMenuEntry& dvd = menu.Items[12];
  ASSERT_EQ(dvd.Items.size(), 6u);
  EXPECT_EQ(dvd.Items[4].Caption, "<DVD.Titles>");
  ASSERT_EQ(dvd.Items[4].Items.size(), 2u);
  EXPECT_EQ(dvd.Items[4].Items[1].Caption, "<DVD.Title> 2");
  // Titles and audio languages are numbered from 1 while Items counts from 0, so the second item
  // carries 2 both in its caption and in Number.
  EXPECT_EQ(dvd.Items[4].Items[1].Number, 2);
  EXPECT_EQ(dvd.Items[5].Items[1].Caption, "<DVD.Language> 2 - de");
  EXPECT_EQ(dvd.Items[5].Items[1].Number, 2);
  EXPECT_EQ(dvd.Items[5].Items[1].Kind, TMenuEntry::DVDAudio);
}

} // namespace
