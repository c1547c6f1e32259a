/*
 * Takes a player through the opening of one file or stream, from the readability check through
 * building the graph to running or pausing it. Open calls the steps in a fixed order; a step that
 * returns false has already done its own ending, so Open just returns. RunOn runs a slow call
 * while messages are still handled, so the user may ask for another state, or the program may give
 * the opening up, in the middle of a step. It records the outcome in givenUp_, timedOut_ and
 * heldByEarlier_, which later steps test and the endings use to choose what to report. The waits
 * draw on one time budget that starts with the constructor.
 */
#include "Opening.h"

#include "CmdC.h"
#include "Commands.h"
#include "CoreServices.h"
#include "Forms.h"
#include "FrontEnd.h"
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "Player.h"
#include "PlayerWindow.h"
#include "SysUtils.h"
#include "SystemHelper.h"

#include <vfwmsgs.h>

#include <algorithm>

using namespace classlib;

namespace {

// The Windows call returns the length without the terminator on success, 0 on failure, and the
// size it would need when the buffer is too small. Hence the test against both ends; in either
// failure the name comes back unchanged.
std::string ExpandFileName(const std::string& name) {
  char buffer[MAX_PATH * 4] = {};
  const DWORD n = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, nullptr);
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : name;
}

// The first file of the name with a sound extension, never the file itself
// (an ".ogg" video names itself); "" when there is none.
std::string SameNameSound(const std::string& name) {
  // Both names are expanded before they are compared, so a relative and a full spelling of one
  // file count as the same.
  const std::string self = ExpandFileName(name);
  // The order is the preference: with "film.mp3" and "film.ac3" beside "film.avi", the mp3 is
  // taken. For "film.ogg" the candidate "film.ogg" is the file itself, so the search goes on to
  // "film.ac3".
  for (const char* ext : {".wav", ".mp3", ".wma", ".ogg", ".ac3", ".aac", ".mka"}) {
    const std::string sound = ChangeFileExt(name, ext);
    if (FileExists(sound) && !SameText(ExpandFileName(sound), self)) return sound;
  }
  return {};
}

// Calling an empty std::function throws, so a service that was not supplied is skipped here
// instead of ending the opening.
template <class F, class... Args> void CallIfSet(const F& f, Args&&... args) {
  if (f) f(std::forward<Args>(args)...);
}

} // namespace

// The clock starts here, not in Open, so time between the two counts against the bound. Modal time
// already spent is kept as a baseline for LeftMs to subtract. modalAtStart_ is computed from
// modalDepth_, so modalDepth_ must stay declared before it in the class.
TOpening::TOpening(std::string file, DWORD boundMs, std::uint32_t number, TOpeningStart start)
    : File(std::move(file)), Number(number), bound_(boundMs), start_(GetTickCount64()),
      modalDepth_(Application.ModalDepth()), modalAtStart_(Application.ModalMsAbove(modalDepth_)),
      asked_(start.Asked), atLastPos_(start.AtLastPos), place_(start.Place) {}

TOpening::~TOpening() = default;

// ---- what the user asks

void TOpening::Ask(TOpeningAsk asked) {
  // After a failure the window shows that no file is open; a late ask must not put a playing state
  // back.
  if (failed_) {
    Log("=TOpening: an ask after the file failed to open is refused");
    return;
  }
  // Only stored here: Start reads it once the graph is ready, so of several asks the last one
  // counts. Pause followed by play opens the file playing.
  asked_ = asked;
  Log(asked == TOpeningAsk::Pause      ? "=TOpening: pause asked while the file opens"
      : asked == TOpeningAsk::FastPlay ? "=TOpening: fast play asked while the file opens"
                                  : "=TOpening: play asked while the file opens");
  // The window answers at once, though the graph may not exist yet.
  ShowState(PlayStateOf(asked));
}

// The window's state codes: 1 play, 2 pause, 3 fast play. The endings pass 0 for no file.
std::uint8_t TOpening::PlayStateOf(TOpeningAsk asked) {
  return asked == TOpeningAsk::Pause ? 2 : asked == TOpeningAsk::FastPlay ? 3 : 1;
}

