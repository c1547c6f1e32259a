// Forms with aligned panels, a splitter and anchored controls in real
// windows; showing, closing and modal forms.
#include "ExtCtrls.h"
#include "Forms.h"
#include "WinTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace classlib;
using wintest::WindowRectInParent;

namespace {
// The player's classic arrangement, scaled down: caption bar, control panel
// with two rows around a seek bar, a playlist behind a splitter, and video.
class TLayoutForm : public TForm {
public:
  TPanel caption, control, standard, advanced, playList, video;
  TPaintBox seekBar, rightButton;
  TSplitter splitter;

  // Hiding a framed window costs Wine two seconds without a window manager:
  // only the test of the frame's arithmetic uses one.
  explicit TLayoutForm(TFormBorderStyle border = bsNone) {
    SetBorderStyle(border);
    // Only the position lasts: the next call replaces the 100 x 100 by a client area of 400 x 300.
    SetBounds(50, 40, 100, 100);
    SetClientSize(400, 300);
    Place(caption, this, alTop, 20);
    // The two rows inside take 29 each, which leaves 79 - 29 - 29 = 21 px for the seek bar between
    // them.
    Place(control, this, alBottom, 79);
    Place(standard, &control, alTop, 29);
    Place(advanced, &control, alBottom, 29);
    seekBar.SetParent(&control);
    seekBar.SetAlign(alClient);
    Place(playList, this, alRight, 160);
    splitter.SetParent(this);
    splitter.SetAlign(alRight);
    splitter.SetWidth(7);
    splitter.MinSize = 160;
    // While these two are hidden they take no room, and the video reaches the right edge.
    playList.Hide();
    splitter.Hide();
    Place(video, this, alClient, 0);
    // Anchored to the top-right corner, 25 px from the right edge.
    rightButton.SetParent(&standard);
    // This needs the width that aligning has already given the panel: at 400 the button spans 375
    // to 396, and the right anchor then keeps the gap of 4 px.
    rightButton.SetBounds(standard.Width() - 25, 4, 21, 21);
    rightButton.SetAnchors(akTop | akRight);
  }

private:
  // Sets only the size that the alignment leaves free, height for top and bottom, width for left
  // and right; with alClient the extent is ignored. The size is set before the alignment, so the
  // control is aligned with its final extent.
  static void Place(TWinControl& c, TWinControl* parent, TAlign align, int extent) {
    c.SetParent(parent);
    if (align == alTop || align == alBottom) c.SetHeight(extent);
    if (align == alLeft || align == alRight) c.SetWidth(extent);
    c.SetAlign(align);
  }
  // Chosen for panels, to take off the bevel as well. The cast picks the overload above; without
  // it this one would call itself without end.
  static void Place(TPanel& c, TWinControl* parent, TAlign align, int extent) {
    c.SetBevelOuter(bvNone);
    Place(static_cast<TWinControl&>(c), parent, align, extent);
  }
};

// Compares the real windows with the arithmetic of the layout for a given client size; a
// playListWidth of 0 stands for a hidden playlist and splitter. Each rectangle is relative to the
// control's own parent, so the rows of the control panel count from its top edge, not the form's.
// The ASSERTs leave only this function, and the calling test goes on.
void ExpectLayout(TLayoutForm& f, int width, int height, int playListWidth) {
  SCOPED_TRACE(testing::Message() << width << "x" << height << " playlist " << playListWidth);
  RECT client{};
  GetClientRect(f.Handle(), &client);
  ASSERT_EQ(client.right, width);
  ASSERT_EQ(client.bottom, height);
  // The 7 is the splitter's width: at 440 with a playlist of 160 the video ends at 273, the
  // splitter covers 273 to 280 and the playlist 280 to 440.
  const int videoRight = playListWidth ? width - playListWidth - 7 : width;
  EXPECT_EQ(WindowRectInParent(f.caption.Handle()), (TRect{0, 0, width, 20}));
  EXPECT_EQ(WindowRectInParent(f.control.Handle()), (TRect{0, height - 79, width, height}));
  EXPECT_EQ(WindowRectInParent(f.standard.Handle()), (TRect{0, 0, width, 29}));
  EXPECT_EQ(WindowRectInParent(f.seekBar.Handle()), (TRect{0, 29, width, 50}));
  EXPECT_EQ(WindowRectInParent(f.advanced.Handle()), (TRect{0, 50, width, 79}));
  EXPECT_EQ(WindowRectInParent(f.video.Handle()), (TRect{0, 20, videoRight, height - 79}));
  EXPECT_EQ(WindowRectInParent(f.rightButton.Handle()), (TRect{width - 25, 4, width - 4, 25}));
  if (playListWidth) {
    EXPECT_EQ(WindowRectInParent(f.splitter.Handle()), (TRect{videoRight, 20, videoRight + 7, height - 79}));
    EXPECT_EQ(WindowRectInParent(f.playList.Handle()), (TRect{width - playListWidth, 20, width, height - 79}));
  }
  EXPECT_EQ(f.video.BoundsRect(), WindowRectInParent(f.video.Handle())) << "kept bounds follow the window";
}

// Sends a mouse message to a control at a screen point.
void SendMouse(TWinControl& c, UINT msg, WPARAM keys, POINT screen) {
  // The conversion is made anew for each message because the splitter moves during a drag: the
  // same screen point then has other client coordinates. The point is a copy, so the caller's
  // stays as it was.
  ScreenToClient(c.Handle(), &screen);
  SendMessageA(c.Handle(), msg, keys, MAKELPARAM(screen.x, screen.y));
}
} // namespace

