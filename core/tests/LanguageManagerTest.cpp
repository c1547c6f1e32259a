#include "LanguageManager.h"

#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using classlib::TMemoryStream;

namespace {
void Load(TLanguageManager& lang, const std::string& text) {
  TMemoryStream m(text);
  lang.LoadFromStream(m);
}

// The built-in tables as the program carries them: the resources under
// Windows, the files they are made from elsewhere.
void LoadBuiltIn(TLanguageManager& lang, const std::string& name) {
#ifdef _WIN32
  lang.LoadFromResource(name);
#else
  lang.LoadFromFile(testsupport::SourceDir() + "/resources/" + name + ".txt");
#endif
}
} // namespace

TEST(LanguageManager, FileFormat) {
  TLanguageManager lang;
  Load(lang, "  # comment=no\r\n\t; also=no\nA.B=one\\ntwo\nA.C=x\\Ny\r\nno equals sign\n\n"
             "Spaced = value  \nA.D=  lead\rin\nLast=end");
  EXPECT_EQ(lang.GetText("A.B"), "one\r\ntwo");
  EXPECT_EQ(lang.GetText("A.C"), "x\\Ny");
  EXPECT_EQ(lang.GetText("a.d"), "  leadin"); // a CR inside a line is dropped
  EXPECT_EQ(lang.GetText("Spaced "), " value"); // the blanks belong to key and value
  EXPECT_EQ(lang.GetText("Last"), "end");
  EXPECT_EQ(lang.Lines().size(), 5u);
  EXPECT_EQ(lang.GetText("# comment"), "<# comment>");
}

TEST(LanguageManager, LaterLinesReplaceEarlierOnesAndMissesAreRemembered) {
  TLanguageManager lang;
  Load(lang, "OSD.Volume=Volume\nCore.Alert.Help=Help file is not available\n");
  Load(lang, "Core.Alert.Help=Hilfe fehlt\nOSD.Volume = Lauter\n");
  EXPECT_EQ(lang.GetText("core.alert.help"), "Hilfe fehlt");
  EXPECT_EQ(lang.GetText("OSD.Volume"), "Volume"); // "OSD.Volume " is another key
  const std::size_t lines = lang.Lines().size();
  EXPECT_EQ(lang.GetText("No.Such.Key"), "<No.Such.Key>");
  EXPECT_EQ(lang.GetText("No.Such.Key"), "<No.Such.Key>");
  EXPECT_EQ(lang.Lines().size(), lines + 1);
  EXPECT_TRUE(std::is_sorted(lang.Lines().begin(), lang.Lines().end(),
                             [](const std::string& a, const std::string& b) { return classlib::CompareText(a, b) < 0; }));
  lang.LoadFromFile(testsupport::SourceDir() + "/no/such/file.txt");
  EXPECT_EQ(lang.Lines().size(), lines + 1);
}

TEST(LanguageManager, KeysSortedBesideLongerOnesAreFound) {
  TLanguageManager lang;
  // Full lines sort differently from their keys: "A.B=" lies before "A=".
  Load(lang, "A=top\nA.B=dot\nA_B=under\nAB=joined\na.b=lower\nA.B.C=deeper\n=no key\n");
  const struct {
    const char* key;
    const char* text;
  } cases[] = {{"A", "top"},      {"a.B", "dot"}, {"A.B.C", "deeper"}, {"ab", "joined"}, {"A_B", "under"},
               {"", "no key"},    {"A.", "<A.>"}, {"A=top", "<A=top>"}, {"B", "<B>"}};
  for (const auto& c : cases) EXPECT_EQ(lang.GetText(c.key), c.text) << c.key;
}

// A file loads as its lines stored one by one would: of lines with one key
// (same case) the last wins, and among keys alike but for case the lookup
// takes the first in the sorted table, whose lines compare equal in the
// order they were stored, latest first.
TEST(LanguageManager, AFileLoadsAsItsLinesStoredInTurn) {
  const std::string table = "Key=b\nKEY=a\nkey=a\nkEy=A\nOther=1\nA.B=x\n";
  const std::string file = "key=A\nKey=a\nNew=1\nKEY=a\nnew=0\nA.B=y\nOther=2\nKey=A\nOTHER=1\n  \n# c\nnone\n";
  std::vector<std::string> lines = {"a=1", "A=1", "b=2"}; // and many more, alike but for case
  for (int i = 0; i < 300; ++i) {
    std::string key = "k" + std::to_string(i % 37);
    if (i % 3) key[0] = 'K';
    lines.push_back(key + "=" + std::string(1, static_cast<char>('a' + i % 5)) + (i % 2 ? "" : "X"));
  }
  std::string many;
  for (const std::string& line : lines) many += line + "\r\n";

  for (const auto& [before, text] : {std::pair{table, file}, {std::string(), many}, {many, file + many}}) {
    TLanguageManager loaded, stored;
    Load(loaded, before);
    Load(stored, before);
    const std::size_t start = loaded.Lines().size();
    Load(loaded, text);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      stored.SetLine(TLanguageManager::ParseLine(std::string_view(text).substr(at, end - at)));
      at = end + 1;
    }
    EXPECT_EQ(loaded.Lines(), stored.Lines()) << text;
    EXPECT_GT(loaded.Lines().size(), start);
  }
  TLanguageManager lang;
  Load(lang, table);
  Load(lang, file);
  EXPECT_EQ(lang.GetText("key"), "A"); // "KEY=a" and "key=A" are alike; "key=A" came last
  EXPECT_EQ(lang.GetText("other"), "1");
  EXPECT_EQ(lang.GetText("A.b"), "y");
  EXPECT_EQ(lang.GetText("NEW"), "0");
}

