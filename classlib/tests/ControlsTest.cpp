// The system-class controls, the drawn ones and the grid in real windows,
// driven by real mouse and key input where they have behaviour of their own.
#include "ColorNames.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Grids.h"
#include "Menus.h"
#include "TestWaits.h"
#include "WinInput.h"
#include "WinTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace classlib;

namespace {
void Click(TWinControl& c, int x, int y) {
  POINT p{x, y};
  ClientToScreen(c.Handle(), &p);
  // The point goes with the buttons, whatever moved the cursor last.
  std::vector<INPUT> in(2);
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    // Absolute coordinates spread 65536 steps over the screen. MulDiv rounds to the nearest step,
    // which can fall just short of the pixel, so one is added: on a screen 1920 wide, x = 100
    // gives 3413, which maps back to 99.99, while 3414 maps to 100.02.
    i.mi.dx = MulDiv(p.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    i.mi.dy = MulDiv(p.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
  // The button named here is the one whose release comes last in the list.
  EXPECT_TRUE(wintest::SendInputHandled(in, VK_LBUTTON))
      << "the click reached the test's window; " << wintest::ForegroundOwner();
}

// The modifier goes down before the key and up after it, so it is held for the whole press; 0
// means no modifier.
void Key(WORD vk, WORD modifier = 0) {
  std::vector<INPUT> in;
  auto add = [&](WORD k, DWORD flags) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    i.ki.dwFlags = flags;
    in.push_back(i);
  };
  if (modifier) add(modifier, 0);
  add(vk, 0);
  add(vk, KEYEVENTF_KEYUP);
  if (modifier) add(modifier, KEYEVENTF_KEYUP);
  // Names the key released last, which is the modifier when there is one.
  EXPECT_TRUE(wintest::SendInputHandled(in, modifier ? modifier : vk))
      << "the key reached the test's window; " << wintest::ForegroundOwner();
}

// A borderless form in the foreground at a fixed place.
class TTestForm : public TForm {
public:
  TTestForm() {
    SetBorderStyle(bsNone);
    SetBounds(100, 100, 500, 400);
  }
  // Injected keys go to the foreground window, so a test that types must wait here first. The
  // tests place their controls on the form before calling this.
  void ShowInFront() {
    Show();
    SetForegroundWindow(Handle());
    EXPECT_TRUE(wintest::RunUntil([&] { return GetForegroundWindow() == Handle(); }))
        << wintest::ForegroundOwner();
    wintest::Settle(50);
  }
};

// The colour shown on the screen at a control's client point.
TColor ScreenPixel(TWinControl& c, int x, int y) {
  POINT p{x, y};
  ClientToScreen(c.Handle(), &p);
  // A null window means the whole screen, so this reads what is really displayed there, including
  // any window lying on top.
  TWindowDC screen(nullptr);
  return static_cast<TColor>(GetPixel(screen.Handle(), p.x, p.y));
}

// The colour of a control's client pixel, painted into a bitmap.
TColor PaintedPixel(TWinControl& c, int x, int y) {
  TBitmap bitmap(c.Width(), c.Height());
  // The bitmap's device context travels in wParam and the control is expected to paint into it, so
  // the result does not depend on what covers the window.
  SendMessageA(c.Handle(), WM_PAINT, reinterpret_cast<WPARAM>(bitmap.DC()), 0);
  return bitmap.Canvas().Pixel(x, y);
}

// Waits for a visible window of the class of this process (never another
// program's on the shared display) on another thread's behalf.
HWND WaitForWindow(const char* cls, int timeoutMs = testwaits::StepMs) {
  // Sleeps without dispatching messages, so it belongs on a driver thread while the thread that
  // owns the window runs its own loop. Returns null when the time is up.
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (HWND found = wininput::TopWindowOf(GetCurrentProcessId(), cls)) return found;
    Sleep(20);
  }
  return nullptr;
}
} // namespace

