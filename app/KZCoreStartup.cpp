// The start-up and shutdown sequences of the core, its tick and the command
// lines of this and of later starts.
#include "KZCore.h"

#include "AppProxyText.h"
#include "AutoUpdate.h"
#include "CmdC.h"
#include "ConfigWiring.h"
#include "Commands.h"
#include "DShowHlp.h"
#include "ExecCmd.h"
#include "ExplInt.h"
#include "Forms.h"
#include "FrontEnd.h"
#include "MainUnit.h"
#include "MultiLog.h"
#include "NICE.h"
#include "OSDWiring.h"
#include "OtherGlobalVars.h"
#include "OwnFilters.h"
#include "PlayList.h"
#include "Player.h"
#include "PlayerWindow.h"
#include "SysUtils.h"
#include "SystemHelper.h"

#include <objbase.h>
#include <shellapi.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

using classlib::Application;
using classlib::Format;

// Filled by Create while the core is alive and read as the destructor's last act, when most of the
// core's members are already gone. That is why it is a global and not a member.
std::string RestartExePath;

namespace {
// The early ends: no core is freed and no preference is saved.
[[noreturn]] void EndProcessNow() { ExitProcess(0); }

// The first call returns the size with the closing zero, the second the length without it:
// "C:\Work" gives 8, then 7. A result that is not below the size means the call failed or the
// folder changed to a longer one in between; the answer is then empty, not cut off.
std::string CurrentFolder() {
  const DWORD size = GetCurrentDirectoryA(0, nullptr);
  std::string folder(size, '\0');
  const DWORD n = GetCurrentDirectoryA(size, folder.data());
  folder.resize(n < size ? n : 0);
  return folder;
}

// Posts instead of sending, so the command runs later from the main window's message loop and not
// inside the caller. The command travels in WPARAM and the opening in LPARAM. Without a main
// window the command is dropped.
void PostToMainWindow(std::int32_t id, std::uint32_t opening = 0) {
  if (frMain) PostMessageA(frMain->Handle(), WM_PLAYERCOMMAND, static_cast<WPARAM>(id), static_cast<LPARAM>(opening));
}
} // namespace

// ---- start-up

std::unique_ptr<TCore> TCore::Create(const std::function<void(std::string_view step)>& stepDone) {
  Log("+Core.Create");
  auto core = std::make_unique<TCore>();
  // Until the last step, an exception frees the core without its shutdown:
  // nothing is saved, and no handler is left pointing at it.
  struct TUnfinished {
    // This object is declared after the core, so on an exception it is destroyed first: the
    // handler, which holds a bare pointer to the core, is cleared before the core goes.
    bool Finished = false;
    ~TUnfinished() {
      if (!Finished) Application.OnException = nullptr;
    }
  } start;
  const auto done = [&stepDone](std::string_view step) {
    if (stepDone) stepDone(step);
  };
  // Paired with CoUninitialize at the end of the destructor, which a completed core reaches on the
  // same path as the rest of its shutdown.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  core->InitHandCursor();
  RestartExePath = core->GetExeName();
  const std::string commandLine = GetCommandLineA();
  Log("System.CmdLine=" + commandLine);
  core->CmdParams = std::make_unique<TCmdParams>();
  core->CmdParams->Parse(commandLine);
  done("CmdParams");
  Log("=== " + core->VersionInfo->FullVersion() + " ===");
  core->LoadPrefsFile();
  core->UpgradePrefs();
  done("UpgradePrefs");
  core->StartTime = classlib::Now();

  // Both switches need the preferences, because the integrator works on the "FileTypes" section.
  // They are handled before the single-instance check, so they do their work in this process even
  // while another copy runs.
  if (core->CmdParams->Has("/INSTALL")) {
    core->RegisterDefaultTypes();
    EndProcessNow();
  } else if (core->CmdParams->Has("/UNINSTALL")) {
    core->UnregisterAllTypes();
    EndProcessNow();
  }
  // Placed ahead of the models and the language, so that a start which only hands over its command
  // line ends before building them.
  core->CheckSingleInstance();

  core->ModelManager = std::make_unique<TModelManager>();
  // AppLogic is given references to the model manager and the core, so the manager must exist
  // first; the destructor frees the two in the reverse order.
  core->AppLogic = std::make_unique<TAppLogic>(*core->ModelManager, *core);
  core->LoadLanguage();
  core->ModelManager->Register("App.Exit", std::make_unique<TCommandModel>(MakeHandler<&TCore::AppExit>(core.get())));
  Application.OnException = [c = core.get()](classlib::TObject* sender, const std::exception& e) {
    c->OnException(sender, e);
  };
  Application.SetTitle(core->VersionInfo->Format("{P} {MAJ}.{MIN}"));
  core->Notifier = std::make_unique<TBlindNotifier>();
  // The switch is written into the preferences because ShowGUI and ReapplySkin read the skin from
  // there. It therefore stays in force after this run, once the shutdown has written them.
  if (core->CmdParams->Has("/SKIN")) core->Prefs->WriteString("FrontEnd.Skin", core->CmdParams->Value("/SKIN"));
  start.Finished = true;
  core->created_ = true;
  Log("-Core.Create");
  return core;
}