TEST(LanguageManager, BuiltInTables) {
  TLanguageManager en;
  LoadBuiltIn(en, "LangEn");
  ASSERT_EQ(en.Lines().size(), 494u);
  EXPECT_EQ(en.GetText("Core.Alert.NotFound"), "was not found.");
  EXPECT_EQ(en.GetText("DS.Err8004027B"), "DVD decoders was not found.\r\nInstall PowerDVD, WinDVD or Elecard MPEG player.");
  EXPECT_EQ(en.GetText("Video.Zoom"), "Zoom");
  EXPECT_EQ(en.GetText("OSD.AudioStream"), "Audio stream:");
  EXPECT_EQ(en.GetText("Config.AutoUpdate.BetaVersion"), " Check new beta version");
  EXPECT_EQ(en.GetText("Command.050"), "Open file");
  EXPECT_EQ(en.GetText("Command.Category.8"), "Application");
  EXPECT_EQ(en.GetText("Shutdown.Warning"), "Computer will be turned off in %d seconds.");

  TLanguageManager ru;
  LoadBuiltIn(ru, "LangRu");
  ASSERT_EQ(ru.Lines().size(), 465u);
  // Code page 1251: "Стоп".
  EXPECT_EQ(ru.GetText("Command.105"), "\xD1\xF2\xEE\xEF");
  EXPECT_EQ(ru.GetText("Core.Error"), "\xCE\xF8\xE8\xE1\xEA\xE0");

  // Every English key has a Russian line but those below Config.OSD.PopUp;
  // the one misspelt English key has its Russian line under the right name.
  std::size_t popUp = 0;
  for (const std::string& line : en.Lines()) {
    const std::string key = line.substr(0, line.find('='));
    const bool isPopUp = key.rfind("Config.OSD.PopUp.", 0) == 0;
    popUp += isPopUp;
    const bool inRussian = std::any_of(ru.Lines().begin(), ru.Lines().end(),
                                       [&](const std::string& l) { return l.rfind(key + "=", 0) == 0; });
    EXPECT_EQ(inRussian, !isPopUp && key != "COnfig.WIRC.Stop") << key;
  }
  EXPECT_EQ(popUp, 30u);
  EXPECT_NE(ru.GetText("Config.WIRC.Stop"), "<Config.WIRC.Stop>");
}

TEST(LanguageManager, RussianOverlaysEnglish) {
  TLanguageManager lang;
  LoadBuiltIn(lang, "LangEn");
  LoadBuiltIn(lang, "LangRu");
  EXPECT_EQ(lang.GetText("Config.OSD.PopUp.General.Artist"), "Artist");
  EXPECT_EQ(lang.GetText("Command.105"), "\xD1\xF2\xEE\xEF");
  // The misspelt English key sorts first, so it answers the lookup.
  EXPECT_EQ(lang.GetText("Config.WIRC.Stop"), "Stop");
}

// A file states its code page by a UTF-8 mark at its start or by the line
// "Language.CodePage=...": that code page wins over the one of the name.
TEST(LanguageManager, AFileStatesItsCodePage) {
  struct Case {
    const char* text;
    unsigned codePage;
    const char* help;
  };
  for (const Case& c : {Case{"Core.Alert.Help=\xC4\xEE\xE2\xB3\xE4\xEA\xE0\n", 1250, "\xC4\xEE\xE2\xB3\xE4\xEA\xE0"},
                        Case{"Core.Alert.Help=x\n  language.codepage = 1251 \n", 1250, "x"}, // a blank ends the key
                        Case{"Core.Alert.Help=x\nLanguage.CodePage=1251\n", 1251, "x"},
                        Case{"Language.CodePage= 874\r\nCore.Alert.Help=x\n", 874, "x"},
                        Case{"Language.CodePage=0\nLanguage.CodePage=-5\nLanguage.CodePage=70000\nLanguage.CodePage=x\n", 1250, "<Core.Alert.Help>"},
                        Case{"\xEF\xBB\xBF" "Core.Alert.Help=\xD0\x96\nLanguage.CodePage=1251\n", 65001, "\xD0\x96"},
                        Case{"Core.Alert.Help=\xEF\xBB\xBF\n", 1250, "\xEF\xBB\xBF"}}) {
    TLanguageManager lang;
    lang.SetCodePage(1250);
    Load(lang, c.text);
    EXPECT_EQ(lang.CodePage(), c.codePage) << c.text;
    EXPECT_EQ(lang.GetText("Core.Alert.Help"), c.help) << c.text;
  }
}

TEST(LanguageManager, CodePageOfALanguage) {
  struct Case {
    const char* language;
    unsigned codePage;
  };
  // 0: unknown names are taken to be in the system's ANSI code page.
  for (const Case& c : {Case{"Russian", 1251}, Case{"ukrainian", 1251}, Case{"Belarusian", 1251}, Case{"German", 1252},
                        Case{"Polish", 1250}, Case{"Romanian", 1250}, Case{"Turkish", 1254}, Case{"Lithuanian", 1257},
                        Case{"English", 0}, Case{"Klingon", 0}, Case{"", 0}})
    EXPECT_EQ(LanguageCodePage(c.language), c.codePage) << c.language;
#ifdef _WIN32
  // The built-in Russian table read through its code page.
  TLanguageManager lang;
  LoadBuiltIn(lang, "LangEn");
  LoadBuiltIn(lang, "LangRu");
  EXPECT_EQ(classlib::CodePageToUtf8(lang.GetText("Command.105"), LanguageCodePage("Russian")), "Стоп");
#endif
}
