// The root object of the player, one instance in the global Core, and the
// services the rest of the player reaches through it: language texts, the
// preferences, result logging, alerts, text macros, folders and the volume.
// Windows only.
#pragma once

#include "FileVersionInfo.h"
#include "FontHelper.h"
#include "LanguageManager.h"
#include "PrefsFile.h"
#include "SystemHelper.h"
#include "XMLPrefs.h"
#include "XMLTree.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TCore {
public:
  TCore();
  ~TCore();
  TCore(const TCore&) = delete;
  TCore& operator=(const TCore&) = delete;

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
  // ShowOSDText, GetPlayer, GetDirectShowHelper, SavePlaylist and
  // ExecCommand come with the OSD manager, the playlist, the DirectShow
  // helper and the command executor they lead to; so do the position and
  // duration of a player in ExpandMacros.

private:
  TXMLTree ReadDefaults();
  void RenewPrefs();
};

// The one core; nil until it is created and after it is freed.
extern TCore* Core;

// The language text of a key; "{key}" before the language texts exist.
std::string LangText(std::string_view key);
// The preferences root; nil while there is no core.
TXMLPrefs* Prefs();
// TCore::LogResult; nothing while there is no core.
void LogResult(std::int32_t code, std::string_view scope);