// Runs inside Create, before the caller has received the core, so the global is set here for code
// that reaches the program through it. The shell is notified once, after the whole list is
// associated.
void TCore::RegisterDefaultTypes() {
  Core = this; // still being created
  auto integrator = TExplorerIntegrator::ForProgram(Prefs->Section("FileTypes"), GetExeName());
  for (const char* ext : {"KZP", "M3U", "3GP", "ASF", "AVI", "DIVX", "FLV", "M1V", "M2V", "MKV", "MOV", "MP4", "MPE",
                          "MPG", "MPEG", "MPV", "OGM", "QT", "RM", "RMVB", "RV", "TS", "WM", "WMV", "MKA", "MP3", "OGG"})
    integrator->Associate(ext, true);
  integrator->NotifyShell();
  integrator->SetAviPropertyHandler(false);
}

// Takes the extensions from the integrator and not from the list used for "/INSTALL", so types
// associated at other times are covered as well.
void TCore::UnregisterAllTypes() {
  auto integrator = TExplorerIntegrator::ForProgram(Prefs->Section("FileTypes"), GetExeName());
  for (const std::string& ext : integrator->GetExtensions("*")) integrator->Associate(ext, false);
  integrator->NotifyShell();
  integrator->SetAviPropertyHandler(true);
}

void TCore::InitHandCursor() {
  classlib::Screen.SetCursors(classlib::crHandPoint, LoadCursorA(nullptr, MAKEINTRESOURCEA(32649))); // IDC_HAND
}

void TCore::CheckSingleInstance() {
  ProxyWindow = std::make_unique<TAppProxyWindow>();
  ProxyWindow->ProxyClassName = "Tarvel";
  ProxyWindow->ParentHandle = Application.Handle();
  // ClaimFirst stands last on purpose: with the preference, "/NEW" or "/INFO" the condition is
  // settled earlier and the claim is not attempted. Only a start that fails to claim tries to hand
  // over, and it ends here if the other copy accepts the text. That text carries the time, the
  // current folder and the raw command line, which ProcessPlayParams takes apart again.
  if (!Prefs->ReadBool("FrontEnd.MultiInstance") && !CmdParams->Has("/NEW") && !CmdParams->Has("/INFO") &&
      !ProxyWindow->ClaimFirst()) {
    if (ProxyWindow->SendToCopy(BuildHandOverText(classlib::Now(), CurrentFolder(), GetCommandLineA())))
      EndProcessNow();
    // No copy took it, and none will: a copy counted hung would swallow this
    // start and every later one, so this start runs as a copy of its own.
    Log("!Core.CheckSingleInstance: no running copy took the command line");
    handOverFailed_ = true;
  }
  ProxyWindow->SetActive(true);
}

