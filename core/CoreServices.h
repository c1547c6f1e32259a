// The core's services as every layer above reaches them: the preferences,
// language texts, models, modules, version information, the system helper,
// result logging and the tick notifier, and the few operations that the
// program on top provides (alerts, OSD texts, commands, macros, volume).
// One instance, the program's root object, in the global Core. Windows only.
#pragma once

#include "CPUMeter.h"
#include "CmdParams.h"
#include "ExplInt.h"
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
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TOptiBuilder;

class TCoreServices {
public:
  TCoreServices();
  virtual ~TCoreServices();
  TCoreServices(const TCoreServices&) = delete;
  TCoreServices& operator=(const TCoreServices&) = delete;

  std::unique_ptr<TCmdParams> CmdParams;
  std::unique_ptr<TModelManager> ModelManager;
  std::unique_ptr<TModuleManager> ModuleManager;
  std::unique_ptr<TBlindNotifier> Notifier; // called on every core tick
  // The processor-load sampler; only with "Plugins.CPUUsage.Enabled".
  std::unique_ptr<TCPU> CPU;
  // The shell integration over the section "FileTypes"; from the module
  // start-up to the module shutdown.
  std::unique_ptr<TExplorerIntegrator> ExplorerIntegrator;
  // The classic skin builder of the main window, which owns it; nil while
  // no skin package is loaded.
  TOptiBuilder* OptiBuilder = nullptr;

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
  std::string GetExeName();
  std::string GetExeDir(); // with a trailing "\"
  HWND GetAppHandle();
  // The folder of the user's playlist file, created when missing.
  std::string GetUserDataDir();
  std::string GetVersionText(); // "{MAJ}.{MIN}"

  // ---- provided by the program; without it they only log or do nothing.
  // Texts shown are screen texts (UTF-8: LangText, or AnsiToUtf8 of a name).
  // A modal message box, above all windows while the main window stays on top.
  virtual void Alert(const std::string& text);
  // The OSD information message; before the OSD manager exists the text
  // only goes to the log.
  virtual void ShowOSDText(const std::string& text);
  // What the user must see of a failure: on the OSD, or in an alert when
  // "OSD.Info.AlertMsg" is off.
  void ShowMessage(const std::string& text);
  // Runs one command at once; false for a number without an action.
  virtual bool ExecCommand(std::int32_t id);
  // Replaces "{TIME}", "{POS}", "{DUR}", "{TITLE}" and "{VERSION}" (the
  // product and its full version) in a text of the system's code page.
  virtual std::string ExpandMacros(const std::string& text);
  virtual int GetVolume(); // the main window's volume bar; 0 without it
  virtual void SetVolume(int value);
  // Ends the message loop (model "App.Exit", command 453).
  virtual void AppExit();
  virtual void ReapplySkin();

protected:
  TXMLTree ReadDefaults();
  void RenewPrefs();

private:
  std::string prefsUnreadable_; // a preferences file that could not be read: nothing is saved
};

// The one root object; nil until it is created and after it is freed.
extern TCoreServices* Core;

// The language text of a key as a screen text (UTF-8, from the table's code
// page); "{key}" before the language texts exist.
std::string LangText(std::string_view key);
// LangText over the texts as they are now, for work on another thread that
// must touch neither the core nor its language manager.
std::function<std::string(std::string_view key)> LangTextsNow();
// The preferences root; nil while there is no core.
TXMLPrefs* Prefs();
// The preferences root, or a set that reads empty values and writes nothing
// while there is no core.
TXMLPrefs PrefsOrNone();
// TCoreServices::LogResult; nothing while there is no core.
void LogResult(std::int32_t code, std::string_view scope);
