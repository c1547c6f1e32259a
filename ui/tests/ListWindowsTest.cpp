// The play grid, the playlist view, the advanced playlist window with its
// duration sniffer, and the context menu, as real windows under real input.
#include "AdvPList.h"
#include "CachedFile.h"
#include "CmdC.h"
#include "Commands.h"
#include "FullPopupMenu.h"
#include "MediaInfo.h"
#include "MessagePump.h"
#include "PLView.h"
#include "PlayGrid.h"
#include "PlayList.h"
#include "PlayerHost.h"
#include "TestPlayList.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TestWaits.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using namespace classlib;

namespace {

constexpr std::int64_t Second = 10000000;

// The directory is joined to the slash as adjacent string literals, so LIST_FIXTURES_DIR has to be
// defined as a quoted string.
std::string Fixture(const std::string& name) { return testsupport::HostPath(LIST_FIXTURES_DIR "/" + name); }

// The condition is never true, so messages are handled for the full 150 ms. This gives input sent
// through the system time to arrive and windows time to paint.
void Pump() { PumpUntil([] { return false; }, std::chrono::milliseconds(150)); }

void MouseTo(TPoint p, DWORD buttons = 0) { wininput::SendScreenMove(p.X, p.Y, buttons); }

void Key(WORD key, bool up) { wininput::SendKey(key, up); }

// Reads what is really on the screen, so a window lying over the tested one would change the
// result.
COLORREF ScreenPixel(TPoint p) {
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, p.X, p.Y);
  ReleaseDC(nullptr, screen);
  return c;
}

// Fills the list without notifying anyone: the caller has to call Refresh or Changed afterwards.
// The name is the path's last part, so C:\m\e0 is shown as e0.
void AddEntries(TPlayListBase& list, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    auto entry = std::make_unique<TPlayEntry>();
    entry->FileName = file;
    entry->Name = ExtractFileName(file);
    list.Entries.push_back(std::move(entry));
  }
}

std::vector<std::string> Names(const TPlayListBase& list) {
  std::vector<std::string> names;
  for (const auto& e : list.Entries) names.push_back(e->Name);
  return names;
}

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("C:\\m\\e" + std::to_string(i));
  return names;
}

// ---- the play grid

class GridWindow : public testing::Test {
protected:
  // Without a border the form's whole height belongs to the grid: 15 * 14 pixels hold rows 0 to 13
  // at 15 pixels each. RowPoint and the drag below the last entry depend on these sizes.
  GridWindow() {
    Grid.Site.List = [this] { return &List; };
    Grid.SetParent(&Form);
    Grid.SetAlign(alClient);
    Grid.DefaultRowHeight = 15;
    Form.SetBorderStyle(bsNone);
    Form.SetBounds(100, 100, 300, 15 * 14);
  }
  // The form must come to the foreground before any test sends keys or clicks, since real input
  // goes to whichever window is active or under the mouse.
  void ShowWith(int entries) {
    AddEntries(List, Numbered(entries));
    Form.Show();
    Grid.Refresh();
    SetForegroundWindow(Form.Handle());
    Pump();
  }
  // Gives the middle of a row, for example y = 2 * 15 + 7 = 37 for row 2. Rows count from the top
  // of the window, so they equal list indexes only while the grid is not scrolled.
  TPoint RowPoint(int row) { return Grid.ClientToScreen({60, row * Grid.DefaultRowHeight + 7}); }
  void Click(int row, WORD modifier = 0) {
    // The modifier goes down before the button and up after it, so that the press is seen with
    // Shift or Ctrl held.
    if (modifier) Key(modifier, false);
    MouseTo(RowPoint(row));
    MouseTo(RowPoint(row), MOUSEEVENTF_LEFTDOWN);
    MouseTo(RowPoint(row), MOUSEEVENTF_LEFTUP);
    if (modifier) Key(modifier, true);
    Pump();
  }
  std::vector<int> Selected() {
    std::vector<int> s;
    for (int i = 0; i < List.Count(); ++i)
      if (List.Entries[i]->Selected) s.push_back(i);
    return s;
  }

  TForm Form;
  TPlayGrid Grid;
  TTestPlayList List;
};

