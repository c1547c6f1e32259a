#include "Player.h"

#include "CmdC.h"
#include "Commands.h"
#include "CoreServices.h"
#include "FrontEnd.h"
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "PlayerWindow.h"
#include "SysUtils.h"
#include "VideoPropsModel.h"
#include "XMLTree.h"

#include <cmath>

using namespace classlib;

namespace {

std::string ExpandFileName(const std::string& name) {
  char buffer[MAX_PATH * 4] = {};
  const DWORD n = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, nullptr);
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : name;
}

// The first file of the name with a sound extension, never the file itself
// (an ".ogg" video names itself); "" when there is none.
std::string SameNameSound(const std::string& name) {
  const std::string self = ExpandFileName(name);
  for (const char* ext : {".wav", ".mp3", ".wma", ".ogg", ".ac3", ".aac", ".mka"}) {
    const std::string sound = ChangeFileExt(name, ext);
    if (FileExists(sound) && !SameText(ExpandFileName(sound), self)) return sound;
  }
  return {};
}

void ShowMessage(const std::string& text) {
  if (Core) Core->ShowMessage(text);
}

void PostCommand(std::int32_t command) {
  if (CommandCenter) CommandCenter->PostCommand(command);
}

template <class F, class... Args> void CallIfSet(const F& f, Args&&... args) {
  if (f) f(std::forward<Args>(args)...);
}

} // namespace

TPlayer::TPlayer(TDirectShowHelper& helper, TPlayerServices services)
    : Helper(helper), services_(std::move(services)) {
  Helper.OnComplete = [this](TDirectShowHelper*) { MediaComplete(); };
}

TPlayer::~TPlayer() {
  try {
    SaveMediaSettings();
    Helper.Stop();
  } catch (const std::exception& e) {
    Log(std::string("!Exception: ") + e.what());
  }
  Helper.OnComplete = nullptr;
  try {
    Close();
  } catch (const std::exception& e) {
    Log(std::string("!Exception: ") + e.what());
  }
}

void TPlayer::PrefixCaption(const std::string& mark) {
  if (!PlayerWindow) return;
  PlayerWindow->SetCaption(mark + PlayerWindow->GetCaption());
  PlayerWindow->Repaint();
}

bool TPlayer::IsAVIFile(const std::string& name) { return SameText(ExtractFileExt(name), ".AVI"); }

std::string TPlayer::GetNextFilePart(const std::string& name) {
  const std::string ext = ExtractFileExt(name);
  std::string base = name.substr(0, name.size() - ext.size());
  if (base.empty()) return {};
  char& last = base.back();
  if (!((last >= '0' && last <= '9') || (last >= 'a' && last <= 'z'))) return {};
  ++last; // no carry: '9' becomes ':' and 'z' '{'
  const std::string next = base + ext;
  if (!FileExists(next)) return {};
  Log("TPlayer.GetNextFilePart:Found=[" + next + "]");
  return next;
}

std::int64_t TPlayer::NearestKeyFrame(std::int64_t pos, const std::vector<std::int64_t>& keyFrames, bool useKeyFrames) {
  std::int64_t target = pos;
  if (!useKeyFrames) return target;
  std::int64_t best = 600000000;
  for (std::int64_t k : keyFrames) {
    if (std::llabs(k - pos) < best) {
      target = k + 10;
      best = std::llabs(target - pos);
    }
  }
  return target;
}

void TPlayer::ShowNoFile() {
  if (!PlayerWindow) return;
  if (Core) PlayerWindow->SetCaption(Core->VersionInfo->Format("{P} {MAJ}.{MIN}{RI}"));
  PlayerWindow->SetFormTitle("Tarvel");
}

void TPlayer::ReportRenderFailure(const std::string& name) {
  // The opening's progress marks do not stay behind.
  ShowNoFile();
  const std::string text = LangText("Error.RenderError") + "\r\n" + AnsiToUtf8(name);
  if (PrefsOrNone().ReadBool("OSD.Info.AlertMsg")) {
    if (Core) Core->ShowOSDText(text);
    return;
  }
  CallIfSet(services_.ShowCodecLink, Builder ? Builder->FailureText : std::string());
  if (Core) Core->Alert(text);
}

void TPlayer::GiveUpOpening() {
  givenUp_ = true;
  if (opening_) opening_->GiveUp();
  Helper.CancelBuild();
}

bool TPlayer::EndedAsGivenUp() {
  if (!givenUp_ && !(opening_ && opening_->GivenUp())) return false;
  givenUp_ = true;
  ShowNoFile();
  Close();
  Log("-TPlayer.PlayFile(given up)");
  return true;
}

