// The OSD's text rules: lines, style runs and placement.
#include "OSDText.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>

namespace {

TEST(OSDText, LinesAreTrimmedPaddedAndNeverEmpty) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"", {}},
      {" \r\n\t ", {}},
      {"one", {" one "}},
      {"  one\n\ntwo  ", {" one ", " two "}},
      {"first\r\nsecond\r\n", {" first ", " second "}},
      {"a\n \n \nb\nc", {" a ", " b ", " c "}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(OSDLines(text), lines) << text;
  // A hundred thousand line breaks cost one pass.
  std::string bars;
  for (int i = 0; i < 100000; ++i) bars += "x\r\n";
  TOSDLineCutter cutter(bars);
  int n = 0;
  for (std::string line; cutter.Next(line); ++n) ASSERT_EQ(line, " x ");
  EXPECT_EQ(n, 100000);
}

TEST(OSDText, MarkupSplitsRunsAndCarriesTheStyle) {
  struct TCase {
    const char* Text;
    std::uint8_t StyleIn;
    std::vector<TOSDRun> Runs;
    std::uint8_t StyleOut;
  };
  const TCase cases[] = {
      {"a<b>b</B>c", 0, {{"a", 0}, {"b", osdBold}, {"c", 0}}, 0},
      {"<X>a<s>b</s>", 0, {{"<X>a<s>b</s>", 0}}, 0},
      {"<I>open", 0, {{"open", osdItalic}}, osdItalic},
      {"still", osdItalic, {{"still", osdItalic}}, osdItalic},
      {"<u><B>x</I>y", osdItalic, {{"x", osdItalic | osdBold | osdUnderline}, {"y", osdBold | osdUnderline}},
       osdBold | osdUnderline},
      {"", osdBold, {}, osdBold},
      {"<", 0, {{"<", 0}}, 0},
      {"a<B", 0, {{"a<B", 0}}, 0},
  };
  for (const TCase& c : cases) {
    std::uint8_t style = c.StyleIn;
    EXPECT_EQ(SplitMarkup(c.Text, style), c.Runs) << c.Text;
    EXPECT_EQ(style, c.StyleOut) << c.Text;
  }
}

TEST(OSDText, MarkupReadsAtMost1024CharactersPastTheFirstStep) {
  std::uint8_t style = 0;
  const std::string text(5000, 'x');
  auto runs = SplitMarkup(text, style);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Text.size(), 1025u);
  runs = SplitMarkup("<B>" + text + "<I>", style);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Text.size(), 1024u);
  EXPECT_EQ(style, osdBold) << "the tag past the limit is never read";
}

TEST(OSDText, PlacesLinesAndSubtitlePictures) {
  EXPECT_EQ(OSDLineX(TOSDPlace::Left, 200, 50), 5);
  EXPECT_EQ(OSDLineX(TOSDPlace::Right, 200, 50), 145);
  EXPECT_EQ(OSDLineX(TOSDPlace::Centre, 200, 51), 74);
  const TOSDPlace panel[] = {TOSDPlace::Centre, TOSDPlace::Centre, TOSDPlace::Left,
                             TOSDPlace::Right,  TOSDPlace::Left,   TOSDPlace::Right};
  const bool bottom[] = {false, true, false, false, true, true};
  for (int align = 0; align < 6; ++align) {
    EXPECT_EQ(PanelPlace(align), panel[align]) << align;
    EXPECT_EQ(PanelKeepsBottom(align), bottom[align]) << align;
  }
  const TOSDPlace info[] = {TOSDPlace::Left, TOSDPlace::Centre, TOSDPlace::Right, TOSDPlace::Left,
                            TOSDPlace::Centre, TOSDPlace::Right, TOSDPlace::Left};
  for (int pos = 0; pos < 7; ++pos) EXPECT_EQ(InfoPosPlace(pos), info[pos]) << pos;
  EXPECT_EQ(InfoPosPlace(-1), TOSDPlace::Left);

  struct TCase {
    int P, H, h, Y;
  };
  const TCase cases[] = {
      {0, 480, 40, 440},   // the line's bottom at the frame's bottom
      {100, 480, 40, 0},   // its top at the frame's top
      {50, 480, 40, 200},  // its bottom at the middle
      {51, 480, 40, 235},  // its top 49 % below the top
      {5, 480, 40, 416},
      {0, 480, 100000, 0}, // a picture taller than the frame starts at its top
      {-7, 480, 40, 440},
      {250, 480, 40, 0},
      {50, std::numeric_limits<int>::max(), 0, 1073741824},
  };
  for (const TCase& c : cases) EXPECT_EQ(SubtitleY(c.P, c.H, c.h), c.Y) << c.P << " " << c.H << " " << c.h;
}

