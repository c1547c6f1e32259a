/*
 * Exercises two stream wrappers over memory streams: TTextStream, which cuts lines, and
 * TCachedStream, which answers small reads from a few blocks. Hits and misses are told apart by
 * CountingStream, whose counter rises only when a read reaches the source. ReadAt seeks, reads and
 * trims the result to the bytes delivered, so short reads show up as shorter strings.
 */
#include "Streams.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace classlib;

namespace {

// A memory stream that counts the reads reaching it.
class CountingStream : public TMemoryStream {
public:
  using TMemoryStream::TMemoryStream;
  std::size_t Read(void* buffer, std::size_t count) override {
    ++reads;
    return TMemoryStream::Read(buffer, count);
  }
  int reads = 0;
};

std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  // 131 is odd, so 256 consecutive bytes take 256 different values; adding i >> 8 shifts each
  // further run by one (byte 0 is 0, byte 256 is 1), so data from a wrong offset is noticed.
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + (i >> 8)) & 0xFF);
  return s;
}

std::string ReadAt(TStream& s, std::int64_t pos, std::size_t count) {
  s.SetPosition(pos);
  std::string out(count, '\0');
  out.resize(s.Read(out.data(), count));
  return out;
}

} // namespace

TEST(TextStream, SplitsLinesAtLineFeedsAndDropsCarriageReturns) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\r\nb", {"a", "b"}},
      {"x\ry\n\nz\n", {"xy", "", "z"}}, // a lone CR ends no line, and is dropped
      {"\r\r\n", {""}},
      {"", {}},
  };
  for (const auto& c : cases) {
    TMemoryStream m(c.bytes);
    TTextStream t(m);
    std::vector<std::string> lines;
    while (!t.Eof()) lines.push_back(t.ReadLine());
    EXPECT_EQ(lines, c.lines) << c.bytes;
    EXPECT_EQ(t.ReadLine(), "");
  }
}

TEST(TextStream, DecoratorPassesWritesAndSeeksThrough) {
  TMemoryStream m;
  TTextStream t(m);
  t.WriteString("one\ntwo");
  EXPECT_EQ(m.ToString(), "one\ntwo");
  // The write left the position at the end; offset 4 is the first byte after "one\n".
  EXPECT_EQ(t.Seek(4, TSeekOrigin::soBeginning), 4);
  EXPECT_EQ(t.ReadLine(), "two");
  EXPECT_TRUE(t.Eof());
}

TEST(CachedStream, ServesHitsFromMemoryAndLoadsBlocksAtTheReadPosition) {
  CountingStream src(Pattern(1000));
  TCachedStream c(src, /*blockSize*/ 16, /*blockCount*/ 2);
  const std::string all = Pattern(1000);

  EXPECT_EQ(ReadAt(c, 0, 4), all.substr(0, 4));
  EXPECT_EQ(src.reads, 1);
  EXPECT_EQ(ReadAt(c, 4, 12), all.substr(4, 12)); // inside block [0,16)
  EXPECT_EQ(src.reads, 1);
  // Bytes 14 to 17 cross the end of [0,16), so nothing is pieced together: a whole block [14,30)
  // is loaded.
  EXPECT_EQ(ReadAt(c, 14, 4), all.substr(14, 4)); // runs past it: new block at 14
  EXPECT_EQ(src.reads, 2);
  // This hit also makes [0,16) the more recently used block, which is why the read at 500 evicts
  // [14,30).
  EXPECT_EQ(ReadAt(c, 2, 1), all.substr(2, 1)); // [0,16) is still there
  EXPECT_EQ(src.reads, 2);
  EXPECT_EQ(ReadAt(c, 500, 8), all.substr(500, 8)); // evicts [14,30), used longest ago
  EXPECT_EQ(src.reads, 3);
  EXPECT_EQ(ReadAt(c, 20, 1), all.substr(20, 1)); // so this loads again
  EXPECT_EQ(src.reads, 4);

  // Larger than a block: straight from the source, blocks untouched.
  EXPECT_EQ(ReadAt(c, 100, 17), all.substr(100, 17));
  EXPECT_EQ(c.Position(), 117);
  EXPECT_EQ(src.reads, 5);
  EXPECT_EQ(ReadAt(c, 21, 1), all.substr(21, 1));
  EXPECT_EQ(src.reads, 5);

  // Short reads only at the end.
  EXPECT_EQ(ReadAt(c, 995, 16), all.substr(995));
  EXPECT_EQ(c.Position(), 1000);
  EXPECT_EQ(ReadAt(c, 1000, 4), "");
}

TEST(CachedStream, RandomReadsMatchTheSource) {
  const std::string all = Pattern(70000);
  TMemoryStream src(all);
  TCachedStream c(src, 4096, 4);
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    // Positions may lie up to 9 bytes past the end and counts reach 4999, more than a 4096-byte
    // block, so cached, direct and empty reads all occur.
    const auto pos = static_cast<std::int64_t>(rng() % 70010);
    const std::size_t count = rng() % 5000;
    const std::string expected = pos < 70000 ? all.substr(static_cast<std::size_t>(pos), count) : "";
    ASSERT_EQ(ReadAt(c, pos, count), expected) << pos << "+" << count;
    if (i == 1000) c.SetCacheSize(3, 1000);
  }
}

TEST(CachedStream, SeeksAreClampedWritesDoNothingAndSizeIsFixed) {
  TMemoryStream src(std::string(100, 'a'));
  TCachedStream c(src, 16, 2);
  EXPECT_EQ(c.Seek(500, TSeekOrigin::soBeginning), 100);
  EXPECT_EQ(c.Seek(-500, TSeekOrigin::soCurrent), 0);
  EXPECT_EQ(c.Seek(-10, TSeekOrigin::soEnd), 90);
  EXPECT_EQ(c.Seek(0, TSeekOrigin::soEnd), 100);
  EXPECT_EQ(c.Write("x", 1), 0u);
  EXPECT_THROW(c.WriteString("x"), EWriteError);

  src.Seek(0, TSeekOrigin::soEnd);
  src.WriteString(std::string(50, 'b'));
  EXPECT_EQ(c.Size(), 100);
  // The source has grown to 150 bytes, but the size taken earlier still ends the read after 5.
  EXPECT_EQ(ReadAt(c, 95, 16), std::string(5, 'a'));
}
