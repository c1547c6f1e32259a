/*
 * Implements the core's services: alerts, macro texts, the saved playlist and the callbacks
 * through which media information and the player reach the program. MediaInfoServices() builds a
 * base set, which DurationProbe() strips down and PlayerServices() splits in two. The split
 * follows the threads: gathering runs on another thread with values copied beforehand, while texts
 * are made on the program's thread from live data. Callbacks that capture the core look its
 * members up when called, so they notice objects created or freed later but must not run after the
 * core is gone.
 */
#include "KZCore.h"

#include "NICE.h"

#include "AVIParser.h"
#include "Alert.h"
#include "AutoUpdate.h"
#include "CachedFile.h"
#include "CmdC.h"
#include "Commands.h"
#include "DShowHlp.h"
#include "Forms.h"
#include "GraphLog.h"
#include "SoundOut.h"
#include "FrontEnd.h"
#include "MediaInfoProbes.h"
#include "MultiLog.h"
#include "OSDWiring.h"
#include "OwnFilters.h"
#include "PlayList.h"
#include "Player.h"
#include "SysUtils.h"

using classlib::StringReplaceAll;

TCore::TCore() = default;

void TCore::ShowOSDText(const std::string& text) {
  TCoreServices::ShowOSDText(text);
  if (OSDManager) OSDManager->ShowInfo(text);
}

void TCore::Alert(const std::string& text) {
  TCoreServices::Alert(text);
  MessageBeep(MB_OK);
  TfrAlert& alert = classlib::Application.InsertComponent(std::make_unique<TfrAlert>());
  // A topmost main window would cover an ordinary alert, so the alert is made topmost as well. If
  // the configuration dialog exists, the change goes through it, and the same route is used to
  // undo it.
  const bool onTop = frMain && frMain->StayOnTopActive();
  IConfigDialog* config = onTop ? frConfig : nullptr;
  if (config) config->LendTopmost(alert.Handle(), true);
  else if (onTop) SetStayOnTop(alert.Handle(), true);
  alert.SetMessage(text);
  alert.ShowModal();
  if (config) config->LendTopmost(alert.Handle(), false);
  else if (onTop) SetStayOnTop(alert.Handle(), false);
  // RemoveComponent hands the ownership back and reset() destroys the window, so the reference
  // must not be used after this.
  classlib::Application.RemoveComponent(alert).reset();
}

std::string TCore::ExpandMacros(const std::string& text) {
  std::string result = text;
  auto replace = [&result](std::string_view macro, auto value) {
    // The value is a callable that runs only if its macro occurs, so unused macros cost no query.
    // Replacements work on the result so far, so a macro inside an inserted text is expanded too
    // if its turn is still to come.
    if (result.find(macro) != std::string::npos) result = StringReplaceAll(result, macro, value());
  };
  replace("{TIME}", [] { return TSystemHelper::ClockText(); });
  TPlayer* player = GetPlayer();
  replace("{POS}", [&] { return TSystemHelper::FormatTime("{H}:{M}:{S}", player ? player->GetPosition() : 0); });
  replace("{DUR}", [&] { return TSystemHelper::FormatTime("{H}:{M}:{S}", player ? player->GetDuration() : 0); });
  replace("{TITLE}", [] { return frMain ? frMain->CaptionText() : std::string("Tarvel"); });
  replace("{VERSION}", [this] { return VersionInfo ? VersionInfo->FullVersion() : std::string("Tarvel"); });
  return result;
}

TDirectShowHelper* TCore::GetDirectShowHelper() { return DirectShowHelper.get(); }

// The playlist owns the player, so this pointer is good only until the playlist frees or replaces
// it; callers ask again rather than keep it.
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
  // Without a current entry an empty name is written, so the name from an earlier session does not
  // remain beside the new index.
  const TPlayEntry* entry = PlayList->CurrentEntry();
  Prefs->WriteString("Last.FileName", entry ? entry->FileName : std::string());
}

// The main window's volume position is the only store used here. Without the window the volume
// reads as 0 and SetVolume() has no effect.
int TCore::GetVolume() { return frMain ? frMain->VolumePosition() : 0; }

void TCore::SetVolume(int value) {
  if (frMain) frMain->SetVolumePosition(value);
}

std::string TCore::MediaStoreFile(const TMediaStore& store) {
  return store.GetFileName(PrefsLocations(), GetExeDir(), Prefs->ReadBool("App.IsMultiUser"),
                           Prefs->ReadInteger("App.UserPrefs"));
}

