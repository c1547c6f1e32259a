// The ZIP-skin front end in the test's own process: the test skin made by
// make-front-skin.sh built into its window "Main" under Xvfb, driven by real
// input and looked at on the screen; and the hostile skins.
#include "NICE.h"
#include "NiceButtons.h"
#include "NicePages.h"
#include "NiceSlider.h"
#include "NiceText.h"

#include "LogCapture.h"
#include "WinInput.h"
#include "WinTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using wintest::RunUntil;

namespace {

std::string Skin(const char* name) { return std::string(TARVEL_FRONT_SKINS) + "\\" + name; }

TNiceControl* Find(TNiceControl& root, const std::string& name) {
  if (root.Name == name) return &root;
  for (std::size_t i = 0; i < root.ComponentCount(); ++i)
    if (auto* child = dynamic_cast<TNiceControl*>(&root.Components(i)))
      if (TNiceControl* found = Find(*child, name)) return found;
  return nullptr;
}

int CountControls(TNiceControl& root) {
  int n = 1;
  for (std::size_t i = 0; i < root.ComponentCount(); ++i)
    if (auto* child = dynamic_cast<TNiceControl*>(&root.Components(i))) n += CountControls(*child);
  return n;
}

COLORREF ScreenPixel(POINT p) {
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c;
}

// A point of the control in screen coordinates.
POINT At(TNiceControl& c, int x, int y) {
  POINT p{x, y};
  ClientToScreen(c.Handle(), &p);
  return p;
}

std::string WindowAt(POINT p) { return "at the point: " + wintest::WindowOwner(WindowFromPoint(p)); }

bool ReachesThisProcess(POINT p) {
  DWORD pid = 0;
  GetWindowThreadProcessId(WindowFromPoint(p), &pid);
  return pid == GetCurrentProcessId();
}

void MouseTo(POINT p) {
  wininput::SendScreenMove(p.x, p.y);
  RunUntil([&] {
    POINT c;
    GetCursorPos(&c);
    return c.x == p.x && c.y == p.y;
  });
  wintest::Settle(30);
  // Tests beside this one show windows of their own on the shared display:
  // a click waits until none of them lies over the point.
  EXPECT_TRUE(RunUntil([&] { return ReachesThisProcess(p); })) << WindowAt(p);
}

INPUT MouseButton(DWORD flag) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flag;
  return in;
}

// A press, or a release that returns once it was taken from the queue (by
// this loop or a control's own), however busy the machine.
void Button(DWORD flag) {
  if (flag == MOUSEEVENTF_LEFTUP) {
    EXPECT_TRUE(wintest::SendInputHandled({MouseButton(flag)}, VK_LBUTTON));
    return;
  }
  wininput::SendButton(flag);
  wintest::Settle(30);
}

// A click, handled by the time it returns.
void Click(POINT p) {
  MouseTo(p);
  EXPECT_TRUE(wintest::SendInputHandled({MouseButton(MOUSEEVENTF_LEFTDOWN), MouseButton(MOUSEEVENTF_LEFTUP)}, VK_LBUTTON))
      << WindowAt(p) << "; " << wintest::ForegroundOwner();
}

HWND ChildByText(HWND parent, const std::string& text) {
  std::pair<const std::string*, HWND> search{&text, nullptr};
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM l) -> BOOL {
        auto* s = reinterpret_cast<std::pair<const std::string*, HWND>*>(l);
        char buffer[64] = {};
        GetWindowTextA(w, buffer, sizeof buffer);
        if (*s->first != buffer) return TRUE;
        s->second = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

bool ShowsColour(POINT p, COLORREF colour) {
  return RunUntil([&] { return ScreenPixel(p) == colour; });
}

int CountStarting(const std::vector<std::string>& lines, const std::string& start) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& m) { return m.rfind(start, 0) == 0; }));
}

struct TCounter {
  int Runs = 0;
  void Run() { ++Runs; }
};

struct TFront {
  TModelManager models;
  TCounter exits;
  std::unique_ptr<TNICE> nice;
  TFront() {
    models.Register("App.Exit", std::make_unique<TCommandModel>(MakeHandler<&TCounter::Run>(&exits)));
    nice = std::make_unique<TNICE>(&models);
    nice->LoadSkinFromFile(Skin("test.ZIP"));
    nice->Modeller().SetString("App.Title", "Tarvel 4.4 test");
  }
  TNiceControl& Control(const std::string& name) {
    TNiceControl* c = Find(*nice->Window(), name);
    if (!c) throw std::runtime_error("no control " + name);
    return *c;
  }
};

} // namespace