void TPlayer::EndFailedOpening(const std::string& name) {
  // An opening the program gave up (a new file, its end) is no failure of
  // the file.
  if (EndedAsGivenUp()) return;
  if (opening_ && opening_->TimedOut()) {
    ShowNoFile();
    ShowMessage(LangText("Error.OpenTimeout") + "\r\n" + AnsiToUtf8(name));
    Close();
    Log("-TPlayer.PlayFile(took too long)");
    return;
  }
  ReportRenderFailure(name);
  Close();
  Log("-TPlayer.PlayFile(render failed)");
}

bool TPlayer::GatherMediaInfo(const std::string& name, bool stream) {
  MediaInfo.reset();
  if (!services_.GatherMediaInfo) return true;
  const TPlayerServices::TMediaInfoGathering gather = services_.GatherMediaInfo(name, stream);
  if (!gather) return true;
  // The gathering may ask the system's media detector, which can take
  // long or stall on a file: the window answers meanwhile, and a gathering
  // that does not end in time is left to itself with what it holds.
  auto gathered = std::make_shared<std::unique_ptr<IPlayerMediaInfo>>();
  const HRESULT hr = Helper.OpeningStep(
      "MediaInfo",
      [gather, gathered] {
        try {
          *gathered = gather();
          return S_OK;
        } catch (const std::exception& e) {
          Log(std::string("!TPlayer.GatherMediaInfo: ") + e.what());
          return E_FAIL;
        }
      },
      stream ? std::string() : name);
  if (hr == S_OK) MediaInfo = std::move(*gathered);
  if (EndedAsGivenUp()) return false;
  // It took the whole bound of the opening.
  if (opening_->TimedOut()) {
    EndFailedOpening(name);
    return false;
  }
  return true;
}

void TPlayer::ReportPartialRender(const std::string& name) {
  // A stream that the media information names but the graph lacks is
  // reported even when the graph builder knows no reason for it.
  const bool missing = MediaInfo && ((MediaInfo->HasVideoStream() && !Helper.HasVideo) ||
                                     (MediaInfo->HasAudioStream() && !Helper.HasAudio));
  if (Builder->AllRendered && !missing) return;
  if (!Builder->FailureText.empty()) {
    if (PrefsOrNone().ReadBool("OSD.Info.AlertMsg")) {
      if (Core) Core->ShowOSDText(LangText("Error.RenderError") + "\r\n" + AnsiToUtf8(name));
    } else {
      CallIfSet(services_.ShowCodecLink, Builder->FailureText);
    }
    return;
  }
  ShowMessage(LangText("Error.PartialRender") + "\r\n" + AnsiToUtf8(name));
}

