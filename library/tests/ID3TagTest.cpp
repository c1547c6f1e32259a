/*
 * Checks how ID3v1 and ID3v2 tags are read, along with text conversion and file access. The tag
 * readers take a path in their constructor and hold the results as fields, so a case builds the
 * object and then compares. Input is either a ready fixture or bytes assembled in memory and
 * written to a temporary file, which fixes a layout to the byte. Titles and artists are expected
 * as Latin-1 bytes, whatever encoding the tag used.
 */
#include "SysUtils.h"
#include "TagTestSupport.h"
#include "ksFile.h"
#include "ksID3v1Tag.h"
#include "ksID3v2Tag.h"
#include "ksUtils.h"

#include <gtest/gtest.h>

using namespace tagtest;

TEST(DecodeUTF8, SequencesAndWhereDecodingEnds) {
  // A broken sequence ends the text, so the valid 0x42 behind a bare 0xC3 is lost too. The
  // four-byte case keeps the low 4, 6 and 6 bits of its first three bytes: 0, 0x1F and 0x18 give
  // 0x7C0 + 0x18 = 0x7D8.
  const struct {
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"\x41\xC3\xA9\x42", u"A\u00E9B"},
      {"\x41\xC3\x42", u"A"},             // no continuation byte after the lead
      {"\x41\xE2\x82", u"A"},             // cut off by the end of the text
      {"\xE2\x82\xAC!", u"\u20AC!"},
      {"\xF0\x9F\x98\x80", u"\u07D8"},    // a four-byte lead read as a three-byte one; 0x80 then ends
      {"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUTF8(c.bytes), c.units) << c.bytes;
}

#ifndef _WIN32
TEST(SystemCodePage, WithoutACodePageTextIsLatin1) {
  EXPECT_EQ(classlib::WideToAnsi(u"Caf\u00E9"), "Caf\xE9");
  // Each unit above 0xFF becomes one question mark, so the length stays the same.
  EXPECT_EQ(classlib::WideToAnsi(u"\u20AC\u0416"), "??");
}
#endif

TEST(kxFile, NeverRaisesAndReportsFailures) {
  kxFile missing(Fixture("no-such-file.mp3"));
  char buffer[16];
  EXPECT_FALSE(missing.Opened);
  EXPECT_FALSE(missing.Read(buffer, 4));
  EXPECT_FALSE(missing.Seek(0));
  EXPECT_EQ(missing.Position(), 0);
  EXPECT_EQ(missing.Size(), 0);
  // A loop that waits for Eof alone would not end on a file that failed to open.
  EXPECT_FALSE(missing.Eof());

  TTempFile temp("0123456789");
  kxFile file(temp.Path());
  ASSERT_TRUE(file.Opened);
  EXPECT_EQ(file.Size(), 10);
  EXPECT_TRUE(file.Seek(6));
  // From position 6 only 10 - 6 = 4 of the 16 bytes are left. Since the result is still true, a
  // caller has to look at LastCount.
  EXPECT_TRUE(file.Read(buffer, 16));  // a short read at the end is no error
  EXPECT_EQ(file.LastCount, 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_TRUE(file.Eof());
  EXPECT_FALSE(file.Seek(-1));
  EXPECT_NE(file.LastError, 0);
}

TEST(kxID3v1Tag, TitleAndArtistWithoutTrailingBlanks) {
  kxID3v1Tag tagged(Fixture("id3v1.mp3"));
  EXPECT_EQ(tagged.Title, "Short Title");
  EXPECT_EQ(tagged.Artist, "Some Artist");
  EXPECT_TRUE(tagged.Exists());

  // The title ends in three blanks and five zero bytes, and both kinds must go.
  TTempFile padded(std::string(200, 'x') + ID3v1Tag(std::string("Word") + "   " + std::string(5, '\0'), " Lead"));
  kxID3v1Tag words(padded.Path());
  EXPECT_EQ(words.Title, "Word");
  EXPECT_EQ(words.Artist, " Lead");  // only the end is trimmed

  TTempFile tiny("TAG" + std::string(60, 'a'));  // shorter than a tag
  EXPECT_FALSE(kxID3v1Tag(tiny.Path()).Exists());
  EXPECT_FALSE(kxID3v1Tag(Fixture("cbr128.mp3")).Exists());
}

TEST(kxID3v2Tag, TagsWrittenByTools) {
  // The literals are split after \xDC because a hex escape takes every hex digit that follows, and
  // "be" would be read as part of it.
  const struct {
    const char* file;
    const char* title;
    const char* artist;
  } cases[] = {
      {"id3v23.mp3", "Title23", "Artist23"},
      {"id3v23_utf16.mp3", "Caf\xE9 \xDC" "ber", "\xC4rtist"},  // UTF-16 with the mark FF FE
      {"id3v24_utf8.mp3", "Caf\xE9 \xDC" "ber", "Plain"},          // UTF-8
      {"id3v24_long.mp3", "After Album", "Syncsafe"},           // a syncsafe 302-byte frame before
      {"id3v23_yuml.mp3", "Na\xEFve \xFF", ""},                  // the unit 0x00FF is a character
      {"cbr128.mp3", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    kxID3v2Tag tag(Fixture(c.file));
    EXPECT_EQ(tag.Title, c.title);
    EXPECT_EQ(tag.Artist, c.artist);
    const std::string bytes = ReadBytes(Fixture(c.file));
    if (bytes.compare(0, 3, "ID3") == 0) {
      // Goes through an unsigned byte, as a plain char may be signed and turn 0x80 and above
      // negative.
      const auto b = [&](int i) { return std::int64_t(static_cast<std::uint8_t>(bytes[i])); };
      // Each size byte carries 7 bits, and the 10-byte header is not counted in it: 0, 0, 2, 1
      // means 2 * 128 + 1 + 10 = 267.
      EXPECT_EQ(tag.Size, (b(6) << 21) + (b(7) << 14) + (b(8) << 7) + b(9) + 10);
      // The audio begins right behind the tag.
      EXPECT_EQ(static_cast<std::uint8_t>(bytes[tag.Size]), 0xFF);
    } else {
      EXPECT_EQ(tag.Size, 0);
    }
  }
}

TEST(kxID3v2Tag, FrameLayoutsAndTheirLimits) {
  // The length is given because a bare literal would end at the zero byte and yield an empty
  // string.
  const std::string latin = std::string("\0", 1);
  const std::string utf16 = "\x01";
  const auto utf16le = [](const std::u16string& text) {
    std::string bytes;
    for (char16_t u : text) bytes += LE16(u);
    return bytes;
  };
  const std::string audio = MPEGFrame() + MPEGFrame();
  // Sizes are spelled out as tag header, then frame header and content for each frame, then
  // padding. Version 2.2 has 6-byte frame headers, later ones 10. The 601-byte frame is cut to 499
  // characters but stepped over in full, or "Next" would not be found. The syncsafe case needs a
  // frame above 127 bytes: 201 is stored as 01 49, which read plainly would be 329 and miss the
  // title.
  const struct {
    const char* name;
    std::string file;
    std::int64_t size;
    std::string title;
    std::string artist;
  } cases[] = {
      {"version 2.2 ids", ID3v2Tag(2, {{"TT2", latin + "Old"}, {"TP1", latin + "Older"}}, 20), 10 + 6 + 4 + 6 + 6 + 20,
       "Old", "Older"},
      {"big-endian mark picks the order",
       ID3v2Tag(3, {{"TIT2", utf16 + "\xFE\xFF" + std::string("\0A\0\xFF", 4)}}), 10 + 10 + 7, "A\xFF", ""},
      {"UTF-16 without mark, zero unit ends",
       ID3v2Tag(3, {{"TPE1", utf16 + utf16le(u"Ab\u00E7") + std::string("\0\0Zz", 4)}}), 10 + 10 + 11, "",
       "Ab\xE7"},
      {"frame longer than the buffer",
       ID3v2Tag(3, {{"TIT2", latin + std::string(600, 'L')}, {"TPE1", latin + "Next"}}), 10 + 10 + 601 + 10 + 5,
       std::string(499, 'L'), "Next"},
      {"later frame replaces earlier", ID3v2Tag(4, {{"TIT2", latin + "One"}, {"TIT2", latin + "Two"}}),
       10 + 10 + 4 + 10 + 4, "Two", ""},
      {"UTF-8 and UTF-16BE encodings",
       ID3v2Tag(4, {{"TIT2", "\x03Utf\xC3\xA9"}, {"TPE1", std::string("\x02\0B\0\xE7", 5)}}), 10 + 10 + 6 + 10 + 5,
       "Utf\xE9", "B\xE7"},
      {"encoding above 3 ignored", ID3v2Tag(3, {{"TIT2", "\x04" "Four"}}), 10 + 10 + 5, "", ""},
      {"version 4 frame sizes are syncsafe",
       ID3v2Tag(4, {{"TALB", latin + std::string(200, 'a')}, {"TIT2", latin + "Four"}}), 10 + 10 + 201 + 10 + 5,
       "Four", ""},
      {"compressed frame not stored", ID3v2Tag(3, {{"TIT2", latin + "Packed", 0x0080}}), 10 + 10 + 7, "", ""},
      {"extended header stops the walk",
       // (a 10-byte extended header: its size 6, flags and padding size, all but the size zero)
       ID3v2Tag(3, {{std::string("\0\0\0\x06", 4), ""}, {"TIT2", latin + "Hidden"}}, 0, 0x40),
       10 + 10 + 10 + 7, "", ""},
      {"footer flag adds ten more", ID3v2Tag(4, {{"TIT2", latin + "Foot"}}, 10, 0x10), 10 + 10 + 5 + 10 + 10,
       "Foot", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFile file(c.file + audio);
    kxID3v2Tag tag(file.Path());
    // Checked even where no text is expected: a frame that is ignored must not change where the
    // tag ends.
    EXPECT_EQ(tag.Size, c.size);
    EXPECT_EQ(tag.Title, c.title);
    EXPECT_EQ(tag.Artist, c.artist);
  }
}

TEST(kxID3v2Tag, TagLongerThanTheFileIsNoTag) {
  // The tag claims 10 + 10 + 4 + 4000 = 4024 bytes but only 200 are written. Its title lies whole
  // within the first 24, so an empty title shows that the tag is refused as a whole.
  std::string tag = ID3v2Tag(3, {{"TIT2", std::string("\0Cut", 4)}}, 4000);
  TTempFile file(tag.substr(0, 200));
  kxID3v2Tag read(file.Path());
  EXPECT_EQ(read.Size, 0);
  EXPECT_EQ(read.Title, "");
  kxID3v2Tag missing(Fixture("no-such-file.mp3"));
  EXPECT_EQ(missing.Size, 0);
  EXPECT_FALSE(missing.Exists());
}