TEST(SkinFront, MainWindowFromEveryTag) {
  // The pointer away from where the window comes up: a button under it shows
  // its hover frame, not the colours looked for below.
  wininput::SendScreenMove(0, 0);
  TFront front;
  ASSERT_TRUE(front.nice->LaunchSkin());
  TSkinForm& form = front.nice->Window()->Form();
  ASSERT_TRUE(RunUntil([&] { return IsWindowVisible(form.Handle()); }));
  wintest::Settle(200);
  EXPECT_EQ(form.BoundsRect(), (classlib::TRect{440, 362, 840, 662}));

  // Child windows carry the tag and id, at their places in the form.
  struct Place {
    const char* text;
    RECT r;
  };
  for (const Place& p : {Place{"MENUBAR_menu", {8, 6, 208, 24}}, Place{"BUTTON_exit", {350, 6, 390, 26}},
                         Place{"CHECKBOX_check", {220, 28, 300, 58}}, Place{"SLIDER_slider", {8, 64, 118, 84}},
                         Place{"WIDGET_odd", {340, 110, 370, 140}}, Place{"PAGES_pages", {8, 196, 208, 276}},
                         Place{"PANEL_p1", {8, 196, 208, 276}}, Place{"GROUP_g2", {330, 236, 380, 266}},
                         Place{"RESIZER_grip", {216, 262, 316, 266}}}) {
    HWND child = ChildByText(form.Handle(), p.text);
    ASSERT_NE(child, nullptr) << p.text;
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_TRUE(EqualRect(&r, &p.r)) << p.text << " " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  // The unknown tag is a plain panel that drags the window; the menu bar does not.
  EXPECT_EQ(typeid(front.Control("WIDGET_odd")), typeid(TNiceControl));
  EXPECT_TRUE(front.Control("WIDGET_odd").Draggable);
  EXPECT_FALSE(front.Control("MENUBAR_menu").Draggable);
  // Two GROUPs of one template: two buttons of their own.
  TNiceControl& g1 = front.Control("GROUP_g1");
  TNiceControl& g2 = front.Control("GROUP_g2");
  ASSERT_EQ(g1.ComponentCount(), 1u);
  ASSERT_EQ(g2.ComponentCount(), 1u);
  EXPECT_NE(&g1.Components(0), &g2.Components(0));
  EXPECT_EQ(dynamic_cast<TNiceButton&>(g2.Components(0)).Name, "BUTTON_tb");

  // The keyed corners are cut out of the form.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(form.Handle(), rgn), ERROR);
  EXPECT_FALSE(PtInRegion(rgn, 2, 2));
  EXPECT_TRUE(PtInRegion(rgn, 200, 2));
  DeleteObject(rgn);

  // Colours on the screen: the unknown tag's COLOR, the first page, the
  // enabled exit button and the disabled template buttons.
  EXPECT_TRUE(ShowsColour(At(front.Control("WIDGET_odd"), 15, 15), RGB(0x80, 0x40, 0xC0)));
  EXPECT_TRUE(ShowsColour(At(front.Control("PANEL_p1"), 100, 40), RGB(0xC0, 0, 0)));
  EXPECT_TRUE(ShowsColour(At(front.Control("BUTTON_exit"), 20, 10), RGB(0, 0xC0, 0)));
  EXPECT_TRUE(ShowsColour(At(dynamic_cast<TNiceControl&>(g1.Components(0)), 20, 10), RGB(0x80, 0x80, 0x80)));
  // The title from "App.Title"; the list box lists the page ids.
  EXPECT_EQ(dynamic_cast<TNiceText&>(front.Control("TEXT_title")).Text, "Tarvel 4.4 test");
  HWND list = dynamic_cast<TNiceListBox&>(front.Control("LISTBOX_list")).Box()->Handle();
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
  char item[16] = {};
  SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "p3");
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);

  // Freeing the front end withdraws "App.Title" and leaves "App.Exit".
  front.nice.reset();
  EXPECT_EQ(front.models.GetModel("App.Title"), nullptr);
  EXPECT_NE(front.models.GetModel("App.Exit"), nullptr);
}

