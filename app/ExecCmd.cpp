/*
 * Turns a command number into an action on the main window, the playlist, the player or the
 * models. ExecCommand tries two tables of member functions first, then the drive letters, then a
 * switch whose longer cases are the helpers above it. Those helpers look their objects up through
 * globals at each use and skip the steps whose object is missing, so a command may arrive while
 * parts of the program do not exist. Buttons flipped by ToggleButton reach the preference and the
 * model together, while values that last between commands without being saved live in the core's
 * TExecState.
 */
#include "ExecCmd.h"

#include "CmdC.h"
#include "Commands.h"
#include "DShowHlp.h"
#include "FolderList.h"
#include "FrontEnd.h"
#include "KZCore.h"
#include "MainUnit.h"
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "PlayList.h"
#include "Player.h"
#include "PlayerWindow.h"
#include "Subtitles.h"
#include "SysUtils.h"
#include "VideoPropsModel.h"

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <utility>

using classlib::Format;

// The parameters go on as one string without any quoting, so the caller must quote names with
// blanks and refuse names that hold a quote, as SearchFileOnDisk does.
void IShellActions::OpenExplorer(const std::string& parameters) {
  ShellExecuteA(nullptr, "", "explorer", parameters.c_str(), "", SW_SHOWNORMAL);
}

bool IShellActions::DeleteToRecycleBin(const std::string& fileName) {
  // pFrom is a list of names, each ended by a null, with an empty name closing it. The single null
  // of c_str() would end the name but not the list, and the shell would read on past the buffer.
  std::string from = fileName;
  from.append(2, '\0'); // the shell's list form
  SHFILEOPSTRUCTA op{};
  op.hwnd = Core ? Core->GetAppHandle() : nullptr;
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_ALLOWUNDO;
  // Zero does not prove that the file is gone: an abort is reported in fAnyOperationsAborted,
  // which is not looked at here. RemoveFileFromDisk therefore looks at the disk afterwards.
  return SHFileOperationA(&op) == 0;
}