TEST(Forms, CreatedHiddenAndLaidOutBeforeAndAfterResizing) {
  TLayoutForm f(bsSizeable);
  EXPECT_FALSE(f.HandleAllocated()) << "no window before it is needed";
  // The bottom edge is the client height less the control panel: 300 - 79 = 221.
  EXPECT_EQ(f.video.BoundsRect(), (TRect{0, 20, 400, 221})) << "laid out without windows";
  // The first call of Handle creates the window, and creating it must not show it.
  HWND wnd = f.Handle();
  EXPECT_FALSE(IsWindowVisible(wnd));
  EXPECT_TRUE(GetWindowLongPtrA(f.video.Handle(), GWL_STYLE) & WS_VISIBLE) << "children are shown inside the hidden form";
  EXPECT_EQ(f.ClassName(), "TLayoutForm");
  char className[64] = {};
  GetClassNameA(wnd, className, sizeof className);
  EXPECT_STREQ(className, "TLayoutForm");

  f.Show();
  EXPECT_TRUE(IsWindowVisible(wnd));
  ExpectLayout(f, 400, 300, 0);

  f.SetClientSize(500, 350);
  ExpectLayout(f, 500, 350, 0);

  // Resized from outside, as the user's drag does.
  RECT rc{};
  GetWindowRect(wnd, &rc);
  // The frame keeps its size, so the client area changes by the same amounts: 500 - 60 = 440 and
  // 350 + 40 = 390.
  SetWindowPos(wnd, nullptr, 0, 0, rc.right - rc.left - 60, rc.bottom - rc.top + 40, SWP_NOMOVE | SWP_NOZORDER);
  ExpectLayout(f, 440, 390, 0);
  EXPECT_EQ(f.ClientWidth(), 440);

  // The playlist comes in right, its splitter (moved far left first) inside it.
  f.playList.Show();
  // Both controls are aligned right, and their positions decide which one gets the outer edge.
  // From 0 the splitter counts as the left one and ends between video and playlist.
  f.splitter.SetLeft(0);
  f.splitter.Show();
  ExpectLayout(f, 440, 390, 160);

  f.control.Hide();
  // The video takes over the 79 px of the hidden panel, down to 390; its right edge stays at 440 -
  // 160 - 7 = 273.
  EXPECT_EQ(WindowRectInParent(f.video.Handle()), (TRect{0, 20, 273, 390}));
  f.control.Show();
  ExpectLayout(f, 440, 390, 160);
}

