// Reads version resources of real program files: the one this test
// program carries itself (tests/VersionFixture.rc) and the player's own.
#include "FileVersionInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {
std::string OwnFileName() {
  char name[MAX_PATH];
  GetModuleFileNameA(nullptr, name, MAX_PATH);
  return name;
}
} // namespace

TEST(FileVersionResource, ProductVersionNameAndPrereleaseFlag) {
  TFileVersionInfo info(OwnFileName());
  EXPECT_EQ(info.FullVersion(), "Fixture Player 7.8 beta 9 (build 10)");
  EXPECT_EQ(info.ShortVersion(), "7.8 Beta 9 (build 10)");
  EXPECT_EQ(info.Format("{R}"), " beta");
  // The file version differs and is not used.
  EXPECT_EQ(info.Fields.Major, "7");
}

TEST(FileVersionResource, PlayerProgramFile) {
  TFileVersionInfo info(testsupport::BinaryDir() + "\\bin\\KZ.exe");
  EXPECT_EQ(info.FullVersion(), "Tarvel 4.4 (build 1076)");
  EXPECT_EQ(info.Format("{MAJ}.{MIN}|{B}|{RI}{R}"), "4.4|1076|");
  EXPECT_EQ(info.ShortVersion(), "4.4");
}