TEST_F(GridWindow, ClicksSelectAndDragsMoveTheBlock) {
  ShowWith(12);
  Click(2);
  Click(4, VK_SHIFT);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));

  // A press on the block drags it: its first entry follows the mouse.
  MouseTo(RowPoint(2));
  MouseTo(RowPoint(2), MOUSEEVENTF_LEFTDOWN);
  Pump();
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4})); // kept until the release
  MouseTo(RowPoint(4));
  Pump();
  // The block of three started at row 2, came to row 4 and now goes to row 5, which leaves e5, e6
  // and e7 above it in rows 2 to 4.
  MouseTo(RowPoint(5));
  Pump();
  MouseTo(RowPoint(5), MOUSEEVENTF_LEFTUP);
  Pump();
  EXPECT_EQ(Names(List), (std::vector<std::string>{"e0", "e1", "e5", "e6", "e7", "e2", "e3", "e4", "e8", "e9", "e10",
                                                   "e11"}));
  EXPECT_EQ(Selected(), (std::vector<int>{5})); // the plain press collapsed the selection

  // The last two dragged below the list: nothing moves.
  Click(10);
  Click(11, VK_SHIFT);
  MouseTo(RowPoint(10), MOUSEEVENTF_LEFTDOWN);
  // Row 13 lies inside the window but past the twelve entries; a block of two starting there would
  // end beyond the list.
  MouseTo(RowPoint(13));
  Pump();
  MouseTo(RowPoint(13), MOUSEEVENTF_LEFTUP);
  Pump();
  EXPECT_EQ(List.Entries[11]->Name, "e11");
  EXPECT_EQ(List.Entries[10]->Name, "e10");
  // Though the button was released below the entries, the selection still collapses to the entry
  // that was pressed.
  EXPECT_EQ(Selected(), (std::vector<int>{10}));
  Click(0, VK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 10}));

  // A double click plays the entry under the cursor.
  MouseTo(RowPoint(1), MOUSEEVENTF_LEFTDOWN);
  // The four events are sent without pumping between them, so that the second press falls within
  // the system's double-click time.
  MouseTo(RowPoint(1), MOUSEEVENTF_LEFTUP);
  MouseTo(RowPoint(1), MOUSEEVENTF_LEFTDOWN);
  MouseTo(RowPoint(1), MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(PumpUntil([&] { return !List.Played.empty(); }));
  EXPECT_EQ(List.Played, (std::vector<int>{1}));
}

TEST_F(GridWindow, TheWheelScrollsThreeRowsOverTheGridOnly) {
  int forwarded = 0;
  Grid.Site.ForwardWheel = [&](TMessage&) { ++forwarded; };
  ShowWith(30);
  // The grid gets both the focus and the mouse, because the system sends the wheel to one or the
  // other depending on its settings.
  Grid.SetFocus();
  auto wheel = [](int delta) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    // The field is unsigned; the cast keeps the bits of a negative delta, which the system reads
    // back as a turn toward the user.
    input.mi.mouseData = static_cast<DWORD>(delta);
    SendInput(1, &input, sizeof input);
  };
  MouseTo(RowPoint(2));
  wheel(-WHEEL_DELTA);
  ASSERT_TRUE(PumpUntil([&] { return Grid.TopRow == 3; }));
  wheel(WHEEL_DELTA);
  ASSERT_TRUE(PumpUntil([&] { return Grid.TopRow == 0; }));
  // With the cursor beside the grid (where the system sends the wheel to
  // another window) its wheel message goes on to the main window.
  MouseTo({Form.Left() + Form.Width() + 50, Form.Top() + 20});
  // The mouse move is asynchronous, so the test waits until the grid no longer sees the mouse over
  // it before sending the wheel message.
  ASSERT_TRUE(PumpUntil([&] { return !Grid.IsMouseOver(); }));
  // The delta travels in the high word. The cast to WORD keeps -120 as a 16-bit value without its
  // sign spreading further.
  SendMessageA(Grid.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(forwarded, 1);
  EXPECT_EQ(Grid.TopRow, 0);
}

