// The main window's play state: the transport of the open file, relative
// and frame seeking, and the 200 ms timer that keeps the seek bar, the
// displays and the cursor up to date.
#include "MainUnit.h"

#include "CmdC.h"
#include "Commands.h"
#include "DShowHlp.h"
#include "FileModels.h"
#include "MainRules.h"
#include "CoreServices.h"
#include "OtherGlobalVars.h"
#include "PlayList.h"
#include "Player.h"
#include "SysUtils.h"
#include "SystemHelper.h"

#include <cmath>
#include <optional>

using namespace classlib;

std::int64_t JumpUndoPosition = 0;
std::uint8_t TickDivider = 0;
int LastBookmarkShown = -1;
int CurrentBookmark = 0;
std::int64_t EndingLength = 0;
std::int64_t EndingMarkedDuration = 0;
bool DivXCheckDone = false;
bool AfterUnloadKeys = false;
bool MinimizedToTray = false;

namespace {
constexpr std::int64_t OneSecond = 10000000;
constexpr std::int64_t HalfSecond = OneSecond / 2;
// What the helper answers for a duration it cannot read.
constexpr std::int64_t UnknownDuration = 36000000000;

TDirectShowHelper* Helper() { return DirectShowHelper.get(); }

bool GraphHasVideo() { return Helper() && Helper()->Graph && Helper()->HasVideo; }

std::string HMS(std::int64_t time) { return TSystemHelper::FormatTime("{H}:{M}:{S}", time); }

// A failing query reads as 0.
template <class F> std::int64_t OrZero(F query) {
  try {
    return query();
  } catch (const std::exception&) {
    return 0;
  }
}

void SetSuperPlay(int value) {
  if (Core && Core->ModelManager) Core->ModelManager->SetInt("App.SuperPlay", value);
}

// A key-down and a key-up of the virtual key.
void TapKey(WORD key) {
  INPUT input[2]{};
  for (INPUT& i : input) {
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = key;
    i.ki.dwExtraInfo = classlib::TApplication::OwnInput;
  }
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

TPlayList* List(IPlayerHost* host) { return host ? host->GetPlayList() : nullptr; }

// Asks the pending opening, else the opening under way, for the state its
// file opens in; false when there is neither.
bool AskOpening(IPlayerHost* host, TOpeningAsk asked) {
  TPlayList* list = List(host);
  return list && list->PendingOpening.Ask(asked);
}

std::optional<TOpeningAsk> AskedOfOpening(IPlayerHost* host) {
  const TPlayList* list = List(host);
  return list ? list->PendingOpening.Asked() : std::nullopt;
}
} // namespace

std::string TfrMain::GetCurrentFileName() const {
  TPlayer* player = PlayerHost ? PlayerHost->GetPlayer() : nullptr;
  return player ? player->FileName : std::string();
}

// ---- transport

void TfrMain::Play() {
  // The pending file, or the one being opened, is the current one: it
  // opens playing.
  if (AskOpening(PlayerHost, TOpeningAsk::Play)) return;
  if (GetCurrentFileName().empty()) {
    if (TPlayList* list = List(PlayerHost)) {
      if (list->Count() == 0) {
        if (Core) Core->ExecCommand(cmd::OpenFile);
      } else {
        if (PrefsOrNone().ReadBool("OnOpen.SeekLastPos"))
          list->SetCurrentIndex(PrefsOrNone().ReadInteger("Last.PlayListIdx"));
        PlayerHost->PlayCurrent();
      }
    }
    // A file opened meanwhile is in the state its opening was asked for,
    // and a pending one shows the state asked of it. A skin's play toggle
    // pressed with nothing chosen goes back up, so its next press asks
    // again.
    if (GetCurrentFileName().empty() && !AskedOfOpening(PlayerHost)) SetSuperPlay(0);
    return;
  }
  TDirectShowHelper* helper = Helper();
  helper->SetRate(1.0);
  helper->Run();
  ShowPlayState(1);
}

void TfrMain::ShowPlaying() {
  Buttons[btPlay]->SetDown(true);
  Buttons[btStop]->SetDown(false);
  Buttons[btFastPlay]->SetDown(false);
  PlayState = 1;
}

void TfrMain::Pause() {
  if (AskOpening(PlayerHost, TOpeningAsk::Pause)) return;
  TDirectShowHelper* helper = Helper();
  if (helper) helper->Pause();
  ShowPlayState(2);
  if (helper && Core && PrefsOrNone().ReadBool("OSD.ShowPositionOnPause"))
    Core->ShowOSDText(HMS(helper->GetPosition()));
}

void TfrMain::ShowPlayState(std::uint8_t playState) {
  if (playState == 1) {
    ShowPlaying();
    if (GraphHasVideo()) {
      BlockScreenSaver(true);
      NudgeKeyboard();
    }
    SetSuperPlay(1);
    return;
  }
  if (playState == 3) {
    // Fast play is playing, to the screen saver and the skin's play toggle.
    ShowFastPlay();
    if (GraphHasVideo()) {
      BlockScreenSaver(true);
      NudgeKeyboard();
    }
    SetSuperPlay(1);
    return;
  }
  Buttons[btPlay]->SetDown(false);
  Buttons[btStop]->SetDown(true);
  Buttons[btFastPlay]->SetDown(false);
  PlayState = playState;
  BlockScreenSaver(false);
  SetSuperPlay(0);
}

void TfrMain::ShowFastPlay() {
  Buttons[btPlay]->SetDown(false);
  Buttons[btFastPlay]->SetDown(true);
  Buttons[btStop]->SetDown(false);
  PlayState = 3;
}

void TfrMain::ToggleSpeedPlay() {
  // The pending file, or the one being opened, opens at the speed asked.
  if (const std::optional<TOpeningAsk> asked = AskedOfOpening(PlayerHost)) {
    AskOpening(PlayerHost, *asked == TOpeningAsk::FastPlay ? TOpeningAsk::Play : TOpeningAsk::FastPlay);
    return;
  }
  // Nothing open: no speed to change.
  TDirectShowHelper* helper = Helper();
  if (!helper || GetCurrentFileName().empty()) return;
  const bool fast = PlayState != 3;
  helper->SetRate(fast ? PrefsOrNone().ReadInteger("Video.SpeedPlayRate") / 10.0 : 1.0);
  helper->Run();
  ShowPlayState(fast ? 3 : 1);
}

void TfrMain::UnloadFile() {
  AfterUnloadKeys = true;
  if (const TPlayList* list = PlayerHost ? PlayerHost->GetPlayList() : nullptr)
    PrefsOrNone().WriteInteger("Last.PlayListIdx", list->GetCurrentIndex());
  PosBar.SetText("0:00:00>0:00:00");
  // Nothing plays any more: the buttons and the skin's play toggle say so,
  // and the screen saver may run again.
  ShowPlayState(0);
  // The idle picture comes back with "FrontEnd.HideLogo"; else the panel
  // paints plainly over the logo.
  if (PrefsOrNone().ReadBool("FrontEnd.HideLogo")) {
    VideoPanelCtl.ShowPicture = true;
    LoadCover("/empty/");
  } else {
    VideoPanelCtl.ShowPicture = false;
    VideoPanelCtl.ShowLogo();
  }
  VideoPanelCtl.Invalidate();
  VideoPanelCtl.InnerPanel.SetBounds(VideoPanelCtl.InnerPanel.Left(), VideoPanelCtl.InnerPanel.Top(), 0, 0);
  if (Core) SetCaption(Core->VersionInfo->Format("{P} {MAJ}.{MIN}{RI}"));
  DivXCheckDone = false;
  // Last: a file asked for while the player is torn down opens then, and
  // shows its own state.
  if (PlayerHost) PlayerHost->FreePlayer();
}

void TfrMain::RestorePlayState() {
  // The program's own, for the open file's graph it stopped: never an ask of
  // an opening, and nothing once another file is pending or opening.
  TDirectShowHelper* helper = Helper();
  if (!helper || GetCurrentFileName().empty() || AskedOfOpening(PlayerHost)) return;
  switch (PlayState) {
  case 1:
  case 3:
    helper->SetRate(PlayState == 3 ? PrefsOrNone().ReadInteger("Video.SpeedPlayRate") / 10.0 : 1.0);
    helper->Run();
    break;
  case 2: helper->Pause(); break;
  default: break;
  }
}

void TfrMain::ApplyVolume() {
  // The volume bar (0 ... 100) and the mute button's down state go to the
  // sound output, then, while a file is open, to its audio model.
  if (!PlayerHost) return;
  if (TSoundGlobal* sound = PlayerHost->GetSoundGlobal()) {
    sound->Muted = Buttons[btMute]->Down;
    sound->SetVolume(VolumeBar.Position());
  }
  if (TFileModels* models = PlayerHost->GetFileModels(); models && models->Audio) models->Audio->ApplyVolumes();
}

// ---- seeking

bool TfrMain::IsAltDown() { return (GetKeyState(VK_MENU) & 0x8000) != 0; }

std::int64_t TfrMain::NearestKeyFrame(std::int64_t position) {
  TDirectShowHelper* helper = Helper();
  if (!helper) return position;
  return TPlayer::NearestKeyFrame(position, helper->KeyFrames,
                                  !IsAltDown() && PrefsOrNone().ReadBool("Seek.KeyFrameSeek"));
}

void TfrMain::SeekRelative(const std::string& seconds) {
  TDirectShowHelper* helper = Helper();
  if (!helper) return;
  const std::int64_t start = helper->GetPosition();
  if (start == 0) return;
  std::int64_t count = 0;
  if (!TryStrToInt(seconds, count)) count = 0;
  std::int64_t step = count * OneSecond;
  JumpUndoPosition = start;
  const bool backward = !seconds.empty() && seconds[0] == '-';
  // The target lies more than a second beyond the start: each pass that
  // falls short widens the step by half a second.
  std::int64_t target = start + step;
  bool found = false;
  for (int pass = 0; pass < 10 && !found; ++pass) {
    target = NearestKeyFrame(start + step);
    found = backward ? target - start < -OneSecond : target - start > OneSecond;
    if (!found) step += backward ? -HalfSecond : HalfSecond;
  }
  if (!found) target = start + step;
  helper->SeekTo(target);
}

void TfrMain::FrameStep() {
  // A pending file, or one being opened, opens paused at its first frame.
  if (AskOpening(PlayerHost, TOpeningAsk::Pause)) return;
  if (!Buttons[btFrameStep]->Active) return;
  Pause();
  if (TDirectShowHelper* helper = Helper()) helper->FrameStep(1);
}

void TfrMain::FrameBack() {
  if (AskOpening(PlayerHost, TOpeningAsk::Pause)) return;
  if (!Buttons[btFrameStep]->Active) return;
  Pause();
  TDirectShowHelper* helper = Helper();
  if (!helper) return;
  double fps = helper->FrameDuration != 0 ? 1e7 / static_cast<double>(helper->FrameDuration) : 0;
  if (fps < 0.0001) fps = 20;
  helper->SeekTo(helper->GetPosition() - static_cast<std::int64_t>(std::nearbyint(1e7 / fps * 1.25)));
}

void TfrMain::SeekBarChange() {
  // Only a drag by the user: the timer moves the bar while it is free.
  if (GetCapture() != SeekBar.Handle()) return;
  if (TDirectShowHelper* helper = Helper()) helper->SeekTo(NearestKeyFrame(SeekBar.Position));
}

// ---- screen saver, keyboard and cursor

void TfrMain::BlockScreenSaver(bool block) {
  if (block == ScreenSaverBlocked) return;
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, !block, nullptr, SPIF_SENDCHANGE);
  SystemParametersInfoA(SPI_SETBLOCKSENDINPUTRESETS, !block, nullptr, SPIF_SENDCHANGE);
  ScreenSaverBlocked = block;
}

