// The texts of the media information: helpers, channel texts, the report,
// the two tag expansions and their totals.
#include "CachedFile.h"
#include "FourCC.h"
#include "LanguageManager.h"
#include "MediaInfo.h"
#include "SysUtils.h"
#include "TagTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

using tagtest::Fixture;

namespace {

// Checks the media information's texts by filling in its fields by hand and comparing the
// expansions and the report with literal strings. English() supplies the services: its language
// table is static and loaded on the first call, while the decimal separator is set per call. TInfo
// puts those services behind a media information on a sample MP3, and the tests write streams and
// tags through its operator*. The report totals and AACBitRateMode are globals shared by the
// tests, so a test that depends on one sets it first, and a test that changes one puts it back to
// zero.
TMediaInfoServices English(char separator = '.') {
  static TLanguageManager texts;
  static const bool loaded = (texts.LoadFromFile(testsupport::HostPath(LANG_EN_FILE)), true);
  static_cast<void>(loaded);
  TMediaInfoServices s;
  s.Text = [](std::string_view key) { return texts.GetText(key); };
  s.DecimalSeparator = separator;
  return s;
}

// A media information over a real file whose fields a test then sets.
struct TInfo {
  // Tests built on this never call RetreiveInfo, so the streams they see are the ones they assign
  // themselves.
  explicit TInfo(TMediaInfoServices services = English()) : Info(Fixture("cbr128.mp3"), std::move(services)) {}
  TMediaInfo Info;
  TFileInfo& operator*() { return Info.Info; }
};

// Durations count units of 100 nanoseconds, ten million to the second.
constexpr std::int64_t kSecond = 10'000'000;

} // namespace