void TOpening::ShowState(std::uint8_t playState) {
  if (PlayerWindow) PlayerWindow->ShowPlayState(playState);
}

// ---- the bound

DWORD TOpening::LeftMs() const {
  // An unlimited bound is handed on as it is, since subtracting from it would turn it into a
  // finite one.
  if (bound_ == INFINITE) return INFINITE;
  // Time spent in modal loops above the starting depth is not charged, so a dialog left open does
  // not use up the budget. With a bound of 30,000 ms, 12,000 ms gone and 5,000 ms of them modal,
  // 7,000 ms are spent and 23,000 ms are left.
  const ULONGLONG spent = GetTickCount64() - start_ - (Application.ModalMsAbove(modalDepth_) - modalAtStart_);
  // The comparison comes first because the subtraction is unsigned and would wrap once the bound
  // is passed. A result of 0 means the budget is spent.
  return spent >= bound_ ? 0 : static_cast<DWORD>(bound_ - spent);
}

// A state change gets its own limit or what the opening has left, whichever is shorter: 5,000 ms
// of its own with 3,000 ms left gives 3,000 ms.
DWORD TOpening::StateChangeMs(DWORD own) const { return std::min(own, LeftMs()); }

// A DirectShow call can return these codes for reasons of its own. Only together with the flag
// that RunOn sets beside the same code do they mean that the opening itself ended the step.
bool TOpening::EndedBy(HRESULT hr) const {
  return (hr == E_ABORT && givenUp_) || (hr == VFW_E_TIMEOUT && timedOut_) || (hr == VFW_E_WRONG_STATE && heldByEarlier_);
}