TEST(Forms, LaterChildrenLieAboveEarlierOnes) {
  TForm f;
  f.SetBorderStyle(bsNone);
  TPanel first, second, third, late;
  for (TPanel* p : {&first, &second, &third}) p->SetParent(&f);
  TPaintBox inner;
  inner.SetParent(&second);
  // A window of another kind, made after the form's own children; one of
  // ours made later still goes on top.
  HWND foreign = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, f.Handle(), nullptr, nullptr, nullptr);
  late.SetParent(&f);
  late.Handle();
  std::vector<HWND> order;
  // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the list runs from top
  // to bottom. It holds direct children only, which is why inner is looked up under its own
  // parent.
  for (HWND w = GetWindow(f.Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) order.push_back(w);
  EXPECT_EQ(order, (std::vector<HWND>{late.Handle(), third.Handle(), second.Handle(), first.Handle(), foreign}));
  EXPECT_EQ(GetWindow(second.Handle(), GW_CHILD), inner.Handle());
  // No control owns this window, so the test destroys it itself.
  DestroyWindow(foreign);
}

TEST(Forms, SplitterResizesItsNeighbourWithinLimits) {
  TLayoutForm f;
  f.playList.Show();
  f.splitter.SetLeft(0);
  f.splitter.Show();
  f.Show();
  int moved = 0;
  f.splitter.OnMoved = [&](TObject*) { ++moved; };

  RECT rc{};
  GetWindowRect(f.splitter.Handle(), &rc);
  // The drag starts 3 px inside the splitter, with the playlist 160 wide. Going 40 px left widens
  // it to 200; going 100 px right would leave 60 and 500 px left would give 660, so both limits
  // come into play.
  const POINT start{rc.left + 3, rc.top + 10};
  SendMouse(f.splitter, WM_LBUTTONDOWN, MK_LBUTTON, start);
  SendMouse(f.splitter, WM_MOUSEMOVE, MK_LBUTTON, {start.x - 40, start.y});
  ExpectLayout(f, 400, 300, 200);
  SendMouse(f.splitter, WM_MOUSEMOVE, MK_LBUTTON, {start.x + 100, start.y});
  ExpectLayout(f, 400, 300, 160); // not below the minimum
  SendMouse(f.splitter, WM_MOUSEMOVE, MK_LBUTTON, {start.x - 500, start.y});
  ExpectLayout(f, 400, 300, 400 - 7 - 160); // the video keeps the minimum
  SendMouse(f.splitter, WM_LBUTTONUP, 0, {start.x - 500, start.y});
  // The event comes once for the whole drag, not for each of the three moves.
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(f.playList.Width(), 233);
}

TEST(Forms, CloseQueryAndTheMainFormEndingTheLoop) {
  auto& f = Application.CreateForm<TForm>();
  ASSERT_EQ(Application.MainForm(), &f);
  f.SetBorderStyle(bsNone);
  int queries = 0;
  f.OnCloseQuery = [&](TObject* sender, bool& canClose) {
    EXPECT_EQ(sender, &f);
    // Refuses the first close and allows the second.
    canClose = ++queries > 1;
  };
  f.Show();
  // The message is only posted, so nothing happens until Settle lets the queue be handled.
  PostMessageA(f.Handle(), WM_CLOSE, 0, 0);
  wintest::Settle();
  EXPECT_EQ(queries, 1);
  EXPECT_TRUE(f.Visible());

  // Run ends when the main form closes; the form stays until freed.
  PostMessageA(f.Handle(), WM_CLOSE, 0, 0);
  // The second WM_CLOSE already waits in the queue when Run starts; without it the loop would have
  // nothing to end it.
  Application.Run();
  EXPECT_EQ(queries, 2);
  EXPECT_TRUE(Application.Terminated());
  Application.DestroyComponents();
  EXPECT_EQ(Application.MainForm(), nullptr);
}

