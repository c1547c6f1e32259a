/*
 * Checks the AAC and AC-3 readers on two kinds of input: real encoded fixtures, whose figures are
 * compared with those from MediaInfo, and headers put together bit by bit, whose figures are
 * worked out by hand. The builder functions return plain bytes, TTempFile puts them on disk, and
 * the reader parses the file in its constructor, so the expectations only look at fields and
 * getters afterwards. The tests share no state, and SCOPED_TRACE names the row or file that
 * failed.
 */
#include "TagTestSupport.h"
#include "ksAACTag.h"
#include "ksAC3.h"

#include <gtest/gtest.h>

using namespace tagtest;

namespace {

// One ADTS frame of the given length (MPEG-4 unless mpeg2), AAC LC, 44100 Hz,
// stereo.
std::string ADTSFrame(std::uint32_t length, std::uint32_t fullness, bool mpeg2 = false) {
  // The widths written below add up to 56 bits, so the header fills exactly 7 bytes and no field
  // straddles the filler.
  TBitWriter w;
  w.Put(0xFFF, 12);
  w.Put(mpeg2 ? 1 : 0, 1);
  w.Put(0, 2);
  w.Put(1, 1);   // no CRC
  w.Put(1, 2);   // LC
  w.Put(4, 4);   // 44100 Hz
  w.Put(0, 1);
  w.Put(2, 3);   // stereo
  w.Put(0, 4);
  w.Put(length, 13);
  // A fullness of 0x7FF marks a variable rate; the other value the tests pass, 0x100, must be
  // reported as a constant rate.
  w.Put(fullness, 11);
  w.Put(0, 2);
  std::string frame = w.Bytes();
  // Taking the larger size keeps the 7 header bytes whole when length is smaller, so a length of 0
  // still yields a readable header that declares 0.
  frame.resize(std::max<std::size_t>(length, frame.size()), '\x21');
  return frame;
}

std::string ADIFHeader(bool copyright, bool variable) {
  TBitWriter w;
  w.Put(copyright ? 1 : 0, 1);
  if (copyright) {
    w.Put(0xABCDEF, 24);
    w.Put(0xABCDEF, 24);
    w.Put(0xABCDEF, 24);
  }
  w.Put(0, 2);              // original, home
  w.Put(variable ? 1 : 0, 1);
  w.Put(128000, 23);
  w.Put(0, 4);              // one program config element
  if (!variable) w.Put(0xFFFFF, 20);
  w.Put(0, 4);              // element instance tag
  w.Put(1, 2);              // object type: LC
  w.Put(3, 4);              // 48000 Hz
  // These four counts are 2 + 0 + 1 + 1, which gives the 4 channels that ADIFHeaders expects.
  w.Put(2, 4);              // front, side, back and LFE elements
  w.Put(0, 4);
  w.Put(1, 4);
  w.Put(1, 2);
  std::string header = "ADIF" + w.Bytes();
  header.resize(64, '\0');
  return header;
}

// Byte 4 takes fscod in its top two bits and frmsizecod in the low six; acmod goes into the top
// three bits of byte 6. The result is 2000 bytes long whatever size the code declares, and
// SyncInformation relies on that length for its durations.
std::string AC3Frame(std::uint8_t fscod, std::uint8_t frmsizecod, std::uint8_t acmod) {
  std::string frame = "\x0B\x77\x12\x34";
  frame += char(fscod << 6 | frmsizecod);
  frame += char(8 << 3);
  frame += char(acmod << 5);
  frame.resize(2000, '\x42');
  return frame;
}

} // namespace