void TPlayer::PlayFile(const std::string& name) {
  Log("+TPlayer.PlayFile(" + name + ")");
  givenUp_ = false;
  openedPaused_ = false;
  // The opening's steps share its bound; the helper runs them through it.
  opening_ = std::make_unique<TOpening>(Helper, name, Helper.BuildTimeout);
  Helper.SetOpening(opening_.get());
  struct TOpeningEnd {
    TPlayer& player;
    ~TOpeningEnd() {
      player.Helper.SetOpening(nullptr);
      player.opening_.reset();
    }
  } openingEnd{*this};
  Helper.StreamTitle.clear();
  const bool stream = IsStreamName(name);
  PlayingURL = stream;
  // The playlist's display name of the entry being opened; the file name
  // when the entry has none. The caption shows it after the progress marks,
  // and the window's title names it from now on.
  std::string title = services_.CurrentEntryName ? services_.CurrentEntryName() : std::string();
  if (title.empty()) title = ExtractFileName(name);
  if (PlayerWindow) {
    PlayerWindow->SetCaption(" " + title);
    if (!stream) PlayerWindow->SetFormTitle(title + " - Tarvel");
  }
  PrefixCaption(">");

  if (!stream && !(Core && Core->SystemHelper->IsFileReadable(name))) {
    ShowNoFile();
    ShowMessage(LangText("Command.Category.0") + "\"" + AnsiToUtf8(name) + "\"" + LangText("Core.Alert.NotFound"));
    Log("-TPlayer.PlayFile(not found)");
    return;
  }

  if (!GatherMediaInfo(name, stream)) return;
  DivXSMRunning = false;
  if (PlayerWindow) PlayerWindow->LoadCover(name);

  Log("TPlayer.PlayFile: CreateBuilder");
  Helper.IsDVD = SameText(ExtractFileExt(name), ".IFO");
  bool success = false;
  // A failed DirectShow call while the graph is built is a file that
  // cannot be opened, reported as one.
  try {
    Helper.BuildGraph();
    PrefixCaption("-");
    Builder = std::make_unique<TAdvancedGraphBuilder>(Helper);
    Builder->MediaFormat = [this] { return MediaInfo ? MediaInfo->GetFormat() : std::string("Unknown"); };

    std::vector<std::string> parts;
    // Joined parts need the program's own multi-file source.
    if (PrefsOrNone().ReadBool("Modules.DirectShow.JoinParts") && IsAVIFile(name) && !stream &&
        TAdvancedGraphBuilder::OwnSources.CreateMultiAVISource && !GetNextFilePart(name).empty()) {
      parts.push_back(name);
      for (std::string next = GetNextFilePart(name); !next.empty(); next = GetNextFilePart(next)) {
        parts.push_back(next);
        PrefixCaption("+");
      }
      success = Builder->RenderMultiSource(parts);
    } else {
      success = Builder->Render(name);
    }
  } catch (const std::exception& e) {
    Log(std::string("!Exception: ") + e.what());
    success = false;
  }

  if (!success || (Helper.IsDVD && Helper.DVDPartial)) {
    EndFailedOpening(name);
    return;
  }

  LogGraph();
  Log("TPlayer.PlayFile: CheckForAV");
  Helper.CheckForAV();
  // Its report may wait for the user, who may give the opening up meanwhile.
  ReportPartialRender(name);
  if (EndedAsGivenUp()) return;
  Log("TPlayer.PlayFile: CreateVideoModel");
  CallIfSet(services_.CreateVideoModel);

  if (Helper.HasVideo && PrefsOrNone().ReadBool("Sound.AddSound")) {
    if (const std::string sound = SameNameSound(name); !sound.empty()) {
      PrefixCaption("a");
      Log("TPlayer.PlayFile:AddSound(\"" + sound + "\")");
      const HRESULT hr = Helper.RenderFile(sound);
      if (FAILED(hr)) LogHR("TPlayer.PlayFile:AddSound FAILED", hr);
      if (!Helper.Graph || givenUp_) {
        EndFailedOpening(name);
        return;
      }
    }
  }

  Log("TPlayer.PlayFile:SetSoundOut");
  SetSoundOut();
  DisableSubs();
  FileName = name;
  PrefixCaption("-");

  Log("TPlayer.PlayFile: DetectVideoFPS");
  try {
    Helper.DetectFrameDuration();
    Log(Format("FPS=%1.7f (%lld hns)", 1e7 / static_cast<double>(Helper.FrameDuration),
               static_cast<long long>(Helper.FrameDuration)));
  } catch (const std::exception&) {
  }

  CallIfSet(services_.ClearSubtitles);
  if (Helper.FrameDuration > 0) CallIfSet(services_.SetSubtitleFPS, 1e7 / static_cast<double>(Helper.FrameDuration));
  if (PlayerWindow) PlayerWindow->LoadSubtitleFont();
  if (PrefsOrNone().ReadBool("Subtitles.AutoLoad")) {
    PrefixCaption("s");
    Log("TPlayer.PlayFile:SearchForSubtitles");
    CallIfSet(services_.SearchSubtitles, name);
    Log("TPlayer.PlayFile:SearchForSubtitles-done");
  }

  DivXCodecInUse = MediaInfo && LowerCase(MediaInfo->GetCodecsText()).find("divx") != std::string::npos;

  Helper.KeyFrames.clear();
  if (PrefsOrNone().ReadBool("Seek.KeyFrameSeek") && !stream && MediaInfo && MediaInfo->GetFormat() == "AVI" &&
      services_.LoadKeyFrames)
    Helper.KeyFrames = services_.LoadKeyFrames(name);
  PrefixCaption("-");

  Log("TPlayer.PlayFile: SetOwner");
  if (Helper.HasVideo && PlayerWindow) {
    const bool evr = Helper.IsFilterConnected(KnownVideoRenderers[vrEVR].CLSID);
    Helper.SetOwner(evr ? PlayerWindow->VideoInnerPanel() : PlayerWindow->VideoPanel());
  }
  if (PlayerWindow) PlayerWindow->SetSeekMax(Helper.GetDuration());

  Log("TPlayer.PlayFile: OnOpen");
  if (Helper.HasVideo && PlayerWindow) {
    Log("TPlayer.PlayFile: OnOpen.HidePanels");
    if (PrefsOrNone().ReadBool("OnOpen.HidePanels")) {
      if (PlayerWindow->ControlPanelVisible()) PlayerWindow->TogglePanels();
    } else if (PrefsOrNone().ReadBool("OnOpen.FullScreen")) {
      PostCommand(cmd::ControlPanel);
    }
    Log("TPlayer.PlayFile: OnOpen.Resize");
    if (PrefsOrNone().ReadBool("OnOpen.Resize") && !PlayerWindow->IsFullScreen()) PlayerWindow->ResizeToVideo(-1);
    Log("TPlayer.PlayFile: OnOpen.Center");
    if (PrefsOrNone().ReadBool("OnOpen.Center") && !PlayerWindow->IsFullScreen()) PlayerWindow->CenterForm();
    Log("TPlayer.PlayFile: OnOpen.FullScreen");
    if (PrefsOrNone().ReadBool("OnOpen.FullScreen") && !PlayerWindow->IsFullScreen()) PostCommand(cmd::WindowFullScreen);
    Log("TPlayer.PlayFile: MapVideoWindow");
    PlayerWindow->MapVideoWindow();
  }

  if (EndedAsGivenUp()) return;
  Log("TPlayer.PlayFile: TAudioPropsModel.Create");
  CallIfSet(services_.CreateAudioModels);
  if (!Helper.IsDVD) {
    if (PlayerWindow)
      PlayerWindow->Pause();
    else
      Helper.Pause();
    // The first state change did not complete within the opening's bound.
    if (!Helper.Graph) {
      EndFailedOpening(name);
      return;
    }
  }
  Log("TPlayer.PlayFile: EnableControls");
  if (PlayerWindow) PlayerWindow->EnableControls(true);
  Log("TPlayer.PlayFile: EnableTimer");
  if (PlayerWindow) PlayerWindow->EnableTimer(true);
  if (Helper.HasAudio) {
    Log("TPlayer.PlayFile: SetVolume");
    if (PlayerWindow) PlayerWindow->ApplyVolume();
    CallIfSet(services_.ApplyEqualizer);
  }

  Log("TPlayer.PlayFile: Set playing title");
  if (stream && !Helper.StreamTitle.empty()) {
    title = Helper.StreamTitle;
  } else if (PlayerWindow) {
    PlayerWindow->SetFormTitle(title + " - Tarvel");
  }
  if (PlayerWindow) {
    PlayerWindow->SetCaption(title);
    PlayerWindow->SetTrayTip(title);
  }

  // What the user asked last while the file opened: Pause (or Stop) leaves
  // it paused.
  openedPaused_ = opening_->Asked() == TOpening::TAsked::Pause;
  Log(openedPaused_ ? "TPlayer.PlayFile: OnOpen.Paused (asked while it opened)" : "TPlayer.PlayFile: OnOpen.Play");
  if (!openedPaused_) PostCommand(cmd::Play);
  if (Helper.HasVideo && PlayerWindow) PlayerWindow->HideLogo();
  if (!Helper.IsDVD && !openedPaused_) Helper.Run();

  UpdateMediaCache(name);
  ApplyMediaSettings();

  if (PrefsOrNone().ReadBool("OnOpen.AutoSeek") && OpeningPos > 0 &&
      (OpeningRefDuration == 0 || Helper.GetDuration() / 1800000000 == OpeningRefDuration / 1800000000)) {
    Log("TPlayer.PlayFile: OnOpen.AutoSeek");
    Helper.SeekTo(NearestKeyFrame(OpeningPos, Helper.KeyFrames, PrefsOrNone().ReadBool("Seek.KeyFrameSeek")));
  }
  if (!stream && PlayerWindow) PlayerWindow->ShowOSDInfo(name);
  if (Helper.HasVideo && PlayerWindow && !PlayerWindow->MinimizedByProgram() &&
      PlayerWindow->WasActiveAtEntryStart())
    BringAppToFront();
  if (ReplayPaused) PostCommand(cmd::Stop);
  if (PlayerWindow) PlayerWindow->LoadOSDFonts();
  FileOpenedOnce = true;
  FullScreenAfterOpenPending = true;
  ABRepeatState = 0;
  Log("-TPlayer.PlayFile");
}

