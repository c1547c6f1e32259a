// Reads the version resource this test program carries itself
// (tests/VersionFixture.rc).
#include "FileVersionInfo.h"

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
