#include "KZCore.h"

#include "Alert.h"
#include "CmdC.h"
#include "Commands.h"
#include "DShowHlp.h"
#include "Forms.h"
#include "GraphLog.h"
#include "SoundOut.h"
#include "FrontEnd.h"
#include "MultiLog.h"
#include "PlayList.h"
#include "Player.h"
#include "SysUtils.h"

using classlib::StringReplaceAll;

TCore::TCore() = default;

void TCore::Alert(const std::string& text) {
  TCoreServices::Alert(text);
  MessageBeep(MB_OK);
  TfrAlert& alert = classlib::Application.InsertComponent(std::make_unique<TfrAlert>());
  const bool onTop = frMain && frMain->StayOnTopActive();
  IConfigDialog* config = onTop ? frConfig : nullptr;
  if (config) config->LendTopmost(alert.Handle(), true);
  else if (onTop) SetStayOnTop(alert.Handle(), true);
  alert.SetMessage(text);
  alert.ShowModal();
  if (config) config->LendTopmost(alert.Handle(), false);
  else if (onTop) SetStayOnTop(alert.Handle(), false);
  classlib::Application.RemoveComponent(alert).reset();
}

std::string TCore::ExpandMacros(const std::string& text) {
  std::string result = text;
  auto replace = [&result](std::string_view macro, auto value) {
    if (result.find(macro) != std::string::npos) result = StringReplaceAll(result, macro, value());
  };
  replace("{TIME}", [] { return TSystemHelper::ClockText(); });
  TPlayer* player = GetPlayer();
  replace("{POS}", [&] { return TSystemHelper::FormatTime("{H}:{M}:{S}", player ? player->GetPosition() : 0); });
  replace("{DUR}", [&] { return TSystemHelper::FormatTime("{H}:{M}:{S}", player ? player->GetDuration() : 0); });
  replace("{TITLE}", [] { return frMain ? frMain->CaptionText() : std::string("Tarvel"); });
  return result;
}

TDirectShowHelper* TCore::GetDirectShowHelper() { return DirectShowHelper.get(); }

TPlayer* TCore::GetPlayer() { return PlayList ? PlayList->Player.get() : nullptr; }

void TCore::PlayCurrent() {
  if (PlayList) PlayList->PlayCurrent();
}

void TCore::FreePlayer() {
  if (PlayList) PlayList->FreePlayer();
}

void TCore::SavePlaylist() {
  if (!PlayList) return;
  PlayList->SaveToKZP(GetUserDataDir() + "KZ.kzp");
  Prefs->WriteInteger("Last.PlayListIdx", PlayList->GetCurrentIndex());
  const TPlayEntry* entry = PlayList->CurrentEntry();
  Prefs->WriteString("Last.FileName", entry ? entry->FileName : std::string());
}

int TCore::GetVolume() { return frMain ? frMain->VolumePosition() : 0; }

void TCore::SetVolume(int value) {
  if (frMain) frMain->SetVolumePosition(value);
}

std::string TCore::MediaStoreFile(const TMediaStore& store) {
  return store.GetFileName(PrefsLocations(), GetExeDir(), Prefs->ReadBool("App.IsMultiUser"),
                           Prefs->ReadInteger("App.UserPrefs"));
}

TPlayerServices TCore::PlayerServices() {
  TPlayerServices services;
  services.CacheNode = [this](const std::string& path) {
    return MediaCache ? MediaCache->FindOrAdd(path) : nullptr;
  };
  services.FileHash = [](const std::string& path) {
    return TMediaCache::GetFileHash(path, PrefsOrNone().ReadBool("Playlist.FastIndex"));
  };
  services.SettingsNode = [this](const std::string& hash, bool add) -> TXMLNode* {
    if (!MediaSettings) return nullptr;
    return add ? MediaSettings->FindOrAdd(hash) : MediaSettings->Find(hash);
  };
  services.CreateVideoModel = [this] {
    if (ModelManager) FileModels.CreateVideo(*ModelManager);
  };
  services.CreateAudioModels = [this] {
    if (DirectShowHelper) FileModels.CreateAudio(*DirectShowHelper);
  };
  services.ApplyEqualizer = [this] {
    if (FileModels.EQ) FileModels.EQ->Apply();
  };
  services.FreeFileModels = [this] { FileModels.Free(); };
  services.VideoModel = [this] { return FileModels.Video.get(); };
  services.GraphAsText = [](IGraphBuilder* graph) { return TDSGraphLogger().GraphAsText(graph); };
  services.ApplyOutDevice = [](const std::string&) {
    if (DirectShowHelper) TSoundOut().ApplyOutDevice(*DirectShowHelper);
  };
  return services;
}
