// A ZIP skin made at build time loaded into resources, drawn through GDI,
// and a skin window under Xvfb driven by real input.
#include "NiceText.h"
#include "NiceWnd.h"
#include "OptiCtl.h"
#include "SkinGdi.h"
#include "SkinMenu.h"

#include "CoreServices.h"
#include "Entities.h"
#include "KeyMgr.h"
#include "LanguageManager.h"
#include "LogCapture.h"
#include "ModelMgr.h"
#include "TestSupport.h"
#include "WinInput.h"
#include "WinTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using classlib::TRect;
using wintest::RunUntil;

namespace {

struct TSkinFixture {
  classlib::TFileStream archive{TARVEL_SKIN_FIXTURE, classlib::fmOpenRead | classlib::fmShareDenyNone};
  TZIPStrPack pack{archive};
  TXMLTree xml;
  TEntityManager entities;
  TKeyboardManager keys{entities};
  TLanguageManager language;
  TModelManager models;
  TSkinResManager res;
  TSkinFixture() {
    res.Entities = &entities;
    res.Keys = &keys;
    res.Language = &language;
    res.Models = &models;
    auto stream = pack.GetStream("interface.xml");
    xml.LoadFromStream(*stream);
    res.Load(*xml.Root, pack);
  }
};

// Draws an image into a fresh white 32-bit bitmap through GDI.
std::unique_ptr<classlib::TBitmap> Drawn(TAlphaImage& image, int w, int h) {
  auto bmp = std::make_unique<classlib::TBitmap>(w, h);
  RECT all{0, 0, w, h};
  FillRect(bmp->DC(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  TGdiImageCanvas canvas(bmp->DC());
  DrawAlphaImage(image, canvas, {0, 0, w, h});
  GdiFlush();
  return bmp;
}

std::uint32_t At(const classlib::TBitmap& b, int x, int y) {
  return reinterpret_cast<const std::uint32_t*>(b.ScanLine(y))[x] & 0xFFFFFF;
}

void MouseTo(POINT p) {
  wininput::SendScreenMove(p.x, p.y);
}

void Button(DWORD flag) {
  wininput::SendButton(flag);
}

bool CursorAt(POINT p) {
  POINT c;
  GetCursorPos(&c);
  return c.x == p.x && c.y == p.y;
}

// Presses at from, moves to to, releases. The first move follows the press
// at once, so the press is handled once the pointer has moved on, as on a
// busy machine. A move reaches the pressed window only once that holds the
// pointer (until then the system gives it to the window under it), so the
// last one waits for that.
void Drag(POINT from, POINT to, const std::function<bool()>& arrived) {
  MouseTo(from);
  ASSERT_TRUE(RunUntil([&] { return CursorAt(from); }));
  Button(MOUSEEVENTF_LEFTDOWN);
  MouseTo({(from.x + to.x) / 2, (from.y + to.y) / 2});
  ASSERT_TRUE(RunUntil([] { return GetCapture() != nullptr; }));
  MouseTo(to);
  EXPECT_TRUE(RunUntil(arrived));
  Button(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(RunUntil([] { return GetCapture() == nullptr; }));
}

// Presses at from and moves by step four times in the same input, as a quick
// hand does; releases once arrived() holds or the wait gave up.
void QuickDrag(POINT from, POINT step, const std::function<bool()>& arrived) {
  MouseTo(from);
  ASSERT_TRUE(RunUntil([&] { return CursorAt(from); }));
  std::vector<INPUT> in{wininput::ScreenMove(from.x, from.y, MOUSEEVENTF_LEFTDOWN)};
  for (int i = 1; i <= 4; ++i) in.push_back(wininput::ScreenMove(from.x + i * step.x, from.y + i * step.y));
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  EXPECT_TRUE(RunUntil(arrived));
  Button(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(RunUntil([] { return GetCapture() == nullptr; }));
}

} // namespace

TEST(SkinResources, ZipSkinFramesDrawnThroughGdi) {
  TSkinFixture skin;
  auto* grid = skin.res.GetImagePack("btn.grid");
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->Count(), 8);
  for (int i = 0; i < 8; ++i) {
    auto bmp = Drawn(grid->Frame(i), 10, 10);
    EXPECT_EQ(At(*bmp, 5, 5), static_cast<std::uint32_t>(i * 16 + 16)) << i;
  }
  // Keyed on its own colour: 100 x 99 leaves the key out, 100 x 100 does not.
  TAlphaImage& keyed = skin.res.GetImagePack("btn.keyed")->Frame(0);
  EXPECT_EQ(At(*Drawn(keyed, 100, 99), 50, 50), 0xFFFFFFu);
  EXPECT_EQ(At(*Drawn(keyed, 100, 100), 50, 50), 0x000010u);
  // Nine parts: corners keep their size, the centre column and row stretch.
  auto nine = Drawn(skin.res.GetImagePack("frame.nine")->Frame(0), 100, 40);
  EXPECT_EQ(At(*nine, 9, 9), 0x00FF00u);
  EXPECT_EQ(At(*nine, 10, 0), 0x0000FFu);
  EXPECT_EQ(At(*nine, 90, 39), 0x0000FFu);
  EXPECT_EQ(At(*nine, 91, 5), 0x00FF00u);
  EXPECT_EQ(At(*nine, 5, 30), 0x0000FFu);
  // The marker font has three glyphs.
  auto* font = static_cast<TSkinResFont*>(skin.res.Find(rkFont, "digits"));
  ASSERT_NE(font->Glyphs, nullptr);
  EXPECT_EQ(font->Glyphs->Count(), 4); // the last marker ends an empty frame
  // Hostile members loaded as far as they could.
  EXPECT_EQ(static_cast<TSkinResImage*>(skin.res.Find(rkImage, "absurd"))->Packs.size(), 0u);
  EXPECT_EQ(skin.res.GetImagePack("climb.a")->Count(), 1);
  EXPECT_EQ(skin.res.GetImagePack("huge")->FrameWidth(), 300);
  Drawn(skin.res.GetImagePack("climb.a")->Frame(0), 50, 50);
}

TEST(SkinWindow, ShapedResizableDraggableWindow) {
  TLogCapture log;
  TSkinFixture skin;
  TXMLTree tree;
  classlib::TMemoryStream xml(R"(<WINDOW id="main" Size="300,200" Resizer="4" MinSize="100,80" BG="bg.main" Popup="ctx">
      <PANEL id="grip" Pos="20,20" Size="100,60" Popup="ctx"/>
      <PANEL id="foot" Align="BOTTOM" Size="0,50"><RESIZER id="r" Align="TOP" Size="0,6"/></PANEL>
    </WINDOW>)");
  tree.LoadFromStream(xml);
  const TXMLNode& root = *tree.Root;
  TSkinWindow window(skin.res);
  window.Form().HandleNeeded();
  window.LoadFromNode(root);
  auto& panel = window.InsertComponent(std::make_unique<TNiceControl>(skin.res));
  panel.SetParent(&window);
  panel.LoadFromNode(*root.Child(0));
  auto& foot = window.InsertComponent(std::make_unique<TNiceControl>(skin.res));
  foot.SetParent(&window);
  foot.LoadFromNode(*root.Child(1));
  auto& resizer = foot.InsertComponent(std::make_unique<TNiceResizer>(skin.res));
  resizer.SetParent(&foot);
  resizer.LoadFromNode(*root.Child(1)->Child(0));
  window.SkinLoaded();
  TSkinForm& form = window.Form();
  form.SetVisible(true);
  wintest::Settle();
  HWND fw = form.Handle();
  EXPECT_EQ(form.Name, "frmain");
  EXPECT_EQ(panel.Name, "PANEL_grip");
  EXPECT_EQ(form.Width(), 300);
  EXPECT_EQ(form.Left(), (GetSystemMetrics(SM_CXSCREEN) - 300) / 2);

  // The keyed corners are cut out of the form.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(fw, rgn), ERROR);
  EXPECT_FALSE(PtInRegion(rgn, 2, 2));
  EXPECT_FALSE(PtInRegion(rgn, 297, 197));
  EXPECT_TRUE(PtInRegion(rgn, 6, 2));
  EXPECT_TRUE(PtInRegion(rgn, 150, 100));
  DeleteObject(rgn);

  // Hit tests: 2 px in from the top-left corner, the window control passes through.
  const LPARAM corner = MAKELPARAM(form.Left() + 2, form.Top() + 2);
  EXPECT_EQ(SendMessageA(fw, WM_NCHITTEST, 0, corner), HTTOPLEFT);
  EXPECT_EQ(SendMessageA(window.Handle(), WM_NCHITTEST, 0, corner), HTTRANSPARENT);
  EXPECT_EQ(SendMessageA(fw, WM_NCHITTEST, 0, MAKELPARAM(form.Left() + 150, form.Top() + 100)), HTCLIENT);
  EXPECT_EQ(TSkinForm::HitTest(150, 100, 300, 200, 0), HTCLIENT);
  EXPECT_EQ(TSkinForm::HitTest(0, 0, 300, 200, 0), HTCLIENT);
  // -1 read as a signed half lies left of the form, not at x 65535.
  EXPECT_EQ(SendMessageA(fw, WM_NCHITTEST, 0, MAKELPARAM(-1, form.Top() + 50)), HTLEFT);

  // Dragging a panel moves the form; near the work area's left edge it sticks.
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int startLeft = form.Left(), startTop = form.Top();
  const POINT grab{form.Left() + 60, form.Top() + 50};
  Drag(grab, {grab.x + 40, grab.y + 30}, [&] { return form.Left() == startLeft + 40 && form.Top() == startTop + 30; });
  EXPECT_EQ(form.Left(), startLeft + 40);
  const POINT grab2{form.Left() + 60, form.Top() + 50};
  const int snap = GetSystemMetrics(SM_CXSCREEN) / 50;
  Drag(grab2, {grab2.x - (form.Left() - work.left) + snap - 1, grab2.y},
       [&] { return form.Left() == work.left; });
  EXPECT_EQ(form.Left(), work.left);

  // A top-docked grip grows its parent when dragged up.
  wintest::Settle();
  RECT rr;
  GetWindowRect(resizer.Handle(), &rr);
  const int footHeight = foot.Height();
  Drag({rr.left + 20, rr.top + 3}, {rr.left + 20, rr.top - 17}, [&] { return foot.Height() == footHeight + 20; });
  EXPECT_EQ(foot.Height(), footHeight + 20);

  // Sizing below the minimum by the left edge keeps the right edge.
  RECT proposed{400, 100, 450, 300};
  SendMessageA(fw, WM_SIZING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&proposed));
  EXPECT_EQ(proposed.right, 450);
  EXPECT_EQ(proposed.left, 350);
  RECT low{400, 100, 700, 120};
  SendMessageA(fw, WM_SIZING, WMSZ_BOTTOM, reinterpret_cast<LPARAM>(&low));
  EXPECT_EQ(low.top, 100);
  EXPECT_EQ(low.bottom, 180);

  // The wheel runs the skin's wheel entities; the screen saver is held back on request.
  SendMessageA(fw, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  SendMessageA(fw, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  TBasicEntity saver;
  saver.Value = 1;
  skin.entities.RegisterEntity("System.SupressScreenSaver", &saver);
  EXPECT_EQ(SendMessageA(fw, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
  skin.entities.RegisterEntity("System.SupressScreenSaver", nullptr);
  const auto lines = log.Messages();
  for (const std::string expected : {"TEntityManager.Execute(Application.OnWheelForward)",
                                     "TEntityManager.Execute(Application.OnWheelBackward)", "+TSkinWindow.Create"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;

  // The panel's context menu pops up owner-drawn; a separator is 3 high.
  std::atomic<int> ownerDrawn{-1}, separatorHeight{-1};
  std::atomic<bool> closed{false};
  std::thread watcher([&] {
    for (bool read = false; !closed; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
      HWND menuWnd = wininput::TopWindowOf(GetCurrentProcessId(), "#32768");
      if (!menuWnd || !IsWindowVisible(menuWnd)) continue;
      if (!read) {
        HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWnd, 0x01E1 /* MN_GETHMENU */, 0, 0));
        MENUITEMINFOA info{sizeof(info), MIIM_FTYPE};
        GetMenuItemInfoA(menu, 0, TRUE, &info);
        ownerDrawn = (info.fType & MFT_OWNERDRAW) != 0;
        RECT sep{};
        GetMenuItemRect(nullptr, menu, 1, &sep);
        separatorHeight = sep.bottom - sep.top;
        read = true;
      }
      wininput::PostKeys(fw, {VK_ESCAPE});
    }
  });
  SendMessageA(panel.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(panel.Handle()),
               MAKELPARAM(form.Left() + 30, form.Top() + 30));
  closed = true;
  watcher.join();
  EXPECT_EQ(ownerDrawn, 1);
  EXPECT_EQ(separatorHeight, 3);

  // The form takes the window's context menu: a request that reaches the
  // form itself (as from its resize border) shows it too.
  std::atomic<bool> requested{false}, shown{false};
  std::thread formWatcher([&] {
    for (; !requested; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
      HWND menuWnd = wininput::TopWindowOf(GetCurrentProcessId(), "#32768");
      if (menuWnd && IsWindowVisible(menuWnd)) {
        shown = true;
        wininput::PostKeys(fw, {VK_ESCAPE});
      }
    }
  });
  SendMessageA(fw, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(fw), MAKELPARAM(form.Left() + 1, form.Top() + 100));
  requested = true;
  formWatcher.join();
  EXPECT_TRUE(shown);
}

// The window follows its caption dragged in quick steps to the last one.
TEST(SkinWindow, CaptionDraggedInQuickStepsEndsWhereThePointerDoes) {
  TSkinFixture skin;
  TXMLTree tree;
  classlib::TMemoryStream xml(R"(<WINDOW id="main" Size="300,200"><CAPTION id="title" Align="TOP" Size="0,30"/></WINDOW>)");
  tree.LoadFromStream(xml);
  TSkinWindow window(skin.res);
  window.Form().HandleNeeded();
  window.LoadFromNode(*tree.Root);
  auto& caption = window.InsertComponent(std::make_unique<TNiceCaption>(skin.res));
  caption.SetParent(&window);
  caption.LoadFromNode(*tree.Root->Child(0));
  window.SkinLoaded();
  TSkinForm& form = window.Form();
  form.SetBounds(200, 200, form.Width(), form.Height());
  form.SetVisible(true);
  const int startLeft = form.Left(), startTop = form.Top();
  QuickDrag({startLeft + 150, startTop + 15}, {25, 20},
            [&] { return form.Left() == startLeft + 100 && form.Top() == startTop + 80; });
  EXPECT_EQ(form.Left(), startLeft + 100);
  EXPECT_EQ(form.Top(), startTop + 80);
}

TEST(SkinControls, LayoutLinksAndSubscriptions) {
  TSkinFixture skin;
  classlib::TForm parent;
  parent.SetBorderStyle(classlib::bsNone);
  parent.SetBounds(10, 10, 200, 100);
  parent.HandleNeeded();
  TXMLTree tree;
  classlib::TMemoryStream xml(R"(<W>
      <PANEL Pos="-30,5" Size="20,20"/>
      <PANEL Pos="10,10" Size="0,20"/>
      <PANEL Pos="10,10" Size="-10,-20"/>
      <PANEL Size="30,30" Align="CENTER"/>
      <PANEL Pos="x,7" BG="btn.grid"/>
      <PANEL Size="40,40" BG="btn.grid" Cursor="handpoint" Visible="no" BGColor="Back"/>
      <BUTTON Link="App.Play"/>
    </W>)");
  tree.LoadFromStream(xml);
  TBasicEntity play;
  skin.entities.RegisterEntity("App.Play", &play);
  std::vector<std::unique_ptr<TNiceControl>> controls;
  for (std::size_t i = 0; i < tree.Root->ChildCount(); ++i) {
    controls.push_back(i == 6 ? std::make_unique<TNiceActiveControl>(skin.res) : std::make_unique<TNiceControl>(skin.res));
    controls.back()->SetParent(&parent);
    controls.back()->LoadFromNode(*tree.Root->Child(i));
  }
  EXPECT_EQ(controls[0]->BoundsRect(), (TRect{170, 5, 190, 25}));
  EXPECT_EQ(controls[0]->Anchors(), classlib::akTop | classlib::akRight);
  EXPECT_EQ(controls[1]->BoundsRect(), (TRect{10, 10, 200, 30}));
  EXPECT_EQ(controls[2]->BoundsRect(), (TRect{10, 10, 190, 80}));
  EXPECT_EQ(controls[3]->BoundsRect(), (TRect{85, 35, 115, 65}));
  EXPECT_EQ(controls[3]->Anchors(), 0);
  EXPECT_EQ(controls[4]->BoundsRect(), (TRect{5, 7, 15, 17})); // the picture's size
  EXPECT_EQ(controls[5]->Width(), 40);
  EXPECT_EQ(controls[5]->Cursor(), classlib::crHandPoint);
  EXPECT_FALSE(controls[5]->Visible());
  EXPECT_EQ(controls[5]->Color(), 0x996633);
  EXPECT_TRUE(controls[4]->Draggable);
  EXPECT_FALSE(controls[6]->Draggable);
  EXPECT_TRUE(controls[4]->Name.starts_with("PANEL_"));

  // The model decides: an enabled entity alone leaves the control disabled.
  TNiceControl& button = *controls[6];
  EXPECT_FALSE(button.Enabled());
  int runs = 0;
  struct TCounter {
    int* n;
    void Run() { ++*n; }
  } counter{&runs};
  skin.models.Register("App.Play", std::make_unique<TCommandModel>(MakeHandler<&TCounter::Run>(&counter)));
  EXPECT_TRUE(button.Enabled());
  // The command runs once the message that asked for it is done: it may
  // free the control, its whole skin even.
  button.ExecuteLink();
  EXPECT_EQ(runs, 0);
  classlib::Application.ProcessMessages();
  EXPECT_EQ(runs, 1);
  // No link, a link to a value, a command that fails: nothing more runs and
  // no error escapes.
  int escaped = 0;
  classlib::Application.OnException = [&](classlib::TObject*, const std::exception&) { ++escaped; };
  skin.models.Register("App.Volume", std::make_unique<TSInt32Model>(5));
  struct TFailing {
    int* n;
    void Run() {
      ++*n;
      throw std::runtime_error("failed");
    }
  } failing{&runs};
  skin.models.Register("App.Fails", std::make_unique<TCommandModel>(MakeHandler<&TFailing::Run>(&failing)));
  TXMLTree linked;
  classlib::TMemoryStream links(R"(<W><BUTTON Link="App.Volume"/><BUTTON Link="App.Fails"/></W>)");
  linked.LoadFromStream(links);
  {
    TNiceActiveControl value(skin.res), fails(skin.res);
    value.SetParent(&parent);
    fails.SetParent(&parent);
    value.LoadFromNode(*linked.Root->Child(0));
    fails.LoadFromNode(*linked.Root->Child(1));
    controls[0]->ExecuteLink();
    value.ExecuteLink();
    classlib::Application.ProcessMessages();
    EXPECT_EQ(runs, 1);
    fails.ExecuteLink();
    classlib::Application.ProcessMessages();
    EXPECT_EQ(runs, 2) << "the failing command ran";
    EXPECT_EQ(escaped, 0);
  }
  classlib::Application.OnException = nullptr;
  skin.models.Unregister("App.Volume");
  skin.models.Unregister("App.Fails");

  // Loaded twice, then freed: no handler of it is left behind.
  button.LoadFromNode(*tree.Root->Child(6));
  controls.pop_back();
  skin.entities.RegisterEntity("App.Play", nullptr);
  skin.models.Unregister("App.Play");
  skin.entities.Execute("Application.Languages");
}

// A classic skin button whose link frees it, as the skin reloaded by the
// preferences it opens does: the button's own mouse handling is over first.
TEST(OptiButton, ALinkThatFreesItsButtonRunsOnceTheClickIsHandled) {
  TCoreServices core;
  core.ModelManager = std::make_unique<TModelManager>();
  Core = &core;
  testsupport::TCallProbes probes;
  struct TProbedButton : TOptiButton {
    explicit TProbedButton(testsupport::TCallProbes& probes) : Probe(probes) {}
    void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override {
      Probe.Run([&] { TOptiButton::MouseUp(button, shift, x, y); });
    }
    testsupport::TCallProbe Probe;
  };
  classlib::TForm form;
  form.SetBounds(40, 40, 120, 80);
  auto button = std::make_unique<TProbedButton>(probes);
  button->SetParent(&form);
  button->SetBounds(10, 10, 40, 20);
  button->Link = "App.Prefs";
  form.Show();
  struct TFreer {
    std::unique_ptr<TProbedButton>* button;
    int runs = 0;
    void Run() {
      button->reset();
      ++runs;
    }
  } freer{&button};
  core.ModelManager->Register("App.Prefs", std::make_unique<TCommandModel>(MakeHandler<&TFreer::Run>(&freer)));

  HWND wnd = button->Handle();
  PostMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(RunUntil([&] { return freer.runs > 0; }));
  EXPECT_EQ(freer.runs, 1);
  EXPECT_FALSE(button);
  EXPECT_EQ(probes.Freed, 0) << "freed inside its own mouse handler";
  core.ModelManager->Unregister("App.Prefs");
  Core = nullptr;
}

TEST(SkinMenu, AChosenItemRunsItsLinkOnceTheMenuIsDone) {
  // The one who showed the menu (a menu bar) is freed by the chosen item's
  // command, as a skin reloaded by the preferences it opens is.
  TSkinFixture skin;
  testsupport::TCallProbes probes;
  auto shower = std::make_unique<testsupport::TCallProbe>(probes);
  struct TFreer {
    std::unique_ptr<testsupport::TCallProbe>* shower;
    int runs = 0;
    void Run() {
      shower->reset();
      ++runs;
    }
  } freer{&shower};
  skin.models.Register("App.Open", std::make_unique<TCommandModel>(MakeHandler<&TFreer::Run>(&freer)));
  auto* menu = static_cast<TSkinResMenu*>(skin.res.Find(rkMenu, "ctx"));
  ASSERT_NE(menu, nullptr);
  // The keys go to the menu's own thread: real key presses reach whichever
  // window of the shared display has its focus.
  std::thread chooser([] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    HWND shown = nullptr;
    while (!shown && std::chrono::steady_clock::now() < end) {
      if (HWND m = wininput::TopWindowOf(GetCurrentProcessId(), "#32768")) shown = m;
      else std::this_thread::yield();
    }
    if (shown) wininput::PostKeys(shown, {VK_DOWN, VK_RETURN});
  });
  shower->Run([&] { ShowSkinMenu(*menu, {200, 200}); });
  chooser.join();
  EXPECT_TRUE(RunUntil([&] { return freer.runs > 0; }));
  EXPECT_EQ(freer.runs, 1);
  EXPECT_FALSE(shower);
  EXPECT_EQ(probes.Freed, 0) << "freed inside the call that showed the menu";
  skin.models.Unregister("App.Open");
}