// Separate from CheckSingleInstance, which runs before LoadLanguage and so has no texts for the
// alert; it only leaves the flag.
void TCore::TellHandOverFailed() {
  if (handOverFailed_) Alert(LangText("Core.Alert.CopyNotAnswering"));
}

// With "/INFO" the process ends here in any case, even when no file was named or there is no main
// window. Neither FreeModules nor the destructor runs, so nothing is saved.
void TCore::ShowInfoAndExit() {
  if (!CmdParams->Has("/INFO")) return;
  // The media-information window shows the first file named here.
  if (const std::vector<std::string> files = CmdParams->Files(); frMain && !files.empty()) frMain->ShowFileInfo(files.front());
  EndProcessNow();
}

// The skin's extension chooses the front end. A ZIP skin gets its own window through TNICE and the
// method returns early; when that window can't be launched, control falls through to the classic
// window, so the user is not left without one.
void TCore::ShowGUI() {
  Log("+TCore.ShowGUI");
  const std::string skin = Prefs->ReadString("FrontEnd.Skin");
  Log("Skin=<" + skin + ">");
  if (classlib::SameText(classlib::ExtractFileExt(skin), ".ZIP")) {
    // The skin's own window; the classic window stays hidden.
    Nice = std::make_unique<TNICE>(ModelManager.get());
    Nice->LoadFromSkinsDir(skin);
    AppLogic->Link();
    Nice->Modeller().SetString("App.Title", VersionInfo->Format("{P} {MAJ}.{MIN}{RI}"));
    // Closing the skin's window ends the program, so no hidden copy stays behind.
    Nice->OnWindowClosed = [this] { AppExit(); };
    if (Nice->LaunchSkin()) {
      Log("-TCore.ShowGUI");
      return;
    }
    Log("!TCore.ShowGUI: the ZIP skin has no window \"Main\", the classic window is shown");
  }
  frMain->LoadSkin(skin);
  frMain->SetVisible(true);
  frMain->RepaintAll();
  Log("-TCore.ShowGUI");
}

// The classic window is only hidden and can be shown again, while the ZIP front end is freed. The
// models are unlinked before that.
void TCore::HideGUI() {
  if (frMain) frMain->SetVisible(false);
  if (Nice) {
    AppLogic->Unlink();
    Nice.reset();
  }
}

// A ZIP skin is applied by taking the front end down and building it again through ShowGUI;
// another skin is loaded into the existing main window in place.
void TCore::ReapplySkin() {
  const std::string skin = Prefs->ReadString("FrontEnd.Skin");
  if (classlib::SameText(classlib::ExtractFileExt(skin), ".ZIP")) {
    HideGUI();
    ShowGUI();
    return;
  }
  frMain->LoadSkin(skin);
  if (PlayerWindow) PlayerWindow->LoadCover("");
  frMain->RepaintAll();
}

// Before LoadModules and after FreeModules there is no subtitles model, and the file is then
// ignored.
void TCore::LoadDroppedSubtitles(const std::string& fileName) {
  if (auto* main = dynamic_cast<TfrMain*>(frMain)) main->CreateSubtitles();
  if (SubtitlesModel) SubtitlesModel->Slot0->LoadFromFile(fileName);
}

