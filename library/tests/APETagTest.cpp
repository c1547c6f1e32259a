/*
 * Checks the APE tag reader and the Monkey's Audio and Musepack readers, mostly on headers and
 * tags built in memory around 3000 filler bytes, and then runs five stream readers on files that
 * begin with two ID3v2 tags. Each reader parses its file in the constructor; the tests then
 * compare its fields with figures derived from the builder arguments. Many expected bit rates and
 * ratios are computed from the lengths of the parts, so changing a builder or the filler changes
 * them too.
 */
#include "TagTestSupport.h"
#include "ksAACTag.h"
#include "ksAPETag.h"
#include "ksFLACTag.h"
#include "ksMPCTag.h"
#include "ksMonkey.h"
#include "ksOggTag.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tagtest;

namespace {

// Stands in for the audio. The repeated byte is the letter Z, which occurs in none of the
// signatures the readers look for, so the filler cannot be mistaken for a tag or header.
const std::string kAudio(3000, '\x5A');

// Builds the older layout, 36 bytes with the fields in one run. It stores no number of samples per
// frame, so the reader has to derive that from version and compression level.
std::string MonkeyOld(std::uint16_t version, std::uint16_t compression, std::uint16_t flags, std::uint32_t totalFrames,
                      std::uint32_t finalBlocks) {
  return "MAC " + LE16(version) + LE16(compression) + LE16(flags) + LE16(2) + LE32(44100) + LE32(0) + LE32(0) +
         LE32(totalFrames) + LE32(finalBlocks) + LE32(0);
}

// Builds the newer layout: a descriptor of 52 bytes that declares its own length and that of the
// header, followed by the header of 24 bytes. A larger descriptorBytes pads the descriptor with
// zeros, which shows whether the reader finds the header by the declared length instead of a fixed
// offset.
std::string MonkeyNew(std::uint16_t compression, std::uint32_t descriptorBytes, std::uint32_t headerBytes) {
  std::string descriptor = "MAC " + LE16(3990) + LE16(0) + LE32(descriptorBytes) + LE32(headerBytes) +
                           std::string(5 * 4, '\0') + std::string(16, '\x11');
  descriptor.resize(descriptorBytes, '\0');
  const std::string header = LE16(compression) + LE16(0) + LE32(73728) + LE32(100) + LE32(5) + LE16(24) + LE16(2) +
                             LE32(48000);
  // A headerBytes below 24 cuts the fields at the end: with 16, the bits, the channels and the
  // sample rate are missing.
  return descriptor + header.substr(0, headerBytes);
}

// A stream version 7 header: "MP+", the version byte, the frame count, the
// profile and sample-rate byte and the joint-stereo flag.
std::string MPCHeader(std::uint8_t version, std::uint32_t frames, std::uint8_t profileAndRate, std::uint8_t b11) {
  // The two zero bytes are added as chars, since a "\0" literal would append nothing and shift the
  // profile byte away from offset 10.
  std::string h = std::string("MP+") + char(version) + LE32(frames) + '\0' + '\0' + char(profileAndRate) + char(b11);
  h.resize(32, '\0');
  return h;
}

} // namespace

