/*
 * Checks the text passed to and from the Windows file dialog: a filter written with bars becomes a
 * list of NUL-ended strings, and the returned buffer becomes full paths. The number given to
 * SplitFileList is the offset of the first file name.
 */
#include "FileDialogText.h"

#include <gtest/gtest.h>

using namespace classlib;
using namespace std::string_literals;

TEST(FileDialogText, FilterList) {
  EXPECT_EQ(MakeFilterList("Any file|*.*"), "Any file\0*.*\0\0"s);
  EXPECT_EQ(MakeFilterList("Video|*.avi;*.mkv|All|*.*"), "Video\0*.avi;*.mkv\0All\0*.*\0\0"s);
  EXPECT_EQ(MakeFilterList(""), "");
}

TEST(FileDialogText, SplitsSingleAndMultipleSelections) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitFileList("C:\\films\\a.avi\0\0junk"s, 9), V{"C:\\films\\a.avi"});
  // Offset 9 follows a NUL here, so folder and names are joined; above it follows a backslash, so
  // the buffer is one path.
  EXPECT_EQ(SplitFileList("C:\\films\0a.avi\0b c.mp3\0\0junk"s, 9), (V{"C:\\films\\a.avi", "C:\\films\\b c.mp3"}));
  EXPECT_EQ(SplitFileList("C:\\\0a.avi\0b.avi\0\0"s, 4), (V{"C:\\a.avi", "C:\\b.avi"}));
  EXPECT_EQ(SplitFileList("\0\0"s, 0), V{});
  EXPECT_EQ(SplitFileList("", 0), V{});
  EXPECT_EQ(SplitFileList("C:\\x\0y"s, 5), (V{"C:\\x\\y"})) << "the buffer end ends the list";
  // One name where a longer one stood: its leftover end is no second name.
  EXPECT_EQ(SplitFileList("C:\\a.avi\0ger name.avi\0\0"s, 3), V{"C:\\a.avi"});
}
