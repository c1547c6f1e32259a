/*
 * Checks TAVIParser on AVI files built in memory: Parse fills headers, formats, tags and the
 * places of movi and idx1, then LoadIndex reads idx1 or, when asked, walks the movi list, and
 * entries are shared out to their streams. Many cases patch a size or cut the file after building
 * it, to show that lengths are bounded by the enclosing list and the file. The fixture holds one
 * file and one parser, so the next Open ends the life of the parser returned before.
 */
#include "AVIBuilder.h"
#include "AVIParser.h"
#include "CachedFile.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace avibuild;
using testing::Contains;

namespace {

// The first character becomes the lowest byte. The casts to unsigned bytes keep characters above
// 0x7F from spreading their sign, and the last one is widened to 32 bits so its shift by 24 stays
// unsigned.
std::uint32_t FourCC(const std::string& text) {
  return static_cast<std::uint8_t>(text[0]) | static_cast<std::uint8_t>(text[1]) << 8 |
         static_cast<std::uint8_t>(text[2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}

class AVIParserTest : public ::testing::Test {
protected:
  // Always writes the same file name and replaces file and parser, so anything needed from an
  // earlier parser must be copied before the next call. With parse false the caller calls Parse
  // itself.
  TAVIParser& Open(const std::string& bytes, bool parse = true) {
    testsupport::WriteFile(dir_ / "test.avi", bytes);
    file_ = std::make_unique<TCachedFile>(dir_ / "test.avi");
    parser_ = std::make_unique<TAVIParser>(*file_);
    if (parse) parser_->Parse();
    return *parser_;
  }
  // Takes the bytes by value, so the caller's string stays whole and several variants can be made
  // from it.
  std::string Patch32(std::string bytes, std::size_t at, std::uint32_t value) {
    bytes.replace(at, 4, LE32(value));
    return bytes;
  }

  // Destruction runs in reverse order: the parser before its file, and the file before the
  // directory.
  testsupport::TTempDir dir_{"avi_parser"};
  std::unique_ptr<TCachedFile> file_;
  std::unique_ptr<TAVIParser> parser_;
};

TEST_F(AVIParserTest, ReadsHeadersFormatsTagsAndIndex) {
  TLogCapture log;
  SampleFile sample;
  const std::string bytes = sample.Build();
  TAVIParser& p = Open(bytes);
  ASSERT_TRUE(p.IsAVI());
  EXPECT_FALSE(p.IsTruncated());
  EXPECT_EQ(p.MainHeader.ckid, MakeFourCC("avih"));
  EXPECT_EQ(p.MainHeader.dwMicroSecPerFrame, 40000u);
  EXPECT_EQ(p.MainHeader.dwTotalFrames, 10u);
  ASSERT_EQ(p.StreamCount(), 2);
  EXPECT_TRUE(p.IsVideo(0));
  EXPECT_TRUE(p.IsAudio(1));
  // There are only streams 0 and 1; a number past the end answers false.
  EXPECT_FALSE(p.IsVideo(2));
  EXPECT_EQ(p.Streams[0].Header.dwRate, 25u);
  EXPECT_EQ(p.Streams[1].Header.dwSampleSize, 4u);
  // The format copy holds its chunk header.
  ASSERT_EQ(p.Streams[0].Format.size(), 48u);
  // Offsets into the copy count from its chunk header: 8 + 16 = 24 is the compression, and 8 is
  // the format tag of the sound stream.
  EXPECT_EQ(p.Streams[0].FormatDWord(24), MakeFourCC("XVID"));
  EXPECT_EQ(p.Streams[1].FormatWord(8), 1);
  ASSERT_EQ(p.Tags.size(), 1u);
  EXPECT_EQ(p.Tags[0].Id, "INAM");
  EXPECT_EQ(std::string(p.Tags[0].Data.begin(), p.Tags[0].Data.end()), "Title");
  // The offset is that of the LIST header, which is eight bytes, id and size, before the "movi"
  // type.
  EXPECT_EQ(p.MoviOffset, static_cast<std::int64_t>(bytes.find("movi")) - 8);
  EXPECT_EQ(p.ReadFourCC(p.MoviOffset + 8), "movi");
  EXPECT_EQ(p.ReadFourCC(p.Idx1Offset), "idx1");

  p.LoadIndex(true);
  EXPECT_EQ(p.Index.size(), 20u);
  ASSERT_EQ(p.Streams[0].Index.size(), 10u);
  ASSERT_EQ(p.Streams[1].Index.size(), 10u);
  // Frame 5 is a key frame by keyEvery = 5 and frame 6 is not; the flags come straight from idx1.
  EXPECT_EQ(p.GetIndexEntry(0, 5).Flags, 0x10u);
  EXPECT_EQ(p.GetIndexEntry(0, 6).Flags, 0u);
  for (int i = 0; i < 10; ++i) {
    std::string data(p.GetIndexEntry(0, i).Length, '\0');
    // The length in the entry leaves out the pad byte, so odd frames come back with exactly their
    // own bytes.
    ASSERT_EQ(p.ReadChunk(0, i, data.data()), data.size());
    EXPECT_EQ(data, sample.FrameData(i));
  }
  EXPECT_EQ(p.GetIndexEntry(0, 10).Length, 0u);
  EXPECT_EQ(p.GetIndexEntry(5, 0).Length, 0u);
  // An index past the end returns 0 without writing, so even a null buffer will do.
  EXPECT_EQ(p.ReadChunk(0, 10, nullptr), 0u);

  const auto messages = log.Messages();
  EXPECT_THAT(messages, Contains("+TAVIParser.Parse"));
  // The hdrl list follows the 12 bytes of RIFF, size and type; avih follows another 12 of list
  // header, at 24 or 0x18.
  EXPECT_THAT(messages, Contains("TAVIParser.Parse:Found \"hdrl\" list at 0x0000000c"));
  EXPECT_THAT(messages, Contains("TAVIParser.ParseHeader:Found \"avih\" at 0x00000018"));
  EXPECT_THAT(messages, Contains("-TAVIParser.LoadIndex(20)"));
}

TEST_F(AVIParserTest, OtherFilesAreNotAVI) {
  TLogCapture log;
  // The last two inputs are whole files with one wrong field each, the form type at byte 8 and the
  // file id at byte 0.
  for (const std::string& bytes : {std::string(), std::string("RIFF\4\0\0\0AVI"),
                                  Patch32(SampleFile().Build(), 8, MakeFourCC("WAVE")),
                                  Patch32(SampleFile().Build(), 0, MakeFourCC("RIFX"))}) {
    TAVIParser& p = Open(bytes);
    EXPECT_FALSE(p.IsAVI());
    EXPECT_FALSE(p.IsTruncated());
    EXPECT_EQ(p.StreamCount(), 0);
    // Even with a rebuild allowed nothing may be indexed, as no movi list was found.
    p.LoadIndex(true);
    EXPECT_TRUE(p.Index.empty());
  }
  EXPECT_THAT(log.Messages(), Contains("-TAVIParser.Parse(not valid)"));
  EXPECT_THAT(log.Messages(), Contains("-TAVIParser.BuildIndex(No \"movi\" section)"));
}

TEST_F(AVIParserTest, RebuildsAMissingIndexOnlyWhenAsked) {
  SampleFile sample;
  sample.withIndex = false;
  const std::string bytes = sample.Build();
  Open(bytes).LoadIndex(false);
  EXPECT_TRUE(parser_->Index.empty());
  EXPECT_TRUE(parser_->Streams[0].Index.empty());

  Open(bytes).LoadIndex(true);
  ASSERT_EQ(parser_->Index.size(), 20u);
  // The walk sees only chunk headers, which say nothing of key frames, so each entry gets 0x10,
  // even for frames this sample holds as non-key.
  for (const TAVIIndexEntry& entry : parser_->Index) EXPECT_EQ(entry.Flags, 0x10u);
  // The rebuilt entries point where idx1 would.
  SampleFile indexed;
  Open(indexed.Build()).LoadIndex(false);
  // A copy, because the next Open replaces the parser.
  const std::vector<TAVIIndexEntry> original = parser_->Index;
  Open(bytes).LoadIndex(true);
  for (std::size_t i = 0; i < original.size(); ++i) {
    EXPECT_EQ(parser_->Index[i].Offset, original[i].Offset);
    EXPECT_EQ(parser_->Index[i].Length, original[i].Length);
    EXPECT_EQ(parser_->Index[i].ChunkId, original[i].ChunkId);
  }
}

TEST_F(AVIParserTest, AnEmptyIdx1IsRebuilt) {
  Movi movi;
  // The flag is 0 here, so the 0x10 expected at the end can only come from the walk.
  movi.Add("00dc", "abc", 0);
  const std::string hdrl = List("hdrl", Avih(40000, 1, 1) + Strl(Strh("vids", "XVID", 1, 25, 1, 0), BitmapInfo(2, 2, 24, "XVID")));
  // Something follows it: a walk needs 12 bytes.
  const std::string bytes = Riff(hdrl + movi.MoviList() + Chunk("idx1", "") + Chunk("JUNK", "1234"));
  Open(bytes).LoadIndex(false);
  EXPECT_TRUE(parser_->Index.empty());
  // The chunk was found although it is empty, so its offset alone does not tell that there is an
  // index.
  EXPECT_GT(parser_->Idx1Offset, 0);
  Open(bytes).LoadIndex(true);
  ASSERT_EQ(parser_->Streams[0].Index.size(), 1u);
  EXPECT_EQ(parser_->Streams[0].Index[0].Flags, 0x10u);
}

TEST_F(AVIParserTest, WalkPadsOddChunksButNotLists) {
  // An odd data chunk, then a rec list of odd size whose inner chunks are
  // not indexed, then a chunk after it.
  std::string rec = "LIST" + LE32(4 + 9) + "rec " + Chunk("00dc", "x");  // 4 + 9 = 13 bytes
  rec.pop_back();  // no pad byte after a list
  // The walk has to step 12 bytes over the first chunk, pad included, but exactly 8 + 13 over the
  // list. A pad byte assumed after the list would put it one byte off and lose the last chunk.
  const std::string body = Chunk("00dc", "odd") + rec + Chunk("00dc", "next");
  const std::string hdrl = List("hdrl", Avih(40000, 3, 1) + Strl(Strh("vids", "XVID", 1, 25, 3, 0), BitmapInfo(2, 2, 24, "XVID")));
  Open(Riff(hdrl + List("movi", body))).LoadIndex(true);
  // Both frames and the list itself are entries; the frame inside the list is not.
  ASSERT_EQ(parser_->Index.size(), 3u);
  EXPECT_EQ(TAVIParser::FourCCToStr(parser_->Index[1].ChunkId), "LIST");
  ASSERT_EQ(parser_->Streams[0].Index.size(), 2u);
  std::string data(4, '\0');
  ASSERT_EQ(parser_->ReadChunk(0, 1, data.data()), 4u);
  EXPECT_EQ(data, "next");
}

TEST_F(AVIParserTest, ChunkIdsSelectStreams) {
  // The first two characters are taken as decimal digits without a check: 'i' - '0' is 57 and 'x'
  // - '0' is 72, so "ix00" gives 570 + 72 = 642, and "JUNK" gives 260 + 37 = 297. Such ids land
  // above the 100 streams a file can have.
  struct Case { const char* id; int stream; } cases[] = {
      {"00dc", 0}, {"01wb", 1}, {"12wb", 12}, {"99dc", 99}, {"ix00", 642}, {"JUNK", 297}};
  for (const Case& c : cases)
    EXPECT_EQ(TAVIParser::StreamOfChunk(FourCC(c.id)), c.stream) << c.id;

  Movi movi;
  movi.Add("00dc", "v");
  movi.Add("01wb", "a");
  movi.Add("12wb", "z");
  movi.Add("JUNK", "j");
  const std::string hdrl = List("hdrl", Avih(40000, 1, 2) + Strl(Strh("vids", "XVID", 1, 25, 1, 0), BitmapInfo(2, 2, 24, "XVID")) +
                                            Strl(Strh("auds", "    ", 1, 8000, 1, 1), WaveFormat(1, 1, 8000, 8)));
  Open(Riff(hdrl + movi.MoviList() + movi.Index())).LoadIndex(true);
  // The full index keeps all four entries. Streams 12 and 297 do not exist, so those two go to no
  // stream.
  EXPECT_EQ(parser_->Index.size(), 4u);
  EXPECT_EQ(parser_->Streams[0].Index.size(), 1u);
  EXPECT_EQ(parser_->Streams[1].Index.size(), 1u);
}

TEST_F(AVIParserTest, TruncatedFileEndsAtItsLastWholeChunk) {
  SampleFile sample;
  sample.withAudio = false;
  const std::string whole = sample.Build();
  // Cut in the middle of the eighth frame's data: no idx1, RIFF size kept.
  Open(whole, false);
  parser_->Parse();
  parser_->LoadIndex(false);
  const TAVIIndexEntry eighth = parser_->GetIndexEntry(0, 7);
  // Entry offsets count from "movi", eight bytes after MoviOffset, and another eight skip the
  // chunk header. Five of the frame's 3 + 7 % 4 = 6 bytes stay in the file.
  const std::size_t cut = static_cast<std::size_t>(parser_->MoviOffset + 16 + eighth.Offset + 5);
  TAVIParser& p = Open(whole.substr(0, cut));
  // The RIFF header still declares the length of the whole file, which is now more than there is.
  EXPECT_TRUE(p.IsTruncated());
  EXPECT_EQ(p.StreamCount(), 1);
  p.LoadIndex(true);
  // The header of frame 7 was walked, its data is not in the file.
  EXPECT_EQ(p.Index.size(), 8u);
  EXPECT_EQ(p.Streams[0].Index.size(), 7u);
}

TEST_F(AVIParserTest, IndexEntriesOutsideTheFileAreDropped) {
  Movi movi;
  movi.Add("00dc", "abcd");
  std::vector<Entry> index = movi.index;
  // Starts at a real chunk but runs past the end of the file.
  index.push_back({"00dc", 0x10, 4, 0x7FFFFFFF});
  // An offset close to 2^32: added to the position of movi in 32 bits it would wrap round to a
  // place inside the file.
  index.push_back({"00dc", 0x10, 0xFFFFFFF0, 4});
  const std::string hdrl = List("hdrl", Avih(40000, 1, 1) + Strl(Strh("vids", "XVID", 1, 25, 1, 0), BitmapInfo(2, 2, 24, "XVID")));
  Open(Riff(hdrl + movi.MoviList() + Idx1(index))).LoadIndex(true);
  // The full index keeps what the file says; only the streams' own lists drop the two entries.
  EXPECT_EQ(parser_->Index.size(), 3u);
  EXPECT_EQ(parser_->Streams[0].Index.size(), 1u);
}

TEST_F(AVIParserTest, HostileSizesAreBoundedByFileAndList) {
  TLogCapture log;
  const std::string strf = Chunk("strf", BitmapInfo(2, 2, 24, "XVID"));
  std::string hdrl = Avih(40000, 1, 1) + List("strl", Strh("vids", "XVID", 1, 25, 1, 0) + strf);
  std::string bytes = Riff(List("hdrl", hdrl) + List("INFO", Chunk("IART", "abcd")) + List("movi", Chunk("00dc", "ab")) +
                           Idx1({{"00dc", 0x10, 4, 2}}));
  const std::size_t strfAt = bytes.find("strf");
  // Sizes are patched after building, because Chunk and List always write the true ones.
  bytes.replace(strfAt + 4, 4, LE32(0xFFFFFFF0));
  const std::size_t iartAt = bytes.find("IART");
  bytes.replace(iartAt + 4, 4, LE32(0x7FFFFFF0));
  const std::size_t idx1At = bytes.rfind("idx1");
  bytes.replace(idx1At + 4, 4, LE32(0xFFFFFFF0));
  TAVIParser& p = Open(bytes);
  ASSERT_EQ(p.StreamCount(), 1);
  // The strf copy ends with its list, whatever it declares.
  EXPECT_LE(p.Streams[0].Format.size(), 8u + 40u);
  // At least 8 + 20 bytes must remain, enough to reach the end of the compression field.
  EXPECT_GE(p.Streams[0].Format.size(), 28u);
  ASSERT_EQ(p.Tags.size(), 1u);
  // The tag declares almost 2 GB but gets only the four bytes left in its INFO list.
  EXPECT_EQ(p.Tags[0].Data.size(), 4u);
  p.LoadIndex(true);
  // The declared size of idx1 is cut to what the file still holds, one entry of 16 bytes.
  EXPECT_EQ(p.Index.size(), 1u);
  EXPECT_THAT(log.Messages(), Contains("TAVIReader.ParseStreamList:!Warning - Incomplete \"strf\" chunk"));
}

TEST_F(AVIParserTest, IncompleteHeadersKeepWhatArrived) {
  TLogCapture log;
  // The file ends inside strh: the walk needs only its first 12 bytes.
  const std::string strh = Strh("vids", "XVID", 1, 25, 1, 0);
  std::string bytes = Riff(List("hdrl", Avih(40000, 1, 1) + List("strl", strh)));
  // The strh chunk is 8 + 56 bytes and ends the file, so 24 remain: its header and 16 bytes of
  // data, up to the language. The rate comes later and stays 0.
  bytes.resize(bytes.size() - 40);
  TAVIParser& p = Open(bytes);
  ASSERT_EQ(p.StreamCount(), 1);
  EXPECT_EQ(p.Streams[0].Header.fccType, MakeFourCC("vids"));
  EXPECT_EQ(p.Streams[0].Header.dwRate, 0u);
  EXPECT_TRUE(p.Streams[0].Format.empty());
  EXPECT_THAT(log.Messages(), Contains("TAVIReader.ParseStreamList:!Warning - Incomplete \"strh\" chunk"));
}

TEST_F(AVIParserTest, ListsBelowFourBytesAndShortLastChunksAreEmpty) {
  // An INFO list whose last tag has 2 bytes, then a hdrl list of size 2.
  std::string bytes = Riff(List("INFO", Chunk("INAM", "ab") + Chunk("ICMT", "xy")) + "LIST" + LE32(2) + "hdrl");
  TAVIParser& p = Open(bytes);
  EXPECT_EQ(p.StreamCount(), 0);
  ASSERT_EQ(p.Tags.size(), 1u);
  EXPECT_EQ(p.Tags[0].Id, "INAM");
}

TEST_F(AVIParserTest, OnlyOneHundredStreams) {
  std::string strls;
  for (int i = 0; i < 150; ++i) strls += Strl(Strh("vids", "XVID", 1, 25, 1, 0), BitmapInfo(2, 2, 24, "XVID"));
  Open(Riff(List("hdrl", Avih(40000, 1, 150) + strls)));
  // Header and file both have 150 streams, but parsing stops at 100, as many as the two digits of
  // a chunk id can name.
  EXPECT_EQ(parser_->StreamCount(), 100);
}

TEST_F(AVIParserTest, RebuiltIndexStopsAfter100002Entries) {
  std::string body;
  // Empty chunks take eight bytes each, so the 150000 of them make a file of only about 1.2 MB.
  for (int i = 0; i < 150000; ++i) body += Chunk("00dc", "");
  const std::string hdrl = List("hdrl", Avih(40000, 1, 1) + Strl(Strh("vids", "XVID", 1, 25, 1, 0), BitmapInfo(2, 2, 24, "XVID")));
  Open(Riff(hdrl + List("movi", body))).LoadIndex(true);
  EXPECT_EQ(parser_->Index.size(), 100002u);
}

TEST_F(AVIParserTest, Durations) {
  // The duration is length * scale / rate: 3 * 1001 / 30000 s is 0.1001 s or 1001000 units. A zero
  // scale or rate gives 0 for duration and frame rate, and the last case is too large for 64 bits
  // and saturates.
  struct Case {
    std::uint32_t scale, rate, length;
    std::int64_t duration;
    double frameRate;
  } cases[] = {
      {1, 25, 250, 100000000, 25.0},
      {1001, 30000, 3, 1001000, 30000.0 / 1001},
      {0, 25, 250, 0, 0},
      {1, 0, 250, 0, 0},
      {0xFFFFFFFF, 1, 0xFFFFFFFF, INT64_MAX, 1.0 / 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    const std::string hdrl = List("hdrl", Avih(40000, 250, 1) + Strl(Strh("vids", "XVID", c.scale, c.rate, c.length, 0), BitmapInfo(2, 2, 24, "XVID")));
    TAVIParser& p = Open(Riff(hdrl));
    EXPECT_EQ(p.StreamDuration(0), c.duration) << c.scale << "/" << c.rate;
    EXPECT_DOUBLE_EQ(p.FrameRate(0), c.frameRate);
    // The file's duration comes from the main header alone, 250 * 40000 microseconds = 10 s,
    // whatever the stream's scale and rate are.
    EXPECT_EQ(p.FileDuration(), 100000000);
    EXPECT_EQ(p.StreamDuration(1), 0);
    EXPECT_EQ(p.StreamDuration(-1), 0);
  }
  TAVIParser& p = Open(Riff(List("hdrl", Avih(0xFFFFFFFF, 0xFFFFFFFF, 0))));
  // The product of the two largest 32-bit values, times ten for 100 ns units, does not fit in 64
  // bits either.
  EXPECT_EQ(p.FileDuration(), INT64_MAX);
}

} // namespace
