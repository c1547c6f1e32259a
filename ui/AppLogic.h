// The program's actions and switch states as named models (commands that
// skins, menus and windows find by name, and seven on/off states that
// mirror the main window's buttons), and the larger user actions behind the
// file and folder dialogs, help, about, preferences, power-off and DVD
// playback. One instance, owned by the program's core. Main thread only.
#pragma once

#include "ModelMgr.h"
#include "Opening.h"
#include "PlayerHost.h"

#include <memory>
#include <string>

class TPlayList;

// What the application logic asks of the shell. Tests put a recorder in
// its place.
class TShellOpener {
public:
  virtual ~TShellOpener() = default;
  // Opens a file or a web address with its program, maximised.
  virtual void OpenMaximized(const std::string& target);
};

class TAppLogic {
public:
  // Registers nothing until Link.
  TAppLogic(TModelManager& models, IPlayerHost& host) : ModelManager(models), Host(host) {}
  ~TAppLogic() { Unlink(); }
  TAppLogic(const TAppLogic&) = delete;
  TAppLogic& operator=(const TAppLogic&) = delete;

  // Registers the command and toggle models; unlinks first when linked.
  void Link();
  // Removes them; nothing when not linked.
  void Unlink();
  bool Linked() const { return Modeller != nullptr; }

  // ---- the user's actions
  void ShowPreferences();
  // The open dialog: the chosen files replace the list (unless
  // "PlayList.AddInsteadReplacing"), which is sorted by path; the first
  // chosen plays.
  void OpenFiles();
  void AddFiles();
  void AddFolder();
  // As KZP, M3U or PLS by the chosen name's extension.
  void SavePlaylistAs();
  void ShowHelp();
  void ShowAbout();
  // Shows the power-off count-down; during it (or while it is pending)
  // powers off at once.
  void TogglePowerOff();
  // Frees the player, powers off and closes the windows.
  void ShutdownNow();
  void StopPlayback();
  // The first CD-ROM drive, C: to Z:, holding a DVD.
  void PlayDVDDisk();
  void OpenDVDFolder();
  void PlayDVDFile(const std::string& path);
  // Opens the current entry again as start asks.
  void Replay(TOpeningStart start = {});
  void OpenMakerSite();
  void OpenDesignerSite();
  // The name the save dialog proposes; empty for none.
  std::string DefaultPlaylistName();

  TModelManager& ModelManager;
  IPlayerHost& Host;
  std::unique_ptr<TLazyModeller> Modeller; // while linked
  // The seven toggles, owned by the registry while linked.
  TSInt32Model* SuperPlayModel = nullptr;
  TSInt32Model* MuteModel = nullptr;
  TSInt32Model* PlayListWindowModel = nullptr;
  TSInt32Model* StayOnTopModel = nullptr;
  TSInt32Model* RepeatModel = nullptr;
  TSInt32Model* ShuffleModel = nullptr;
  TSInt32Model* ShowMarksModel = nullptr;

  // The home pages of the program's maker and of the default skin's designer.
  std::string MakerSite = "https://tarvel.example/";
  std::string DesignerSite = "https://tarvel.example/skins/";
  std::unique_ptr<TShellOpener> Shell = std::make_unique<TShellOpener>();

private:
  // The playlist as it is now; nil before it exists and after it is freed.
  TPlayList* List() { return Host.GetPlayList(); }
  void RegisterToggles();
  TSInt32Model* AddToggle(const char* name, std::int32_t value, TBlindHandler onChange);

  // The handlers of the models: each looks up what it acts on when it runs.
  void ClearList();
  void PlayList();
  void SortList();
  void AddBookmark();
  void DeleteSelected();
  void MoveSelectedUp();
  void MoveSelectedDown();
  void MakeReport();
  void AppExit();
  void Hibernate();
  void MonitorOff();
  void SuperPlayChanged();
  void StayOnTopChanged();
  void MuteChanged();
  void PlayListWindowChanged();
  void RepeatChanged();
  void ShuffleChanged();
  void ShowMarksChanged();
};