// Builds the modules in order of need: media stores, OSD, helper, playlist, remote control,
// command centre, bridge, and the timer only near the end. FreeModules takes them down again, so a
// module added here needs its place there too.
void TCore::LoadModules() {
  Log("+Core.LoadModules");
  MediaCache = std::make_unique<TMediaCache>();
  MediaCache->Load(MediaStoreFile(*MediaCache));
  MediaSettings = std::make_unique<TMediaSettings>();
  MediaSettings->Load(MediaStoreFile(*MediaSettings));
  Log("Core.LoadModules: OSDManager");
  OSDPanels = std::make_unique<TMainOSDPanels>();
  TOSDEnvironment osd;
  osd.Panels = OSDPanels.get();
  // The environment holds functions and not pointers because the subtitles model and the helper
  // are made further down, and are freed before the OSD manager. Each call looks up what exists at
  // that moment.
  osd.Subtitles = [this] { return SubtitlesModel.get(); };
  osd.Helper = [this] { return GetDirectShowHelper(); };
  osd.HasPlayer = [this] { return GetPlayer() != nullptr; };
  OSDManager = std::make_unique<TOSDManager>(std::move(osd));
  DirectShowHelper = std::make_unique<TDirectShowHelper>();
  WireOwnAVISources();
  ModuleManager = std::make_unique<TModuleManager>(Prefs->Section("Modules"));
  ModuleManager->LoadModules();
  Log("Core.LoadModules: SoundGlobal");
  SoundGlobal = std::make_unique<TSoundGlobal>();
  Log("Core.LoadModules: SubtitlesModel");
  SubtitlesModel = std::make_unique<TSubtitlesModel>(ProgramSubtitleEnvironment(*ModelManager));
  if (auto* main = dynamic_cast<TfrMain*>(frMain))
    main->LoadSubtitleFile = [this](const std::string& fileName) { LoadDroppedSubtitles(fileName); };
  if (Prefs->ReadBool("Core.HighPriority")) SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
  Log("Core.LoadModules: CPU.Create");
  if (Prefs->ReadBool("Plugins.CPUUsage.Enabled")) CPU = std::make_unique<TCPU>(frMain->Handle());
  Log("Core.LoadModules: PlayList");
  NameSeparator = Prefs->ReadString("PlayList.Separator").substr(0, 255);
  PlayList = std::make_unique<TPlayList>();
  PlayList->Services = PlayerServices();
  // With add set, a missing node is created; otherwise the cache is only searched. The null test
  // covers calls made while there is no cache.
  PlayList->CacheNode = [this](const std::string& path, bool add) -> TXMLNode* {
    if (!MediaCache) return nullptr;
    return add ? MediaCache->FindOrAdd(path) : MediaCache->Find(path);
  };
  PlayList->FileHash = [](const std::string& path) {
    return TMediaCache::GetFileHash(path, PrefsOrNone().ReadBool("Playlist.FastIndex"));
  };
  PlayList->SettingsNode = [this](const std::string& hash) -> TXMLNode* {
    return MediaSettings ? MediaSettings->FindOrAdd(hash) : nullptr;
  };
  PlayList->ReadMedia = [this](const std::string& path) {
    TMediaInfo info(path, MediaInfoServices());
    info.RetreiveInfo();
    return TMediaFacts{info.Info.Artist, info.Info.Title, info.Info.Duration};
  };
  auto listModel = std::make_unique<TObjectModel>(PlayList.get());
  // The model is owned by the manager after the next line, and moving the unique_ptr does not move
  // the object, so the bare pointer stays good. It ends with Unregister, which is why FreeModules
  // clears OnChange first.
  PlayList->OnChange = [model = listModel.get()] { model->Changed(); };
  ModelManager->Register("PlayList", std::move(listModel));
  // The command line's files are pending from here: what the user presses
  // while the saved list and they are read is for them.
  if (PlaysItsFiles(*CmdParams)) PlayList->PendingOpening.Begin();
  // Must come before InitAutoSave, which selects the saved position in this list, and before the
  // start-up command line, which may clear or extend it.
  PlayList->AddFromKZP(GetUserDataDir() + "KZ.kzp");
  Log("Core.LoadModules: WinIRC");
  WinIRC = std::make_unique<TWinIRC>(*Prefs);
  WinIRC->OnButton = [this](const std::string& button) {
    // The client may be enabled a few lines below, before the command centre is made, hence the
    // test.
    if (CommandCenter) CommandCenter->ExecuteRemote(button);
    if (SoundGlobal && Prefs->ReadBool("Modules.WinLIRC.Sound.Enabled")) SoundGlobal->PlayClick();
  };
  WinIRC->OnConnected = [this] {
    BringAppToFront();
    ShowOSDText(LangText("OSD.WIRC.Connected"));
  };
  WinIRC->MainWindow = frMain->Handle();
  if (Prefs->ReadBool("Modules.WinLIRC.Enabled")) {
    if (Prefs->ReadBool("Modules.WinLIRC.AutoLoad")) WinIRC->StartServer();
    WinIRC->SetEnabled(true);
  }
  Log("Core.LoadModules: Main.Initialize");
  frMain->Initialize();
  Log("Core.LoadModules: TCommandCenter");
  CommandCenter = std::make_unique<TCommandCenter>(
      *Prefs, TCommandSink{[](std::int32_t id, std::uint32_t opening) { PostToMainWindow(id, opening); },
                           [this](const std::string& text) { ShowOSDText(text); }});
  Log("Core.LoadModules: TExplorerIntegrator");
  ExplorerIntegrator = TExplorerIntegrator::ForProgram(Prefs->Section("FileTypes"), GetExeName());
  Log("Core.LoadModules: WinAMP");
  TWinAMPHost host;
  host.PostCommand = [](int command) { PostToMainWindow(command); };
  host.PlayState = [] { return frMain ? static_cast<int>(frMain->GetPlayState()) : 0; };
  host.HasHelper = [this] { return GetDirectShowHelper() != nullptr; };
  host.Position = [this] { return GetDirectShowHelper()->GetPosition(); };
  host.Duration = [this] { return GetDirectShowHelper()->GetDuration(); };
  host.SetVolume = [this](int volume) { SetVolume(volume); };
  host.CurrentIndex = [this] { return PlayList ? PlayList->GetCurrentIndex() : -1; };
  // Answers for indexes 0 to 2 only, and only with a helper that has audio and a player with media
  // information; everything else gives no value. The range test protects the array access below.
  host.AudioInfo = [this](int what) -> std::optional<int> {
    const TDirectShowHelper* helper = GetDirectShowHelper();
    const TPlayer* player = GetPlayer();
    if (!helper || !helper->HasAudio || !player || !player->MediaInfo || what < 0 || what > 2) return std::nullopt;
    const auto audio = player->MediaInfo->FirstAudio();
    return audio ? std::optional<int>((*audio)[what]) : std::nullopt;
  };
  // Returns false without touching the two strings when there is no current entry.
  host.CurrentEntry = [this](std::string& file, std::string& name) {
    const TPlayEntry* entry = PlayList ? PlayList->CurrentEntry() : nullptr;
    if (!entry) return false;
    file = entry->FileName;
    name = entry->Name;
    return true;
  };
  WinAMPBridge = std::make_unique<TWinAMP>(std::move(host), GetExeDir(), Prefs->ReadBool("WinAMP.Emulate"),
                                           Application.Handle());
  WinAMPBridge->LoadPlugins();
  WireConfigPages(*this);
  Log("Core.LoadModules: Models Linkage");
  AppLogic->Link();
  Log("Core.LoadModules: Timer");
  // The tick is what takes handed-over command lines from the proxy window, and they need the
  // playlist, the main window and the command centre. Starting it here keeps the tick from running
  // against modules that are not made yet.
  Timer = std::make_unique<classlib::TTimer>();
  Timer->SetInterval(100);
  Timer->SetOnTimer([this](classlib::TObject*) { OnTimer(); });
  Log("Core.LoadModules: InitAutoSave");
  InitAutoSave();
  Log("Core.LoadModules: CheckUpdates");
  if (Prefs->ReadBool("Core.NotifyNewVerAvailable"))
    UpdateCheck = StartUpdateCheck(Prefs->ReadString("Core.UpdateAddress"), GetExeName(), frMain->Handle());
  Log("Core.LoadModules: AddTrayIcon");
  if (auto* main = dynamic_cast<TfrMain*>(frMain); main && main->MinimizeToTray) main->AddTrayIcon();
  Log("Core.LoadModules: LoadCover");
  if (PlayerWindow) PlayerWindow->LoadCover("empty");
  Log("-Core.LoadModules");
}