TEST_F(GridWindow, PaintsOnlyBackgroundPastTheEndAndProbesEachFileOnce) {
  std::map<std::string, std::unique_ptr<TXMLNode>> cache;
  // Creates one node per path on first use, whatever the second argument says. The map owns the
  // nodes, so the returned pointers stay valid while it lives.
  List.CacheNode = [&](const std::string& path, bool) {
    auto& node = cache[path];
    if (!node) node = std::make_unique<TXMLNode>("FILE");
    return node.get();
  };
  std::vector<std::string> probed;
  // Only e0 has a duration, 545 seconds; the -1 for e1 plays the file that cannot be measured.
  Grid.Site.ProbeDuration = [&](const std::string& file) -> std::int64_t {
    probed.push_back(file);
    return file == "C:\\m\\e0" ? (9 * 60 + 5) * Second : -1;
  };
  Grid.ShowDuration = true;
  Grid.SelectionColor = clLime;
  Grid.SetColor(clNavy);
  ShowWith(2);
  List.Entries[1]->Selected = true;
  Grid.Refresh();
  Grid.Update();
  Pump();
  // Each check reads one pixel, which has to lie on the row's background and not on a letter, so
  // the names are kept short.
  EXPECT_EQ(ScreenPixel(RowPoint(1)), RGB(0, 255, 0));
  EXPECT_EQ(ScreenPixel(RowPoint(0)), RGB(0, 0, 128));
  EXPECT_EQ(ScreenPixel(RowPoint(4)), RGB(0, 0, 128)); // past the end

  EXPECT_EQ(List.Entries[0]->Duration, (9 * 60 + 5) * Second);
  EXPECT_EQ(cache["C:\\m\\e0"]->GetAttr("Dur"), std::to_string((9 * 60 + 5) * Second));
  EXPECT_EQ(cache["C:\\m\\e1"]->GetAttr("Dur"), "-1");
  // Only a lower bound is checked here. What counts is that the full repaint that follows adds no
  // further probe.
  const std::size_t probes = probed.size();
  EXPECT_GE(probes, 2u);
  Grid.Invalidate();
  Grid.Update();
  Pump();
  EXPECT_EQ(probed.size(), probes); // a stored -1 is read back, not probed again
}

// ---- the playlist view and the advanced playlist window

