// The program's root object: the start-up and shutdown sequences, the
// 100 ms core tick, the command lines of this and of later starts, and the
// core's services that reach the windows and the playback engine. Windows
// only.
#pragma once

#include "AppLogic.h"
#include "AppProxy.h"
#include "Codecs.h"
#include "CoreServices.h"
#include "ExecCmd.h"
#include "ExtCtrls.h"
#include "FileModels.h"
#include "MediaInfo.h"
#include "MediaStore.h"
#include "PlayerHost.h"
#include "WinAMP.h"
#include "WinIRC.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TDirectShowHelper;
class TMainOSDPanels;
class TUpdateCheck;
class TNICE;
class TOSDManager;
class TPlayer;
class TSubtitlesModel;
struct TPlayerServices;
class TPlayList;

class TCore : public TCoreServices, public IPlayerHost {
public:
  // The services only; Create runs the start-up.
  TCore();
  // After Create: the shutdown's last step (log "+Core.Destroy" ...), which
  // writes the preferences and starts the program again when asked to.
  ~TCore() override;

  // The start-up (log "+Core.Create" ... "-Core.Create"). Ends the process
  // for "/INSTALL", "/UNINSTALL" and a command line handed to a running copy.
  // An exception raised meanwhile passes on; the core it frees saves
  // nothing. stepDone is called after the steps "CmdParams" (no
  // preferences read yet) and "UpgradePrefs".
  static std::unique_ptr<TCore> Create(const std::function<void(std::string_view step)>& stepDone = {});

  // The program block's sequence after Create, in this order.
  void ShowInfoAndExit(); // "/INFO"
  void ShowGUI();         // the front end of "FrontEnd.Skin"
  void LoadModules();
  // Fills the playlist from a command line; at start-up and for every
  // command line handed over by a later start.
  void ProcessCmdLine(const std::string& commandLine, bool atStartUp = false);
  // The command line names files to play (not only to add).
  static bool PlaysItsFiles(const TCmdParams& params);
  // Tells the user when this start runs alone because the running copy did
  // not take its command line.
  void TellHandOverFailed();
  void StopListening(); // no more hand-overs
  void HideGUI();
  void FreeModules();
  // A subtitle file dropped on the main window: into the first subtitle
  // stream, with the subtitles window made (not shown) when missing.
  void LoadDroppedSubtitles(const std::string& fileName);

  void ReapplySkin() override;
  void AppExit() override;
  bool ExecCommand(std::int32_t id) override;
  // The application's handler of exceptions that reach the message loop.
  void OnException(classlib::TObject* sender, const std::exception& e);
  // Frees every form the application owns, the main window included.
  void DestroyForms();

  double StartTime = 0; // start-up, then the time of the last hand-over (date-time)
  std::unique_ptr<TAppProxyWindow> ProxyWindow;
  // The named command and toggle models and the user actions behind them;
  // linked from LoadModules to FreeModules.
  std::unique_ptr<TAppLogic> AppLogic;
  std::unique_ptr<classlib::TTimer> Timer; // the 100 ms core tick
  std::unique_ptr<TUpdateCheck> UpdateCheck; // from LoadModules to FreeModules
  std::unique_ptr<TWinIRC> WinIRC;         // the remote control client
  std::unique_ptr<TWinAMP> WinAMPBridge;   // the other player's plug-ins
  std::unique_ptr<TMediaCache> MediaCache;
  std::unique_ptr<TMediaSettings> MediaSettings;
  std::unique_ptr<TMainOSDPanels> OSDPanels;
  std::unique_ptr<TOSDManager> OSDManager;
  std::unique_ptr<TSubtitlesModel> SubtitlesModel;
  // The missing-decoder report: made at its first showing, kept to the end.
  std::unique_ptr<TfrCodecs> Codecs;
  // The ZIP-skin front end, while a ".zip" skin is shown.
  std::unique_ptr<TNICE> Nice;
  // What a new player reaches of the media cache and settings.
  TPlayerServices PlayerServices();
  // What a media information reaches of the program: language texts, the
  // system's probes, the open stream and the current entry.
  TMediaInfoServices MediaInfoServices();
  TMediaInfoServices GetMediaInfoServices() override { return MediaInfoServices(); }

  void Alert(const std::string& text) override;
  // Logged, and shown by the OSD manager from LoadModules to FreeModules.
  void ShowOSDText(const std::string& text) override;
  std::string ExpandMacros(const std::string& text) override;
  int GetVolume() override;
  void SetVolume(int value) override;
  // The one DirectShow helper; nil before LoadModules and after FreeModules.
  TDirectShowHelper* GetDirectShowHelper();

  // The playlist, from LoadModules to FreeModules; it owns the player of
  // the open file.
  std::unique_ptr<TPlayList> PlayList;
  TExecState Exec; // the command executor's state
  TPlayer* GetPlayer() override;
  void PlayCurrent() override;
  void FreePlayer() override;
  TPlayList* GetPlayList() override { return PlayList.get(); }
  // The open file's models, made and freed by the player.
  TFileModels FileModels;
  TFileModels* GetFileModels() override { return &FileModels; }
  std::string MediaInfoText(const std::string& fileName) override;
  // From LoadModules to FreeModules.
  std::unique_ptr<TSoundGlobal> SoundGlobal;
  TSoundGlobal* GetSoundGlobal() override { return SoundGlobal.get(); }
  TSubtitlesModel* GetSubtitlesModel() override { return SubtitlesModel.get(); }
  std::function<std::int64_t(const std::string& fileName)> DurationProbe() override;
  // Writes the playlist to "KZ.kzp" in the user's data folder and the
  // last entry's keys.
  void SavePlaylist();

private:
  void InitHandCursor();
  void CheckSingleInstance();
  void RegisterDefaultTypes(); // "/INSTALL"
  void UnregisterAllTypes();   // "/UNINSTALL"
  void InitAutoSave();
  void OnTimer();
  // The command lines handed over since the last tick.
  void ProcessPlayParams();
  // Set while hand-overs are processed: a message loop inside one (closing
  // the file that opens, an alert) runs the timer, which leaves the next
  // hand-overs to the loop that is processing them, in their order.
  bool processingPlayParams_ = false;
  std::string MediaStoreFile(const TMediaStore& store);

  bool created_ = false; // Create completed: the destructor shuts down
  bool handOverFailed_ = false;
};

// The program file, started again after shutdown when RestartRequested.
extern std::string RestartExePath;
