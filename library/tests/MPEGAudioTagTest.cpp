#include "TagTestSupport.h"
#include "ksMPEGAudioTag.h"

#include <gtest/gtest.h>

using namespace tagtest;

TEST(kxMPEGAudioTag, FilesMadeByEncoders) {
  const struct {
    const char* file;
    const char* layer;
    int version;
    int sampleRate;
    int mode;
    int bitRate;  // kbit/s; 0: variable
    const char* vbr;
    double toleranceMs;  // against mediainfo
  } cases[] = {
      // lame's CBR "Info" frame is no Xing header: it counts as audio (one frame more).
      {"cbr128.mp3", "Layer III", kxMPEGAudioTag::mpvMPEG1, 44100, 1, 128, "", 27},
      {"vbr_xing.mp3", "Layer III", kxMPEGAudioTag::mpvMPEG1, 44100, 1, 0, "Xing", 1},
      {"mono_xing.mp3", "Layer III", kxMPEGAudioTag::mpvMPEG1, 44100, 3, 0, "Xing", 1},
      {"mpeg2.mp3", "Layer III", kxMPEGAudioTag::mpvMPEG2, 22050, 1, 64, "", 27},
      {"mpeg25.mp3", "Layer III", kxMPEGAudioTag::mpvMPEG25, 11025, 1, 32, "", 53},
      {"layer2.mp2", "Layer II", kxMPEGAudioTag::mpvMPEG1, 48000, 0, 192, "", 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    kxMPEGAudioTag tag(Fixture(c.file));
    ASSERT_TRUE(tag.Frame.Found);
    EXPECT_EQ(tag.Layer, c.layer);
    EXPECT_EQ(tag.Frame.VersionID, c.version);
    EXPECT_EQ(tag.SampleRate, c.sampleRate);
    EXPECT_EQ(tag.Frame.ModeID, c.mode);
    EXPECT_EQ(tag.VBR.ID, c.vbr);
    const TMediaInfoFigures info = MediaInfo(c.file);
    ASSERT_TRUE(info.DurationMs && info.BitRate);
    EXPECT_NEAR(double(tag.Duration), *info.DurationMs, c.toleranceMs);
    EXPECT_NEAR(double(tag.Duration), 1500, 200);  // made from 1.5 s, plus the encoder's delay
    if (c.bitRate) {
      EXPECT_EQ(tag.BitRate, c.bitRate);
      EXPECT_EQ(tag.BitRate * 1000, *info.BitRate);
      EXPECT_EQ(tag.Frames, (tag.FileLength - tag.Frame.Position) / tag.Frame.Size);
    } else {
      // The Xing byte count includes the header frame; mediainfo leaves it out.
      EXPECT_NEAR(tag.BitRate * 1000.0, *info.BitRate, *info.BitRate * 0.1);
      EXPECT_EQ(tag.Frames, tag.VBR.Frames);
    }
  }
}

TEST(kxMPEGAudioTag, FrameLengthsAtOneBitRate) {
  kxMPEGAudioTag tag(Fixture("cbr128.mp3"));
  TMPEGFrameData frame = tag.Frame;
  frame.PaddingBit = false;
  EXPECT_EQ(kxMPEGAudioTag::GetFrameLength(frame), 417);
  frame.PaddingBit = true;
  EXPECT_EQ(kxMPEGAudioTag::GetFrameLength(frame), 418);
}

TEST(kxMPEGAudioTag, VariableRateWithoutHeaderTakesTheFirstFrame) {
  kxMPEGAudioTag tag(Fixture("vbr_plain.mp3"));
  ASSERT_TRUE(tag.Frame.Found);
  EXPECT_FALSE(tag.VBR.Found);
  EXPECT_EQ(tag.BitRate, kxMPEGAudioTag::GetFrameBitRate(tag.Frame));
  EXPECT_GT(tag.Duration, 0);
}

TEST(kxMPEGAudioTag, TagsMoveAndShortenTheAudio) {
  kxMPEGAudioTag plain(Fixture("cbr128.mp3"));
  kxMPEGAudioTag withID3v1(Fixture("id3v1.mp3"));
  kxMPEGAudioTag withID3v2(Fixture("id3v23.mp3"));
  // 128 bytes at 128 kbit/s are 8 ms; the tags add nothing to the duration.
  EXPECT_EQ(plain.FileLength + 128, withID3v1.FileLength);
  EXPECT_EQ(withID3v1.Duration, plain.Duration);
  EXPECT_EQ(withID3v1.ID3v1.Title, "Short Title");
  EXPECT_EQ(withID3v2.Duration, plain.Duration);
  EXPECT_GT(withID3v2.ID3v2.Size, 0);
  EXPECT_EQ(withID3v2.Frame.Position, 0);

  // A 4096-byte ID3v2 tag: the search starts behind it.
  const std::string frames = MPEGFrame() + MPEGFrame() + MPEGFrame();
  TTempFile tagged(ID3v2Tag(3, {{"TIT2", std::string("\0T", 2)}}, 4096 - 10 - 12) + frames);
  kxMPEGAudioTag behind(tagged.Path());
  EXPECT_EQ(behind.ID3v2.Size, 4096);
  EXPECT_EQ(behind.Frame.Position, 0);
  EXPECT_EQ(behind.Frames, 3);
}

// A tag put in front of another one: the audio and its Xing header begin
// behind both, and the title is the first tag's.
TEST(kxMPEGAudioTag, EveryTagInARowIsSkipped) {
  kxMPEGAudioTag two(Fixture("two_id3v2.mp3"));
  kxMPEGAudioTag one(Fixture("vbr_xing.mp3"));
  ASSERT_TRUE(two.Frame.Found);
  EXPECT_EQ(two.ID3v2.Title, "Outer");
  EXPECT_GT(two.DataStart, two.ID3v2.Size + 4000);
  EXPECT_EQ(two.Frame.Position, 0);
  EXPECT_EQ(two.VBR.ID, "Xing");
  EXPECT_EQ(two.Frames, one.Frames);
  EXPECT_EQ(two.Duration, one.Duration);
  EXPECT_EQ(MediaInfo("two_id3v2.mp3").DurationMs, two.Duration);
}

TEST(kxMPEGAudioTag, VBRHeaders) {
  // A Xing header of 1000 frames gives the duration whatever the file size.
  const std::string xing = std::string(32, '\0') + "Xing" + BE32(15) + BE32(1000) + BE32(417000);
  TTempFile xingFile(MPEGFrame(xing) + MPEGFrame() + MPEGFrame());
  kxMPEGAudioTag tag(xingFile.Path());
  EXPECT_TRUE(tag.VBR.Found);
  EXPECT_EQ(tag.Frames, 1000);
  EXPECT_EQ(tag.Duration, 26122);
  EXPECT_EQ(tag.BitRate, 128);

  // VBRI with 0 frames: the duration comes from the audio size.
  const std::string vbri = std::string(32, '\0') + "VBRI" + std::string(2, '\0') + "\x01" + std::string(3, '\0') +
                           BE32(417 * 4) + BE32(0);
  TTempFile vbriFile(MPEGFrame(vbri) + MPEGFrame() + MPEGFrame() + MPEGFrame());
  kxMPEGAudioTag zero(vbriFile.Path());
  EXPECT_EQ(zero.VBR.ID, "VBRI");
  EXPECT_EQ(zero.Frames, 0);
  EXPECT_EQ(zero.Duration, 104);  // 4 frames of 417 bytes at 128 kbit/s
}

TEST(kxMPEGAudioTag, SearchNeedsAFramePairWithinTheBytesRead) {
  // A valid header without a successor at its frame length is passed over.
  const std::string lone = "\xFF\xFB\x90\x64" + std::string(96, '\x11');
  TTempFile file(lone + MPEGFrame() + MPEGFrame());
  kxMPEGAudioTag tag(file.Path());
  EXPECT_TRUE(tag.Frame.Found);
  EXPECT_EQ(tag.Frame.Position, 100);

  // A 600-byte file holds one frame of 417 bytes: nothing is found in it.
  TTempFile small(MPEGFrame() + std::string(183, '\0'));
  kxMPEGAudioTag none(small.Path());
  EXPECT_FALSE(none.Frame.Found);
  EXPECT_EQ(none.Duration, 0);
  EXPECT_EQ(none.Layer, "");
}

TEST(kxMPEGAudioTag, SecondWindowInTheMiddleOfTheFile) {
  std::string frames;
  for (int i = 0; i < 20; ++i) frames += MPEGFrame();
  const std::string bytes = std::string(4000, '\0') + frames;
  TTempFile file(bytes);
  kxMPEGAudioTag tag(file.Path());
  ASSERT_TRUE(tag.Frame.Found);
  // The second window starts at half the file: 6170, in the sixth frame;
  // the next header is at 4000 + 6 * 417.
  EXPECT_EQ(tag.Frame.Position, 4000 + 6 * 417 - 6170);
  // (12340 - 332) bytes at 128 kbit/s last 750.5 ms, rounded to the even 750.
  EXPECT_EQ(bytes.size() - tag.Frame.Position, 12008u);
  EXPECT_EQ(tag.Duration, 750);
}

TEST(kxMPEGAudioTag, MissingFileAndNoFrameLeaveEverythingEmpty) {
  kxMPEGAudioTag missing(Fixture("no-such-file.mp3"));
  EXPECT_FALSE(missing.Frame.Found);
  EXPECT_EQ(missing.FileLength, 0);
  EXPECT_EQ(missing.Layer, "");

  // No frame: the tags' texts are emptied too.
  TTempFile noAudio(std::string(5000, '\x55') + ID3v1Tag("Title", "Artist"));
  kxMPEGAudioTag tag(noAudio.Path());
  EXPECT_FALSE(tag.Frame.Found);
  EXPECT_EQ(tag.Frame.VersionID, kxMPEGAudioTag::mpvReserved);
  EXPECT_EQ(tag.Frame.ModeID, 4);
  EXPECT_EQ(tag.ID3v1.Title, "");
}
