/*
 * Builds an owner-drawn popup menu from a tree of entries, shows it and carries out the choice.
 * Build flattens the tree into items_, and an item's menu id is its position there plus one; the
 * menu's item data points at the same objects. While the menu is open, a separate owner window
 * receives the measure and draw messages and passes them to MeasureItem and DrawItem. Popup waits
 * for the chosen id and hands it to Choose. Colours come from the skin if there is one, otherwise
 * from the system.
 */
#include "FullPopupMenu.h"

#include "CmdC.h"
#include "Forms.h"
#include "Utf8.h"

using namespace classlib;

namespace {
// The system's colour of a skin pixel's role in the menu.
TColor SystemMenuColor(int x, int y) {
  // Maps the skin coordinates used in this code to system colours: (777, 113) gives the menu
  // background. A position not listed gives fuchsia.
  struct {
    int x, y, index;
  } static constexpr roles[] = {{777, 113, COLOR_MENU},      {775, 113, COLOR_BTNFACE},   {778, 114, COLOR_MENUTEXT},
                                {775, 119, COLOR_HIGHLIGHT}, {776, 120, COLOR_HIGHLIGHT}, {777, 121, COLOR_HIGHLIGHTTEXT},
                                {778, 118, COLOR_GRAYTEXT}};
  for (const auto& r : roles)
    if (r.x == x && r.y == y) return clSystemColor | r.index;
  return clFuchsia;
}
} // namespace

TFullPopupMenu::TFullPopupMenu() = default;

TFullPopupMenu::~TFullPopupMenu() { Clear(); }

TColor TFullPopupMenu::SkinColor(int x, int y) const {
  if (Skin.HasSkin && Skin.HasSkin() && Skin.Pixel) return Skin.Pixel(x, y);
  return SystemMenuColor(x, y);
}

void TFullPopupMenu::Clear() {
  // Destroying the menu also destroys its submenus. It goes before items_, because its item data
  // points at those objects.
  if (menu_) DestroyMenu(menu_);
  menu_ = nullptr;
  items_.clear();
}

void TFullPopupMenu::BuildFullMenu(const TMenuState& state) { Build(::BuildFullMenu(state)); }

void TFullPopupMenu::BuildPlayListMenu(const TMenuState& state) { Build(::BuildPlayListMenu(state)); }

void TFullPopupMenu::Build(const TMenuEntry& root) {
  // Ids are counted from the size of items_, so it must be empty before a new menu is filled.
  Clear();
  menu_ = CreatePopupMenu();
  AddItems(menu_, root);
}

std::unique_ptr<TBitmap> TFullPopupMenu::MakePicture(const TMenuEntry& entry) const {
  const TBitmap* pics = Skin.MenuPics ? Skin.MenuPics() : nullptr;
  const bool skin = Skin.HasSkin && Skin.HasSkin() && Skin.Draw;
  // A picture from the shared bitmap wins over one cut from the skin; an entry with neither gets
  // null.
  if (entry.PicturesIndex >= 0 && pics && !pics->Empty()) {
    auto picture = std::make_unique<TBitmap>(16, 16);
    const int i = entry.PicturesIndex;
    // The cells are 16 pixels with a gap of 1, five to a column, filled downwards: index 7 is
    // column 1, row 2, at (17, 34).
    BitBlt(picture->DC(), 0, 0, 16, 16, pics->DC(), 17 * (i / 5), 17 * (i % 5), SRCCOPY);
    picture->Transparent = true;
    picture->TransparentColor = clLime;
    return picture;
  }
  if (entry.PictureX < 0 || !skin) return nullptr;
  auto picture = std::make_unique<TBitmap>(16, 16);
  // The background is filled with the key colour first, so whatever the skin drawing leaves in
  // that colour is transparent.
  const TColor key = SkinColor(771, 121);
  TCanvas& canvas = picture->Canvas();
  canvas.Brush.Color = key;
  canvas.FillRect(Bounds(0, 0, 16, 16));
  Skin.Draw(canvas, Bounds(entry.PictureX, entry.PictureY, 16, 16), 0, 0);
  picture->Transparent = true;
  picture->TransparentColor = key;
  return picture;
}

