// The main window's input: keys, the mouse on the video and on the panels,
// the wheel, the extra buttons, dropped files, media keys and the window's
// messages. Almost everything becomes a command posted to the window.
#include "MainUnit.h"

#include "CmdC.h"
#include "Config.h"
#include "Commands.h"
#include "CoreServices.h"
#include "DShowHlp.h"
#include "FileModels.h"
#include "MainRules.h"
#include "MultiLog.h"
#include "PlayList.h"
#include "Player.h"

#include <shellapi.h>
#include <windowsx.h>

using namespace classlib;

// Turns raw input into window moves, picture changes and player commands. HookControlEvents ties
// the controls and window messages to the handlers. A press stores the cursor and window position
// and picks a DragMode, moves act on that mode, and a release sets it back to 0. Keys become text
// for the command table, whether they come from the window's controls or through AppMessage.
// Settings are read anew at each event, so a changed preference applies at the next one.
bool MenuShown = false;
bool TopmostSuspended = false;

namespace {
// The window whose hook runs; the hook lives as long as the window.
TfrMain* HookOwner = nullptr;

// Without a command center the command is dropped.
void Post(std::int32_t command) {
  if (CommandCenter) CommandCenter->PostCommand(command);
}

// Where the mouse was at the message being handled: a quick hand's moves
// and its press can all be waiting before the first is handled, and the
// pointer is then already at the last.
TPoint CursorPos() {
  const DWORD pos = GetMessagePos();
  // The macros keep the sign: on a monitor left of the primary one x may be -10, which a plain low
  // word would turn into 65526.
  return {GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
}

TDirectShowHelper* Helper() { return DirectShowHelper.get(); }

// The mouse at the message being handled in a window's client coordinates.
POINT CursorIn(HWND window) {
  const TPoint at = CursorPos();
  POINT p{at.X, at.Y};
  ::ScreenToClient(window, &p);
  return p;
}
} // namespace

// Called once from the constructor: the handlers of the controls and the
// window's messages.
void TfrMain::HookControlEvents() {
  auto movieDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) { pnMovieMouseDown(b, s, x, y); };
  auto movieMove = [this](TObject*, TShiftState s, int x, int y) { pnMovieMouseMove(s, x, y); };
  auto movieUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) { pnMovieMouseUp(b, s, x, y); };
  auto movieDbl = [this](TObject*) { pnMovieDblClick(); };
  // These five surfaces share the video's handlers, so a press on a subtitle or on the info panel
  // acts like one on the picture.
  for (TWinControl* c : {static_cast<TWinControl*>(&VideoPanelCtl), static_cast<TWinControl*>(&VideoPanelCtl.InnerPanel),
                         static_cast<TWinControl*>(&SubtitlePanel1), static_cast<TWinControl*>(&SubtitlePanel2),
                         static_cast<TWinControl*>(&InfoPanel)}) {
    c->OnMouseDown = movieDown;
    c->OnMouseMove = movieMove;
    c->OnDblClick = movieDbl;
    c->OnMouseUp = movieUp;
  }
  // Replaces the release handler just set for these three: there a release only ends the drag, and
  // the rest of pnMovieMouseUp is left to the video panel and its inner panel.
  for (TWinControl* c : {&SubtitlePanel1, &SubtitlePanel2, &InfoPanel})
    c->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { pnControlMouseUp(); };
  VideoPanelCtl.OnResize = [this](TObject*) { MapVideoWindow(); };
  VideoPanelCtl.InnerPanel.OnResize = [this](TObject*) { MapVideoWindow(); };

  auto controlDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) { pnControlMouseDown(b, s, x, y); };
  auto controlUp = [this](TObject*, TMouseButton b, TShiftState, int, int) {
    pnControlMouseUp();
    if (b == mbRight) ShowPopupMenu();
  };
  // The bare window and the bars start a drag of their own but share the video's move handler,
  // which carries it out. A right release here opens the menu whatever Mouse.Right says.
  for (TWinControl* c : {static_cast<TWinControl*>(this), static_cast<TWinControl*>(&pnControl),
                         static_cast<TWinControl*>(&pnStandard), static_cast<TWinControl*>(&pnAdvanced),
                         static_cast<TWinControl*>(&CaptionBar), static_cast<TWinControl*>(&PosBar)}) {
    c->OnMouseDown = controlDown;
    c->OnMouseMove = movieMove;
    c->OnMouseUp = controlUp;
  }
  PosBar.OnDblClick = [this](TObject*) { PosBarDblClick(); };
  OnCanResize = [this](TObject*, int& w, int& h, bool&) { FormCanResize(w, h); };

  SetMessageHandler(WM_MOUSEWHEEL, &TfrMain::WMMouseWheel);
  SetMessageHandler(WM_DROPFILES, [this](TMessage& m) {
    DropFiles(reinterpret_cast<HANDLE>(m.WParam));
    DefaultHandler(m);
  });
  SetMessageHandler(WM_APPCOMMAND, &TfrMain::WMAppCommand);
  SetMessageHandler(WM_SYSCOMMAND, [this](TMessage& m) {
    // Windows uses the low four bits of the command for itself, so they are masked off before
    // comparing: 0xF142 becomes 0xF140, SC_SCREENSAVE.
    const WPARAM command = m.WParam & 0xFFF0;
    if (ScreenSaverBlocked && (command == SC_SCREENSAVE || command == SC_MONITORPOWER)) {
      // Returning without DefaultHandler is what keeps the screen saver or the monitor's power
      // saving from starting.
      m.Result = 0;
      return;
    }
    DefaultHandler(m);
  });
  SetMessageHandler(WM_QUERYENDSESSION, &TfrMain::WMQueryEndSession);
  SetMessageHandler(WM_NCHITTEST, [this](TMessage& m) {
    if (BrandBorder) m.Result = BrandBorder->HitTest(m.LParam);
    else DefaultHandler(m);
  });
  SetMessageHandler(WM_NCACTIVATE, &TfrMain::WMNCActivate);
  // Reports the background as erased without painting it, which avoids flicker before the real
  // drawing.
  SetMessageHandler(WM_ERASEBKGND, [](TMessage& m) { m.Result = 1; });
  SetMessageHandler(WM_MOVE, [this](TMessage& m) {
    RepaintVideo();
    DefaultHandler(m);
  });
  SetMessageHandler(WM_SIZING, &TfrMain::WMSizing);

  // Set before the hook is installed, because the static callback has no other way to reach the
  // window.
  HookOwner = this;
  // Thread 0 makes it see the keys of the whole desktop. The callback runs on this thread, through
  // its message loop, so slow work in it delays typing everywhere.
  keyboardHook_ = SetWindowsHookExA(WH_KEYBOARD_LL, &TfrMain::LowLevelKeyboardProc, GetModuleHandleA(nullptr), 0);
}

