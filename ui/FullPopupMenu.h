// The context menu of the classic main window: rebuilt at every opening
// from the player's state (MenuRules), owner-drawn in colours sampled from
// the skin image, with category pictures from the skin. A chosen command is
// posted to the main window as WM_PLAYERCOMMAND.
#pragma once

#include "Graphics.h"
#include "MenuRules.h"
#include "Messages.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where the menu takes its colours and pictures: the main window's skin
// image while it has one. Without a skin the menu keeps the system's menu
// colours.
struct TMenuSkin {
  std::function<bool()> HasSkin;
  std::function<classlib::TColor(int x, int y)> Pixel;
  // Draws the skin image's source rectangle at (x, y).
  std::function<void(classlib::TCanvas& canvas, const classlib::TRect& source, int x, int y)> Draw;
  // The skin package's pictures "Menu.Pics" (17-pixel cells in columns of
  // five) and "Menu.BG"; null when the skin has none.
  std::function<const classlib::TBitmap*()> MenuPics;
  std::function<const classlib::TBitmap*()> MenuBG;
};

class TFullPopupMenu {
public:
  TFullPopupMenu();
  ~TFullPopupMenu();
  TFullPopupMenu(const TFullPopupMenu&) = delete;
  TFullPopupMenu& operator=(const TFullPopupMenu&) = delete;

  void BuildFullMenu(const TMenuState& state);
  void BuildPlayListMenu(const TMenuState& state);
  // Shows the menu at the screen point until the user chooses or leaves
  // it, then runs the chosen item.
  void Popup(int x, int y);
  HMENU Handle() const { return menu_; }

  TMenuSkin Skin;
  // The main window, which gets the chosen commands.
  HWND Target = nullptr;
  // The DVD items: a title to play, an audio stream (from 0) to select.
  std::function<void(int title)> OnTitle;
  std::function<void(int stream)> OnAudioLanguage;

  // The colour of a skin pixel, or the system's colour for its role
  // without a skin.
  classlib::TColor SkinColor(int x, int y) const;

private:
  struct TItem {
    TMenuEntry::TKind Kind = TMenuEntry::Plain;
    std::string Caption;
    std::int32_t Command = -1;
    int Number = 0;
    bool Enabled = true;
    std::unique_ptr<classlib::TBitmap> Picture;
  };
  void Clear();
  void Build(const TMenuEntry& root);
  void AddItems(HMENU menu, const TMenuEntry& entry);
  std::unique_ptr<classlib::TBitmap> MakePicture(const TMenuEntry& entry) const;
  void Choose(int id);
  bool OwnerMessage(classlib::TMessage& message);
  void MeasureItem(MEASUREITEMSTRUCT& measure);
  void DrawItem(const DRAWITEMSTRUCT& draw);

  HMENU menu_ = nullptr;
  std::vector<std::unique_ptr<TItem>> items_; // menu item id = index + 1
  std::unique_ptr<classlib::TUtilWindow> owner_;
};
