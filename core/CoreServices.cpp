/*
 * Holds the services the program shares and reaches them through the global Core, with free
 * functions that have fixed fallbacks while it is null. Preferences live in PrefsTree; Prefs is a
 * view on its root, which RenewPrefs rebuilds after the tree is loaded, reset or upgraded.
 * LoadPrefsFile has to come before LoadLanguage, UpgradePrefs and SavePrefsFile, which use what it
 * creates. The virtual methods at the end log or do nothing until a derived class overrides them.
 */
#include "CoreServices.h"

#include "Forms.h"
#include "MultiLog.h"
#include "SysUtils.h"

#include <cstddef>

using classlib::Format;
using classlib::IncludeTrailingPathDelimiter;

TCoreServices* Core = nullptr;

std::string LangText(std::string_view key) {
  if (!Core || !Core->LanguageManager) return "{" + std::string(key) + "}";
  return classlib::CodePageToUtf8(Core->LanguageManager->GetText(key), Core->LanguageManager->CodePage());
}

std::function<std::string(std::string_view key)> LangTextsNow() {
  if (!Core || !Core->LanguageManager) return [](std::string_view key) { return "{" + std::string(key) + "}"; };
  // Copies of the returned function share this one snapshot, and a later LoadLanguage does not
  // change it. Only this call touches Core, so make it before handing the function to another
  // thread.
  auto texts = std::make_shared<const TLanguageManager::TCopy>(Core->LanguageManager->Copy());
  return [texts](std::string_view key) { return classlib::CodePageToUtf8(texts->GetText(key), texts->CodePage()); };
}

TXMLPrefs* Prefs() { return Core ? Core->Prefs.get() : nullptr; }

TXMLPrefs PrefsOrNone() { return Prefs() ? *Prefs() : TXMLPrefs(nullptr); }

void LogResult(std::int32_t code, std::string_view scope) {
  if (Core) Core->LogResult(code, scope);
}

TCoreServices::TCoreServices()
    : VersionInfo(std::make_unique<TFileVersionInfo>(GetExeName())),
      SystemHelper(std::make_unique<TSystemHelper>()),
      FontHelper(std::make_unique<TFontHelper>()) {}

TCoreServices::~TCoreServices() = default;

// ---- Preferences

TPrefsLocations TCoreServices::PrefsLocations() {
  TPrefsLocations where;
  where.ProgramFile = classlib::ChangeFileExt(GetExeName(), ".xml");
  const std::string user = SystemHelper->GetAppDataDir();
  const std::string common = SystemHelper->GetCommonAppDataDir();
  // An empty folder name stays empty: appending to it would give a relative path, and
  // GetUserDataDir takes empty as a sign to use the program folder.
  if (!user.empty()) where.UserDir = user + "Tarvel\\";
  if (!common.empty()) where.CommonDir = common + "Tarvel\\";
  where.MultiUserSystem = SystemHelper->IsWinNT();
  return where;
}

// The view keeps a pointer to the root node, so it must be rebuilt when the tree's root is
// replaced; without a tree it wraps null.
void TCoreServices::RenewPrefs() { Prefs = std::make_unique<TXMLPrefs>(PrefsTree ? PrefsTree->Root.get() : nullptr); }

TXMLTree TCoreServices::ReadDefaults() {
  classlib::TResourceStream resource("InitPrefs");
  TXMLTree defaults;
  defaults.LoadFromStream(resource);
  return defaults;
}

void TCoreServices::LoadPrefsFile() {
  PrefsTree = std::make_unique<TXMLTree>();
  const auto report = [this](const TPrefsLoadProblem& problem) {
    Log("!TCore.LoadPrefsFile: " + problem.LogText);
    if (problem.Unreadable) prefsUnreadable_ = problem.File;
    // Before the main window exists: a box of its own.
    if (!problem.UserText.empty())
      MessageBoxA(nullptr, problem.UserText.c_str(), VersionInfo->Format("{P}").c_str(),
                  MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
  };
  // The callback ignores the tree it is handed: InitPrefs fills the PrefsTree member, which
  // therefore has to exist before this call.
  LoadPrefsDocument(*PrefsTree, PrefsLocations(), [this](TXMLTree&) { InitPrefs(); }, report);
  RenewPrefs();
}

void TCoreServices::InitPrefs() {
  Log("+TCore.InitPrefs");
  *PrefsTree = ReadDefaults();
  // Prefs must be on the new root before the writes below, or they would miss the new defaults.
  RenewPrefs();
  // The character set of the system's hint (status) font.
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth); // the size every system version knows
  int charset = DEFAULT_CHARSET;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
    charset = metrics.lfStatusFont.lfCharSet;
  Prefs->WriteInteger("OSD.Info.Font.Charset", charset);
  Prefs->WriteInteger("Subtitles.Charset", charset);
  // The mask keeps the primary language and drops the regional variant: 0x0419 becomes 0x19,
  // Russian.
  Prefs->WriteString("FrontEnd.Language", DefaultLanguageName(GetUserDefaultLangID() & 0x3FF));
  Log("-TCore.InitPrefs");
}