void TPlayer::MediaComplete() {
  Helper.Pause();
  if (PrefsOrNone().ReadBool("OnDone.Rewind")) Helper.SeekTo(0);
  // The owner may free this player in OnDone (the playlist opens the next
  // entry): the call runs on a copy, and nothing of the player is touched
  // afterwards.
  if (const std::function<void()> done = OnDone) done();
}

void TPlayer::Close() {
  Helper.Stop();
  Builder.reset();
  CallIfSet(services_.FreeFileModels);
  FileName.clear();
  Helper.ClearGraph();
  if (PlayerWindow) {
    PlayerWindow->EnableControls(false);
    // The window no longer names the file.
    PlayerWindow->SetFormTitle("Tarvel");
  }
  CallIfSet(services_.ClearSubtitles);
}

void TPlayer::SetSoundOut() {
  Log("+TPlayer.SetSoundOut");
  std::string device = PrefsOrNone().ReadString("Sound.OutDevice");
  if (SameText(device, "Default DirectSound Device")) device.clear();
  if (!device.empty()) CallIfSet(services_.ApplyOutDevice, device);
  Log("-TPlayer.SetSoundOut");
}

void TPlayer::LogGraph() {
  if (!services_.GraphAsText) return;
  // Line by line: its "+" and "-" lines open and close a level of the log.
  for (const std::string& line : SplitString(services_.GraphAsText(Helper.Graph.Get()), '\n'))
    if (const std::string text = TrimRight(line); !text.empty()) Log(text);
}