// ---- keys

void TfrMain::FormKeyDown(WORD key, TShiftState shift) {
  TDirectShowHelper* helper = Helper();
  if ((shift & ssCtrl) && (shift & ssShift)) {
    // Undo of the last jump.
    if (key == 'Z' && JumpUndoPosition != 0 && helper && helper->GetDuration() != 0 && helper->GetPosition() > 0) {
      helper->SeekTo(NearestKeyFrame(JumpUndoPosition));
      // Zero means nothing to undo, so a second press has no effect.
      JumpUndoPosition = 0;
    }
    return;
  }
  const std::string keyText = TCommandCenter::KeyToText(key, shift & (ssShift | ssAlt | ssCtrl));
  if (AfterUnloadKeys) {
    // The first keys after an unload: play and pause keys count three times.
    if (CommandCenter) {
      const std::int32_t command = CommandCenter->FindCommand(keyText, "");
      // Two runs here and the ordinary one further down make the three.
      if (command == cmd::PlayStop || command == cmd::Play || command == cmd::Stop)
        for (int i = 0; i < 2; ++i) CommandCenter->ExecuteKey(keyText);
    }
    // Cleared by whatever key gets this far, not just by play or stop, so the extra runs can
    // happen only once after an unload.
    AfterUnloadKeys = false;
  }
  const bool plain = (shift & (ssShift | ssCtrl | ssAlt)) == 0;
  // Up and Down in the focused play grid move its selection, not a command.
  if (plain && (key == VK_UP || key == VK_DOWN) && PlaylistGrid.Focused()) {
    if (key == VK_UP) PlaylistGrid.SelectPrevious();
    else PlaylistGrid.SelectNext();
    return;
  }
  if (CommandCenter) CommandCenter->ExecuteKey(keyText);

  const TPlayList* list = PlayerHost ? PlayerHost->GetPlayList() : nullptr;
  const TPlayEntry* entry = list && list->Count() > 0 ? list->CurrentEntry() : nullptr;
  if (!entry || entry->BookmarkCount() == 0 || !helper) return;
  // Marks count from 0: keys 1 to 9 give 0 to 8, key 0 gives 9, and Ctrl+Alt with 1 to 9 gives 10
  // to 18. So Ctrl+Alt+3 seeks to mark 12.
  int mark = -1;
  if (plain && key >= '1' && key <= '9' && SeekBar.Enabled()) mark = key - '1';
  else if (plain && key == '0') mark = 9;
  else if ((shift & (ssShift | ssCtrl | ssAlt)) == (ssCtrl | ssAlt) && key >= '1' && key <= '9' && SeekBar.Enabled())
    mark = key - '1' + 10;
  if (mark >= 0) helper->SeekTo(SeekBar.GetMark(mark));
}

