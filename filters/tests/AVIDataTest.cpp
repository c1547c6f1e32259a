/*
 * Checks the sample providers, TAVIData over one stream and TMultiAVIData over joined parts, with
 * AVI files built in memory and written to a temporary directory. The fixture opens, parses and
 * indexes each file and keeps it alive with its parser, because the providers work on the parser
 * they are given. Times are in units of 100 ns, so a frame at 25 fps lasts 400000.
 * LoadAVIKeyFrames is tested on a bare cached file, without the fixture's parsers.
 */
#include "AVIBuilder.h"
#include "AVIData.h"
#include "AVIParser.h"
#include "CachedFile.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace avibuild;
using testing::Contains;

namespace {

// Starts at the highest byte and shifts down to the lowest, collecting in an unsigned value so
// that no shift touches a sign bit.
std::int64_t GetLE64(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | bytes[at + static_cast<std::size_t>(i)];
  return static_cast<std::int64_t>(v);
}

// Owns the files and parsers of the providers under test.
class AVIDataTest : public ::testing::Test {
protected:
  // Each call writes a file of its own, numbered by the files opened so far, so several parts can
  // be open at once. The vectors hold pointers, so the returned parser and the file it refers to
  // stay in place when the vectors grow. A missing index is rebuilt.
  TAVIParser& Open(const std::string& bytes) {
    const std::string name = dir_ / ("part" + std::to_string(files_.size()) + ".avi");
    testsupport::WriteFile(name, bytes);
    files_.push_back(std::make_unique<TCachedFile>(name));
    parsers_.push_back(std::make_unique<TAVIParser>(*files_.back()));
    parsers_.back()->Parse();
    parsers_.back()->LoadIndex(true);
    return *parsers_.back();
  }
  // Frame i is 10 + i bytes long, and every hundredth frame from 0 is a key frame. The main header
  // says 40000 microseconds per frame whatever scale and rate are, so the file's and the stream's
  // durations can differ. The fourcc goes into the stream header only; the compression is part of
  // format.
  static std::string VideoOnly(std::uint32_t scale, std::uint32_t rate, int frames, const std::string& format,
                               const std::string& fourcc = "XVID") {
    Movi movi;
    for (int i = 0; i < frames; ++i) movi.Add("00dc", std::string(static_cast<std::size_t>(10 + i), 'v'), i % 100 == 0 ? 0x10 : 0);
    const std::string hdrl = List("hdrl", Avih(40000, static_cast<std::uint32_t>(frames), 1) +
                                              Strl(Strh("vids", fourcc, scale, rate, static_cast<std::uint32_t>(frames), 0), format));
    return Riff(hdrl + movi.MoviList() + movi.Index());
  }

