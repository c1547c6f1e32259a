/*
 * Writes, moves and reads back streams in memory and on disk, including reads past the end and a
 * missing file.
 */
#include "Classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace classlib;

TEST(MemoryStream, ReadWriteSeekAndSize) {
  TMemoryStream m;
  m.WriteString("hello world");
  EXPECT_EQ(m.Size(), 11);
  m.SetPosition(6);
  char buf[16] = {};
  EXPECT_EQ(m.Read(buf, 16), 5u);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(m.Read(buf, 1), 0u);
  // Five before the end of 11 is position 6, so six characters replace "world" and extend the
  // stream to 12.
  m.Seek(-5, TSeekOrigin::soEnd);
  m.WriteString("there!");
  EXPECT_EQ(m.ToString(), "hello there!");
  m.SetPosition(3);
  // Only 9 bytes are left after position 3, and ReadBuffer accepts nothing less than the full
  // count.
  EXPECT_THROW(m.ReadBuffer(buf, 10), EReadError);
}

TEST(FileStream, CreateWriteReopenAndTruncate) {
  const auto path = (std::filesystem::temp_directory_path() / "tarvel_fs_test.bin").string();
  {
    TFileStream f(path, fmCreate);
    f.WriteString("0123456789");
    EXPECT_EQ(f.Size(), 10);
  }
  {
    TFileStream f(path, fmOpenReadWrite | fmShareDenyWrite);
    // The file is cut to four bytes, and the end of the scope closes it before it is loaded again.
    f.SetSize(4);
    EXPECT_EQ(f.Size(), 4);
  }
  TMemoryStream m;
  m.LoadFromFile(path);
  EXPECT_EQ(m.ToString(), "0123");
  std::remove(path.c_str());
  EXPECT_THROW(TFileStream(path, fmOpenRead), EFOpenError);
}
