/*
 * Runs two small non-blocking windows that act on the playlist. The jump window takes a copy of
 * the titles when it opens, filters that copy at each change of the search text, and checks the
 * chosen row against the live playlist before playing. Key filters sit in front of the controls,
 * so that Escape, Enter and the arrows work across the search box and the list. The URL window
 * does the same for the edit inside its combo box through a window subclass. Both windows publish
 * themselves in a global pointer and free themselves on close.
 */
#include "JumpToFile.h"

#include "CoreServices.h"
#include "PlayList.h"
#include "SysUtils.h"

#include <commctrl.h>

using namespace classlib;

namespace {
// Key presses of a control of a system class: onKey sees each key first and
// answers whether it took it (a taken key reaches the control neither as a
// key nor as a character).
using TKeyFilter = std::function<bool(WORD key)>;

void FilterKeys(TWinControl& control, TKeyFilter onKey) {
  // Both handlers outlive this call and need one common flag, hence the shared pointer. A taken
  // key that yields no character leaves the flag set, which is harmless because the next
  // WM_KEYDOWN overwrites it.
  auto taken = std::make_shared<bool>(false);
  control.SetMessageHandler(WM_KEYDOWN, [onKey, taken](TMessage& m) {
    *taken = onKey(static_cast<WORD>(m.WParam));
    if (!*taken) DefaultWindowProc(m);
  });
  control.SetMessageHandler(WM_CHAR, [taken](TMessage& m) {
    if (!*taken) DefaultWindowProc(m);
    *taken = false;
  });
}

// The same for the edit inside a combo box, which is no control of ours.
LRESULT CALLBACK ComboEditProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* filter = reinterpret_cast<TKeyFilter*>(data);
  static bool taken = false;
  if (msg == WM_KEYDOWN) {
    taken = (*filter)(static_cast<WORD>(wParam));
    if (taken) return 0;
  } else if (msg == WM_CHAR && taken) {
    taken = false;
    return 0;
  }
  // Everything not taken has to go on to the edit's former procedure, or typing and painting would
  // stop.
  return DefSubclassProc(wnd, msg, wParam, lParam);
}
} // namespace

TfrJumpToFile::TfrJumpToFile(TPlayList* list) : list_(list) {
  SetPosition(poMainFormCenter);
  SetClientSize(399, 354);
  SetCaption(LangText("Command.265"));
  GroupBox1.SetParent(this);
  GroupBox1.SetBounds(8, 4, 383, 48);
  GroupBox1.SetAnchors(akLeft | akTop | akRight);
  edtSearch.SetParent(&GroupBox1);
  edtSearch.SetBounds(8, 18, 367, 21);
  edtSearch.SetAnchors(akLeft | akTop | akRight);
  lbTitles.SetParent(this);
  lbTitles.SetItemHeight(13);
  lbTitles.SetBounds(8, 58, 383, 254);
  lbTitles.SetAnchors(akLeft | akTop | akRight | akBottom);
  btnJump.SetParent(this);
  btnJump.SetCaption(LangText("Command.101"));
  btnJump.SetBounds(228, 320, 75, 25);
  btnJump.SetAnchors(akRight | akBottom);
  btnClose.SetParent(this);
  btnClose.SetCaption(LangText("Common.Cancel"));
  btnClose.SetBounds(316, 320, 75, 25);
  btnClose.SetAnchors(akRight | akBottom);
  OnCanResize = [](TObject*, int& w, int& h, bool&) {
    w = std::max(w, 200);
    h = std::max(h, 300);
  };

  // The list is filled before OnChange is connected, from titles copied now; JumpClick compares
  // against fresh ones.
  titles_.Load(PlaylistTitles());
  FillList();

  edtSearch.OnChange = [this](TObject*) { SearchChanged(); };
  FilterKeys(edtSearch, [this](WORD key) {
    SearchKeyDown(key);
    // The key handlers report a taken key by setting it to 0.
    return key == 0;
  });
  FilterKeys(lbTitles, [this](WORD key) {
    ListKeyDown(key);
    return key == 0;
  });
  lbTitles.OnDblClick = [this](TObject*) { JumpClick(); };
  btnJump.OnClick = [this](TObject*) { JumpClick(); };
  btnClose.OnClick = [this](TObject*) { Close(); };
  // Frees itself on close.
  OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  SetMessageHandler(WM_SHOWWINDOW, [this](TMessage& m) {
    DefaultHandler(m);
    // WParam is nonzero when the window is being shown; the focus is set after the default
    // handling.
    if (m.WParam) edtSearch.SetFocus();
  });
  frJumpToFile = this;
}

TfrJumpToFile::~TfrJumpToFile() {
  if (frJumpToFile == this) frJumpToFile = nullptr;
}

std::vector<std::string> TfrJumpToFile::PlaylistTitles() const {
  std::vector<std::string> titles;
  if (list_)
    for (int i = 0; i < list_->Count(); ++i) titles.push_back(list_->Entry(i)->Name);
  return titles;
}

