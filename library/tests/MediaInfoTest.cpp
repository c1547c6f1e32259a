// Gathering the media information: format keys by magic bytes, the readers
// over real files against mediainfo and ffprobe, names from file names, the
// AVI reader's seam, the probes' media types and damaged files.
#include "CachedFile.h"
#include "LanguageManager.h"
#include "LogCapture.h"
#include "MediaInfo.h"
#include "SysUtils.h"
#include "TagTestSupport.h"
#include "TestSupport.h"
#include "ksTagStream.h"
#include "ksUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

using tagtest::Fixture;
using tagtest::LE16;
using tagtest::LE32;
using tagtest::TTempFile;

namespace {

std::string MadeFile(const std::string& name) { return testsupport::HostPath(MEDIAINFO_FIXTURES_DIR) + "/" + name; }

TMediaInfoServices EnglishTexts() {
  static TLanguageManager texts;
  static const bool loaded = (texts.LoadFromFile(testsupport::HostPath(LANG_EN_FILE)), true);
  static_cast<void>(loaded);
  TMediaInfoServices s;
  s.Text = [](std::string_view key) { return texts.GetText(key); };
  return s;
}

TFileInfo Gather(const std::string& path, TMediaInfoServices services = EnglishTexts()) {
  TMediaInfo info(path, std::move(services));
  info.RetreiveInfo();
  return info.Info;
}

bool HasComment(const TFileInfo& info, const std::string& text) {
  return std::find(info.Comments.begin(), info.Comments.end(), text) != info.Comments.end();
}

std::string Latin1(const std::string& utf8) { return classlib::WideToAnsi(DecodeUTF8(utf8)); }

// ffprobe's duration (seconds), title and artist of a file.
struct TProbeFigures {
  double Duration = 0;
  std::string Title, Artist;
};

TProbeFigures FFProbe(const std::string& name) {
  static const std::map<std::string, TProbeFigures> table = [] {
    std::map<std::string, TProbeFigures> t;
    std::istringstream lines(testsupport::ReadFile(MadeFile("ffprobe.txt")));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string s; std::getline(fields, s, '|');) f.push_back(s);
      f.resize(4);
      t[f[0]] = {classlib::StrToFloatDef(f[1], 0), Latin1(f[2]), Latin1(f[3])};
    }
    return t;
  }();
  const auto it = table.find(name);
  EXPECT_NE(it, table.end()) << name;
  return it == table.end() ? TProbeFigures{} : it->second;
}

// What mediainfo said of the audio of a made file (file|ms|rate|channels|bit/s).
tagtest::TMediaInfoFigures MadeFileFigures(const std::string& name) {
  std::istringstream lines(testsupport::ReadFile(MadeFile("mediainfo.txt")));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string s; std::getline(fields, s, '|');) f.push_back(s);
    f.resize(5);
    if (f[0] != name) continue;
    tagtest::TMediaInfoFigures m;
    m.SampleRate = int(classlib::StrToFloatDef(f[2], 0));
    m.Channels = int(classlib::StrToFloatDef(f[3], 0));
    return m;
  }
  ADD_FAILURE() << name;
  return {};
}

} // namespace

