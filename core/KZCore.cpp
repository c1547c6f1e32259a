/*
 * Holds the preferences document and the services built around it. PrefsTree owns the nodes and
 * Prefs is a view on its root, so the methods that replace the tree's content rebuild the view
 * through RenewPrefs. LoadLanguage reads Prefs without checking it and therefore needs
 * LoadPrefsFile first. Playback keeps one player, which PlayCurrent replaces and playerOpening_
 * protects while a file opens. The free functions at the top also work without a core.
 */
#include "KZCore.h"

#include "Alert.h"
#include "CmdC.h"
#include "DShowHlp.h"
#include "Forms.h"
#include "FrontEnd.h"
#include "MultiLog.h"
#include "Player.h"
#include "SysUtils.h"

#include <cstddef>

using classlib::Format;
using classlib::IncludeTrailingPathDelimiter;
using classlib::StringReplaceAll;

TCore* Core = nullptr;

std::string LangText(std::string_view key) {
  if (!Core || !Core->LanguageManager) return "{" + std::string(key) + "}";
  return Core->LanguageManager->GetText(key);
}

// Fetch the pointer anew for each use: RenewPrefs replaces the object behind it, and
// SavePrefsFile(true) frees it.
TXMLPrefs* Prefs() { return Core ? Core->Prefs.get() : nullptr; }

TXMLPrefs PrefsOrNone() { return Prefs() ? *Prefs() : TXMLPrefs(nullptr); }

void LogResult(std::int32_t code, std::string_view scope) {
  if (Core) Core->LogResult(code, scope);
}

TCore::TCore()
    : VersionInfo(std::make_unique<TFileVersionInfo>(GetExeName())),
      SystemHelper(std::make_unique<TSystemHelper>()),
      FontHelper(std::make_unique<TFontHelper>()) {}

// ---- Preferences

TPrefsLocations TCore::PrefsLocations() {
  TPrefsLocations where;
  where.ProgramFile = classlib::ChangeFileExt(GetExeName(), ".xml");
  const std::string user = SystemHelper->GetAppDataDir();
  const std::string common = SystemHelper->GetCommonAppDataDir();
  // A folder the system cannot name stays empty here instead of becoming the relative path
  // "Tarvel\".
  if (!user.empty()) where.UserDir = user + "Tarvel\\";
  if (!common.empty()) where.CommonDir = common + "Tarvel\\";
  where.MultiUserSystem = SystemHelper->IsWinNT();
  return where;
}

void TCore::RenewPrefs() { Prefs = std::make_unique<TXMLPrefs>(PrefsTree ? PrefsTree->Root.get() : nullptr); }

TXMLTree TCore::ReadDefaults() {
  classlib::TResourceStream resource("InitPrefs");
  TXMLTree defaults;
  defaults.LoadFromStream(resource);
  return defaults;
}

void TCore::LoadPrefsFile() {
  PrefsTree = std::make_unique<TXMLTree>();
  // InitPrefs writes into *PrefsTree, so the tree has to exist before this call. The view is
  // rebuilt afterwards because loading may leave the tree with another root.
  LoadPrefsDocument(*PrefsTree, PrefsLocations(), [this](TXMLTree&) { InitPrefs(); });
  RenewPrefs();
}

void TCore::InitPrefs() {
  Log("+TCore.InitPrefs");
  *PrefsTree = ReadDefaults();
  RenewPrefs();
  // The character set of the system's hint (status) font.
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth); // the size every system version knows
  int charset = DEFAULT_CHARSET;
  // If the query fails, DEFAULT_CHARSET is what gets stored below.
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
    charset = metrics.lfStatusFont.lfCharSet;
  Prefs->WriteInteger("OSD.Info.Font.Charset", charset);
  Prefs->WriteInteger("Subtitles.Charset", charset);
  // The mask keeps the primary language and drops the regional variant: 0x0C07, Austrian German,
  // becomes 0x07, German.
  Prefs->WriteString("FrontEnd.Language", DefaultLanguageName(GetUserDefaultLangID() & 0x3FF));
  Log("-TCore.InitPrefs");
}

void TCore::UpgradePrefs() {
  Log("+TCore.UpgradePrefs");
  const std::string appBuild = VersionInfo->Format("{B}");
  Log("= AppBuild: " + appBuild + ", PrefsBuild: " + PrefsBuild(*PrefsTree));
  if (UpgradePrefsDocument(*PrefsTree, appBuild, [this] { return ReadDefaults(); })) RenewPrefs();
  Log("-TCore.UpgradePrefs");
}

void TCore::SavePrefsFile(bool freeAfterwards) {
  const TPrefsStamp stamp{VersionInfo->Format("{P}"), VersionInfo->Format("{MAJ}.{MIN}"), VersionInfo->Format("{B}")};
  // The names returned are the files that could not be written. A failure is only logged, and the
  // preferences are still freed below when asked for.
  for (const std::string& file : SavePrefsDocument(*PrefsTree, PrefsLocations(), stamp))
    Log("!TCore.SavePrefsFile: cannot write " + file);
  if (freeAfterwards) {
    // The view goes before the tree it points into.
    Prefs.reset();
    PrefsTree.reset();
  }
}

// ---- Language texts

