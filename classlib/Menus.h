// Pop-up menus: items with captions, check marks, sub-menus and column
// breaks, shown at a screen point until the user picks or dismisses.
#pragma once

#include "Controls.h"

#include <memory>
#include <string>
#include <vector>

namespace classlib {

enum TMenuBreak { mbNone, mbBreak, mbBarBreak };

class TMenuItem : public TObject {
public:
  std::string Caption; // a screen text (UTF-8)
  std::string Name;
  bool Checked = false;
  bool Enabled = true;
  // mbBarBreak starts a new column with a line before it.
  TMenuBreak Break = mbNone;
  int Tag = 0;
  TNotifyEvent OnClick;

  TMenuItem& Add(const std::string& caption, TNotifyEvent onClick = {});
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem& Items(int index) { return *items_.at(static_cast<std::size_t>(index)); }
  // The position of a sub-item, -1 when it is not one.
  int IndexOf(const TMenuItem* item) const;
  void Clear() { items_.clear(); }

private:
  std::vector<std::unique_ptr<TMenuItem>> items_;
};

class TPopupMenu : public TComponent {
public:
  TMenuItem Items;
  // Shows the menu at the screen point and returns when it closed, after the
  // picked item's OnClick ran; the item picked, or null.
  TMenuItem* Popup(int x, int y);
  // The menu while it is open, else null.
  HMENU Handle() const { return open_; }

private:
  HMENU open_ = nullptr;
};

} // namespace classlib
