// The main window under real input, in the test's own process with the
// program's core: the picture in the video area, full screen and back, the
// seek bar, picture buttons drawn from a skin, the branded border, the
// caption bar, the wheel, dropped files, keys and the keyboard hook.
#include "CfgPages.h"
#include "Codecs.h"
#include "Commands.h"
#include "DvdStandIn.h"
#include "KZCore.h"
#include "MainUnit.h"
#include "OSDWiring.h"
#include "Subtitles.h"
#include "SubtitlesWnd.h"
#include "PlaybackTestHost.h"
#include "PlayList.h"
#include "Player.h"
#include "VideoPropsModel.h"
#include "WinInput.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <array>
#include <cstring>

#include <set>

namespace {

std::string Fixture(const std::string& name) { return testsupport::HostPath(WINDOW_FIXTURES_DIR "/" + name); }

// The colour of a screen pixel.
COLORREF ScreenPixel(int x, int y) {
  // The device context of the whole screen gives what is really displayed, so a window lying over
  // the point would lend its colour. The context is released before the return.
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return c;
}

// The distinct colours of a screen rectangle.
std::size_t ScreenColours(const RECT& r) {
  // Samples every third pixel in both directions, with right and bottom left out. A detail one or
  // two pixels wide can slip through the grid, so callers compare with 1 or with a lower bound
  // instead of an exact palette.
  std::set<COLORREF> colours;
  HDC screen = GetDC(nullptr);
  for (int y = r.top; y < r.bottom; y += 3)
    for (int x = r.left; x < r.right; x += 3) colours.insert(GetPixel(screen, x, y));
  ReleaseDC(nullptr, screen);
  return colours.size();
}

// Real mouse input at a screen point.
void MouseAt(int x, int y, DWORD buttons = 0) { wininput::SendScreenMove(x, y, buttons); }

// Sends the key events in the order given; the bool is true for a release. The input is the
// system's and not a message to one window, so a caller has to release each key it presses, or the
// key stays down for what follows.
void Keys(std::initializer_list<std::pair<WORD, bool>> keys) {
  for (auto [key, up] : keys) wininput::SendKey(key, up);
}

// Handles the messages waiting now.
void Pump() {
  // The condition is never true, so the pump runs its whole 100 ms. That gives queued input time
  // to arrive, also where a test then checks that nothing came of it.
  PumpUntil([] { return false; }, std::chrono::milliseconds(100));
}

// An HDROP of the names, as the shell hands it over.
HGLOBAL DropOf(const std::vector<std::string>& names) {
  // Each name keeps its own terminating zero and one more zero ends the list: two names "a" and
  // "b" become a, 0, b, 0, 0. Without the last zero a reader would run past the end.
  std::string list;
  for (const std::string& n : names) list += n + '\0';
  list += '\0';
  // GHND fills the block with zeros, so fWide stays 0 and the names are read as ANSI text. The
  // block is not freed here: by the shell's convention the window that takes WM_DROPFILES ends it
  // with DragFinish.
  HGLOBAL drop = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
  auto* files = static_cast<DROPFILES*>(GlobalLock(drop));
  // The offset of the names from the start of the structure, not a pointer; they follow the header
  // directly.
  files->pFiles = sizeof(DROPFILES);
  std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), list.data(), list.size());
  GlobalUnlock(drop);
  return drop;
}

// Gives each test a fresh core, a playlist holding only pattern.avi and a visible main window in
// the foreground. Nothing is open at first: tests that need a picture call OpenPaused, and those
// that check commands empty the noted ones with TakeCommands first.
class MainWindow : public testing::Test {
protected:
  MainWindow() {
    // The global helper is made before the window and dropped after it, so that it is there for
    // the whole life of the window, including the unload in the destructor.
    DirectShowHelper = std::make_unique<TDirectShowHelper>();
    for (auto [key, value] : {std::pair{"Video.VideoRenderer", "1"}, {"Seek.KeyFrameSeek", "0"},
                              {"FrontEnd.BrandBorder", "1"}, {"FrontEnd.Sticky", "1"}, {"Mouse.HoverCPanel", "1"},
                              {"Video.StayOnTopInFullScreenMode", "1"}})
      Host.SetPref(key, value);
    Host.core.ModelManager = std::make_unique<TModelManager>();
    Host.core.PlayList = std::make_unique<TPlayList>();
    Host.core.PlayList->Services = Host.core.PlayerServices();
    Host.core.PlayList->AddFile(Fixture("pattern.avi"));
    Main = std::make_unique<TfrMain>();
    // The window reaches the core through this pointer, so it is set before the window gets its
    // size and is shown.
    Main->PlayerHost = &Host.core;
    // A 640 x 360 video area inside the 5-pixel frame.
    Main->SetBounds(100, 100, 650, 360 + 20 + 79 + 10);
    Main->Show();
    // Injected keys go to the foreground window, so the tests with real key presses depend on
    // this. The pump after it lets showing and activation finish before a test measures or clicks.
    SetForegroundWindow(Main->Handle());
    Pump();
  }
  ~MainWindow() override {
    // The file is closed while the window and the helper both still exist; only then do they go,
    // the window first.
    Main->UnloadFile();
    Main.reset();
    DirectShowHelper.reset();
  }
  TDirectShowHelper& Helper() { return *DirectShowHelper; }
  // Leaves the file open on a still picture. The timer is switched off before the pause, so its
  // ticks cannot change the state between a test's steps. A failing ASSERT here leaves only this
  // helper, and the calling test goes on.
  void OpenPaused() {
    Main->Play();
    ASSERT_FALSE(Main->GetCurrentFileName().empty());
    Main->Timer.SetEnabled(false);
    Main->Pause();
  }
  // The renderer's window in the video panel's client coordinates.
  RECT PictureRect() {
    // Walks the direct children of the video panel and takes the first visible one that is not the
    // inner panel. With no such child the result is an empty rectangle, which equals none of the
    // expected ones, so the comparison fails instead of reading a wrong window.
    HWND panel = Main->VideoPanelCtl.Handle();
    for (HWND child = FindWindowExA(panel, nullptr, nullptr, nullptr); child;
         child = FindWindowExA(panel, child, nullptr, nullptr)) {
      if (child == Main->VideoPanelCtl.InnerPanel.Handle() || !IsWindowVisible(child)) continue;
      RECT r{};
      GetWindowRect(child, &r);
      // The count of 2 converts the RECT as two points, its top left and its bottom right corner.
      MapWindowPoints(HWND_DESKTOP, panel, reinterpret_cast<POINT*>(&r), 2);
      return r;
    }
    return {};
  }
  RECT WindowRect() {
    RECT r{};
    GetWindowRect(Main->Handle(), &r);
    return r;
  }
  // Hands over the noted commands and leaves an empty list, so each check sees only what came
  // since the last call.
  std::vector<std::int32_t> TakeCommands() { return std::exchange(Host.Commands, {}); }