  // Members are destroyed in reverse order: parsers before the files they read, and files before
  // the directory that holds them.
  testsupport::TTempDir dir_{"avi_data"};
  std::vector<std::unique_ptr<TCachedFile>> files_;
  std::vector<std::unique_ptr<TAVIParser>> parsers_;
};

TEST_F(AVIDataTest, VideoFramesAreSpacedByTheFrameDuration) {
  TAVIData data(Open(SampleFile().Build()), 0);
  ASSERT_EQ(data.SampleCount(), 10);
  // Frame 3 starts at 3 * 400000 = 1200000 and has 3 + 3 % 4 = 6 bytes, which is also the largest
  // size in the file.
  const TSampleInfo s3 = data.GetSampleInfo(3);
  EXPECT_EQ(s3.StartTime, 1200000);
  EXPECT_EQ(s3.StopTime, 1600000);
  EXPECT_EQ(s3.StartPos, 3);
  EXPECT_EQ(s3.StopPos, 4);
  EXPECT_EQ(s3.Size, 6);
  EXPECT_FALSE(s3.SyncPoint);
  EXPECT_TRUE(data.GetSampleInfo(5).SyncPoint);
  EXPECT_EQ(data.MaxSampleSize(), 6);
  EXPECT_EQ(data.Duration(), 4000000);
  // An index past the end or below zero gives an empty info instead of an error.
  EXPECT_EQ(data.GetSampleInfo(10).Size, 0);
  EXPECT_EQ(data.GetSampleInfo(-1).StopTime, 0);
  std::string bytes(6, '\0');
  EXPECT_EQ(data.ReadSample(3, bytes.data()), 6u);
  EXPECT_EQ(bytes, SampleFile().FrameData(3));
  EXPECT_EQ(data.Name(), "Stream 00 (vids:XVID)");
}

TEST_F(AVIDataTest, AudioTimesFollowTheBytesBefore) {
  SampleFile file;
  file.audioBytes = 17640;
  TAVIData data(Open(file.Build()), 1);
  // The fifth chunk follows 70,560 bytes.
  const TSampleInfo s4 = data.GetSampleInfo(4);
  // 70560 bytes at 4 per block are 17640 blocks, and 17640 / 44100 s is 0.4 s. The chunk adds 4410
  // blocks, which is 0.1 s.
  EXPECT_EQ(s4.StartPos, 17640);
  EXPECT_EQ(s4.StopPos, 22050);
  EXPECT_EQ(s4.StartTime, 4000000);
  EXPECT_EQ(s4.StopTime, 5000000);
  EXPECT_EQ(data.Name(), "Stream 01 (auds:0001)");

  // Without a sample size (MP3 frames of 1152 samples at 44.1 kHz, of 418
  // and 417 bytes), positions count bytes and each chunk lasts one frame.
  Movi movi;
  movi.Add("00wb", std::string(418, 'a'));
  movi.Add("00wb", std::string(417, 'a'));
  const std::string hdrl = List("hdrl", Avih(0, 0, 1) + Strl(Strh("auds", "    ", 1152, 44100, 2, 0), WaveFormat(0x55, 2, 44100, 0)));
  TAVIData mp3(Open(Riff(hdrl + movi.MoviList() + movi.Index())), 0);
  EXPECT_EQ(mp3.GetSampleInfo(1).StartPos, 418);
  EXPECT_EQ(mp3.GetSampleInfo(1).StopPos, 835);
  // 1152 / 44100 s is 261224.49 units and rounds to 261224. Two frames are 522448.98 and round to
  // 522449, so each time is rounded from the start of the stream; adding up rounded durations
  // would give 522448.
  EXPECT_EQ(mp3.GetSampleInfo(0).StopTime, 261224);
  EXPECT_EQ(mp3.GetSampleInfo(1).StartTime, 261224);
  EXPECT_EQ(mp3.GetSampleInfo(1).StopTime, 522449);
  EXPECT_EQ(mp3.Name(), "Stream 00 (auds:0055)");
  const auto type = mp3.MediaType();
  ASSERT_TRUE(type);
  // The subtype comes from the format tag 0x55, as the stream's handler is only blanks.
  EXPECT_EQ(type->Subtype, GuidFromFourCC(0x55));
  EXPECT_EQ(type->Subtype.Data1, 0x55u);
  EXPECT_EQ(type->MajorType, GuidFromFourCC(MakeFourCC("auds")));
  EXPECT_EQ(type->FormatType, TMediaTypeInfo::TFormat::WaveFormatEx);
  // The 18 bytes of the wave format alone: the chunk header that the parser keeps is not part of
  // the media type.
  EXPECT_EQ(type->Format.size(), 18u);
  EXPECT_FALSE(type->FixedSizeSamples);
  EXPECT_TRUE(type->TemporalCompression);
}

TEST_F(AVIDataTest, VideoMediaTypeHoldsAVideoInfoHeader) {
  // Five bytes of codec data follow the 40-byte bitmap header and must reach the media type
  // unchanged.
  const std::string format = BitmapInfo(16, 16, 12, "XVID") + "extra";
  TAVIData data(Open(VideoOnly(1001, 30000, 3, format)), 0);
  const auto type = data.MediaType();
  ASSERT_TRUE(type);
  EXPECT_EQ(type->MajorType, GuidFromFourCC(MakeFourCC("vids")));
  EXPECT_EQ(type->Subtype, GuidFromFourCC(MakeFourCC("XVID")));
  EXPECT_EQ(type->FormatType, TMediaTypeInfo::TFormat::VideoInfo);
  // 48 bytes of video info come before the bitmap header: two rectangles, two rates and the frame
  // time at offset 40. With the 45 bytes of this format that makes 93.
  ASSERT_EQ(type->Format.size(), 48u + format.size());
  // 1001 / 30000 s is 333666.67 units, rounded to the nearest.
  EXPECT_EQ(GetLE64(type->Format, 40), 333667);
  EXPECT_EQ(std::string(type->Format.begin() + 48, type->Format.end()), format);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(type->Format[i], 0) << i;
  EXPECT_FALSE(type->FixedSizeSamples);
  EXPECT_EQ(type->SampleSize, 1u);
}

TEST_F(AVIDataTest, UncompressedVideoGetsTheRGBSubtypeOfItsBitCount) {
  // Compression 0 is plain RGB and 3 means bit fields. The last case has no masks after its
  // header, and at 32 bits it still gets the subtype of plain 32-bit RGB.
  struct Case {
    std::uint16_t bits;
    std::string compression;
    std::uint32_t data1;
  } cases[] = {{24, std::string(4, '\0'), 0xE436EB7D}, {32, std::string(4, '\0'), 0xE436EB7E},
               {16, std::string(4, '\0'), 0xE436EB7C}, {8, std::string(4, '\0'), 0xE436EB7A},
               {32, LE32(3), 0xE436EB7E}};
  for (const Case& c : cases) {
    TAVIData data(Open(VideoOnly(1, 25, 1, BitmapInfo(4, 4, c.bits, c.compression))), 0);
    const auto type = data.MediaType();
    ASSERT_TRUE(type);
    EXPECT_EQ(type->Subtype.Data1, c.data1) << c.bits;
    EXPECT_EQ(type->Subtype.Data2, 0x524F);
  }
  // 16-bit bit fields with a 5-6-5 red mask.
  TAVIData rgb565(Open(VideoOnly(1, 25, 1, BitmapInfo(4, 4, 16, LE32(3)) + LE32(0xF800) + LE32(0x7E0) + LE32(0x1F))), 0);
  EXPECT_EQ(rgb565.MediaType()->Subtype.Data1, 0xE436EB7Bu);
}

TEST_F(AVIDataTest, ShortOrMissingFormatsLeaveTheSubtypeOpen) {
  // A strf of 4 bytes: no biCompression to read.
  TAVIData shortFormat(Open(VideoOnly(1, 25, 1, "abcd")), 0);
  const auto type = shortFormat.MediaType();
  ASSERT_TRUE(type);
  EXPECT_EQ(type->Subtype, GuidFromFourCC(0));
  // The video info header is still written in full, 48 bytes, and the four bytes of the format
  // follow it.
  EXPECT_EQ(type->Format.size(), 52u);
  // The literal is split because two question marks followed by a closing parenthesis form a
  // trigraph, which a compiler may replace with a bracket.
  EXPECT_EQ(shortFormat.Name(), "Stream 00 (vids:" "????" ")");

  // A stream list without strf and a file without movi: the media type then has only its major
  // type, and there are no samples.
  const std::string hdrl = List("hdrl", Avih(0, 0, 1) + List("strl", Strh("txts", "    ", 1, 1, 0, 0)));
  TAVIData text(Open(Riff(hdrl)), 0);
  const auto textType = text.MediaType();
  ASSERT_TRUE(textType);
  EXPECT_EQ(textType->MajorType, GuidFromFourCC(MakeFourCC("txts")));
  EXPECT_EQ(textType->Subtype, TGuid{});
  EXPECT_EQ(textType->FormatType, TMediaTypeInfo::TFormat::None);
  EXPECT_EQ(text.Name(), "Stream 00 (txts:" "????" ")");
  EXPECT_EQ(text.SampleCount(), 0);
  // The maximum is at least 1 even without samples, so a buffer made from it is never of size
  // zero.
  EXPECT_EQ(text.MaxSampleSize(), 1);
}

TEST_F(AVIDataTest, ZeroRatesGiveSaturatedTimesNotUndefinedOnes) {
  TAVIData data(Open(VideoOnly(0, 25, 3, BitmapInfo(4, 4, 24, std::string(4, '\0')))), 0);
  EXPECT_EQ(data.Duration(), 0);
  EXPECT_EQ(data.GetSampleInfo(0).StartTime, 0);
  // The scale is 0 here. Position 0 still starts at 0, but a later position saturates at the
  // largest value, while the stream's duration counts as 0.
  EXPECT_EQ(data.GetSampleInfo(2).StartTime, INT64_MAX);
  ASSERT_TRUE(data.MediaType());
}

TEST_F(AVIDataTest, JoinedPartsStartAtEachFilesMainHeaderDuration) {
  TLogCapture log;
  // 250 frames at 25 fps, but a main header of 10 s + 1 frame.
  std::string first = VideoOnly(1, 25, 250, BitmapInfo(4, 4, 24, "XVID"));
  // Eight bytes after the id, past id and size, lies the frame time, the first field of the main
  // header.
  first.replace(first.find("avih") + 8, 4, LE32(40160));  // 250 × 40,160 µs = 10.04 s
  TAVIParser& a = Open(first);
  TAVIParser& b = Open(VideoOnly(1, 25, 250, BitmapInfo(4, 4, 24, "XVID")));
  TMultiAVIData joined;
  EXPECT_TRUE(joined.AddAVIStream(a, 0));
  EXPECT_TRUE(joined.AddAVIStream(b, 0));
  EXPECT_EQ(joined.PartCount(), 2u);
  EXPECT_EQ(joined.SampleCount(), 500);
  // The first part counts with the 10.04 s of its main header and not with the 10 s of its frames.
  EXPECT_EQ(joined.Duration(), 100400000 + 100000000);
  // Sample 250 is frame 0 of the second part, moved by 10.04 s. Frame 249 ends at 100000000, so a
  // gap of one frame is left before it.
  const TSampleInfo s = joined.GetSampleInfo(250);
  EXPECT_EQ(s.StartTime, 100400000);
  EXPECT_EQ(s.StopTime, 100400000 + 400000);
  EXPECT_EQ(s.StartPos, 250);
  EXPECT_TRUE(s.SyncPoint);
  EXPECT_EQ(joined.GetSampleInfo(249).StartTime, 249 * 400000);
  EXPECT_EQ(joined.GetSampleInfo(500).Size, 0);
  // The last frame of a part has 10 + 249 = 259 bytes.
  EXPECT_EQ(joined.MaxSampleSize(), 259);
  std::string bytes(10, '\0');
  // Positions run on across the parts, but the bytes come from frame 0 of the second file, which
  // has 10. One past the last sample reads nothing.
  EXPECT_EQ(joined.ReadSample(250, bytes.data()), 10u);
  EXPECT_EQ(joined.ReadSample(500, bytes.data()), 0u);
  EXPECT_EQ(joined.Name(), "Stream 00 (vids:XVID)");
  EXPECT_THAT(log.Messages(), Contains("Data[1].Samples=250"));
}

TEST_F(AVIDataTest, PartsThatDoNotMatchAreLeftOut) {
  TAVIParser& a = Open(VideoOnly(1, 25, 3, BitmapInfo(4, 4, 24, "XVID")));
  // Differs from the first part in its width only.
  TAVIParser& other = Open(VideoOnly(1, 25, 3, BitmapInfo(8, 4, 24, "XVID")));
  // Differs in the compression only; the handler in the stream header is still XVID.
  TAVIParser& codec = Open(VideoOnly(1, 25, 3, BitmapInfo(4, 4, 24, "DIVX")));
  TAVIParser& audio = Open(SampleFile().Build());
  TMultiAVIData joined;
  EXPECT_TRUE(joined.AddAVIStream(a, 0));
  EXPECT_FALSE(joined.AddAVIStream(other, 0));
  EXPECT_FALSE(joined.AddAVIStream(codec, 0));
  // The first file has no stream 1, so the call is refused and nothing is added.
  EXPECT_FALSE(joined.AddAVIStream(a, 1));
  EXPECT_FALSE(joined.AddAVIStream(audio, 0));
  EXPECT_EQ(joined.PartCount(), 1u);
  // Refused parts leave the duration alone: 3 * 400000.
  EXPECT_EQ(joined.Duration(), 1200000);

  TMultiAVIData sound;
  EXPECT_TRUE(sound.AddAVIStream(audio, 1));
  std::string stereo48k = SampleFile().Build();
  // The last strf is that of the sound stream. Eight bytes of chunk header and four of tag and
  // channel count lead to the sample rate.
  stereo48k.replace(stereo48k.rfind("strf") + 12, 4, LE32(48000));
  EXPECT_FALSE(sound.AddAVIStream(Open(stereo48k), 1));
}

TEST_F(AVIDataTest, EmptyJoinedStream) {
  TMultiAVIData empty;
  EXPECT_EQ(empty.Name(), "Empty");
  EXPECT_FALSE(empty.MediaType());
  EXPECT_EQ(empty.Duration(), 0);
  // As with a stream without samples, the maximum is 1 and not 0.
  EXPECT_EQ(empty.MaxSampleSize(), 1);
  EXPECT_EQ(empty.SampleCount(), 0);
  TMediaData base;
  EXPECT_EQ(base.Name(), "Dummy");
  // The base class stands for a stream without an end, whereas a joined stream without parts lasts
  // 0.
  EXPECT_EQ(base.Duration(), INT64_MAX);
}

TEST_F(AVIDataTest, KeyFramesComeFromTheFilesOwnIndex) {
  TLogCapture log;
  const std::string bytes = VideoOnly(1, 25, 250, BitmapInfo(4, 4, 24, "XVID"));
  testsupport::WriteFile(dir_ / "keys.avi", bytes);
  TCachedFile file(dir_ / "keys.avi");
  // Frames 0, 100 and 200 carry the flag; frame 100 starts at 100 * 400000 = 40000000.
  EXPECT_EQ(LoadAVIKeyFrames(file), (std::vector<std::int64_t>{0, 40000000, 80000000}));
  EXPECT_THAT(log.Messages(), Contains("KeyFrames=3"));

  SampleFile many;
  many.frames = 30;
  many.keyEvery = 2;
  testsupport::WriteFile(dir_ / "many.avi", many.Build());
  TCachedFile manyFile(dir_ / "many.avi");
  // Every second of 30 frames gives 15 key frames. The last is frame 28, logged in seconds as 28 *
  // 0.04 = 1.12; the dots show that the log leaves out some of the list.
  EXPECT_EQ(LoadAVIKeyFrames(manyFile).size(), 15u);
  EXPECT_THAT(log.Messages(), Contains("KeyFrame[14]=1.1200000"));
  EXPECT_THAT(log.Messages(), Contains("..."));

  // No index rebuilt, and nothing for a truncated file.
  SampleFile noIndex;
  // An index rebuilt by a walk marks every chunk as a key frame, so it could not tell the real
  // ones; the result has to be empty instead.
  noIndex.withIndex = false;
  testsupport::WriteFile(dir_ / "noindex.avi", noIndex.Build());
  TCachedFile noIndexFile(dir_ / "noindex.avi");
  EXPECT_TRUE(LoadAVIKeyFrames(noIndexFile).empty());
  // The index of 250 entries fills the last 4008 bytes, so the cut falls inside it. All frames are
  // still there, yet no key frames are given.
  testsupport::WriteFile(dir_ / "cut.avi", bytes.substr(0, bytes.size() - 100));
  TCachedFile cutFile(dir_ / "cut.avi");
  EXPECT_TRUE(LoadAVIKeyFrames(cutFile).empty());
}

} // namespace