// Returning 1 swallows the key for the whole system; other events are passed on with
// CallNextHookEx. The settings dialog is asked first, whether or not the player is in full screen.
LRESULT CALLBACK TfrMain::LowLevelKeyboardProc(int code, WPARAM message, LPARAM data) {
  TfrMain* main = HookOwner;
  if (code == HC_ACTION && ConfigDialogTakesKey(message, reinterpret_cast<const KBDLLHOOKSTRUCT*>(data)->vkCode)) return 1;
  // Alt+Tab is intercepted only in full screen and only while the window is to stay on top;
  // otherwise it passes through.
  if (code == HC_ACTION && main && main->Buttons[btFullScreen]->Down &&
      (PrefsOrNone().ReadBool("Video.StayOnTopInFullScreenMode") || main->Buttons[btStayOnTop]->Down)) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    const bool keyMessage = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
    // Alt held: the event's flag, or a system key event (Tab comes as one
    // only with Alt) for injected input that lacks the flag.
    const bool alt = (key->flags & LLKHF_ALTDOWN) || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
    if (keyMessage && key->vkCode == VK_TAB && alt) {
      // Presses and releases of Tab both end here, and the flag stays set until another key event
      // comes, such as the release of Alt.
      TopmostSuspended = true;
      return 1;
    }
  }
  TopmostSuspended = false;
  return CallNextHookEx(main ? main->keyboardHook_ : nullptr, code, message, data);
}

// ---- mouse

