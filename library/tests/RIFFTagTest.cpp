/*
 * Checks a reader of AVI INFO texts and a reader of WAV headers, both on fixture files and on RIFF
 * bytes built in memory. Chunk, List and Riff nest in each other to form a file image, which
 * TTempFile writes to disk because the readers take a path. The tables run one reader per row, and
 * SCOPED_TRACE names the row that failed. Expected values are constants, figures found in the raw
 * bytes, or what the mediainfo table holds.
 */
#include "TagTestSupport.h"
#include "ksAVITag.h"
#include "ksWAV.h"

#include <gtest/gtest.h>

using namespace tagtest;

namespace {

// The size field holds the length without the pad byte, which only brings the next chunk to an
// even offset. "Later" has 5 bytes, so its chunk stores 5 but takes 8 + 5 + 1 = 14 bytes.
std::string Chunk(const std::string& id, const std::string& data) {
  std::string chunk = id + LE32(std::uint32_t(data.size())) + data;
  if (data.size() & 1) chunk += '\0';
  return chunk;
}
// The four-letter type is part of the data and so counts in the size: a list around one 12-byte
// chunk stores 16. Riff follows the same rule.
std::string List(const std::string& type, const std::string& content) { return Chunk("LIST", type + content); }
std::string Riff(const std::string& form, const std::string& content) { return Chunk("RIFF", form + content); }

} // namespace

TEST(kxAVITag, InfoTextsWrittenByFFmpeg) {
  kxAVITag tag(Fixture("info.avi"));
  EXPECT_EQ(tag.Status, kxAVITag::stOK);
  EXPECT_TRUE(tag.Exists());
  EXPECT_EQ(tag.Info[0], "Avi Title");
  EXPECT_EQ(tag.Info[1], "Avi Artist");  // odd length: no pad byte, no zero
  EXPECT_EQ(tag.Info[2], "(c) Tarvel");
  EXPECT_EQ(tag.Info[8], "Odd");
  // rfind with position 0 matches only at the very start, so the version text after "Lavf" may
  // differ between encoders.
  EXPECT_EQ(tag.Info[20].rfind("Lavf", 0), 0u);  // ISFT
}

TEST(kxAVITag, WalkSkipsMoviAndLargeChunks) {
  const std::string avi = Riff("AVI ", List("hdrl", Chunk("avih", std::string(56, '\0'))) +
                                           List("movi", Chunk("INAM", "inside movi") + Chunk("00dc", "frame")) +
                                           Chunk("idx1", std::string(0x20000 + 2, '\x01')) +  // sought past
                                           Chunk("JUNK", std::string(10, '\0')) +
                                           List("INFO", Chunk("INAM", std::string("Synthetic\0", 10)) +
                                                            Chunk("IART", "First") + Chunk("IART", "Later")));
  TTempFile file(avi, ".avi");
  kxAVITag tag(file.Path());
  EXPECT_EQ(tag.Status, kxAVITag::stOK);
  // The chunk was built with an explicit length of 10, so the file holds the terminating zero, and
  // the reader has to drop it from the text.
  EXPECT_EQ(tag.Info[0], "Synthetic");
  // Of two chunks with the same id the last one wins.
  EXPECT_EQ(tag.Info[1], "Later");
}

