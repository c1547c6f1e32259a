// The items of the main window's context menu as a tree, from the player's
// state: the full menu of every command category and the playlist menu.
// Portable; the window layer turns the tree into an owner-drawn menu.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TMenuEntry {
  enum TKind { Plain, CommandItem, Separator, DVDTitle, DVDAudio };
  TKind Kind = Plain;
  // Command items: the command's name, a TAB, a blank and its key text.
  std::string Caption;
  std::int32_t Command = -1; // Command items
  int Number = 0;            // DVD title number, or audio stream + 1
  bool Enabled = true;
  bool Checked = false;
  // A picture from the skin image's cell (PictureX, PictureY), replaced by
  // the cell PicturesIndex of the skin's menu pictures when it has them.
  int PictureX = -1;
  int PictureY = -1;
  int PicturesIndex = -1;
  std::vector<TMenuEntry> Items;
};

// What the menu shows of the player.
struct TMenuState {
  std::function<std::string(std::int32_t)> CommandName;
  std::function<std::string(std::int32_t)> CommandKey;
  std::function<bool(std::int32_t)> IsChecked;
  std::function<std::string(const std::string& key)> Lang;
  std::function<std::string(int category)> CategoryName;
  bool FileOpen = false;
  int EntryCount = 0;
  int CurrentIndex = -1;
  int CursorEntry = -1; // the play grid's
  bool PlayListVisible = false;
  bool PlayListExternal = false;
  bool HasVideo = false;
  bool DVDMode = false;
  bool HasAudioModel = false;
  int AudioStreams = 0;
  std::uint32_t Drives = 0; // bit 0: A
  int DVDTitles = 0;
  std::vector<std::string> DVDAudioLanguages;
};

TMenuEntry BuildFullMenu(const TMenuState& state);
TMenuEntry BuildPlayListMenu(const TMenuState& state);