// Returns the step's own result if it finishes in time. Otherwise it returns E_ABORT when given
// up, VFW_E_TIMEOUT when the budget is spent, or VFW_E_WRONG_STATE when an earlier opening's step
// still holds the file. left is filled only when the step was started and has not returned; the
// caller must then keep it, as GatherMediaInfo does, so that a later opening can wait for it.
HRESULT TOpening::RunOn(TDeadlineCaller& caller, std::string_view scope, std::function<HRESULT()> step,
                        const std::shared_ptr<TLeftCall>& earlier, std::shared_ptr<TLeftCall>& left) {
  left.reset();
  // Once given up, an opening starts no further step.
  if (givenUp_) return E_ABORT;
  const std::string name(scope);
  // A quit request handled by the pump changes this count, which ends the wait just as givenUp_
  // does.
  const unsigned quits = Application.QuitCount();
  const auto givenUp = [this, quits] { return givenUp_ || Application.QuitCount() != quits; };
  // A message handler's exception is dealt with here. Otherwise it would unwind through the wait
  // and leave a running step without the bookkeeping below.
  const auto pump = [] {
    try {
      Application.ProcessMessages();
    } catch (...) {
      Application.HandleException(nullptr);
    }
  };
  const auto modalMs = [depth = modalDepth_] { return Application.ModalMsAbove(depth); };
  // For a step that gets no time at all: nothing was started, so left stays empty.
  const auto spent = [&] {
    timedOut_ = true;
    Log(Format("!TDirectShowHelper: %s was not started: the opening took its %u ms", name.c_str(),
               static_cast<unsigned>(bound_)));
    return VFW_E_TIMEOUT;
  };
  // How long a wait begun at the tick has lasted, modal loops left out.
  const auto waitedSince = [&modalMs](ULONGLONG tick, ULONGLONG modalBefore) {
    // The modal part is taken out as in LeftMs: 800 ms elapsed with 300 ms modal gives 500 ms. The
    // two figures are read one after the other, so the result is held at 0 rather than allowed to
    // wrap.
    const ULONGLONG elapsed = GetTickCount64() - tick, modal = modalMs() - modalBefore;
    return static_cast<DWORD>(elapsed > modal ? elapsed - modal : 0);
  };
  if (LeftMs() == 0) return spent();
  if (earlier && !earlier->Returned()) {
    // Waited for through a whole bound, its step may never return: the
    // file is reported as held at once.
    if (earlier->Overran()) {
      heldByEarlier_ = true;
      Log("!TOpening: " + name + " was not started: a given-up step of an earlier opening still reads the file");
      return VFW_E_WRONG_STATE;
    }
    // Until it has been waited for through its whole bound, or this
    // opening's is spent.
    const DWORD owed = earlier->OwedMs(), wait = std::min(LeftMs(), owed);
    Log("=TOpening: " + name + " waits for a given-up step of an earlier opening that still reads the file");
    const ULONGLONG from = GetTickCount64(), modalBefore = modalMs();
    const TDeadlineCaller::TWaitEnd end =
        TDeadlineCaller::WaitPumping(earlier->ReturnedEvent(), wait, pump, givenUp, modalMs);
    // A wait that ran out is charged in full, not as measured: the tick count is coarse and could
    // fall short of what was owed.
    earlier->Waited(end == TDeadlineCaller::TWaitEnd::TimedOut ? wait : waitedSince(from, modalBefore));
    switch (end) {
    case TDeadlineCaller::TWaitEnd::Signalled: break;
    // Recorded in the flag because the wait may have ended through a quit request, which later
    // steps would not otherwise see.
    case TDeadlineCaller::TWaitEnd::GivenUp: givenUp_ = true; return E_ABORT;
    case TDeadlineCaller::TWaitEnd::TimedOut:
      // Not overrun yet means that this opening's own budget was the shorter limit.
      if (!earlier->Overran()) return spent();
      heldByEarlier_ = true;
      Log("!TOpening: " + name + " was not started: the earlier opening's step did not return within the bound");
      return VFW_E_WRONG_STATE;
    }
  }
  // Read again, because the wait for the earlier step may have used part of the budget.
  const DWORD bound = LeftMs();
  if (bound == 0) return spent();
  const ULONGLONG from = GetTickCount64(), modalBefore = modalMs();
  const TTimedCallResult call = caller.CallPumping(std::move(step), bound, pump, givenUp, modalMs);
  // TimedOut is also set when the wait was given up; the test of givenUp below tells the two
  // apart.
  if (!call.TimedOut) return call.Result;
  left = call.Left;
  // A later opening of its file waits for it until it has been waited for
  // through a whole bound of this opening's.
  left->SetBound(bound_);
  if (givenUp()) {
    left->Waited(waitedSince(from, modalBefore));
    givenUp_ = true;
    Log("=TDirectShowHelper: " + name + " was given up; what it holds is released once it returns");
    return E_ABORT;
  }
  timedOut_ = true;
  // The time waited here is credited to the step, so a later opening waits only for the remainder
  // of the bound.
  left->Waited(bound);
  Log(Format("!TDirectShowHelper: %s did not complete within %u ms; it is given up", name.c_str(),
             static_cast<unsigned>(bound_)));
  return VFW_E_TIMEOUT;
}

// ---- the steps

void TOpening::Open(TPlayer& player) {
  Log("+TPlayer.PlayFile(" + File + ")");
  const TFlagScope underWay(underWay_);
  TDirectShowHelper& helper = player.Helper;
  helper.SetOpening(this);
  // The destructor detaches this opening from the helper on every way out, early returns and
  // exceptions included, so the helper is not left pointing at an opening that has ended.
  struct TStepsEnd {
    TDirectShowHelper& helper;
    ~TStepsEnd() { helper.SetOpening(nullptr); }
  } stepsEnd{helper};
  // The window shows the state the file is to open in from now on.
  ShowState(PlayStateOf(asked_));
  // Start prefers a title found here, so one left from the previous stream would name the new one.
  helper.StreamTitle.clear();
  const bool stream = IsStreamName(File);
  PlayingURL = stream;
  // The playlist's display name of the entry being opened; the file name
  // when the entry has none. The caption shows it after the progress marks,
  // and the window's title names it from now on.
  const TPlayerServices& services = player.Services();
  std::string title = services.CurrentEntryName ? services.CurrentEntryName() : std::string();
  if (title.empty()) title = ExtractFileName(File);
  if (PlayerWindow) {
    PlayerWindow->SetCaption(" " + title);
    // A stream's window title is left for Start, which knows by then whether the stream supplied a
    // title of its own.
    if (!stream) PlayerWindow->SetFormTitle(title + " - Tarvel");
  }
  player.PrefixCaption(">");

  if (!CheckReadable(player, stream) || !GatherMediaInfo(player, stream) || !BuildAndRender(player, stream)) return;

  player.LogGraph();
  Log("TPlayer.PlayFile: CheckForAV");
  helper.CheckForAV();
  // Its report may wait for the user, who may give the opening up meanwhile.
  ReportPartialRender(player);
  if (EndedAsGivenUp(player)) return;
  Log("TPlayer.PlayFile: CreateVideoModel");
  CallIfSet(services.CreateVideoModel);
  if (!AddSound(player)) return;
  Configure(player, stream);
  if (!FirstState(player) || !Start(player, stream, title)) return;
  Log("-TPlayer.PlayFile");
}