TEST(SkinFront, RealInputOnButtonTabsListSliderMenuLinkAndBorder) {
  TLogCapture log;
  TFront front;
  ASSERT_TRUE(front.nice->LaunchSkin());
  TSkinForm& form = front.nice->Window()->Form();
  ASSERT_TRUE(RunUntil([&] { return IsWindowVisible(form.Handle()); }));
  wintest::Settle(200);

  // Hover and press show their frames; a release elsewhere runs nothing.
  TNiceControl& exit = front.Control("BUTTON_exit");
  const POINT on = At(exit, 20, 10);
  MouseTo(on);
  EXPECT_TRUE(ShowsColour(on, RGB(0, 0xFF, 0)));
  Button(MOUSEEVENTF_LEFTDOWN);
  EXPECT_TRUE(ShowsColour(on, RGB(0, 0x60, 0)));
  MouseTo(At(front.Control("WIDGET_odd"), 15, 15));
  Button(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(ShowsColour(on, RGB(0, 0xC0, 0)));
  EXPECT_EQ(front.exits.Runs, 0);
  Click(on);
  // The link runs once the click's message is done.
  EXPECT_TRUE(RunUntil([&] { return front.exits.Runs == 1; })) << front.exits.Runs;

  // A tab shows its page; the list box shows another and the tabs keep theirs.
  auto& tabs = dynamic_cast<TNiceTabs&>(front.Control("TABS_tabs"));
  ASSERT_EQ(tabs.Tabs.size(), 3u);
  Click(At(tabs, (tabs.Tabs[1].Left + tabs.Tabs[1].Right) / 2, 10));
  EXPECT_TRUE(ShowsColour(At(front.Control("PAGES_pages"), 100, 40), RGB(0, 0xC0, 0xC0)));
  EXPECT_TRUE(front.Control("PANEL_p2").Visible());
  EXPECT_FALSE(front.Control("PANEL_p1").Visible());
  auto& list = dynamic_cast<TNiceListBox&>(front.Control("LISTBOX_list"));
  RECT item{};
  SendMessageA(list.Box()->Handle(), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  POINT third{item.left + 10, (item.top + item.bottom) / 2};
  ClientToScreen(list.Box()->Handle(), &third);
  Click(third);
  EXPECT_TRUE(ShowsColour(At(front.Control("PAGES_pages"), 100, 40), RGB(0xC0, 0xC0, 0)));
  EXPECT_EQ(tabs.CurrentTab, 1);

  // A click on the slider moves its thumb there.
  auto& slider = dynamic_cast<TNiceSlider&>(front.Control("SLIDER_slider"));
  Click(At(slider, 80, 10));
  EXPECT_EQ(slider.Value, 750);
  EXPECT_TRUE(ShowsColour(At(slider, 80, 10), RGB(0xFF, 0xC0, 0)));
  EXPECT_EQ(ScreenPixel(At(slider, 55, 10)), RGB(0x20, 0x40, 0x20));

  // Typing in the edit box sets its string entity, which does not write the
  // box back (that would put the caret before the first character).
  TStringEntity text;
  text.Value = "hello";
  TEntityManager& entities = *front.nice->Skin().Resources.Entities;
  entities.RegisterEntity("Edit.Text", &text);
  auto& edit = dynamic_cast<TNiceEdit&>(front.Control("EDIT_edit"));
  Click(At(edit, 95, 9));
  INPUT keys[4]{};
  for (int i = 0; i < 4; ++i) keys[i].type = INPUT_KEYBOARD, keys[i].ki.wVk = i < 2 ? 'X' : 'Y';
  keys[1].ki.dwFlags = keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, keys, sizeof(INPUT));
  EXPECT_TRUE(RunUntil([&] { return text.Value.size() == 7; }));
  EXPECT_EQ(text.Value, "helloxy");
  EXPECT_EQ(edit.Box()->Text(), "helloxy");
  entities.RegisterEntity("Edit.Text", nullptr);

  // A menu bar item pops its submenu up; the chosen item runs its link.
  std::atomic<bool> chosen{false}, clicked{false};
  std::thread chooser([&] {
    for (; !clicked && !chosen; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      HWND menu = wininput::TopWindowOf(GetCurrentProcessId(), "#32768");
      if (!menu || !IsWindowVisible(menu)) continue;
      wininput::PostKeys(form.Handle(), {VK_DOWN, VK_RETURN});
      chosen = true;
    }
  });
  Click(At(front.Control("MENUBAR_menu"), 20, 9));
  clicked = true;
  chooser.join();
  EXPECT_TRUE(chosen);
  EXPECT_TRUE(RunUntil([&] {
    const auto m = log.Messages();
    return std::find(m.begin(), m.end(), "Execute:Menu.Test.Item") != m.end();
  }));

  // The link only executes an entity that nobody registers.
  Click(At(front.Control("LINK_link"), 60, 7));
  EXPECT_TRUE(RunUntil([&] {
    const auto lines = log.Messages();
    return std::find(lines.begin(), lines.end(), "TEntityManager.Execute(System.Execute(calc.exe))") != lines.end();
  }));

  // Dragging the borders inwards stops at the minimum size.
  // The system's sizing loop runs on this thread, so the input comes from another.
  const RECT before{form.Left(), form.Top(), form.Left() + form.Width(), form.Top() + form.Height()};
  HWND fw = form.Handle();
  MouseTo({before.left + 200, before.bottom - 2});
  std::thread dragger([&] {
    auto waitFor = [](const std::function<bool()>& done) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    };
    auto to = [&](POINT p) {
      wininput::SendScreenMove(p.x, p.y);
      waitFor([&] {
        POINT c;
        GetCursorPos(&c);
        return c.x == p.x && c.y == p.y;
      });
    };
    wininput::SendButton(MOUSEEVENTF_LEFTDOWN);
    to({before.left + 200, before.bottom - 100});
    to({before.left + 200, before.bottom - 250});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    RECT r{};
    while (std::chrono::steady_clock::now() < end && GetWindowRect(fw, &r) && r.bottom - r.top != 150)
      std::this_thread::yield();
    wininput::SendButton(MOUSEEVENTF_LEFTUP);
  });
  EXPECT_TRUE(RunUntil([&] { return form.Height() == 150; })) << form.Height();
  dragger.join();
  wintest::Settle(100);
  EXPECT_EQ(form.Top(), before.top);
}

