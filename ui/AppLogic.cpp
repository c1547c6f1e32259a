/*
 * Connects named models, which skins and other parts can trigger, to the program's actions. Link
 * registers the commands through the lazy modeller and the toggles directly with the registry, and
 * Unlink takes both back. A command either posts a command id or calls a method here, while a
 * toggle posts its command only when its value differs from the state it stands for. The methods
 * that open files share one order: free the player, record the pending opening, change the list,
 * then play.
 */
#include "AppLogic.h"

#include "CmdC.h"
#include "Commands.h"
#include "CoreServices.h"
#include "Dialogs.h"
#include "FrontEnd.h"
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "PlayList.h"
#include "Player.h"
#include "SysUtils.h"

#include <shellapi.h>

#include <algorithm>

using classlib::AnsiToUtf8;
using classlib::ExtractFilePath;
using classlib::FileExists;

void TShellOpener::OpenMaximized(const std::string& target) {
  // The "open" verb lets the shell pick the program registered for the target, so help files and
  // web addresses both go through here.
  ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

namespace {
// Gives each command id a function of its own with the signature a blind handler needs. The id is
// fixed at compile time, so the object pointer is not used.
template <std::int32_t Id> void PostCommandOf(void*) {
  if (CommandCenter) CommandCenter->PostCommand(Id);
}

bool ButtonDown(std::int32_t command) { return frMain && frMain->IsButtonDown(command); }

// A toggle model posts its command when its value and the state it mirrors
// differ; the command writes the model back, which then matches.
void PostWhenDiffers(std::int32_t value, bool state, std::int32_t command) {
  // Any nonzero value counts as on. Setting mute from 0 to 1 with the button up posts cmd::Mute;
  // once the button is down and 1 is written back, the two agree and nothing more is posted, which
  // ends the circle.
  if ((value != 0) != state && CommandCenter) CommandCenter->PostCommand(command);
}
} // namespace

// ---- linking

void TAppLogic::Link() {
  // Makes a repeated call possible: the earlier models are removed before the same names are
  // registered again.
  Unlink();
  struct TCommandEntry {
    const char* name;
    TBlindHandler::TCode code; // nil: the model exists and does nothing
  };
  using T = TAppLogic;
  using detail::CallBlindMethod;
  // The table is built once and shared, so it holds only names and functions; the object is added
  // when the entries are registered below. Several names may lead to the same action, as
  // "App.About" and "Application.About" do.
  static const TCommandEntry commands[] = {
      {"About.DevLink", &CallBlindMethod<&T::OpenMakerSite, T>},
      {"About.DesLink", &CallBlindMethod<&T::OpenDesignerSite, T>},
      {"Application.Exit", &CallBlindMethod<&T::AppExit, T>},
      {"Application.Hibernate", &CallBlindMethod<&T::Hibernate, T>},
      {"Application.MonitorOff", &CallBlindMethod<&T::MonitorOff, T>},
      {"Application.PowerOff", &CallBlindMethod<&T::TogglePowerOff, T>},
      {"File.PlayDVD", &CallBlindMethod<&T::PlayDVDDisk, T>},
      {"File.OpenDVD", &CallBlindMethod<&T::OpenDVDFolder, T>},
      {"File.OSDInfo", &PostCommandOf<cmd::FileOSDInfo>},
      {"App.Prefs", &CallBlindMethod<&T::ShowPreferences, T>},
      {"GUI.ShowWindow(Preferences)", &CallBlindMethod<&T::ShowPreferences, T>},
      {"Application.SelectSkin", &CallBlindMethod<&T::ShowPreferences, T>},
      {"Video.FullScreen", nullptr},
      {"GUI.Minimize", nullptr},
      {"Video.ScreenshotCB", &PostCommandOf<cmd::CopyScreenshot>},
      {"Seek.SetBookmark", &CallBlindMethod<&T::AddBookmark, T>},
      {"Seek.SetOE", &PostCommandOf<cmd::CheckOpeningEnding>},
      {"Application.OpenPlayPause", &PostCommandOf<cmd::PlayStop>},
      {"Playback.Play", &PostCommandOf<cmd::Play>},
      {"Playback.Stop", &PostCommandOf<cmd::Stop>},
      {"Playback.RealStop", &PostCommandOf<cmd::UnloadFile>},
      {"PlayList.OpenFiles", &PostCommandOf<cmd::OpenFile>},
      {"PlayList.Prev", &PostCommandOf<cmd::PreviousInPlaylist>},
      {"PlayList.Next", &PostCommandOf<cmd::NextInPlaylist>},
      {"App.Maximize", &PostCommandOf<cmd::WindowFullScreen>},
      {"Window.FullScreen", &PostCommandOf<cmd::WindowFullScreen>},
      {"Window.Original", &PostCommandOf<cmd::OriginalSize>},
      {"Player.FrameStep", &PostCommandOf<cmd::FrameStep>},
      {"Player.SpeedPlay", &PostCommandOf<cmd::SpeedChange>},
      {"Player.ScreenShot", &PostCommandOf<cmd::Screenshot>},
      {"Application.Scheduler", &PostCommandOf<cmd::PowerOffOnListDone>},
      {"Sound.Switch", &PostCommandOf<cmd::SwitchAudioStream>},
      {"Window.FileInfo", &PostCommandOf<cmd::FileInfo>},
      {"Window.Filters", &PostCommandOf<cmd::DirectShowFilters>},
      {"Window.AudioProps", &PostCommandOf<cmd::SoundSettings>},
      {"Window.VideoProps", &PostCommandOf<cmd::VideoSettings>},
      {"Window.SubProps", &PostCommandOf<cmd::SubtitleSettings>},
      {"Application.Help", &CallBlindMethod<&T::ShowHelp, T>},
      {"Application.About", &CallBlindMethod<&T::ShowAbout, T>},
      {"App.About", &CallBlindMethod<&T::ShowAbout, T>},
      {"App.Minimize", &PostCommandOf<cmd::Minimize>},
      {"PList.AddFiles", &CallBlindMethod<&T::AddFiles, T>},
      {"PList.AddDir", &CallBlindMethod<&T::AddFolder, T>},
      {"PList.Remove", &CallBlindMethod<&T::DeleteSelected, T>},
      {"PList.Clear", &CallBlindMethod<&T::ClearList, T>},
      {"PList.MoveUp", &CallBlindMethod<&T::MoveSelectedUp, T>},
      {"PList.MoveDown", &CallBlindMethod<&T::MoveSelectedDown, T>},
      {"PList.Play", &CallBlindMethod<&T::PlayList, T>},
      {"PList.Save", &CallBlindMethod<&T::SavePlaylistAs, T>},
      {"PList.Jump", &PostCommandOf<cmd::JumpToFile>},
      {"PList.Sort", &CallBlindMethod<&T::SortList, T>},
      {"PList.Search", &PostCommandOf<cmd::SearchFileOnDisk>},
      {"PList.Report", &CallBlindMethod<&T::MakeReport, T>},
      {"PList.VisShuffle", &PostCommandOf<cmd::RandomizePlaylist>},
  };
  Modeller = std::make_unique<TLazyModeller>(ModelManager);
  Modeller->AddInt("GUI.StayOnTop", 1);
  for (const TCommandEntry& c : commands) Modeller->AddCommand(c.name, TBlindHandler{c.code, this});
  RegisterToggles();
}

TSInt32Model* TAppLogic::AddToggle(const char* name, std::int32_t value, TBlindHandler onChange) {
  auto model = std::make_unique<TSInt32Model>(value, onChange);
  // The plain pointer is taken before the model moves into the registry, which owns it from then
  // on. It may be used only while the model stays registered, so Unlink sets the members back to
  // null.
  TSInt32Model* toggle = model.get();
  ModelManager.Register(name, std::move(model));
  return toggle;
}

void TAppLogic::RegisterToggles() {
  const TXMLPrefs prefs = PrefsOrNone();
  // Play state and the playlist window start as off, while the other toggles start from their
  // stored preferences.
  SuperPlayModel = AddToggle("App.SuperPlay", 0, MakeHandler<&TAppLogic::SuperPlayChanged>(this));
  StayOnTopModel = AddToggle("App.StayOnTop", prefs.ReadInteger("FrontEnd.StayOnTop"),
                             MakeHandler<&TAppLogic::StayOnTopChanged>(this));
  MuteModel = AddToggle("Audio.Mute", prefs.ReadInteger("FrontEnd.Mute"), MakeHandler<&TAppLogic::MuteChanged>(this));
  PlayListWindowModel = AddToggle("Window.PlayList", 0, MakeHandler<&TAppLogic::PlayListWindowChanged>(this));
  RepeatModel = AddToggle("PList.Repeat", prefs.ReadInteger("Playlist.Repeat"),
                          MakeHandler<&TAppLogic::RepeatChanged>(this));
  ShuffleModel = AddToggle("PList.Shuffle", prefs.ReadInteger("Playlist.ShuffleOn"),
                           MakeHandler<&TAppLogic::ShuffleChanged>(this));
  ShowMarksModel = AddToggle("PList.ShowMarks", prefs.ReadInteger("Playlist.ShowBookmarks"),
                             MakeHandler<&TAppLogic::ShowMarksChanged>(this));
}

void TAppLogic::Unlink() {
  // The modeller also serves as the sign of being linked, so a second call does nothing.
  if (!Modeller) return;
  // Pairs each name with the address of its member, so that one loop can both unregister the model
  // and clear the pointer. A toggle added in RegisterToggles needs a row here as well, or its
  // pointer would outlive this call.
  const std::pair<const char*, TSInt32Model**> toggles[] = {
      {"App.SuperPlay", &SuperPlayModel}, {"App.StayOnTop", &StayOnTopModel},   {"Audio.Mute", &MuteModel},
      {"Window.PlayList", &PlayListWindowModel}, {"PList.Repeat", &RepeatModel}, {"PList.Shuffle", &ShuffleModel},
      {"PList.ShowMarks", &ShowMarksModel}};
  // A toggle whose name another model has taken since stays with the registry.
  for (const auto& [name, model] : toggles) {
    if (ModelManager.GetModel(name) == *model) ModelManager.Unregister(name);
    *model = nullptr;
  }
  Modeller.reset();
}

// ---- the models' handlers

void TAppLogic::ClearList() {
  if (TPlayList* list = List()) list->Clear();
}

void TAppLogic::PlayList() {
  if (TPlayList* list = List()) list->PlayCurrent();
}

void TAppLogic::SortList() {
  if (TPlayList* list = List()) list->SortByName();
}

void TAppLogic::AddBookmark() {
  if (TPlayList* list = List()) list->AddUserBookmark();
}

void TAppLogic::DeleteSelected() {
  if (frMain) frMain->DeleteSelected();
}

void TAppLogic::MoveSelectedUp() {
  // The sign is the direction: -1 moves the selected rows up and 1 moves them down.
  if (frMain) frMain->MoveSelected(-1);
}

void TAppLogic::MoveSelectedDown() {
  if (frMain) frMain->MoveSelected(1);
}

void TAppLogic::MakeReport() {
  if (frMain) frMain->MakeReport();
}

void TAppLogic::AppExit() {
  if (Core) Core->AppExit();
}

void TAppLogic::Hibernate() {
  if (Core && Core->SystemHelper) Core->SystemHelper->Hibernate();
}

void TAppLogic::MonitorOff() {
  if (Core && Core->SystemHelper) Core->SystemHelper->ToggleMonitorPower();
}

void TAppLogic::SuperPlayChanged() {
  // Fast play is playing too.
  const std::uint8_t state = frMain ? frMain->GetPlayState() : 0;
  // States 1 and 3 count as playing. A paused file, state 2, does not, so setting the model to 1
  // while paused posts PlayStop.
  const bool playing = state == 1 || state == 3;
  PostWhenDiffers(SuperPlayModel->GetValue(), playing, cmd::PlayStop);
}

void TAppLogic::StayOnTopChanged() {
  PostWhenDiffers(StayOnTopModel->GetValue(), ButtonDown(cmd::StayOnTop), cmd::StayOnTop);
}

void TAppLogic::MuteChanged() { PostWhenDiffers(MuteModel->GetValue(), ButtonDown(cmd::Mute), cmd::Mute); }

void TAppLogic::PlayListWindowChanged() {
  PostWhenDiffers(PlayListWindowModel->GetValue(), ButtonDown(cmd::Playlist), cmd::Playlist);
}

void TAppLogic::RepeatChanged() {
  // Repeat, shuffle and bookmarks are compared with a stored preference, where stay-on-top, mute
  // and the playlist window are compared with a button of the main window.
  PostWhenDiffers(RepeatModel->GetValue(), PrefsOrNone().ReadBool("PlayList.Repeat"), cmd::Repeat);
}

void TAppLogic::ShuffleChanged() {
  PostWhenDiffers(ShuffleModel->GetValue(), PrefsOrNone().ReadBool("PlayList.ShuffleOn"), cmd::ShufflePlaylist);
}

void TAppLogic::ShowMarksChanged() {
  PostWhenDiffers(ShowMarksModel->GetValue(), PrefsOrNone().ReadBool("Playlist.ShowBookmarks"), cmd::ShowBookmarks);
}

// ---- the user's actions

namespace {
// The open dialog of the open and add commands; false when cancelled.
bool ChooseMediaFiles(classlib::TOpenDialog& dialog, const char* titleKey) {
  dialog.Title = LangText(titleKey);
  dialog.Filter = frMain ? frMain->BuildOpenFilter() : std::string();
  // The open, add, folder and DVD actions all write this directory, so the dialog starts where the
  // last of them ended.
  dialog.InitialDir = PrefsOrNone().ReadString("FrontEnd.MediaDir");
  dialog.Options = classlib::ofHideReadOnly | classlib::ofAllowMultiSelect | classlib::ofEnableSizing;
  return dialog.Execute() && !dialog.Files().empty();
}
} // namespace

void TAppLogic::ShowPreferences() {
  // An open dialog is brought to the front, so there is never a second one from here.
  if (frConfig) {
    frConfig->BringDialogToFront();
    return;
  }
  if (!frMain) return;
  // The file opens again with the new settings, where it was, and paused
  // if it was; the files after it open as usual.
  if (frMain->ShowConfigDialog() && Host.GetPlayer())
    Replay({frMain->GetPlayState() == 2 ? TOpeningAsk::Pause : TOpeningAsk::Play, true});
  // Runs after a cancelled dialog as well as an accepted one, so that the next call can create a
  // new dialog.
  frMain->FreeConfigDialog();
}

void TAppLogic::OpenFiles() {
  classlib::TOpenDialog dialog;
  if (!ChooseMediaFiles(dialog, "Core.Title.Dialog.OpenFile")) return;
  TPlayList* list = List();
  if (!list) return;
  // The player is released before the list it plays from is cleared and sorted.
  list->FreePlayer();
  list->PendingOpening.Begin();
  const TXMLPrefs prefs = PrefsOrNone();
  prefs.WriteString("FrontEnd.MediaDir", ExtractFilePath(dialog.FileName));
  if (!prefs.ReadBool("PlayList.AddInsteadReplacing")) list->Clear();
  std::vector<std::string> names = dialog.Files();
  // CompareText ignores case, so "b.avi" comes after "A.avi" and before "C.avi", which a plain
  // comparison of bytes would not give.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return classlib::CompareText(a, b) < 0; });
  list->AddList(names);
  list->SortByPath();
  // Looked up only after the sorting, which moves entries and would make an earlier index point to
  // another file.
  const int index = list->Find(dialog.FileName);
  // Without an entry to play, the opening begun above is withdrawn, so that it does not stay
  // pending.
  if (!list->Entry(index)) list->PendingOpening.Drop();
  list->PlayIndex(index, 0);
}

void TAppLogic::AddFiles() {
  classlib::TOpenDialog dialog;
  if (!ChooseMediaFiles(dialog, "Core.Title.Dialog.AddFile")) return;
  PrefsOrNone().WriteString("FrontEnd.MediaDir", ExtractFilePath(dialog.FileName));
  if (TPlayList* list = List()) list->AddList(dialog.Files());
}

void TAppLogic::AddFolder() {
  if (!Core || !Core->SystemHelper) return;
  const std::string folder = Core->SystemHelper->BrowseForFolder(PrefsOrNone().ReadString("FrontEnd.MediaDir"));
  // An empty folder means that the choice was cancelled; the stored directory then stays as it is.
  if (folder.empty()) return;
  PrefsOrNone().WriteString("FrontEnd.MediaDir", folder);
  if (TPlayList* list = List()) list->AddFolder(folder);
}

void TAppLogic::SavePlaylistAs() {
  classlib::TSaveDialog dialog;
  dialog.Title = LangText("Core.Title.Dialog.SavePL");
  dialog.Filter = "Tarvel Playlist (*.kzp)|*.kzp|Winamp Playlist (*.m3u)|*.m3u|Winamp Playlist (*.pls)|*.pls";
  dialog.DefaultExt = "kzp";
  dialog.FileName = DefaultPlaylistName();
  dialog.Options = classlib::ofHideReadOnly | classlib::ofEnableSizing | classlib::ofOverwritePrompt;
  dialog.InitialDir = PrefsOrNone().ReadString("Playlist.PlaylistDir");
  if (!dialog.Execute()) return;
  PrefsOrNone().WriteString("Playlist.PlaylistDir", ExtractFilePath(dialog.FileName));
  TPlayList* list = List();
  if (!list) return;
  // Upper case makes "list.m3u" and "list.M3U" choose the same writer. An extension other than
  // these two, or none, is saved in the program's own format.
  const std::string ext = classlib::UpperCase(classlib::ExtractFileExt(dialog.FileName));
  bool saved;
  if (ext == ".M3U") saved = list->SaveToM3U(dialog.FileName);
  else if (ext == ".PLS") saved = list->SaveToPLS(dialog.FileName);
  else saved = list->SaveToKZP(dialog.FileName);
  // File names are in the system's code page, so the name is converted before it joins the UTF-8
  // message.
  if (!saved && Core) Core->ShowMessage(LangText("Error.SavePlaylist") + "\r\n" + AnsiToUtf8(dialog.FileName));
}

// Suggests a file name from the entry under the cursor, from the current one when there is no main
// window, or from the first one when that index has no entry. The preference chooses between the
// start of the shown name and the folder.
std::string TAppLogic::DefaultPlaylistName() {
  TPlayList* list = List();
  if (!list || list->Count() == 0) return "Playlist";
  const TPlayEntry* entry = list->Entry(frMain ? frMain->CursorEntry() : list->GetCurrentIndex());
  if (!entry) entry = list->Entry(0);
  std::string name;
  if (PrefsOrNone().ReadBool("PlayList.GetNamesFromFileTags")) {
    // The artist part of the shown name.
    name = entry->Name;
    // With " - " as the separator, "Artist - Title" gives "Artist". An empty separator must be
    // left out, because find would match it at 0 and cut the name to nothing.
    const std::size_t cut = NameSeparator.empty() ? std::string::npos : name.find(NameSeparator);
    if (cut != std::string::npos) name.resize(cut);
  } else {
    // The last folder of the path; a file in a drive's root gives "D:".
    const std::size_t end = entry->FileName.find_last_of('\\');
    if (end != std::string::npos) {
      // Searches for the backslash before the last one: "D:\Music\Live\a.mp3" gives "Live". A path
      // with its only backslash at the very start is searched from 0, since end - 1 would wrap
      // round to the largest value.
      const std::size_t start = entry->FileName.find_last_of('\\', end == 0 ? 0 : end - 1);
      name = start == std::string::npos || start >= end ? entry->FileName.substr(0, end)
                                                         : entry->FileName.substr(start + 1, end - start - 1);
    }
    if (Core) Core->ShowOSDText(AnsiToUtf8(name));
    if (name.find(':') != std::string::npos) name = entry->FileName;
  }
  // A name that contains ":/", as a network address does, gives an empty suggestion.
  if (name.find(":/") != std::string::npos) return "";
  return name;
}

void TAppLogic::ShowHelp() {
  std::string language = PrefsOrNone().ReadString("FrontEnd.Language");
  if (language.empty()) language = "Russian";
  const std::string folder = (Core ? Core->GetExeDir() : std::string()) + "Help\\";
  // The user's language is tried first and English second; the first file that exists is opened.
  // Only when both are missing does the alert appear.
  for (const std::string& file : {folder + language + ".chm", folder + "english.chm"})
    if (FileExists(file)) {
      Shell->OpenMaximized(file);
      return;
    }
  if (Core) Core->Alert(LangText("Core.Alert.Help"));
}

void TAppLogic::ShowAbout() {
  if (frMain) frMain->ShowAboutWindow();
}

// The flag is set only while ShowShutdownCountdown runs. A second call that arrives during the
// count-down therefore finds it set and powers off at once, without waiting for the end.
void TAppLogic::TogglePowerOff() {
  if (ShutdownPending) {
    ShutdownPending = false;
    ShutdownNow();
    return;
  }
  ShutdownPending = true;
  if (frMain) frMain->ShowShutdownCountdown();
  // However the count-down ended, it did not power off.
  ShutdownPending = false;
}

void TAppLogic::ShutdownNow() {
  // Playback ends before the system is told to power off, and the windows are closed last.
  StopPlayback();
  if (Core && Core->SystemHelper) Core->SystemHelper->PowerOff();
  if (frMain) {
    frMain->CloseWindow();
    frMain->CloseShutdownCountdown();
  }
}

void TAppLogic::StopPlayback() {
  if (TPlayList* list = List()) list->FreePlayer();
}

void TAppLogic::Replay(TOpeningStart start) {
  if (TPlayList* list = List()) {
    list->FreePlayer();
    // The start mode waits in PendingOpening for the opening that PlayCurrent begins, so it has to
    // be recorded before that call.
    list->PendingOpening.Begin(start);
    list->PlayCurrent();
  }
}

void TAppLogic::PlayDVDDisk() {
  if (Core) Core->ShowOSDText(LangText("OSD.DVD.Search"));
  std::string found;
  const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS); // no box for an empty drive
  // Stops at the first drive that holds the file, so with discs in D: and E: the one in D: is
  // played. Drives other than optical ones are passed over without looking for the file.
  for (char drive = 'C'; drive <= 'Z' && found.empty(); ++drive) {
    const std::string root = std::string(1, drive) + ":\\";
    if (GetDriveTypeA(root.c_str()) != DRIVE_CDROM) continue;
    if (FileExists(root + "VIDEO_TS\\VIDEO_TS.IFO")) found = root + "VIDEO_TS\\VIDEO_TS.IFO";
  }
  // The error mode belongs to the whole process, so the old one is put back before playing starts.
  SetErrorMode(errorMode);
  if (!found.empty()) PlayDVDFile(found);
  else if (Core) Core->ShowOSDText(LangText("OSD.DVD.NotFound"));
}