TEST(kxAACTag, ADTSMadeByFFmpeg) {
  for (const char* name : {"adts.aac", "adts_id3.aac"}) {
    SCOPED_TRACE(name);
    kxAACTag aac(Wide(Fixture(name)));
    EXPECT_EQ(aac.HeaderTypeID, kxAACTag::aacHeaderADTS);
    EXPECT_EQ(aac.GetMPEGVersion(), "MPEG-4");
    EXPECT_EQ(aac.GetProfile(), "AAC LC");
    EXPECT_EQ(aac.SampleRate, 44100);
    EXPECT_EQ(aac.Channels, 2);
    EXPECT_EQ(aac.BitRateTypeID, kxAACTag::aacBitRateVariable);
    const TMediaInfoFigures info = MediaInfo(name);
    // Both figures are optional and are dereferenced below, so the test has to stop here if one is
    // absent.
    ASSERT_TRUE(info.DurationMs && info.BitRate);
    EXPECT_NEAR(double(aac.BitRate), *info.BitRate, *info.BitRate * 0.01);
    EXPECT_NEAR(aac.GetDuration() * 1000, *info.DurationMs, 5);
  }
  // Behind an ID3v2 tag that holds only an album.
  kxAACTag tagged(Wide(Fixture("adts_id3.aac")));
  // Exists() is false although the tag takes up room, so the stream start has to come from Size.
  // The equal frame counts show that the tag was stepped over.
  EXPECT_GT(tagged.ID3v2.Size, 0);
  EXPECT_FALSE(tagged.ID3v2.Exists());
  EXPECT_EQ(tagged.TotalFrames, kxAACTag(Wide(Fixture("adts.aac"))).TotalFrames);
}

// Channel configuration 7 is 7.1: eight channels.
TEST(kxAACTag, SevenPointOneHasEightChannels) {
  kxAACTag aac(Wide(Fixture("surround71.aac")));
  EXPECT_EQ(aac.HeaderTypeID, kxAACTag::aacHeaderADTS);
  EXPECT_EQ(aac.Channels, 8);
  EXPECT_EQ(MediaInfo("surround71.aac").Channels, 8);
}

TEST(kxAACTag, ADTSFrameWalk) {
  std::string fourFrames;
  for (int i = 0; i < 4; ++i) fourFrames += ADTSFrame(300, 0x7FF);
  const struct {
    const char* name;
    std::string bytes;
    int version;
    int rateType;
    std::int64_t frames;
    std::int64_t bitRate;
  } cases[] = {
      // A constant-rate stream stops after its first frame.
      {"constant rate", ADTSFrame(300, 0x100) + ADTSFrame(300, 0x100), 2, kxAACTag::aacBitRateConstant, 1, 103359},
      {"MPEG-2", ADTSFrame(300, 0x100, true) + ADTSFrame(300, 0x100, true), 1, kxAACTag::aacBitRateConstant, 1,
       103359},
      {"variable rate to the end", fourFrames, 2, kxAACTag::aacBitRateVariable, 4, 103359},
      // The frame without sync word is counted.
      {"variable rate, then no sync", fourFrames + std::string(500, '\0'), 2, kxAACTag::aacBitRateVariable, 5,
       82688},
      {"frame length 0", ADTSFrame(0, 0x7FF) + fourFrames, 2, kxAACTag::aacBitRateVariable, 1, 0},
  };
  // The expected rate is the mean frame length times 8 * 44100 / 1024. 300 bytes give 103359.4,
  // hence 103359; with a fifth frame of length 0 the mean is 1200 / 5 = 240 bytes, which gives
  // 82687.5 and is rounded to 82688.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFile file(c.bytes, ".aac");
    kxAACTag aac(file.WidePath());
    EXPECT_EQ(aac.HeaderTypeID, kxAACTag::aacHeaderADTS);
    EXPECT_EQ(aac.MPEGVersionID, c.version);
    EXPECT_EQ(aac.BitRateTypeID, c.rateType);
    EXPECT_EQ(aac.TotalFrames, c.frames);
    EXPECT_EQ(aac.BitRate, c.bitRate);
    // The duration follows from the file size, not from the frame count: 600 bytes at 103359 bit/s
    // last about 0.046 s. A bit rate of 0 must give 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(aac.GetDuration(), c.bitRate ? double(c.bytes.size()) * 8 / double(c.bitRate) : 0);
  }
}