namespace {
// The player's media information: over a cached file of its own, for a
// local file and a stream alike. It is gathered with copies of what it
// reads of the program (it runs on another thread); its texts are made
// later, on the program's thread, with the program as it is then.
class TPlayerMediaInfo final : public IPlayerMediaInfo {
public:
  TPlayerMediaInfo(const std::string& name, TMediaInfoServices gathering, TMediaInfoServices program)
      : file_(std::make_unique<TCachedFile>(name)) {
    // Two objects share one file: the temporary one does the reading with the copied services,
    // then its result moves into the lasting one, which has the program's services and only makes
    // texts.
    TMediaInfo gathered(*file_, std::move(gathering));
    gathered.RetreiveInfo();
    info_ = std::make_unique<TMediaInfo>(*file_, std::move(program));
    info_->Info = std::move(gathered.Info);
  }
  std::string GetFormat() override { return info_->Info.FileFormat; }
  std::string GetCodecsText() override { return info_->GetCodecsText(); }
  // The order is sample rate, kilobit rate, channel count, taken from the first audio stream only.
  // No audio stream gives an empty result, not zeros.
  std::optional<std::array<std::int32_t, 3>> FirstAudio() override {
    if (info_->Info.Audio.empty()) return std::nullopt;
    const TAudioStream& audio = info_->Info.Audio.front();
    const std::string& format = info_->Info.FileFormat;
    return std::array{audio.SampleRate, AudioKBitRate(audio, format), AudioChannelCount(audio, format)};
  }
  bool HasVideoStream() override { return !info_->Info.Video.empty(); }
  bool HasAudioStream() override { return !info_->Info.Audio.empty(); }
  std::string ReplaceOSDTags(const std::string& templ) override { return info_->ReplaceOSDTags(templ); }

private:
  // Declared before info_, which refers to it: members are destroyed in reverse order, so the file
  // outlives its user.
  std::unique_ptr<TCachedFile> file_;
  std::unique_ptr<TMediaInfo> info_;
};
} // namespace

std::string TCore::MediaInfoText(const std::string& fileName) {
  TCachedFile file(fileName);
  TMediaInfo info(file, MediaInfoServices());
  info.RetreiveInfo();
  return info.GetInfoText();
}

std::function<std::int64_t(const std::string&)> TCore::DurationProbe() {
  // Made here on the main thread; the probe itself reads no preference or
  // language text, so that it may run on another thread.
  TMediaInfoServices services = MediaInfoServices();
  // These five callbacks reach language texts, the playlist or the stream state, all of which
  // belong to the main thread. What remains is copied into the returned probe.
  services.Text = nullptr;
  services.CurrentEntry = nullptr;
  services.EntryCount = nullptr;
  services.EntryIndex = nullptr;
  services.NetStream = nullptr;
  return [services](const std::string& fileName) -> std::int64_t {
    try {
      TCachedFile file(fileName);
      TMediaInfo info(file, services);
      info.RetreiveInfo();
      return info.Info.Duration;
    } catch (const std::exception&) {
      // A file that cannot be read gives -1, which keeps it apart from a duration of 0, and no
      // exception leaves the probe.
      return -1;
    }
  };
}

TMediaInfoServices TCore::MediaInfoServices() {
  TMediaInfoServices services;
  services.Text = [](std::string_view key) { return LangText(key); };
  services.NameText = [](std::string_view name) { return classlib::AnsiToUtf8(name); };
  // Read here: the probes may run on another thread.
  services.Probes =
      CreateDirectShowProbes(GetExeDir(), PrefsOrNone().ReadBool("Modules.DirectShow.LocalFiltersPriority"));
  services.ReadAVI = [](TCachedFile& file, TAVIFacts& facts) {
    TAVIParser parser(file);
    parser.Parse();
    // Answers false before any fact is filled in, so for other formats the caller's structure
    // stays as it came.
    if (!parser.IsAVI()) return false;
    facts.Truncated = parser.IsTruncated();
    facts.Duration = parser.FileDuration();
    for (int i = 0; i < parser.StreamCount(); ++i) {
      const TAVIStream& stream = parser.Streams[i];
      TAVIFacts::TStream entry;
      entry.Type = stream.Header.fccType;
      entry.Duration = parser.StreamDuration(i);
      entry.FrameRate = parser.FrameRate(i);
      // The copy holds its chunk header.
      if (stream.Format.size() > 8) entry.Format.assign(stream.Format.begin() + 8, stream.Format.end());
      facts.Streams.push_back(std::move(entry));
    }
    // A tag's text may carry a closing null and padding; going through c_str() cuts it at the
    // first null. If several artist tags exist, the last one wins.
    for (const TInfoTag& tag : parser.Tags)
      if (tag.Id == "IART") facts.Artist = std::string(tag.Data.begin(), tag.Data.end()).c_str();
    return true;
  };
  services.NetStream = [this] {
    TNetStreamState state;
    state.PlayingURL = PlayingURL;
    state.TitleAvailable = StreamTitleAvailable;
    // The state is returned by value, so the caller has a snapshot that later changes of the
    // stream do not touch. Without a helper the stream fields keep their defaults.
    if (const TDirectShowHelper* helper = DirectShowHelper.get()) {
      state.Title = helper->StreamTitle;
      state.Site = helper->StreamSite;
      state.Server = helper->StreamServer;
      state.Genre = helper->StreamGenre;
      state.Bitrate = helper->StreamBitrate;
    }
    return state;
  };
  services.CurrentEntry = [this] {
    const TPlayEntry* entry = PlayList ? PlayList->CurrentEntry() : nullptr;
    return entry ? entry->FileName : std::string();
  };
  services.EntryCount = [this] { return PlayList ? PlayList->Count() : 0; };
  services.EntryIndex = [this] { return PlayList ? PlayList->GetCurrentIndex() : -1; };
  services.ExpandFileName = [](const std::string& name) {
    char full[MAX_PATH];
    // The call returns 0 on failure and the needed size when the buffer is too small, so a result
    // of 300 against the 260 bytes here falls back to the name as given.
    const DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
    return n > 0 && n < sizeof full ? std::string(full, n) : name;
  };
  char separator[4] = {};
  // The returned count includes the closing null: a comma gives 2, and 1 would mean an empty text.
  // Only the first character is used.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator) > 1)
    services.DecimalSeparator = separator[0];
  return services;
}