TEST(Forms, ShowModalReturnsTheResultAndFreesOtherWindows) {
  TForm owner;
  owner.SetBorderStyle(bsNone);
  owner.Show();
  TForm dialog;
  dialog.SetBorderStyle(bsNone);
  dialog.SetPosition(poScreenCenter);
  // ShowModal does not return while the dialog is up, so the checks and the closing have to come
  // from a timer that fires inside its message loop.
  TTimer timer;
  timer.SetInterval(30);
  bool ownerDisabled = false;
  timer.SetOnTimer([&](TObject*) {
    ownerDisabled = !IsWindowEnabled(owner.Handle());
    dialog.SetModalResult(mrOk);
  });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
  EXPECT_FALSE(dialog.Visible());
  const TRect area = Screen.WorkAreaRect();
  // The halves are rounded down to whole pixels, hence the tolerance of 1.
  EXPECT_NEAR(dialog.Left() + dialog.Width() / 2, (area.Left + area.Right) / 2, 1);

  // Closing asks the close query; a refusal keeps the dialog up.
  int queries = 0;
  dialog.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
  timer.SetOnTimer([&](TObject*) { dialog.Close(); });
  // The first tick's Close is refused and the next one's is accepted, which makes two queries. The
  // mrOk of the first showing does not carry over.
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(queries, 2);
}

TEST(Forms, ReleaseFreesAnOwnedFormFromItsOwnHandler) {
  TComponent owner;
  auto& f = owner.InsertComponent(std::make_unique<TForm>());
  // The form is still running this handler when it asks to be freed, so Release has to put the
  // deletion off: the owner still counts one component after SendMessage and none once messages
  // have been handled.
  f.SetMessageHandler(WM_APP, [&](TMessage&) { f.Release(); });
  SendMessageA(f.Handle(), WM_APP, 0, 0);
  EXPECT_EQ(owner.ComponentCount(), 1u);
  EXPECT_TRUE(wintest::RunUntil([&] { return owner.ComponentCount() == 0; }));
}

TEST(Forms, KeyPreviewCanResizeAndMinimiseEvents) {
  auto& f = Application.CreateForm<TForm>();
  f.SetBorderStyle(bsNone);
  TPanel child;
  child.SetParent(&f);
  std::vector<std::string> keys;
  f.SetKeyPreview(true);
  // With KeyPreview the form sees a key before the focused child does, and setting the key to 0
  // keeps it from the child. So 65 is listed for both, 32 for the form alone; 66 is sent to the
  // form itself and never concerns the child.
  f.OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    keys.push_back("form " + std::to_string(key));
    if (key == VK_SPACE) key = 0;
  };
  child.OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back("child " + std::to_string(key)); };
  f.Show();
  SendMessageA(child.Handle(), WM_KEYDOWN, 'A', 0);
  SendMessageA(child.Handle(), WM_KEYDOWN, VK_SPACE, 0);
  SendMessageA(f.Handle(), WM_KEYDOWN, 'B', 0);
  EXPECT_EQ(keys, (std::vector<std::string>{"form 65", "child 65", "form 32", "form 66"}));

  // The handler may change the proposed size through its references or refuse it: 100 x 60 becomes
  // 150 x 60, while a height of 77 rejects the whole change, the new width included.
  f.OnCanResize = [](TObject*, int& width, int& height, bool& resize) {
    width = std::max(width, 150);
    resize = height != 77;
  };
  f.SetBounds(10, 10, 100, 60);
  EXPECT_EQ(WindowRectInParent(f.Handle()), Bounds(10, 10, 150, 60));
  f.SetBounds(10, 10, 200, 77);
  EXPECT_EQ(WindowRectInParent(f.Handle()), Bounds(10, 10, 150, 60)) << "refused";
  EXPECT_EQ(f.BoundsRect(), Bounds(10, 10, 150, 60));

  std::vector<std::string> events;
  Application.OnMinimize = [&](TObject*) { events.push_back("minimize"); };
  Application.OnRestore = [&](TObject*) { events.push_back("restore"); };
  Application.Minimize();
  wintest::Settle(50);
  EXPECT_EQ(f.WindowState(), wsMinimized);
  Application.Restore();
  wintest::Settle(50);
  EXPECT_EQ(f.WindowState(), wsNormal);
  EXPECT_EQ(events, (std::vector<std::string>{"minimize", "restore"}));
  EXPECT_EQ(f.BoundsRect(), Bounds(10, 10, 150, 60)) << "bounds survive minimising";
  // Application outlives this test, but the handlers refer to its local list of events, so they
  // must be taken off before it goes.
  Application.OnMinimize = Application.OnRestore = nullptr;
  Application.DestroyComponents();
}