void TAppLogic::OpenDVDFolder() {
  if (!Core || !Core->SystemHelper) return;
  std::string folder = Core->SystemHelper->BrowseForFolder(PrefsOrNone().ReadString("FrontEnd.DVDFolder"));
  if (folder.empty()) return;
  // The file names below are appended directly, so the folder has to end in a backslash.
  folder = classlib::IncludeTrailingPathDelimiter(folder);
  PrefsOrNone().WriteString("FrontEnd.DVDFolder", folder);
  const std::string direct = folder + "VIDEO_TS.IFO";
  // Accepts the video folder itself as well as the one above it: choosing "E:\VIDEO_TS" finds the
  // file directly, and choosing "E:\" leads to "E:\VIDEO_TS\VIDEO_TS.IFO".
  PlayDVDFile(FileExists(direct) ? direct : folder + "VIDEO_TS\\VIDEO_TS.IFO");
}

void TAppLogic::PlayDVDFile(const std::string& path) {
  TPlayList* list = List();
  if (!list) return;
  list->FreePlayer();
  list->PendingOpening.Begin();
  PrefsOrNone().WriteString("FrontEnd.MediaDir", ExtractFilePath(path));
  // A disc always replaces the list, whereas OpenFiles keeps the old entries when the preference
  // asks for adding.
  list->Clear();
  list->AddFile(path);
  list->PlayCurrent();
}

void TAppLogic::OpenMakerSite() { Shell->OpenMaximized(MakerSite + "?l=a"); }

void TAppLogic::OpenDesignerSite() { Shell->OpenMaximized(DesignerSite); }