TEST(MediaInfoFormat, MagicBytesInOrderLastMatchWins) {
  const std::string z4(4, '\0');
  struct Case {
    std::string bytes, key;
  };
  const auto at = [](std::size_t offset, const std::string& text, std::string base = {}) {
    if (base.size() < offset + text.size()) base.resize(offset + text.size(), '\0');
    base.replace(offset, text.size(), text);
    return base;
  };
  const std::string cdxa = at(44, std::string("\0", 1) + std::string(10, '\xFF') + std::string("\0", 1),
                              at(36, "data", at(12, "fmt ", "RIFF" + z4 + "CDXA")));
  const std::vector<Case> cases = {
      {"RIFF" + z4 + "AVI LIST", "AVI"},
      {"RIFF" + z4 + "WAVEfmt ", "WAV"},
      {"FORM" + z4 + "AIFF", "AIFF"},
      {"FORM" + z4 + "AIFC", "AIFC"},
      {at(12, std::string("\0\0\1\xBB", 4), std::string("\0\0\1\xBA", 4)), "MPG1"},
      {at(13, std::string("\xF8\0", 2), std::string("\0\0\1\xBA", 4)) + "xx", "MPG2"},
      {std::string("abc\0d\xAF", 6), "FLIC"},
      {cdxa, "CDXA"},
      {at(4, "moov"), "QT"},
      {at(4, "pnot"), "QT"},
      {at(12, "mvhd"), "QT"},
      {"\x30\x26\xB2\x75", "ASF"},
      {"\xD1\x29\xE2\xD6", "ASF"},
      {at(8, "matroska"), "MKV"},
      {at(24, "matroska"), "MKV"},
      {at(32, "matroska"), "MKV"},
      {at(29, "vorbis", "OggS"), "OGG"},
      {at(29, "video", "OggS"), "OGM"},
      {"Extended Module", "XM"},
      {at(44, "SCRM"), "S3M"},
      {"\x0B\x77" + z4, "AC3"},
      {"MThd", "MIDI"},
      {"MP+\x07", "MPC"},
      {"FLV\x01", "FLV"},
      {"\xFF\xF1\x50\x40", "AAC"},
      {"\xFF\xF1\x50\x80", "Unknown"}, // a stereo ADTS header is no "AAC"
      {"ea3\x03", "AT3"},
      {"fLaC", "FLAC"},
      {"MAC ", "APE"},
      {at(4, "ftypisom"), "MP4"},
      {"RIFF" + z4 + "CDDAfmt ", "CDA"},
      {".RMF", "RLMD"},
      {at(188, "\x47", "\x47"), "TS"},
      {".snd", "AU"},
      {"DVDV", "IFO"},
      {"\xFF\xFBxx", "MP3"},
      {"ID3\x03", "MP3"},
      {"\xFF\xF3xx", "MP3"},
      {"\xFF\xFAxx", "MP3"},
      {at(1080, "M.K."), "MOD"},
      // later tests overwrite earlier ones
      {std::string("\xFF\xFB\x90\0\0\xAF", 6), "MP3"},       // FLIC, then MP3
      {std::string("\xFF\xF3\x90\0\0\xAF", 6), "FLIC"},      // MP3 by FF F3 only while unknown
      {at(29, "vide", "ID3\x03"), "MP3"},
      {at(1080, "M.K.", "fLaC"), "MOD"},
      {at(8, "matroska", "OggS"), "OGG"},
      {"", "Unknown"},
      {"\x47", "Unknown"},
  };
  const TTempFile file("");
  for (const Case& c : cases) {
    file.Rewrite(c.bytes);
    TCachedFile cached(file.Path());
    TMediaInfo info(cached);
    EXPECT_EQ(info.GetFileFormat(), c.key) << testing::PrintToString(c.bytes.substr(0, 16));
  }
}

