/*
 * Finds out what a media file or net stream holds and gathers it in Info: format name, streams,
 * artist, title, remarks and duration. RetreiveInfo drives the work: it clears Info, takes the
 * size from an open of the file, tells the format by signature bytes and hands the open stream to
 * the matching reader. Where no reader fits or one fails, the names come from the file name and
 * the probes are asked in turn; AddFastInfoType and AddMediaDetType turn media types into stream
 * entries. Durations are in units of 100 ns, and CalcDuration comes after the streams because it
 * takes the longest.
 */
#include "MediaInfo.h"

#include "CachedFile.h"
#include "Classes.h"
#include "MultiLog.h"
#include "SysUtils.h"
#include "ksAACTag.h"
#include "ksAC3.h"
#include "ksAPETag.h"
#include "ksFLACTag.h"
#include "ksID3v1Tag.h"
#include "ksID3v2Tag.h"
#include "ksMPCTag.h"
#include "ksMPEGAudioTag.h"
#include "ksMonkey.h"
#include "ksOggTag.h"
#include "ksTagStream.h"
#include "ksUtils.h"
#include "ksAVITag.h"
#include "ksWAV.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

using namespace std::literals;
using classlib::Format;
using classlib::IntToStr;

namespace {

// Takes exactly four characters plus the closing zero, which the array size enforces at compile
// time. The first character lands in the lowest byte, as LE32At would read it from a file: "vids"
// gives 0x73646976.
constexpr std::uint32_t FourCCOf(const char (&text)[5]) {
  return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
         std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

// These readers join single bytes, so a field may sit at an odd address inside a format block and
// the host's byte order plays no part.
std::uint16_t LE16At(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t LE32At(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::int64_t LE64At(const std::uint8_t* p) {
  return std::int64_t(std::uint64_t(LE32At(p)) | std::uint64_t(LE32At(p + 4)) << 32);
}

// nAvgBytesPerSec as kbit/s, without overflow.
std::int32_t KBitOfByteRate(std::uint32_t bytesPerSecond) {
  // The division drops the fraction: 176400 bytes per second are 1411.2 kbit/s and give 1411.
  return static_cast<std::int32_t>(std::uint64_t(bytesPerSecond) * 8 / 1000);
}

// Sizes of the headers a format block must hold before it is read.
constexpr std::size_t kVideoInfoHeaderSize = 88;   // VIDEOINFOHEADER
// The two video sizes are the offset of the bitmap header plus its 40 bytes: 48 + 40 = 88 and 72 +
// 40 = 112. AddFastInfoType relies on this when it reads at those offsets after checking only the
// total size.
constexpr std::size_t kVideoInfoHeader2Size = 112; // VIDEOINFOHEADER2
constexpr std::size_t kBitmapHeaderSize = 40;      // BITMAPINFOHEADER
constexpr std::size_t kWaveFormatSize = 14;        // WAVEFORMAT

// The fields of a WAVEFORMATEX block, when it holds them.
bool ReadWaveFormat(const std::uint8_t* format, std::size_t size, TAudioStream& audio) {
  // A missing or short block leaves audio as it was, so callers may ignore the result and go on
  // with the values the entry already had.
  if (!format || size < kWaveFormatSize) return false;
  audio.FormatTag = LE16At(format);
  audio.Channels = LE16At(format + 2);
  audio.SampleRate = static_cast<std::int32_t>(LE32At(format + 4));
  audio.BitRate = KBitOfByteRate(LE32At(format + 8));
  return true;
}

// Published identifiers the probes compare with.
constexpr TGuid Guid(std::uint32_t a, std::uint16_t b, std::uint16_t c, std::uint8_t d0, std::uint8_t d1,
                     std::uint8_t d2, std::uint8_t d3, std::uint8_t d4, std::uint8_t d5, std::uint8_t d6,
                     std::uint8_t d7) {
  return TGuid{a, b, c, {d0, d1, d2, d3, d4, d5, d6, d7}};
}
// Three groups follow: major types tell the kind of stream, format types tell which header layout
// the format block has, and subtypes tell the coding. AddFastInfoType tests them in that order for
// video and audio.
constexpr TGuid kMediaTypeVideo = Guid(0x73646976, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
constexpr TGuid kMediaTypeAudio = Guid(0x73647561, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
constexpr TGuid kMediaTypeSubtitle = Guid(0xE487EB08, 0x6B26, 0x4BE9, 0x9D, 0xD3, 0x99, 0x34, 0x34, 0xD3, 0x13, 0xFD);
constexpr TGuid kFormatVideoInfo = Guid(0x05589F80, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
constexpr TGuid kFormatMPEGVideo = Guid(0x05589F82, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
constexpr TGuid kFormatVideoInfo2 = Guid(0xF72A76A0, 0xEB0A, 0x11D0, 0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA);
constexpr TGuid kFormatMPEG2Video = Guid(0xE06D80E3, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);
constexpr TGuid kFormatWaveFormatEx = Guid(0x05589F81, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
constexpr TGuid kFormatWaveFormatExMPEG = Guid(0xE06D802B, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);
constexpr TGuid kSubTypeMPEG1Payload = Guid(0xE436EB81, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
constexpr TGuid kSubTypeMPEG2Video = Guid(0xE06D8026, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);
constexpr TGuid kSubTypeDolbyAC3 = Guid(0xE06D802C, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);
constexpr TGuid kSubTypeUTF8 = Guid(0x87C0B230, 0x03A8, 0x4FDF, 0x80, 0x10, 0xB2, 0x7A, 0x58, 0x48, 0x20, 0x0D);
constexpr TGuid kSubTypeSSA = Guid(0x3020560F, 0x255A, 0x4DDC, 0x80, 0x6E, 0x6C, 0x5C, 0xC6, 0xDC, 0xD7, 0x0A);
constexpr TGuid kSubTypeASS = Guid(0x326444F7, 0x686F, 0x47FF, 0xA4, 0xB2, 0xC8, 0xC9, 0x63, 0x07, 0xB4, 0xC2);
constexpr TGuid kSubTypeUSF = Guid(0xB753B29A, 0x0A96, 0x45BE, 0x98, 0x5F, 0x68, 0x35, 0x1D, 0x9C, 0xAB, 0x90);
constexpr TGuid kSubTypeVobSub = Guid(0xF7239E31, 0x9599, 0x4E43, 0x8D, 0xD5, 0xFB, 0xAF, 0x75, 0xCF, 0x37, 0xF1);

// The byte at offset; 0 past the end.
std::uint8_t ByteAt(kxTagStream& source, std::int64_t offset) {
  std::uint8_t byte = 0;
  return SeekTo(source, offset) && ReadUpTo(source, &byte, 1) == 1 ? byte : 0;
}

// The reader through source from its start when given, else on its own
// open of the name.
template <class Reader, class Name> Reader ReaderOn(kxTagStream* source, const Name& name) {
  // The rewind is needed because the stream is shared: GetFileFormat may have moved its position,
  // and GetAVIInfo makes a reader for each video stream. The reader is built directly in the
  // caller's variable, so its type need not be copyable or movable.
  if (source) {
    source->Seek(0, classlib::TSeekOrigin::soBeginning);
    return Reader(*source);
  }
  return Reader(name);
}

} // namespace

// Upper-case registry form in braces, with the first two bytes of Data4 set apart from the other
// six: kMediaTypeVideo gives {73646976-0000-0010-8000-00AA00389B71}.
std::string GuidToString(const TGuid& g) {
  return Format("{%.8X-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X}", unsigned(g.Data1), unsigned(g.Data2),
                unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                g.Data4[6], g.Data4[7]);
}

// One second is 10,000,000 units, so 1.5 gives 15000000.
std::int64_t SecondsToTime(double seconds) { return RoundToEven(seconds * 1e7); }

// Channels does not hold a count for every format. GetMP3Info and GetMPCInfo store the channel
// mode there, so the file format must be passed along to turn it into a number. For MP3, mode 3
// gives 1 and modes 0 to 2 give 2; a mode outside the table gives 0 instead of reading past it.
std::int32_t AudioChannelCount(const TAudioStream& audio, std::string_view fileFormat) {
  if (fileFormat == "MP3") {
    // Stereo, joint stereo, dual channel, mono.
    static constexpr std::int32_t counts[] = {2, 2, 2, 1};
    return audio.Channels >= 0 && audio.Channels < 4 ? counts[audio.Channels] : 0;
  }
  if (fileFormat == "MPC") return audio.Channels == 1 || audio.Channels == 2 ? 2 : 0; // stereo, joint stereo
  return audio.Channels;
}

std::int32_t AudioKBitRate(const TAudioStream& audio, std::string_view fileFormat) {
  // GetAACInfo stores the rate in bit/s, so only this format needs dividing: 128000 gives 128.
  if (fileFormat == "AAC") return static_cast<std::int32_t>(RoundToEven(audio.BitRate / 1000.0));
  return audio.BitRate;
}

TMediaInfo::TMediaInfo(TCachedFile& file, TMediaInfoServices services)
    : FileName(file.FileName), CachedFile(file), services_(std::move(services)) {
  const TLogScope scope("TMediaInfo.Create(CFile:TCachedFile)");
}

namespace {
// Runs inside the initialiser list so that the log scope is already open while the cached file is
// made; the constructor's body would start too late for that.
std::unique_ptr<TCachedFile> MakeFile(const std::string& name) {
  const TLogScope scope("TMediaInfo.Create(FileName:String)");
  return std::make_unique<TCachedFile>(name);
}
} // namespace

// Members are initialised in the order of their declaration, not of this list, so ownFile_ has to
// be declared ahead of CachedFile, which is set up from *ownFile_.
TMediaInfo::TMediaInfo(const std::string& fileName, TMediaInfoServices services)
    : ownFile_(MakeFile(fileName)), FileName(fileName), CachedFile(*ownFile_), services_(std::move(services)) {}

TMediaInfo::~TMediaInfo() {
  const TLogScope scope("TMediaInfo.Destroy");
  // Released here, not by the implicit member cleanup, so that it happens within the log scope.
  // With a borrowed file ownFile_ is empty and nothing is released.
  ownFile_.reset();
}

std::string TMediaInfo::Text(std::string_view key) const {
  // Without a text service the key itself is shown in braces, so a missing caption reads
  // "{Info.Comment}".
  return services_.Text ? services_.Text(key) : "{" + std::string(key) + "}";
}

std::string TMediaInfo::Name(const std::string& name) const {
  return services_.NameText ? services_.NameText(name) : name;
}

void TMediaInfo::Clear() { Info = TFileInfo{}; }

void TMediaInfo::AddComment(const std::string& name, const std::string& value) {
  Info.Comments.push_back((name.empty() ? Text("Info.Comment") : name) + ": " + value);
}

void TMediaInfo::AddAudio(const TAudioStream& audio) { Info.Audio.push_back(audio); }

std::int64_t TMediaInfo::BigFileSize(const std::string& name) {
  bool opened = false;
  return BigFileSize(name, opened);
}

std::int64_t TMediaInfo::BigFileSize(const std::string& name, bool& opened) {
  TLogScope scope("TMediaInfo.BigFileSize");
  // Set first, so each early return reports failure. Callers need the flag beside the size because
  // an empty file also has size 0.
  opened = false;
  if (services_.NetStream && services_.NetStream().PlayingURL) {
    scope.Exit("TMediaInfo.BigFileSize: not available for URL");
    return 0;
  }
  std::int64_t size = 0;
  try {
    classlib::TFileStream file(name, classlib::fmOpenRead | classlib::fmShareDenyNone);
    size = file.Size();
  } catch (const classlib::EStreamError&) {
    LogLastError("!CreateFile");
    return 0;
  }
  opened = true;
  scope.Exit(Format("TMediaInfo.BigFileSize(%lld)", static_cast<long long>(size)));
  return size;
}

std::int64_t TMediaInfo::OpenForSize(std::unique_ptr<kxTagStream>& source, bool& opened) {
  // For a playing URL no stream is opened and BigFileSize answers 0. When the tag stream fails to
  // open a file, BigFileSize still tries its own open, so opened may come back true while source
  // stays empty; the readers then open the file by name.
  if (!services_.NetStream || !services_.NetStream().PlayingURL) {
    auto stream = std::make_unique<kxTagStream>(FileName);
    if (stream->Opened()) {
      TLogScope scope("TMediaInfo.BigFileSize");
      const std::int64_t size = stream->Size();
      scope.Exit(Format("TMediaInfo.BigFileSize(%lld)", static_cast<long long>(size)));
      source = std::move(stream);
      opened = true;
      return size;
    }
  }
  return BigFileSize(FileName, opened);
}

void TMediaInfo::RetreiveInfo() {
  const TLogScope scope("TMediaInfo.RetreiveInfo");
  Clear();
  Info.Location = FileName;
  // One open of the file serves its size, its format and its reader.
  std::unique_ptr<kxTagStream> source;
  bool opened = false;
  Info.FileSize = OpenForSize(source, opened);

  if (services_.NetStream) {
    // The stream's title describes whatever is playing now, which may not be the file asked about.
    // It is therefore used only when the current entry matches Info.Location; otherwise the normal
    // path goes on.
    const TNetStreamState stream = services_.NetStream();
    const std::string entry = services_.CurrentEntry ? services_.CurrentEntry() : std::string();
    if (stream.PlayingURL && stream.TitleAvailable && entry == Info.Location) {
      GetStreamInfo(stream);
      return;
    }
  }

  // A local file that cannot be opened has nothing to read, and the probes
  // would only fail to open it again: the media detector, where it exists,
  // is remarked as used without being asked.
  if (!opened && FileName.find(":/") == std::string::npos &&
      !(services_.NetStream && services_.NetStream().PlayingURL)) {
    Info.FileFormat = "Unknown";
    NamesFromFileName();
    AddComment("", services_.Probes && services_.Probes->HasMediaDet() ? "Used MediaDet" : "Not identified");
    CalcDuration();
    return;
  }

  kxTagStream* const s = source.get();
  // A borrowed cached file already holds the head; an own one would open the file again.
  Info.FileFormat = GetFileFormat(ownFile_ ? s : nullptr);
  bool understood = false;
  const std::string& f = Info.FileFormat;
  try {
    // Formats that GetFileFormat knows but that have no reader here, such as "MKV" or "MP4", fall
    // through with understood still false and go on to the probes. OGG and OGM share one reader.
    if (f == "AVI") understood = GetAVIInfo(s);
    else if (f == "MPC") understood = GetMPCInfo(s);
    else if (f == "AAC") understood = GetAACInfo(s);
    else if (f == "AC3") understood = GetAC3Info(s);
    else if (f == "APE") understood = GetAPEInfo(s);
    else if (f == "FLAC") understood = GetFLACInfo(s);
    else if (f == "OGG" || f == "OGM") understood = GetOGGInfo(s);
    else if (f == "MP3") understood = GetMP3Info(s);
    else if (f == "WAV") understood = GetWAVInfo(s);
    else if (f == "CDA") understood = GetCDAInfo(s);
  } catch (const std::exception& e) {
    // A failing reader does not end the run: the error is logged and the file is treated like one
    // without a reader, so the probes still get their chance.
    Log(std::string("!TMediaInfo.RetreiveInfo: ") + e.what());
    understood = false;
  }
  source.reset(); // the system's probes open the file themselves
  if (!understood) {
    // Set before the probes run, so the file has a title even if neither probe understands it.
    // This replaces any names a failed reader had stored.
    NamesFromFileName();
    understood = UseFastInfo();
  }
  if (!understood) understood = UseMediaDet();
  if (!understood) AddComment("", "Not identified");
  CalcDuration();
}

std::string TMediaInfo::GetFileFormat(kxTagStream* source) {
  TLogScope scope("GetFileFormat");
  // The tests below look at no byte past the head; a source's head is read
  // at once, the bytes past its end staying 0.
  std::array<std::uint8_t, 1084> head{};
  // When a stream is given but the seek fails, head stays all zero and the tests run on zeros;
  // CachedFile is consulted only when no stream was passed.
  if (source && SeekTo(*source, 0)) ReadUpTo(*source, head.data(), head.size());
  const auto at = [&](std::int64_t offset) {
    return source ? head[std::size_t(offset)] : CachedFile.ReadByte(offset);
  };
  const auto text = [&](std::int64_t offset, std::string_view expected) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (at(offset + std::int64_t(i)) != std::uint8_t(expected[i])) return false;
    }
    return true;
  };
  const auto byte = [&](std::int64_t offset, std::uint8_t value) { return at(offset) == value; };

  // The tests run one after the other and a later match replaces an earlier one, so their order
  // decides for files that carry several signatures. Moving a line can change the answer.
  std::string r = "Unknown";
  if (text(0, "RIFF") && text(8, "AVI ")) r = "AVI";
  if (text(0, "RIFF") && text(8, "WAVE")) r = "WAV";
  if (text(0, "FORM") && text(8, "AIFF")) r = "AIFF";
  if (text(0, "FORM") && text(8, "AIFC")) r = "AIFC";
  // The sv suffix keeps the zero bytes. A plain literal would end at its first byte, giving an
  // empty text that matches every file.
  if (text(0, "\x00\x00\x01\xBA"sv) && text(12, "\x00\x00\x01\xBB"sv)) r = "MPG1";
  if (text(0, "\x00\x00\x01\xBA"sv) && byte(13, 0xF8) && byte(14, 0x00)) r = "MPG2";
  if (byte(3, 0x00) && byte(5, 0xAF)) r = "FLIC";
  if (text(0, "RIFF") && text(8, "CDXA") && text(12, "fmt ") && text(36, "data") &&
      text(44, "\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00"sv))
    r = "CDXA";
  if (text(4, "moov") || text(4, "mdat") || text(4, "pnot") || text(12, "mdat") || text(12, "mvhd")) r = "QT";
  if (text(0, "\x30\x26\xB2\x75") || text(0, "\xD1\x29\xE2\xD6")) r = "ASF";
  if (text(8, "matroska") || text(24, "matroska") || text(32, "matroska")) r = "MKV";
  // An Ogg page header of 27 bytes, one segment length and the packet type byte come before offset
  // 29, where a video stream header has "video". Its first four letters tell OGM from OGG.
  if (text(0, "OggS") && !text(29, "vide")) r = "OGG";
  if (text(0, "OggS") && text(29, "vide")) r = "OGM";
  if (text(0, "Extended")) r = "XM";
  if (text(44, "SCRM")) r = "S3M";
  if (text(0, "\x0B\x77")) r = "AC3";
  if (text(0, "MThd")) r = "MIDI";
  if (text(0, "MP+\x07")) r = "MPC";
  if (text(0, "FLV\x01")) r = "FLV";
  if (text(0, "\xFF\xF1\x50\x40")) r = "AAC";
  if (text(0, "ea3\x03")) r = "AT3";
  if (text(0, "fLaC")) r = "FLAC";
  if (text(0, "MAC ")) r = "APE";
  if (text(4, "ftyp")) r = "MP4";
  if (text(8, "CDDA")) r = "CDA";
  if (text(0, ".RMF")) r = "RLMD";
  // Transport stream packets are 188 bytes long and start with 0x47, so a second sync byte one
  // packet later guards against a chance match on the first.
  if (byte(0, 0x47) && byte(188, 0x47)) r = "TS";
  if (text(0, ".snd")) r = "AU";
  if (text(0, "DVDV")) r = "IFO";
  // FF FB decides at once, whatever matched before. An ID3 tag and the two other frame starts are
  // weaker signs and count only while nothing else has matched.
  if (text(0, "\xFF\xFB") || (text(0, "ID3") && r == "Unknown") ||
      ((text(0, "\xFF\xFA") || text(0, "\xFF\xF3")) && r == "Unknown"))
    r = "MP3";
  // This signature lies deepest: 1080 plus its 4 bytes is the 1084 that head holds. A test
  // reaching further needs a larger head.
  if (text(1080, "M.K.")) r = "MOD";
  scope.Exit("GetFileFormat:" + r);
  return r;
}

// --- readers ---

bool TMediaInfo::GetMP3Info(kxTagStream* source) {
  // As in the other readers built on a tag class, the tag is read before AddAudio, so an exception
  // while reading leaves no empty audio entry behind. The reference a stays valid only as long as
  // no further entry is added to Info.Audio.
  auto tag = ReaderOn<kxMPEGAudioTag>(source, FileName);
  AddAudio();
  TAudioStream& a = Info.Audio.back();
  a.FormatTag = tag.Layer.find("Layer III") != std::string::npos ? 0x0055 : 0x0050;
  // tag.Duration is divided by 1000 to get seconds: 2500 gives 2.5 s, stored as 25000000.
  a.Duration = SecondsToTime(double(tag.Duration) / 1000);
  a.BitRate = tag.BitRate;
  a.SampleRate = tag.SampleRate;
  // This is the channel mode, not a count; AudioChannelCount translates it.
  a.Channels = tag.Frame.ModeID;
  Info.Artist.clear();
  Info.Title.clear();
  if (tag.ID3v1.Exists()) {
    Info.Title = tag.ID3v1.Title;
    Info.Artist = tag.ID3v1.Artist;
    Log("= ID3v1 is available (Title: " + tag.ID3v1.Title + "; Artist: " + tag.ID3v1.Artist + ")");
    AddComment("ID3v1", "+");
  }
  // ID3v2 comes second so that its names replace those of ID3v1 when a file has both.
  if (tag.ID3v2.Exists()) {
    Log("= ID3v2 is available (Title: " + tag.ID3v2.Title + "; Artist: " + tag.ID3v2.Artist + ")");
    AddComment("ID3v2", "+");
    Info.Title = tag.ID3v2.Title;
    Info.Artist = tag.ID3v2.Artist;
  } else {
    Log("= ID3v2 is not available");
  }
  return true;
}

bool TMediaInfo::GetMPCInfo(kxTagStream* source) {
  auto tag = ReaderOn<kxMPCTag>(source, classlib::AnsiToWide(FileName));
  AddAudio();
  TAudioStream& a = Info.Audio.back();
  a.FormatTag = 0xEACC;
  a.Duration = SecondsToTime(tag.GetDuration());
  a.BitRate = tag.GetBitRate();
  a.SampleRate = static_cast<std::int32_t>(tag.SampleRate);
  // The mode again, not a count: AudioChannelCount gives 2 for modes 1 and 2.
  a.Channels = tag.ChannelModeID;
  if (tag.ID3v1.Exists()) {
    Info.Title = tag.ID3v1.Title;
    Info.Artist = tag.ID3v1.Artist;
    AddComment("ID3v1 Tag", "+");
  }
  if (tag.ID3v2.Exists()) {
    Info.Title = tag.ID3v2.Title;
    Info.Artist = tag.ID3v2.Artist;
    AddComment("ID3v2 Tag", "+");
  }
  if (tag.APE.Exists) {
    Info.Title = tag.APE.GetValue("Title");
    Info.Artist = tag.APE.GetValue("Artist");
    AddComment("APE Tag", "+");
  }
  AddComment("MPC Version", IntToStr(tag.StreamVersion));
  AddComment("MPC Profile", tag.GetProfile());
  return true;
}

namespace {
// The names of ID3v1, ID3v2 and APE tags in turn, each with its remark.
template <class Reader> void TagNames(TMediaInfo& info, const Reader& tag) {
  // The order is the ranking: each tag that exists overwrites the names of the one before, so APE
  // wins over ID3v2 and ID3v2 over ID3v1. The remarks add up, one for each tag found.
  if (tag.ID3v1.Exists()) {
    info.AddComment("ID3v1", "+");
    info.Info.Title = tag.ID3v1.Title;
    info.Info.Artist = tag.ID3v1.Artist;
  }
  if (tag.ID3v2.Exists()) {
    info.AddComment("ID3v2", "+");
    info.Info.Title = tag.ID3v2.Title;
    info.Info.Artist = tag.ID3v2.Artist;
  }
  if (tag.APE.Exists) {
    info.AddComment("APE Tag", "+");
    info.Info.Title = tag.APE.GetValue("Title");
    info.Info.Artist = tag.APE.GetValue("Artist");
  }
}
} // namespace

bool TMediaInfo::GetAACInfo(kxTagStream* source) {
  auto tag = ReaderOn<kxAACTag>(source, classlib::AnsiToWide(FileName));
  AddAudio();
  TAudioStream& a = Info.Audio.back();
  a.FormatTag = 0x00FF;
  a.Duration = SecondsToTime(tag.GetDuration());
  // Kept in bit/s, unlike the kbit/s of the other readers; AudioKBitRate does the conversion.
  a.BitRate = static_cast<std::int32_t>(tag.BitRate);
  a.SampleRate = static_cast<std::int32_t>(tag.SampleRate);
  a.Channels = tag.Channels;
  AACBitRateMode = tag.BitRateTypeID;
  Info.Artist.clear();
  Info.Title.clear();
  TagNames(*this, tag);
  AddComment("MPEG Version", tag.GetMPEGVersion());
  AddComment("AAC Profile", tag.GetProfile());
  return true;
}

bool TMediaInfo::GetAC3Info(kxTagStream* source) {
  auto tag = ReaderOn<kxAC3>(source, classlib::AnsiToWide(FileName));
  AddAudio();
  TAudioStream& a = Info.Audio.back();
  a.FormatTag = 0x2000;
  a.Duration = SecondsToTime(tag.Duration);
  a.BitRate = tag.BitRate;
  a.SampleRate = static_cast<std::int32_t>(tag.SampleRate);
  a.Channels = static_cast<std::int32_t>(tag.Channels);
  Info.Artist.clear();
  Info.Title.clear();
  return true;
}

bool TMediaInfo::GetAPEInfo(kxTagStream* source) {
  auto tag = ReaderOn<kxMonkey>(source, classlib::AnsiToWide(FileName));
  AddAudio();
  TAudioStream& a = Info.Audio.back();
  a.FormatTag = 0xAEEF;
  a.Duration = SecondsToTime(tag.Duration);
  a.BitRate = static_cast<std::int32_t>(RoundToEven(tag.BitRate / 1000));
  a.SampleRate = static_cast<std::int32_t>(tag.SampleRate);
  a.Channels = static_cast<std::int32_t>(tag.Channels);
  Info.Artist.clear();
  Info.Title.clear();
  TagNames(*this, tag);
  AddComment("Bits Per Sample", IntToStr(tag.Bits));
  AddComment("Compression Ratio", Fixed("%.2f", tag.GetRatio()) + "% - " + tag.CompressionModeText);
  // The last digit is dropped and a point set after the first: 3990 becomes "399" and then "3.99".
  // A version of one digit leaves an empty text, which the check keeps from insert, since position
  // 1 would be out of range there.
  if (tag.Version != 0) {
    std::string digits = IntToStr(tag.Version);
    digits.pop_back();
    if (!digits.empty()) digits.insert(1, ".");
    AddComment("APE File version", digits);
  }
  return true;
}

bool TMediaInfo::GetFLACInfo(kxTagStream* source) {
  auto tag = ReaderOn<kxFLACTag>(source, classlib::AnsiToWide(FileName));
  AddAudio();
  TAudioStream& a = Info.Audio.back();
  a.FormatTag = 0xF1AC;
  a.Duration = SecondsToTime(tag.GetDuration());
  a.BitRate = static_cast<std::int32_t>(tag.BitRate);
  a.SampleRate = static_cast<std::int32_t>(tag.SampleRate);
  a.Channels = tag.Channels;
  if (tag.HasTags) {
    Info.Title = tag.Title;
    Info.Artist = tag.Artist;
    AddComment("FLAC Tag", "+");
  }
  AddComment("Bits per sample", IntToStr(tag.BitsPerSample));
  return true;
}

bool TMediaInfo::GetOGGInfo(kxTagStream* source) {
  auto tag = ReaderOn<kxOggTag>(source, FileName);
  AddAudio();
  TAudioStream& a = Info.Audio.back();
  a.FormatTag = 0x674F;
  // The reader's duration is scaled by 10,000, which takes milliseconds to 100 ns units: 2000
  // gives 20000000, or two seconds.
  a.Duration = RoundToEven(double(tag.GetDuration()) * 1e4);
  a.BitRate = tag.BitRate;
  a.SampleRate = static_cast<std::int32_t>(tag.SampleRate);
  a.Channels = tag.Channels;
  if (tag.Exists()) {
    Log("= OGG Tag is available (Title: " + tag.Title + "; Artist: " + tag.Artist + ")");
    Info.Title = tag.Title;
    Info.Artist = tag.Artist;
    AddComment("OGG Tag", "+");
    AddComment("ID3v2", tag.HasID3v2() ? "+" : "-");
  }
  return true;
}

bool TMediaInfo::GetWAVInfo(kxTagStream* source) {
  auto wav = ReaderOn<kxWAV>(source, classlib::AnsiToWide(FileName));
  AddAudio();
  // When the header is not valid, the audio entry keeps its default values and the method still
  // returns true, so the probes are not asked.
  if (wav.Valid) {
    TAudioStream& a = Info.Audio.back();
    switch (wav.FormatTag) {
    case 1: case 2: case 6: case 7: case 0x55: a.FormatTag = wav.FormatTag; break;
    case 0x11: a.FormatTag = 0x17; break;
    default: a.FormatTag = 0; break;
    }
    a.Duration = SecondsToTime(wav.GetDuration());
    a.BitRate = static_cast<std::int32_t>(RoundToEven(double(wav.ByteRate) * 8 / 1000));
    a.SampleRate = static_cast<std::int32_t>(wav.SampleRate);
    a.Channels = wav.Channels;
    if (wav.BitsPerSample != 0) AddComment("Bits per sample", IntToStr(wav.BitsPerSample));
  }
  return true;
}

bool TMediaInfo::GetCDAInfo(kxTagStream* source) {
  AddAudio();
  TAudioStream& a = Info.Audio.back();
  a.FormatTag = 0x0001;
  const auto at = [&](std::int64_t offset) { return source ? ByteAt(*source, offset) : CachedFile.ReadByte(offset); };
  // Byte 42 holds minutes and byte 41 seconds: 3 and 25 make 205 seconds, stored as 2050000000.
  // The other values are those of CD audio, where 44100 samples of 16 bits on 2 channels make 1411
  // kbit/s.
  const std::int64_t seconds = std::int64_t(at(42)) * 60 + at(41);
  a.Duration = seconds * 10000000;
  a.BitRate = 1411;
  a.SampleRate = 44100;
  a.Channels = 2;
  Info.Duration = a.Duration;
  return true;
}

bool TMediaInfo::GetAVIInfo(kxTagStream* source) {
  TAVIFacts facts;
  // The AVI parser is a service and works on CachedFile, while source serves only the tag reader
  // below. Without the service, or when it fails, false sends the file on to the probes.
  if (!services_.ReadAVI || !services_.ReadAVI(CachedFile, facts)) return false;
  if (facts.Truncated) AddComment("", "Broken file");
  Info.Duration = facts.Duration;
  // Pairs a slot of tag.Info with the name of its remark. Slot 0 is left out because it becomes
  // the title below, and slot 11 has no remark.
  static constexpr std::array<std::pair<std::size_t, const char*>, 22> kRemarks = {{
      {1, "Director"}, {2, "Copyright"}, {3, "Product"}, {4, "CreationDate"}, {5, "Genre"}, {6, "Subject"},
      {7, "Keywords"}, {8, "Comment"}, {9, "Writer"}, {10, "Producer"}, {12, "Editor"}, {13, "Composer"},
      {14, "ProductionStudio"}, {15, "Distributor"}, {16, "Country"}, {17, "Language"}, {18, "Rating"},
      {19, "Starring"}, {20, "Software"}, {21, "Encoderer"}, {22, "URL"}, {23, "Resolution"}}};
  for (const TAVIFacts::TStream& s : facts.Streams) {
    // An empty block becomes a null pointer, which the size check below and ReadWaveFormat both
    // turn away, so the stream is still listed with its duration but without format details.
    const std::uint8_t* format = s.Format.empty() ? nullptr : s.Format.data();
    if (s.Type == FourCCOf("vids")) {
      TVideoStream v;
      v.Duration = s.Duration;
      if (format && s.Format.size() >= kBitmapHeaderSize) {
        v.Width = static_cast<std::int32_t>(LE32At(format + 4));
        v.Height = static_cast<std::int32_t>(LE32At(format + 8));
        v.FourCC = LE32At(format + 16);
      }
      v.FrameRate = s.FrameRate;
      Info.Video.push_back(v);
      auto tag = ReaderOn<kxAVITag>(source, Info.Location);
      if (tag.Exists()) {
        // A blank title is skipped, so it cannot wipe out one already set.
        if (!classlib::Trim(tag.Info[0]).empty()) Info.Title = tag.Info[0];
        for (const auto& [slot, name] : kRemarks) {
          if (!tag.Info[slot].empty()) AddComment(name, Name(tag.Info[slot]));
        }
      }
    } else if (s.Type == FourCCOf("auds")) {
      TAudioStream a;
      ReadWaveFormat(format, s.Format.size(), a);
      a.Duration = s.Duration;
      AddAudio(a);
    }
  }
  if (!classlib::Trim(facts.Artist).empty()) Info.Artist = facts.Artist;
  return true;
}

void TMediaInfo::GetStreamInfo(const TNetStreamState& stream) {
  Info.Title = stream.Title;
  Info.FileFormat = "Stream";
  AddComment("Site", Name(stream.Site));
  AddComment("Server", Name(stream.Server));
  AddComment("Genre", Name(stream.Genre));
  AddComment("Bitrate", Name(stream.Bitrate) + Text("Info.KBitPerSec"));
}

void TMediaInfo::NamesFromFileName() {
  const std::string name = classlib::ExtractFileName(Info.Location);
  // The last dash counts, so "A - B - C.mp3" gives artist "A - B" and title "C". The spaces around
  // it are part of the search, so a hyphenated word is not split.
  const std::size_t dash = name.rfind(" - ");
  if (dash != std::string::npos) {
    Info.Artist = name.substr(0, dash);
    Info.Title = classlib::ChangeFileExt(name.substr(dash + 3), "");
  } else {
    Info.Artist.clear();
    Info.Title = classlib::ChangeFileExt(name, "");
  }
}

bool TMediaInfo::UseFastInfo() { return services_.Probes && services_.Probes->UseFastInfo(*this); }

bool TMediaInfo::UseMediaDet() { return services_.Probes && services_.Probes->UseMediaDet(*this); }

void TMediaInfo::CalcDuration() {
  // Starts from Info.Duration, so a total set by a reader, as for AVI and CDA, is kept when it is
  // longer than each stream. Subtitles take no part.
  std::int64_t d = Info.Duration;
  for (const auto& v : Info.Video) d = std::max(d, v.Duration);
  for (const auto& a : Info.Audio) d = std::max(d, a.Duration);
  for (const auto& u : Info.Unknown) d = std::max(d, u.Duration);
  Info.Duration = d;
}

// --- the probes' media types ---

void TMediaInfo::AddFastInfoType(const TProbeMediaType& t, std::int64_t duration, int& videoIndex) {
  const std::uint8_t* f = t.Format;
  if (t.MajorType == kMediaTypeVideo) {
    // videoIndex belongs to the caller and lives across calls. A negative value adds a video entry
    // and stores its index; later video types with the same variable update that entry, so several
    // types describe one stream.
    if (videoIndex < 0) {
      Info.Video.emplace_back();
      videoIndex = static_cast<int>(Info.Video.size()) - 1;
    }
    TVideoStream& v = Info.Video[std::size_t(videoIndex)];
    v.Duration = duration;
    std::size_t bmi = 0; // offset of the bitmap header; 0: no header to read
    if ((t.FormatType == kFormatVideoInfo || t.FormatType == kFormatMPEGVideo) && f &&
        t.FormatSize >= kVideoInfoHeaderSize)
      bmi = 48;
    if ((t.FormatType == kFormatVideoInfo2 || t.FormatType == kFormatMPEG2Video) && f &&
        t.FormatSize >= kVideoInfoHeader2Size)
      bmi = 72;
    if (bmi) {
      // Both header layouts agree in their first 48 bytes, so the bit rate at 32 and the frame
      // time at 40 are read without bmi; only the bitmap header moves. The frame time is in 100 ns
      // units: 400000 gives 25 frames per second, and 0 gives rate 0 to avoid the division.
      v.Width = static_cast<std::int32_t>(LE32At(f + bmi + 4));
      v.Height = static_cast<std::int32_t>(LE32At(f + bmi + 8));
      v.FourCC = t.SubType.Data1;
      v.BitRate = static_cast<std::int32_t>(LE32At(f + 32) / 1000);
      const std::int64_t perFrame = LE64At(f + 40);
      v.FrameRate = perFrame != 0 ? 1e7 / double(perFrame) : 0;
    }
    // Comes after the header block because it has to replace the code taken from Data1, and it
    // works even when no header could be read.
    if (t.SubType == kSubTypeMPEG1Payload) v.FourCC = FourCCOf("MPG1");
    if (t.SubType == kSubTypeMPEG2Video) v.FourCC = FourCCOf("MPG2");
  } else if (t.MajorType == kMediaTypeAudio) {
    TAudioStream a;
    a.Duration = duration;
    if (t.FormatType == kFormatWaveFormatEx || t.FormatType == kFormatWaveFormatExMPEG)
      ReadWaveFormat(f, t.FormatSize, a);
    // Set after ReadWaveFormat so that the subtype decides over the tag found in the block.
    if (t.SubType == kSubTypeDolbyAC3) a.FormatTag = 0x2000;
    AddAudio(a);
  } else if (t.MajorType == kMediaTypeSubtitle) {
    TSubtitleStreamInfo s;
    if (t.SubType == TGuid{}) {
      s.Codec = "S_TEXT/ASCII";
    } else if (t.SubType == kSubTypeUTF8) {
      s.Codec = "S_TEXT/UTF8";
      // The language code sits at bytes 4 to 6, hence the minimum of 7. A zero byte ends it early,
      // so the text has at most three characters.
      if (f && t.FormatSize >= 7) {
        for (std::size_t i = 4; i < 7 && f[i] != 0; ++i) s.Language += char(f[i]);
      }
    } else if (t.SubType == kSubTypeSSA) {
      s.Codec = "S_TEXT/SSA";
    } else if (t.SubType == kSubTypeASS) {
      s.Codec = "S_TEXT/ASS";
    } else if (t.SubType == kSubTypeUSF) {
      s.Codec = "S_TEXT/USF";
    } else if (t.SubType == kSubTypeVobSub) {
      s.Codec = "S_VOBSUB";
    } else {
      // A subtitle type with an unlisted subtype adds no entry.
      return;
    }
    Info.Subtitles.push_back(std::move(s));
  }
}

void TMediaInfo::AddMediaDetType(const TProbeMediaType& t, double lengthSeconds, bool frameRateKnown,
                                 double frameRate) {
  const std::int64_t duration = SecondsToTime(lengthSeconds);
  const std::uint8_t* f = t.Format;
  if (t.MajorType == kMediaTypeVideo) {
    TVideoStream v;
    v.Duration = duration;
    if (t.FormatType == kFormatVideoInfo && f && t.FormatSize >= kVideoInfoHeaderSize) {
      // Offsets 52 and 56 are the width and height within the bitmap header at 48, the same fields
      // AddFastInfoType reads as bmi + 4 and bmi + 8.
      v.Width = static_cast<std::int32_t>(LE32At(f + 52));
      v.Height = static_cast<std::int32_t>(LE32At(f + 56));
      v.FourCC = t.SubType.Data1;
    }
    // The rate comes from the caller, not from the header's frame time; when it is not known the
    // entry keeps its default.
    if (frameRateKnown) v.FrameRate = frameRate;
    Info.Video.push_back(v);
  } else if (t.MajorType == kMediaTypeAudio) {
    TAudioStream a;
    a.Duration = duration;
    if (t.FormatType == kFormatWaveFormatEx) ReadWaveFormat(f, t.FormatSize, a);
    AddAudio(a);
  } else {
    // Types other than video and audio, subtitles included, are kept by their identifier, and
    // their duration still counts in CalcDuration.
    Info.Unknown.push_back({duration, GuidToString(t.MajorType)});
  }
}
