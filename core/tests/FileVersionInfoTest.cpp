/*
 * Checks how version fields are put into text templates, and which values stand in when a program
 * file has no version to read.
 */
#include "FileVersionInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(FileVersionInfo, TemplatesAreFilledIgnoringCase) {
  TVersionFields release{"Tarvel", "4", "4", "0", "1076", false};
  TVersionFields beta{"Tarvel", "4", "5", "2", "1100", true};
  struct Case {
    const TVersionFields* fields;
    const char* text;
    const char* expected;
  };
  const TVersionFields defaults;
  // The prerelease texts bring their own leading blank, so a release leaves no gap: {MIN}{RI}
  // gives "4" for release but "5 beta 2" for beta. A placeholder may occur twice, as {B}{b} gives
  // "10761076".
  const Case cases[] = {
      {&defaults, "{P} {MAJ}.{MIN}{RI} (build {B})", "? 0.1 (build 1)"},
      {&release, "{P} {MAJ}.{MIN}{RI} (build {B})", "Tarvel 4.4 (build 1076)"},
      {&release, "{maj}.{Min}{r}|{B}{b}", "4.4|10761076"},
      {&beta, "{P} {MAJ}.{MIN}{RI} (Logging Enabled)", "Tarvel 4.5 beta 2 (Logging Enabled)"},
      {&beta, "[{R}][{RI}]", "[ beta][ beta 2]"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatVersion(*c.fields, c.text), c.expected) << c.text;
}

TEST(FileVersionInfo, FileWithoutVersionResourceGivesDefaults) {
  // Nothing creates this file, so the constructor has to cope with a failed read.
  const auto missing = (std::filesystem::temp_directory_path() / "tarvel_no_such_program.exe").string();
  TFileVersionInfo info(missing);
  EXPECT_EQ(info.FullVersion(), "? 0.1 (build 1)");
  EXPECT_EQ(info.ShortVersion(), "0.1");
  EXPECT_EQ(info.Format("{B}"), "1");
}
