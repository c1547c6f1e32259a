/*
 * Pins down how three lookup tables turn keys into descriptions: format names, FourCC codes and
 * WAVE format tags. They differ in how a key is matched and in the text for a key that is not
 * found, "n/a" for formats and an "unknown" text for the other two. The expected texts are
 * compared byte for byte, so an edit to a table row has to be repeated here.
 */
#include "FourCC.h"

#include <gtest/gtest.h>

TEST(FormatNames, KeysCompareWholeAndCaseSensitive) {
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"AVI", "Audio-Video Interleaved"},
      {"avi", "n/a"},
      {"MPG1", "Moving Picture Experts Group"},
      {"MPG2", "Moving Picture Experts Group"},
      {"AIFC", "Apple Audio"},
      {"APE", "Monkey\x92s Audio"},
      {"MP", "n/a"},
      {"", "n/a"},
  };
  // "MP" is only the beginning of existing keys and "avi" differs only in case, so neither may
  // match.
  for (const auto& c : cases) EXPECT_EQ(GetFormatDescription(c.key), c.text) << c.key;
}

TEST(FourCCNames, CodesAreUpperCasedThenCompared) {
  const struct {
    const char* code;
    const char* text;
  } cases[] = {
      {"xvid", "XviD MPEG-4 codec"},
      {"avc1", "H.264/MPEG-4 AVC"},
      {"AVC1", "H.264/MPEG-4 AVC"},
      {"H264", "H.264/MPEG-4 AVC"},
      {"dib", "Uncompressed Full Frames"},
      {"bgr(24)", "Uncompressed BGR24 8:8:8"},
      {"u<y", "Discreet UC YUV 4:2:2:4 10 bit"},
      {"Y8", "Simple grayscale video"},
      {"0x00000000", "Unknown yet"},
      {"AVR ", "Unknown yet"},
      {"", "Unknown yet"},
  };
  // Codes are not trimmed and need not have four characters: "Y8" is found, while "AVR " with its
  // trailing space is not.
  for (const auto& c : cases) EXPECT_EQ(GetFourCCDescription(c.code), c.text) << c.code;
  // Proves that the row exists, so the miss above is due to the space alone.
  EXPECT_NE(GetFourCCDescription("AVR"), "Unknown yet");
  // Rows that must not name a person, a web host or an e-mail address.
  for (const char* code : {"1978", "BLOX", "GLZW", "GPEG", "KMVC", "MDVD", "MHFY", "PNG1", "Q1.0", "Q1.1", "VBLE"}) {
    // The row has to be found first, since the text for unknown codes would pass the searches
    // below without testing anything.
    const std::string text = GetFourCCDescription(code);
    EXPECT_NE(text, "Unknown yet") << code;
    EXPECT_EQ(text.find_first_of("@"), std::string::npos) << code;
    EXPECT_EQ(text.find("www"), std::string::npos) << code;
  }
}

TEST(WaveFormatNames, TagsCompareAsNumbers) {
  const struct {
    std::uint16_t tag;
    const char* text;
  } cases[] = {
      {0x0000, "<Unknown>"},
      {0x000A, "Unknown"},
      {0x0001, "Microsoft PCM"},
      {0x0055, "MPEG-1 Layer 3"},
      {0x0082, "Microsoft MSRT24 "},
      {0x1103, "Lernout & Hauspie SBC"},
      {0x800A, "Unknown"},
      {0x8010, "MPEG-2.5 Audio Layer III"},
      {0xFFFF, "Illegal codec"},
  };
  // Tag 0x0000 has a text of its own, in angle brackets, unlike the plain "Unknown" expected for
  // 0x000A and 0x800A. A failing tag is printed in hexadecimal, as in the table.
  for (const auto& c : cases) EXPECT_EQ(GetWaveFormatName(c.tag), c.text) << std::hex << c.tag;
}