TEST(kxAPETag, TagsAtTheEndOfAFile) {
  // The items probe the lookup and the length limit: keys in mixed case, a UTF-8 value, one value
  // of 300 characters that must come back as 250, and one of exactly 250 that must come back
  // unchanged.
  const std::vector<std::pair<std::string, std::string>> items = {
      {"TITLE", "Ape Title"}, {"artist", "\xC3\x84rtist"}, {"Long", std::string(300, 'v')}, {"Exact", std::string(250, 'e')}};
  const std::string v2 = APETag(2000, items, true);
  const struct {
    const char* name;
    std::string bytes;
    bool exists;
    std::int64_t version;
    std::size_t items;
  } cases[] = {
      {"APEv2 with header", kAudio + v2, true, 2000, 4},
      {"APEv2 before an ID3v1 tag", kAudio + v2 + ID3v1Tag("T", "A"), true, 2000, 4},
      {"APEv1", kAudio + APETag(1000, items), true, 1000, 4},
      {"header only at the start", v2.substr(0, 32) + kAudio, false, 0, 0},
      {"no tag", kAudio, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFile file(c.bytes);
    kxAPETag tag(file.WidePath());
    EXPECT_EQ(tag.Exists, c.exists);
    EXPECT_EQ(tag.Version, c.version);
    ASSERT_EQ(tag.Items.size(), c.items);
    if (!c.exists) continue;
    // The same size is expected for APEv1, which has no header but holds the same items and
    // footer.
    EXPECT_EQ(tag.Size, std::int64_t(v2.size()) - 32);  // items and footer, without the header
    EXPECT_EQ(tag.GetValue("Title"), "Ape Title");
    // The two UTF-8 bytes C3 84 come back as the single byte C4, so callers get text in an 8-bit
    // code page.
    EXPECT_EQ(tag.GetValue("ARTIST"), "\xC4rtist");
    EXPECT_EQ(tag.GetValue("long"), std::string(250, 'v'));
    EXPECT_EQ(tag.GetValue("Exact"), std::string(250, 'e'));
    EXPECT_EQ(tag.GetValue("Album"), "");
  }
  EXPECT_FALSE(kxAPETag(Wide(Fixture("no-such-file.ape"))).Exists);
}

TEST(kxAPETag, CountsAndSizesBeyondTheTag) {
  const std::vector<std::pair<std::string, std::string>> items = {{"Title", "One"}, {"Artist", "Two"}};
  // More items announced than stored: the walk ends at the end of the file.
  TTempFile manyItems(kAudio + APETag(2000, items, false, 0xFFFFFFFF));
  kxAPETag many(manyItems.WidePath());
  EXPECT_TRUE(many.Exists);
  EXPECT_EQ(many.GetValue("Title"), "One");
  EXPECT_EQ(many.GetValue("Artist"), "Two");

  // A tag size larger than the file: the items are not found.
  std::string tooLarge = kAudio + APETag(2000, items);
  // The footer is the last 32 bytes, and its size field follows the 8-byte signature and the
  // 4-byte version, hence offset 12.
  tooLarge.replace(tooLarge.size() - 32 + 12, 4, LE32(0x7FFFFFFF));
  TTempFile largeFile(tooLarge);
  kxAPETag large(largeFile.WidePath());
  EXPECT_TRUE(large.Exists);
  EXPECT_TRUE(large.Items.empty());

  // A value length far beyond the file: the item is read, the walk ends.
  std::string farValue = kAudio + APETag(2000, items);
  // This tag was built without a header, so its first item starts right after the filler, and an
  // item begins with its 4-byte value length.
  const std::size_t first = kAudio.size();
  farValue.replace(first, 4, LE32(0x7FFFFFF0));
  TTempFile farFile(farValue);
  kxAPETag far(farFile.WidePath());
  ASSERT_EQ(far.Items.size(), 1u);
  EXPECT_EQ(far.Items[0].Key, "Title");
  // The value may run on into the bytes behind "One", because its declared length is wrong; only
  // its beginning is certain.
  EXPECT_EQ(far.Items[0].Value.rfind("One", 0), 0u);
}

TEST(kxMonkey, HeadersOfEveryLayout) {
  const struct {
    const char* name;
    std::string header;
    std::int64_t version;
    std::int64_t totalSamples;
    std::int64_t bits;
    std::int64_t sampleRate;
    const char* compression;
  } cases[] = {
      {"3850, level 4000", MonkeyOld(3850, 4000, 0, 10, 1000), 3850, 9 * 73728 + 1000, 16, 44100, "Extra High"},
      {"3850, level 2000", MonkeyOld(3850, 2000, 0, 10, 1000), 3850, 9 * 9216 + 1000, 16, 44100, "Normal"},
      {"3900, 8 bit", MonkeyOld(3900, 1000, 0x01, 10, 1000), 3900, 9 * 73728 + 1000, 8, 44100, "Fast"},
      {"3950, 24 bit wins", MonkeyOld(3950, 5000, 0x09, 10, 1000), 3950, 9 * 294912 + 1000, 24, 44100, "Insane"},
      {"3990 descriptor and header", MonkeyNew(3000, 52, 24), 3990, 4 * 73728 + 100, 24, 48000, "High"},
      {"3990 longer descriptor", MonkeyNew(4500, 60, 24), 3990, 4 * 73728 + 100, 24, 48000, "4500"},
  };
  // All frames but the last are full, so the total is (frames - 1) * samples per frame + final
  // samples. Ten frames of 73728 with 1000 in the last give 9 * 73728 + 1000 = 664552. A level
  // without a name, such as 4500, is shown as its number.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFile file(c.header + kAudio, ".ape");
    kxMonkey monkey(file.WidePath());
    ASSERT_TRUE(monkey.Valid);
    EXPECT_EQ(monkey.Version, c.version);
    EXPECT_EQ(monkey.TotalSamples, c.totalSamples);
    EXPECT_EQ(monkey.Bits, c.bits);
    EXPECT_EQ(monkey.Channels, 2);
    EXPECT_EQ(monkey.SampleRate, c.sampleRate);
    EXPECT_EQ(monkey.CompressionModeText, c.compression);
    const double size = double(c.header.size() + kAudio.size());
    EXPECT_DOUBLE_EQ(monkey.Duration, double(c.totalSamples) / double(c.sampleRate));
    EXPECT_DOUBLE_EQ(monkey.BitRate, size * 8 / monkey.Duration);
    // The ratio compares the file with the WAVE file it would unpack to, 44 header bytes included.
    // For the first 3990 row that is 3076 bytes against 295012 * 2 * 24 / 8 + 44 = 1770116, about
    // 0.17 %.
    EXPECT_DOUBLE_EQ(monkey.GetRatio(), size / (double(c.totalSamples) * 2 * double(c.bits) / 8 + 44) * 100);
  }
  // The temporary file object lives until the end of the full expression, so the file is still
  // there while the reader opens it.
  EXPECT_EQ(kxMonkey(TTempFile(MonkeyNew(2000, 52, 24)).WidePath()).VersionText, "3.99");
}