// Restores what FreeModules wrote at the last shutdown. It needs the loaded playlist and the
// command centre, so it runs after both.
void TCore::InitAutoSave() {
  frMain->SetPlayListWidth(Prefs->ReadInteger("Playlist.InternalPlaylistWidth"));
  if (Prefs->ReadBool("PlayList.OpenState.Enabled") && !Prefs->ReadBool("PlayList.OpenState.wasClosed"))
    frMain->ShowPlayList(true);
  const std::int32_t position = Prefs->ReadInteger("PlayList.PlayPos");
  // The saved position may not fit the list as read now: with 10 entries, 0 to 9 are accepted,
  // while 10 or -1 leaves the current entry alone.
  if (position >= 0 && position < PlayList->Count()) {
    PlayList->SetCurrentIndex(position);
    PlayList->Entries[position]->Selected = true;
  }
  // "FrontEnd.HideLogo" on means the logo is shown.
  if (!Prefs->ReadBool("FrontEnd.HideLogo") && PlayerWindow) PlayerWindow->HideLogo();
  if (Prefs->ReadBool("PlayList.ShuffleOn")) CommandCenter->PostCommand(cmd::ShufflePlaylist);
}

bool TCore::PlaysItsFiles(const TCmdParams& params) { return !params.Files().empty() && !params.Has("/ADD"); }

