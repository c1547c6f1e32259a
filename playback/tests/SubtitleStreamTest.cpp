// The subtitle reader: format detection, the four parsers and their time
// arithmetic, and files and lines built to break it.
#include "SubtitleStream.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

// Parses a text from memory through LoadFromStream, so FileName plays no part in the tests that
// use it.
TSubtitleStream Read(const std::string& text) {
  classlib::TMemoryStream stream(text);
  TSubtitleStream subs;
  subs.LoadFromStream(stream);
  return subs;
}

// Text is a std::string because the UTF-16 row holds zero bytes, at which a C string would end.
// That row passes its length of 8 for the same reason.
struct TReaderCase {
  const char* Name;
  std::string Text;
  const char* Format;
  std::vector<TSubtitle> Cues;
};

// Cue times count units of 100 ns: MicroDVD frame 250 becomes 250 * 400000 = 100000000, ten
// seconds at 25 frames a second. The formats differ on bad times. MicroDVD and SubViewer drop the
// cue, while SubRip keeps it with 0 and SSA keeps it with -1 in place of the time that did not
// convert.
const TReaderCase ReaderCases[] = {
    {"MicroDVD: frames times 400,000, bars break lines",
     "{250}{300}Frame two fifty|next line\r\n\r\n   {1}{2}  trimmed  \r\n{x}{5}not a number\r\n{-1}{5}negative\r\n"
     "{4294967296}{4294967297}past 32 bits\r\n{2147483647}{2147483647}last 32-bit frame\r\n{7}{8\r\n{\r\n}\r\n",
     "SubV10(MicroDVD)",
     {{100000000, 120000000, "Frame two fifty\r\nnext line"},
      {400000, 800000, "  trimmed"},
      {2147483647LL * 400000, 2147483647LL * 400000, "last 32-bit frame"}}},
    {"SubViewer: the line after a time line, [br] breaks",
     "[INFORMATION]\n[TITLE]t\n[END INFORMATION]\n[SUBTITLE]\n00:00:01.00,00:00:02.50\nOne[br]Two\n\n"
     "00:01:00.10,00:01:01.00\nThree\n00:00:0\n\n-->\n00:00:01.00,00:00:0x.00\nbroken stop\n",
     "SubV20",
     {{10000000, 25000000, "One\r\nTwo"}, {601000000, 610000000, "Three"}}},
    {"SubRip: overlapping cues, a block once, a last block without an empty line",
     "1\r\n00:00:01,000 --> 00:00:05,000\r\nFirst\r\n\r\n\r\n\r\n2\r\n00:00:02,000 --> 00:00:03,000\r\nSecond\r\n"
     "two lines\r\n\r\n3\r\n-->\r\nat column 0\r\n\r\n4\r\n00:01:02,500 --> 01:00:00,00x\r\nLast",
     "SubRip",
     {{10000000, 50000000, "First\r\n"},
      {20000000, 30000000, "Second\r\ntwo lines\r\n"},
      {0, 0, "at column 0\r\n"},
      {625000000, 0, "Last\r\n"}}},
    {"SSA: commas kept, override blocks gone, \\N and \\n break",
     "[Script Info]\nTitle: x\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
     "Text\nDialogue: 0,0:00:01.50,0:00:03.00,Default,,0,0,0,,{\\i1}Hello{\\i0}, world, again\n"
     "Comment: 0,0:00:01.50,0:00:03.00,Default,,0,0,0,,not shown\n"
     "Dialogue: 0,1:02:03.04,1:02:04.00,Default,,0,0,0,,One\\NTwo\\nThree {open\n"
     "Dialogue: 0,0:00:05.00\nDialogue\n",
     "SSA",
     {{15000000, 30000000, "Hello, world, again"},
      {37230400000, 37240000000, "One\r\nTwo\r\nThree "},
      {50000000, -1, ""},
      {-1, -1, ""}}},
    {"SAMI: recognised, no cues", "<SAMI>\n<BODY><SYNC Start=0><P>text\n</SAMI>\n", "SAMI", {}},
    {"Unknown first line", "Hello\n1\n00:00:01,000 --> 00:00:02,000\nx\n\n", "Unknown", {}},
    {"Empty file", "", "Unknown", {}},
    {"UTF-16 is unknown", std::string("\xFF\xFE" "1\0\r\0\n\0", 8), "Unknown", {}},
};