// The made files, each read by the reader its key chooses, against the
// figures of mediainfo (rate, channels) and ffprobe (duration, names).
TEST(MediaInfoGather, ReadersAgainstMediainfoAndFFprobe) {
  // Where the readers' own rules differ from ffprobe, the case says so.
  struct TNames {
    std::string title, artist;
  };
  struct Case {
    std::string file, key;
    std::uint16_t tag;                // format tag of the one audio stream
    bool channelCount;                // Channels is a count, not an MPEG mode code
    bool duration = true;             // compared with ffprobe's
    std::optional<TNames> names = {}; // else ffprobe's
    bool tagFile = true;              // made by the tag fixtures
  };
  const TNames none{"", ""};
  const std::vector<Case> cases = {
      {"cbr128.mp3", "MP3", 0x55, false},
      {"vbr_xing.mp3", "MP3", 0x55, false},
      {"vbr_plain.mp3", "MP3", 0x55, false, false}, // no Xing header: timed by the first frame's rate
      {"mono_xing.mp3", "MP3", 0x55, false},
      {"mpeg2.mp3", "MP3", 0x55, false},
      {"id3v1.mp3", "MP3", 0x55, false},
      {"id3v23.mp3", "MP3", 0x55, false},
      {"id3v23_utf16.mp3", "MP3", 0x55, false},
      {"id3v24_utf8.mp3", "MP3", 0x55, false},
      {"id3v24_long.mp3", "MP3", 0x55, false},  // a syncsafe frame size above 127 before the title
      {"two_id3v2.mp3", "MP3", 0x55, false, true, TNames{"Outer", ""}},  // the first of two tags
      {"stereo.ogg", "OGG", 0x674F, true},
      {"mono_performer.ogg", "OGG", 0x674F, true, true, TNames{"mono", "Only Performer"}}, // PERFORMER stands in
      {"long_comment.ogg", "OGG", 0x674F, true, true, TNames{"", std::string(243, 'x')}}, // 250 bytes of "ARTIST=x..."
      {"picture_first.flac", "FLAC", 0xF1AC, true},
      {"tags.flac", "FLAC", 0xF1AC, true, true, TNames{"First", Latin1("Flac Ärtist")}}, // the first TITLE
      {"stereo48.ac3", "AC3", 0x2000, true},
      {"stereo44.ac3", "AC3", 0x2000, true},
      {"surround51.ac3", "AC3", 0x2000, false}, // five full-bandwidth channels
      {"canonical.wav", "WAV", 1, true},
      {"info.wav", "WAV", 1, true, true, none}, // the WAVE reader reads no names
      {"mono8.wav", "WAV", 1, true},
      {"float.wav", "WAV", 0, true},
      {"adpcm.wav", "WAV", 0x17, true, true, {}, false},
      {"junk_first.wav", "WAV", 1, true},  // "fmt " behind a JUNK chunk
      {"two_page_comments.ogg", "OGG", 0x674F, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const TFileInfo info = Gather(c.tagFile ? Fixture(c.file) : MadeFile(c.file));
    const TProbeFigures probe = FFProbe(c.file);
    const tagtest::TMediaInfoFigures mi = c.tagFile ? tagtest::MediaInfo(c.file) : MadeFileFigures(c.file);
    EXPECT_EQ(info.FileFormat, c.key);
    ASSERT_EQ(info.Audio.size(), 1u);
    const TAudioStream& a = info.Audio[0];
    EXPECT_EQ(a.FormatTag, c.tag);
    EXPECT_EQ(a.SampleRate, mi.SampleRate.value_or(-1));
    if (c.channelCount) {
      EXPECT_EQ(a.Channels, mi.Channels.value_or(-1));
    } else if (c.tag == 0x55) {
      EXPECT_EQ(a.Channels == 3, mi.Channels == 1); // mode 3 is mono
    }
    if (c.duration) {
      EXPECT_NEAR(double(info.Duration) / 1e7, probe.Duration, 0.06);
    }
    EXPECT_EQ(info.Duration, a.Duration);
    const TNames names = c.names.value_or(TNames{probe.Title, probe.Artist});
    EXPECT_EQ(info.Title, names.title);
    EXPECT_EQ(info.Artist, names.artist);
    EXPECT_FALSE(HasComment(info, "Remark: Not identified"));
  }
}

TEST(MediaInfoGather, ReaderRemarksAndSpecialValues) {
  // A 44.1 kHz 16-bit stereo PCM WAVE: 1411 kbit/s and its bits.
  TFileInfo wav = Gather(Fixture("canonical.wav"));
  EXPECT_EQ(wav.Audio[0].BitRate, 1411);
  EXPECT_EQ(wav.Comments, std::vector<std::string>{"Bits per sample: 16"});
  // IMA ADPCM (0x11) shows as 0x17.
  EXPECT_EQ(Gather(MadeFile("adpcm.wav")).Audio[0].FormatTag, 0x17);

  const TFileInfo v1 = Gather(Fixture("id3v1.mp3"));
  EXPECT_EQ(v1.Comments, std::vector<std::string>{"ID3v1: +"});
  EXPECT_EQ(v1.Audio[0].BitRate, 128);
  const TFileInfo untagged = Gather(Fixture("cbr128.mp3"));
  EXPECT_TRUE(untagged.Comments.empty());
  EXPECT_EQ(untagged.Artist, "");
  EXPECT_EQ(untagged.Title, ""); // the reader succeeds: no names from the file name

  EXPECT_EQ(Gather(Fixture("stereo.ogg")).Comments, (std::vector<std::string>{"OGG Tag: +", "ID3v2: -"}));
  const TFileInfo flac = Gather(Fixture("tags.flac"));
  EXPECT_EQ(flac.Comments, (std::vector<std::string>{"FLAC Tag: +", "Bits per sample: 16"}));
  EXPECT_EQ(flac.Artist, Latin1("Flac Ärtist"));

  const TFileInfo ac3 = Gather(Fixture("surround51.ac3"));
  EXPECT_EQ(ac3.Audio[0].Channels, 5);
  EXPECT_EQ(ac3.Audio[0].BitRate, 384);
}

TEST(MediaInfoGather, ChannelCountAndKBitRateWhateverTheReaderKeeps) {
  const struct {
    const char* file;
    std::int32_t kbits; // -1: as mediainfo says
  } cases[] = {{"cbr128.mp3", 128}, {"mono_xing.mp3", 37},      {"stereo.ogg", -1},
               {"surround51.ac3", 384}, {"canonical.wav", 1411}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const TFileInfo info = Gather(Fixture(c.file));
    ASSERT_EQ(info.Audio.size(), 1u);
    const TAudioStream& a = info.Audio[0];
    const tagtest::TMediaInfoFigures mi = tagtest::MediaInfo(c.file);
    // AC-3 counts its full-bandwidth channels, without the LFE one.
    EXPECT_EQ(AudioChannelCount(a, info.FileFormat), mi.Channels.value_or(-1) - (c.kbits == 384 ? 1 : 0));
    if (c.kbits >= 0)
      EXPECT_EQ(AudioKBitRate(a, info.FileFormat), c.kbits);
    else
      EXPECT_NEAR(AudioKBitRate(a, info.FileFormat), mi.BitRate.value_or(-1e6) / 1000, 2);
  }
  // The channel modes of MPEG audio and Musepack, and their unknown ones.
  const struct {
    const char* format;
    std::int32_t mode, count;
  } modes[] = {{"MP3", 2, 2}, {"MP3", 4, 0}, {"MPC", 1, 2}, {"MPC", 2, 2}, {"MPC", 0, 0}, {"OGG", 6, 6}};
  for (const auto& m : modes) {
    TAudioStream a;
    a.Channels = m.mode;
    EXPECT_EQ(AudioChannelCount(a, m.format), m.count) << m.format << " " << m.mode;
  }
  // The AAC reader's bit/s.
  TAudioStream aac;
  aac.BitRate = 96500;
  EXPECT_EQ(AudioKBitRate(aac, "AAC"), 96);
  EXPECT_EQ(AudioKBitRate(aac, "MP4"), 96500);
}

// A CD track file: RIFF "CDDA" with the track length at offset 40 as
// frame, second, minute.
TEST(MediaInfoGather, CDTrackHeader) {
  std::string track = "RIFF" + LE32(36) + "CDDAfmt " + LE32(24) + LE16(1) + LE16(1) + LE32(0x12345678) +
                      LE32(0) + LE32(0) + LE32(0);
  track += std::string("\x28\x14\x03\x00", 4); // 40 frames, 20 s, 3 min
  const TTempFile file(track, ".cda");
  const TFileInfo info = Gather(file.Path());
  EXPECT_EQ(info.FileFormat, "CDA");
  EXPECT_EQ(info.Duration, 2'000'000'000);
  ASSERT_EQ(info.Audio.size(), 1u);
  EXPECT_EQ(info.Audio[0].BitRate, 1411);
  EXPECT_EQ(info.Audio[0].SampleRate, 44100);
  EXPECT_EQ(info.Audio[0].Channels, 2);
}

TEST(MediaInfoGather, NamesFromTheFileNameWhenNoReaderUnderstands) {
  const testsupport::TTempDir dir("names");
  const std::string mkv = std::string(8, '\0') + "matroska";
  struct Case {
    std::string name, artist, title;
  };
  for (const Case& c : std::vector<Case>{{"Artist - Song.mkv", "Artist", "Song"},
                                         {"A - B - C.mkv", "A - B", "C"},
                                         {"Song.mkv", "", "Song"},
                                         {"No-dash -here.mkv", "", "No-dash -here"}}) {
    const std::string path = dir / c.name;
    testsupport::WriteFile(path, mkv);
    const TFileInfo info = Gather(path);
    EXPECT_EQ(info.FileFormat, "MKV");
    EXPECT_EQ(info.Artist, c.artist) << c.name;
    EXPECT_EQ(info.Title, c.title) << c.name;
    EXPECT_EQ(info.Comments, std::vector<std::string>{"Remark: Not identified"});
  }
  // The ffmpeg file: no reader, no probes here.
  const TFileInfo made = Gather(MadeFile("Some Artist - Some Song.mkv"));
  EXPECT_EQ(made.FileFormat, "MKV");
  EXPECT_EQ(made.Artist, "Some Artist");
  EXPECT_EQ(made.Title, "Some Song");
}

TEST(MediaInfoGather, HostileFilesNeverRaiseAndEndUnidentified) {
  const TTempFile empty("");
  const TTempFile one("\xFF");
  for (const TTempFile* f : {&empty, &one}) {
    const TFileInfo info = Gather(f->Path());
    EXPECT_EQ(info.FileFormat, "Unknown");
    EXPECT_EQ(info.Comments.back(), "Remark: Not identified");
  }
  EXPECT_EQ(Gather(empty.Path()).FileSize, 0);
  EXPECT_EQ(Gather(one.Path()).FileSize, 1);
  // A missing file: size 0, unknown.
  const TFileInfo missing = Gather(empty.Path() + ".missing");
  EXPECT_EQ(missing.FileSize, 0);
  EXPECT_EQ(missing.FileFormat, "Unknown");

  // Truncated and bit-flipped copies of every made file.
  const TTempFile damaged("");
  for (const std::string& name : tagtest::FixtureNames()) {
    const std::string bytes = testsupport::ReadFile(Fixture(name));
    for (const std::size_t cut : {std::size_t(0), std::size_t(5), std::size_t(45), bytes.size() / 2}) {
      damaged.Rewrite(bytes.substr(0, cut));
      EXPECT_NO_THROW(Gather(damaged.Path())) << name << " cut at " << cut;
    }
    std::string flipped = bytes;
    for (std::size_t i = 8; i < flipped.size(); i += 13) flipped[i] = char(~flipped[i]);
    damaged.Rewrite(flipped);
    EXPECT_NO_THROW(Gather(damaged.Path())) << name << " flipped";
  }
}

TEST(MediaInfoGather, NetworkStreamTakesTheAnnouncedTitle) {
  TMediaInfoServices services = EnglishTexts();
  TNetStreamState stream;
  stream.PlayingURL = true;
  stream.TitleAvailable = true;
  stream.Title = "Now Playing";
  stream.Site = "site";
  stream.Server = "srv";
  stream.Genre = "jazz";
  stream.Bitrate = "128";
  services.NetStream = [&] { return stream; };
  services.CurrentEntry = [] { return std::string("http://radio/stream"); };
  TFileInfo info = Gather("http://radio/stream", services);
  EXPECT_EQ(info.FileFormat, "Stream");
  EXPECT_EQ(info.Title, "Now Playing");
  EXPECT_EQ(info.Comments, (std::vector<std::string>{"Site: site", "Server: srv", "Genre: jazz",
                                                     "Bitrate: 128KBit/sec"}));
  // A local file while a stream plays: no size.
  TMediaInfo local(Fixture("cbr128.mp3"), services);
  EXPECT_EQ(local.BigFileSize(Fixture("cbr128.mp3")), 0);
  // Another entry is current: gathered as a file.
  stream.TitleAvailable = false;
  EXPECT_NE(Gather("http://radio/stream", services).FileFormat, "Stream");
}

namespace {
// Probes that understand everything, counting their calls.
struct TCountingProbes : IMediaInfoProbes {
  int Calls = 0;
  bool Detector = true; // the media detector can be made
  bool UseFastInfo(TMediaInfo&) override { return ++Calls, true; }
  bool UseMediaDet(TMediaInfo&) override { return ++Calls, true; }
  bool HasMediaDet() override { return Detector; }
};

int CountStarting(const std::vector<std::string>& lines, char c) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [c](const std::string& l) { return l[0] == c; }));
}
} // namespace

