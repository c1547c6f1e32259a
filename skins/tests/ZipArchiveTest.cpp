/*
 * Checks the ZIP reader and the two packs that hand out members by name, one over an archive and
 * one over a folder. Archives come either from fixture files or from strings put together byte by
 * byte here, which lets a test state sizes that disagree with the data. Bytes go through a memory
 * or file stream into TPKZIP or a pack, and what comes out is compared with the source tree or
 * with a rule. The rule for damaged input is that a member has its stated size or is empty.
 */
#include "PKZIP.h"
#include "StreamPack.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SysUtils.h"
#include "TestSupport.h"

using classlib::TFileStream;
using classlib::TMemoryStream;
using classlib::TStream;

namespace {

// HostPath turns the joined fixture path into the form the file classes here are given.
std::string Fixture(const std::string& name) {
  return testsupport::HostPath(std::string(TARVEL_ZIP_FIXTURES) + "/" + name);
}

// Rewinds first, so the result is the whole stream wherever it stood; a caller that cares about
// the initial position must check it before this call. An empty stream is not read at all.
std::string Content(TStream& s) {
  std::string bytes(static_cast<std::size_t>(s.Size()), '\0');
  s.SetPosition(0);
  if (!bytes.empty()) s.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// The casts keep the low eight bits of each part, so wider values are cut to 16 bits: 0x12345
// gives the bytes 45 23. StoredDeflate relies on this when it passes ~len.
std::string Le16(std::uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Le32(std::uint32_t v) { return Le16(v) + Le16(v >> 16); }

struct TMember {
  std::string name;
  std::string data;  // as stored in the archive
  std::uint16_t method = TPKZIP::zmStored;
  // The fields are 64-bit so that -1 stays distinct from a stated 0xFFFFFFFF.
  std::int64_t uncompressedSize = -1;  // -1: the size of data
  std::int64_t compressedSize = -1;    // -1: the size of data
};

// The fixed part is 30 bytes, with the compressed size at offset 18 and the uncompressed size at
// 22; the name follows, then the data. The checksum is written as zero, so the cases below pass
// only while the reader does not reject a member for it.
std::string LocalHeader(const TMember& m) {
  const auto size = static_cast<std::uint32_t>(m.data.size());
  return Le32(TPKZIP::zsLocalHeader) + Le16(20) + Le16(0) + Le16(m.method) + Le16(0) + Le16(0) + Le32(0) +
         Le32(m.compressedSize < 0 ? size : static_cast<std::uint32_t>(m.compressedSize)) +
         Le32(m.uncompressedSize < 0 ? size : static_cast<std::uint32_t>(m.uncompressedSize)) +
         Le16(static_cast<std::uint32_t>(m.name.size())) + Le16(0) + m.name;
}

// No central directory is written before this 22-byte record, so members can be found only through
// their local headers.
const std::string kEndOfCentralDir = Le32(TPKZIP::zsEndOfCentralDir) + std::string(18, '\0');

std::string Archive(const std::vector<TMember>& members) {
  std::string zip;
  for (const auto& m : members) zip += LocalHeader(m) + m.data;
  return zip + kEndOfCentralDir;
}

// A raw Deflate stream of one final stored block.
std::string StoredDeflate(const std::string& data) {
  // A stored block costs five bytes: one whose lowest bit marks the final block, then the length
  // and its complement. The length has 16 bits, so data must stay within 65535 bytes. The 25 bytes
  // of hello below become 30.
  const auto len = static_cast<std::uint32_t>(data.size());
  return '\x01' + Le16(len) + Le16(~len) + data;
}

std::string MemberOf(const std::string& archive, const std::string& name) {
  TMemoryStream stream(archive);
  TZIPStrPack pack(stream);
  auto member = pack.GetStream(name);
  // Keeps a null stream apart from an empty member, which would otherwise both compare as an empty
  // string.
  if (!member) return "<nil>";
  EXPECT_EQ(member->Position(), 0);
  return Content(*member);
}

std::vector<std::string> TreeFiles() {
  std::vector<std::string> names = {"interface.xml", "empty.txt", "images/logo.bin", "images/Big.txt",
                                    "sub/deeper/note.txt"};
  for (int i = 1; i <= 300; ++i) names.push_back(classlib::Format("many/m%03d.txt", i));
  return names;
}

} // namespace

TEST(ZipArchive, ReadsArchivesMadeByZipByteForByte) {
  const auto files = TreeFiles();
  for (const char* archive : {"level0.zip", "level1.zip", "level6.zip", "level9.zip"}) {
    SCOPED_TRACE(archive);
    TFileStream file(Fixture(archive), classlib::fmOpenRead | classlib::fmShareDenyNone);
    TPKZIP zip;
    EXPECT_TRUE(zip.Open(&file));
    // The folders have entries of their own: images, sub, sub/deeper, many and emptydir. With 305
    // files that makes 310.
    EXPECT_EQ(zip.Entries().size(), files.size() + 5);  // and five folders

    // Open has already read through this stream, so it is rewound before the pack reads it.
    file.SetPosition(0);
    TZIPStrPack pack(file);
    for (const auto& name : files) {
      auto member = pack.GetStream(name);
      ASSERT_TRUE(member) << name;
      ASSERT_EQ(Content(*member), testsupport::ReadFile(Fixture("tree/" + name))) << name;
    }
    EXPECT_EQ(Content(*pack.GetStream("INTERFACE.XML")), testsupport::ReadFile(Fixture("tree/interface.xml")));
    EXPECT_EQ(pack.GetStream("emptydir/")->Size(), 0);
    // A ZIP pack answers an unknown name with an empty stream, not null; the truncation test
    // dereferences the result on the strength of this.
    auto missing = pack.GetStream("nothing.txt");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->Size(), 0);
  }
}

TEST(ZipArchive, HandMadeArchives) {
  struct TCase {
    const char* what;
    std::string archive;
    std::string name;
    std::string expected;
  };
  const std::string hello = "hello, hello, hello world";
  const TCase cases[] = {
      {"an empty archive", kEndOfCentralDir, "a.txt", ""},
      {"a stored member of 0 bytes", Archive({{"a.txt", ""}}), "a.txt", ""},
      {"an unsupported method", Archive({{"a.txt", "12345", 12}}), "a.txt", "?????"},
      {"Deflate", Archive({{"a.txt", StoredDeflate(hello), TPKZIP::zmDeflated, 25}}), "a.txt", hello},
      {"names without regard to case", Archive({{"Dir/Name.TXT", "x"}}), "dir/name.txt", "x"},
      {"the last of two members of one name", Archive({{"dup.txt", "first, longer"}, {"DUP.txt", "last"}}),
       "dup.txt", "last"},
      // Damaged or hostile.
      {"data that decodes to more than the stated size",
       Archive({{"a.txt", StoredDeflate(hello), TPKZIP::zmDeflated, 10}}), "a.txt", std::string(10, '?')},
      {"a stated size far beyond the archive",
       Archive({{"a.txt", StoredDeflate(hello), TPKZIP::zmDeflated, 0xFFFFFFFF}}), "a.txt", ""},
      {"a stated size beyond what its data can give",
       Archive({{"a.txt", "abc", TPKZIP::zmStored, 2000000}}), "a.txt", ""},
      {"a compressed size beyond the archive",
       Archive({{"a.txt", StoredDeflate(hello), TPKZIP::zmDeflated, 25, 0x40000000}}), "a.txt", hello},
      {"a compressed size that would step back onto its own header",
       Archive({{"a.txt", "hello", TPKZIP::zmStored, 5, 0x100000000 - 35}}), "a.txt", "hello"},
      {"a stored member cut short", Archive({{"a.txt", "hello"}}).substr(0, 38), "a.txt", "hel??"},
  };
  for (const auto& c : cases) EXPECT_EQ(MemberOf(c.archive, c.name), c.expected) << c.what;

  // The same name is used for storing and for asking, so an exact match exists in the archive and
  // must still yield nothing.
  for (const char* name : {"../evil.txt", "..\\evil.txt", "sub/../../evil.txt", "sub/.. /evil.txt",
                           "C:/evil.txt", "c:evil.txt", "/evil.txt", "\\\\server\\evil.txt"}) {
    EXPECT_EQ(MemberOf(Archive({{name, "evil"}}), name), "") << name;
  }
}

TEST(ZipArchive, OpenReportsShortSignatures) {
  TPKZIP zip;
  EXPECT_FALSE(zip.Open(nullptr));
  TMemoryStream threeBytes(std::string("PK\x03", 3));
  EXPECT_FALSE(zip.Open(&threeBytes));
  EXPECT_TRUE(zip.Entries().empty());

  // Unknown bytes are stepped over four at a time up to a known signature.
  TMemoryStream junkFirst("JUNK" + Archive({{"a.txt", "x"}}));
  EXPECT_TRUE(zip.Open(&junkFirst));
  ASSERT_EQ(zip.Entries().size(), 1u);
  EXPECT_EQ(zip.Entries()[0].FileName, "a.txt");
  // The offset counts from the start of the stream: 4 junk bytes, the 30-byte header and 5 bytes
  // of name.
  EXPECT_EQ(zip.Entries()[0].DataOffset, 4 + 30 + 5);
}

TEST(ZipArchive, TruncatedArchivesKeepTheirCompleteMembers) {
  const std::string whole = testsupport::ReadFile(Fixture("small.zip"));
  ASSERT_FALSE(whole.empty());
  TMemoryStream wholeStream(whole);
  TPKZIP full;
  ASSERT_TRUE(full.Open(&wholeStream));
  ASSERT_EQ(full.Entries().size(), 5u);
  std::vector<std::string> contents;
  for (std::size_t i = 0; i < full.Entries().size(); ++i) {
    // Data is filled by Extract, so it has to run before the contents are copied.
    full.Extract(i);
    contents.push_back(full.Entries()[i].Data);
  }

  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    TMemoryStream stream(whole.substr(0, cut));
    TZIPStrPack pack(stream);
    for (std::size_t i = 0; i < full.Entries().size(); ++i) {
      const TZIPEntry& e = full.Entries()[i];
      const std::string got = Content(*pack.GetStream(e.FileName));
      // A member counts as complete once its last data byte is inside the cut, even if all that
      // follows it is gone. Data at 35 with 5 bytes needs a cut of at least 40.
      if (e.DataOffset + e.CompressedSize <= static_cast<std::int64_t>(cut)) {
        ASSERT_EQ(got, contents[i]) << e.FileName << " cut at " << cut;
      } else {
        ASSERT_TRUE(got.empty() || got.size() == e.UncompressedSize) << e.FileName << " cut at " << cut;
      }
    }
  }
}