namespace {
// A borderless form whose client area is one panel, with hints on.
struct THintedPanel {
  TForm form;
  TPanel panel;
  THintedPanel() {
    form.SetBorderStyle(bsNone);
    form.SetBounds(200, 200, 100, 80);
    form.SetShowHint(true);
    panel.SetParent(&form);
    panel.SetAlign(alClient);
  }
};
} // namespace

TEST(Forms, HintsAskTheApplicationForTheirText) {
  THintedPanel hinted;
  TForm& f = hinted.form;
  TPanel& button = hinted.panel;
  // Shortens the wait before a hint; the usual 500 is put back below, before an ASSERT can leave
  // the test.
  Application.HintPause = 10;
  std::vector<TWinControl*> asked;
  Application.OnShowHint = [&](std::string& text, bool& canShow, THintInfo& info) {
    asked.push_back(info.HintControl);
    text = "Open file (Ctrl+O)";
    canShow = true;
  };
  f.Show();
  // The form covers 200 to 300 across and 200 to 280 down, so this is the middle of the panel, 50,
  // 40 in its own coordinates. The real pointer and the posted move have to agree.
  SetCursorPos(250, 240);
  PostMessageA(button.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(50, 40));
  HWND hint = nullptr;
  const bool shown = wintest::RunUntil([&] {
    hint = FindWindowA("THintWindow", nullptr);
    return hint && IsWindowVisible(hint);
  });
  // The handler refers to the local list, so it too goes before the ASSERT.
  Application.OnShowHint = nullptr;
  Application.HintPause = 500;
  ASSERT_TRUE(shown);
  EXPECT_EQ(asked, (std::vector<TWinControl*>{&button}));
  char text[64] = {};
  GetWindowTextA(hint, text, sizeof text);
  EXPECT_STREQ(text, "Open file (Ctrl+O)");
  PostMessageA(button.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 40));
  PostMessageA(button.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
  wintest::Settle(50);
  EXPECT_FALSE(IsWindowVisible(hint)) << "a click hides the hint";
}

// A key tap the program sends itself (one that keeps the machine awake while
// a film plays) is no user's press: a pointer resting on a control still
// gets its hint.
TEST(Forms, AHintOutlastsTheProgramsOwnKeyTaps) {
  THintedPanel hinted;
  TForm& f = hinted.form;
  TPanel& button = hinted.panel;
  Application.OnShowHint = [](std::string& text, bool&, THintInfo&) { text = "Play"; };
  f.Show();
  // SendInput delivers keys to the foreground window, so the form must be in front before the tap
  // is sent.
  SetForegroundWindow(f.Handle());
  ASSERT_TRUE(wintest::RunUntil([&] { return GetForegroundWindow() == f.Handle(); })) << wintest::ForegroundOwner();
  SetCursorPos(250, 240);
  PostMessageA(button.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(50, 40));
  // Taken after the move that arms the hint and before its timer, which
  // comes only once no input waits.
  INPUT tap[2]{};
  for (INPUT& in : tap) {
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_SHIFT;
    // This mark in the extra info is what tells the program's own keys from a user's.
    in.ki.dwExtraInfo = TApplication::OwnInput;
  }
  // The first entry stays a press and the second becomes the release, so Shift is not left held
  // down.
  tap[1].ki.dwFlags = KEYEVENTF_KEYUP;
  EXPECT_TRUE(wintest::SendInputHandled({tap[0], tap[1]}, VK_SHIFT));
  EXPECT_TRUE(wintest::RunUntil([] {
    HWND hint = FindWindowA("THintWindow", nullptr);
    return hint && IsWindowVisible(hint);
  }));
  Application.OnShowHint = nullptr;
  // Takes the hint away so that it does not stay up after the test.
  Application.CancelHint();
}