// A file that cannot be opened costs its failed opens and nothing more: no
// probe runs, the remark is the one the media detector would give (it
// counts as used wherever it exists), and the log closes every line it
// opened, on every way out.
TEST(MediaInfoGather, MissingFilesAreNotProbedAndTheLogStaysLevel) {
  const TLogCapture log;
  const testsupport::TTempDir dir("missing_probe");
  auto probes = std::make_shared<TCountingProbes>();
  TMediaInfoServices services = EnglishTexts();
  services.Probes = probes;
  const TFileInfo missing = Gather(dir / "Artist - Song.mp3", services);
  EXPECT_EQ(probes->Calls, 0);
  EXPECT_EQ(missing.FileFormat, "Unknown");
  EXPECT_EQ(missing.Artist, "Artist");
  EXPECT_EQ(missing.Title, "Song");
  EXPECT_EQ(missing.Duration, 0);
  EXPECT_EQ(missing.Comments, std::vector<std::string>{"Remark: Used MediaDet"});
  probes->Detector = false;
  EXPECT_EQ(Gather(dir / "Artist - Song.mp3", services).Comments, std::vector<std::string>{"Remark: Not identified"});
  EXPECT_EQ(probes->Calls, 0);
  // A file there but not understood still goes to the probes.
  testsupport::WriteFile(dir / "odd.bin", "odd");
  Gather(dir / "odd.bin", services);
  EXPECT_EQ(probes->Calls, 1);
  // The stream's early way out.
  TNetStreamState stream;
  stream.PlayingURL = stream.TitleAvailable = true;
  services.NetStream = [&] { return stream; };
  services.CurrentEntry = [] { return std::string("http://radio/stream"); };
  EXPECT_EQ(Gather("http://radio/stream", services).FileFormat, "Stream");

  const std::vector<std::string> lines = log.Messages();
  EXPECT_EQ(CountStarting(lines, '+'), CountStarting(lines, '-'));
  EXPECT_TRUE(
      std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("!CreateFile", 0) == 0; }));
}