void TfrMain::pnMovieMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  const TXMLPrefs prefs = PrefsOrNone();
  ResetCursorTimeout();
  DragStartCursor = LastCursor = CursorPos();
  DragStartWindow = {Left(), Top()};
  switch (button) {
  case mbLeft: {
    MenuShown = false;
    // In a DVD menu the click belongs to the menu, so neither a command nor a drag starts.
    if (TDirectShowHelper* helper = Helper(); helper && helper->IsInDVDMenu()) {
      helper->DVDActivateAtPosition(CursorIn(VideoPanelCtl.Handle()));
      return;
    }
    // A modifier goes before the Mouse.Left setting, so Shift drags the window even where a plain
    // click is bound to a command. Without a command the plain click drags as well.
    if (shift & ssShift) DragMode = 1;
    else if (shift & ssCtrl) DragMode = 2;
    else if (shift & ssAlt) DragMode = 3;
    else if (const TLeftAction a = MouseLeftAction(prefs.ReadInteger("Mouse.Left"), IsFullScreen(), pnControl.Visible());
             a.Command)
      Post(a.Command);
    else
      DragMode = 1;
    break;
  }
  case mbRight:
    // Setting 1, the popup menu, is missing here because pnMovieMouseUp opens it on release.
    if (prefs.ReadInteger("Mouse.Right") == 0) Post(cmd::ControlPanel);
    else if (prefs.ReadInteger("Mouse.Right") == 2) Post(cmd::Playlist);
    break;
  case mbMiddle: {
    const int middle = prefs.ReadInteger("Mouse.Middle");
    // Setting 3 makes the button step through the wheel modes and show the new one on screen;
    // other settings look up a command, and 0 means none.
    if (middle != 3) {
      if (const std::int32_t command = MouseMiddleCommand(middle)) Post(command);
      break;
    }
    const int mode = NextWheelMode(prefs.ReadInteger("Mouse.Wheel"));
    prefs.WriteInteger("Mouse.Wheel", mode);
    if (Core)
      Core->ShowOSDText(LangText("Config.Mouse.Wheel") + ": " + LangText("Config.Mouse.Wheel." + std::to_string(mode)));
    break;
  }
  }
}

// Modifiers and the Mouse.Left setting are ignored here: a left press on the bars just starts
// moving the window.
void TfrMain::pnControlMouseDown(TMouseButton button, TShiftState, int, int) {
  ResetCursorTimeout();
  DragStartCursor = LastCursor = CursorPos();
  DragStartWindow = {Left(), Top()};
  if (button == mbLeft) DragMode = 1;
}

void TfrMain::pnControlMouseUp() { DragMode = 0; }

// Windows reports a double-click on the second press, so only a flag is set; the command follows
// in pnMovieMouseUp when the button is released.
void TfrMain::pnMovieDblClick() { DoubleClicked = true; }

void TfrMain::pnMovieMouseUp(TMouseButton button, TShiftState, int, int) {
  // The release after a double-click runs only that command, so it cannot also open the menu.
  if (DoubleClicked) {
    ResetCursorTimeout();
    DoubleClicked = false;
    if (const std::int32_t command = MouseLeftDblCommand(PrefsOrNone().ReadInteger("Mouse.LeftDbl"))) Post(command);
  } else if (button == mbRight && PrefsOrNone().ReadInteger("Mouse.Right") == 1) {
    MenuShown = false;
    ShowPopupMenu();
  }
  DragMode = 0;
}

void TfrMain::pnMovieMouseMove(TShiftState, int, int) {
  MenuShown = false;
  const TPoint cursor = CursorPos();
  // Windows also sends move messages when the pointer has not moved; comparing positions keeps
  // those from counting.
  if (cursor != LastCursor) {
    // Only a sustained movement brings the hidden cursor back.
    if (MouseMoveCount < 31) ++MouseMoveCount;
    else ResetCursorTimeout();
  }
  if (TDirectShowHelper* helper = Helper(); helper && helper->IsDVD)
    helper->DVDSelectAtPosition(CursorIn(VideoPanelCtl.Handle()));
  // Measured from the start of the drag, not from the last move, so snapping cannot add up and the
  // window can break free again. Window at 100, cursor from 500 to 530: the proposal is 130. Full
  // screen never moves.
  if (DragMode == 1 && !IsFullScreen())
    MoveWindowTo({DragStartWindow.X + cursor.X - DragStartCursor.X, DragStartWindow.Y + cursor.Y - DragStartCursor.Y});
  // Shift and zoom add the step since the previous move, so they rely on LastCursor being updated
  // at the end of each call. Without a model the drag does nothing.
  if (TVideoPropsModel* model = DragMode == 2 || DragMode == 3 ? FileVideoModel() : nullptr) {
    if (DragMode == 2) {
      model->OffsetX += cursor.X - LastCursor.X;
      model->OffsetY += cursor.Y - LastCursor.Y;
      model->NotifyGeometry();
    } else {
      // Moving up zooms the height in.
      model->ChangeZoom(cursor.X - LastCursor.X, LastCursor.Y - cursor.Y);
    }
  }
  LastCursor = cursor;
}