// A member stating 200 MiB from 250 000 bytes of data stays within the
// expansion bound, but not within the absolute one: it is not extracted.
// Stating its true size, it is.
TEST(ZipArchive, MembersAboveTheAbsoluteBoundExtractAsEmpty) {
  std::string bytes = testsupport::ReadFile(Fixture("large.zip"));
  ASSERT_GT(bytes.size(), 250000u);
  const std::uint32_t stated = 200u << 20;
  // These two checks place the stated size between the bounds, so an empty result can be put down
  // to the absolute one.
  ASSERT_GT(stated, TPKZIP::kMaxMemberSize);
  ASSERT_LT(stated, TPKZIP::kMaxExpansion * 250000);
  for (const std::uint32_t size : {250000u, stated}) {
    SCOPED_TRACE(size);
    // Four bytes replace four, so offsets stay put and the second pass simply overwrites the
    // first.
    bytes.replace(22, 4, Le32(size));  // the local header's uncompressed size
    TMemoryStream stream(bytes);
    TPKZIP zip;
    ASSERT_TRUE(zip.Open(&stream));
    ASSERT_EQ(zip.Entries().size(), 1u);
    zip.Extract(0);
    EXPECT_EQ(zip.Entries()[0].Data.size(), size == stated ? 0u : 250000u);
  }
}