namespace {
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
constexpr std::uint32_t kVids = 0x73646976, kAuds = 0x73647561;
} // namespace

// The AVI reader's seam: stream formats are read only when they hold the
// header; the INFO texts come from the tag reader on the file.
TEST(MediaInfoGather, AVIFactsThroughTheSeam) {
  const std::string bih = LE32(40) + LE32(32) + LE32(24) + LE16(1) + LE16(24) + "XVID" + std::string(20, '\0');
  const std::string wfx = LE16(0x55) + LE16(2) + LE32(44100) + LE32(16000) + LE16(1) + LE16(0);
  TMediaInfoServices services = EnglishTexts();
  services.ReadAVI = [&](TCachedFile&, TAVIFacts& facts) {
    facts.Truncated = true;
    facts.Duration = 10'000'000;
    facts.Streams = {{kVids, 10'000'000, 10, Bytes(bih)},
                     {kAuds, 9'000'000, 0, Bytes(wfx)},
                     {kVids, 5, 25, Bytes(bih.substr(0, 39))},
                     {kAuds, 5, 0, Bytes(wfx.substr(0, 13))},
                     {0x73747874, 1, 0, {}}};
    facts.Artist = "  ";
    return true;
  };
  const TFileInfo info = Gather(Fixture("info.avi"), services);
  EXPECT_EQ(info.FileFormat, "AVI");
  ASSERT_EQ(info.Video.size(), 2u);
  EXPECT_EQ(info.Video[0].Width, 32);
  EXPECT_EQ(info.Video[0].Height, 24);
  EXPECT_EQ(TMediaInfo::FourCCToStr(info.Video[0].FourCC), "XVID");
  EXPECT_EQ(info.Video[0].FrameRate, 10);
  EXPECT_EQ(info.Video[1].Width, 0); // format too short: not read
  ASSERT_EQ(info.Audio.size(), 2u);
  EXPECT_EQ(info.Audio[0].FormatTag, 0x55);
  EXPECT_EQ(info.Audio[0].BitRate, 128);
  EXPECT_EQ(info.Audio[1].FormatTag, 0);
  EXPECT_EQ(info.Audio[1].Duration, 5);
  EXPECT_EQ(info.Title, "Avi Title");
  EXPECT_EQ(info.Artist, ""); // a blank IART
  // Remarks once per video stream, "Broken file" first.
  const std::vector<std::string> once = {"Director: Avi Artist", "Copyright: (c) Tarvel", "Comment: Odd"};
  ASSERT_EQ(info.Comments.size(), 9u);
  EXPECT_EQ(info.Comments[0], "Remark: Broken file");
  for (const std::size_t start : {std::size_t(1), std::size_t(5)}) {
    EXPECT_EQ(std::vector<std::string>(info.Comments.begin() + start, info.Comments.begin() + start + 3), once);
    EXPECT_TRUE(info.Comments[start + 3].starts_with("Software: Lavf")) << info.Comments[start + 3];
  }
}