// Takes the wanted top-left corner and corrects it only when one of the two settings is on; the
// size, order and activation of the window stay as they are.
void TfrMain::MoveWindowTo(TPoint proposed) {
  const TXMLPrefs prefs = PrefsOrNone();
  const bool keepInside = prefs.ReadBool("FrontEnd.DoNotAcrossWorkArea");
  const bool sticky = prefs.ReadBool("FrontEnd.Sticky");
  if (keepInside || sticky) {
    std::vector<TMonitorArea> monitors = SystemMonitors();
    const HMONITOR mine = MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST);
    // The window's monitor is found in the list by equal bounds; the first one serves if none
    // matches.
    std::size_t index = 0;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(mine, &info))
      for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].Bounds == ToTRect(info.rcMonitor)) index = i;
    TSnapInput in;
    in.Proposed = proposed;
    in.Size = {Width(), Height()};
    in.Area = SnapArea(monitors, index);
    // The snapping distance grows with the screen: 1920 / 85 gives 22 pixels.
    in.Distance = Screen.Width() / 85;
    in.KeepInside = keepInside;
    in.Sticky = sticky;
    proposed = SnapWindow(in);
  }
  SetWindowPos(Handle(), nullptr, proposed.X, proposed.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrMain::PosBarDblClick() {
  const TXMLPrefs prefs = PrefsOrNone();
  prefs.WriteBool("FrontEnd.ReversePlayTime", !prefs.ReadBool("FrontEnd.ReversePlayTime"));
}

// Sees messages before they are dispatched; setting handled marks a key as used up, so its own
// window does not get it as well.
void TfrMain::AppMessage(MSG& msg, bool& handled) {
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
    // The window's own controls hand their keys to FormKeyDown. Keys that
    // reach the application's window, or a window of another kind inside
    // this one, would miss the key table: they go there too.
    const bool appWindow = msg.hwnd == Application.Handle();
    const bool foreign = msg.hwnd && GetAncestor(msg.hwnd, GA_ROOT) == Handle() && !FindControl(msg.hwnd);
    // A disabled main window, as under a modal dialog, takes no keys this way.
    if (!(appWindow || foreign) || !Visible() || !IsWindowEnabled(Handle()) || !CommandCenter) return;
    const auto key = static_cast<WORD>(msg.wParam);
    const TShiftState shift = KeyboardShiftState();
    // Only keys that have a command are taken; others stay with the window they were meant for.
    if (CommandCenter->FindCommand(TCommandCenter::KeyToText(key, shift & (ssShift | ssAlt | ssCtrl)), "") < 0) return;
    FormKeyDown(key, shift);
    handled = true;
    return;
  }
  // Only the extra buttons' own presses, with no other key or button held.
  if (msg.message != WM_XBUTTONDOWN && msg.message != WM_XBUTTONDBLCLK) return;
  // The low word tells which keys and buttons are held, the high word which extra button was
  // pressed. With Ctrl down the first button gives 0x10028, which matches neither value, so the
  // press is ignored.
  const int button = msg.wParam == 0x10020 ? 0 : msg.wParam == 0x20040 ? 1 : -1;
  if (button < 0) return;
  if (const std::int32_t command = ExtraButtonCommand(PrefsOrNone().ReadInteger("Mouse.Additional"), button))
    Post(command);
}

