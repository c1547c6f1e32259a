// Everything the player shows about one media file or network stream: the
// container format by its magic bytes, size, duration, names and one
// record per stream, read with the program's own readers, and the texts
// built from it. Portable; the system's probes and the AVI parser join
// through TMediaInfoServices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TCachedFile;
class kxTagStream;

struct TVideoStream {
  std::int64_t Duration = 0; // 100 ns
  std::int32_t Width = 0, Height = 0;
  double FrameRate = 0;
  std::int32_t BitRate = 0; // kbit/s; 0 until known, and when it cannot be known
  std::uint32_t FourCC = 0; // first character in the low byte
};

struct TAudioStream {
  std::int64_t Duration = 0;
  std::int32_t SampleRate = 0;
  std::int32_t Channels = 0; // a count or a channel-mode code, by FormatTag
  std::int32_t BitRate = 0;  // kbit/s; bit/s for AAC
  std::uint16_t FormatTag = 0;
};

struct TSubtitleStreamInfo {
  std::string Codec;
  std::string Language;
};

struct TUnknownStream {
  std::int64_t Duration = 0;
  std::string Text; // the major type as "{...}"
};

struct TFileInfo {
  std::string Location;
  std::string FileFormat = "N/A";
  std::int64_t FileSize = 0;
  std::int64_t Duration = 0;
  std::string Artist, Title;
  std::vector<TVideoStream> Video;
  std::vector<TAudioStream> Audio;
  std::vector<TSubtitleStreamInfo> Subtitles;
  std::vector<TUnknownStream> Unknown;
  std::vector<std::string> Comments; // "label: value", screen texts
};

// Set by the AAC reader (1 constant, 2 variable); belongs to the last AAC
// file read. The report totals grow with every ReplaceTAGs; the play grid's
// report sets them to 0. Process-wide, no lock.
inline std::uint8_t AACBitRateMode = 0;
inline std::int64_t ReportTotalSize = 0;
inline std::int64_t ReportTotalDuration = 0;

// A GUID, field by field.
struct TGuid {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0, Data3 = 0;
  std::uint8_t Data4[8] = {};
  friend bool operator==(const TGuid&, const TGuid&) = default;
};
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
std::string GuidToString(const TGuid& guid);

// One media type a probe met, as plain bytes; Format may be null.
struct TProbeMediaType {
  TGuid MajorType, SubType, FormatType;
  const std::uint8_t* Format = nullptr;
  std::size_t FormatSize = 0;
};

class TMediaInfo;

// The two system probes, asked when no reader understood the file.
class IMediaInfoProbes {
public:
  virtual ~IMediaInfoProbes() = default;
  virtual bool UseFastInfo(TMediaInfo& info) = 0;
  virtual bool UseMediaDet(TMediaInfo& info) = 0;
  // Whether the media detector can be made, so that UseMediaDet would
  // succeed, also for a file it cannot open.
  virtual bool HasMediaDet() = 0;
};

// What the AVI reader hands over of an AVI file.
struct TAVIFacts {
  struct TStream {
    std::uint32_t Type = 0; // "vids", "auds", ... first character low
    std::int64_t Duration = 0;
    double FrameRate = 0;
    std::vector<std::uint8_t> Format; // the strf chunk's data
  };
  bool Truncated = false;
  std::int64_t Duration = 0;
  std::vector<TStream> Streams;
  std::string Artist; // the INFO list's IART
};

// The network stream the player has open.
struct TNetStreamState {
  bool PlayingURL = false;
  bool TitleAvailable = false;
  std::string Title, Site, Server, Genre, Bitrate;
};

// What the program around provides; each part may stay empty.
struct TMediaInfoServices {
  // Language texts, screen texts (UTF-8); without it a key reads as "{key}".
  std::function<std::string(std::string_view key)> Text;
  // A text of the system code page (a name: file names, paths, tags, codes
  // a file holds) as a screen text; without it such texts stay as they are.
  std::function<std::string(std::string_view text)> NameText;
  std::shared_ptr<IMediaInfoProbes> Probes;
  // Reads an AVI file's structure; false when it is no AVI file.
  std::function<bool(TCachedFile& file, TAVIFacts& facts)> ReadAVI;
  std::function<TNetStreamState()> NetStream;
  // The playlist: the file name of the current entry, the entry count and
  // the current index (-1 for none).
  std::function<std::string()> CurrentEntry;
  std::function<int()> EntryCount;
  std::function<int()> EntryIndex;
  // An absolute path of a file name; without it the name as it is.
  std::function<std::string(const std::string& name)> ExpandFileName;
  char DecimalSeparator = '.';
};