TEST(MediaInfoGather, AVIWithoutItsReaderFallsBackToNames) {
  const TFileInfo info = Gather(MadeFile("clip.avi"));
  EXPECT_EQ(info.FileFormat, "AVI");
  EXPECT_EQ(info.Title, "clip");
  EXPECT_TRUE(info.Video.empty());
}

namespace {
// Every field of the gathered information as one text.
std::string Fields(const TFileInfo& i) {
  std::ostringstream out;
  out << i.Location << '|' << i.FileFormat << '|' << i.FileSize << '|' << i.Duration << '|' << i.Artist << '|'
      << i.Title;
  for (const TVideoStream& v : i.Video)
    out << "\nV " << v.Duration << ' ' << v.Width << 'x' << v.Height << ' ' << v.FrameRate << ' ' << v.BitRate << ' '
        << v.FourCC;
  for (const TAudioStream& a : i.Audio)
    out << "\nA " << a.Duration << ' ' << a.SampleRate << ' ' << a.Channels << ' ' << a.BitRate << ' ' << a.FormatTag;
  for (const TSubtitleStreamInfo& s : i.Subtitles) out << "\nS " << s.Codec << ' ' << s.Language;
  for (const TUnknownStream& u : i.Unknown) out << "\nU " << u.Duration << ' ' << u.Text;
  for (const std::string& c : i.Comments) out << "\nC " << c;
  return out.str();
}

using TReader = bool (TMediaInfo::*)(kxTagStream*);

// A reader's result, what it raised and what it read, as one text.
std::string RunReader(TMediaInfo& info, TReader reader, kxTagStream* source) {
  AACBitRateMode = 0;
  std::string result;
  try {
    result = (info.*reader)(source) ? "true" : "false";
  } catch (const std::exception& e) {
    result = std::string("raised ") + e.what();
  }
  return result + " aac " + std::to_string(AACBitRateMode) + "\n" + Fields(info.Info);
}
} // namespace