bool TOpening::CheckReadable(TPlayer& player, bool stream) {
  // A stream name is no file on disk and skips the test. Without Core nothing can be tested, and a
  // file then counts as unreadable.
  if (stream || (Core && Core->SystemHelper->IsFileReadable(File))) return true;
  // Set before the message, which may wait for the user: an ask that arrives meanwhile is refused.
  failed_ = true;
  ShowNoFile();
  ShowMessage(LangText("Command.Category.0") + "\"" + AnsiToUtf8(File) + "\"" + LangText("Core.Alert.NotFound"));
  ShowNoFileAfterReport();
  Log("-TPlayer.PlayFile(not found)");
  return false;
}

bool TOpening::GatherMediaInfo(TPlayer& player, bool stream) {
  // Cleared first, so a gathering that fails leaves no details of the previous file behind. Later
  // steps accept an empty MediaInfo, and a failed gathering alone does not end the opening.
  player.MediaInfo.reset();
  const TPlayerServices& services = player.Services();
  if (services.GatherMediaInfo) {
    if (const TPlayerServices::TMediaInfoGathering gather = services.GatherMediaInfo(File, stream)) {
      // The gathering may ask the system's media detector, which can take
      // long or stall on a file: the window answers meanwhile, and a
      // gathering that does not end in time is left to itself with what it
      // holds, and keeps its file until it returns.
      auto gathered = std::make_shared<std::unique_ptr<IPlayerMediaInfo>>();
      const std::string file = stream ? std::string() : File;
      std::shared_ptr<TLeftCall> left;
      // The step holds its own copies of gather and of the shared result holder. If it is left
      // behind and returns late, it writes to memory it still shares in owning, not to this
      // function's locals.
      const HRESULT hr = player.Helper.Steps().RunOpeningStep(
          *this, "MediaInfo",
          [gather, gathered] {
            // A call that was already given up before it got here does not start reading the file.
            if (TDeadlineCaller::CallLeft()) return E_ABORT;
            try {
              *gathered = gather();
              return S_OK;
            } catch (const std::exception& e) {
              Log(std::string("!TPlayer.GatherMediaInfo: ") + e.what());
              return E_FAIL;
            }
          },
          file, left);
      if (left) player.Helper.Steps().KeepLeftStep(left, file);
      // The result is taken only after S_OK; a step that was left behind may still be writing to
      // it.
      if (hr == S_OK) player.MediaInfo = std::move(*gathered);
    }
  }
  if (EndedAsGivenUp(player)) return false;
  // It took the whole bound of the opening, or the file is still held.
  if (timedOut_ || heldByEarlier_) {
    EndFailed(player);
    return false;
  }
  DivXSMRunning = false;
  if (PlayerWindow) PlayerWindow->LoadCover(File);
  return true;
}