void TfrMain::NudgeKeyboard() { TapKey(VK_SHIFT); }

void TfrMain::ShowMouseCursor(bool show) {
  // The system's counter shows the cursor from 0 up; it is brought just
  // across that line, so that repeated calls do not pile up.
  if (show) {
    int count = ShowCursor(TRUE);
    while (count < 0) count = ShowCursor(TRUE);
    if (count > 0) ShowCursor(FALSE);
  } else {
    int count = ShowCursor(FALSE);
    while (count >= 0) count = ShowCursor(FALSE);
    if (count < -1) ShowCursor(TRUE);
  }
}

void TfrMain::ResetCursorTimeout() { CursorCountdown = PrefsOrNone().ReadInteger("Mouse.TimeOut") * 5; }

void TfrMain::ApplyCmdLineSwitches() {
  if (!Core || !Core->CmdParams) return;
  const TCmdParams& params = *Core->CmdParams;
  if (params.Has("/FULLSCREEN")) EnterFullScreen();
  if (params.Has("/ZOOM"))
    if (const auto zoom = SwitchNumbers(params.Value("/ZOOM"), true)) {
      // From the smallest zoom, 50 %, to the one asked for.
      Zoom(-1000, -1000);
      Zoom(zoom->first - 50, zoom->second - 50);
    }
  if (params.Has("/RATIO"))
    if (const auto ratio = SwitchNumbers(params.Value("/RATIO"), false)) SetAspectRatio(ratio->first, ratio->second);
  if (params.Has("/MINIMIZE")) Core->ExecCommand(cmd::Minimize);
}