// Reading through the one stream the format was told from gives what opening
// the file for each step gives: the size, the format, and every reader on
// every made file, damaged copy, fuzz seed and tiny file, whatever its
// format; so the gathering gives the same whichever way it reads.
TEST(MediaInfoGather, OneOpenGivesWhatSeparateOpensGive) {
  const std::vector<std::pair<const char*, TReader>> readers = {
      {"AVI", &TMediaInfo::GetAVIInfo}, {"MPC", &TMediaInfo::GetMPCInfo},   {"AAC", &TMediaInfo::GetAACInfo},
      {"AC3", &TMediaInfo::GetAC3Info}, {"APE", &TMediaInfo::GetAPEInfo},   {"FLAC", &TMediaInfo::GetFLACInfo},
      {"OGG", &TMediaInfo::GetOGGInfo}, {"MP3", &TMediaInfo::GetMP3Info},   {"WAV", &TMediaInfo::GetWAVInfo},
      {"CDA", &TMediaInfo::GetCDAInfo}};
  TMediaInfoServices services = EnglishTexts();
  // Facts with a video stream, so that the AVI reader reads the INFO texts.
  services.ReadAVI = [](TCachedFile&, TAVIFacts& facts) {
    facts.Streams.push_back({0x73646976, 10000000, 25, {}});
    return true;
  };

  std::vector<std::string> paths;
  for (const std::string& dir : {testsupport::HostPath(TAG_FIXTURES_DIR), testsupport::HostPath(MEDIAINFO_FIXTURES_DIR),
                                 testsupport::HostPath(MEDIAINFO_FIXTURES_DIR "/seeds"),
                                 testsupport::HostPath(TAG_SEEDS_DIR)}) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file() && entry.path().extension() != ".txt") paths.push_back(entry.path().string());
    }
  }
  std::vector<std::unique_ptr<TTempFile>> tiny;
  for (const std::string& bytes : {std::string(), std::string("\x0B\x77", 2), std::string("RIFF\0\0\0\0WAVE", 12),
                                   std::string("RIFF\0\0\0\0CDDA", 12), std::string(1080, '\0') + "M.K."}) {
    tiny.push_back(std::make_unique<TTempFile>(bytes));
    paths.push_back(tiny.back()->Path());
  }
  ASSERT_GT(paths.size(), 100u);

  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    TMediaInfo gathered(path, services);
    gathered.RetreiveInfo();
    TMediaInfo separate(path, services);
    EXPECT_EQ(gathered.Info.FileSize, separate.BigFileSize(path));
    EXPECT_EQ(gathered.Info.FileFormat, separate.GetFileFormat());

    for (const auto& [name, reader] : readers) {
      SCOPED_TRACE(name);
      TMediaInfo alone(path, services);
      alone.Info.Location = path;
      TMediaInfo shared(path, services);
      shared.Info.Location = path;
      // As in the gathering: the format is told first from the same stream.
      kxTagStream source(path);
      ASSERT_TRUE(source.Opened());
      EXPECT_EQ(shared.GetFileFormat(&source), gathered.Info.FileFormat);
      EXPECT_EQ(RunReader(shared, reader, &source), RunReader(alone, reader, nullptr));
    }
  }
}