TEST(Controls, EditAndMemoKeepTheirTextAndSelection) {
  TTestForm f;
  TEdit edit;
  edit.SetParent(&f);
  edit.SetBounds(10, 10, 200, 22);
  edit.SetText("before");
  int changes = 0;
  edit.OnChange = [&](TObject*) { ++changes; };
  TMemo memo;
  memo.SetParent(&f);
  memo.SetBounds(10, 40, 200, 100);
  memo.SetWordWrap(false);
  memo.SetScrollBars(ssVertical);
  memo.SetLines({"{ARTIST} - {TITLE}", "{CODECS}"});
  f.ShowInFront();

  EXPECT_EQ(edit.Text(), "before");
  edit.SetFocus();
  edit.SelectAll();
  // Letter keys pressed without Shift type small letters, hence "xy" below.
  Key('X');
  Key('Y');
  EXPECT_EQ(edit.Text(), "xy") << "typed keys replace the selection";
  EXPECT_GE(changes, 2);
  // Puts the caret after the "x" with nothing selected, so the next call inserts the dash instead
  // of replacing text.
  edit.SetSelStart(1);
  edit.SetSelText("-");
  EXPECT_EQ(edit.Text(), "x-y");

  // Lines are joined by CR LF, with none after the last one.
  EXPECT_EQ(memo.Text(), "{ARTIST} - {TITLE}\r\n{CODECS}");
  EXPECT_EQ(memo.Lines(), (std::vector<std::string>{"{ARTIST} - {TITLE}", "{CODECS}"}));
  // Start 1 skips the opening brace and length 6 covers ARTIST. Replacing just that word leaves
  // the outer braces, hence the doubled ones in the result.
  memo.SetSelStart(1);
  memo.SetSelLength(6);
  EXPECT_EQ(memo.SelText(), "ARTIST");
  memo.SetSelText("{TITLE}");
  EXPECT_EQ(memo.Lines()[0], "{{TITLE}} - {TITLE}");
}

TEST(Controls, ListBoxSortsSelectsByClickAndDrawsOwnItems) {
  TTestForm f;
  TListBox list;
  list.SetParent(&f);
  list.SetBounds(10, 10, 150, 120);
  list.SetSorted(true);
  for (const char* s : {"Night.kzs", " <XP.Blue> ", "blue", " <GI> ", "Glass"}) list.Add(s);
  // The order ignores case: "blue" comes before "Glass", although a capital G has the lower
  // character code. Items with a leading space come first.
  EXPECT_EQ(list.Items(), (std::vector<std::string>{" <GI> ", " <XP.Blue> ", "blue", "Glass", "Night.kzs"}));
  list.SetItemIndex(9);
  EXPECT_EQ(list.ItemIndex(), -1) << "an index past the items selects nothing";
  int clicks = 0;
  // Set after the index was changed from code, so the count below holds only what the mouse click
  // causes.
  list.OnClick = [&](TObject*) { ++clicks; };

  TListBox drawn;
  drawn.SetParent(&f);
  drawn.SetBounds(200, 10, 150, 120);
  drawn.SetStyle(lbOwnerDrawFixed);
  drawn.SetItemHeight(21);
  drawn.SetItems({"01. MediaFile1.avi", "02. MediaFile2.avi", "03. MediaFile3.avi"});
  std::vector<int> painted;
  drawn.OnDrawItem = [&](TWinControl* c, int index, const TRect& r, TOwnerDrawState) {
    painted.push_back(index);
    // The handler gets the control as its base class and needs the cast to reach the canvas of the
    // list box.
    auto& canvas = static_cast<TListBox*>(c)->Canvas();
    canvas.Brush.Color = clRed;
    canvas.FillRect(r);
  };

  TCheckListBox checks;
  checks.SetParent(&f);
  checks.SetBounds(10, 150, 150, 80);
  checks.SetItems({"avi", "mkv"});
  int checkClicks = 0;
  checks.OnClickCheck = [&](TObject*) { ++checkClicks; };
  f.ShowInFront();

  Click(list, 20, list.ItemRect(3).Top + 3);
  EXPECT_EQ(list.ItemIndex(), 3);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(drawn.ItemRect(1).Height(), 21);
  // Index 2 is the last item, and the handler adds an index as it starts, before it fills the row.
  // The screen can show the colour later still, so the pixel below is waited for too.
  EXPECT_TRUE(wintest::RunUntil([&] { return std::find(painted.begin(), painted.end(), 2) != painted.end(); }));
  EXPECT_TRUE(wintest::RunUntil([&] { return ScreenPixel(drawn, 5, 5) == clRed; }))
      << "the list's own drawing shows";

  // x = 6 hits the check box itself, while x = 80 further down hits the text of the other item.
  Click(checks, 6, checks.ItemRect(1).Top + 6);
  EXPECT_TRUE(checks.Checked(1));
  EXPECT_FALSE(checks.Checked(0));
  Click(checks, 80, checks.ItemRect(0).Top + 6);
  EXPECT_FALSE(checks.Checked(0)) << "a click on the text only selects";
  Key(VK_SPACE);
  EXPECT_TRUE(checks.Checked(0));
  // One for the click on the box and one for the space bar; the click on the text must not count.
  EXPECT_EQ(checkClicks, 2);
}