bool TOpening::BuildAndRender(TPlayer& player, bool stream) {
  TDirectShowHelper& helper = player.Helper;
  Log("TPlayer.PlayFile: CreateBuilder");
  // Decided by the extension alone. It is read again below and in FirstState, which does not pause
  // a DVD.
  helper.IsDVD = SameText(ExtractFileExt(File), ".IFO");
  bool success = false;
  // A failed DirectShow call while the graph is built is a file that
  // cannot be opened, reported as one.
  try {
    helper.BuildGraph();
    player.PrefixCaption("-");
    player.Builder = std::make_unique<TAdvancedGraphBuilder>(helper);
    // Evaluated when the builder asks, not now. It refers to the player, which owns the builder.
    player.Builder->MediaFormat = [&player] {
      return player.MediaInfo ? player.MediaInfo->GetFormat() : std::string("Unknown");
    };
    std::vector<std::string> parts;
    // Joined parts need the program's own multi-file source.
    if (PrefsOrNone().ReadBool("Modules.DirectShow.JoinParts") && TPlayer::IsAVIFile(File) && !stream &&
        TAdvancedGraphBuilder::OwnSources.CreateMultiAVISource && !TPlayer::GetNextFilePart(File).empty()) {
      parts.push_back(File);
      // Follows the chain of parts until no next name is found. Three parts give a list of three
      // and two "+" marks in the caption.
      for (std::string next = TPlayer::GetNextFilePart(File); !next.empty(); next = TPlayer::GetNextFilePart(next)) {
        parts.push_back(next);
        player.PrefixCaption("+");
      }
      success = player.Builder->RenderMultiSource(parts);
    } else {
      success = player.Builder->Render(File);
    }
  } catch (const std::exception& e) {
    Log(std::string("!Exception: ") + e.what());
    success = false;
  }
  // A DVD that rendered only in part counts as a failure. Any other file goes on, and
  // ReportPartialRender tells the user what is missing.
  if (success && !(helper.IsDVD && helper.DVDPartial)) return true;
  EndFailed(player);
  return false;
}

bool TOpening::AddSound(TPlayer& player) {
  TDirectShowHelper& helper = player.Helper;
  // True means that the opening goes on, so having nothing to add is a success too.
  if (!helper.HasVideo || !PrefsOrNone().ReadBool("Sound.AddSound")) return true;
  const std::string sound = SameNameSound(File);
  if (sound.empty()) return true;
  player.PrefixCaption("a");
  Log("TPlayer.PlayFile:AddSound(\"" + sound + "\")");
  const HRESULT hr = helper.RenderFile(sound);
  // A sound file that does not render is only logged; the video still opens without it.
  if (FAILED(hr)) LogHR("TPlayer.PlayFile:AddSound FAILED", hr);
  // The result code does not decide here. The opening ends only if the graph is gone or the
  // opening was given up during the call.
  if (helper.Graph && !givenUp_) return true;
  EndFailed(player);
  return false;
}

