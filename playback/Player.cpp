/*
 * Carries one file from its opening to its release, on a helper held by reference. PlayFile leaves
 * the steps to a TOpening, which is handed the player. FileHash ties a file to its remembered
 * settings: UpdateMediaCache fills it, and saving and applying do nothing while it is empty.
 * Saving reads the position and colours from the helper, so it has to come before Close clears the
 * graph.
 */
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

// GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small; in
// both cases the name is kept as given.
std::string ExpandFileName(const std::string& name) {
  char buffer[MAX_PATH * 4] = {};
  const DWORD n = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, nullptr);
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : name;
}

template <class F, class... Args> void CallIfSet(const F& f, Args&&... args) {
  if (f) f(std::forward<Args>(args)...);
}

} // namespace

TPlayer::TPlayer(TDirectShowHelper& helper, TPlayerServices services)
    : Helper(helper), services_(std::move(services)) {
  // The helper has one completion slot and the callback holds this player's address. The player
  // before must be destroyed first, as its destructor empties the slot and would drop a newer
  // player's callback.
  Helper.OnComplete = [this](TDirectShowHelper*) { MediaComplete(); };
}

// Settings are saved while the graph still has its position. The callback goes before Close, so no
// completion reaches a half-destroyed player. Close has its own try block, so it runs even when
// saving threw, and no standard exception leaves the destructor.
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

// Distances after a hit are measured from the shifted target. With pos 1000 and key frames 900 and
// 1100, 900 gives target 910 and distance 90, so 1100 at distance 100 loses. With none nearer than
// 600000000 units (60 s), pos comes back unchanged.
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

// The opening is marked, not freed, because its Open may still be running further up the stack.
// From here Opening() gives nil while OpeningInProgress() stays true until Open returns.
void TPlayer::GiveUpOpening() {
  if (opening_) opening_->GiveUp();
  Helper.CancelBuild();
}

void TPlayer::PlayFile(const std::string& name, TOpeningStart start) {
  // One opening per player: a second one would leave the first's number
  // on commands already posted.
  opening_ = std::make_unique<TOpening>(name, Helper.BuildTimeout, Helper.NewOpeningNumber(), start);
  // Stored before it runs, so messages handled during Open can find it through Opening().
  opening_->Open(*this);
}

void TPlayer::MediaComplete() {
  // The pause and the seek handle messages sent meanwhile, which may free
  // this player (another file opens): its end is then no one's.
  const std::weak_ptr<char> alive = lifetime_;
  Helper.Pause();
  if (!alive.expired() && PrefsOrNone().ReadBool("OnDone.Rewind")) Helper.SeekTo(0);
  // Tested through a local weak pointer, since any member would be gone with the player.
  if (alive.expired()) return;
  // The owner may free this player in OnDone (the playlist opens the next
  // entry): the call runs on a copy, and nothing of the player is touched
  // afterwards.
  if (const std::function<void()> done = OnDone) done();
}

// The builder and the file models go before the graph they work with. An empty FileName is also
// what tells TPendingOpening::Drop that no file is open.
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

// A stream returns before the hash is set, so in a new player FileHash stays empty and no settings
// are kept for it.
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
  // Set even when there is no node or hash, so these values never describe the file before.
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
    // Neutral values are written as empty text instead of being skipped, which clears an older
    // entry; ApplyMediaSettings takes empty as nothing to restore. Zoom and AR below follow the
    // same rule.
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

void TPlayer::ApplyMediaSettings(bool atLastPos) {
  if (FileHash.empty() || !services_.SettingsNode) return;
  TXMLNode* node = services_.SettingsNode(FileHash, false);
  if (!node) return;
  // The preference counts minutes, turned into 100-ns units: 5 gives 3000000000, beyond 32 bits,
  // hence the cast before the multiplication.
  const std::int64_t minimum = static_cast<std::int64_t>(PrefsOrNone().ReadInteger("Media.MinMediaDur")) * 600000000;
  // atLastPos stands in for the preference only; a file shorter than the minimum still starts
  // without the seek.
  if ((PrefsOrNone().ReadBool("OnOpen.SeekLastPos") || atLastPos) && Helper.GetDuration() >= minimum) {
    const std::string pos = node->GetAttr("PlayPos");
    std::int64_t value = 0;
    if (!pos.empty() && TryStrToInt(pos, value)) Helper.SeekTo(value);
  }
  // Checked after the seek, so the place is restored even when the other settings are not wanted.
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