namespace {
constexpr TGuid kVideo = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr TGuid kAudio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr TGuid kSubtitle = {0xE487EB08, 0x6B26, 0x4BE9, {0x9D, 0xD3, 0x99, 0x34, 0x34, 0xD3, 0x13, 0xFD}};
constexpr TGuid kVideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr TGuid kVideoInfo2 = {0xF72A76A0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};
constexpr TGuid kWaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr TGuid kUTF8 = {0x87C0B230, 0x03A8, 0x4FDF, {0x80, 0x10, 0xB2, 0x7A, 0x58, 0x48, 0x20, 0x0D}};
constexpr TGuid kASS = {0x326444F7, 0x686F, 0x47FF, {0xA4, 0xB2, 0xC8, 0xC9, 0x63, 0x07, 0xB4, 0xC2}};
constexpr TGuid kMPEG2Video = {0xE06D8026, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr TGuid kYUY2 = {0x32595559, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// A VIDEOINFOHEADER (header2: VIDEOINFOHEADER2) with the given values.
std::string VideoInfo(std::int64_t perFrame, std::int32_t w, std::int32_t h, std::uint32_t bitRate, bool header2 = false) {
  std::string f(32, '\0');
  f += LE32(bitRate) + LE32(0) + LE32(std::uint32_t(perFrame)) + LE32(std::uint32_t(perFrame >> 32));
  if (header2) f += std::string(24, '\0');
  return f + LE32(40) + LE32(std::uint32_t(w)) + LE32(std::uint32_t(h)) + std::string(28, '\0');
}

TProbeMediaType Type(const TGuid& major, const TGuid& sub, const TGuid& format, const std::string& block) {
  return {major, sub, format, block.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(block.data()),
          block.size()};
}
} // namespace

TEST(MediaInfoProbeTypes, FastInfoTypes) {
  struct Case {
    std::int64_t perFrame;
    double fps;
  };
  for (const Case& c : std::vector<Case>{{400000, 25.0}, {333667, 29.97}, {0, 0.0}}) {
    TMediaInfo info(Fixture("cbr128.mp3"));
    int video = -1;
    const std::string block = VideoInfo(c.perFrame, 640, 480, 1500000);
    info.AddFastInfoType(Type(kVideo, kYUY2, kVideoInfo, block), 123, video);
    ASSERT_EQ(info.Info.Video.size(), 1u);
    EXPECT_NEAR(info.Info.Video[0].FrameRate, c.fps, 0.005);
    EXPECT_EQ(info.Info.Video[0].BitRate, 1500);
    EXPECT_EQ(info.Info.Video[0].Duration, 123);
    EXPECT_EQ(TMediaInfo::FourCCToStr(info.Info.Video[0].FourCC), "YUY2");
  }
  // Two video types on a pin: one record, the later one's values where its
  // format is known; the MPEG-2 subtype names the codec.
  TMediaInfo info(Fixture("cbr128.mp3"));
  int video = -1;
  const std::string first = VideoInfo(400000, 640, 480, 0), second = VideoInfo(400000, 720, 576, 0, true);
  info.AddFastInfoType(Type(kVideo, kYUY2, kVideoInfo, first), 0, video);
  info.AddFastInfoType(Type(kVideo, kMPEG2Video, kVideoInfo2, second), 0, video);
  info.AddFastInfoType(Type(kVideo, kYUY2, kVideoInfo, second.substr(0, 87)), 0, video); // too short: kept
  ASSERT_EQ(info.Info.Video.size(), 1u);
  EXPECT_EQ(info.Info.Video[0].Width, 720);
  EXPECT_EQ(info.Info.Video[0].Height, 576);
  EXPECT_EQ(TMediaInfo::FourCCToStr(info.Info.Video[0].FourCC), "MPG2");

  // Subtitles: UTF-8 with its language, a known other kind, an unknown one.
  const std::string lang = LE32(8) + std::string("eng\0", 4);
  info.AddFastInfoType(Type(kSubtitle, kUTF8, TGuid{}, lang), 0, video);
  info.AddFastInfoType(Type(kSubtitle, kUTF8, TGuid{}, lang.substr(0, 6)), 0, video);
  info.AddFastInfoType(Type(kSubtitle, kASS, TGuid{}, ""), 0, video);
  info.AddFastInfoType(Type(kSubtitle, kYUY2, TGuid{}, ""), 0, video);
  ASSERT_EQ(info.Info.Subtitles.size(), 3u);
  EXPECT_EQ(info.Info.Subtitles[0].Codec, "S_TEXT/UTF8");
  EXPECT_EQ(info.Info.Subtitles[0].Language, "eng");
  EXPECT_EQ(info.Info.Subtitles[1].Language, ""); // the block ends before it
  EXPECT_EQ(info.Info.Subtitles[2].Codec, "S_TEXT/ASS");

  // Audio: the byte rate in 64 bits; a short block is not read.
  const std::string wfx = LE16(1) + LE16(2) + LE32(48000) + LE32(0xFFFFFFFF) + LE16(4) + LE16(16);
  info.AddFastInfoType(Type(kAudio, kYUY2, kWaveFormatEx, wfx), 7, video);
  info.AddFastInfoType(Type(kAudio, kYUY2, kWaveFormatEx, wfx.substr(0, 13)), 7, video);
  ASSERT_EQ(info.Info.Audio.size(), 2u);
  EXPECT_EQ(info.Info.Audio[0].BitRate, 34359738);
  EXPECT_EQ(info.Info.Audio[0].SampleRate, 48000);
  EXPECT_EQ(info.Info.Audio[1].SampleRate, 0);
}

TEST(MediaInfoProbeTypes, MediaDetTypesAndHostileLengths) {
  TMediaInfo info(Fixture("cbr128.mp3"));
  const std::string block = VideoInfo(400000, 320, 240, 0);
  info.AddMediaDetType(Type(kVideo, kYUY2, kVideoInfo, block), 2.5, true, 25);
  info.AddMediaDetType(Type(kVideo, kYUY2, kVideoInfo, block.substr(0, 60)), 1, false, 99);
  info.AddMediaDetType(Type(kAudio, kYUY2, kWaveFormatEx, ""), std::numeric_limits<double>::quiet_NaN(), false, 0);
  info.AddMediaDetType(Type(kSubtitle, kUTF8, TGuid{}, ""), 1e300, false, 0);
  info.AddMediaDetType(Type(kSubtitle, kUTF8, TGuid{}, ""), -std::numeric_limits<double>::infinity(), false, 0);
  ASSERT_EQ(info.Info.Video.size(), 2u);
  EXPECT_EQ(info.Info.Video[0].Duration, 25'000'000);
  EXPECT_EQ(info.Info.Video[0].Width, 320);
  EXPECT_EQ(info.Info.Video[0].FrameRate, 25);
  EXPECT_EQ(info.Info.Video[1].Width, 0);
  EXPECT_EQ(info.Info.Video[1].FrameRate, 0);
  EXPECT_EQ(info.Info.Audio[0].Duration, 0);
  ASSERT_EQ(info.Info.Unknown.size(), 2u);
  EXPECT_EQ(info.Info.Unknown[0].Duration, 0);
  EXPECT_EQ(info.Info.Unknown[1].Duration, 0);
  EXPECT_EQ(info.Info.Unknown[0].Text, "{E487EB08-6B26-4BE9-9DD3-993434D313FD}");
}
