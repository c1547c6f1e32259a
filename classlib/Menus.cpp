/*
 * Builds a system pop-up menu from a tree of items, shows it and runs the handler of the picked
 * item. BuildMenu walks the tree depth first and gives each pickable item its position in one flat
 * list as its id, which Popup uses to get from the id back to the item.
 */
#include "Menus.h"

#include "Forms.h"
#include "Utf8.h"

#include <algorithm>

namespace classlib {

TMenuItem& TMenuItem::Add(const std::string& caption, TNotifyEvent onClick) {
  auto item = std::make_unique<TMenuItem>();
  item->Caption = caption;
  item->OnClick = std::move(onClick);
  items_.push_back(std::move(item));
  return *items_.back();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

namespace {
struct TMenuDeleter {
  // DestroyMenu takes the sub-menus with it, so only the top menu needs a handle of this type.
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using TMenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, TMenuDeleter>;

// Builds the system menu of the items; ids index into the flat list.
HMENU BuildMenu(TMenuItem& parent, std::vector<TMenuItem*>& flat) {
  HMENU menu = CreatePopupMenu();
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem& item = parent.Items(i);
    UINT flags = MF_STRING;
    if (item.Checked) flags |= MF_CHECKED;
    if (!item.Enabled) flags |= MF_GRAYED;
    if (item.Break == mbBreak) flags |= MF_MENUBREAK;
    if (item.Break == mbBarBreak) flags |= MF_MENUBARBREAK;
    if (item.Caption == "-") {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    } else if (item.Count() > 0) {
      AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(BuildMenu(item, flat)), Utf8ToWide(item.Caption).c_str());
    } else {
      flat.push_back(&item);
      // The size after the push is the id, so ids start at 1: the third pickable item gets 3 and
      // sits at flat[2]. 0 stays free to mean that nothing was picked.
      AppendMenuW(menu, flags, flat.size(), Utf8ToWide(item.Caption).c_str());
    }
  }
  return menu;
}
} // namespace

TMenuItem* TPopupMenu::Popup(int x, int y) {
  std::vector<TMenuItem*> flat;
  TMenuHandle menu(BuildMenu(Items, flat));
  // The menu needs a window of this thread that is in the foreground.
  HWND owner = GetActiveWindow();
  if (!owner) {
    owner = Application.Handle();
    SetForegroundWindow(owner);
  }
  open_ = menu.get();
  const TApplication::TModalScope modal;
  const auto chosen = static_cast<std::size_t>(
      TrackPopupMenu(menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr));
  // Cleared before OnClick runs, so Handle() is null again inside the handler.
  open_ = nullptr;
  PostMessageA(owner, WM_NULL, 0, 0);
  if (chosen == 0 || chosen > flat.size()) return nullptr;
  TMenuItem* item = flat[chosen - 1];
  if (item->OnClick) item->OnClick(item);
  return item;
}

} // namespace classlib