void TOpening::Configure(TPlayer& player, bool stream) {
  TDirectShowHelper& helper = player.Helper;
  const TPlayerServices& services = player.Services();
  Log("TPlayer.PlayFile:SetSoundOut");
  player.SetSoundOut();
  player.DisableSubs();
  player.FileName = File;
  player.PrefixCaption("-");

  Log("TPlayer.PlayFile: DetectVideoFPS");
  try {
    // The duration is in units of 100 ns, so 400,000 gives 25 frames per second. A failed
    // detection is ignored: a file can play without a known frame rate.
    helper.DetectFrameDuration();
    Log(Format("FPS=%1.7f (%lld hns)", 1e7 / static_cast<double>(helper.FrameDuration),
               static_cast<long long>(helper.FrameDuration)));
  } catch (const std::exception&) {
  }

  CallIfSet(services.ClearSubtitles);
  // An unknown duration must not reach the division, and the subtitles then keep the rate they
  // have.
  if (helper.FrameDuration > 0) CallIfSet(services.SetSubtitleFPS, 1e7 / static_cast<double>(helper.FrameDuration));
  if (PlayerWindow) PlayerWindow->LoadSubtitleFont();
  if (PrefsOrNone().ReadBool("Subtitles.AutoLoad")) {
    player.PrefixCaption("s");
    Log("TPlayer.PlayFile:SearchForSubtitles");
    CallIfSet(services.SearchSubtitles, File);
    Log("TPlayer.PlayFile:SearchForSubtitles-done");
  }

  DivXCodecInUse =
      player.MediaInfo && LowerCase(player.MediaInfo->GetCodecsText()).find("divx") != std::string::npos;

  // Emptied even when no list is loaded, or Start would seek by the previous file's key frames. A
  // list is loaded only for a local file that the media information calls AVI.
  helper.KeyFrames.clear();
  if (PrefsOrNone().ReadBool("Seek.KeyFrameSeek") && !stream && player.MediaInfo &&
      player.MediaInfo->GetFormat() == "AVI" && services.LoadKeyFrames)
    helper.KeyFrames = services.LoadKeyFrames(File);
  player.PrefixCaption("-");

  Log("TPlayer.PlayFile: SetOwner");
  if (helper.HasVideo && PlayerWindow) {
    // The enhanced video renderer draws into the inner panel, other renderers into the outer one.
    const bool evr = helper.IsFilterConnected(KnownVideoRenderers[vrEVR].CLSID);
    helper.SetOwner(evr ? PlayerWindow->VideoInnerPanel() : PlayerWindow->VideoPanel());
  }
  if (PlayerWindow) PlayerWindow->SetSeekMax(helper.GetDuration());

  Log("TPlayer.PlayFile: OnOpen");
  // The window options below make sense only with a picture, so a sound file leaves the window's
  // size and place alone.
  if (!helper.HasVideo || !PlayerWindow) return;
  // The commands posted here are this opening's.
  const auto post = [this](std::int32_t command) {
    if (CommandCenter) CommandCenter->PostCommand(command, Number);
  };
  Log("TPlayer.PlayFile: OnOpen.HidePanels");
  if (PrefsOrNone().ReadBool("OnOpen.HidePanels")) {
    // The call toggles, so without this test panels already hidden would be shown.
    if (PlayerWindow->ControlPanelVisible()) PlayerWindow->TogglePanels();
  } else if (PrefsOrNone().ReadBool("OnOpen.FullScreen")) {
    post(cmd::ControlPanel);
  }
  Log("TPlayer.PlayFile: OnOpen.Resize");
  if (PrefsOrNone().ReadBool("OnOpen.Resize") && !PlayerWindow->IsFullScreen()) PlayerWindow->ResizeToVideo(-1);
  Log("TPlayer.PlayFile: OnOpen.Center");
  if (PrefsOrNone().ReadBool("OnOpen.Center") && !PlayerWindow->IsFullScreen()) PlayerWindow->CenterForm();
  Log("TPlayer.PlayFile: OnOpen.FullScreen");
  // Posted after the resize and the centring, so both act on the window while it is not full
  // screen.
  if (PrefsOrNone().ReadBool("OnOpen.FullScreen") && !PlayerWindow->IsFullScreen()) post(cmd::WindowFullScreen);
  Log("TPlayer.PlayFile: MapVideoWindow");
  PlayerWindow->MapVideoWindow();
}

bool TOpening::FirstState(TPlayer& player) {
  TDirectShowHelper& helper = player.Helper;
  // The opening may have been given up while the earlier steps handled messages; the graph must
  // not be started for it.
  if (EndedAsGivenUp(player)) return false;
  Log("TPlayer.PlayFile: TAudioPropsModel.Create");
  CallIfSet(player.Services().CreateAudioModels);
  if (helper.IsDVD) return true;
  // Paused first, whatever was asked: the graph cues its first frame. As at
  // every pause, the position may show on the OSD.
  try {
    helper.Pause();
  } catch (const std::exception& e) {
    // A graph that does not pause is a file that does not open.
    Log(std::string("!Exception: ") + e.what());
    EndFailed(player);
    return false;
  }
  // The state change did not complete within the opening's bound.
  if (helper.Graph && !givenUp_) {
    if (Core && PrefsOrNone().ReadBool("OSD.ShowPositionOnPause"))
      Core->ShowOSDText(TSystemHelper::FormatTime("{H}:{M}:{S}", helper.GetPosition()));
    return true;
  }
  EndFailed(player);
  return false;
}