// Modes below 5 map to commands, 5 resizes the window to the video and 6 changes the play speed;
// other values do nothing. The middle button can switch the mode through the same setting.
void TfrMain::WMMouseWheel(TMessage& m) {
  const TXMLPrefs prefs = PrefsOrNone();
  bool away = GET_WHEEL_DELTA_WPARAM(m.WParam) > 0;
  if (prefs.ReadBool("Mouse.WheelInvert")) away = !away;
  const int mode = prefs.ReadInteger("Mouse.Wheel");
  TDirectShowHelper* helper = Helper();
  if (mode < 5) {
    if (const std::int32_t command = WheelCommand(mode, away)) Post(command);
  } else if (mode == 5) {
    // Left out in full screen, because ResizeToVideo would end it.
    if (!IsFullScreen() && helper && helper->Graph && helper->HasVideo)
      if (const std::optional<int> percent = WheelSizePercent(VideoPanelCtl.Width(), helper->VideoWidth, away)) {
        ResizeToVideo(*percent);
        // The resize keeps the top-left corner, so the window is centred afterwards.
        CenterForm();
      }
  } else if (mode == 6) {
    const int rate = WheelSpeedRate(prefs.ReadInteger("Video.SpeedPlayRate"), away);
    prefs.WriteInteger("Video.SpeedPlayRate", rate);
    if (Core) Core->ShowOSDText(LangText("Config.Mouse.Wheel.6") + "- " + std::to_string(rate));
    ToggleSpeedPlay();
  }
  m.Result = 0;
}

// ---- dropped files, media keys and the session

void TfrMain::DropFiles(HANDLE handle) {
  const auto drop = static_cast<HDROP>(handle);
  std::vector<std::string> names;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The first call returns the length without the terminator, the second writes it too, hence
    // the + 1. For "a.avi" the string holds 5 characters and the buffer is given as 6, the last
    // being the string's own terminator.
    std::string name(DragQueryFileA(drop, i, nullptr, 0), '\0');
    DragQueryFileA(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
    names.push_back(name);
  }
  // Frees the drop's memory, so the names are copied before it, and it stands before the early
  // return so that this path frees it too.
  DragFinish(drop);
  TPlayList* list = PlayerHost ? PlayerHost->GetPlayList() : nullptr;
  if (names.empty() || !list) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  RECT panel{};
  // Without a window handle the rectangle stays empty and contains no point, so the drop does not
  // count as one into the playlist.
  if (pnPlayList.HandleAllocated()) GetWindowRect(pnPlayList.Handle(), &panel);
  const bool intoPlaylist = Buttons[btPlayList]->Down && pnPlayList.Visible() && PtInRect(&panel, cursor);
  const bool addInstead = PrefsOrNone().ReadBool("PlayList.AddInsteadReplacing");
  switch (DropAction(names, intoPlaylist, addInstead)) {
  case TDropAction::LoadSubtitle:
    Log("TfrMain.WMDropFiles: subtitles " + names.back());
    // Of several dropped subtitle files only the last is loaded.
    if (LoadSubtitleFile) LoadSubtitleFile(names.back());
    break;
  case TDropAction::AddToList: list->AddList(names); break;
  case TDropAction::AddAndPlay: {
    list->PendingOpening.Begin();
    const int before = list->Count();
    list->AddList(names);
    const int found = list->Find(names.front());
    const int index = found >= 0 ? found : before + 1;
    if (!list->Entry(index)) list->PendingOpening.Drop();
    list->PlayIndex(index, 0);
    break;
  }
  case TDropAction::ReplaceList:
    list->PendingOpening.Begin();
    list->Clear();
    list->AddList(names);
    list->PlayCurrent();
    break;
  }
}

