/*
 * Shows a skin menu as an owner-drawn popup and follows the link of the chosen item. Each native
 * item carries a pointer to its skin item, which a helper window uses to answer the measure and
 * draw messages while the popup is open. The chosen link is queued, not run on the spot.
 */
#include "SkinMenu.h"

#include <vector>

#include "Entities.h"
#include "Forms.h"
#include "Messages.h"
#include "SkinGdi.h"

namespace {

// Item ids start at 1; 0 means nothing was chosen.
HMENU BuildMenu(const std::vector<TEntMenuItem>& items, std::vector<const TEntMenuItem*>& byId) {
  HMENU menu = CreatePopupMenu();
  for (const auto& item : items) {
    // All levels share byId, so an id is the item's index plus one. For A, B holding C, and D, the
    // slots are 1 to 4; B's slot goes unused because its submenu handle takes the id's place.
    byId.push_back(&item);
    const auto data = reinterpret_cast<LPCSTR>(&item);
    if (!item.Items.empty()) {
      HMENU sub = BuildMenu(item.Items, byId);
      AppendMenuA(menu, MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), data);
    } else {
      AppendMenuA(menu, MF_OWNERDRAW, byId.size(), data);
    }
  }
  return menu;
}

} // namespace

void ShowSkinMenu(TSkinResMenu& menu, POINT at) {
  // Has to run before BuildMenu takes the items' addresses; changing the item lists later would
  // leave those pointers dangling.
  menu.UpdateTexts();
  std::vector<const TEntMenuItem*> byId;
  HMENU popup = BuildMenu(menu.Items, byId);
  auto window = classlib::AllocateHWnd([&menu](classlib::TMessage& m) {
    if (m.Msg == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
      // Measuring comes without a context, so the screen's is borrowed; the inner block ends the
      // canvases before it is released.
      HDC dc = GetDC(nullptr);
      {
        classlib::TCanvas canvas(dc);
        TGdiTextCanvas text(canvas);
        const auto size = menu.MeasureItem(text, *reinterpret_cast<const TEntMenuItem*>(mis->itemData));
        // A negative size would turn into a huge unsigned one.
        mis->itemWidth = static_cast<UINT>(std::max(size.cx, 0));
        mis->itemHeight = static_cast<UINT>(std::max(size.cy, 0));
      }
      ReleaseDC(nullptr, dc);
      m.Result = TRUE;
      return true;
    }
    if (m.Msg == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      classlib::TCanvas canvas(dis->hDC);
      TGdiTextCanvas text(canvas);
      const RECT& r = dis->rcItem;
      menu.DrawItem(text, *reinterpret_cast<const TEntMenuItem*>(dis->itemData), {r.left, r.top, r.right, r.bottom},
                    (dis->itemState & ODS_SELECTED) != 0);
      m.Result = TRUE;
      return true;
    }
    return false;
  });
  // Without this the popup may stay open when the user clicks elsewhere.
  SetForegroundWindow(window->Handle());
  const classlib::TApplication::TModalScope modal;
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window->Handle(), nullptr));
  // Destroys the attached submenus too; byId still leads to the skin items.
  DestroyMenu(popup);
  if (chosen < 1 || chosen > byId.size() || byId[chosen - 1]->Link.empty()) return;
  // The link may free the menu with its whole skin (the preferences it opens
  // reload the skin): it runs once the click that showed the menu is handled,
  // the skin's entities only while they still exist; the models outlive skins.
  TEntityManager* entities = menu.Manager.Entities;
  // The link is copied because the item may be gone by then. With no entity manager the empty weak
  // pointer counts as expired, so ExecuteLink gets null.
  classlib::Application.QueueCall([entities, lifetime = entities ? entities->Lifetime() : std::weak_ptr<const void>(),
                                   models = menu.Manager.Models, link = byId[chosen - 1]->Link] {
    TSkinResMenu::ExecuteLink(lifetime.expired() ? nullptr : entities, models, link);
  });
}