void TCoreServices::UpgradePrefs() {
  Log("+TCore.UpgradePrefs");
  const std::string appBuild = VersionInfo->Format("{B}");
  Log("= AppBuild: " + appBuild + ", PrefsBuild: " + PrefsBuild(*PrefsTree));
  // The defaults are passed as a function, so the resource is parsed only if the upgrade asks for
  // it.
  if (UpgradePrefsDocument(*PrefsTree, appBuild, [this] { return ReadDefaults(); })) RenewPrefs();
  Log("-TCore.UpgradePrefs");
}

void TCoreServices::SavePrefsFile(bool freeAfterwards) {
  const TPrefsStamp stamp{VersionInfo->Format("{P}"), VersionInfo->Format("{MAJ}.{MIN}"), VersionInfo->Format("{B}")};
  // One unreadable file stops the saving of all preference files, so that it is not overwritten
  // with values that lack its content.
  if (!prefsUnreadable_.empty()) Log("!TCore.SavePrefsFile: not saved, " + prefsUnreadable_ + " could not be read");
  else
    for (const std::string& file : SavePrefsDocument(*PrefsTree, PrefsLocations(), stamp))
      Log("!TCore.SavePrefsFile: cannot write " + file);
  if (freeAfterwards) {
    // The view goes first, since it points into the tree.
    Prefs.reset();
    PrefsTree.reset();
  }
}

// ---- Language texts

void TCoreServices::LoadLanguage() {
  if (!LanguageManager) LanguageManager = std::make_unique<TLanguageManager>();
  const std::string language = Prefs->ReadString("FrontEnd.Language");
  LanguageManager->Clear();
  LanguageManager->SetCodePage(LanguageCodePage(language));
  // English is loaded first for every language, so a key missing from the translation still has
  // its English text.
  LanguageManager->LoadFromResource("LangEn");
  if (language == "Russian") LanguageManager->LoadFromResource("LangRu");
  else if (language != "English") LanguageManager->LoadFromFile(GetExeDir() + "Langs\\" + language + ".txt");
}

// ---- Services

void TCoreServices::LogResult(std::int32_t code, std::string_view scope) {
  // Only negative codes are failures: -2147467259 is logged as 80004005, while 0 and 1 pass
  // silently. The scope is printed by length because a string_view need not end in a null.
  if (code < 0) Log(Format("!E:%.8x (%.*s)", static_cast<unsigned>(code), static_cast<int>(scope.size()), scope.data()));
}

std::string TCoreServices::GetExeName() { return classlib::Application.ExeName(); }

std::string TCoreServices::GetExeDir() { return classlib::ExtractFilePath(GetExeName()); }

HWND TCoreServices::GetAppHandle() { return classlib::Application.Handle(); }

std::string TCoreServices::GetUserDataDir() {
  std::string dir = GetExeDir();
  const TPrefsLocations where = PrefsLocations();
  if (where.MultiUserSystem && Prefs->ReadBool("App.IsMultiUser")) {
    const std::string chosen = Prefs->ReadInteger("App.UserPrefs") == 0 ? where.CommonDir : where.UserDir;
    if (!chosen.empty()) dir = chosen; // else the program folder
  }
  dir = IncludeTrailingPathDelimiter(dir);
  if (!classlib::DirectoryExists(dir)) classlib::CreateDir(dir);
  return dir;
}

std::string TCoreServices::GetVersionText() { return VersionInfo->Format("{MAJ}.{MIN}"); }

// ---- What the program provides

void TCoreServices::Alert(const std::string& text) { Log("Core.Alert(" + text + ")"); }

void TCoreServices::ShowOSDText(const std::string& text) { Log("Core.ShowOSDText(" + text + ")"); }

// Before the preferences are loaded the setting cannot be read, and the text goes to Alert.
void TCoreServices::ShowMessage(const std::string& text) {
  if (Prefs && Prefs->ReadBool("OSD.Info.AlertMsg"))
    ShowOSDText(text);
  else
    Alert(text);
}

bool TCoreServices::ExecCommand(std::int32_t) { return false; }

std::string TCoreServices::ExpandMacros(const std::string& text) { return text; }

int TCoreServices::GetVolume() { return 0; }

void TCoreServices::SetVolume(int) {}

void TCoreServices::AppExit() {}

void TCoreServices::ReapplySkin() {}