// One unit per character, as a fixed-pitch font would measure; markup tags
// take no room, as the painter draws them.
int Characters(const std::string& s) {
  std::uint8_t style = 0;
  int n = 0;
  for (const TOSDRun& run : SplitMarkup(s, style))
    for (const char c : run.Text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// A line, the width it must fit, and the lines it becomes.
struct TFitCase {
  const char* Line;
  int Width;
  std::vector<std::string> Lines;
};

TEST(OSDText, LinesTooWideWrapAtBlanksAndShortenLongWordsInTheMiddle) {
  const TFitCase cases[] = {
      {" fits as it is ", 15, {" fits as it is "}},
      {" one  two three ", 9, {" one two ", " three "}},
      {" \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ", 7, {" \xD0\x9F...\xD1\x82 "}}, // "Привет"
      {" toolong ", 4, {" ... "}}, // narrower than "..." itself
      // A word shortened after the line's text when it keeps nearly as much.
      {" \xD0\x92 a\"C:\\users\\root\\Temp\\folder\\\" ", 20, {" \xD0\x92 a\"C:\\u...older\\\" "}},
      {" \xD0\x92 \"C:\\users\\root\\Temp\\folder\\a\" ", 9, {" \xD0\x92 ", " \"...\\a\" "}},
  };
  for (const TFitCase& c : cases) EXPECT_EQ(FitOSDLine(c.Line, c.Width, Characters), c.Lines) << c.Line;
}

// A path loses characters of its folders first, so its file name stays
// whole wherever "..." and the name fit; a markup tag is never cut, and the
// tags of what is left out stay, so the style runs on as after the whole.
TEST(OSDText, ShorteningKeepsTheFileNameAndTheTags) {
  const TFitCase cases[] = {
      {" \"C:\\Users\\someone\\Desktop\\2e1\\media\\noheader_missing.m3u\". ", 40,
       {" \"C:\\Us...\\media\\noheader_missing.m3u\". "}},
      {" \"C:\\Users\\someone\\Desktop\\2e1\\media\\noheader_missing.m3u\". ", 30,
       {" \"...a\\noheader_missing.m3u\". "}},
      {" \"C:\\Users\\someone\\Desktop\\2e1\\media\\noheader_missing.m3u\". ", 27, {" ...noheader_missing.m3u\". "}},
      // Narrower than "..." and the name: all the folders go, then the
      // name loses its middle.
      {" \"C:\\Users\\someone\\Desktop\\2e1\\media\\noheader_missing.m3u\". ", 20, {" \"...\\nohea...m3u\". "}},
      {" http://example.org/music/2024/live/recording.mp3 ", 30, {" http:/.../live/recording.mp3 "}},
      {" C:\\folder\\ ", 8, {" C...r\\ "}}, // no name: the whole is shortened
      // "</B>" holds a "/" that divides nothing.
      {" <B>abcdefghijklmnopqrstuvwxyz</B> ", 10, {" <B>ab...xyz</B> "}},
      {" abc<I>defghijklmnop</I>qrstuvwxyz ", 12, {" abc...<I></I>wxyz "}},
      {" <u>ab</u>cdefghijkl<I>mnopqrst<b>uv</b>wx ", 9, {" <u>ab...</u><I><b></b>wx "}},
      {" <B>C:\\dir\\<I>sub</I>\\very_long_name.avi</B> ", 25, {" <B>C...<I></I>\\very_long_name.avi</B> "}},
      {" <B>C:\\dir\\<I>sub</I>\\very_long_name.avi</B> ", 22, {" ...<B><I></I>\\very_l...ame.avi</B> "}},
      // A long name alone, after a short word and glued to the words around
      // it, whose text up to the quote stays.
      {" Z:\\home\\someone\\media\\deep_water_harbour_at_midnight_and_the_lights.avi ", 40,
       {" ...\\deep_water_harb...d_the_lights.avi "}},
      {" File Z:\\home\\someone\\media\\deep_water_harbour_at_midnight_and_the_lights.avi ", 40,
       {" File ...\\deep_water_ha...he_lights.avi "}},
      {" File\"Z:\\home\\someone\\media\\deep_water_harbour_at_midnight_and_the_lights.avi\"was not found. ", 40,
       {" File\"...\\deep_water_ha...ights.avi\"was ", " not found. "}},
      // Too narrow for "..." and the name's ends after the word: on a line of its own.
      {" in \"C:\\Users\\someone\\Desktop\\2e1\\media\\noheader_missing.m3u\". ", 12, {" in ", " \"...\\n.... "}},
  };
  for (const TFitCase& c : cases) EXPECT_EQ(FitOSDLine(c.Line, c.Width, Characters), c.Lines) << c.Line << c.Width;
}

TEST(OSDText, WhateverTheWidthEachLineFitsAndNothingIsLostOrCut) {
  const std::string line = " Nothing that <B>can be played</B> was found in "
                           "\"C:\\Users\\some<I>one</I>\\Desktop\\2e1\\media\\noheader_missing.m3u\". ";
  const std::string name = "noheader_missing.m3u\".";
  for (int width = 5; width <= Characters(line); ++width) {
    const std::vector<std::string> lines = FitOSDLine(line, width, Characters);
    std::string joined;
    for (const std::string& l : lines) {
      EXPECT_LE(Characters(l), width) << width;
      EXPECT_TRUE(l.size() > 2 && l.front() == ' ' && l.back() == ' ' && l[1] != ' ') << width << " [" << l << "]";
      joined += l;
    }
    for (const char* word : {" Nothing ", " played</B> ", " found ", " in "})
      if (Characters(word) <= width) {
        EXPECT_NE(joined.find(word), std::string::npos) << width << word;
      }
    // Every tag whole and in its order; nothing is left of a cut one.
    std::string tags;
    const std::regex tag("</?[BI]>");
    for (std::sregex_iterator it(joined.begin(), joined.end(), tag), end; it != end; ++it) tags += it->str();
    EXPECT_EQ(tags, "<B></B><I></I>") << width << " " << joined;
    EXPECT_EQ(std::regex_replace(joined, tag, "").find_first_of("<>"), std::string::npos) << width << " " << joined;
    // The file name whole where "..." and it fit on a line.
    if (width >= Characters(" ..." + name + " ")) {
      EXPECT_NE(joined.find(name), std::string::npos) << width << " " << joined;
    }
    // Else "..." for the folders and the name's first and last characters.
    else if (width >= Characters(" \"...\\n.... ")) {
      const std::string text = std::regex_replace(joined, tag, "");
      EXPECT_NE(text.find(" \"...\\n"), std::string::npos) << width << " " << joined;
      EXPECT_EQ(text.substr(text.size() - 2), ". ") << width << " " << joined;
    }
  }
}

} // namespace