TPlayerServices TCore::PlayerServices() {
  TPlayerServices services = MakePlayerServices();
  services.GatherMediaInfo = [this](const std::string& name, bool) -> TPlayerServices::TMediaInfoGathering {
    // What the gathering reads of the program is taken here, on the
    // program's thread; it runs on another. The texts made afterwards, on
    // the program's thread, read the program itself.
    TMediaInfoServices program = MediaInfoServices();
    TMediaInfoServices gathering = program;
    // Each of these calls runs now, while the new lambda is being built, and the lambda then only
    // returns the stored value. Capturing the callback instead would read the program from the
    // other thread.
    if (gathering.NetStream) gathering.NetStream = [state = gathering.NetStream()] { return state; };
    if (gathering.CurrentEntry) gathering.CurrentEntry = [entry = gathering.CurrentEntry()] { return entry; };
    if (gathering.EntryCount) gathering.EntryCount = [count = gathering.EntryCount()] { return count; };
    if (gathering.EntryIndex) gathering.EntryIndex = [index = gathering.EntryIndex()] { return index; };
    gathering.Text = LangTextsNow();
    // The second set serves only for texts made after the gathering, so it needs neither the
    // probes nor the AVI reader.
    program.Probes = nullptr;
    program.ReadAVI = nullptr;
    return [name, gathering = std::move(gathering),
            program = std::move(program)]() -> std::unique_ptr<IPlayerMediaInfo> {
      return std::make_unique<TPlayerMediaInfo>(name, gathering, program);
    };
  };
  services.CacheNode = [this](const std::string& path) {
    return MediaCache ? MediaCache->FindOrAdd(path) : nullptr;
  };
  services.FileHash = [](const std::string& path) {
    return TMediaCache::GetFileHash(path, PrefsOrNone().ReadBool("Playlist.FastIndex"));
  };
  services.ClearSubtitles = [this] {
    if (SubtitlesModel) SubtitlesModel->Clear();
  };
  services.SetSubtitleFPS = [this](double fps) {
    if (SubtitlesModel) SubtitlesModel->SetFPS(fps);
  };
  services.SearchSubtitles = [this](const std::string& name) {
    if (SubtitlesModel) SubtitlesModel->SearchSubs(name);
  };
  services.SettingsNode = [this](const std::string& hash, bool add) -> TXMLNode* {
    // With add set, a missing node is created; without it the lookup is a plain search, so asking
    // about a file does not leave an entry behind.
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
  services.CurrentEntryName = [this] { return PlayList ? PlayList->GetCurrentName() : std::string(); };
  services.ShowCodecLink = [this](const std::string& failureText) {
    // Created on the first failure and then kept, so the address is read from the preferences only
    // at that moment.
    if (!Codecs) Codecs = std::make_unique<TfrCodecs>(PrefsOrNone().ReadString("Core.CodecHelpAddress"));
    Codecs->ShowCodecLink(failureText, frMain ? frMain->Handle() : nullptr);
  };
  services.ApplyOutDevice = [](const std::string&) {
    if (DirectShowHelper) TSoundOut().ApplyOutDevice(*DirectShowHelper);
  };
  return services;
}