namespace {
// Core is held as a base type, so the cast yields null when it is unset and also when it is some
// other implementation. List(), Player() and Subtitles() pass that null on.
TCore* Program() { return dynamic_cast<TCore*>(Core); }
TPlayList* List() { return Program() ? Program()->PlayList.get() : nullptr; }
TPlayer* Player() { return Program() ? Program()->GetPlayer() : nullptr; }

TDirectShowHelper* Helper() { return DirectShowHelper.get(); }

void Post(std::int32_t id) {
  if (CommandCenter) CommandCenter->PostCommand(id);
}

void ShowOSD(const std::string& key) {
  if (Core) Core->ShowOSDText(LangText(key));
}

void SetModel(const char* name, int value) {
  if (Core && Core->ModelManager) Core->ModelManager->SetInt(name, value);
}

// A missing model manager reads as 0, the same as a stored 0. SubtitleSlotEnabled() is then false,
// and the subtitle position and shift commands do nothing.
int GetModel(const char* name) { return Core && Core->ModelManager ? Core->ModelManager->GetInt(name) : 0; }

// A relative seek by the seconds of a preference, forward or backward.
void SeekByPref(char sign, const char* key) {
  // The sign is joined to the preference's text, so a stored 5 reaches SeekRelative as "+5" or
  // "-5".
  if (frMain) frMain->SeekRelative(sign + PrefsOrNone().ReadString(key));
}

// Flips a picture button, stores it in the preference and the model; the
// new state.
bool ToggleButton(std::int32_t command, const char* pref, const char* model) {
  // Without a main window nothing is flipped or stored, and the answer is false, which a caller
  // cannot tell from a button that was just released.
  if (!frMain) return false;
  const bool down = !frMain->IsButtonDown(command);
  frMain->SetButtonDown(command, down);
  PrefsOrNone().WriteBool(pref, down);
  SetModel(model, down);
  return down;
}

// A helper that throws counts as position 0, the same as no helper at all, so commands such as
// RepeatAB need no handler of their own. Duration() keeps the same rule.
std::int64_t Position() {
  try {
    return Helper() ? Helper()->GetPosition() : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

std::int64_t Duration() {
  try {
    return Helper() ? Helper()->GetDuration() : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// The entry of commands 266 and 267: under the grid's cursor while the
// embedded playlist shows, else the current one; -1 when none.
int ChosenEntry() {
  // An index for which the list has no entry becomes -1. A result of 0 or more therefore promises
  // that List() exists and that Entries can be indexed directly, as both callers do.
  TPlayList* list = List();
  if (!list) return -1;
  const int index = frMain && frMain->PlayListVisible() ? frMain->CursorEntry() : list->GetCurrentIndex();
  return list->Entry(index) ? index : -1;
}

void SearchFileOnDisk(TExecState& state) {
  const int index = ChosenEntry();
  if (index < 0) return;
  const std::string name = List()->Entries[index]->FileName;
  // A quote would end the name and let the rest pass as more parameters.
  if (name.find('"') != std::string::npos) {
    Log("!SearchFileOnDisk: quote in \"" + name + "\"");
    return;
  }
  state.Shell->OpenExplorer("/e,/select, \"" + name + "\"");
}

void RemoveFileFromDisk(TExecState& state) {
  const int index = ChosenEntry();
  if (index < 0) return;
  // The id is kept beside the name because the index may no longer fit once the shell's dialog has
  // run; IndexOf(entry) finds the place again.
  const std::uint64_t entry = List()->Entries[index]->Id;
  const std::string name = List()->Entries[index]->FileName;
  // Only an existing file: the shell expands wildcards and deletes folders.
  if (name.find_first_of("*?") != std::string::npos || !classlib::FileExists(name)) {
    Log("!RemoveFileFromDisk: not a file \"" + name + "\"");
    return;
  }
  // Closed and played again here, not by posted commands: those would act
  // on whatever is open or pending when they arrive.
  TPlayer* player = Player();
  const bool open = player && player->FileName == name;
  // Windows usually refuses to delete a file that is open, so playback lets go of it first. The
  // flag taken above remembers that it was open, for the case that the user declines.
  if (open && frMain) frMain->UnloadFile();
  if (!state.Shell->DeleteToRecycleBin(name)) return;
  // The list may have changed while the shell asked.
  TPlayList* list = List();
  if (!list) return;
  if (classlib::FileExists(name)) {
    // Declined: its entry plays again, if the list still has it and no other
    // file was opened meanwhile.
    if (open && !list->Player && !list->PendingOpening.Pending()) list->PlayIndex(list->IndexOf(entry), -1);
    return;
  }
  for (int i = list->Count() - 1; i >= 0; --i)
    if (list->Entries[i]->FileName == name) {
      list->Delete(i);
      break;
    }
}

void OpeningEndingMark() {
  TDirectShowHelper* helper = Helper();
  if (!helper || !helper->HasVideo) return;
  const std::int64_t duration = Duration();
  const std::int64_t p = Position();
  OpeningRefDuration = duration;
  // The half in which the position lies decides which mark is set. With a duration of 1000,
  // position 300 stores OpeningPos 300, while position 900 stores an EndingLength of 1000 - 900 =
  // 100, together with the duration it was measured against.
  if (p < duration / 2) {
    OpeningPos = p;
    ShowOSD("OSD.Opening");
  } else {
    EndingLength = duration - p;
    EndingMarkedDuration = duration;
    ShowOSD("OSD.Ending");
  }
}

void SeekToLastPosition() {
  TDirectShowHelper* helper = Helper();
  if ((!helper || !helper->HasVideo || !helper->HasAudio) && frMain) frMain->Play();
  TCore* program = Program();
  if (CurrentFileHash.empty() || !program || !program->MediaSettings) return;
  // CurrentMediaNode is shared, and it is overwritten even when the lookup finds nothing; it is
  // null then and the position stays as it is.
  CurrentMediaNode = program->MediaSettings->Find(CurrentFileHash);
  if (!CurrentMediaNode) return;
  const std::string pos = CurrentMediaNode->GetAttr("PlayPos");
  std::int64_t value = 0;
  // An empty or non-numeric PlayPos leaves the position alone. Helper() is asked again instead of
  // reusing the pointer from the top, because Play() may have run in between.
  if (!pos.empty() && classlib::TryStrToInt(pos, value) && Helper()) Helper()->SeekTo(value);
}

void RepeatAB() {
  TPlayer* player = Player();
  if (!player || player->FileName.empty()) return;
  // The state runs 0, 1, 2 and back to 0: the first press stores A, the second stores B and the
  // third switches the repeat off. The points keep their values after that until the next round
  // overwrites them.
  switch (ABRepeatState) {
  case 2:
    ShowOSD("OSD.Seek.Off");
    ABRepeatState = 0;
    break;
  case 0:
    RepeatPointA = Position();
    ShowOSD("OSD.Seek.A");
    ABRepeatState = 1;
    break;
  default:
    RepeatPointB = Position();
    // B may be marked after seeking back. A at 500 and B at 200 become A at 200 and B at 500, so
    // in state 2 A is not behind B.
    if (RepeatPointB < RepeatPointA) std::swap(RepeatPointA, RepeatPointB);
    ShowOSD("OSD.Seek.B");
    ABRepeatState = 2;
    break;
  }
}

void TogglePlaylist() {
  if (!frMain) return;
  if (frMain->HoverPanelsShown()) {
    frMain->ToggleControlPanel();
    frMain->ShowPlayList(true);
    return;
  }
  int external = PrefsOrNone().ReadInteger("PlayList.External");
  // Alt picks the other playlist for this one press, 0 becoming 1 and 1 becoming 0; the preference
  // itself is not written.
  if (TfrMain::IsAltDown()) external = 1 - external;
  if (external == 1)
    frMain->ToggleAdvPlayList();
  else
    frMain->ShowPlayList(!frMain->IsButtonDown(cmd::Playlist));
  SetModel("Window.PlayList", frMain->IsButtonDown(cmd::Playlist));
}

void FullScreen(TExecState& state) {
  // An inactive button blocks the command in both directions, so neither the window nor the
  // remembered panel state changes.
  if (!frMain || !frMain->IsButtonActive(cmd::WindowFullScreen)) return;
  if (!frMain->IsButtonDown(cmd::WindowFullScreen)) {
    frMain->EnterFullScreen();
    state.PanelStateBeforeFullScreen = PlayerWindow && PlayerWindow->ControlPanelVisible();
    frMain->SetUserPanelChoice(false);
    frMain->SetButtonDown(cmd::WindowFullScreen, true);
  } else {
    frMain->LeaveFullScreen();
    frMain->SetButtonDown(cmd::WindowFullScreen, false);
  }
  if (!PlayerWindow) return;
  // From here on the button tells which way the switch went: down means that full screen was just
  // entered, up that it was just left.
  const bool full = frMain->IsButtonDown(cmd::WindowFullScreen);
  const TXMLPrefs prefs = PrefsOrNone();
  auto visible = [] { return PlayerWindow->ControlPanelVisible(); };
  auto takeOpenState = [&] {
    // The pending flag is used up by the first switch that gets here with the preference on. That
    // switch replaces the remembered state with the opposite of what shows now; later switches
    // find the flag cleared and keep the state taken on entering.
    if (prefs.ReadBool("OnOpen.FullScreen") && FullScreenAfterOpenPending) {
      state.PanelStateBeforeFullScreen = !visible();
      FullScreenAfterOpenPending = false;
    }
  };
  // Mode 0 ties the control panel to the window: hidden in full screen, visible outside it. Mode 1
  // does not toggle it on entering, mode 2 hides it on entering, and both go back to the
  // remembered state on leaving. Any other number leaves the panels alone.
  switch (prefs.ReadInteger("FrontEnd.RememberPanelsState")) {
  case 0:
    // Equal values are the mismatch here: full screen with the panel visible, or a normal window
    // with it hidden. Unequal values already fit and need no toggle.
    if (full == visible()) PlayerWindow->TogglePanels();
    break;
  case 1:
    if (FileOpenedOnce) frMain->SetUserPanelChoice(!frMain->UserPanelChoice());
    if (prefs.ReadBool("OnOpen.FullScreen") && prefs.ReadBool("Mouse.HoverCPanel") && FileOpenedOnce)
      frMain->SetUserPanelChoice(true);
    takeOpenState();
    if (!full && visible() != state.PanelStateBeforeFullScreen) PlayerWindow->TogglePanels();
    break;
  case 2:
    takeOpenState();
    if (full && visible()) PlayerWindow->TogglePanels();
    else if (!full && visible() != state.PanelStateBeforeFullScreen) PlayerWindow->TogglePanels();
    break;
  default: break;
  }
  // Comes last so that the video is mapped with the panels in their final state, whichever mode
  // ran.
  PlayerWindow->MapVideoWindow();
}

void OriginalSize() {
  if (!frMain) return;
  // Video: the picture returns to its own geometry and native size;
  // otherwise the window leaves full screen.
  auto* main = dynamic_cast<TfrMain*>(frMain);
  TVideoPropsModel* video = main ? main->FileVideoModel() : nullptr;
  if (video && Helper() && Helper()->HasVideo) {
    video->SetZoom(100, 100);
    // Offsets and aspect are plain fields, so writing them tells nobody; the one NotifyGeometry()
    // call has to follow all of them. The aspect 0:0 is the pair that the AspectAsIs command
    // passes too.
    video->OffsetX = video->OffsetY = 0;
    video->AspectW = video->AspectH = 0;
    video->NotifyGeometry();
    main->ResizeToVideo(-1);
  } else {
    frMain->LeaveFullScreen();
  }
  frMain->ResetWindowSize();
  if (PlayerWindow) {
    PlayerWindow->CenterForm();
    PlayerWindow->MapVideoWindow();
  }
}

void Shuffle() {
  ToggleButton(cmd::ShufflePlaylist, "Playlist.ShuffleOn", "PList.Shuffle");
  // Read back from the preference instead of taken from ToggleButton's result, so without a main
  // window the flag keeps the stored value rather than turning false. The list and the advanced
  // playlist window are told only after the flag is set.
  ShuffleOn = PrefsOrNone().ReadBool("Playlist.ShuffleOn");
  if (TPlayList* list = List()) list->UpdateShuffle();
  if (auto* main = dynamic_cast<TfrMain*>(frMain); main && main->AdvPList) main->AdvPList->SetShuffleChecked(ShuffleOn);
}

void RepeatOneFile() {
  const TXMLPrefs prefs = PrefsOrNone();
  // No button is involved here, so the preference itself is the state: it is read, inverted and
  // written back, and this works without a main window as well.
  const bool on = !prefs.ReadBool("Playlist.RepeatOneFile");
  prefs.WriteBool("Playlist.RepeatOneFile", on);
  ShowOSD(on ? "OSD.RepeatOneFile.On" : "OSD.RepeatOneFile.Off");
  if (frMain) frMain->RedrawPlayGrid();
}

TSubtitlesModel* Subtitles() { return Program() ? Program()->SubtitlesModel.get() : nullptr; }

// Hides shown subtitles; shows them otherwise, after the open dialog when
// no slot holds a file.
void ToggleSubtitles() {
  TSubtitlesModel* subs = Subtitles();
  if (!subs) return;
  auto* main = dynamic_cast<TfrMain*>(frMain);
  if (main && main->SubtitlePanel1.Visible()) {
    subs->HideSubtitles();
    return;
  }
  if (subs->IsEmpty()) {
    subs->Load0();
    // Still empty after the dialog means that no file was loaded, for example because the user
    // cancelled, so there is nothing to show.
    if (subs->IsEmpty()) return;
  }
  subs->ShowSubtitles();
}

bool SubtitleSlotEnabled() { return GetModel("App.Subs.Enabled0") != 0; }

void SubtitlePosition(TExecState& state, int step) {
  if (!SubtitleSlotEnabled()) return;
  // The model is read afresh on each press, since the copy in the state would be stale if
  // something else had moved the subtitles meanwhile.
  state.SubtitleVPos = GetModel("App.Subs.VPos0");
  const int limit = step > 0 ? 100 : 0;
  // The limit depends on the direction. Going up from 99 gives 100, which is stored and shown; at
  // 100 the next press fails the test, and neither the model nor the display is touched. Going
  // down, the same happens at 0.
  if (step > 0 ? state.SubtitleVPos < limit : state.SubtitleVPos > limit) {
    state.SubtitleVPos += step;
    SetModel("App.Subs.VPos0", state.SubtitleVPos);
    if (Core) Core->ShowOSDText(LangText("OSD.SubtitleUpDown") + ": " + classlib::IntToStr(state.SubtitleVPos));
  } else {
    state.SubtitleVPos = limit;
  }
}

void SubtitleShift(TExecState& state, int step) {
  if (!SubtitleSlotEnabled()) return;
  int& counter = state.SubtitleShiftCounter;
  // The counter stays within -10 and 10. From 9 a step of 1 is still allowed and gives 10, which
  // puts 10 * 10 = 100 into the model; the next press finds 10 > 9 and returns without writing.
  // Unlike the position, the counter is not read back from the model.
  if (step < 0 ? counter < -9 : counter > 9) {
    counter = step < 0 ? -10 : 10;
    return;
  }
  counter += step;
  SetModel("App.Subs.Shift0", counter * 10);
  if (Core) Core->ShowOSDText(LangText("OSD.SubtitleShift") + ": " + classlib::IntToStr(counter));
}

void Mute() {
  ToggleButton(cmd::Mute, "FrontEnd.Mute", "Audio.Mute");
  if (PlayerWindow) PlayerWindow->ApplyVolume();
  if (auto* main = dynamic_cast<TfrMain*>(frMain); main && main->AdvPList)
    main->AdvPList->SetMuteChecked(main->IsButtonDown(cmd::Mute));
}

void ToggleListEndAction(bool& toggled, bool& other, const char* key) {
  // Callers pass the two list-end flags in either order. Choosing one action clears the other, so
  // the list is not left with both, and choosing the same one again only cancels it.
  toggled = !toggled;
  if (toggled) other = false;
  ShowOSD(toggled ? key : "Common.Cancel");
}

void BossKey(TExecState& state) {
  // The first press gives 1, after which the value alternates between 2 and 1 and does not return
  // to 0. It changes before ToggleMinimize() because the main window holds a pointer to it and may
  // look at it while toggling.
  state.BossKeyState = state.BossKeyState == 1 ? 2 : 1;
  if (frMain) frMain->ToggleMinimize();
}

// The tool windows that the main window opens.
constexpr std::pair<std::int32_t, void (TfrMain::*)()> ToolWindowCommands[] = {
    {cmd::AddURL, &TfrMain::ShowOpenURL},
    {cmd::DirectShowFilters, &TfrMain::ShowFilterGraph},
    {cmd::JumpToFile, &TfrMain::ShowJumpToFile},
    {cmd::SubtitleSettings, &TfrMain::ShowSubtitles}};

// The commands of the application logic; nothing while it does not exist.
constexpr std::pair<std::int32_t, void (TAppLogic::*)()> LogicCommands[] = {
    {cmd::OpenFile, &TAppLogic::OpenFiles},        {cmd::AddFiles, &TAppLogic::AddFiles},
    {cmd::AddFolder, &TAppLogic::AddFolder},       {cmd::SavePlaylist, &TAppLogic::SavePlaylistAs},
    {cmd::Preferences, &TAppLogic::ShowPreferences}, {cmd::Help, &TAppLogic::ShowHelp},
    {cmd::About, &TAppLogic::ShowAbout},           {cmd::PowerOff, &TAppLogic::TogglePowerOff},
    {cmd::PlayDVD, &TAppLogic::PlayDVDDisk},       {cmd::OpenDVDFolder, &TAppLogic::OpenDVDFolder}};
} // namespace

void AddFolderMedia(const std::string& folder) {
  static constexpr const char* extensions[] = {
      ".asf", ".avi", ".dat", ".divx", ".ogm", ".m1v", ".m2v", ".mkv", ".mov",  ".mpe", ".mpeg", ".mpg", ".flv", ".qt",
      ".rm",  ".rv",  ".rmvb", ".vob", ".wm",  ".wmv", ".aif", ".aifc", ".aiff", ".aac", ".ape",  ".ac3", ".au",  ".flac",
      ".ogg", ".kar", ".mid", ".mka", ".mp1", ".mp2", ".mp3", ".mpa", ".mpc",  ".ra",  ".ram",  ".snd", ".wav", ".wma"};
  TPlayList* list = List();
  if (!list) return;
  bool added = false, few = true;
  for (const TFolderItem& item : ListFolder(folder)) {
    const std::string ext = classlib::LowerCase(classlib::ExtractFileExt(item.Name));
    // The extension is compared in lower case, so "SONG.MP3" matches ".mp3". Files with another
    // extension or none are passed over.
    if (std::find(std::begin(extensions), std::end(extensions), ext) == std::end(extensions)) continue;
    // The count is looked at before each add. With an empty list and three media files the adds
    // find 0, 1 and 2 entries, so the third clears the flag and nothing starts; with two files the
    // first entry plays.
    if (list->Count() > 1) few = false;
    list->AddFile(folder + item.Name);
    added = true;
  }
  if (added && few) list->PlayIndex(0, -1);
}

// A known number answers true even when its object is missing and nothing happened, so the result
// tells whether the number is taken, not whether the action worked. Without a core the answer is
// false for every number.
bool ExecCommand(std::int32_t id) {
  TCore* program = Program();
  if (!program) return false;
  TExecState& state = program->Exec;
  TPlayList* list = List();
  for (const auto& [number, show] : ToolWindowCommands)
    if (number == id) {
      if (auto* main = dynamic_cast<TfrMain*>(frMain)) (main->*show)();
      return true;
    }
  for (const auto& [number, action] : LogicCommands)
    if (number == id) {
      if (program->AppLogic) (program->AppLogic.get()->*action)();
      return true;
    }
  if (id >= cmd::DriveA && id <= cmd::DriveZ) {
    // DriveA + 2 gives 'C' and so the root of drive C. The trailing backslash is needed because
    // AddFolderMedia joins folder and name without adding one.
    AddFolderMedia(std::string(1, static_cast<char>('A' + id - cmd::DriveA)) + ":\\");
    return true;
  }
  switch (id) {
  // File
  case cmd::FileInfo:
    // A visible playlist takes precedence over the playing file: the request is posted again as
    // CursorEntryInfo, which shows the entry under the cursor. Without a player the same path is
    // taken.
    if (!Player() || (frMain && frMain->PlayListVisible()))
      Post(cmd::CursorEntryInfo);
    else if (frMain)
      frMain->ShowFileInfo(Player()->FileName);
    return true;
  case cmd::FileOSDInfo:
    if (Player() && PlayerWindow) PlayerWindow->ShowOSDInfo(Player()->FileName);
    return true;
  case cmd::CursorEntryInfo:
    if (list && frMain && list->Entry(frMain->CursorEntry())) frMain->ShowFileInfo(list->Entry(frMain->CursorEntry())->FileName);
    return true;
  // Playback
  case cmd::UnloadFile:
    if (frMain) frMain->UnloadFile();
    return true;
  // While a file opens, these ask its opening for the state it opens in,
  // which the play state shows meanwhile.
  case cmd::Play:
    if (frMain) frMain->Play();
    return true;
  case cmd::PlayStop:
    if (frMain) {
      const std::uint8_t playState = frMain->GetPlayState();
      if (playState == 1 || playState == 3)
        frMain->Pause();
      else
        frMain->Play();
    }
    return true;
  case cmd::SpeedChange:
    if (frMain) frMain->ToggleSpeedPlay();
    return true;
  case cmd::Stop:
    if (frMain) frMain->Pause();
    return true;
  // Seek
  case cmd::FrameStep:
    if (frMain) frMain->FrameStep();
    return true;
  case cmd::FrameBack:
    if (frMain) frMain->FrameBack();
    return true;
  case cmd::SeekForward: SeekByPref('+', "Seek.KeySeek"); return true;
  case cmd::SeekBackward: SeekByPref('-', "Seek.KeySeek"); return true;
  case cmd::JumpForward: SeekByPref('+', "Seek.KeyJump"); return true;
  case cmd::JumpBackward: SeekByPref('-', "Seek.KeyJump"); return true;
  case cmd::Rewind:
    if (Player()) Player()->Rewind();
    return true;
  case cmd::SetBookmark:
    if (list) list->AddUserBookmark();
    return true;
  case cmd::CheckOpeningEnding: OpeningEndingMark(); return true;
  case cmd::SeekToLastPosition: SeekToLastPosition(); return true;
  case cmd::RepeatAB: RepeatAB(); return true;
  // Window
  case cmd::ControlPanel:
    if (frMain) frMain->ToggleControlPanel();
    return true;
  case cmd::Playlist: TogglePlaylist(); return true;
  case cmd::WindowFullScreen: FullScreen(state); return true;
  case cmd::OriginalSize: OriginalSize(); return true;
  case cmd::StayOnTop:
    if (frMain) frMain->ApplyStayOnTop(ToggleButton(cmd::StayOnTop, "FrontEnd.StayOnTop", "App.StayOnTop"));
    return true;
  case cmd::Minimize:
  case cmd::Maximize:
    // While the boss key hides the program, both commands are swallowed but still count as
    // performed. Otherwise they would bring the window back or change it behind the key's own
    // state.
    if (frMain && state.BossKeyState != 1) {
      if (id == cmd::Minimize) frMain->ToggleMinimize();
      else frMain->Maximize();
    }
    return true;
  case cmd::AdvancedPlaylist:
    if (frMain) {
      frMain->ToggleAdvPlayList();
      SetModel("Window.PlayList", frMain->IsButtonDown(cmd::Playlist));
    }
    return true;
  case cmd::BossKey: BossKey(state); return true;
  // Playlist
  case cmd::NextInPlaylist:
  case cmd::PreviousInPlaylist:
    if (list) {
      // Set before the move, so that the flag already stands while Next() or Previous() runs.
      list->UserSkip = true;
      if (id == cmd::NextInPlaylist) list->Next();
      else list->Previous();
    }
    return true;
  case cmd::PlaySelected:
    if (list && frMain && list->Count() > 0) list->PlayIndex(frMain->CursorEntry(), frMain->CursorBookmark());
    return true;
  case cmd::RemoveFromPlaylist:
    if (frMain) frMain->DeleteSelected();
    return true;
  case cmd::ClearPlaylist:
    if (list) list->Clear();
    return true;
  case cmd::MoveUp:
  case cmd::MoveDown:
    if (frMain) frMain->MoveSelected(id == cmd::MoveUp ? -1 : 1);
    return true;
  case cmd::ShufflePlaylist: Shuffle(); return true;
  case cmd::SortPlaylist:
    if (list) list->SortByPath();
    return true;
  case cmd::Report:
    if (frMain) frMain->MakeReport();
    return true;
  case cmd::Repeat: ToggleButton(cmd::Repeat, "Playlist.Repeat", "PList.Repeat"); return true;
  case cmd::ShowBookmarks:
    if (frMain) {
      frMain->SetShowBookmarks(ToggleButton(cmd::ShowBookmarks, "Playlist.ShowBookmarks", "PList.ShowMarks"));
      frMain->RedrawPlayGrid();
    }
    return true;
  case cmd::SearchFileOnDisk: SearchFileOnDisk(state); return true;
  case cmd::RemoveFileFromDisk: RemoveFileFromDisk(state); return true;
  case cmd::RepeatFile: RepeatOneFile(); return true;
  case cmd::RandomizePlaylist:
    if (list) list->Randomize();
    return true;
  // Video
  case cmd::VideoSettings:
    if (frMain) frMain->ShowVideoProps();
    return true;
  case cmd::Screenshot:
    if (frMain && frMain->IsButtonActive(cmd::Screenshot)) frMain->TakeScreenShot();
    return true;
  case cmd::Scale50:
  case cmd::Scale100:
  case cmd::Scale200:
    if (PlayerWindow) PlayerWindow->ResizeToVideo(id == cmd::Scale50 ? 50 : id == cmd::Scale100 ? 100 : 200);
    return true;
  case cmd::AspectAsIs:
  case cmd::Aspect16x9:
  case cmd::Aspect4x3:
  case cmd::AspectByWidth:
  case cmd::AspectByHeight: {
    // Indexed by the distance from AspectAsIs, so the five command numbers must be consecutive and
    // in the order of these pairs: Aspect4x3 lies at distance 2 and takes {4, 3}.
    static constexpr int ratios[][2] = {{0, 0}, {16, 9}, {4, 3}, {1, 0}, {0, 1}};
    if (frMain) frMain->SetAspectRatio(ratios[id - cmd::AspectAsIs][0], ratios[id - cmd::AspectAsIs][1]);
    return true;
  }
  case cmd::AspectCustom:
    if (frMain) frMain->SetCustomAspectRatio();
    return true;
  case cmd::AspectFree:
    if (frMain) frMain->SetAspectRatio(-1, -1);
    return true;
  case cmd::ZoomIn:
  case cmd::ZoomOut:
    if (frMain) frMain->Zoom(id == cmd::ZoomIn ? 5 : -5, id == cmd::ZoomIn ? 5 : -5);
    return true;
  case cmd::IncreaseBrightness:
  case cmd::DecreaseBrightness:
  case cmd::IncreaseContrast:
  case cmd::DecreaseContrast:
  case cmd::IncreaseSaturation:
  case cmd::DecreaseSaturation:
    if (Helper()) {
      // The six numbers must be consecutive, an increase before its decrease, in the order
      // brightness, contrast, saturation. DecreaseContrast lies at distance 3: 3 % 2 is 1, so the
      // step is -1, and 3 / 2 is 1, so the second argument gets it while the others stay 0.
      const int step = (id - cmd::IncreaseBrightness) % 2 == 0 ? 1 : -1;
      const int which = (id - cmd::IncreaseBrightness) / 2;
      Helper()->ChangeVideoColors(which == 0 ? step : 0, which == 1 ? step : 0, which == 2 ? step : 0);
    }
    return true;
  case cmd::ColorReset:
    if (Helper()) Helper()->SetVideoColors(50, 50, 50);
    return true;
  case cmd::CopyScreenshot:
    if (frMain) frMain->CopyFrameToClipboard();
    return true;
  // Subtitles
  case cmd::LoadSubtitles:
    if (TSubtitlesModel* subs = Subtitles()) subs->Load0();
    return true;
  case cmd::ShowSubtitles: ToggleSubtitles(); return true;
  case cmd::SubtitlesUp: SubtitlePosition(state, 1); return true;
  case cmd::SubtitlesDown: SubtitlePosition(state, -1); return true;
  case cmd::IncreaseSubtitleShift: SubtitleShift(state, -1); return true;
  case cmd::DecreaseSubtitleShift: SubtitleShift(state, 1); return true;
  // Sound
  case cmd::SoundSettings:
    if (frMain) frMain->ShowAudioProps();
    return true;
  case cmd::VolumeUp:
  case cmd::VolumeDown:
    // Core needs no test here or in the cases below, because the program pointer checked at the
    // top is a cast of it.
    Core->SetVolume(Core->GetVolume() + (id == cmd::VolumeUp ? 5 : -5));
    // The advanced playlist window's volume bar follows.
    if (auto* main = dynamic_cast<TfrMain*>(frMain); main && main->AdvPList)
      main->AdvPList->tbVol.SetPosition(main->VolumePosition());
    return true;
  case cmd::Mute: Mute(); return true;
  case cmd::SwitchAudioStream:
    if (program->FileModels.Audio && !PlayingURL) program->FileModels.Audio->NextStream();
    return true;
  case cmd::LoadSound:
    if (frMain) frMain->OpenSoundFile();
    return true;
  // Application and DVD
  case cmd::Exit: Core->AppExit(); return true;
  case cmd::Hibernate:
    if (Core->SystemHelper) Core->SystemHelper->Hibernate();
    return true;
  case cmd::MonitorOff:
    if (Core->SystemHelper) Core->SystemHelper->ToggleMonitorPower();
    return true;
  case cmd::HibernateOnListDone:
    if (list) ToggleListEndAction(list->HibernateAtListEnd, list->PowerOffAtListEnd, "Command.457");
    return true;
  case cmd::PowerOffOnListDone:
    if (list) ToggleListEndAction(list->PowerOffAtListEnd, list->HibernateAtListEnd, "Command.458");
    return true;
  case cmd::DVDMenu:
    if (Helper()) Helper()->ShowDVDTitleMenu();
    return true;
  default:
    return false;
  }
}
