/*
 * Checks how TCmdParams splits a command line into Program and Params, and how Files, Value and
 * Has then query those parameters. Parse comes first, and each call replaces the earlier result.
 */
#include "CmdParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Strings = std::vector<std::string>;

TEST(CmdParams, CutsTokensAtBlanksAndQuotes) {
  struct Case {
    std::string line, program;
    Strings params;
  };
  // A quote counts only at the start of a token: a"b keeps its quote, "" gives an empty parameter,
  // and an unclosed quote runs to the end of the line.
  const Case cases[] = {
      {R"("C:\Tools\KZ.exe" "D:\My Films\a.avi" /ADD)", R"(C:\Tools\KZ.exe)",
       {R"(D:\My Films\a.avi)", "/ADD"}},
      // Quoted and unquoted parts do not join.
      {R"(KZ.exe /SKIN="a b")", "KZ.exe", {R"(/SKIN="a)", R"(b")"}},
      {"  \tKZ.exe   x   y \r\n", "KZ.exe", {"x", "y"}},
      {R"(KZ.exe "D:\no end)", "KZ.exe", {R"(D:\no end)"}},
      {R"(KZ.exe a"b "")", "KZ.exe", {R"(a"b)", ""}},
      {R"("KZ.exe")", "KZ.exe", {}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    TCmdParams p;
    p.Parse(c.line);
    EXPECT_EQ(p.Program, c.program) << c.line;
    EXPECT_EQ(p.Params, c.params) << c.line;
    EXPECT_EQ(p.Rest, "");
  }
}

TEST(CmdParams, FilesAreTheParametersWithoutSwitchMarks) {
  TCmdParams p;
  p.Parse("KZ.exe /OLD");
  p.Parse(R"(KZ.exe "D:\My Films\a.avi" /ADD -x x/y http://host/live.asf)");
  EXPECT_EQ(p.Files(), (Strings{R"(D:\My Films\a.avi)", "x/y", "http://host/live.asf"}));
  EXPECT_FALSE(p.Has("/OLD")); // the previous parse is gone
}

TEST(CmdParams, ValuesAndPrefixTests) {
  TCmdParams p;
  p.Parse("KZ.exe /ZOOM=50 /zoom=75 /ZOOMX=3 /SKIN=Blue /RATIO= /FULLSCREEN");
  // The later of two equal switches wins, and /ZOOMX=3 is not taken for /ZOOM: Value needs the
  // full name, where Has accepts a prefix.
  EXPECT_EQ(p.Value("/ZOOM"), "75");
  EXPECT_EQ(p.Value("/skin"), "Blue");
  EXPECT_EQ(p.Value("/RATIO"), "");
  EXPECT_EQ(p.Value("/FULLSCREEN"), "");
  EXPECT_EQ(p.Value("/NEW"), "");
  EXPECT_TRUE(p.Has("/FULLSCREEN"));
  EXPECT_TRUE(p.Has("/full")); // a prefix test
  EXPECT_TRUE(p.Has("/SKIN"));
  EXPECT_FALSE(p.Has("/ADD"));
}