TEST(Controls, ComboColourBoxAndRadioGroupFollowTheUser) {
  TTestForm f;
  TComboBox combo;
  combo.SetParent(&f);
  combo.SetBounds(10, 10, 150, 21);
  combo.SetItems({"Transparent", "Color"});
  // Past the two items, so nothing is selected, and the Down key later moves from there to item 0.
  combo.SetItemIndex(5);
  EXPECT_EQ(combo.ItemIndex(), -1);
  int changes = 0;
  combo.OnChange = [&](TObject*) { ++changes; };

  TColorBox colors;
  colors.SetParent(&f);
  colors.SetBounds(10, 50, 150, 21);
  colors.SetSelected(clYellow);
  EXPECT_EQ(colors.Text(), "Yellow");
  colors.SetSelected(clSystemColor | COLOR_WINDOW);
  EXPECT_EQ(colors.Text(), "Window");
  colors.SetSelected(0x123456);
  EXPECT_EQ(colors.Selected(), 0x123456) << "a colour of its own gets an item";
  colors.SetSelected(0x654321);
  // Black must stay at index 1 after a second custom colour. Had 0x654321 been added beside
  // 0x123456, the named colours would have moved down by one.
  EXPECT_EQ(colors.Colors(1), clBlack) << "one custom item, replaced";

  TRadioGroup group;
  group.SetParent(&f);
  group.SetBounds(200, 10, 200, 100);
  group.SetCaption(" Color ");
  group.SetItems({"Always the same", "According selected skin"});
  group.SetItemIndex(0);
  int groupClicks = 0;
  group.OnClick = [&](TObject*) { ++groupClicks; };

  TGroupBox box;
  box.SetParent(&f);
  box.SetBounds(200, 120, 200, 60);
  box.SetCaption(" Window ");
  TLabel label;
  label.SetParent(&box);
  label.SetBounds(8, 20, 100, 16);
  label.SetCaption("Second(s)");
  f.ShowInFront();

  combo.SetFocus();
  Key(VK_DOWN);
  EXPECT_EQ(combo.ItemIndex(), 0);
  EXPECT_EQ(combo.Text(), "Transparent");
  EXPECT_EQ(changes, 1);

  TRadioButton& second = group.Button(1);
  Click(second, 5, 8);
  EXPECT_EQ(group.ItemIndex(), 1);
  EXPECT_EQ(groupClicks, 1);
  EXPECT_FALSE(group.Button(0).Checked());
  // Asks the button's window as well, since the state kept by the control and the one shown on the
  // screen could differ.
  EXPECT_EQ(SendMessageA(group.Button(0).Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  group.SetItemIndex(7);
  EXPECT_EQ(group.ItemIndex(), -1);
  EXPECT_FALSE(group.Button(1).Checked());
}

TEST(Controls, TreeViewTabsShapeAndImage) {
  TTestForm f;
  // The tree is given only the address of this list, so the list is declared first and is
  // destroyed after the tree.
  TImageList images(24, 24);
  TBitmap strip(48, 24);
  strip.Canvas().Brush.Color = clGreen;
  strip.Canvas().FillRect({0, 0, 48, 24});
  strip.Canvas().Brush.Color = clRed;
  strip.Canvas().FillRect({28, 4, 44, 20});
  // The strip is 48 pixels wide and is cut into two images of 24. The call returns the index of
  // the first one, 0, and the count becomes 2.
  EXPECT_EQ(images.AddMasked(strip, clGreen), 0);
  EXPECT_EQ(images.Count(), 2);

  TTreeView tree;
  tree.SetParent(&f);
  tree.SetBounds(10, 10, 140, 200);
  tree.ShowButtons = tree.ShowLines = tree.ShowRoot = false;
  tree.RowSelect = true;
  tree.HideSelection = false;
  tree.SetImages(&images);
  for (const char* s : {"Interface", "Mouse", "PlayList"}) tree.AddNode(s, tree.Count());
  std::vector<int> changes;
  tree.OnChange = [&](TObject*) { changes.push_back(tree.Selected()); };
  tree.SetSelected(2);
  // Three nodes have the indexes 0 to 2, so 3 is the first one refused. The list of changes
  // checked below shows that the refused call raised no event.
  EXPECT_THROW(tree.SetSelected(3), std::out_of_range);

  TPageControl pages;
  pages.SetParent(&f);
  pages.SetBounds(160, 10, 300, 200);
  pages.SetStyle(tsFlatButtons);
  TTabSheet info, subs;
  info.SetCaption(" OSD info ");
  subs.SetCaption(" Subtitles ");
  pages.AddSheet(info);
  pages.AddSheet(subs);

  TShape swatch;
  swatch.SetParent(&f);
  swatch.SetBounds(10, 220, 34, 34);
  swatch.SetBrush({clAqua, bsSolid});
  TImage image;
  image.SetParent(&f);
  image.SetBounds(60, 220, 24, 22);
  image.Transparent = true;
  image.Picture().SetSize(24, 22);
  image.Picture().Canvas().Brush.Color = clGreen;
  image.Picture().Canvas().FillRect({0, 0, 24, 22});
  image.Picture().Canvas().Brush.Color = clBlue;
  image.Picture().Canvas().FillRect({4, 4, 8, 8});
  f.SetColor(clSilver);
  f.ShowInFront();

  EXPECT_EQ(tree.Selected(), 2) << "selected before the window existed";
  tree.SetNodeText(0, "Interface!");
  // TRUE asks for the rectangle of the label alone, so a point just inside its corner is certain
  // to hit the text. It is measured after the rename, which can change the label's width.
  RECT item{};
  ASSERT_TRUE(TreeView_GetItemRect(tree.Handle(), TreeView_GetRoot(tree.Handle()), &item, TRUE));
  Click(tree, item.left + 5, item.top + 3);
  EXPECT_EQ(tree.Selected(), 0);
  // A selection made from code raises the event as well: 2 comes from SetSelected, 0 from the
  // click.
  EXPECT_EQ(changes, (std::vector<int>{2, 0}));

  EXPECT_TRUE(info.Visible());
  EXPECT_FALSE(subs.Visible());
  RECT tab{};
  TabCtrl_GetItemRect(pages.Handle(), 1, &tab);
  Click(pages, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  EXPECT_EQ(pages.ActivePageIndex(), 1);
  EXPECT_TRUE(subs.Visible());
  EXPECT_FALSE(info.Visible());
  EXPECT_GT(subs.Top(), 0) << "the sheet lies below the tabs";

  // The middle of the 34 by 34 shape shows its brush, while the corner belongs to the outline.
  EXPECT_EQ(PaintedPixel(swatch, 17, 17), clAqua);
  EXPECT_EQ(PaintedPixel(swatch, 0, 0), clBlack) << "the pen's outline";
  // The blue square covers the pixels 4 to 7 both ways, so (5, 5) lies in it and (1, 1) lies in
  // the green around it. The form was coloured silver to make the see-through pixel recognisable.
  EXPECT_EQ(PaintedPixel(image, 5, 5), clBlue);
  EXPECT_EQ(PaintedPixel(image, 1, 1), clSilver) << "the transparent colour lets the parent show";
}

TEST(Controls, GridDrawsCellsMovesByMouseAndLetsKeysBeConsumed) {
  TTestForm f;
  TStringGrid grid;
  grid.SetParent(&f);
  grid.SetBounds(10, 10, 377, 245);
  grid.SetColCount(3);
  grid.SetRowCount(108);
  grid.SetDefaultRowHeight(16);
  grid.SetColWidths(0, 180);
  grid.SetColWidths(1, 134);
  grid.SetColWidths(2, 85);
  grid.SetCells(0, 1, "@File");
  grid.SetCells(0, 2, "Open file");
  std::vector<std::pair<int, int>> drawn;
  grid.OnDrawCell = [&](TObject*, int col, int row, const TRect&, TGridDrawState state) {
    // Keeps only fixed cells of row 1, which is enough to show that the event runs for fixed cells
    // too.
    if (row == 1 && (state & gdFixed)) drawn.emplace_back(col, row);
  };
  std::vector<std::pair<WORD, TShiftState>> keys;
  bool consume = true;
  grid.OnKeyDown = [&](TObject*, WORD& key, TShiftState shift) {
    // Ctrl and Alt raise this event themselves when pressed. Leaving them out keeps the list to
    // the four keys under test.
    if (key != VK_CONTROL && key != VK_MENU) keys.emplace_back(key, shift);
    // A key set to 0 counts as consumed, so the grid does not act on it. The flag is captured by
    // reference, and the test switches it off later to let Page Down through.
    if (consume) key = 0;
  };
  f.ShowInFront();
  EXPECT_TRUE(wintest::RunUntil([&] { return !drawn.empty(); })) << "the event runs after each cell is drawn";

  const TRect cell = grid.CellRect(1, 2);
  Click(grid, cell.Left + 5, cell.Top + 5);
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 2);
  Key(VK_DOWN);
  Key(VK_TAB);
  Key('O', VK_CONTROL);
  Key('X', VK_MENU);
  EXPECT_EQ(grid.Row(), 2) << "a consumed key moves nothing";
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].first, VK_DOWN);
  EXPECT_EQ(keys[1].first, VK_TAB);
  EXPECT_EQ(keys[2], (std::pair<WORD, TShiftState>{'O', ssCtrl}));
  EXPECT_EQ(keys[3], (std::pair<WORD, TShiftState>{'X', ssAlt})) << "system keys too";
  consume = false;
  Key(VK_NEXT);
  // The grid is 245 pixels high with rows of 16, about 15 rows, so one page from row 2 ends well
  // past row 10.
  EXPECT_GT(grid.Row(), 10);
  EXPECT_GT(grid.TopRow(), 1) << "the grid scrolls to its current row";
  EXPECT_EQ(grid.CellRect(0, 0).Top, 0) << "fixed rows stay";
}