TEST(kxAVITag, StatusCodes) {
  const std::string avi = ReadBytes(Fixture("info.avi"));
  // ICMT claims 1000 bytes and only five follow. The sizes of the list and the RIFF chunk around
  // it are right, so the walk gets past INAM before it fails.
  const std::string badChunk =
      Riff("AVI ", List("INFO", Chunk("INAM", "Kept") + "ICMT" + LE32(1000) + "short"));
  // Twelve INFO lists wrap a single INAM. Giving up on the depth is not an error: the status stays
  // stOK and the text is simply not found.
  const std::string deep = [] {
    std::string inner = Chunk("INAM", "Deep");
    for (int i = 0; i < 12; ++i) inner = List("INFO", inner);
    return Riff("AVI ", inner);
  }();
  // Status and Exists are expected separately because a walk that fails half way keeps what it has
  // read: badChunk gives stWalkError and still has its title.
  const struct {
    const char* name;
    std::string bytes;
    int status;
    bool exists;
  } cases[] = {
      {"truncated to half", avi.substr(0, avi.size() / 2), kxAVITag::stTruncated, false},
      {"no RIFF header", "RIF", kxAVITag::stNoHeader, false},
      {"not RIFF", "RIFX" + avi.substr(4), kxAVITag::stNotRIFF, false},
      {"a WAVE file", ReadBytes(Fixture("canonical.wav")), kxAVITag::stNotAVI, false},
      {"chunk larger than the file", badChunk, kxAVITag::stWalkError, true},
      {"lists nested too deep are passed over", deep, kxAVITag::stOK, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFile file(c.bytes, ".avi");
    kxAVITag tag(file.Path());
    EXPECT_EQ(tag.Status, c.status);
    EXPECT_EQ(tag.Exists(), c.exists);
  }
  // This case stands outside the table because each row there writes its bytes to a real file
  // first.
  EXPECT_EQ(kxAVITag(Fixture("no-such-file.avi")).Status, kxAVITag::stCannotOpen);
}

TEST(kxWAV, FilesWrittenByFFmpeg) {
  const struct {
    const char* file;
    int formatTag;
    int channels;
    int sampleRate;
    int bits;
    int blockAlign;
  } cases[] = {
      {"canonical.wav", 1, 2, 44100, 16, 4},
      {"info.wav", 1, 2, 44100, 16, 4},      // a LIST chunk stands before the data
      {"mono8.wav", 1, 1, 22050, 8, 1},
      {"float.wav", 0xFFFE, 2, 44100, 32, 8}, // extensible format, then a fact chunk
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ReadBytes(Fixture(c.file));
    kxWAV wav(Wide(Fixture(c.file)));
    ASSERT_TRUE(wav.Valid);
    EXPECT_EQ(wav.FormatTag, c.formatTag);
    EXPECT_EQ(wav.Channels, c.channels);
    EXPECT_EQ(wav.SampleRate, c.sampleRate);
    EXPECT_EQ(wav.BitsPerSample, c.bits);
    EXPECT_EQ(wav.BlockAlign, c.blockAlign);
    // For 16-bit stereo this is 44100 * 4 = 176400 bytes per second, and the next check turns it
    // into 1411.2 kbit/s.
    EXPECT_EQ(wav.ByteRate, c.sampleRate * c.blockAlign);
    EXPECT_DOUBLE_EQ(wav.BitRate, c.sampleRate * c.blockAlign * 8 / 1000.0);
    // The header ends after the id and size of the data chunk, 8 bytes. The search needs the word
    // "data" not to occur earlier in the fixture.
    EXPECT_EQ(wav.HeaderSize, std::int64_t(bytes.find("data") + 8));
    EXPECT_EQ(wav.FileSize, std::int64_t(bytes.size()));
    EXPECT_DOUBLE_EQ(wav.GetDuration(), 1.5);
    const TMediaInfoFigures info = MediaInfo(c.file);
    EXPECT_EQ(info.DurationMs, 1500);
    EXPECT_EQ(info.SampleRate, c.sampleRate);
    EXPECT_EQ(info.Channels, c.channels);
  }
}

// "fmt " behind another chunk, and formats whose blocks hold many samples:
// their duration comes from the "fact" chunk, not from the block count.
TEST(kxWAV, ChunkOrderAndCompressedFormats) {
  const struct {
    const char* file;
    int formatTag;
    int blockAlign;
    double duration;
    double tolerance;  // ADPCM fills its last block
  } cases[] = {
      {"junk_first.wav", 1, 4, 1.5, 0},
      {"ima_adpcm.wav", 0x11, 1024, 1.5, 0.03},
      {"ms_adpcm.wav", 2, 1024, 1.5, 0.03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ReadBytes(Fixture(c.file));
    kxWAV wav(Wide(Fixture(c.file)));
    ASSERT_TRUE(wav.Valid);
    EXPECT_EQ(wav.FormatTag, c.formatTag);
    EXPECT_EQ(wav.Channels, 2);
    EXPECT_EQ(wav.SampleRate, 44100);
    EXPECT_EQ(wav.BlockAlign, c.blockAlign);
    EXPECT_EQ(wav.HeaderSize, std::int64_t(bytes.find("data") + 8));
    // A tolerance of 0 demands the exact duration, which the PCM row has to meet.
    EXPECT_NEAR(wav.GetDuration(), c.duration, c.tolerance);
  }
  // Without a "fact" chunk a compressed format takes the byte rate.
  const std::string fmt = LE16(2) + LE16(1) + LE32(8000) + LE32(4100) + LE16(256) + LE16(4);
  // 8200 bytes at the 4100 bytes per second given in fmt make 2.0 seconds, although the sample
  // count stays 0.
  const std::string body = "WAVE" + Chunk("fmt ", fmt) + "data" + LE32(8200) + std::string(8200, '\0');
  TTempFile noFact("RIFF" + LE32(std::uint32_t(body.size())) + body, ".wav");
  kxWAV wav(noFact.WidePath());
  EXPECT_EQ(wav.Samples, 0);
  EXPECT_DOUBLE_EQ(wav.GetDuration(), 2.0);
}

TEST(kxWAV, HeaderLayouts) {
  // The declared data size and the number of audio bytes are separate parameters, so a case can
  // have a header that disagrees with the file's length.
  const auto wave = [](std::uint16_t channels, std::uint16_t blockAlign, std::uint32_t dataSize, int fmtSize,
                       std::size_t audioBytes) {
    std::string fmt = LE16(1) + LE16(channels) + LE32(8000) + LE32(8000u * blockAlign) + LE16(blockAlign) + LE16(16);
    // The fields fill 16 bytes. Asking for 18 appends two zero bytes, which moves the audio from
    // 12 + 8 + 16 + 8 = 44 to 46.
    fmt.resize(std::size_t(fmtSize), '\0');
    const std::string body = "WAVE" + Chunk("fmt ", fmt) + "data" + LE32(dataSize) + std::string(audioBytes, '\0');
    return "RIFF" + LE32(std::uint32_t(body.size())) + body;
  };
  // With data size 0 the 8000 bytes present at 16000 bytes per second give 0.5 s, while Samples
  // stays 0. Block align 0 also makes the byte rate 0, so the reader must get by without dividing
  // by either.
  const struct {
    const char* name;
    std::string bytes;
    bool valid;
    std::int64_t headerSize;
    std::int64_t samples;
    double duration;
  } cases[] = {
      {"18-byte fmt chunk", wave(1, 2, 16000, 18, 16000), true, 46, 8000, 1.0},
      {"16-byte fmt chunk", wave(1, 2, 16000, 16, 16000), true, 44, 8000, 1.0},
      {"data size 0: the length gives the duration", wave(1, 2, 0, 16, 8000), true, 44, 0, 0.5},
      {"block align 0", wave(1, 0, 16000, 16, 16000), true, 44, 0, 0},
      {"no channels", wave(0, 2, 16000, 16, 16000), false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFile file(c.bytes, ".wav");
    kxWAV wav(file.WidePath());
    EXPECT_EQ(wav.Valid, c.valid);
    EXPECT_EQ(wav.HeaderSize, c.headerSize);
    EXPECT_EQ(wav.Samples, c.samples);
    EXPECT_DOUBLE_EQ(wav.GetDuration(), c.duration);
  }
  kxWAV missing(Wide(Fixture("no-such-file.wav")));
  EXPECT_FALSE(missing.Valid);
  EXPECT_TRUE(missing.FileName.empty());
  // The file stops right after the "fmt " id, before that chunk's size, although the RIFF header
  // promises 100 bytes.
  TTempFile shortFile("RIFF" + LE32(100) + "WAVEfmt ");
  EXPECT_FALSE(kxWAV(shortFile.WidePath()).Valid);
}
