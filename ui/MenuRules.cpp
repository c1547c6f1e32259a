/*
 * Turns the player's state into a tree of menu entries, with no window involved. BuildFullMenu and
 * BuildPlayListMenu start from an empty root and append to it through the small Add helpers, which
 * ask the callbacks in TMenuState for captions, keys and check marks. Both take the playlist items
 * from AddPlayListItems, so the two menus agree there. The order of the calls is the order of the
 * items. Some helpers return a reference to the entry just appended, which lives in the parent's
 * Items vector and may dangle once that vector grows.
 */
#include "MenuRules.h"

#include "Commands.h"

namespace {

// An unset callback gives an empty text, since calling an empty std::function throws.
std::string Call(const std::function<std::string(std::int32_t)>& f, std::int32_t id) { return f ? f(id) : ""; }

// The returned reference lets the caller hang children on the new entry, as BuildFullMenu does
// with the drives. It must be done with before the same parent gets another item, because
// push_back may move the elements.
TMenuEntry& AddCommand(TMenuEntry& parent, const TMenuState& state, std::int32_t command, bool enabled) {
  TMenuEntry item;
  item.Kind = TMenuEntry::CommandItem;
  item.Command = command;
  // The TAB and the blank stay in the caption even when the command has no key.
  item.Caption = Call(state.CommandName, command) + "\t " + Call(state.CommandKey, command);
  item.Enabled = enabled;
  item.Checked = state.IsChecked && state.IsChecked(command);
  // A checked item takes its picture from one fixed cell, whatever the command; an unchecked one
  // keeps -1, -1.
  if (item.Checked) {
    item.PictureX = 803;
    item.PictureY = 41;
  }
  parent.Items.push_back(std::move(item));
  return parent.Items.back();
}

// One enabled flag serves the whole group, so commands with differing conditions need calls of
// their own.
void AddCommands(TMenuEntry& parent, const TMenuState& state, std::initializer_list<std::int32_t> commands, bool enabled) {
  for (std::int32_t c : commands) AddCommand(parent, state, c, enabled);
}

void AddSeparator(TMenuEntry& parent) {
  TMenuEntry item;
  item.Kind = TMenuEntry::Separator;
  item.Caption = "-";
  parent.Items.push_back(std::move(item));
}

// Kind stays Plain and Command stays -1: the entry has no command of its own, only the children
// added through the returned reference.
TMenuEntry& AddSubmenu(TMenuEntry& parent, const std::string& caption, int x, int y, int picturesIndex) {
  TMenuEntry item;
  item.Caption = caption;
  item.PictureX = x;
  item.PictureY = y;
  item.PicturesIndex = picturesIndex;
  parent.Items.push_back(std::move(item));
  return parent.Items.back();
}

// Without a translator the key itself is shown, such as "DVD.Titles", so the item never ends up
// blank for want of a callback.
std::string Lang(const TMenuState& state, const std::string& key) { return state.Lang ? state.Lang(key) : key; }

// The filled and the empty list are written out as two separate sequences that differ in items and
// order, so a change to one does not reach the other. With no entries, only AddFiles and AddFolder
// are enabled.
void AddPlayListItems(TMenuEntry& parent, const TMenuState& state) {
  using namespace cmd;
  if (state.EntryCount > 0) {
    AddCommand(parent, state, CursorEntryInfo, true);
    AddSeparator(parent);
    AddCommands(parent, state, {PlaySelected, AddFiles, AddFolder, RemoveFromPlaylist, ClearPlaylist}, true);
    AddSeparator(parent);
    // Moving needs a neighbour on that side. With 3 entries, cursor 0 allows only MoveDown (0 < 2)
    // and cursor 2 only MoveUp; a single entry at cursor 0 allows neither.
    AddCommand(parent, state, MoveUp, state.CursorEntry > 0);
    AddCommand(parent, state, MoveDown, state.CursorEntry < state.EntryCount - 1);
    AddSeparator(parent);
    AddCommands(parent, state, {SortPlaylist, Report}, true);
    AddSeparator(parent);
    AddCommands(parent, state, {ShufflePlaylist, RandomizePlaylist, Repeat, RepeatFile, ShowBookmarks, SearchFileOnDisk},
                true);
    AddSeparator(parent);
    AddCommand(parent, state, RemoveFileFromDisk, true);
    return;
  }
  AddCommand(parent, state, CursorEntryInfo, false);
  AddSeparator(parent);
  AddCommand(parent, state, PlaySelected, false);
  AddCommands(parent, state, {AddFiles, AddFolder}, true);
  AddCommands(parent, state, {RemoveFromPlaylist, ClearPlaylist}, false);
  AddSeparator(parent);
  AddCommands(parent, state, {MoveDown, MoveUp}, false);
  AddSeparator(parent);
  AddCommands(parent, state, {SortPlaylist, Report}, false);
  AddSeparator(parent);
  AddCommands(parent, state, {ShufflePlaylist, Repeat, RepeatFile, ShowBookmarks, SearchFileOnDisk}, false);
  AddSeparator(parent);
  AddCommand(parent, state, RemoveFileFromDisk, false);
}

// Outside DVD mode the three items are still added, but disabled and with empty submenus. Both
// submenus are filled as locals and moved into the parent at the end, so no reference into
// parent.Items is held meanwhile.
void AddDVDItems(TMenuEntry& parent, const TMenuState& state) {
  const bool dvd = state.DVDMode;
  AddCommand(parent, state, cmd::DVDMenu, dvd);
  TMenuEntry titles, audio;
  titles.Caption = Lang(state, "DVD.Titles");
  audio.Caption = Lang(state, "DVD.Audio");
  titles.Enabled = audio.Enabled = dvd;
  // Testing dvd in the condition keeps the submenu empty outside DVD mode even if DVDTitles holds
  // a count. Titles count from 1: a DVDTitles of 3 gives the numbers 1, 2 and 3.
  for (int n = 1; dvd && n <= state.DVDTitles; ++n) {
    TMenuEntry item;
    item.Kind = TMenuEntry::DVDTitle;
    item.Caption = Lang(state, "DVD.Title") + " " + std::to_string(n);
    item.Number = n;
    titles.Items.push_back(std::move(item));
  }
  for (std::size_t i = 0; dvd && i < state.DVDAudioLanguages.size(); ++i) {
    TMenuEntry item;
    item.Kind = TMenuEntry::DVDAudio;
    item.Caption = Lang(state, "DVD.Language") + " " + std::to_string(i + 1) + " - " + state.DVDAudioLanguages[i];
    // The vector counts from 0 but caption and Number from 1, so the language at index 0 gets
    // Number 1.
    item.Number = static_cast<int>(i) + 1;
    audio.Items.push_back(std::move(item));
  }
  parent.Items.push_back(std::move(titles));
  parent.Items.push_back(std::move(audio));
}

// The callback wins when it is set; otherwise k = 3 looks up "Command.Category.3".
std::string CategoryName(const TMenuState& state, int k) {
  return state.CategoryName ? state.CategoryName(k) : Lang(state, "Command.Category." + std::to_string(k));
}

} // namespace