TEST(SubtitleStream, ReadsEachFormatAsTabled) {
  for (const TReaderCase& c : ReaderCases) {
    SCOPED_TRACE(c.Name);
    const TSubtitleStream subs = Read(c.Text);
    EXPECT_EQ(subs.FormatName, c.Format);
    // A wrong count ends the whole test here, because the loop below indexes both lists up to the
    // table's size.
    ASSERT_EQ(subs.Cues.size(), c.Cues.size());
    for (std::size_t i = 0; i < c.Cues.size(); ++i) {
      EXPECT_EQ(subs.Cues[i].Start, c.Cues[i].Start) << i;
      EXPECT_EQ(subs.Cues[i].Stop, c.Cues[i].Stop) << i;
      EXPECT_EQ(subs.Cues[i].Text, c.Cues[i].Text) << i;
    }
  }
}

// A field that does not convert gives 0 in SubRip and -1 in the other three formats, so a bad
// SubRip time looks the same as a true zero. The number of digits counts: "00:01:02,50" lacks the
// third millisecond digit and gives 0, not 62.5 seconds.
TEST(SubtitleStream, TimeFieldsConvertOnlyWhenAllArePresent) {
  const std::pair<const char*, std::int64_t> subRip[] = {
      {"00:01:02,500", 625000000}, {"99:59:59,999", 3599999990000}, {"00:01:02,50", 0}, {"", 0}, {"0", 0}, {"aa:00:00,000", 0}};
  for (const auto& [text, value] : subRip) EXPECT_EQ(subtime::SubRip(text), value) << text;
  const std::pair<const char*, std::int64_t> ssa[] = {{"0:00:01.50", 15000000}, {"9:59:59.99", 359999900000}, {"0:00:01.5", -1}, {"", -1}};
  for (const auto& [text, value] : ssa) EXPECT_EQ(subtime::SSA(text), value) << text;
  const std::pair<const char*, std::int64_t> subViewer[] = {{"01:00:00.01", 36000100000}, {"01:00:00.0", -1}, {"1", -1}};
  for (const auto& [text, value] : subViewer) EXPECT_EQ(subtime::SubViewer(text), value) << text;
  // Frame numbers end at the largest signed 32-bit value. 2147483647 * 400000 = 858993458800000
  // needs 64 bits, and one frame more gives -1 instead of a wrapped number.
  const std::pair<const char*, std::int64_t> frames[] = {
      {"250", 100000000}, {"0", 0}, {"2147483647", 858993458800000}, {"2147483648", -1}, {"-1", -1}, {"", -1},
      {"99999999999999999999999", -1}};
  for (const auto& [text, value] : frames) EXPECT_EQ(subtime::MicroDVDFrame(text), value) << text;
}

TEST(SubtitleStream, TextAtTakesTheLastCueCoveringTheTime) {
  TSubtitleStream subs = Read("1\n00:00:01,000 --> 00:00:05,000\nlong\n\n2\n00:00:02,000 --> 00:00:03,000\nshort\n\n");
  // Both ends of a cue belong to it: at 30000000 the short cue still shows, and one unit later the
  // long one, which runs to 50000000, takes over again. LastIndex is the zero-based cue of the
  // latest TextAt call, or -1 if none covered the time, so it has to be read after that call.
  const std::tuple<std::int64_t, const char*, int> probes[] = {
      {9999999, "", -1}, {10000000, "long\r\n", 0}, {20000000, "short\r\n", 1}, {30000000, "short\r\n", 1},
      {30000001, "long\r\n", 0}, {50000000, "long\r\n", 0}, {50000001, "", -1}};
  for (const auto& [time, text, index] : probes) {
    EXPECT_EQ(subs.TextAt(time), text) << time;
    EXPECT_EQ(subs.LastIndex, index) << time;
  }
  // A cleared stream has an empty FormatName, unlike one that loaded a text it did not recognise,
  // which says "Unknown".
  subs.Clear();
  EXPECT_TRUE(subs.Cues.empty());
  EXPECT_EQ(subs.FormatName, "");
  EXPECT_EQ(subs.TextAt(20000000), "");
}