// ---- the timer

void TfrMain::TimerTimer() {
  TDirectShowHelper* helper = Helper();
  std::int64_t pos = 0, dur = 0;
  if (helper && !GetCurrentFileName().empty()) {
    pos = OrZero([helper] { return helper->GetPosition(); });
    dur = OrZero([helper] { return helper->GetDuration(); });
    if (dur == UnknownDuration) dur = 0;
    if (SeekBar.Max != dur) SeekBar.SetMax(dur);
  }
  // Skip a marked ending: one second before the marked length remains, on
  // a file of about the length of the marked one.
  if (dur > 0 && EndingLength > 0 && EndingLength / OneSecond - 1 == (dur - pos) / OneSecond &&
      (dur / 1800000000 == EndingMarkedDuration / 1800000000 || EndingMarkedDuration == 0) &&
      PrefsOrNone().ReadBool("OnOpen.AutoSeek"))
    if (TPlayList* list = PlayerHost ? PlayerHost->GetPlayList() : nullptr) list->Next();

  if (CursorCountdown > 0) --CursorCountdown;
  ShowMouseCursor(MenuShown || GetActiveWindow() != Handle() || pnControl.Visible() || pnPlayList.Visible() ||
                  !IsFullScreen() || CursorCountdown > 0);

  ClockBar.SetText(TSystemHelper::ClockText());

  if (PlayState != 0) {
    if (dur != 0 && GetCapture() != SeekBar.Handle()) SeekBar.SetPosition(pos);
    const bool reverse = PrefsOrNone().ReadBool("FrontEnd.ReversePlayTime");
    PosBar.SetText(HMS(reverse ? dur - pos : pos) + (reverse ? "\\" : "/") + HMS(dur));
  }

  if (PlayAfterCmdLine) {
    PlayAfterCmdLine = false;
    // The files are pending unless the user closed them or chose another
    // entry meanwhile; the opening sets the state the user asked.
    if (const TPlayList* list = List(PlayerHost); list && list->PendingOpening.Pending()) PlayerHost->PlayCurrent();
    ApplyCmdLineSwitches();
  }
  if (CPULoadDisplay && Core && Core->CPU) {
    const int shown = CPULoadDisplay->Value;
    CPULoadDisplay->SetValue(shown + (Core->CPU->GetUsage() - shown) / 3);
  }
  CheckHoverPanels();
  if (MouseMoveCount > 0) --MouseMoveCount;

  if (ABRepeatState == 2 && helper && OrZero([helper] { return helper->GetPosition(); }) >= RepeatPointB)
    helper->SeekTo(RepeatPointA);

  if (!IsFullScreen() && GraphHasVideo() && PrefsOrNone().ReadBool("Video.OnTopWhilePlay")) {
    const bool onTop = Buttons[btStayOnTop]->Down;
    if (((PlayState == 1 && !onTop) || (PlayState == 2 && onTop)) && CommandCenter) CommandCenter->PostCommand(cmd::StayOnTop);
  }
  if (!hoverPanelsShown_) VideoPanelCtl.SetAlign(alClient);

  if (TickDivider < 12) {
    ++TickDivider;
    return;
  }
  TickDivider = 0;

  // Every 2.6 s: keep the machine awake while video plays.
  if (ScreenSaverBlocked) TapKey(0);
  if (!DivXCheckDone && GraphHasVideo() && DivXCodecInUse && !DivXSMRunning) {
    DetectDivXSM();
    if (DivXSMRunning && !MinimizedToTray && ForegroundAtPlay) {
      BringAppToFront();
      DivXCheckDone = true;
    }
  }
  // The caption shows the name of the bookmark under the position of a
  // sound file.
  const TPlayList* list = PlayerHost ? PlayerHost->GetPlayList() : nullptr;
  const TPlayEntry* entry = list ? list->CurrentEntry() : nullptr;
  if (helper && helper->Graph && !helper->HasVideo && helper->HasAudio && entry && entry->BookmarkCount() > 0) {
    CurrentBookmark = entry->BookmarkAtPosition(OrZero([helper] { return helper->GetPosition(); }));
    if (CurrentBookmark != LastBookmarkShown && CurrentBookmark >= 0) {
      const std::string name = list->GetBookmarkName(CurrentBookmark);
      if (name.rfind("[ ", 0) != 0) {
        SetCaption(name);
        LastBookmarkShown = CurrentBookmark;
      }
    }
  }
}