// Titles are in the system's code page, the list and the search on the screen.
void TfrJumpToFile::FillList() {
  std::vector<std::string> shown;
  for (const std::string& title : titles_.ShownTitles()) shown.push_back(AnsiToUtf8(title));
  lbTitles.SetItems(shown);
}

void TfrJumpToFile::SearchChanged() {
  // The filter holds titles in the system's code page, so the UTF-8 search text is converted
  // before it is compared.
  titles_.Filter(Utf8ToAnsi(edtSearch.Text()));
  FillList();
}

void TfrJumpToFile::JumpClick() {
  const int row = lbTitles.ItemIndex();
  if (lbTitles.Count() == 0 || row < 0 || !list_ || list_->Count() == 0) return;
  // The playlist can change while this window is open, so the row is resolved against its present
  // titles. Without a match nothing plays and the window stays open with a refilled list.
  if (const auto index = titles_.Resolve(row, PlaylistTitles())) {
    list_->PlayIndex(*index, -1);
    Close();
  } else {
    FillList();
  }
}

void TfrJumpToFile::SearchKeyDown(WORD& key) {
  switch (key) {
  case VK_DOWN:
  case VK_UP:
    // Down enters the list at its first row, Up at its last: with three titles Up selects row 2.
    lbTitles.SetItemIndex(key == VK_DOWN ? 0 : lbTitles.Count() - 1);
    lbTitles.SetFocus();
    key = 0;
    break;
  case VK_ESCAPE:
    key = 0;
    Close();
    break;
  case VK_RETURN:
    key = 0;
    // Enter in the search box plays the first match; when nothing matches, JumpClick returns at
    // its empty-list check.
    lbTitles.SetItemIndex(0);
    JumpClick();
    break;
  default: break;
  }
}

void TfrJumpToFile::ListKeyDown(WORD& key) {
  switch (key) {
  case VK_ESCAPE:
    key = 0;
    Close();
    return;
  case VK_RETURN:
    key = 0;
    JumpClick();
    return;
  case VK_UP:
  case VK_DOWN:
  case VK_PRIOR:
  case VK_NEXT:
    // The key stays nonzero, so the list box does its own scrolling and selecting.
    return;
  default: break;
  }
  const char c = tools::JumpKeyChar(key);
  key = 0;
  // Typing in the list continues the search: the focus moves to the box even when the key stands
  // for no character.
  edtSearch.SetFocus();
  if (c) {
    edtSearch.SetText(edtSearch.Text() + c);
    // The caret counts UTF-16 units while the text is UTF-8, so its byte length would put the
    // caret too far after non-Latin letters.
    edtSearch.SetSelStart(static_cast<int>(Utf8ToUtf16(edtSearch.Text()).size()));
  }
}

TfrOpenURL::TfrOpenURL(TPlayList* list) : list_(list) {
  SetCaption("Open URL...");
  SetBorderIcons(biSystemMenu);
  SetPosition(poMainFormCenter);
  SetClientSize(446, 66);
  cbbURL.SetParent(this);
  cbbURL.SetStyle(csDropDown);
  cbbURL.SetBounds(8, 8, 430, 21);
  btnOk.SetParent(this);
  btnOk.SetCaption("OK");
  btnOk.SetBounds(282, 36, 75, 25);
  btnCancel.SetParent(this);
  btnCancel.SetCaption("Cancel");
  btnCancel.SetBounds(363, 36, 75, 25);
  btnOk.OnClick = [this](TObject*) { OkClick(); };
  btnCancel.OnClick = [this](TObject*) { Close(); };
  // Both actions are posted, so the edit's procedure returns before the window begins to close.
  urlKeys_ = [this](WORD key) {
    if (key == VK_ESCAPE) PostMessageA(Handle(), WM_CLOSE, 0, 0);
    else if (key == VK_RETURN) PostMessageA(btnOk.Handle(), BM_CLICK, 0, 0);
    return key == VK_ESCAPE || key == VK_RETURN;
  };
  if (HWND edit = GetWindow(cbbURL.Handle(), GW_CHILD))
    SetWindowSubclass(edit, ComboEditProc, 1, reinterpret_cast<DWORD_PTR>(&urlKeys_));
  OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  SetMessageHandler(WM_SHOWWINDOW, [this](TMessage& m) {
    DefaultHandler(m);
    if (m.WParam) cbbURL.SetFocus();
  });
  frOpenURL = this;
}

TfrOpenURL::~TfrOpenURL() {
  // The subclass goes first, with the same id 1, because urlKeys_ dies with this object and the
  // edit must not call it afterwards.
  if (cbbURL.HandleAllocated())
    if (HWND edit = GetWindow(cbbURL.Handle(), GW_CHILD)) RemoveWindowSubclass(edit, ComboEditProc, 1);
  if (frOpenURL == this) frOpenURL = nullptr;
}

void TfrOpenURL::OkClick() {
  const std::string url = Utf8ToAnsi(cbbURL.Text());
  if (url.find(":/") != std::string::npos && list_) list_->AddFile(url);
  Close();
}