void TCore::LoadLanguage() {
  if (!LanguageManager) LanguageManager = std::make_unique<TLanguageManager>();
  const std::string language = Prefs->ReadString("FrontEnd.Language");
  LanguageManager->Clear();
  // English is loaded first, so a key the chosen language lacks keeps its English text, and a
  // missing language file leaves the whole table English.
  LanguageManager->LoadFromResource("LangEn");
  if (language == "Russian") LanguageManager->LoadFromResource("LangRu");
  else if (language != "English") LanguageManager->LoadFromFile(GetExeDir() + "Langs\\" + language + ".txt");
}

// ---- Services

void TCore::LogResult(std::int32_t code, std::string_view scope) {
  // Failure codes have the top bit set and so are negative as signed numbers; zero and positive
  // results are not logged. The cast prints the bit pattern, as in "!E:80004005 (scope)", and the
  // explicit length is needed because a string_view need not end in a null character.
  if (code < 0) Log(Format("!E:%.8x (%.*s)", static_cast<unsigned>(code), static_cast<int>(scope.size()), scope.data()));
}

void TCore::Alert(const std::string& text) {
  Log("Core.Alert(" + text + ")");
  MessageBeep(MB_OK);
  TfrAlert& alert = classlib::Application.InsertComponent(std::make_unique<TfrAlert>());
  const bool onTop = frMain && frMain->StayOnTopActive();
  // With the main window on top, an open configuration dialog lends its topmost place to the
  // alert; without that dialog the alert is made topmost itself. The same choice is undone after
  // the modal loop.
  IConfigDialog* config = onTop ? frConfig : nullptr;
  if (config) config->LendTopmost(alert.Handle(), true);
  else if (onTop) SetStayOnTop(alert.Handle(), true);
  alert.SetMessage(text);
  alert.ShowModal();
  if (config) config->LendTopmost(alert.Handle(), false);
  else if (onTop) SetStayOnTop(alert.Handle(), false);
  // The application owned the form since InsertComponent; RemoveComponent hands it back and reset
  // frees it.
  classlib::Application.RemoveComponent(alert).reset();
}

std::string TCore::ExpandMacros(const std::string& text) {
  std::string result = text;
  // The value arrives as a function, so it is computed only when the macro occurs in the text.
  auto replace = [&result](std::string_view macro, auto value) {
    if (result.find(macro) != std::string::npos) result = StringReplaceAll(result, macro, value());
  };
  replace("{TIME}", [] { return TSystemHelper::ClockText(); });
  TPlayer* player = GetPlayer();
  replace("{POS}", [&] { return TSystemHelper::FormatTime("{H}:{M}:{S}", player ? player->GetPosition() : 0); });
  replace("{DUR}", [&] { return TSystemHelper::FormatTime("{H}:{M}:{S}", player ? player->GetDuration() : 0); });
  // The title is replaced last, so a caption that itself contains "{POS}" is shown as it stands.
  replace("{TITLE}", [] { return frMain ? frMain->CaptionText() : std::string("Tarvel"); });
  return result;
}

void TCore::ShowOSDText(const std::string& text) {
  // The OSD manager shows the text here once it exists.
  Log("Core.ShowOSDText(" + text + ")");
}

TDirectShowHelper* TCore::GetDirectShowHelper() { return DirectShowHelper.get(); }

TPlayer* TCore::GetPlayer() { return Player.get(); }

void TCore::PlayCurrent() {
  if (CurrentEntry.empty() || !DirectShowHelper || playerOpening_) return;
  FreePlayer();
  // Has to be read before the file opens, since opening may show windows that change the
  // foreground.
  if (frMain) frMain->SetForegroundAtPlay(GetForegroundWindow() == frMain->Handle());
  Player = std::make_unique<TPlayer>(*DirectShowHelper);
  // The playlist's end-of-file handling takes over here; one file just
  // shows that it paused.
  Player->OnDone = [] {
    if (CommandCenter) CommandCenter->PostCommand(105);
  };
  // Set only after FreePlayer, which does nothing while the flag is up. Until this method ends, a
  // nested PlayCurrent or FreePlayer returns at once and leaves the opening player alone.
  const classlib::TFlagScope opening(playerOpening_);
  Player->PlayFile(CurrentEntry);
}

void TCore::FreePlayer() {
  if (!playerOpening_) Player.reset();
}

std::string TCore::GetExeName() { return classlib::Application.ExeName(); }

std::string TCore::GetExeDir() { return classlib::ExtractFilePath(GetExeName()); }

HWND TCore::GetAppHandle() { return classlib::Application.Handle(); }

std::string TCore::GetUserDataDir() {
  std::string dir = GetExeDir();
  const TPrefsLocations where = PrefsLocations();
  if (where.MultiUserSystem && Prefs->ReadBool("App.IsMultiUser")) {
    // "App.UserPrefs" 0 selects the common folder, any other number the user's own.
    const std::string chosen = Prefs->ReadInteger("App.UserPrefs") == 0 ? where.CommonDir : where.UserDir;
    if (!chosen.empty()) dir = chosen; // else the program folder
  }
  dir = IncludeTrailingPathDelimiter(dir);
  if (!classlib::DirectoryExists(dir)) classlib::CreateDir(dir);
  return dir;
}

std::string TCore::GetVersionText() { return VersionInfo->Format("{MAJ}.{MIN}"); }

int TCore::GetVolume() { return frMain ? frMain->VolumePosition() : 0; }

void TCore::SetVolume(int value) {
  // The main window holds the volume, so a value set before it exists is lost.
  if (frMain) frMain->SetVolumePosition(value);
}