TEST(ZipArchive, MutatedArchivesGiveMembersOfTheirStatedSizeOrNone) {
  const std::string whole = testsupport::ReadFile(Fixture("small.zip"));
  ASSERT_FALSE(whole.empty());
  // The fixed seed repeats the same mutations on each run, so a reported round number can be
  // reproduced.
  std::mt19937 rng(5);
  for (int round = 0; round < 1500; ++round) {
    std::string bytes = whole;
    const int changes = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < changes; ++i) {
      const std::size_t at = rng() % bytes.size();
      // Extreme values where sizes and lengths live, any byte elsewhere.
      bytes[at] = static_cast<char>(round % 2 ? 0xFF : rng());
    }
    TMemoryStream stream(bytes);
    TPKZIP zip;
    // The result is ignored because a changed signature may make Open fail; the rule is checked on
    // whatever entries it leaves.
    zip.Open(&stream);
    for (std::size_t i = 0; i < zip.Entries().size(); ++i) {
      zip.Extract(i);
      const TZIPEntry& e = zip.Entries()[i];
      ASSERT_TRUE(e.Data.empty() || e.Data.size() == e.UncompressedSize) << "round " << round;
    }
  }
}

TEST(DirStreamPack, OpensFilesOfItsFolderOnly) {
  const std::string folder = Fixture("tree");
  TDirStrPack pack(folder);
  auto xml = pack.GetStream("interface.xml");
  ASSERT_TRUE(xml);
  EXPECT_EQ(xml->Position(), 0);
  EXPECT_EQ(Content(*xml), testsupport::ReadFile(folder + "/interface.xml"));
  auto deep = pack.GetStream("sub/deeper/note.txt");
  ASSERT_TRUE(deep);
  EXPECT_EQ(Content(*deep), "deep down\n");
  EXPECT_TRUE(TDirStrPack(folder + classlib::PathDelim).GetStream("empty.txt"));

  // Unlike the ZIP pack, a folder pack returns null for a name it cannot open, while an existing
  // empty file still gives a stream.
  EXPECT_FALSE(pack.GetStream("missing.txt"));
  EXPECT_FALSE(pack.GetStream("sub"));  // a folder
  // These files exist, but outside the pack's folder.
  for (const std::string& name : {std::string("../small.zip"), std::string("sub/../../small.zip"),
                                  std::string("..\\small.zip"), Fixture("small.zip")}) {
    EXPECT_FALSE(pack.GetStream(name)) << name;
  }
  EXPECT_FALSE(TStreamPack().GetStream("interface.xml"));
}
