/*
 * Checks how a hand-over text is built, split at its first two bars and turned back into a time.
 */
#include "AppProxyText.h"

#include <gtest/gtest.h>

TEST(HandOverText, BuildAndSplit) {
  // 1 January 2024 12:00 is day 45292.5.
  const std::string text = BuildHandOverText(45292.5, "C:\\Videos", "\"C:\\KZ.exe\" a|b.avi");
  // 45292.5 days times 86400000 ms per day is 3913272000000.
  EXPECT_EQ(text, "3913272000000|C:\\Videos|\"C:\\KZ.exe\" a|b.avi");
  THandOver h;
  ASSERT_TRUE(SplitHandOverText(text, h));
  EXPECT_EQ(h.TimeText, "3913272000000");
  EXPECT_EQ(h.Folder, "C:\\Videos");
  EXPECT_EQ(h.CommandLine, "\"C:\\KZ.exe\" a|b.avi"); // the rest, "|" and all
  EXPECT_DOUBLE_EQ(HandOverTime(h.TimeText), 45292.5);

  // Two bars are the least a text needs; all three fields may be empty.
  ASSERT_TRUE(SplitHandOverText("||", h));
  EXPECT_EQ(h.TimeText + h.Folder + h.CommandLine, "");
  for (const char* malformed : {"", "no bars", "1|only one"}) EXPECT_FALSE(SplitHandOverText(malformed, h)) << malformed;
}

TEST(HandOverText, TimeThatIsNoNumberIsZero) {
  // "12ms" starts with a number and "1e999" overflows a double; both still count as none.
  for (const char* text : {"", "soon", "12ms", "nan", "inf", "1e999"}) EXPECT_EQ(HandOverTime(text), 0.0) << text;
  EXPECT_DOUBLE_EQ(HandOverTime("86400000"), 1.0);
  EXPECT_DOUBLE_EQ(HandOverTime("-43200000"), -0.5);
}