bool TOpening::Start(TPlayer& player, bool stream, const std::string& shownTitle) {
  TDirectShowHelper& helper = player.Helper;
  Log("TPlayer.PlayFile: EnableControls");
  if (PlayerWindow) PlayerWindow->EnableControls(true);
  Log("TPlayer.PlayFile: EnableTimer");
  if (PlayerWindow) PlayerWindow->EnableTimer(true);
  if (helper.HasAudio) {
    Log("TPlayer.PlayFile: SetVolume");
    if (PlayerWindow) PlayerWindow->ApplyVolume();
    CallIfSet(player.Services().ApplyEqualizer);
  }

  Log("TPlayer.PlayFile: Set playing title");
  std::string title = shownTitle;
  // A stream's own title replaces the playlist's. The window title is set here only in the other
  // case.
  if (stream && !helper.StreamTitle.empty()) {
    title = helper.StreamTitle;
  } else if (PlayerWindow) {
    PlayerWindow->SetFormTitle(title + " - Tarvel");
  }
  if (PlayerWindow) {
    PlayerWindow->SetCaption(title);
    PlayerWindow->SetTrayTip(title);
  }

  // The state asked last: nothing else decides it.
  const TOpeningAsk asked = asked_;
  // One copy of the ask serves the rate, the Run and the state shown, so these agree even if
  // another ask arrives during Run.
  Log(asked == TOpeningAsk::Pause ? "TPlayer.PlayFile: OnOpen.Paused" : "TPlayer.PlayFile: OnOpen.Play");
  if (helper.HasVideo && PlayerWindow) PlayerWindow->HideLogo();
  try {
    // The setting is in tenths, so 20 plays at 2.0 times the normal speed. The rate is set before
    // Run so that playback starts at it.
    if (asked == TOpeningAsk::FastPlay) helper.SetRate(PrefsOrNone().ReadInteger("Video.SpeedPlayRate") / 10.0);
    // A pause needs no call here for an ordinary file: FirstState has already paused the graph.
    if (asked != TOpeningAsk::Pause) helper.Run();
  } catch (const std::exception& e) {
    Log(std::string("!Exception: ") + e.what());
    EndFailed(player);
    return false;
  }
  // Set only once the graph has accepted its state; an exception above ends in EndFailed instead.
  opened_ = true;
  ShowState(PlayStateOf(asked));

  player.UpdateMediaCache(File);
  player.ApplyMediaSettings(atLastPos_);

  // A remembered position is used only if the file seems to be the same one. Both durations are
  // divided with the remainder dropped, so small differences pass: 5,000,000,000 and 5,300,000,000
  // both give 2, while 5,500,000,000 gives 3 and does not match. A reference of 0 matches any
  // duration.
  if (PrefsOrNone().ReadBool("OnOpen.AutoSeek") && OpeningPos > 0 &&
      (OpeningRefDuration == 0 || helper.GetDuration() / 1800000000 == OpeningRefDuration / 1800000000)) {
    Log("TPlayer.PlayFile: OnOpen.AutoSeek");
    helper.SeekTo(TPlayer::NearestKeyFrame(OpeningPos, helper.KeyFrames, PrefsOrNone().ReadBool("Seek.KeyFrameSeek")));
  }
  // Comes after the automatic seek, so a place given by the caller wins. Negative means no place
  // was given; 0 is the start of the file.
  if (place_ >= 0) helper.SeekTo(place_);
  if (!stream && PlayerWindow) PlayerWindow->ShowOSDInfo(File);
  // The program comes to the front only if its window was active when the entry began, so a
  // playlist moving on in the background does not interrupt other work.
  if (helper.HasVideo && PlayerWindow && !PlayerWindow->MinimizedByProgram() &&
      PlayerWindow->WasActiveAtEntryStart())
    BringAppToFront();
  if (PlayerWindow) PlayerWindow->LoadOSDFonts();
  FileOpenedOnce = true;
  FullScreenAfterOpenPending = true;
  ABRepeatState = 0;
  return true;
}

// ---- the endings