void TCore::OnTimer() {
  ProcessPlayParams();
  if (OSDManager) OSDManager->Tick();
  Notifier->Notify();
}

// The flag is cleared by a destructor, so an exception from one command line does not block later
// ticks for good. The proxy window is tested again on each round, since processing a line can run
// other code.
void TCore::ProcessPlayParams() {
  if (processingPlayParams_) return;
  processingPlayParams_ = true;
  const struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{processingPlayParams_};
  while (ProxyWindow && ProxyWindow->HasParams()) {
    const std::string text = ProxyWindow->PopParam();
    Log("Core.PlayParam(" + text + ")");
    THandOver handOver;
    if (!SplitHandOverText(text, handOver)) continue;
    const double t = HandOverTime(handOver.TimeText);
    // Date-times count days, and a day has 86,400,000 ms. A gap of 0.000004 days is 345.6 ms and
    // adds to the list; 0.00001 days is 864 ms and does not. StartTime moves along with each
    // hand-over, so starts at 0, 400 and 800 ms form one group although the last is 800 ms from
    // the first.
    const double d = std::fabs(StartTime - t) * 86400000.0;
    StartTime = t;
    Log(Format("Diff:%f ms", d));
    if (d < 500) handOver.CommandLine += " /ADD";
    Log("SetDir:" + handOver.Folder);
    // The later start may have run in another folder. Its relative file names are resolved against
    // the current folder, so this must precede ProcessCmdLine.
    SetCurrentDirectoryA(handOver.Folder.c_str());
    Log("ExecCmd:" + handOver.CommandLine);
    ProcessCmdLine(handOver.CommandLine);
  }
}