TEST(SkinFront, HostileSkinsBuildWhatTheyCan) {
  TLogCapture log;
  for (const char* file : {"missing.zip", "noxml.zip", "nomain.zip"}) {
    TNICE nice(nullptr);
    nice.LoadSkinFromFile(Skin(file));
    EXPECT_FALSE(nice.LaunchSkin()) << file;
  }
  EXPECT_EQ(CountStarting(log.Messages(), "!TNICE.LoadSkinFromFile:ERROR"), 1);

  TNICE nice(nullptr);
  nice.LoadSkinFromFile(Skin("hostile.zip"));
  ASSERT_TRUE(nice.LaunchSkin());
  TSkinWindow& window = *nice.Window();
  ASSERT_TRUE(RunUntil([&] { return IsWindowVisible(window.Form().Handle()); }));
  const auto lines = log.Messages();
  for (const char* start : {"!TNiceSkin.BuildControl: the template loop includes itself",
                            "!TNiceSkin.BuildControl: more than 32 levels", "!TNiceSkin.BuildControl: more than 3000"})
    EXPECT_EQ(CountStarting(lines, start), 1) << start;
  EXPECT_LE(CountControls(window), TNiceSkin::MaxControls);
  // The self-including template stops at the first repetition.
  TNiceControl* again = Find(window, "GROUP_again");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ComponentCount(), 0u);
  EXPECT_NE(Find(window, "PANEL_inner"), nullptr);
  // A slider narrower than its track: a click changes nothing.
  auto* thin = dynamic_cast<TNiceSlider*>(Find(window, "SLIDER_thin"));
  ASSERT_NE(thin, nullptr);
  Click(At(*thin, 1, 10));
  EXPECT_EQ(thin->Value, 500);
  // Page 99 of two: no page shows, no tab is current.
  EXPECT_FALSE(Find(window, "PANEL_a")->Visible());
  EXPECT_FALSE(Find(window, "PANEL_b")->Visible());
  // The tabs draw the two pages as normal tabs and none as current.
  auto* tabs = dynamic_cast<TNiceTabs*>(Find(window, "TABS_tabs"));
  ASSERT_NE(tabs, nullptr);
  EXPECT_TRUE(RunUntil([&] { return tabs->Tabs.size() == 2; }));
  EXPECT_TRUE(ShowsColour(At(*tabs, 5, 10), RGB(0x60, 0x60, 0xFF)));
  EXPECT_EQ(ScreenPixel(At(*tabs, tabs->Tabs[1].Left + 5, 10)), RGB(0x60, 0x60, 0xFF));
}