TEST(SubtitleStream, AUtf8MarkTellsThatTheFileIsUtf8) {
  // The literal is split after the mark because a hex escape would otherwise take in the digit 1
  // that follows. The mark does not get in the way of format detection, neither here nor before
  // the MicroDVD brace below.
  const TSubtitleStream marked = Read("\xEF\xBB\xBF" "1\n00:00:01,000 --> 00:00:02,000\n\xD0\x96 caf\xC3\xA9 \xF0\x9F\x98\x80\n\n");
  EXPECT_EQ(marked.FormatName, "SubRip");
  EXPECT_TRUE(marked.Utf8);
  ASSERT_EQ(marked.Cues.size(), 1u);
  EXPECT_EQ(marked.Cues[0].Text, "\xD0\x96 caf\xC3\xA9 \xF0\x9F\x98\x80\r\n") << "the text stays whole";
  // The lone E9 byte is not valid UTF-8 and still comes through unchanged. The reader converts
  // nothing, so whoever draws the text has to look at Utf8 first.
  const TSubtitleStream plain = Read("1\n00:00:01,000 --> 00:00:02,000\ncaf\xC3\xA9 \xE9\n\n");
  EXPECT_FALSE(plain.Utf8);
  ASSERT_EQ(plain.Cues.size(), 1u);
  EXPECT_EQ(plain.Cues[0].Text, "caf\xC3\xA9 \xE9\r\n") << "without the mark the bytes stay";
  const TSubtitleStream micro = Read("\xEF\xBB\xBF{1}{2}x\n");
  EXPECT_EQ(micro.FormatName, "SubV10(MicroDVD)");
  EXPECT_TRUE(micro.Utf8);
}

// Measured on the steady clock, which a change of the system time does not move.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The time limit at the end covers all the loads together. It is wide enough for a slow machine,
// yet work that grows with the square of the input size would run into it.
TEST(SubtitleStream, HostileFilesStayLinear) {
  const auto start = std::chrono::steady_clock::now();
  // One cue and a million empty lines: added once.
  std::string text = "1\n00:00:01,000 --> 00:00:02,000\ncue\n";
  // An empty line closes a SubRip cue, so each further one meets a cue that is already closed and
  // must not add it again.
  text.append(1000000, '\n');
  TSubtitleStream subs = Read(text);
  ASSERT_EQ(subs.Cues.size(), 1u);

  // A hundred thousand MicroDVD cues.
  std::string many;
  // From frame 2 on the stop lies before the start, and the reader keeps these cues all the same.
  for (int i = 0; i < 100000; ++i) many.append("{").append(std::to_string(i)).append("}{1}x\n");
  subs = Read(many);
  EXPECT_EQ(subs.Cues.size(), 100000u);
  EXPECT_EQ(subs.Cues.back().Start, 99999LL * 400000);

  // One line of 10 MB, in each format's shape.
  const std::string big(10 << 20, 'a');
  EXPECT_EQ(Read("{1}{2}" + big).Cues.at(0).Text.size(), big.size());
  // The two extra bytes are the line break that the SubRip reader puts after each text line, even
  // where the file ends without one.
  EXPECT_EQ(Read("1\n00:00:01,000 --> 00:00:02,000\n" + big).Cues.at(0).Text.size(), big.size() + 2);
  // The text begins after the ninth comma, so the empty fields are needed to make the long run the
  // text. No Format line is required for that.
  EXPECT_EQ(Read("[Script Info]\nDialogue: 0,0:00:01.00,0:00:02.00,,,,,,," + big).Cues.at(0).Text.size(), big.size());
  // Without a closing brace there is no frame number, and so no cue.
  EXPECT_EQ(Read("{" + big).Cues.size(), 0u);
  EXPECT_EQ(Read(big).FormatName, "Unknown");
  EXPECT_LT(Seconds(start), 60.0);
}

TEST(SubtitleStream, LoadFromFileNamesTheFileAndRaisesWhenItCannotBeOpened) {
  testsupport::TTempDir dir("subtitle_stream");
  testsupport::WriteFile(dir / "film.srt", "1\n00:00:01,000 --> 00:00:02,000\nHi\n\n");
  TSubtitleStream subs;
  subs.LoadFromFile(dir / "film.srt");
  // The folder is cut off; FileName holds the bare name.
  EXPECT_EQ(subs.FileName, "film.srt");
  EXPECT_EQ(subs.Cues.size(), 1u);
  EXPECT_THROW(subs.LoadFromFile(dir / "missing.srt"), classlib::EFOpenError);
}

} // namespace