// Three cases: no files only brings the window forward; "/ADD" appends without playing; otherwise
// the files replace the list and play, or are appended and played when
// "PlayList.AddInsteadReplacing" is on.
void TCore::ProcessCmdLine(const std::string& commandLine, bool atStartUp) {
  Log("+TCore.ProcessCmdLine");
  TCmdParams params;
  params.Parse(commandLine);
  const bool add = params.Has("/ADD");
  // At start-up they have been pending since the list was made, before the
  // saved list was read; a Close pressed since ended that, and holds.
  if (PlaysItsFiles(params) && !atStartUp) PlayList->PendingOpening.Begin();
  const std::vector<std::string> files = params.Files();
  if (files.empty()) {
    Log("No params");
    if (frMain->IsMinimized()) frMain->RestoreWindow();
    SystemHelper->ForceForeground(frMain->Handle());
  } else {
    Prefs->WriteString("FrontEnd.MediaDir", classlib::ExtractFilePath(files.front()));
    const bool addInstead = Prefs->ReadBool("PlayList.AddInsteadReplacing");
    if (!add && !addInstead) PlayList->Clear();
    // The count after a possible Clear and before adding, and so the index of the first entry that
    // AddList appends.
    const int n = PlayList->Count();
    PlayList->AddList(files);
    // A folder without media, a list not read or a name that is no file
    // adds nothing: the emptied list would play nothing without a word.
    if (!add && !addInstead && PlayList->Count() == 0) {
      PlayList->PendingOpening.Drop();
      const std::string name = classlib::AnsiToUtf8(files.front());
      if (classlib::FileExists(files.front()) || classlib::DirectoryExists(files.front()))
        ShowMessage(classlib::StringReplaceAll(LangText("Core.Alert.NothingPlayable"), "%s", name));
      else
        ShowMessage(LangText("Command.Category.0") + "\"" + name + "\"" + LangText("Core.Alert.NotFound"));
    }
    if (!add) {
      Log("Exec Play");
      if (addInstead) {
        // The first added entry, or the last one of the first file.
        int index = n;
        // The scan runs to the end, so the last match wins: if the file was at 0 and is added
        // again at 3, index becomes 3. When the first name is a folder or a list, no entry matches
        // and n stays. If nothing was added, n is past the end, Entry finds nothing and the
        // pending opening is dropped.
        for (int i = 0; i < PlayList->Count(); ++i)
          if (PlayList->Entries[i]->FileName == files.front()) index = i;
        if (!PlayList->Entry(index)) PlayList->PendingOpening.Drop();
        PlayList->PlayIndex(index, -1);
      } else {
        // Only sets a flag on the main window; in this case nothing is played within this call.
        frMain->SetPlayAfterCmdLine(true);
      }
    }
    const std::string ext = classlib::ExtractFileExt(files.front());
    // Cuts the dot, so ".mkv" becomes "mkv". The start is 0 for a name without extension because
    // substr(1) on an empty string throws. Only a first file of type "V" brings the window to the
    // front.
    if (ExplorerIntegrator && ExplorerIntegrator->GetFileType(ext.substr(ext.empty() ? 0 : 1, 10)) == "V") {
      if (frMain->IsMinimized()) frMain->RestoreWindow();
      SystemHelper->ForceForeground(frMain->Handle());
    }
  }
  Log("-TCore.ProcessCmdLine");
}

void TCore::StopListening() {
  if (ProxyWindow) ProxyWindow->SetActive(false);
}

// The list is emptied here, ahead of FreeModules, so that SavePlaylist writes the emptied list.
void TCore::AppExit() {
  if (PlayList && Prefs->ReadBool("PlayList.EraseOnExit")) PlayList->Clear();
  Application.Terminate();
}

// The leading colons matter: without them the method would call itself without end.
bool TCore::ExecCommand(std::int32_t id) { return ::ExecCommand(id); }

void TCore::OnException(classlib::TObject*, const std::exception& e) { Log(std::string("!Exception: ") + e.what()); }

// ---- shutdown

