/*
 * Checks the text, number, file name and encoding helpers, mostly through tables of inputs and
 * expected results. The functions are independent of each other, so the tests can run in any
 * order. Only the file search touches the disk, in a folder of its own that it removes at the end.
 * The encoding tests cover valid text in both directions as well as broken bytes, which must give
 * replacement characters and not an error.
 */
#include "SysUtils.h"

#include "Charset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>

using namespace classlib;

TEST(SysUtils, CaseInsensitiveTextIsAsciiOnly) {
  EXPECT_TRUE(SameText("Command.050", "COMMAND.050"));
  EXPECT_FALSE(SameText("\xC0", "\xE0")); // Cyrillic A/a in cp1251 are not folded
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  // The position counts from zero, and the text to look for comes first.
  EXPECT_EQ(PosText("TEN", "often"), 2u);
}

TEST(SysUtils, Numbers) {
  struct Case { const char* text; bool ok; std::int64_t value; };
  // Surrounding spaces are accepted, and both $ and 0x mark hexadecimal. Empty text, trailing
  // letters and a value beyond 64 bits are refused.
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
  // The root keeps its backslash, since "C:" alone means the current folder of that drive.
  EXPECT_EQ(ExtractFileDir("C:\\KZ.exe"), "C:\\");
  EXPECT_EQ(ExtractFileName("C:\\a.b\\movie"), "movie");
  // The dot belongs to the folder, so the file has no extension.
  EXPECT_EQ(ExtractFileExt("C:\\a.b\\movie"), "");
  EXPECT_EQ(ExtractFileExt("movie.tar.AVI"), ".AVI");
  EXPECT_EQ(ChangeFileExt("C:\\KZ\\KZ.exe", ".xml"), "C:\\KZ\\KZ.xml");
  // The empty piece between the two bars counts as well.
  EXPECT_EQ(SplitString("a|b||c", '|').size(), 4u);
}

TEST(SysUtils, FindFileNamesListsFilesOnly) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tarvel-find-" + std::to_string(std::random_device{}()));
  // A folder whose name matches the pattern, to show that it is left out.
  fs::create_directories(dir / "folder.txt");
  for (const char* name : {"a.txt", "b.txt", "c.avs"}) std::ofstream(dir / name) << "x";
  const std::string base = IncludeTrailingPathDelimiter(dir.string());
  std::vector<std::string> names = FindFileNames(base + "*.txt");
  // The order in which a folder lists its files is not fixed, so the names are sorted before
  // comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(FindFileNames(base + "*.xml"), std::vector<std::string>{});
  EXPECT_EQ(FindFileNames(base + "missing" + PathDelim + "*"), std::vector<std::string>{});
  fs::remove_all(dir);
}

TEST(SysUtils, Utf8AndUtf16) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // The last case lies past the first plane: four bytes in UTF-8 and a surrogate pair in UTF-16.
  for (const Case& c : {Case{"", u""}, Case{"Seek: 0:00:05", u"Seek: 0:00:05"}, Case{"Перемотка", u"Перемотка"},
                        Case{"café €", u"café €"}, Case{"a\xF0\x9F\x98\x80z", u"a\U0001F600z"}}) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    EXPECT_TRUE(IsUtf8(c.utf8)) << c.utf8;
  }
  // Each byte of a broken sequence stands for one replacement character.
  struct Broken {
    std::string bytes;
    std::u16string utf16;
  };
  // C0 AF is an overlong form, ED A0 80 encodes a surrogate and F4 90 80 80 lies above the highest
  // code point, so no byte of them is accepted. In the last case E9 opens a longer sequence, but
  // "!" does not continue it and is kept as it is.
  for (const Broken& b : {Broken{"\x80", u"\uFFFD"}, Broken{"a\xD0", u"a\uFFFD"}, Broken{"\xC0\xAF", u"\uFFFD\uFFFD"},
                          Broken{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                          Broken{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, Broken{"caf\xE9!", u"caf\uFFFD!"}}) {
    EXPECT_EQ(Utf8ToUtf16(b.bytes), b.utf16);
    EXPECT_FALSE(IsUtf8(b.bytes)) << b.bytes;
  }
  // A high surrogate without its partner becomes U+FFFD, which is EF BF BD in UTF-8, and the x
  // after it survives.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
}

TEST(SysUtils, CodePagesToUtf8) {
  // The system's ANSI code page: 1252 under Wine here, Latin-1 on POSIX.
  EXPECT_EQ(AnsiToUtf8("caf\xE9"), "café");
  EXPECT_EQ(Utf8ToAnsi("café"), "caf\xE9");
  EXPECT_EQ(Utf8ToAnsi("Жx\xF0\x9F\x98\x80\xFF"), "?x??") << "what the code page lacks, a character past the first plane, a broken byte";
#ifdef _WIN32
  EXPECT_EQ(CodePageToUtf8("\xCF\xE5\xF0\xE5\xEC\xEE\xF2\xEA\xE0", 1251), "Перемотка");
  EXPECT_EQ(CodePageToUtf8("\xCC\xE1", 1250), "Ěá");
  EXPECT_EQ(CodePageToUtf8("caf\xE9", 12345), "café") << "a code page the system lacks reads as its own";
#endif
  // A font's character set: DEFAULT_CHARSET (1), SYMBOL_CHARSET (2) and
  // OEM_CHARSET (255) have no code page of their own.
  const std::pair<int, unsigned> charsets[] = {{0, 1252},   {1, 0},      {2, 0},     {204, 1251}, {238, 1250},
                                               {161, 1253}, {162, 1254}, {186, 1257}, {128, 932},  {255, 0}};
  for (const auto& [charset, codePage] : charsets) EXPECT_EQ(CharsetCodePage(charset), codePage) << charset;
}

TEST(SysUtils, PopLastCharacterTakesAWholeSequence) {
  struct Case {
    std::string text, left;
  };
  // A whole character goes at once, three bytes for the euro sign. A lone lead byte or a stray
  // continuation byte goes by itself, so two bytes of 80 leave one, and empty text stays empty.
  for (const Case& c : {Case{"abc", "ab"}, Case{"aП", "a"}, Case{"a€", "a"}, Case{"a\xF0\x9F\x98\x80", "a"},
                        Case{"caf\xE9", "caf"}, Case{"a\xD0", "a"}, Case{"\x80\x80", "\x80"}, Case{"", ""}}) {
    std::string text = c.text;
    PopLastCharacter(text);
    EXPECT_EQ(text, c.left) << c.text;
  }
}