void TPlayer::DisableSubs() {
  if (PrefsOrNone().ReadBool("Modules.DirectShow.DisableSubs") && Helper.HasVideo && Builder)
    Builder->RemoveSubtitleFilters();
}

void TPlayer::UpdateMediaCache(const std::string& name) {
  // RenderFile set it from the name it rendered, which may be a script
  // standing in for a stream: the opened name decides.
  PlayingURL = IsStreamName(name);
  if (PlayingURL) return;
  const std::string path = ExpandFileName(name);
  TXMLNode* node = services_.CacheNode ? services_.CacheNode(path) : nullptr;
  if (node) node->SetAttr("dur", IntToStr(Helper.GetDuration()));
  FileHash = services_.FileHash ? services_.FileHash(path) : std::string();
  if (node) node->SetAttr("hash64k", FileHash);
  CurrentFileName = path;
  CurrentMediaNode = node;
  CurrentFileHash = FileHash;
}

void TPlayer::SaveMediaSettings() {
  if (FileHash.empty() || !services_.SettingsNode) return;
  TXMLNode* node = services_.SettingsNode(FileHash, true);
  if (!node) return;
  node->SetAttr("PlayPos", IntToStr(Helper.GetPosition()));
  if (!Helper.GetColorInterface().empty()) {
    int b, c, sat;
    Helper.GetVideoColors(b, c, sat);
    node->SetAttr("BCS", b == 50 && c == 50 && sat == 50 ? std::string() : TSystemHelper::JoinNumbers(',', {b, c, sat}));
  }
  if (TVideoPropsModel* video = services_.VideoModel ? services_.VideoModel() : nullptr) {
    node->SetAttr("Zoom", video->ZoomX == 100 && video->ZoomY == 100
                              ? std::string()
                              : TSystemHelper::PointToText({video->ZoomX, video->ZoomY}));
    node->SetAttr("AR", video->AspectW == 0 && video->AspectH == 0
                            ? std::string()
                            : IntToStr(video->AspectW) + ":" + IntToStr(video->AspectH));
  }
}

void TPlayer::ApplyMediaSettings() {
  if (FileHash.empty() || !services_.SettingsNode) return;
  TXMLNode* node = services_.SettingsNode(FileHash, false);
  if (!node) return;
  const std::int64_t minimum = static_cast<std::int64_t>(PrefsOrNone().ReadInteger("Media.MinMediaDur")) * 600000000;
  if ((PrefsOrNone().ReadBool("OnOpen.SeekLastPos") || ReplayAtLastPos) && Helper.GetDuration() >= minimum) {
    const std::string pos = node->GetAttr("PlayPos");
    std::int64_t value = 0;
    if (!pos.empty() && TryStrToInt(pos, value)) Helper.SeekTo(value);
  }
  if (!PrefsOrNone().ReadBool("OnOpen.ApplySettings")) return;
  if (const std::string bcs = node->GetAttr("BCS"); !bcs.empty() && !Helper.GetColorInterface().empty()) {
    const int b = TSystemHelper::GetNumber(bcs, 0), c = TSystemHelper::GetNumber(bcs, 1),
              sat = TSystemHelper::GetNumber(bcs, 2);
    if (!(b == 50 && c == 50 && sat == 50)) Helper.SetVideoColors(b, c, sat);
  }
  if (TVideoPropsModel* video = services_.VideoModel ? services_.VideoModel() : nullptr) {
    if (const std::string zoom = node->GetAttr("Zoom"); !zoom.empty()) {
      const TPoint point = TSystemHelper::TextToPoint(zoom);
      video->SetZoom(point.X, point.Y);
    }
    if (const std::string ar = node->GetAttr("AR"); !ar.empty() && frMain)
      frMain->SetAspectRatio(TSystemHelper::GetNumber(ar, 0), TSystemHelper::GetNumber(ar, 1));
  }
}