void TFullPopupMenu::AddItems(HMENU menu, const TMenuEntry& entry) {
  for (const TMenuEntry& e : entry.Items) {
    auto item = std::make_unique<TItem>();
    item->Kind = e.Kind;
    item->Caption = e.Caption;
    item->Command = e.Command;
    item->Number = e.Number;
    item->Enabled = e.Kind == TMenuEntry::Separator || e.Enabled;
    item->Picture = MakePicture(e);
    // Taken before the item is stored and before its submenu is filled, so children get the
    // numbers after their parent: an entry with two children is 1, they are 2 and 3, and the next
    // sibling is 4. Zero stays free for "nothing chosen".
    const UINT id = static_cast<UINT>(items_.size() + 1);
    // Drawn by the owner; the caption is kept too, so that the system and
    // readers of the menu know the item's text.
    const std::wstring caption = Utf8ToWide(item->Caption);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_STRING;
    info.fType = MFT_OWNERDRAW;
    // Separators are disabled in the menu itself, so they cannot be chosen.
    info.fState = item->Enabled && e.Kind != TMenuEntry::Separator ? MFS_ENABLED : MFS_DISABLED;
    info.wID = id;
    // The object stays at its address when the pointer moves into items_ and when that vector
    // grows, so this remains valid until Clear.
    info.dwItemData = reinterpret_cast<ULONG_PTR>(item.get());
    info.dwTypeData = const_cast<wchar_t*>(caption.c_str());
    items_.push_back(std::move(item));
    // A Plain entry gets a submenu even if it has no children.
    if (!e.Items.empty() || e.Kind == TMenuEntry::Plain) {
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = CreatePopupMenu();
      AddItems(info.hSubMenu, e);
    }
    InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
  }
}

void TFullPopupMenu::Popup(int x, int y) {
  if (!menu_) return;
  // The owner window is made when a menu first shows, not with the main window.
  if (!owner_) {
    TUtilWindowOptions options;
    options.ClassName = "TFullPopupMenuOwner";
    owner_ = std::make_unique<TUtilWindow>([this](TMessage& m) { return OwnerMessage(m); }, options);
  }
  HWND owner = owner_->Handle();
  // The owner must be in the foreground, or the menu would not close on a click outside it. The
  // empty message posted after TrackPopupMenu is the other half of this known Windows requirement.
  SetForegroundWindow(owner);
  const classlib::TApplication::TModalScope modal;
  // With TPM_RETURNCMD the id comes back as the result instead of in a WM_COMMAND message; it is 0
  // if the menu was dismissed.
  const int id = static_cast<int>(TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr));
  PostMessageA(owner, WM_NULL, 0, 0);
  if (Target && IsWindow(Target)) SetForegroundWindow(Target);
  Choose(id);
}

void TFullPopupMenu::Choose(int id) {
  // Also covers 0, a menu closed without a choice.
  if (id <= 0 || id > static_cast<int>(items_.size())) return;
  const TItem& item = *items_[id - 1];
  switch (item.Kind) {
  case TMenuEntry::CommandItem:
    // Posted rather than sent, so the target handles the command later from its message queue,
    // whereas the DVD callbacks below run at once.
    if (Target) PostMessageA(Target, WM_PLAYERCOMMAND, static_cast<WPARAM>(item.Command), 0);
    break;
  case TMenuEntry::DVDTitle:
    if (OnTitle) OnTitle(item.Number);
    break;
  case TMenuEntry::DVDAudio:
    // The entry counts languages from 1 and the callback from 0: Number 1 is passed as 0. Titles
    // are passed as they are.
    if (OnAudioLanguage) OnAudioLanguage(item.Number - 1);
    break;
  default: break;
  }
}