std::string ItemText(HWND view, int row, int column, int size = 64) {
  std::string text(static_cast<std::size_t>(size) + 4, '#');
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = text.data();
  item.cchTextMax = size;
  SendMessageA(view, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(text[static_cast<std::size_t>(size)], '#') << "written past the buffer";
  return text.c_str();
}

// Stands in for the player: a request to play only records the list's current index, while
// durations are really read from the files. Probes is atomic so that it can be counted on one
// thread and read on another. The probe refers to this object, so the host has to outlive any
// window that uses it.
class TTestHost : public IPlayerHost {
public:
  TPlayer* GetPlayer() override { return nullptr; }
  void PlayCurrent() override { Played.push_back(List.GetCurrentIndex()); }
  void FreePlayer() override {}
  TPlayList* GetPlayList() override { return &List; }
  std::function<std::int64_t(const std::string&)> DurationProbe() override {
    return [this](const std::string& file) -> std::int64_t {
      ++Probes;
      TCachedFile cached(file);
      TMediaInfo info(cached);
      info.RetreiveInfo();
      return info.Info.Duration;
    };
  }
  TPlayList List;
  std::vector<int> Played;
  std::atomic<int> Probes{0};
};

TEST(PlayListView, RowsTextsAndSelectionOnTheRealControl) {
  TForm form;
  TTestPlayList list;
  AddEntries(list, {"C:\\m\\BEatles", "C:\\m\\x", "C:\\m\\the best", "C:\\m\\y", "C:\\m\\a name longer than ten"});
  list.Entries[1]->Duration = (4 * 60 + 5) * Second;
  list.SetCurrentIndex(4);
  TPlayListView view([&] { return &list; });
  view.SetParent(&form);
  view.SetAlign(alClient);
  form.SetBounds(100, 100, 300, 200);
  form.Show();
  view.Refresh();
  Pump();
  HWND wnd = view.Handle();
  EXPECT_EQ(SendMessageA(wnd, LVM_GETITEMCOUNT, 0, 0), 5);
  EXPECT_EQ(ItemText(wnd, 0, 0), "001.");
  EXPECT_EQ(ItemText(wnd, 4, 0), "005.>");
  EXPECT_EQ(ItemText(wnd, 2, 1), "the best");
  EXPECT_EQ(ItemText(wnd, 0, 2), " --:--");
  EXPECT_EQ(ItemText(wnd, 1, 2), " 4:05");
  EXPECT_EQ(ItemText(wnd, 4, 1, 5), "a na");

  view.SetSearchText("be");
  EXPECT_EQ(view.Selection(), (std::vector<bool>{true, false, true, false, false}));
  view.MoveSelectedUp(); // the first row is selected: nothing
  EXPECT_EQ(Names(list)[0], "BEatles");
  // Entries 1 and 3 are kept: inverting marks 0, 2 and 4, and deleting those leaves x and y.
  view.SetSelection({false, true, false, true, false});
  view.InvertSelection();
  view.DeleteSelected(); // the crop
  EXPECT_EQ(Names(list), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(SendMessageA(wnd, LVM_GETITEMCOUNT, 0, 0), 2);
  // The view's selection shrinks to the new row count, with nothing selected.
  EXPECT_EQ(view.Selection(), (std::vector<bool>{false, false}));
}

TEST(AdvancedPlayList, SniffsDurationsWhileShownAndPlaysSearchMatches) {
  TTestHost host;
  TfrAdvPList window(&host);
  EXPECT_EQ(window.lbTotalDur.Text(), "00:00:00+");
  AddEntries(host.List, {Fixture("one.wav"), Fixture("two.wav"), Fixture("three.wav")});
  // The handler must be set before Changed is called, or the label and the rows would not learn of
  // the three new entries.
  host.List.OnChange = [&] {
    window.UpdateTotalDuration();
    window.View->Refresh();
  };
  host.List.Changed();
  window.Show();
  Pump();
  // Each check of the wait also gives the sniffer a tick, so measuring moves on while messages are
  // pumped. The wait ends when no entry is left at -1.
  auto known = [&] {
    window.SniffTick();
    return std::all_of(host.List.Entries.begin(), host.List.Entries.end(),
                       [](const auto& e) { return e->Duration >= 0; });
  };
  ASSERT_TRUE(PumpUntil(known));
  // The fixtures last one, two and three seconds, within a tenth, which add up to the 0:00:06
  // below.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(host.List.Entries[i]->Duration, (i + 1) * Second, Second / 10) << i;
  EXPECT_EQ(window.lbTotalDur.Text(), "0:00:06");
  window.SniffTick();
  EXPECT_FALSE(window.Sniffing()); // nothing left to measure

  // Hidden, it measures nothing.
  window.Hide();
  AddEntries(host.List, {Fixture("one.wav")});
  host.List.Changed();
  // The count is taken after hiding; five ticks 60 ms apart leave about 300 ms in which a wrongly
  // started probe would show.
  const int probes = host.Probes;
  for (int i = 0; i < 5; ++i) {
    window.SniffTick();
    Sleep(60);
  }
  EXPECT_FALSE(window.Sniffing());
  EXPECT_EQ(host.Probes, probes);
  EXPECT_EQ(host.List.Entries[3]->Duration, -1);
  EXPECT_EQ(window.lbTotalDur.Text(), "0:00:06+");

  // Enter in the search box plays the matches one after the other.
  window.Show();
  SetForegroundWindow(window.Handle());
  // The T matches two.wav and three.wav regardless of case, but not one.wav.
  window.edSearch.SetText("T");
  Pump();
  EXPECT_EQ(window.View->Selection(), (std::vector<bool>{false, true, true, false}));
  window.edSearch.SetFocus();
  for (int n = 1; n <= 2; ++n) {
    Key(VK_RETURN, false);
    Key(VK_RETURN, true);
    // Waiting for each play before the next Enter keeps the two key presses apart: the first plays
    // entry 1, the second entry 2.
    ASSERT_TRUE(PumpUntil([&] { return static_cast<int>(host.Played.size()) == n; }));
  }
  EXPECT_EQ(host.Played, (std::vector<int>{1, 2}));
  EXPECT_EQ(window.edSearch.Text(), "T");
}

// ---- the context menu

TEST(ContextMenu, DrawsInSkinColoursAndPostsTheChosenCommand) {
  TBitmap skin;
  {
    HANDLE file = LoadImageA(nullptr, Fixture("menuskin.bmp").c_str(), IMAGE_BITMAP, 0, 0,
                             LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_TRUE(file);
    BITMAP info{};
    GetObjectA(file, sizeof info, &info);
    skin.SetSize(info.bmWidth, info.bmHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, file);
    BitBlt(skin.DC(), 0, 0, info.bmWidth, info.bmHeight, dc, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted properly while it is selected into a device context, so the old
    // object goes back first, then the context and the bitmap are freed.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(file);
  }
  std::vector<std::int32_t> posted;
  // Collects the commands the menu posts and returns false for other messages, leaving them
  // unhandled here.
  TUtilWindow target([&](TMessage& m) {
    if (m.Msg != WM_PLAYERCOMMAND) return false;
    posted.push_back(static_cast<std::int32_t>(m.WParam));
    return true;
  });
  TFullPopupMenu menu;
  menu.Target = target.Handle();
  menu.Skin.HasSkin = [] { return true; };
  menu.Skin.Pixel = [&](int x, int y) {
    // A pixel takes four bytes stored as blue, green, red and one more, hence the reversed
    // indexes.
    const std::uint8_t* p = skin.ScanLine(y) + x * 4;
    return RGBColor(p[2], p[1], p[0]);
  };
  menu.Skin.Draw = [&](TCanvas& canvas, const TRect& source, int x, int y) {
    BitBlt(canvas.Handle(), x, y, source.Width(), source.Height(), skin.DC(), source.Left, source.Top, SRCCOPY);
  };
  TMenuState state;
  // Names are screen texts (UTF-8): the menu keeps them in UTF-16.
  state.CommandName = [](std::int32_t id) { return id == cmd::OpenFile ? std::string("Открыть файл") : "Command " + std::to_string(id); };
  // Open is the only checked item, so the check mark colour counted later has to come from it.
  state.IsChecked = [](std::int32_t id) { return id == cmd::OpenFile; };
  menu.BuildFullMenu(state); // nothing open, empty list

  HMENU handle = menu.Handle();
  const int count = GetMenuItemCount(handle);
  ASSERT_EQ(count, 16);
  EXPECT_FALSE(GetMenuState(handle, 0, MF_BYPOSITION) & MF_GRAYED);  // 50
  wchar_t caption[64] = {};
  GetMenuStringW(handle, 0, caption, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(caption), L"Открыть файл\t ");
  EXPECT_TRUE(GetMenuState(handle, 1, MF_BYPOSITION) & MF_GRAYED);   // 102
  HMENU seek = GetSubMenu(handle, 6);
  ASSERT_TRUE(seek);
  EXPECT_TRUE(GetMenuState(seek, 0, MF_BYPOSITION) & MF_GRAYED);     // 150

  // The worker looks at the shown menu and clicks its last item, Exit.
  std::atomic<int> background{0}, column{0}, check{0};
  std::atomic<bool> clicked{false};
  // Popup does not return until the menu closes, so the looking and clicking have to happen on a
  // second thread.
  std::thread checker([&] {
    HWND shown = nullptr;
    for (int waited = 0; !shown && waited < testwaits::StepMs; waited += 20) {
      // #32768 is the window class Windows uses for menus.
      shown = wininput::TopWindowOf(GetCurrentProcessId(), "#32768");
      if (!shown) Sleep(20);
    }
    if (!shown) return;
    // Sampled until the paint shows (or the deadline passes).
    for (int waited = 0; waited < testwaits::StepMs && !(background > 100 && column > 20 && check > 10); waited += 50) {
      // Counts start anew on each pass, so they describe one state of the screen and not a sum
      // over several.
      background = column = check = 0;
      RECT r{};
      GetWindowRect(shown, &r);
      HDC screen = GetDC(nullptr);
      for (int y = r.top + 2; y < r.bottom - 2; y += 2)
        for (int x = r.left + 2; x < r.right - 2; x += 2) {
          const COLORREF c = GetPixel(screen, x, y);
          if (c == RGB(20, 40, 200)) ++background;
          if (c == RGB(230, 210, 20)) ++column;
          if (c == RGB(0, 200, 0)) ++check;
        }
      ReleaseDC(nullptr, screen);
      Sleep(50);
    }
    RECT item{};
    // For a popup menu the window may be null, and the rectangle comes in screen coordinates,
    // ready for the mouse.
    GetMenuItemRect(nullptr, handle, static_cast<UINT>(count - 1), &item);
    const TPoint at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    MouseTo(at);
    MouseTo(at, MOUSEEVENTF_LEFTDOWN);
    MouseTo(at, MOUSEEVENTF_LEFTUP);
    clicked = true;
  });
  menu.Popup(200, 150);
  // Joining first makes sure that the worker has finished with the counters and the menu handle.
  checker.join();
  ASSERT_TRUE(clicked);
  EXPECT_GT(background, 100);
  EXPECT_GT(column, 20);
  EXPECT_GT(check, 10); // the checked item's picture from the skin
  // The command is posted, not sent, so it can arrive after Popup has returned and needs the
  // messages pumped.
  ASSERT_TRUE(PumpUntil([&] { return !posted.empty(); }));
  EXPECT_EQ(posted, (std::vector<std::int32_t>{cmd::Exit}));
}

} // namespace