TEST(MediaInfoText, Helpers) {
  struct Size {
    std::int64_t bytes;
    std::string text;
  };
  // The unit is chosen from the byte count before rounding, so 1048575 stays in KB and rounds up
  // to 1024.00 instead of becoming 1.00 MB. GB is the largest unit: 5 * 2^40 bytes read 5120.00
  // GB.
  for (const Size& c : std::vector<Size>{{0, "0 Byte(s)"},
                                         {1023, "1023 Byte(s)"},
                                         {1024, "1.00 KB"},
                                         {1536, "1.50 KB"},
                                         {1048575, "1024.00 KB"},
                                         {1048576, "1.00 MB"},
                                         {1073741824, "1.00 GB"},
                                         {5LL << 40, "5120.00 GB"}})
    EXPECT_EQ(FormatFileSize(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(FormatFileSize(1024, ','), "1,00 KB");

  struct Aspect {
    int w, h;
    std::string text;
  };
  // Both sides are divided by their common factors: 1920 and 1080 share 120, which gives 16:9. A
  // zero side has no ratio. The primes 1021 and 1031 pin where the search for factors ends: 1021
  // is still divided out, 1031 is not, so 1031:2062 stays as it is.
  for (const Aspect& c : std::vector<Aspect>{{1920, 1080, "16:9"},
                                             {720, 576, "5:4"},
                                             {0, 480, "N/A"},
                                             {640, 0, "N/A"},
                                             {1021, 2042, "1:2"},
                                             {1031, 2062, "1031:2062"},
                                             {1024, 1024, "1:1"}})
    EXPECT_EQ(TMediaInfo::GetAspectRatioText(c.w, c.h), c.text) << c.w << "x" << c.h;

  EXPECT_EQ(TMediaInfo::FourCCToStr(0), "0x00000000");
  // The code is read from its lowest byte up: 58 56 49 44 hex are X, V, I, D.
  EXPECT_EQ(TMediaInfo::FourCCToStr(0x44495658), "XVID");
  // Bytes that cannot be printed become question marks, here the zero at the top. Only a code that
  // is zero as a whole is written in hex.
  EXPECT_EQ(TMediaInfo::FourCCToStr(0x00313233), "321?");
  EXPECT_EQ(TMediaInfo::FourCCToStr(0x1F000041), "A???");

  // DurationToText needs an object because its unit words come from the language texts;
  // DurationToTime is static and has none.
  TInfo info;
  struct Time {
    double seconds;
    std::string text, time;
  };
  // The text drops fractions of a second, so 59.9 reads 59 sec, while the time form keeps
  // milliseconds. Leading units that are zero are left out, but once hours appear the minutes and
  // seconds follow even at zero.
  for (const Time& c : std::vector<Time>{{3725, "1 h 2 min 5 sec", "1:02:05.000"},
                                         {59.9, "59 sec", "0:00:59.900"},
                                         {3600, "1 h 0 min 0 sec", "1:00:00.000"},
                                         {3725.5, "1 h 2 min 5 sec", "1:02:05.500"},
                                         {0, "0 sec", "0:00:00.000"}}) {
    const auto d = std::int64_t(c.seconds * kSecond);
    EXPECT_EQ(info.Info.DurationToText(d), c.text);
    EXPECT_EQ(TMediaInfo::DurationToTime(d), c.time);
  }
}

TEST(MediaInfoText, VideoBitRateEstimate) {
  TInfo info;
  (*info).FileSize = 104857600;
  (*info).Duration = 600 * kSecond;
  (*info).Video = {TVideoStream{}, TVideoStream{}};
  (*info).Audio = {TAudioStream{600 * kSecond, 44100, 2, 128, 0x55}, TAudioStream{0, 44100, 2, 999, 0x55}};
  info.Info.EstimateVideoBitRate();
  // The expected figure fits the file's bits per second divided by 1005, less the sound: 104857600
  // * 8 / 600 / 1005 is about 1391, and 1391 - 128 = 1263. The second audio stream, with a
  // duration of zero, is not deducted; its 999 would have left 264.
  EXPECT_EQ((*info).Video[0].BitRate, 1263);
  EXPECT_EQ((*info).Video[1].BitRate, 0); // only the first stream
  (*info).Video[0].BitRate = 777;
  info.Info.EstimateVideoBitRate();
  EXPECT_EQ((*info).Video[0].BitRate, 777); // a known rate stays
  (*info).Video[0].BitRate = 0;
  (*info).Duration = 0;
  info.Info.EstimateVideoBitRate();
  // Without a duration there is nothing to divide by, so the rate stays 0, which stands for
  // unknown.
  EXPECT_EQ((*info).Video[0].BitRate, 0);
}

// Figures that leave nothing, or less than nothing, for the video: the
// sound of a 10-second H.264 film of 30 KB as its decoder gives it (PCM,
// 1411 kbit/s), a file of no size. The rate is unknown, never below 0.
TEST(MediaInfoText, AVideoBitRateTheFiguresDoNotAllowIsUnknown) {
  struct Case {
    std::int64_t fileSize, seconds;
    std::int32_t audioKBit;
    std::int32_t expected;
  };
  // The sizes are multiples of 1005 so that the results sit right at the edge: 1764 * 1005 bytes
  // in 10 seconds give 1411 KBit, which the sound uses up, and 1774 * 1005 give 1419, which leaves
  // 8. The last case would be far above 32 bits and is held at the largest std::int32_t.
  for (const Case& c : {Case{30150, 10, 1411, 0}, Case{0, 10, 0, 0}, Case{1005, 10, 1, 0}, Case{1764 * 1005, 10, 1411, 0},
                        Case{1774 * 1005, 10, 1411, 8}, Case{std::int64_t(1) << 50, 1, 0, 2147483647}}) {
    TInfo info;
    (*info).FileSize = c.fileSize;
    (*info).Duration = c.seconds * kSecond;
    (*info).Video = {TVideoStream{}};
    (*info).Audio = {TAudioStream{c.seconds * kSecond, 44100, 2, c.audioKBit, 1}};
    const std::string unknown = c.expected == 0 ? "N/A" : std::to_string(c.expected) + " KBit/sec";
    // Nothing here calls EstimateVideoBitRate: expanding the tag makes the estimate and stores it
    // in the first video stream, as the check of BitRate after it shows.
    EXPECT_EQ(info.Info.ReplaceTAGs("%VideoBitRate%"), unknown) << c.fileSize;
    EXPECT_EQ((*info).Video[0].BitRate, c.expected) << c.fileSize;
    EXPECT_EQ(info.Info.ReplaceOSDTags("{VideoBitrate}"), unknown) << c.fileSize;
    EXPECT_NE(info.Info.GetInfoText().find("Bitrate: " + unknown + "\r\n"), std::string::npos) << c.fileSize;
  }
}

// The channel table's three columns (report, %AudioFormat%, {AudioFormat}).
TEST(MediaInfoText, ChannelTexts) {
  struct Case {
    std::uint16_t tag;
    int channels;
    std::string format, report, tags, osd;
  };
  // The channels field is not always a count. With tag 0x55 in an MP3 it is the mode from the
  // frame header, so 1 is Joint Stereo and 3 is Mono, while in a WAV the same 1 means one channel.
  // Values without a name fall back to a number or, for MPC and ASF, to no text at all. The
  // separators at the end differ between columns and belong to the expected text.
  const std::vector<Case> cases = {
      {1, 0, "WAV", "unknown, ", "Unknown ", "Unknown "},
      {1, 2, "WAV", "Stereo, ", "Stereo ", "Stereo "},
      {0xF1AC, 6, "FLAC", "multichannel sound (6), ", "Multichannel (6) ", "Multichannel (6)"},
      {0x55, 1, "WAV", "Mono, ", "Mono ", "Mono "},
      {0x55, 1, "MP3", "Joint Stereo, ", "Joint Stereo ", "Joint Stereo, "},
      {0x55, 3, "MP3", "Mono, ", "Mono ", "Mono, "},
      {0x55, 9, "MP3", "9 channels, ", "9 channels ", "9 channels, "},
      {0xEACC, 2, "MPC", "Joint Stereo, ", "Joint Stereo ", "Joint Stereo "},
      {0xEACC, 3, "MPC", "", "", ""},
      {0x161, 1, "ASF", "Mono, ", "Mono ", "Mono "},
      {0x161, 4, "ASF", "", "", ""},
      {0xFF, 2, "AAC", "Stereo, ", "Stereo ", "Stereo "},
      {0xFF, 6, "AAC", "6 channels, ", "6 channels ", "6 channels, "},
      {0x2000, 3, "AC3", "2.1, ", "2.1 ", "2.1 "},
      {0x2000, 5, "AC3", "Surround, ", "Surround ", "Surround "},
      {0x2000, 0, "AC3", "0 channels, ", "0 channels ", "0 channels, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.tag << " " << c.channels);
    TInfo info;
    (*info).FileFormat = c.format;
    (*info).Audio = {TAudioStream{0, 44100, c.channels, 128, c.tag}};
    const std::string report = info.Info.GetInfoText();
    // An empty channel text leaves no stray comma: the line then reads 44100 Hz, 128 KBit/sec.
    EXPECT_NE(report.find("Format: 44100 Hz, " + c.report + "128 KBit/sec\r\n"), std::string::npos) << report;
    EXPECT_EQ(info.Info.ReplaceTAGs("%AudioFormat%"), "44100 Hz, " + c.tags + "128 KBit/sec");
    // The on-screen form ends after the channel text and has no bit rate, so whatever separator
    // the table gives is left at the end.
    EXPECT_EQ(info.Info.ReplaceOSDTags("{AudioFormat}"), "44100 Hz, " + c.osd);
  }
}

TEST(MediaInfoText, AACBitRateModes) {
  TInfo info;
  (*info).Audio = {TAudioStream{0, 44100, 2, 96500, 0xFF}};
  // Modes 1 and 2 take the rate as bits per second and cut it to thousands, 96500 to 96, before
  // adding CBR or VBR. Mode 0 prints the number unchanged.
  for (const auto& [mode, text] : std::vector<std::pair<int, std::string>>{
           {2, "96 KBit/sec VBR"}, {1, "96 KBit/sec CBR"}, {0, "96500 KBit/sec"}}) {
    AACBitRateMode = std::uint8_t(mode);
    EXPECT_EQ(info.Info.ReplaceOSDTags("{AUDIOBITRATE}"), text);
    // The percent tag ignores the mode, so the same stream reads differently in the two
    // expansions.
    EXPECT_EQ(info.Info.ReplaceTAGs("%AudioBitRate%"), "96500 KBit/sec");
  }
  // The mode is global and would change the AAC texts of tests that run later.
  AACBitRateMode = 0;
}

TEST(MediaInfoText, TagsWithoutStreamsAndInAnyCase) {
  TInfo info;
  (*info).Artist = "Art";
  (*info).Title = "Tit";
  (*info).FileFormat = "MKV";
  const std::string streamTags =
      "%VideoWidth%|%VideoHeight%|%VideoAspectRatio%|%VideoCodec%|%VideoCodecDesc%|%VideoBitRate%|%VideoQuality%|"
      "%VideoFPS%|%AudioDurationText%|%AudioDuration%|%AudioFormat%|%AudioCodec%|%AudioCodecDesc%|%AudioBitRate%";
  EXPECT_EQ(info.Info.ReplaceTAGs(streamTags), "N/A|N/A|N/A|N/A|N/A|N/A|N/A|N/A|N/A|N/A|N/A|N/A|N/A|N/A");
  // Names match in any case. An unknown tag and a lone percent sign pass through untouched.
  EXPECT_EQ(info.Info.ReplaceTAGs("%mediatype% %AUDIOSTREAMSCOUNT% %artist%-%Title% %fileformat% %Unknown% 100%"),
            "Unknown 0 Art-Tit MKV %Unknown% 100%");
  // On screen, the video tags, the audio format and the codec vanish when their stream is missing,
  // while the stream count gives 0 and the audio bit rate N/A. COUNT and CURRENT are 0 because
  // English() sets no playlist callbacks.
  EXPECT_EQ(info.Info.ReplaceOSDTags("[{VIDEOWIDTH}{VideoCodec}{VideoBitrate}{AudioFormat}{AUDIOCODEC}{AudioStreamsCount}]"
                                     "{AUDIOBITRATE} {Artist}/{title} {format} {COUNT} {CURRENT}"),
            "[0]N/A Art/Tit MKV 0 0");

  (*info).Video = {TVideoStream{0, 320, 240, 25, 0, 0x44495658}};
  // V-A is video without sound, V+A is both.
  EXPECT_EQ(info.Info.ReplaceTAGs("%MediaType%"), "V-A");
  (*info).Audio = {TAudioStream{}};
  EXPECT_EQ(info.Info.ReplaceTAGs("%MediaType%"), "V+A");
  (*info).Video.clear();
  EXPECT_EQ(info.Info.ReplaceTAGs("%MediaType%"), "A");
}

TEST(MediaInfoText, TotalsOncePerCallAndValuesInsertedAsTheyAre) {
  TInfo info;
  (*info).Duration = 90 * kSecond;
  (*info).Title = "%Size% {ARTIST}";
  (*info).Artist = "%VideoDuration%";
  ReportTotalSize = 0;
  ReportTotalDuration = 0;
  // Each total grows once per call, however often its tag occurs. The title and artist contain
  // tags themselves, which must come out unexpanded: inserted values are not scanned again.
  const std::string once = info.Info.ReplaceTAGs("%VideoDuration% %videoduration% %Size% %SIZE% %Title% %Artist%");
  const std::string size = FormatFileSize(testsupport::ReadFile(Fixture("cbr128.mp3")).size());
  EXPECT_EQ(once, "0:01:30.000 0:01:30.000 " + size + " " + size + " %Size% {ARTIST} %VideoDuration%");
  EXPECT_EQ(ReportTotalDuration, 90 * kSecond);
  EXPECT_EQ(ReportTotalSize, std::int64_t(testsupport::ReadFile(Fixture("cbr128.mp3")).size()));
  info.Info.ReplaceTAGs("%VideoDuration%");
  // A second call counts the file again, 90 + 90 seconds.
  EXPECT_EQ(ReportTotalDuration, 180 * kSecond);
  EXPECT_EQ(info.Info.ReplaceOSDTags("{TITLE}|{ARTIST}"), "%Size% {ARTIST}|%VideoDuration%");
  ReportTotalSize = 0;
  ReportTotalDuration = 0;
}

TEST(MediaInfoText, TotalDurationStopsAtItsLimitWhenFilesClaimCenturies) {
  // A 42-byte FLAC header that claims about 117 years, in a report of a few
  // hundred such files.
  TCachedFile file(testsupport::HostPath(MEDIAINFO_SEEDS_DIR "/flac-117-years.flac"));
  TMediaInfo info(file, English());
  info.RetreiveInfo();
  // Stops the test if the header was read differently, since the loop relies on this floor: 100
  // years are about 3.15e16 units, and 300 of them make 9.46e18, just above the 64-bit maximum of
  // 9.22e18.
  ASSERT_GT(info.Info.Duration, kSecond * 3600 * 24 * 365 * 100);
  ReportTotalDuration = 0;
  for (int i = 0; i < 300; ++i) info.ReplaceTAGs("%VideoDuration%");
  // The sum must stay at the maximum; going past it would be signed overflow, which is undefined
  // in C++.
  EXPECT_EQ(ReportTotalDuration, std::numeric_limits<std::int64_t>::max());
  EXPECT_NE(DurationToText(ReportTotalDuration, [](std::string_view) { return std::string(); }), "");
  ReportTotalDuration = 0;
  ReportTotalSize = 0;
}

TEST(MediaInfoText, ReportAndCodecs) {
  // The comma shows up in sizes and frame rates, but the milliseconds in 0:10:00.000 keep their
  // point.
  TInfo info(English(','));
  TFileInfo& f = *info;
  f.Location = "C:\\films\\film.avi";
  f.FileFormat = "AVI";
  f.FileSize = 104857600;
  f.Duration = 600 * kSecond;
  f.Artist = "Someone";
  // The second stream has no codec, frame rate or bit rate, to show how the report prints zeros.
  // The estimate does not reach it, so its bit rate reads N/A.
  f.Video = {TVideoStream{600 * kSecond, 720, 576, 25, 0, 0x44495658}, TVideoStream{600 * kSecond, 640, 480, 0, 0, 0}};
  f.Audio = {TAudioStream{600 * kSecond, 44100, 1, 128, 0x55}};
  f.Subtitles = {TSubtitleStreamInfo{"S_TEXT/UTF8", "eng"}};
  f.Unknown = {TUnknownStream{0, "{E487EB08-6B26-4BE9-9DD3-993434D313FD}"}};
  f.Comments = {"ID3v1: +"};
  // Only the first video stream is named, and the audio tag has no 0x here, unlike in the report.
  EXPECT_EQ(info.Info.GetCodecsText(), "XVID (XviD MPEG-4 codec) + 0055 (MPEG-1 Layer 3)");
  ReportTotalDuration = 0;
  const std::string report = info.Info.GetInfoText();
  // Building the report adds to the total duration just as the tag does.
  EXPECT_EQ(ReportTotalDuration, 600 * kSecond);
  ReportTotalDuration = 0;
  EXPECT_EQ(report,
            "Location: C:\\films\\film.avi\r\n"
            "File name: C:\\films\\film.avi\r\n"
            "File format: AVI (" + GetFormatDescription("AVI") + ")\r\n"
            "File size: 100,00 MB\r\n"
            "Duration: 10 min 0 sec (0:10:00.000)\r\n"
            "Artist: Someone\r\n"
            "\r\n"
            "Stream: Type video\r\n"
            "Duration: 10 min 0 sec (0:10:00.000)\r\n"
            "Codec FourCC: XVID (XviD MPEG-4 codec)\r\n"
            "Video size: 720 x 576 (5:4)\r\n"
            "Frame rate: 25,000 Hz\r\n"
            "Bitrate: 1263 KBit/sec\r\n"
            "\r\n"
            "Stream: Type video\r\n"
            "Duration: 10 min 0 sec (0:10:00.000)\r\n"
            "Codec FourCC: 0x00000000 (" + GetFourCCDescription("0x00000000") + ")\r\n"
            "Video size: 640 x 480 (4:3)\r\n"
            "Frame rate: 0,000 Hz\r\n"
            "Bitrate: N/A\r\n"
            "\r\n"
            "Stream: Type audio\r\n"
            "Duration: 10 min 0 sec (0:10:00.000)\r\n"
            "Codec: 0x0055 (MPEG-1 Layer 3)\r\n"
            "Format: 44100 Hz, Joint Stereo, 128 KBit/sec\r\n"
            "\r\n"
            "Stream: Type text\r\n"
            "Format: #1 S_TEXT/UTF8 (ENG)\r\n"
            "\r\n"
            "Stream: {E487EB08-6B26-4BE9-9DD3-993434D313FD}\r\n"
            "\r\n"
            "ID3v1: +\r\n");
  // The frame rate has two decimals here against three in the report, and the duration has no
  // milliseconds.
  EXPECT_EQ(info.Info.ReplaceOSDTags("{VideoFPS} {SIZE} {DURATION} {VideoBitrate} {CODECS}"),
            "25,00 Hz 100,00 MB 0:10:00 1263 KBit/sec XVID (XviD MPEG-4 codec) + 0055 (MPEG-1 Layer 3)");
}

// The texts are screen texts (UTF-8): the language's texts go in as they
// are, names (system code page) converted once where they are put in. With
// the Russian texts a duration reads "10 мин 0 с", not its UTF-8 bytes taken
// for the system's code page.
TEST(MediaInfoText, LanguageTextsAndNamesEachBecomeScreenTextsOnce) {
  // Static, so the lambda below can use it without a capture. A key missing from the map comes
  // back as itself, so only the words checked below need a translation.
  static const std::map<std::string_view, std::string> russian = {
      {"Info.Hz", "Гц"},         {"Info.KBitPerSec", "кбит/с"},  {"Info.Sec", "с"},
      {"Info.Min", "мин"},       {"Info.Hour", "ч"},             {"Info.Channels", "каналов"},
      {"Info.Duration", "Длительность"}, {"Info.Comment", "Примечание"}, {"Info.Artist", "Исполнитель"},
      {"Info.Location", "Путь"}, {"Info.BitRate", "Битрейт"},    {"Info.Format", "Формат"}};
  TMediaInfoServices services = English();
  services.Text = [](std::string_view key) {
    const auto it = russian.find(key);
    return it != russian.end() ? it->second : std::string(key);
  };
  // The system's code page as the class library converts it: Latin-1 on
  // POSIX, 1252 under Wine.
  services.NameText = [](std::string_view name) { return classlib::AnsiToUtf8(name); };
  TInfo info(services);
  TFileInfo& f = *info;
  // A hex escape takes in as many hex digits as follow it, so a name where the accented letter is
  // followed by a digit or by a to f would need its literal split.
  f.Location = "C:\\films\\caf\xE9.avi";
  f.FileSize = 104857600;
  f.Duration = 3725 * kSecond;
  f.Artist = "Jos\xE9";
  f.Title = "Ni\xF1o";
  f.Video = {TVideoStream{3725 * kSecond, 720, 576, 25, 0, 0x44495658}};
  f.Audio = {TAudioStream{3725 * kSecond, 44100, 6, 128, 0xFF}};
  info.Info.AddComment("", "+");
  // The stream below has the AAC tag, so {AUDIOBITRATE} depends on this mode; 0 makes it print the
  // plain 128.
  AACBitRateMode = 0;

  const std::string report = info.Info.GetInfoText();
  // The 96 comes from the estimate: 104857600 * 8 / 3725 / 1005 is about 224, less 128 for the
  // sound.
  for (const std::string line : {"Путь: C:\\films\\café.avi", "Длительность: 1 ч 2 мин 5 с (1:02:05.000)",
                                 "Исполнитель: José", "Битрейт: 96 кбит/с", "Формат: 44100 Гц, 6 каналов, 128 кбит/с",
                                 "Примечание: +"})
    EXPECT_NE(report.find(line + "\r\n"), std::string::npos) << line << "\n" << report;
  // %FileName% names the file that was opened, not the Location set above.
  EXPECT_EQ(info.Info.ReplaceTAGs("%FileName%|%Artist% - %Title%|%VideoDurationText%|%AudioFormat%|%VideoFPS%|"
                                  "%VideoBitRate%|%AudioDurationText%"),
            "cbr128.mp3|José - Niño|1 ч 2 мин 5 с|44100 Гц, 6 каналов 128 кбит/с|25.00 Гц|96 кбит/с|1 ч 2 мин 5 с");
  EXPECT_EQ(info.Info.ReplaceOSDTags("{ARTIST} - {TITLE}|{VideoDurationText}|{AudioFormat}|{VideoFPS}|{VideoBitrate}|"
                                     "{AUDIOBITRATE}|{AudioDurationText}"),
            "José - Niño|1 ч 2 мин 5 с|44100 Гц, 6 каналов, |25.00 Гц|96 кбит/с|128 кбит/с|1 ч 2 мин 5 с");
}

TEST(MediaInfoText, PlaylistValuesComeFromTheSeam) {
  TMediaInfoServices services = English();
  services.EntryCount = [] { return 12; };
  services.EntryIndex = [] { return 4; };
  services.ExpandFileName = [](const std::string& name) { return "C:\\x\\" + name; };
  TMediaInfo info(Fixture("cbr128.mp3"), services);
  // The index from the callback counts from zero and is shown from one: 4 becomes 5.
  EXPECT_EQ(info.ReplaceOSDTags("{CURRENT}/{COUNT}"), "5/12");
  EXPECT_EQ(info.ReplaceTAGs("%FileName%"), "cbr128.mp3");
  // The expander receives the path as it was given to the constructor, and its result is used for
  // the full path but not for the file name.
  EXPECT_EQ(info.ReplaceTAGs("%FullPath%"), "C:\\x\\" + Fixture("cbr128.mp3"));
}