void TfrMain::WMAppCommand(TMessage& m) {
  // With media keys turned off the message takes its default way, so other programs can still get
  // it.
  if (!PrefsOrNone().ReadBool("Modules.GlobalKeys.MMKeys")) return DefaultHandler(m);
  TPlayList* list = PlayerHost ? PlayerHost->GetPlayList() : nullptr;
  const TAppCommandAction action = AppCommandAction(GET_APPCOMMAND_LPARAM(m.LParam) & 0xFFF);
  using enum TAppCommandKind;
  switch (action.Kind) {
  // The enumerators brought in above hide functions of the same name, hence ::Post here and this->
  // before Pause and Play.
  case Post: ::Post(action.Command); break;
  case Next:
    if (list) list->Next();
    break;
  case Previous:
    if (list) list->Previous();
    break;
  case Pause: this->Pause(); break;
  case PlayPause:
    if (PlayState == 1 || PlayState == 3) this->Pause();
    else this->Play();
    break;
  case Play: this->Play(); break;
  case Help: // the application logic's help and open dialogs answer through their commands
    if (Core) Core->ExecCommand(cmd::Help);
    break;
  case Open:
    if (Core) Core->ExecCommand(cmd::OpenFile);
    break;
  case Exit:
    if (Core) Core->AppExit();
    break;
  case Rewind:
    if (TPlayer* player = PlayerHost ? PlayerHost->GetPlayer() : nullptr) player->Rewind();
    break;
  case None: break;
  }
  // The message counts as handled for each kind, None included, and goes no further.
  m.Result = 1;
}

void TfrMain::WMQueryEndSession(TMessage& m) {
  // The open file's duration and hash go to the media cache, and playback
  // stops, before the session ends.
  if (!GetCurrentFileName().empty()) UnloadFile();
  // Lets messages queued by the unloading be handled before Windows gets its answer.
  Application.ProcessMessages();
  DefaultHandler(m);
  // Set after DefaultHandler so that the answer is yes whatever the default put there: the player
  // does not hold up the session's end.
  m.Result = 1;
}

void TfrMain::WMNCActivate(TMessage& m) {
  DefaultHandler(m);
  const bool active = m.WParam == 1;
  CaptionBar.SetActive(active);
  // The topmost state is renewed on activation only; losing activation leaves it as it is.
  if (active) ApplyStayOnTop(Buttons[btStayOnTop]->Down);
  if (BrandBorder) {
    BrandBorder->Active = active;
    Invalidate();
  }
}

// Corrects the rectangle in place while the user drags an edge; WParam names that edge, so the
// minimum can be applied on the side being dragged. TRUE tells Windows that the message was
// processed and the rectangle may have changed.
void TfrMain::WMSizing(TMessage& m) {
  auto* r = reinterpret_cast<RECT*>(m.LParam);
  TPanelState s;
  s.PlayListVisible = pnPlayList.Visible();
  s.PlayListWidth = pnPlayList.Width();
  s.PlayListBottomHeight = pnPlayListBottom.Height();
  s.CaptionVisible = CaptionBar.Visible();
  s.CaptionHeight = CaptionBar.Height();
  s.ControlVisible = pnControl.Visible();
  s.ControlHeight = pnControl.Height();
  const TRect sized = ApplyMinimumSize(ToTRect(*r), static_cast<int>(m.WParam), MinimumWindowSize(s, true));
  *r = ToRECT(sized);
  DefaultHandler(m);
  m.Result = TRUE;
  Invalidate();
}

// Raises sizes that are too small instead of refusing them: with a minimum width of 320, 200
// becomes 320 and 500 stays. The minimum depends on which panels show at the moment.
bool TfrMain::FormCanResize(int& width, int& height) {
  TPanelState s;
  s.PlayListVisible = pnPlayList.Visible();
  s.PlayListWidth = pnPlayList.Width();
  s.PlayListBottomHeight = pnPlayListBottom.Height();
  s.CaptionVisible = CaptionBar.Visible();
  s.CaptionHeight = CaptionBar.Height();
  s.ControlVisible = pnControl.Visible();
  s.ControlHeight = pnControl.Height();
  const TSize minimum = MinimumWindowSize(s, false);
  width = std::max(width, minimum.cx);
  height = std::max(height, minimum.cy);
  return true;
}
