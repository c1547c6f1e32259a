// The version resource of the player's own program file.
#include "FileVersionInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(FileVersionResource, PlayerProgramFile) {
  TFileVersionInfo info(testsupport::BinaryDir() + "\\bin\\KZ.exe");
  EXPECT_EQ(info.FullVersion(), "Tarvel 4.4 (build 1076)");
  EXPECT_EQ(info.Format("{MAJ}.{MIN}|{B}|{RI}{R}"), "4.4|1076|");
  EXPECT_EQ(info.ShortVersion(), "4.4");
}