  // Declared before the window because members are destroyed in reverse order: the window holds
  // pointers into the core and must not outlive it.
  TTestCoreOf<TAlertNoting<TCore>> Host;
  std::unique_ptr<TfrMain> Main;
};

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST_F(MainWindow, PictureFillsTheVideoAreaAtItsAspectAndFullScreenComesBack) {
  // The 650 x 469 window less the 5-pixel frame on each side, and less 20 + 79 pixels of height
  // for the bars, leaves 640 x 360. The rectangles below are worked out from this size, so a
  // mismatch stops the test here.
  ASSERT_EQ(Main->VideoPanelCtl.Width(), 640);
  ASSERT_EQ(Main->VideoPanelCtl.Height(), 360);
  OpenPaused();
  // 320 x 240 in 640 x 360: 480 x 360, centred.
  EXPECT_TRUE(SameRect(PictureRect(), RECT{80, 0, 560, 360}));
  EXPECT_EQ(Main->VideoRect, (classlib::TRect{80, 0, 560, 360}));
  const classlib::TPoint panel = Main->VideoPanelCtl.ClientToScreen({0, 0});
  // Polled because the screen may show the picture later than the window reports its place. Both
  // sample areas stay 2 pixels inside their borders at x = 80 and x = 560, so that an edge does
  // not add colours of its own.
  EXPECT_TRUE(PumpUntil([&] {
    return ScreenColours({panel.X + 2, panel.Y + 2, panel.X + 78, panel.Y + 358}) == 1 &&
           ScreenColours({panel.X + 82, panel.Y + 2, panel.X + 558, panel.Y + 358}) >= 6;
  })) << "a plain band left of the pattern";

  // 202 fills the screen; again, the window returns to its rectangle.
  const RECT windowed = WindowRect();
  Host.core.ExecCommand(cmd::WindowFullScreen);
  EXPECT_TRUE(Main->IsFullScreen());
  EXPECT_TRUE(SameRect(WindowRect(), RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
  // Topmost comes from the "Video.StayOnTopInFullScreenMode" preference set by the fixture; after
  // leaving, the last line expects the style to be gone.
  EXPECT_EQ(GetWindowLongA(Main->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
  const classlib::TRect full = Main->VideoRect;
  // Multiplied crosswise, so no division rounds: 1280 x 960 gives 307200 on both sides. The next
  // check, that the picture takes the full width, holds only where the video area is no wider than
  // 4:3.
  EXPECT_EQ(full.Width() * 240, full.Height() * 320) << "the aspect is kept";
  EXPECT_EQ(full.Width(), Main->VideoPanelCtl.Width());
  // A second entry keeps the first saved rectangle.
  Main->EnterFullScreen();
  Host.core.ExecCommand(cmd::WindowFullScreen);
  EXPECT_FALSE(Main->IsFullScreen());
  // Had the second entry saved the rectangle again, the window would come back here at the size of
  // the screen.
  EXPECT_TRUE(SameRect(WindowRect(), windowed));
  EXPECT_TRUE(SameRect(PictureRect(), RECT{80, 0, 560, 360}));
  EXPECT_EQ(GetWindowLongA(Main->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

// The file's picture geometry places the picture: the aspect and zoom
// commands, and dragging with Ctrl (pan) or Alt (zoom) on the video.
TEST_F(MainWindow, AspectZoomAndDragsPlaceThePicture) {
  for (auto [key, text] : {std::pair{"OSD.AspectRatio", "Aspect"}, {"OSD.AspectRatioAsIs", "As is"}})
    Host.SetText(key, text);
  OpenPaused();
  ASSERT_TRUE(SameRect(PictureRect(), RECT{80, 0, 560, 360}));
  // The point (40, 200) lies in the plain band left of the picture, which begins at x = 80: a drag
  // works from the whole video area, not just from the picture.
  const classlib::TPoint band = Main->VideoPanelCtl.ClientToScreen({40, 200});
  // The press and the move in one input, as a quick hand gives them.
  const auto drag = [&](WORD key, int dx, int dy) {
    // The pointer is in place before the key goes down, and the key is held until after the
    // button's release. The pump in between lets the window handle the drag while both are still
    // down.
    MouseAt(band.X, band.Y);
    Keys({{key, false}});
    INPUT in[] = {wininput::ScreenMove(band.X, band.Y, MOUSEEVENTF_LEFTDOWN), wininput::ScreenMove(band.X + dx, band.Y + dy)};
    SendInput(2, in, sizeof(INPUT));
    Pump();
    MouseAt(band.X + dx, band.Y + dy, MOUSEEVENTF_LEFTUP);
    Keys({{key, true}});
  };
  // Ctrl: the picture follows the mouse.
  drag(VK_CONTROL, 30, 20);
  // The offset is the way of the mouse, 30 right and 20 down, added to the rectangle {80, 0, 560,
  // 360}; the size stays 480 x 360.
  EXPECT_TRUE(PumpUntil([&] { return SameRect(PictureRect(), RECT{110, 20, 590, 380}); }));
  // Alt: moving up zooms in, both ways at a fixed aspect: 528 x 396 about
  // the centre, still shifted.
  drag(VK_MENU, 0, -10);
  // Ten pixels up make 110 %: 480 x 360 becomes 528 x 396. The centre of the shifted picture is
  // (350, 200), so the left edge is 350 - 264 = 86 and the top 200 - 198 = 2.
  EXPECT_TRUE(PumpUntil([&] { return SameRect(PictureRect(), RECT{86, 2, 614, 398}); }));
  EXPECT_EQ(Main->VideoRect, (classlib::TRect{86, 2, 614, 398}));
  TVideoPropsModel* model = Main->FileVideoModel();
  ASSERT_NE(model, nullptr);
  // Puts the drags' offset and zoom back directly in the model, so that the commands below start
  // from a centred picture at 100 %.
  model->OffsetX = model->OffsetY = 0;
  model->SetZoom(100, 100);

  // 306: 16:9 fills the 640 x 360 area; 312 zooms 5 % about the centre.
  Host.core.ExecCommand(cmd::Aspect16x9);
  EXPECT_TRUE(SameRect(PictureRect(), RECT{0, 0, 640, 360}));
  Host.core.ExecCommand(cmd::ZoomIn);
  // 105 % of 640 x 360 is 672 x 378. The 32 and 18 extra pixels are shared between opposite sides,
  // which puts the corner at (-16, -9), outside the video area.
  EXPECT_TRUE(SameRect(PictureRect(), RECT{-16, -9, 656, 369}));
  Host.core.ExecCommand(cmd::ZoomOut);
  Host.core.ExecCommand(cmd::AspectAsIs);
  EXPECT_TRUE(SameRect(PictureRect(), RECT{80, 0, 560, 360}));
  const std::vector<std::string> osd = Host.OSD();
  // Only the last four texts are compared, since the drags before may have shown texts of their
  // own. The size is checked first because the range below would otherwise begin before the vector
  // does.
  ASSERT_GE(osd.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(osd.end() - 4, osd.end()),
            (std::vector<std::string>{"Aspect 16:9", "105% x 105%", "100% x 100%", "As is"}));
  // A pair of no kind shows an empty text but is applied.
  Main->SetAspectRatio(2, 0);
  EXPECT_EQ(Host.OSD().back(), "");
  EXPECT_EQ(model->AspectW, 2);

  // 203: the file's own geometry in a video area of its native size.
  model->OffsetX = 7;
  // With the offset of 7, this zoom and the 2:0 pair left from above, offset, zoom and aspect all
  // differ from their defaults, so the reset that follows has something to undo in each.
  Host.core.ExecCommand(cmd::ZoomIn);
  Host.core.ExecCommand(cmd::OriginalSize);
  EXPECT_EQ((std::array{model->ZoomX, model->ZoomY, model->OffsetX, model->OffsetY, model->AspectW, model->AspectH}),
            (std::array{100, 100, 0, 0, 0, 0}));
  // 320 x 240, widened to the window's 380-pixel minimum with the control
  // panel shown: the picture stands in the middle.
  EXPECT_EQ(Main->VideoPanelCtl.Width(), 370);
  EXPECT_EQ(Main->VideoPanelCtl.Height(), 240);
  EXPECT_TRUE(PumpUntil([&] { return SameRect(PictureRect(), RECT{25, 0, 345, 240}); }));
}

TEST_F(MainWindow, SeekBarClickSeeksToItsPlace) {
  OpenPaused();
  TTimeTrackBar& bar = Main->SeekBar;
  ASSERT_EQ(bar.Max, 20000000);
  // Only the stretch between the two margins stands for the length of the file; a place on the bar
  // is therefore counted from the left margin, not from the edge of the window.
  const int track = bar.ClientWidth() - 2 * bar.Margin;
  const int x = bar.Margin + track * 3 / 4;
  const classlib::TPoint at = bar.ClientToScreen({x, 10});
  MouseAt(at.X, at.Y);
  MouseAt(at.X, at.Y, MOUSEEVENTF_LEFTDOWN);
  MouseAt(at.X, at.Y, MOUSEEVENTF_LEFTUP);
  // Widened to 64 bits before the multiplication: at 300 pixels the product with 20000000 is
  // already 6000000000, too much for 32 bits. The division cuts off the fraction, and the seek has
  // to hit this value exactly.
  const std::int64_t expected = static_cast<std::int64_t>(x - bar.Margin) * bar.Max / track;
  EXPECT_TRUE(PumpUntil([&] { return Helper().GetPosition() == expected; })) << Helper().GetPosition();
  // The pixel x was itself rounded down from three quarters of the track, so the target may miss
  // 15000000 by up to the worth of one pixel, plus one for the division.
  EXPECT_NEAR(static_cast<double>(expected), 15000000.0, 20000000.0 / track + 1);

  // A press at the current place changes nothing.
  int changes = 0;
  // Takes the place of the handler the bar had, so this comes after the check of the real seek.
  // The first press, 40 pixels further left, counts as a change; the second at the same place does
  // not.
  bar.OnChange = [&](classlib::TObject*) { ++changes; };
  for (int i = 0; i < 2; ++i) {
    SendMessageA(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x - 40, 10));
    SendMessageA(bar.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x - 40, 10));
  }
  EXPECT_EQ(changes, 1);
}

TEST_F(MainWindow, OnADVDTheMouseHighlightsMenuButtonsAndPressesThemOnlyInAMenu) {
  const ComPtr<TDvdStandIn> navigator = dshowbase::Adopt(new TDvdStandIn);
  // The factory holds the local navigator by reference, so it has to be taken back before the test
  // ends. The caller gets a reference of its own to release, which leaves the test's own pointer
  // valid.
  TDirectShowHelper::DvdBuilderFactory = [&](IDvdGraphBuilder** builder) {
    *builder = navigator.Get();
    (*builder)->AddRef();
    return S_OK;
  };
  // Set before the graph is built, so that BuildGraph takes the DVD way and asks the factory for
  // its builder.
  Helper().IsDVD = true;
  Helper().BuildGraph();
  // One point in two systems: the navigator is expected to get the panel's client coordinates, the
  // injected mouse needs those of the screen.
  const POINT inPanel{200, 150};
  const classlib::TPoint at = Main->VideoPanelCtl.ClientToScreen({inPanel.x, inPanel.y});
  const auto samePoint = [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; };
  const auto click = [](classlib::TPoint p) {
    MouseAt(p.X, p.Y);
    MouseAt(p.X, p.Y, MOUSEEVENTF_LEFTDOWN);
    MouseAt(p.X, p.Y, MOUSEEVENTF_LEFTUP);
  };

  Host.SetPref("Mouse.Left", "2"); // mute
  navigator->Domain = DVD_DOMAIN_VideoManagerMenu;
  // The pointer first goes to another place, so that the next step is a real movement even if it
  // already stood at the target.
  MouseAt(at.X - 20, at.Y - 20);
  MouseAt(at.X, at.Y);
  EXPECT_TRUE(PumpUntil([&] { return samePoint(navigator->SelectedAt, inPanel); }))
      << navigator->SelectedAt.x << "," << navigator->SelectedAt.y;
  click(at);
  EXPECT_TRUE(PumpUntil([&] { return samePoint(navigator->ActivatedAt, inPanel); }))
      << navigator->ActivatedAt.x << "," << navigator->ActivatedAt.y;
  Pump();
  EXPECT_TRUE(TakeCommands().empty()) << "a menu takes the click";

  // In a title the picture is no menu: the click does what it does on a film
  // (away from the first, so that it is no double click).
  navigator->Domain = DVD_DOMAIN_Title;
  // Forgets the menu's calls, so that the count of "ActivateAtPosition" below covers only the
  // click in the title.
  navigator->Calls.clear();
  click({at.X + 100, at.Y + 60});
  EXPECT_TRUE(PumpUntil([&] { return !Host.Commands.empty(); }));
  EXPECT_EQ(TakeCommands(), std::vector<std::int32_t>{cmd::Mute});
  EXPECT_EQ(std::count(navigator->Calls.begin(), navigator->Calls.end(), "ActivateAtPosition"), 0);
  // The graph is cleared while the helper still counts as a DVD and the navigator still exists;
  // the flag and the factory go back afterwards, since later tests would find a static factory
  // still set.
  Helper().ClearGraph();
  Helper().IsDVD = false;
  TDirectShowHelper::DvdBuilderFactory = nullptr;
}

TEST_F(MainWindow, ButtonsFrameAndCaptionAreDrawnFromTheSkin) {
  HANDLE skin = LoadImageA(nullptr, Fixture("skin.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  ASSERT_NE(skin, nullptr);
  Main->SkinImage.SetSize(800, 130);
  HDC dc = CreateCompatibleDC(nullptr);
  // The old bitmap is selected back before the deletions, because GDI does not delete a bitmap
  // that is still selected into a device context.
  HGDIOBJ old = SelectObject(dc, skin);
  BitBlt(Main->SkinImage.DC(), 0, 0, 800, 130, dc, 0, 0, SRCCOPY);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(skin);
  // Called only when the pixels are in SkinImage, as this is what makes the window take its parts
  // from the picture.
  Main->SkinLoaded();

  // The mute button's cell by its state: one colour per row.
  THoverButton& button = *Main->Buttons[TfrMain::btMute];
  // What the screen shows may lag behind the paint.
  const auto showsRow = [&](int r) {
    // Repaints and waits for the cell's colour at (10, 10) in the button. The colour names the
    // row: row 4 is RGB(20 + 160, 200 - 120, 100) = (180, 80, 100).
    button.Repaint();
    const classlib::TPoint centre = button.ClientToScreen({10, 10});
    return PumpUntil([&] { return ScreenPixel(centre.X, centre.Y) == RGB(20 + 40 * r, 200 - 30 * r, 100); });
  };
  EXPECT_TRUE(showsRow(0));
  // The hover stays on for the rest of the sequence: row 4 is a button down under the mouse, row 5
  // one that is down but inactive, and row 2 one that is inactive and up.
  button.SetHover(true);
  EXPECT_TRUE(showsRow(1));
  button.SetDown(true);
  EXPECT_TRUE(showsRow(4));
  button.SetActive(false);
  EXPECT_TRUE(showsRow(5));
  button.SetDown(false);
  EXPECT_TRUE(showsRow(2));
  SendMessageA(button.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(button.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  MSG msg;
  // Sent messages are handled before SendMessage returns, so a command posted by the press would
  // already be in the queue here.
  EXPECT_FALSE(PeekMessageA(&msg, Main->Handle(), WM_PLAYERCOMMAND, WM_PLAYERCOMMAND, PM_REMOVE)) << "unusable";

  // The frame is the grey picture tinted red (the skin's active colour).
  Main->Repaint();
  const RECT window = WindowRect();
  EXPECT_TRUE(PumpUntil([&] {
    const COLORREF edge = ScreenPixel(window.left + 1, window.top + 100);
    return GetRValue(edge) > 0 && GetGValue(edge) == 0 && GetBValue(edge) == 0;
  })) << std::hex << ScreenPixel(window.left + 1, window.top + 100);
  // Its edges size the window; the dragged side gives way to the minimum.
  EXPECT_EQ(SendMessageA(Main->Handle(), WM_NCHITTEST, 0, MAKELPARAM(window.left + 3, window.top + 100)), HTLEFT);
  EXPECT_EQ(SendMessageA(Main->Handle(), WM_NCHITTEST, 0, MAKELPARAM(window.left + 10, window.top + 3)), HTTOPLEFT);
  EXPECT_EQ(SendMessageA(Main->Handle(), WM_NCHITTEST, 0, MAKELPARAM(window.left + 20, window.top + 20)), HTCLIENT);
  RECT sizing{300, 100, 400, 500};
  SendMessageA(Main->Handle(), WM_SIZING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&sizing));
  // The asked width of 100 is below the 380-pixel minimum. The left side is being dragged, so the
  // right one stays at 400 and the left moves to 400 - 380 = 20.
  EXPECT_TRUE(SameRect(sizing, RECT{20, 100, 400, 500}));

  // The caption bar lies on the frame's strip.
  EXPECT_TRUE(Main->CaptionBar.HasBitmaps);
  EXPECT_EQ(Main->CaptionBar.ActiveBitmap.Width(), 14);
}

TEST_F(MainWindow, CaptionDoubleClickPostsFullScreenOnceAtTheMouseUp) {
  HWND caption = Main->CaptionBar.Handle();
  TakeCommands();
  // Windows reports a double click as down, up, double click, up, and the messages are sent in
  // that order. Neither the first click nor the double click itself may post a command; only the
  // last up does, and once.
  SendMessageA(caption, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 8));
  SendMessageA(caption, WM_LBUTTONUP, 0, MAKELPARAM(100, 8));
  SendMessageA(caption, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 8));
  EXPECT_TRUE(TakeCommands().empty()) << "not at the double click";
  SendMessageA(caption, WM_LBUTTONUP, 0, MAKELPARAM(100, 8));
  EXPECT_EQ(TakeCommands(), std::vector<std::int32_t>{cmd::WindowFullScreen});
}

TEST_F(MainWindow, WheelPostsVolumeOrSetsTheFastPlayRate) {
  const HWND main = Main->Handle();
  TakeCommands();
  SendMessageA(main, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  // The cast keeps the low 16 bits of -120, the form in which the high word of wParam carries a
  // negative turn.
  SendMessageA(main, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(TakeCommands(), (std::vector<std::int32_t>{cmd::VolumeUp, cmd::VolumeDown}));

  OpenPaused();
  Host.SetPref("Mouse.Wheel", "6");
  Host.SetPref("Video.SpeedPlayRate", "20");
  SendMessageA(main, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  // With "Mouse.Wheel" at 6 a notch changes the rate preference and switches the fast play instead
  // of posting a volume command: up takes 20 to 10, the next one down takes 10 to 9. This needs an
  // open file, hence OpenPaused before.
  EXPECT_EQ(PrefsOrNone().ReadInteger("Video.SpeedPlayRate"), 10);
  EXPECT_EQ(Main->PlayState, 3) << "fast play switched on";
  SendMessageA(main, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(PrefsOrNone().ReadInteger("Video.SpeedPlayRate"), 9);
  EXPECT_EQ(Main->PlayState, 1) << "and off";
}

// A volume step is 5: 50 becomes 55 on both bars, while 2 - 5 stops at 0 instead of going below.
// The advanced playlist must exist first, so the test opens it and toggles it away again at the
// end.
TEST_F(MainWindow, VolumeCommandsMoveTheAdvancedPlaylistsBarToo) {
  Main->ToggleAdvPlayList();
  ASSERT_TRUE(Main->AdvPList);
  Main->SetVolumePosition(50);
  Host.core.ExecCommand(cmd::VolumeUp);
  EXPECT_EQ(Main->VolumePosition(), 55);
  EXPECT_EQ(Main->AdvPList->tbVol.Position(), 55);
  Main->SetVolumePosition(2);
  Host.core.ExecCommand(cmd::VolumeDown);
  EXPECT_EQ(Main->AdvPList->tbVol.Position(), 0);
  Main->ToggleAdvPlayList();
}

TEST_F(MainWindow, TheMissingDecoderReportShowsOverTheWindowAndIsMadeOnce) {
  Host.SetPref("Core.CodecHelpAddress", "http://help.example/codecs.php");
  const TPlayerServices services = Host.core.PlayerServices();
  ASSERT_TRUE(services.ShowCodecLink);
  // Notes the shown report's link and owner, then closes it.
  std::vector<std::string> links;
  bool ownerDisabled = false;
  // ShowCodecLink returns only once the report is closed, so the report has to be looked at and
  // closed from a timer, whose messages are still handled while the modal window is up.
  classlib::TTimer closer;
  closer.SetInterval(50);
  closer.SetOnTimer([&](classlib::TObject*) {
    HWND report = nullptr;
    // Goes through the top-level windows of this thread. The callback captures nothing, as a
    // Windows callback must, and passes its find back through the LPARAM; returning TRUE keeps the
    // search going.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND wnd, LPARAM found) -> BOOL {
          char name[16] = {};
          GetClassNameA(wnd, name, sizeof name);
          if (std::string(name) == "TfrCodecs" && IsWindowVisible(wnd)) *reinterpret_cast<HWND*>(found) = wnd;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&report));
    if (!report) return;
    char link[256] = {};
    GetWindowTextA(GetDlgItem(report, 100), link, sizeof link);
    links.push_back(link);
    // What modal means here: the report is owned by the main window, and the main window takes no
    // input while the report shows.
    ownerDisabled = GetWindow(report, GW_OWNER) == Main->Handle() && !IsWindowEnabled(Main->Handle());
    // Posted, not sent, so that the report closes after this timer handler has returned.
    PostMessageA(report, WM_CLOSE, 0, 0);
  });
  services.ShowCodecLink("vidc=XVID");
  // Kept only to compare addresses: the second report must come from the same object, shown again.
  TfrCodecs* made = Host.core.Codecs.get();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(ownerDisabled) << "modal over the main window";
  services.ShowCodecLink("audc=0055");
  closer.SetEnabled(false);
  EXPECT_EQ(Host.core.Codecs.get(), made) << "made once";
  // The address of the preference, a question mark and the text passed to ShowCodecLink make the
  // link.
  EXPECT_EQ(links, (std::vector<std::string>{"http://help.example/codecs.php?vidc=XVID",
                                             "http://help.example/codecs.php?audc=0055"}));
  EXPECT_TRUE(IsWindowEnabled(Main->Handle()));
}

// The boss key hides the shown missing-decoder report with the window and
// brings both back.
TEST_F(MainWindow, TheBossKeyHidesTheMissingDecoderReportToo) {
  // The window works on the core's own boss key state, so the command and the window agree on what
  // is hidden. The pointer is taken back at the end of the test.
  Main->BossKeyState = &Host.core.Exec.BossKeyState;
  const TPlayerServices services = Host.core.PlayerServices();
  bool hidden = false, back = false;
  classlib::TTimer boss;
  boss.SetInterval(50);
  boss.SetOnTimer([&](classlib::TObject*) {
    HWND report = frCodecs ? frCodecs->Handle() : nullptr;
    if (!report || !IsWindowVisible(report)) return;
    // Stopped before the first command: another tick during the steps below would press the boss
    // key once more and mix up hiding and bringing back.
    boss.SetEnabled(false);
    Host.core.ExecCommand(cmd::BossKey);
    hidden = !IsWindowVisible(report) && !IsWindowVisible(Main->Handle());
    Host.core.ExecCommand(cmd::BossKey);
    back = IsWindowVisible(report) && IsWindowVisible(Main->Handle());
    PostMessageA(report, WM_CLOSE, 0, 0);
  });
  services.ShowCodecLink("vidc=XVID");
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(back);
  EXPECT_EQ(frCodecs, nullptr) << "only while shown";
  Main->BossKeyState = nullptr;
}

// A subtitle stream's new position moves its panel at once, without a resize.
TEST_F(MainWindow, SubtitlePanelsFollowTheirPositions) {
  // The fixture makes no subtitles model, so the test builds one on the core's model manager and
  // drops it again before the fixture takes the rest apart.
  Host.core.SubtitlesModel = std::make_unique<TSubtitlesModel>(ProgramSubtitleEnvironment(*Host.core.ModelManager));
  Host.core.SubtitlesModel->Slot0->LoadFromFile(Fixture("film.srt"));
  const TOSDPanel& panel = Main->SubtitlePanel1;
  const classlib::TWinControl& video = Main->VideoPanelCtl;
  Host.core.ModelManager->SetInt("App.Subs.VPos0", 50);
  EXPECT_EQ(panel.Top() + panel.Height(), video.Top() + video.Height() / 2) << "its bottom edge at the middle";
  Host.core.ExecCommand(cmd::SubtitlesUp);
  EXPECT_EQ(Host.core.ModelManager->GetInt("App.Subs.VPos0"), 51);
  // The position counts in percent from the bottom, so 51 lies 49 % below the top. In a 360-pixel
  // area the top edge is at 49 * 360 / 100 = 176, rounded down, while at position 50 it was the
  // bottom edge that stood at 180.
  EXPECT_EQ(panel.Top(), video.Top() + 49 * video.Height() / 100) << "above the middle it hangs from its top edge";
  Host.core.SubtitlesModel.reset();
}

TEST_F(MainWindow, DroppedFilesTheLastNameDecides) {
  std::vector<std::string> subtitles;
  // Notes the names instead of loading them, which shows whether a drop was taken as subtitles or
  // as files for the list.
  Main->LoadSubtitleFile = [&](const std::string& name) { subtitles.push_back(name); };
  TPlayList& list = *Host.core.PlayList;
  const std::string video = Fixture("pattern.avi"), subtitle = Fixture("film.srt");

  SendMessageA(Main->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({video, subtitle})), 0);
  EXPECT_EQ(subtitles, std::vector<std::string>{subtitle});
  // The one entry is the fixture's own pattern.avi; the video dropped along with the subtitle file
  // was not added.
  EXPECT_EQ(list.Count(), 1) << "only the subtitle file counts";
  EXPECT_EQ(Main->GetCurrentFileName(), "");

  // The other way round both go to the list, which is replaced and plays.
  SendMessageA(Main->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({subtitle, video})), 0);
  // Still the one from the first drop: with a video as the last name, the subtitle file goes to
  // the list like any other file and comes first there, in the order of the drop.
  EXPECT_EQ(subtitles.size(), 1u);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Find("film.srt"), 0);
  EXPECT_EQ(list.Find("pattern.avi"), 1);
  EXPECT_EQ(list.GetCurrentIndex(), 0);
}

TEST_F(MainWindow, ADroppedSubtitleFileGoesIntoTheFirstStreamWithTheWindowMadeHidden) {
  Host.core.SubtitlesModel = std::make_unique<TSubtitlesModel>(ProgramSubtitleEnvironment(*Host.core.ModelManager));
  Main->LoadSubtitleFile = [this](const std::string& name) { Host.core.LoadDroppedSubtitles(name); };
  // The window must not exist yet, or the check that the drop makes it would prove nothing.
  ASSERT_EQ(frSubtitles, nullptr);
  SendMessageA(Main->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({Fixture("film.srt")})), 0);
  EXPECT_EQ(Host.core.SubtitlesModel->Slot0->FileName, "film.srt");
  EXPECT_FALSE(Host.core.SubtitlesModel->Slot1->IsLoaded());
  ASSERT_NE(frSubtitles, nullptr);
  EXPECT_FALSE(frSubtitles->Visible());
  EXPECT_EQ(frSubtitles->gbSubs[0].Caption(), "       1: film.srt") << "the window hears of the load";
  EXPECT_EQ(Host.core.PlayList->Count(), 1);

  TfrSubtitles* made = frSubtitles;
  SendMessageA(Main->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({Fixture("film.srt")})), 0);
  EXPECT_EQ(frSubtitles, made) << "made once";
  // Release does not destroy the window at once, so messages are pumped until the global pointer
  // is null. Only then does the model go, so the window never outlives the model it shows.
  frSubtitles->Release();
  EXPECT_TRUE(PumpUntil([] { return frSubtitles == nullptr; }));
  Host.core.SubtitlesModel.reset();
}

TEST_F(MainWindow, UpAndDownInTheFocusedPlayGridMoveItsSelectionInsteadOfTheirCommands) {
  // Both keys get commands on purpose; only then can the test tell whether the focused grid or the
  // command takes a press.
  CommandCenter->SetCommand(cmd::VolumeUp, "Up", "");
  CommandCenter->SetCommand(cmd::VolumeDown, "Down", "");
  TPlayList& list = *Host.core.PlayList;
  list.AddFile(Fixture("film.srt"));
  list.AddFile(Fixture("skin.bmp"));
  Main->ShowPlayList(true);
  TPlayGrid& grid = Main->PlaylistGrid;
  // Shows the grid the two entries just added, which make three with the fixture's file, and the
  // cursor starts from the first. No file is played, so it does not matter that two are not
  // videos.
  grid.Refresh();
  grid.Model.CursorEntry = 0;
  const auto selected = [&] {
    std::vector<int> rows;
    for (int i = 0; i < list.Count(); ++i)
      if (list.Entry(i)->Selected) rows.push_back(i);
    return rows;
  };
  SetFocus(grid.Handle());
  ASSERT_TRUE(grid.Focused());
  TakeCommands();
  // Real key presses; the third Down finds the last entry and stays.
  for (auto [key, cursor] : {std::pair{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_DOWN, 2}, {VK_UP, 1}}) {
    Keys({{key, false}, {key, true}});
    // Cursor and selection must move together: exactly one row selected, and that row the
    // cursor's.
    EXPECT_TRUE(PumpUntil([&] { return grid.Model.CursorEntry == cursor && selected() == std::vector<int>{cursor}; }))
        << "cursor " << grid.Model.CursorEntry << ", expected " << cursor;
  }
  // A command posted late would be missed without this wait, and the check for none would pass too
  // early.
  Pump();
  EXPECT_TRUE(TakeCommands().empty());

  SetFocus(Main->Handle());
  Keys({{VK_DOWN, false}, {VK_DOWN, true}});
  EXPECT_TRUE(PumpUntil([&] { return !Host.Commands.empty(); }));
  EXPECT_EQ(TakeCommands(), std::vector<std::int32_t>{cmd::VolumeDown}) << "elsewhere the key's command";
  EXPECT_EQ(grid.Model.CursorEntry, 1);
}

TEST_F(MainWindow, PlaylistPageOKAndASkinGiveThePlayGridItsLook) {
  TPlayGrid& grid = Main->PlaylistGrid;
  TCPPlayList page;
  page.LoadPrefs();
  page.rgColor.SetItemIndex(0);
  page.cbBackgroundColor.SetSelected(classlib::clNavy);
  page.cbSelectionColor.SetSelected(classlib::clMaroon);
  // The opposite of the grid's present settings, so the checks below cannot pass on values it
  // already had.
  page.cbNumbers.SetChecked(!grid.ShowNumbers);
  page.cbDuration.SetChecked(!grid.ShowDuration);
  // Read before SavePrefs, because saving changes the grid itself and the comparison would then be
  // with the new state.
  const bool numbers = !grid.ShowNumbers, duration = !grid.ShowDuration;
  page.SavePrefs();
  EXPECT_EQ(grid.Color(), classlib::clNavy);
  EXPECT_EQ(grid.SelectionColor, classlib::clMaroon);
  EXPECT_EQ(grid.ShowNumbers, numbers);
  EXPECT_EQ(grid.ShowDuration, duration);

  // A skin load re-reads the colour preferences: the skin's own colours
  // with "PlayList.UseSkinColor", the chosen ones without.
  const std::string builtIn = " <XP.Blue> ";
  Host.SetPref("PlayList.UseSkinColor", "1");
  Main->LoadSkin(builtIn);
  // The expected colours are read from the loaded skin at fixed places, so the test names no
  // colour of its own.
  EXPECT_EQ(grid.Color(), Main->SkinPixel(773, 109));
  EXPECT_EQ(grid.TextColor, Main->SkinPixel(771, 104));
  EXPECT_EQ(grid.SelectionColor, Main->SkinPixel(773, 107));
  Host.SetPref("PlayList.UseSkinColor", "0");
  Main->LoadSkin(builtIn);
  EXPECT_EQ(grid.Color(), classlib::clNavy);
  EXPECT_EQ(grid.SelectionColor, classlib::clMaroon);
}

// After an unload the first press of the play key posts its command three times; the second press
// posts it once, so the effect is used up by one key press. The keys are sent straight to the
// window, without real input.
TEST_F(MainWindow, PlayKeyAfterAnUnloadCountsThreeTimes) {
  CommandCenter->SetCommand(cmd::PlayStop, "Space", "");
  Main->UnloadFile();
  TakeCommands();
  SendMessageA(Main->Handle(), WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(TakeCommands(), (std::vector<std::int32_t>{cmd::PlayStop, cmd::PlayStop, cmd::PlayStop}));
  SendMessageA(Main->Handle(), WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(TakeCommands(), std::vector<std::int32_t>{cmd::PlayStop});
}

TEST_F(MainWindow, AltTabIsSwallowedOnlyInFullScreen) {
  // Alt+Tab reaching the window would post 403.
  CommandCenter->SetCommand(cmd::Mute, "Alt+Tab", "");
  // Looks through the noted commands without taking them, so that PumpUntil can ask again and
  // again.
  const auto muted = [this] {
    const std::vector<std::int32_t>& c = Host.Commands;
    return std::find(c.begin(), c.end(), cmd::Mute) != c.end();
  };
  Main->EnterFullScreen();
  TakeCommands();
  Keys({{VK_MENU, false}, {VK_TAB, false}});
  // Only the two presses have been sent so far. The flag must be up while Alt is held and fall
  // when it is released, which shows that the hook lets the release through although Tab was
  // swallowed.
  EXPECT_TRUE(PumpUntil([] { return TopmostSuspended; }));
  Keys({{VK_TAB, true}, {VK_MENU, true}});
  EXPECT_TRUE(PumpUntil([] { return !TopmostSuspended; })) << "Alt's release goes through";
  EXPECT_FALSE(muted());
  Main->LeaveFullScreen();
  // The same keys outside full screen: the assigned command arrives and the flag stays down.
  Keys({{VK_MENU, false}, {VK_TAB, false}, {VK_TAB, true}, {VK_MENU, true}});
  EXPECT_TRUE(PumpUntil(muted));
  EXPECT_FALSE(TopmostSuspended);
}

TEST_F(MainWindow, DraggingTheCaptionMovesTheWindowAndSnapsToTheEdge) {
  const RECT start = WindowRect();
  const classlib::TPoint grip = Main->CaptionBar.ClientToScreen({150, 10});
  MouseAt(grip.X, grip.Y);
  MouseAt(grip.X, grip.Y, MOUSEEVENTF_LEFTDOWN);
  // Lets the caption take the press before the pointer moves on.
  Pump();
  MouseAt(grip.X + 40, grip.Y + 30);
  EXPECT_TRUE(PumpUntil([&] { return WindowRect().left == start.left + 40; })) << WindowRect().left;
  EXPECT_EQ(WindowRect().top, start.top + 30);
  // Within 1280 div 85 = 15 pixels of the work area's left edge it snaps.
  MouseAt(grip.X - start.left + 8, grip.Y + 30);
  // The pointer stands where the window's left edge would be at 8. That is within the 15 pixels,
  // so the window goes to 0 instead.
  EXPECT_TRUE(PumpUntil([&] { return WindowRect().left == 0; })) << WindowRect().left;
  MouseAt(grip.X - start.left + 8, grip.Y + 30, MOUSEEVENTF_LEFTUP);
  Pump();
  EXPECT_EQ(Main->DragMode, 0);
}

// A quick hand: the press and four steps in one input, all there before the
// window takes the press. The window ends where the pointer does.
TEST_F(MainWindow, TheCaptionDraggedInQuickStepsEndsWhereThePointerDoes) {
  const RECT start = WindowRect();
  const classlib::TPoint grip = Main->CaptionBar.ClientToScreen({150, 10});
  MouseAt(grip.X, grip.Y);
  // Waits until the pointer has really reached the grip, so that the press in the batch below
  // starts from a known place.
  ASSERT_TRUE(PumpUntil([&] {
    POINT p{};
    GetCursorPos(&p);
    return p.x == grip.X && p.y == grip.Y;
  }));
  std::vector<INPUT> in{wininput::ScreenMove(grip.X, grip.Y, MOUSEEVENTF_LEFTDOWN)};
  for (int i = 1; i <= 4; ++i) in.push_back(wininput::ScreenMove(grip.X + 25 * i, grip.Y + 20 * i));
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  // The last of the four steps is 25 * 4 = 100 right and 20 * 4 = 80 down. A window that took its
  // start from where the pointer already was when it handled the press would fall short of this.
  EXPECT_TRUE(PumpUntil([&] { return WindowRect().left == start.left + 100 && WindowRect().top == start.top + 80; }))
      << WindowRect().left - start.left << "," << WindowRect().top - start.top;
  MouseAt(grip.X + 100, grip.Y + 80, MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(PumpUntil([&] { return Main->DragMode == 0; }));
}

} // namespace
