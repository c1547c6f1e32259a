// The root object of the player, one instance in the global Core: the
// program's start-up and shutdown sequences, the 100 ms core tick, the
// command lines of this and of later starts, and the services the rest of
// the player reaches through it: language texts, the preferences, result
// logging, alerts, text macros, folders and the volume. Windows only.
#pragma once

#include "AppProxy.h"
#include "CmdParams.h"
#include "ExtCtrls.h"
#include "FileVersionInfo.h"
#include "FontHelper.h"
#include "LanguageManager.h"
#include "ModelMgr.h"
#include "Modules.h"
#include "PrefsFile.h"
#include "SystemHelper.h"
#include "XMLPrefs.h"
#include "XMLTree.h"

#include <windows.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

class TDirectShowHelper;
class TPlayer;

class TCore {
public:
  // The services only; Create runs the start-up.
  TCore();
  // After Create: the shutdown's last step (log "+Core.Destroy" ...), which
  // writes the preferences and starts the program again when asked to.
  ~TCore();
  TCore(const TCore&) = delete;
  TCore& operator=(const TCore&) = delete;

  // The start-up (log "+Core.Create" ... "-Core.Create"). Ends the process
  // for "/INSTALL", "/UNINSTALL" and a command line handed to a running copy.
  static std::unique_ptr<TCore> Create();

  // The program block's sequence after Create, in this order.
  void ShowInfoAndExit(); // "/INFO"
  void ShowGUI();         // the front end of "FrontEnd.Skin"
  void LoadModules();
  // Fills the playlist from a command line; at start-up and for every
  // command line handed over by a later start.
  void ProcessCmdLine(const std::string& commandLine);
  void StopListening(); // no more hand-overs
  void HideGUI();
  void FreeModules();

  void ReapplySkin();
  // Ends the message loop (model "App.Exit", command 453).
  void AppExit();
  // Runs one command at once; false for a number without an action.
  bool ExecCommand(std::int32_t id);
  // The application's handler of exceptions that reach the message loop.
  void OnException(classlib::TObject* sender, const std::exception& e);
  // Frees every form the application owns, the main window included.
  void DestroyForms();

  double StartTime = 0; // start-up, then the time of the last hand-over (date-time)
  std::unique_ptr<TCmdParams> CmdParams;
  std::unique_ptr<TAppProxyWindow> ProxyWindow;
  std::unique_ptr<TModelManager> ModelManager;
  std::unique_ptr<TModuleManager> ModuleManager;
  std::unique_ptr<classlib::TTimer> Timer; // the 100 ms core tick
  std::unique_ptr<TBlindNotifier> Notifier; // called on every core tick

  std::unique_ptr<TFileVersionInfo> VersionInfo;
  std::unique_ptr<TSystemHelper> SystemHelper;
  std::unique_ptr<TFontHelper> FontHelper;
  std::unique_ptr<TLanguageManager> LanguageManager;
  std::unique_ptr<TXMLPrefs> Prefs;    // on the root of PrefsTree
  std::unique_ptr<TXMLTree> PrefsTree; // the preferences document

  // The preferences: "KZ.xml" beside the program (built from the defaults
  // when it is missing) and, in multi-user mode, the copies under the
  // application-data folders.
  void LoadPrefsFile();
  void InitPrefs();
  void UpgradePrefs();
  void SavePrefsFile(bool freeAfterwards);
  TPrefsLocations PrefsLocations();

  // The built-in English table, overlaid by the language of
  // "FrontEnd.Language": the built-in Russian one or "Langs\<name>.txt".
  void LoadLanguage();

  // Writes "!E:<code> (<scope>)" to the log for a failure code.
  void LogResult(std::int32_t code, std::string_view scope);
  // A modal message box, above all windows while the main window stays on top.
  void Alert(const std::string& text);
  // Replaces "{TIME}", "{POS}", "{DUR}" and "{TITLE}".
  std::string ExpandMacros(const std::string& text);
  std::string GetExeName();
  std::string GetExeDir(); // with a trailing "\"
  HWND GetAppHandle();
  // The folder of the user's playlist file, created when missing.
  std::string GetUserDataDir();
  std::string GetVersionText(); // "{MAJ}.{MIN}"
  int GetVolume();              // the main window's volume bar; 0 without it
  void SetVolume(int value);
  // The OSD information message. The OSD manager shows it once it exists;
  // until then the text only goes to the log.
  void ShowOSDText(const std::string& text);
  // The one DirectShow helper; nil before LoadModules and after FreeModules.
  TDirectShowHelper* GetDirectShowHelper();
  // The open file's player; nil when no file is open.
  TPlayer* GetPlayer();
  // SavePlaylist comes with the playlist.

  // Until the playlist exists, the first file of the last command line that
  // replaced the list stands for its current entry, and the core keeps the
  // player of the open file. The playlist takes both over: its PlayCurrent,
  // FreePlayer and current player replace these.
  std::string CurrentEntry;
  std::unique_ptr<TPlayer> Player;
  // Plays the current entry in a new player; nothing when there is none.
  void PlayCurrent();
  // Frees the player; playback stops.
  void FreePlayer();

private:
  TXMLTree ReadDefaults();
  void RenewPrefs();

  void InitHandCursor();
  void CheckSingleInstance();
  void InitAutoSave();
  void OnTimer();
  // The command lines handed over since the last tick.
  void ProcessPlayParams();

  bool created_ = false; // Create ran: the destructor shuts down
  // A file is opening: the player stays while its alerts run their modal
  // loops, where other commands may arrive.
  bool playerOpening_ = false;
};

// The one core; nil until it is created and after it is freed.
extern TCore* Core;
// The program file, started again after shutdown when RestartRequested.
extern std::string RestartExePath;

// The language text of a key; "{key}" before the language texts exist.
std::string LangText(std::string_view key);
// The preferences root; nil while there is no core.
TXMLPrefs* Prefs();
// The preferences root, or a set that reads empty values and writes nothing
// while there is no core.
TXMLPrefs PrefsOrNone();
// TCore::LogResult; nothing while there is no core.
void LogResult(std::int32_t code, std::string_view scope);