TMenuEntry BuildPlayListMenu(const TMenuState& state) {
  TMenuEntry root;
  AddPlayListItems(root, state);
  return root;
}

// Each submenu is filled completely before the next item goes into root. Keep it so: a later
// append to root may reallocate its Items and leave file, playback and the other references
// dangling.
TMenuEntry BuildFullMenu(const TMenuState& state) {
  using namespace cmd;
  const bool open = state.FileOpen;
  TMenuEntry root;
  AddCommand(root, state, OpenFile, true);
  AddCommand(root, state, PlayStop, open);
  // With 3 entries, index 1 passes (1 < 2) and index 2 does not. The second test matters when
  // CurrentIndex is -1: with one entry -1 < 0 holds, yet there is no next one to go to.
  AddCommand(root, state, NextInPlaylist, state.CurrentIndex < state.EntryCount - 1 && state.EntryCount > 1);
  AddSeparator(root);

  TMenuEntry& file = AddSubmenu(root, CategoryName(state, 0), 786, 58, 0);
  AddCommands(file, state, {OpenFile, AddURL}, true);
  // With the playlist visible only its entries count; with it hidden an open file is enough. An
  // empty list and an open file thus give false when visible and true when hidden.
  const bool info = state.PlayListVisible ? state.EntryCount > 0 : state.EntryCount > 0 || open;
  AddCommand(file, state, FileInfo, info);
  TMenuEntry& disk = AddCommand(file, state, PlaybackDisk, true);
  // Bit n of Drives becomes the command DriveA + n, which relies on the drive commands being
  // numbered consecutively. A mask of 0xC has bits 2 and 3 set and adds DriveA + 2 and DriveA + 3.
  for (int letter = 0; letter < 26; ++letter)
    if (state.Drives & (1u << letter)) AddCommand(disk, state, DriveA + letter, true);

  TMenuEntry& playback = AddSubmenu(root, CategoryName(state, 1), 786, 75, 1);
  AddCommand(playback, state, UnloadFile, open);
  AddCommand(playback, state, Play, true);
  AddCommand(playback, state, SpeedChange, open);
  AddSeparator(playback);
  AddCommand(playback, state, DirectShowFilters, open);

  TMenuEntry& seek = AddSubmenu(root, CategoryName(state, 2), 786, 92, 2);
  AddCommands(seek, state, {FrameStep, FrameBack, SeekForward, SeekBackward, JumpForward, JumpBackward}, open);
  AddSeparator(seek);
  AddCommands(seek, state, {Rewind, SetBookmark}, open);

  TMenuEntry& window = AddSubmenu(root, CategoryName(state, 3), 786, 109, 3);
  AddCommand(window, state, ControlPanel, true);
  AddCommand(window, state, Playlist, !state.PlayListExternal);
  AddCommand(window, state, AdvancedPlaylist, true);
  AddSeparator(window);
  AddCommands(window, state, {WindowFullScreen, OriginalSize}, true);
  AddSeparator(window);
  AddCommands(window, state, {StayOnTop, Minimize, Maximize}, true);

  TMenuEntry& playlist = AddSubmenu(root, CategoryName(state, 4), 803, 58, 4);
  AddPlayListItems(playlist, state);

  TMenuEntry& video = AddSubmenu(root, CategoryName(state, 5), 803, 75, 5);
  const bool picture = open && state.HasVideo;
  AddCommand(video, state, VideoSettings, picture);
  AddCommand(video, state, Screenshot, picture && !state.DVDMode);
  AddSeparator(video);
  AddCommands(video, state, {Scale50, Scale100, Scale200}, picture);
  AddSeparator(video);
  AddCommands(video, state, {AspectAsIs, Aspect16x9, Aspect4x3, AspectByWidth, AspectByHeight, AspectCustom, AspectFree},
              picture);
  AddSeparator(video);
  AddCommands(video, state,
              {IncreaseBrightness, DecreaseBrightness, IncreaseContrast, DecreaseContrast, IncreaseSaturation,
               DecreaseSaturation},
              picture);

  TMenuEntry& subtitles = AddSubmenu(root, CategoryName(state, 6), 803, 75, 6);
  AddCommands(subtitles, state, {LoadSubtitles, ShowSubtitles}, open);

  TMenuEntry& sound = AddSubmenu(root, CategoryName(state, 7), 803, 92, 7);
  AddCommand(sound, state, SoundSettings, open);
  AddCommands(sound, state, {VolumeUp, VolumeDown, Mute}, true);
  // Without an audio model the item is left out altogether; with one it is present, and disabled
  // while there are no streams.
  if (state.HasAudioModel) AddCommand(sound, state, SwitchAudioStream, state.AudioStreams >= 1);
  AddSeparator(sound);
  AddCommand(sound, state, LoadSound, open);

  // The last two categories ask Lang directly, so a CategoryName callback has no say in their
  // captions. Their key numbers, 9 and then 8, also run opposite to their picture indexes, 8 and
  // then 9.
  TMenuEntry& dvd = AddSubmenu(root, Lang(state, "Command.Category.9"), 803, 58, 8);
  AddCommands(dvd, state, {PlayDVD, OpenDVDFolder}, true);
  AddSeparator(dvd);
  AddDVDItems(dvd, state);

  TMenuEntry& app = AddSubmenu(root, Lang(state, "Command.Category.8"), 803, 109, 9);
  AddCommands(app, state, {Preferences, Help, About, Exit}, true);
  AddSeparator(app);
  AddCommands(app, state, {Hibernate, PowerOff}, true);
  // This submenu hangs below app, not root, and has no picture. It comes last in app, so its
  // reference stays good while it is filled.
  TMenuEntry& listEnd = AddSubmenu(app, Lang(state, "Config.OnPLEnd"), -1, -1, -1);
  AddCommands(listEnd, state, {HibernateOnListDone, PowerOffOnListDone}, true);

  AddSeparator(root);
  AddCommand(root, state, Exit, true);
  return root;
}