// The 3.98+ header's three 32-bit counts: a product no file can hold makes
// the header not valid (and is computed without overflow).
TEST(kxMonkey, HostileCountsAreNotValid) {
  const auto header = [](std::uint32_t blocksPerFrame, std::uint32_t finalBlocks, std::uint32_t totalFrames) {
    std::string h = MonkeyNew(2000, 52, 24);
    // The three counts lie together after the 52 descriptor bytes and the 4 bytes of compression
    // and flags, so one replacement of 12 bytes sets them.
    h.replace(52 + 4, 12, LE32(blocksPerFrame) + LE32(finalBlocks) + LE32(totalFrames));
    return h + kAudio;
  };
  const struct {
    const char* name;
    std::string bytes;
    bool valid;
    std::int64_t totalSamples;
  } cases[] = {
      {"all counts at their maximum", header(UINT32_MAX, UINT32_MAX, UINT32_MAX), false, 0},
      {"frames and blocks at 2^31", header(0x80000000u, 7, 0x80000001u), false, 0},
      {"large but possible", header(294912, 5, 100000), true, std::int64_t(99999) * 294912 + 5},
  };
  // The second row yields 2^31 * 2^31 + 7, just above 2^62, which still fits a signed 64-bit
  // integer; it must be refused for its size and not only on overflow. The third row gives
  // 29490905093, more than 32 bits hold, and must pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFile file(c.bytes, ".ape");
    kxMonkey monkey(file.WidePath());
    EXPECT_EQ(monkey.Valid, c.valid);
    EXPECT_EQ(monkey.TotalSamples, c.totalSamples);
  }
}

TEST(kxMonkey, TagsAroundTheStream) {
  const std::string stream = MonkeyOld(3950, 2000, 0, 10, 1000) + kAudio;
  // The text starts with a zero byte, the ID3v2 encoding mark, so the length 7 is given
  // explicitly; without it the string would be empty.
  const std::string id3Title = ID3v2Tag(3, {{"TIT2", std::string("\0Monkey", 7)}}, 20);
  const std::string ape = APETag(2000, {{"Title", "Ape"}});
  TTempFile tagged(id3Title + stream + ape + ID3v1Tag("V1", "Artist"), ".ape");
  kxMonkey monkey(tagged.WidePath());
  ASSERT_TRUE(monkey.Valid);
  EXPECT_EQ(monkey.ID3v2.Title, "Monkey");
  EXPECT_EQ(monkey.APE.GetValue("Title"), "Ape");
  EXPECT_EQ(monkey.ID3v1.Artist, "Artist");
  // The bit rate counts the stream alone.
  EXPECT_DOUBLE_EQ(monkey.BitRate, double(stream.size()) * 8 / monkey.Duration);

  // An ID3v2 tag without title or artist is not skipped.
  TTempFile albumOnly(ID3v2Tag(3, {{"TALB", std::string("\0Album", 6)}}) + stream, ".ape");
  EXPECT_FALSE(kxMonkey(albumOnly.WidePath()).Valid);
  // A header cut short leaves the fields it lacks at 0.
  TTempFile cut(MonkeyNew(2000, 52, 16) + kAudio, ".ape");
  EXPECT_FALSE(kxMonkey(cut.WidePath()).Valid);
  EXPECT_FALSE(kxMonkey(Wide(Fixture("no-such-file.ape"))).Valid);
}