class TMediaInfo {
  std::unique_ptr<TCachedFile> ownFile_; // before CachedFile, which may refer to it

public:
  // Borrows the file, which must outlive this object.
  explicit TMediaInfo(TCachedFile& file, TMediaInfoServices services = {});
  // Makes and owns a cached file on the name.
  explicit TMediaInfo(const std::string& fileName, TMediaInfoServices services = {});
  ~TMediaInfo();
  TMediaInfo(const TMediaInfo&) = delete;
  TMediaInfo& operator=(const TMediaInfo&) = delete;

  const std::string FileName;
  TCachedFile& CachedFile;
  TFileInfo Info;

  void RetreiveInfo();
  void Clear();
  // A remark; value is a screen text. An empty name stands for "Info.Comment".
  void AddComment(const std::string& name, const std::string& value);
  std::int64_t BigFileSize(const std::string& name);
  // The same, telling whether the file could be opened.
  std::int64_t BigFileSize(const std::string& name, bool& opened);

  // Read through CachedFile, or through source when given; the readers open
  // the file by name without a source, and read through it with one.
  std::string GetFileFormat(kxTagStream* source = nullptr);
  bool GetAVIInfo(kxTagStream* source = nullptr);
  bool GetMPCInfo(kxTagStream* source = nullptr);
  bool GetAACInfo(kxTagStream* source = nullptr);
  bool GetAC3Info(kxTagStream* source = nullptr);
  bool GetAPEInfo(kxTagStream* source = nullptr);
  bool GetFLACInfo(kxTagStream* source = nullptr);
  bool GetOGGInfo(kxTagStream* source = nullptr);
  bool GetMP3Info(kxTagStream* source = nullptr);
  bool GetWAVInfo(kxTagStream* source = nullptr);
  bool GetCDAInfo(kxTagStream* source = nullptr);
  void GetStreamInfo(const TNetStreamState& stream);
  void NamesFromFileName();
  bool UseFastInfo();
  bool UseMediaDet();
  void CalcDuration();

  // The probes' media types, read into Info. FastInfo keeps one video
  // record (videoIndex, -1 before the first); a format block is read only
  // when it holds the header.
  void AddFastInfoType(const TProbeMediaType& type, std::int64_t duration, int& videoIndex);
  void AddMediaDetType(const TProbeMediaType& type, double lengthSeconds, bool frameRateKnown, double frameRate);

  // Texts. They are screen texts: language texts go in as they are, names
  // through NameText where they are put in.
  std::string GetInfoText();
  // Every value passes through valueFilter (when set) before it is put in;
  // values are never expanded again.
  std::string ReplaceTAGs(const std::string& templ,
                          const std::function<std::string(const std::string&)>& valueFilter = {});
  std::string ReplaceOSDTags(const std::string& templ);
  std::string GetCodecsText();
  std::string DurationToText(std::int64_t duration);
  static std::string DurationToTime(std::int64_t duration);
  static std::string GetAspectRatioText(std::int32_t width, std::int32_t height);
  static std::string FourCCToStr(std::uint32_t value);
  static std::string GetAudioCodecName(std::uint16_t formatTag);
  void EstimateVideoBitRate();

  const TMediaInfoServices& Services() const { return services_; }

private:
  std::string Text(std::string_view key) const;
  std::string Name(const std::string& name) const;
  std::string Fixed(const char* fmt, double value) const;
  std::string ChannelText(const TAudioStream& audio, int column) const;
  std::string BitRateText(const TAudioStream& audio) const;
  // The bit rate with its unit; "N/A" while it is not known.
  std::string VideoBitRateText(const TVideoStream& video) const;
  void AddAudio(const TAudioStream& audio = {});
  // BigFileSize, taken from a stream on the file left open in source for the
  // format and its reader; source stays empty where the stream cannot open.
  // opened: the file could be opened one way or the other.
  std::int64_t OpenForSize(std::unique_ptr<kxTagStream>& source, bool& opened);

  TMediaInfoServices services_;
};

// A byte count as "%.2f GB", "%.2f MB", "%.2f KB" or "N Byte(s)", with the
// given decimal separator.
std::string FormatFileSize(std::int64_t size, char decimalSeparator = '.');

// A duration (100-ns units) as hours, minutes and seconds in words:
// "1 h 2 min 5 sec" with the English texts of "Info.Hour", "Info.Min" and
// "Info.Sec"; hours and minutes only when the duration reaches them.
std::string DurationToText(std::int64_t duration, const std::function<std::string(std::string_view key)>& text);

// Seconds as 100-ns units, rounded; 0 when not finite or out of range.
std::int64_t SecondsToTime(double seconds);

// The number of channels of an audio stream of a file of the format; 0 when
// not known. The MP3 and Musepack readers keep a channel mode in Channels.
std::int32_t AudioChannelCount(const TAudioStream& audio, std::string_view fileFormat);
// The bit rate of an audio stream of a file of the format in kbit/s; the
// AAC reader keeps bit/s.
std::int32_t AudioKBitRate(const TAudioStream& audio, std::string_view fileFormat);
