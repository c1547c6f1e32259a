#include "SysUtils.h"

#include <gtest/gtest.h>

using namespace classlib;

TEST(SysUtils, CaseInsensitiveTextIsAsciiOnly) {
  EXPECT_TRUE(SameText("Command.050", "COMMAND.050"));
  EXPECT_FALSE(SameText("\xC0", "\xE0")); // Cyrillic A/a in cp1251 are not folded
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(PosText("TEN", "often"), 2u);
}

TEST(SysUtils, Numbers) {
  struct Case { const char* text; bool ok; std::int64_t value; };
  for (const Case& c : {Case{"42", true, 42}, Case{" -7 ", true, -7}, Case{"$1F", true, 31},
                        Case{"0x10", true, 16}, Case{"", false, 0}, Case{"12a", false, 0},
                        Case{"99999999999999999999", false, 0}}) {
    std::int64_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(IntToHex(0x89C8, 8), "000089C8");
  EXPECT_DOUBLE_EQ(StrToFloatDef("1,5", 0), 1.5);
}

TEST(SysUtils, FileNames) {
  EXPECT_EQ(ExtractFilePath("C:\\Program Files\\KZ\\KZ.exe"), "C:\\Program Files\\KZ\\");
  EXPECT_EQ(ExtractFileDir("C:\\Program Files\\KZ\\KZ.exe"), "C:\\Program Files\\KZ");
  EXPECT_EQ(ExtractFileDir("C:\\KZ.exe"), "C:\\");
  EXPECT_EQ(ExtractFileName("C:\\a.b\\movie"), "movie");
  EXPECT_EQ(ExtractFileExt("C:\\a.b\\movie"), "");
  EXPECT_EQ(ExtractFileExt("movie.tar.AVI"), ".AVI");
  EXPECT_EQ(ChangeFileExt("C:\\KZ\\KZ.exe", ".xml"), "C:\\KZ\\KZ.xml");
  EXPECT_EQ(SplitString("a|b||c", '|').size(), 4u);
}