void TOpening::ShowNoFile() {
  if (!PlayerWindow) return;
  if (Core) PlayerWindow->SetCaption(Core->VersionInfo->Format("{P} {MAJ}.{MIN}{RI}"));
  PlayerWindow->SetFormTitle("Tarvel");
  PlayerWindow->ShowPlayState(0);
}

void TOpening::ShowMessage(const std::string& text) {
  if (Core) Core->ShowMessage(text);
}

// The quiet ending: it closes the player but shows no message. When it returns true the caller
// must stop at once, since the graph is gone.
bool TOpening::EndedAsGivenUp(TPlayer& player) {
  if (!givenUp_) return false;
  ShowNoFile();
  player.Close();
  Log("-TPlayer.PlayFile(given up)");
  return true;
}

void TOpening::EndFailed(TPlayer& player) {
  // An opening the program gave up (a new file, its end) is no failure of
  // the file.
  if (EndedAsGivenUp(player)) return;
  // Set before the report for the same reason as in CheckReadable: an ask that arrives while a
  // message is up must be refused.
  failed_ = true;
  // These two get their own message, because the file was not shown to be unplayable, only slow or
  // still in use. Being held takes precedence if both flags are set.
  if (heldByEarlier_ || timedOut_) {
    ShowNoFile();
    ShowMessage(LangText(heldByEarlier_ ? "Error.StillOpening" : "Error.OpenTimeout") + "\r\n" + AnsiToUtf8(File));
    player.Close();
    ShowNoFileAfterReport();
    Log(heldByEarlier_ ? "-TPlayer.PlayFile(still held)" : "-TPlayer.PlayFile(took too long)");
    return;
  }
  // The report reads the builder's failure text, so it has to come before Close.
  ReportRenderFailure(player);
  player.Close();
  ShowNoFileAfterReport();
  Log("-TPlayer.PlayFile(render failed)");
}

void TOpening::ShowNoFileAfterReport() const {
  // The opening may be given up while a report waits for the user. The window may then already
  // belong to the next file, and its state is left alone.
  if (!givenUp_) ShowState(0);
}

void TOpening::ReportRenderFailure(TPlayer& player) {
  // The opening's progress marks do not stay behind.
  ShowNoFile();
  const std::string text = LangText("Error.RenderError") + "\r\n" + AnsiToUtf8(File);
  // With this setting the text appears over the video area and nothing waits for the user; the
  // codec link is skipped as well.
  if (PrefsOrNone().ReadBool("OSD.Info.AlertMsg")) {
    if (Core) Core->ShowOSDText(text);
    return;
  }
  // The builder can be missing here, when building the graph threw before the builder was made.
  CallIfSet(player.Services().ShowCodecLink, player.Builder ? player.Builder->FailureText : std::string());
  if (Core) Core->Alert(text);
}

void TOpening::ReportPartialRender(TPlayer& player) {
  const TDirectShowHelper& helper = player.Helper;
  // A stream that the media information names but the graph lacks is
  // reported even when the graph builder knows no reason for it.
  const bool missing = player.MediaInfo && ((player.MediaInfo->HasVideoStream() && !helper.HasVideo) ||
                                            (player.MediaInfo->HasAudioStream() && !helper.HasAudio));
  // The builder is used without a test because Open gets here only after BuildAndRender succeeded,
  // which creates it.
  if (player.Builder->AllRendered && !missing) return;
  // A known reason leads to the OSD text or the codec link, an unknown one to the general message
  // below. If the media information names a sound stream but HasAudio is false and no failure text
  // exists, the general message is shown. Either way the opening goes on.
  if (!player.Builder->FailureText.empty()) {
    if (PrefsOrNone().ReadBool("OSD.Info.AlertMsg")) {
      if (Core) Core->ShowOSDText(LangText("Error.RenderError") + "\r\n" + AnsiToUtf8(File));
    } else {
      CallIfSet(player.Services().ShowCodecLink, player.Builder->FailureText);
    }
    return;
  }
  ShowMessage(LangText("Error.PartialRender") + "\r\n" + AnsiToUtf8(File));
}