void TCore::FreeModules() {
  Log("+Core.FreeModules");
  // A check still downloading is cancelled: it writes nothing into what
  // goes from here on.
  UpdateCheck.reset();
  Prefs->WriteInteger("Playlist.InternalPlaylistWidth", frMain->PlayListWidth());
  Prefs->WriteBool("PlayList.OpenState.wasClosed", !frMain->PlayListVisible());
  Prefs->WriteBool("Playlist.Repeat", frMain->RepeatDown());
  Prefs->WriteBool("Playlist.ShowBookmarks", frMain->ShowBookmarksDown());
  Prefs->WriteBool("PlayList.ShuffleOn", ShuffleOn);
  Prefs->WriteInteger("Playlist.PlayPos", PlayList->GetCurrentIndex());
  Prefs->WriteInteger("Subtitles.Size", frMain->SubtitleFontSize());
  Prefs->WriteString("PlayList.Separator", NameSeparator);
  // Stops the tick before the playlist and the OSD manager that it uses are freed.
  Timer.reset();
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  // Zero is written first so that an earlier session's position does not survive when no file is
  // open. The position is divided by 10,000, so 900,000,000 is stored as 90,000, which also keeps
  // long files within 32 bits. It has to be read before FreePlayer.
  Prefs->WriteInteger("Last.SeekPos", 0);
  if (TPlayer* player = GetPlayer())
    Prefs->WriteInteger("Last.SeekPos", static_cast<std::int32_t>(player->GetPosition() / 10000));
  FreePlayer();
  Log("Core.FreeModules:Main.Finalize");
  frMain->Finalize();
  AppLogic->Unlink();
  if (auto* main = dynamic_cast<TfrMain*>(frMain)) main->FreeAdvPlayList();
  Log("Core.FreeModules:PlayList.Save");
  SavePlaylist();
  PlayList->OnChange = nullptr;
  ModelManager->Unregister("PlayList");
  PlayList.reset();
  Log("Core.FreeModules:FreeGeneralPlugins");
  if (WinAMPBridge) WinAMPBridge->UnloadPlugins();
  WinAMPBridge.reset();
  if (CPU) {
    Log("Core.FreeModules:CPU.Free");
    CPU.reset();
  }
  if (WinIRC) {
    WinIRC->SetEnabled(false);
    if (Prefs->ReadBool("Modules.WinLIRC.AutoStop")) WinIRC->StopServer();
    Log("Core.FreeModules:WinIRC.Free");
    WinIRC.reset();
  }
  ExplorerIntegrator.reset();
  Log("Core.Destroy:Center.FreeNIL");
  CommandCenter.reset();
  // The CPU meter and the remote control client were given the main window's handle, and the
  // command centre posts to that window, so all three are gone before the forms are.
  DestroyForms();
  SubtitlesModel.reset();
  FileModels.Free();
  SoundGlobal.reset();
  ModuleManager->UnloadModules();
  ModuleManager.reset();
  DirectShowHelper.reset();
  OSDManager.reset();
  OSDPanels.reset();
  // Saved this late because the playlist's callbacks hand out nodes of both stores; with the
  // player and the playlist gone, their last changes are in.
  if (MediaSettings) MediaSettings->Save(MediaStoreFile(*MediaSettings), Prefs->ReadString("Media.Settings"));
  MediaSettings.reset();
  if (MediaCache) MediaCache->Save(MediaStoreFile(*MediaCache), Prefs->ReadString("Media.Cache"));
  MediaCache.reset();
  Log("-Core.FreeModules");
}

void TCore::DestroyForms() {
  for (;;) {
    classlib::TForm* form = nullptr;
    // The search begins again after each removal, because freeing a form can change the component
    // list, and an index kept from before could skip an entry or run past the end. Components that
    // are not forms are left alone.
    for (std::size_t i = 0; i < Application.ComponentCount() && !form; ++i)
      form = dynamic_cast<classlib::TForm*>(&Application.Components(i));
    if (!form) return;
    Log("Core.DestroyForm(" + form->ClassName() + ")");
    Application.RemoveComponent(*form).reset();
  }
}

TCore::~TCore() {
  // A core that Create did not complete stops here, so half-read preferences are not written over
  // the saved ones; its members are then freed in the ordinary way.
  if (!created_) return;
  Log("+Core.Destroy");
  Application.OnException = nullptr;
  Notifier.reset();
  if (ModelManager) ModelManager->Unregister("App.Exit");
  LanguageManager.reset();
  AppLogic.reset();
  ModelManager.reset();
  // Comes after FreeModules has put its last values into the preferences.
  SavePrefsFile(true);
  ProxyWindow.reset();
  VersionInfo.reset();
  CmdParams.reset();
  FontHelper.reset();
  SystemHelper.reset();
  CoUninitialize();
  Log("-Core.Destroy");
  // Last on purpose: the preferences are already written for the new process to read, and the
  // proxy window is gone, so this ending copy no longer takes command lines.
  if (RestartRequested) ShellExecuteA(nullptr, nullptr, RestartExePath.c_str(), nullptr, nullptr, SW_RESTORE);
}
