// The one media file, stream or DVD that is open: opens and starts it on
// the shared DirectShow helper, handles the end of the media, and
// remembers the file's position when it is closed.
#pragma once

#include "AdvGraphBuilder.h"
#include "DShowHlp.h"
#include "Opening.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TXMLNode;
class TVideoPropsModel;

// What the player reads of its file's media information.
class IPlayerMediaInfo {
public:
  virtual ~IPlayerMediaInfo() = default;
  virtual std::string GetFormat() = 0; // format key; "Unknown" when there is none
  virtual std::string GetCodecsText() = 0;
  // The first audio stream's sample rate, bit rate and channels as the
  // information holds them; none without an audio stream.
  virtual std::optional<std::array<std::int32_t, 3>> FirstAudio() { return std::nullopt; }
  // Whether the information names a video or an audio stream.
  virtual bool HasVideoStream() { return false; }
  virtual bool HasAudioStream() { return false; }
  // The template with the information's brace tags ("{ARTIST}") replaced.
  virtual std::string ReplaceOSDTags(const std::string& templ) { return templ; }
};

// The parts of the program around the player that other subsystems build.
// The player leaves out the step of an empty one (a test's host sets only
// what it looks at) and goes on in the same order.
struct TPlayerServices {
  // Media information of a local file (over a cached file) or a stream:
  // made ready on the program's thread, the gathering it gives runs on the
  // thread of the opening's steps.
  using TMediaInfoGathering = std::function<std::unique_ptr<IPlayerMediaInfo>()>;
  std::function<TMediaInfoGathering(const std::string& name, bool stream)> GatherMediaInfo;
  // Key-frame times of an AVI file from its index.
  std::function<std::vector<std::int64_t>(const std::string& name)> LoadKeyFrames;
  // The subtitles model.
  std::function<void()> ClearSubtitles;
  std::function<void(double fps)> SetSubtitleFPS;
  std::function<void(const std::string& name)> SearchSubtitles;
  // Moves the graph's audio to the named output device.
  std::function<void(const std::string& device)> ApplyOutDevice;
  // The main window's per-file models: video properties; audio properties
  // with equalizer and normalisation; the equalizer applied; all freed.
  std::function<void()> CreateVideoModel;
  std::function<void()> CreateAudioModels;
  std::function<void()> ApplyEqualizer;
  std::function<void()> FreeFileModels;
  // The main window's video-properties model of the open file; nil when none.
  std::function<TVideoPropsModel*()> VideoModel;
  // The graph as text for the debug log.
  std::function<std::string(IGraphBuilder* graph)> GraphAsText;
  // Media cache and settings: the cache node of a path, the content hash
  // of a file, the settings node of a hash (found, or made when missing).
  std::function<TXMLNode*(const std::string& path)> CacheNode;
  std::function<std::string(const std::string& path)> FileHash;
  std::function<TXMLNode*(const std::string& hash, bool add)> SettingsNode;
  // The display name of the playlist's current entry.
  std::function<std::string()> CurrentEntryName;
  // The missing-decoder report with the graph builder's failure text.
  std::function<void(const std::string& failureText)> ShowCodecLink;
};

// Program-wide values the player writes or reads.
inline bool DivXCodecInUse = false;
inline bool FileOpenedOnce = false;
inline bool FullScreenAfterOpenPending = false;
inline std::int64_t OpeningPos = 0;
inline std::int64_t OpeningRefDuration = 0;

class TPlayer : public classlib::TObject {
public:
  // helper is the program's DirectShow helper; services are copied.
  TPlayer(TDirectShowHelper& helper, TPlayerServices services = {});
  ~TPlayer() override;
  TPlayer(const TPlayer&) = delete;
  TPlayer& operator=(const TPlayer&) = delete;

  TDirectShowHelper& Helper;
  std::unique_ptr<TAdvancedGraphBuilder> Builder;
  std::string FileHash;
  std::function<void()> OnDone;
  std::string FileName;
  std::unique_ptr<IPlayerMediaInfo> MediaInfo;

  // Opens the file (TOpening::Open) in the state the user asks meanwhile,
  // which is start's until then.
  void PlayFile(const std::string& name, TOpeningStart start = {});
  // The opening of the file while PlayFile runs and it is not given up;
  // nil before and after.
  TOpening* Opening() const { return opening_ && opening_->UnderWay() ? opening_.get() : nullptr; }
  // PlayFile runs, its opening given up or not.
  bool OpeningInProgress() const { return opening_ && opening_->InProgress(); }
  // The number of its opening, which the commands the opening posts carry;
  // 0 before PlayFile.
  std::uint32_t OpeningNumber() const { return opening_ ? opening_->Number : 0; }
  // Gives up the opening under way (asked from a message handled while it
  // waits): the file does not play, and nothing of it is reported.
  void GiveUpOpening();
  bool OpeningGivenUp() const { return opening_ && opening_->GivenUp(); }
  const TPlayerServices& Services() const { return services_; }
  void MediaComplete();
  void Rewind() { Helper.SeekTo(0); }
  void SeekTo(std::int64_t position) { Helper.SeekTo(position); }
  std::int64_t GetPosition() { return Helper.GetPosition(); }
  std::int64_t GetDuration() { return Helper.GetDuration(); }
  void Close();
  void SetSoundOut();
  void UpdateMediaCache(const std::string& name);
  void SaveMediaSettings();
  // The file's remembered settings; its place with "OnOpen.SeekLastPos" or
  // atLastPos.
  void ApplyMediaSettings(bool atLastPos = false);
  void LogGraph();
  void DisableSubs();
  void PrefixCaption(const std::string& mark);

  // The next part of a split file ("film1.avi" gives "film2.avi") when it
  // exists, else empty.
  static std::string GetNextFilePart(const std::string& name);
  static bool IsAVIFile(const std::string& name);
  // Where a seek to pos lands: pos, or with key frames the one nearest to
  // it within 60 s, plus 10 (the opening skip, the main window's seeks).
  static std::int64_t NearestKeyFrame(std::int64_t pos, const std::vector<std::int64_t>& keyFrames, bool useKeyFrames);

private:
  TPlayerServices services_;
  std::unique_ptr<TOpening> opening_;
  // Expires with the player.
  const std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};
