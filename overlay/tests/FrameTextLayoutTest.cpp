// Word splitting, automatic font size, wrapping and blending of the
// overlay renderer.
#include "FrameText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using DENOISER::FrameText;
using Words = std::vector<std::string>;

TEST(FrameTextLayout, SplitsAtBlanksOnly) {
  EXPECT_EQ((Words{"two", "words"}), FrameText::SplitWords("  two   words "));
  EXPECT_EQ((Words{"tab\there", "line\n"}), FrameText::SplitWords("tab\there line\n"));
  EXPECT_TRUE(FrameText::SplitWords("   ").empty());
}

TEST(FrameTextLayout, AutomaticFontSize) {
  struct Case {
    Words words;
    int boxWidth, boxHeight, size;
  };
  const Words forty(40, "w");
  const Case cases[] = {
      {{}, 540, 360, 0},
      {{"a", "b", "c"}, 540, 360, 108},         // 0.9 * 360 / 3, fits
      {forty, 540, 360, 8},                      // trunc(324 / 40) is kept
      {{"abcdefghij"}, 400, 360, 50},            // 324, 322, ... down to 0.8*50*10 = 400
      {{std::string(100, 'x')}, 100, 100, 10},   // stops at the first size <= 10
      {{std::string(100, 'x')}, 100, 13, 9},     // one step from 11 already ends below 10
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.size, FrameText::FitFontSize(c.words, c.boxWidth, c.boxHeight))
        << c.words.size() << " words in " << c.boxWidth << "x" << c.boxHeight;
}

TEST(FrameTextLayout, WrapsByEstimatedWidth) {
  // Each word with its blank is (length + 1) * 0.8 * size wide: at size 10
  // "aaaa" takes 40 of a 100 wide box.
  const Words words{"aaaa", "bb", "cccc", "dddddddddddddddddddd", "e"};
  EXPECT_EQ("aaaa bb", FrameText::GetWrappedLine(words, 0, 10, 100));
  EXPECT_EQ("cccc", FrameText::GetWrappedLine(words, 1, 10, 100));
  // A word wider than the box gets a line of its own and is not split.
  EXPECT_EQ("dddddddddddddddddddd", FrameText::GetWrappedLine(words, 2, 10, 100));
  EXPECT_EQ("e", FrameText::GetWrappedLine(words, 3, 10, 100));
  EXPECT_EQ("", FrameText::GetWrappedLine(words, 4, 10, 100));
  EXPECT_EQ(4, FrameText::CountWrappedLines(words, 10, 100));
  EXPECT_EQ(1, FrameText::CountWrappedLines(words, 1, 1000));
  EXPECT_EQ(0, FrameText::CountWrappedLines({}, 10, 100));
}

TEST(FrameTextLayout, BlendsEachChannel) {
  EXPECT_EQ(0x00123456u, FrameText::BlendPixel(0xFF123456, 0xFFFFFF, 128));
  EXPECT_EQ(0x00FFFFFFu, FrameText::BlendPixel(0x00123456, 0xFFFFFF, 0));
  // weight 96 (transparency 75): (96 * 0x40 + 32 * 0xFF) >> 7 = 0x6F
  EXPECT_EQ(0x006F6F6Fu, FrameText::BlendPixel(0x00404040, 0xFFFFFF, 96));
  EXPECT_EQ(0x007F0000u, FrameText::BlendPixel(0x00FF0000, 0x00000000, 64));
}

TEST(FrameTextLayout, FixedFontSizes) {
  EXPECT_EQ(8, FrameText::FixedFontSize(1));
  EXPECT_EQ(36, FrameText::FixedFontSize(12));
  EXPECT_EQ(216, FrameText::FixedFontSize(20));
  EXPECT_EQ(0, FrameText::FixedFontSize(0));
  EXPECT_EQ(0, FrameText::FixedFontSize(21));
}