TEST(kxMPCTag, StreamVersions) {
  // Builds a header for versions 4 to 6, which starts without a signature. In the rows below b1
  // decides the version: 0x06, 0x0E and 0x16 stand for 4, 5 and 6.
  const auto old = [](std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint32_t w1) {
    std::string h = std::string(1, '\0') + char(b1) + char(b2) + char(b3) + LE32(w1);
    h.resize(32, '\0');
    return h;
  };
  const struct {
    const char* name;
    std::string header;
    int version;
    std::int64_t frames;
    int sampleRate;
    int channelMode;
    int headerBitRate;
    const char* profile;
  } cases[] = {
      {"7, Standard, 44100, joint", MPCHeader(0x07, 1000, 0xA0, 0x40), 7, 1000, 44100, 2, 0, "Standard"},
      {"7.1, Thumb, 48000", MPCHeader(0x17, 500, 0x81, 0x00), 71, 500, 48000, 1, 0, "Thumb"},
      {"7, profile 1 is Experimental", MPCHeader(0x07, 10, 0x13, 0x7F), 7, 10, 32000, 2, 0, "Experimental"},
      {"4: frames in the high half", old(0x06, 0x00, 0x40, 0x00C80000), 4, 200, 44100, 1, 128, "Unknown"},
      {"5", old(0x0E, 0x01, 0x60, 300), 5, 300, 44100, 2, 192, "Unknown"},
      {"6", old(0x16, 0x00, 0x00, 400), 6, 400, 44100, 1, 0, "Unknown"},
  };
  // The profile byte holds the profile in its high half and the sample rate code in its low bits:
  // 0x81 is Thumb at 48000 Hz, 0x13 Experimental at 32000 Hz. For versions 4 and 5 the bit rate is
  // twice the byte b3, so 0x40 gives 128 and 0x60 gives 192. Version 4 keeps its frame count in
  // the upper 16 bits: 0x00C80000 means 0xC8, or 200 frames.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFile file(c.header + kAudio, ".mpc");
    kxMPCTag mpc(file.WidePath());
    ASSERT_TRUE(mpc.Valid);
    EXPECT_EQ(mpc.StreamVersion, c.version);
    EXPECT_EQ(mpc.FrameCount, c.frames);
    EXPECT_EQ(mpc.SampleRate, c.sampleRate);
    EXPECT_EQ(mpc.ChannelModeID, c.channelMode);
    // This field is the rate stored in the header, 0 where there is none; GetBitRate() is what
    // works it out from the audio size.
    EXPECT_EQ(mpc.BitRate, c.headerBitRate);
    EXPECT_EQ(mpc.GetProfile(), c.profile);
    EXPECT_DOUBLE_EQ(mpc.GetDuration(), double(c.frames) * 1152 / c.sampleRate);
  }
}

TEST(kxMPCTag, BitRateFromTheAudioBetweenTheTags) {
  const std::string id3 = ID3v2Tag(3, {{"TIT2", std::string("\0Mpc", 4)}}, 10);
  const std::string ape = APETag(2000, {{"Artist", "Ape Artist"}});
  const std::string bytes = id3 + MPCHeader(0x07, 100, 0xA0, 0) + kAudio + ape + ID3v1Tag("V1", "");
  TTempFile file(bytes, ".mpc");
  kxMPCTag mpc(file.WidePath());
  ASSERT_TRUE(mpc.Valid);
  EXPECT_EQ(mpc.ID3v2.Title, "Mpc");
  EXPECT_EQ(mpc.APE.GetValue("artist"), "Ape Artist");
  EXPECT_EQ(mpc.ID3v1.Title, "V1");
  // Only the 32 header bytes and the filler count, not the three tags. 3032 bytes over 100 frames
  // of 1152 samples at 44.1 kHz come to 9.29 kbit/s, which rounds to 9.
  const double audio = double(32 + kAudio.size());
  const std::uint16_t expected = std::uint16_t(audio * 8 * 44.1 / 100 / 1152 + 0.5);
  EXPECT_EQ(mpc.GetBitRate(), expected);
  EXPECT_EQ(mpc.GetBitRate(), expected);  // the same on every call
}