TEST(Controls, PopupMenuBreaksColumnsAndRunsThePickedItem) {
  TTestForm f;
  f.ShowInFront();
  TPopupMenu menu;
  std::string clicked;
  for (const char* s : {"1280 x 1024, 32 Bits", "1280 x 1024, 16 Bits", "1280 x 1024, 8 Bits"}) {
    TMenuItem& item = menu.Items.Add(s, [&](TObject* sender) { clicked = static_cast<TMenuItem*>(sender)->Caption; });
    // The count already includes the item just added, so the first item gets no break and the
    // other two do, which makes the 2 expected below.
    if (menu.Items.Count() > 1) item.Break = mbBarBreak;
  }
  menu.Items.Items(0).Checked = true;
  // Stays at -1 when the driver never finds the menu, which tells that failure apart from a menu
  // without breaks.
  std::atomic<int> breaks{-1};
  // Popup does not return while the menu is open, so another thread has to look at the menu and
  // pick the item.
  std::thread driver([&] {
    HWND popup = WaitForWindow("#32768");
    if (!popup) return;
    auto hmenu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
    int count = 0;
    for (int i = 0; i < GetMenuItemCount(hmenu); ++i) {
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE;
      GetMenuItemInfoA(hmenu, static_cast<UINT>(i), TRUE, &info);
      if (info.fType & MFT_MENUBARBREAK) ++count;
    }
    breaks = count;
    // The first item, then pick it: the menu's loop takes the keys in turn.
    // They go to the menu's own thread, whichever window has the focus.
    wininput::PostKeys(popup, {VK_DOWN, VK_RETURN});
    // A menu that took no keys ends, so the test fails instead of hanging.
    for (int waited = 0; IsWindowVisible(popup) && waited < testwaits::StepMs; waited += 20) Sleep(20);
    if (IsWindowVisible(popup)) EndMenu();
  });
  TMenuItem* picked = menu.Popup(200, 200);
  driver.join();
  EXPECT_EQ(breaks, 2);
  // Stops the test here on null, because the lines below read through the pointer.
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->Caption, "1280 x 1024, 32 Bits");
  EXPECT_EQ(clicked, picked->Caption);
  EXPECT_EQ(menu.Handle(), nullptr);
}