TEST(kxAACTag, ADIFHeaders) {
  const struct {
    const char* name;
    bool copyright;
    bool variable;
  } cases[] = {{"constant", false, false}, {"constant with copyright id", true, false}, {"variable", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFile file(ADIFHeader(c.copyright, c.variable) + std::string(1000, '\x33'), ".aac");
    kxAACTag aac(file.WidePath());
    EXPECT_EQ(aac.HeaderTypeID, kxAACTag::aacHeaderADIF);
    EXPECT_EQ(aac.BitRate, 128000);
    EXPECT_EQ(aac.BitRateTypeID, c.variable ? kxAACTag::aacBitRateVariable : kxAACTag::aacBitRateConstant);
    EXPECT_EQ(aac.GetMPEGVersion(), "MPEG-4");
    EXPECT_EQ(aac.GetProfile(), "AAC LC");
    EXPECT_EQ(aac.SampleRate, 48000);
    EXPECT_EQ(aac.Channels, 4);
  }
}

TEST(kxAACTag, UnknownHeader) {
  // The explicit length 2 keeps the zero byte, at which a plain literal would end. The first byte
  // fits the sync word and the second breaks it.
  TTempFile file(std::string("\xFF\x00", 2) + std::string(100, '\xFF'), ".aac");
  kxAACTag aac(file.WidePath());
  EXPECT_EQ(aac.HeaderTypeID, kxAACTag::aacHeaderUnknown);
  // MPEG audio frames share the sync bits but not the layer 00.
  for (const char* mp3 : {"cbr128.mp3", "mpeg2.mp3", "layer2.mp2"}) {
    SCOPED_TRACE(mp3);
    EXPECT_EQ(kxAACTag(Wide(Fixture(mp3))).HeaderTypeID, kxAACTag::aacHeaderUnknown);
  }
  EXPECT_EQ(aac.GetProfile(), "Unknown");
  EXPECT_DOUBLE_EQ(aac.GetDuration(), 0);
  EXPECT_EQ(kxAACTag(Wide(Fixture("no-such-file.aac"))).FileSize, 0);
}

TEST(kxAC3, FilesMadeByFFmpeg) {
  const struct {
    const char* file;
    int sampleRate;
    int bitRate;
    int channels;
  } cases[] = {
      {"stereo48.ac3", 48000, 192, 2},
      {"stereo44.ac3", 44100, 384, 2},
      {"surround51.ac3", 48000, 384, 5},  // the LFE channel is not counted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    kxAC3 ac3(Wide(Fixture(c.file)));
    ASSERT_TRUE(ac3.Valid);
    EXPECT_EQ(ac3.SampleRate, c.sampleRate);
    EXPECT_EQ(ac3.BitRate, c.bitRate);
    EXPECT_EQ(ac3.Channels, c.channels);
    EXPECT_EQ(ac3.Bits, 16);
    const TMediaInfoFigures info = MediaInfo(c.file);
    EXPECT_EQ(info.SampleRate, c.sampleRate);
    // The reader keeps kbit/s while MediaInfo reports bit/s, hence the factor.
    EXPECT_EQ(info.BitRate, c.bitRate * 1000);
    EXPECT_NEAR(ac3.Duration * 1000, info.DurationMs.value_or(0), 1);
  }
}

TEST(kxAC3, SyncInformation) {
  const struct {
    const char* name;
    std::string bytes;
    bool valid;
    int sampleRate;
    int bitRate;
    int channels;
  } cases[] = {
      {"44100 Hz, 384 kbit/s", AC3Frame(1, 28, 2), true, 44100, 384, 2},
      {"3/2 with or without LFE", AC3Frame(0, 0, 7), true, 48000, 32, 5},
      {"1+1", AC3Frame(2, 37, 0), true, 32000, 640, 2},
      {"reserved frame size code", AC3Frame(0, 40, 1), true, 48000, 0, 1},
      {"reserved sample rate", AC3Frame(3, 2, 1), true, 0, 40, 1},
      {"byte-swapped sync word", "\x77\x0B" + AC3Frame(0, 0, 2).substr(2), false, 0, 0, 0},
  };
  // Two neighbouring size codes share one bit rate: 28 / 2 is entry 14, 384 kbit/s, and 37 / 2 is
  // entry 18, 640 kbit/s. Code 40 lies behind the last pair and gives 0, but the header still
  // counts as valid, as it does with the reserved sample rate code 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFile file(c.bytes, ".ac3");
    kxAC3 ac3(file.WidePath());
    EXPECT_EQ(ac3.Valid, c.valid);
    EXPECT_EQ(ac3.SampleRate, c.sampleRate);
    EXPECT_EQ(ac3.BitRate, c.bitRate);
    EXPECT_EQ(ac3.Channels, c.channels);
    // 2000 bytes are 16 kbit, so 384 kbit/s give about 0.042 s.
    EXPECT_DOUBLE_EQ(ac3.Duration, c.bitRate ? 2000.0 * 8 / 1000 / c.bitRate : 0);
  }
  EXPECT_FALSE(kxAC3(Wide(Fixture("no-such-file.ac3"))).Valid);
}