bool TFullPopupMenu::OwnerMessage(TMessage& message) {
  if (message.Msg == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
    // The same messages serve other owner-drawn controls, whose item data would not be a TItem.
    if (measure->CtlType != ODT_MENU) return false;
    MeasureItem(*measure);
    message.Result = TRUE;
    return true;
  }
  if (message.Msg == WM_DRAWITEM) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
    if (draw->CtlType != ODT_MENU) return false;
    DrawItem(*draw);
    message.Result = TRUE;
    return true;
  }
  return false;
}

namespace {
// Name and key text of a caption split at its first TAB.
std::pair<std::string, std::string> SplitCaption(const std::string& caption) {
  // "Open<TAB>Ctrl+O" gives "Open" and "Ctrl+O"; without a TAB the key text is empty.
  const std::size_t tab = caption.find('\t');
  if (tab == std::string::npos) return {caption, ""};
  return {caption.substr(0, tab), caption.substr(tab + 1)};
}
} // namespace

void TFullPopupMenu::MeasureItem(MEASUREITEMSTRUCT& measure) {
  const auto* item = reinterpret_cast<const TItem*>(measure.itemData);
  if (!item) return;
  HDC screen = GetDC(nullptr);
  {
    TCanvas canvas(screen);
    const auto [name, key] = SplitCaption(item->Caption);
    const std::string text = name + key;
    // Of the 42 extra pixels DrawItem uses 22 before the name and 5 after the key text, which
    // leaves about 15 between the two.
    measure.itemWidth = static_cast<UINT>(canvas.TextWidth(text) + 42);
    measure.itemHeight = item->Kind == TMenuEntry::Separator ? 3 : static_cast<UINT>(canvas.TextHeight("Wg") + 7);
  }
  ReleaseDC(nullptr, screen);
}

void TFullPopupMenu::DrawItem(const DRAWITEMSTRUCT& draw) {
  const auto* item = reinterpret_cast<const TItem*>(draw.itemData);
  if (!item) return;
  TCanvas canvas(draw.hDC);
  const RECT& r = draw.rcItem;
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  // Painted from back to front: background, the 20-pixel strip on the left with its image, the
  // selection over both, then picture and text. Changing the order would hide the earlier parts.
  canvas.Brush.Color = SkinColor(777, 113);
  canvas.FillRect({L, T, R, B});
  canvas.Pen.Color = SkinColor(775, 113);
  canvas.Brush.Color = SkinColor(775, 113);
  canvas.Rectangle({L, T, L + 20, B});
  if (const TBitmap* bg = Skin.MenuBG ? Skin.MenuBG() : nullptr; bg && !bg->Empty())
    canvas.StretchDraw(Bounds(L, T, 20, 20), *bg);
  canvas.Font.Color = SkinColor(778, 114);
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  if (selected && item->Enabled && item->Kind != TMenuEntry::Separator) {
    canvas.Pen.Color = SkinColor(775, 119);
    canvas.Brush.Color = SkinColor(776, 120);
    canvas.Rectangle({L, T, R, B});
    canvas.Font.Color = SkinColor(777, 121);
  }
  if (item->Picture) canvas.Draw(L + 2, T + 2, *item->Picture);
  if (item->Kind == TMenuEntry::Separator) {
    canvas.Brush.Color = SkinColor(775, 113);
    canvas.Brush.Style = bsSolid;
    // A separator is measured 3 high, so leaving out a pixel above and below draws a line one
    // pixel thick.
    canvas.FillRect({L + 20, T + 1, R, B - 1});
    return;
  }
  const auto [name, key] = SplitCaption(item->Caption);
  if (!item->Enabled) canvas.Font.Color = SkinColor(778, 118);
  canvas.Brush.Style = bsClear;
  canvas.TextOut(L + 22, T + 3, name);
  // Right-aligned, ending 5 pixels before the edge, so the key texts line up across items.
  if (!key.empty()) canvas.TextOut(R - canvas.TextWidth(key) - 5, T + 3, key);
}