TEST(kxMPCTag, UnknownStreamVersion) {
  // mpcenc writes stream version 8, which is not read.
  kxMPCTag sv8(Wide(Fixture("sv8.mpc")));
  // A stream that is not recognized must leave the figures at zero, and both getters have to
  // return 0 for it.
  EXPECT_FALSE(sv8.Valid);
  EXPECT_EQ(sv8.StreamVersion, 0);
  EXPECT_EQ(sv8.GetBitRate(), 0);
  EXPECT_DOUBLE_EQ(sv8.GetDuration(), 0);
  EXPECT_EQ(sv8.APE.Size, 0);
  EXPECT_FALSE(sv8.ID3v1.Exists());
  EXPECT_FALSE(kxMPCTag(Wide(Fixture("no-such-file.mpc"))).Valid);
  // Versions 4 to 6 have no signature of their own; files whose first bytes
  // are another format's (Ogg's "gg", AC-3's 0x77 looked like 4 and 6) are
  // not claimed.
  for (const char* other : {"stereo.ogg", "stereo48.ac3", "tags.flac", "canonical.wav", "cbr128.mp3"}) {
    SCOPED_TRACE(other);
    kxMPCTag mpc(Wide(Fixture(other)));
    EXPECT_FALSE(mpc.Valid);
    EXPECT_EQ(mpc.StreamVersion, 0);
  }
}

// A tag written in front of an older one that stayed in place: each reader
// finds its stream behind both tags, as in the file without them.
TEST(StackedID3v2Tags, EveryReaderFindsItsStreamBehindAllOfThem) {
  // The outer tag has a title, the inner one only an album and 4000 bytes of padding. A reader
  // that skips just one tag lands at the inner tag instead of the stream.
  const std::string stack = ID3v2Tag(3, {{"TIT2", std::string("\0Outer", 6)}}) +
                            ID3v2Tag(3, {{"TALB", std::string("\0Inner", 6)}}, 4000);
  // The common form for what the readers name differently; durations are in seconds, so the Ogg
  // reader's milliseconds are divided by 1000.
  struct TFigures {
    bool valid;
    std::int64_t sampleRate;
    double seconds;
  };
  const struct {
    const char* name;
    std::string stream;
    std::function<TFigures(const std::string& path)> read;
  } cases[] = {
      {"FLAC", ReadBytes(Fixture("tags.flac")),
       [](const std::string& path) {
         kxFLACTag t(Wide(path));
         return TFigures{t.IsValid(), t.SampleRate, t.GetDuration()};
       }},
      {"Ogg Vorbis", ReadBytes(Fixture("stereo.ogg")),
       [](const std::string& path) {
         kxOggTag t(path);
         return TFigures{t.IsValid(), t.SampleRate, t.GetDuration() / 1000.0};
       }},
      {"AAC", ReadBytes(Fixture("adts.aac")),
       [](const std::string& path) {
         kxAACTag t(Wide(path));
         return TFigures{t.HeaderTypeID == kxAACTag::aacHeaderADTS, t.SampleRate, t.GetDuration()};
       }},
      {"Monkey's Audio", MonkeyOld(3950, 2000, 0, 10, 1000) + kAudio,
       [](const std::string& path) {
         kxMonkey t(Wide(path));
         return TFigures{t.Valid, t.SampleRate, t.Duration};
       }},
      {"Musepack", MPCHeader(0x07, 1000, 0xA0, 0x40) + kAudio,
       [](const std::string& path) {
         kxMPCTag t(Wide(path));
         return TFigures{t.Valid, t.SampleRate, t.GetDuration()};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFile plain(c.stream), stacked(stack + c.stream);
    const TFigures without = c.read(plain.Path()), with = c.read(stacked.Path());
    // Without this check a reader that failed on both files would pass, since its two sets of
    // zeros are equal.
    ASSERT_TRUE(without.valid);
    EXPECT_TRUE(with.valid);
    EXPECT_EQ(with.sampleRate, without.sampleRate);
    // The tag bytes must not enter the duration. That matters most where it comes from the file
    // size, as ADTSFrameWalk shows for AAC.
    EXPECT_DOUBLE_EQ(with.seconds, without.seconds);
  }
}
