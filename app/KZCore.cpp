#include "KZCore.h"

#include "Alert.h"
#include "CachedFile.h"
#include "CmdC.h"
#include "Commands.h"
#include "DShowHlp.h"
#include "Forms.h"
#include "FrontEnd.h"
#include "MediaInfoProbes.h"
#include "MultiLog.h"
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

TPlayer* TCore::GetPlayer() { return Player.get(); }

void TCore::PlayCurrent() {
  if (CurrentEntry.empty() || !DirectShowHelper || playerOpening_) return;
  FreePlayer();
  if (frMain) frMain->SetForegroundAtPlay(GetForegroundWindow() == frMain->Handle());
  Player = std::make_unique<TPlayer>(*DirectShowHelper, PlayerServices());
  // The playlist's end-of-file handling takes over here; one file just
  // shows that it paused.
  Player->OnDone = [] {
    if (CommandCenter) CommandCenter->PostCommand(cmd::Stop);
  };
  const classlib::TFlagScope opening(playerOpening_);
  Player->PlayFile(CurrentEntry);
}

void TCore::FreePlayer() {
  if (!playerOpening_) Player.reset();
}

int TCore::GetVolume() { return frMain ? frMain->VolumePosition() : 0; }

void TCore::SetVolume(int value) {
  if (frMain) frMain->SetVolumePosition(value);
}

std::string TCore::MediaStoreFile(const TMediaStore& store) {
  return store.GetFileName(PrefsLocations(), GetExeDir(), Prefs->ReadBool("App.IsMultiUser"),
                           Prefs->ReadInteger("App.UserPrefs"));
}

namespace {
// The player's media information: over a cached file of its own for a
// local file, over the name for a stream.
class TPlayerMediaInfo final : public IPlayerMediaInfo {
public:
  TPlayerMediaInfo(const std::string& name, bool stream, TMediaInfoServices services) {
    if (stream) {
      info_ = std::make_unique<TMediaInfo>(name, std::move(services));
    } else {
      file_ = std::make_unique<TCachedFile>(name);
      info_ = std::make_unique<TMediaInfo>(*file_, std::move(services));
    }
    info_->RetreiveInfo();
  }
  std::string GetFormat() override { return info_->Info.FileFormat; }
  std::string GetCodecsText() override { return info_->GetCodecsText(); }

private:
  std::unique_ptr<TCachedFile> file_;
  std::unique_ptr<TMediaInfo> info_;
};
} // namespace

TMediaInfoServices TCore::MediaInfoServices() {
  TMediaInfoServices services;
  services.Text = [](std::string_view key) { return LangText(key); };
  services.Probes = CreateDirectShowProbes(GetExeDir());
  // The AVI parser is not part of the program yet; AVI files go to the probes.
  services.NetStream = [this] {
    TNetStreamState state;
    state.PlayingURL = PlayingURL;
    state.TitleAvailable = StreamTitleAvailable;
    if (const TDirectShowHelper* helper = DirectShowHelper.get()) {
      state.Title = helper->StreamTitle;
      state.Site = helper->StreamSite;
      state.Server = helper->StreamServer;
      state.Genre = helper->StreamGenre;
      state.Bitrate = helper->StreamBitrate;
    }
    return state;
  };
  // The core's stand-in entry until the playlist takes over.
  services.CurrentEntry = [this] { return CurrentEntry; };
  services.EntryCount = [this] { return CurrentEntry.empty() ? 0 : 1; };
  services.EntryIndex = [this] { return CurrentEntry.empty() ? -1 : 0; };
  services.ExpandFileName = [](const std::string& name) {
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
    return n > 0 && n < sizeof full ? std::string(full, n) : name;
  };
  char separator[4] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator) > 1)
    services.DecimalSeparator = separator[0];
  return services;
}

TPlayerServices TCore::PlayerServices() {
  TPlayerServices services;
  services.GatherMediaInfo = [this](const std::string& name, bool stream) -> std::unique_ptr<IPlayerMediaInfo> {
    return std::make_unique<TPlayerMediaInfo>(name, stream, MediaInfoServices());
  };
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
  return services;
}
