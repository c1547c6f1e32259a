#include "SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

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

TEST(SysUtils, FindFileNamesListsFilesOnly) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tarvel-find-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir / "folder.txt");
  for (const char* name : {"a.txt", "b.txt", "c.avs"}) std::ofstream(dir / name) << "x";
  const std::string base = IncludeTrailingPathDelimiter(dir.string());
  std::vector<std::string> names = FindFileNames(base + "*.txt");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(FindFileNames(base + "*.xml"), std::vector<std::string>{});
  EXPECT_EQ(FindFileNames(base + "missing" + PathDelim + "*"), std::vector<std::string>{});
  fs::remove_all(dir);
}