// Screen texts are UTF-8 and reach the windows as UTF-16, whatever the
// system's code page (1252 here): read back through the wide calls.
TEST(Controls, ScreenTextsPassAsUtf16) {
  const std::string russian = "Настройки", french = "café.avi";
  const std::wstring russianW = L"Настройки", frenchW = L"café.avi";
  TTestForm f;
  f.SetCaption(russian);
  const auto place = [&f](TWinControl& c, int x, int y, int width, int height) {
    c.SetParent(&f);
    c.SetBounds(x, y, width, height);
  };
  TButton button;
  place(button, 10, 10, 120, 25);
  button.SetCaption(russian);
  TEdit edit;
  place(edit, 10, 40, 200, 22);
  edit.SetText(french);
  TListBox list;
  place(list, 10, 70, 200, 60);
  list.Add(russian);
  TComboBox combo;
  place(combo, 10, 140, 200, 22);
  combo.Add(french);
  combo.SetItemIndex(0);
  TTreeView tree;
  place(tree, 220, 10, 140, 100);
  tree.AddNode(russian, 0);
  TPageControl pages;
  place(pages, 220, 120, 200, 100);
  TTabSheet sheet;
  sheet.SetCaption(russian);
  pages.AddSheet(sheet);
  f.ShowInFront();

  // Asks through the wide message, so the text does not pass through the system's code page on its
  // way back. The 64 counts characters, not bytes.
  const auto windowText = [](HWND wnd) {
    wchar_t text[64] = {};
    SendMessageW(wnd, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
    return std::wstring(text);
  };
  EXPECT_EQ(windowText(f.Handle()), russianW);
  EXPECT_EQ(windowText(button.Handle()), russianW);
  EXPECT_EQ(windowText(edit.Handle()), frenchW);
  wchar_t item[64] = {};
  SendMessageW(list.Handle(), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(std::wstring(item), russianW);
  SendMessageW(combo.Handle(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(std::wstring(item), frenchW);
  TVITEMW node{};
  node.mask = TVIF_TEXT;
  node.hItem = TreeView_GetRoot(tree.Handle());
  // The tree copies the label into this buffer, so the maximum given must match the buffer's size
  // in characters.
  node.pszText = item;
  node.cchTextMax = 64;
  SendMessageW(tree.Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&node));
  EXPECT_EQ(std::wstring(item), russianW);
  TCITEMW tab{};
  tab.mask = TCIF_TEXT;
  tab.pszText = item;
  tab.cchTextMax = 64;
  SendMessageW(pages.Handle(), TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tab));
  EXPECT_EQ(std::wstring(item), russianW);

  // What the user puts into an edit reads back as UTF-8; the selection
  // counts characters.
  SendMessageW(edit.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Жук é"));
  EXPECT_EQ(edit.Text(), "Жук é");
  // Three letters and a space come before the last letter, so it has index 4. In UTF-8 bytes it
  // would start at 7, because each Cyrillic letter takes two.
  edit.SetSelStart(4);
  edit.SetSelLength(1);
  EXPECT_EQ(edit.SelText(), "é");
  edit.SetSelText("ё");
  EXPECT_EQ(edit.Text(), "Жук ё");
  EXPECT_EQ(windowText(edit.Handle()), L"Жук ё");

  TPopupMenu menu;
  menu.Items.Add(russian);
  std::wstring shown;
  std::thread driver([&] {
    HWND popup = WaitForWindow("#32768");
    if (!popup) return;
    auto hmenu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
    wchar_t text[64] = {};
    GetMenuStringW(hmenu, 0, text, 64, MF_BYPOSITION);
    shown = text;
    EndMenu();
  });
  menu.Popup(200, 200);
  // The driver writes a plain string, so it may be read only after the join.
  driver.join();
  EXPECT_EQ(shown, russianW);
}

TEST(Controls, ColourAndFontDialogsStartAtAndReturnTheirValues) {
  TTestForm f;
  f.ShowInFront();
  auto confirm = [] {
    // Posted rather than sent, so this thread does not wait for the dialog to close. When no
    // dialog appears in time, nothing is posted.
    if (HWND dialog = WaitForWindow("#32770")) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  };
  TColorDialog colors;
  colors.Color = RGBColor(34, 217, 221);
  // Started before Execute, which holds the calling thread until the dialog is closed.
  std::thread answer(confirm);
  EXPECT_TRUE(colors.Execute(f.Handle()));
  answer.join();
  EXPECT_EQ(colors.Color, RGBColor(34, 217, 221));
  // The next search takes any visible dialog of this process, so the first one has to be gone
  // before the second answering thread starts looking.
  wintest::Settle(50);

  TFontDialog fonts;
  fonts.Font.Name = "DejaVu Sans";
  fonts.Font.SetSize(16);
  fonts.Font.Style = fsBold;
  fonts.Font.Color = clYellow;
  std::thread answerFont(confirm);
  EXPECT_TRUE(fonts.Execute(f.Handle()));
  answerFont.join();
  // The dialog is confirmed untouched, so getting these values back shows both that it started
  // from them and that it returned them.
  EXPECT_EQ(fonts.Font.Name, "DejaVu Sans");
  EXPECT_EQ(fonts.Font.Size(), 16);
  EXPECT_EQ(fonts.Font.Style, fsBold);
  EXPECT_EQ(fonts.Font.Color, clYellow);
}
