/*
 * Supplies the tag tests with fixture paths, expected figures, temporary files and byte strings in
 * the layouts of the tag formats. The builders return plain strings that tests join, cut or
 * overwrite before TTempFile writes them out. Integer helpers such as LE32 and BE32 sit beneath
 * the tag builders. The mediainfo table is parsed once, on first use, and shared by later calls.
 */
#include "TagTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace tagtest {

namespace {

std::string FixtureDir() { return testsupport::HostPath(TAG_FIXTURES_DIR); }

// An empty text becomes no value rather than 0, so a missing figure cannot pass for a measured
// one. Text that is no number makes std::stod throw.
std::optional<double> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return std::stod(text);
}

} // namespace

std::string Fixture(const std::string& name) { return FixtureDir() + "/" + name; }

std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(FixtureDir())) {
    const std::string name = entry.path().filename().string();
    // The table of expected figures lies in the same folder but is no media file.
    if (name != "mediainfo.txt") names.push_back(name);
  }
  // Directory iteration has no defined order; sorting gives the tests the same sequence
  // everywhere.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadBytes(const std::string& path) { return testsupport::ReadFile(path); }

// Each byte is widened by itself, which is right for ASCII only; a multi-byte UTF-8 character
// would come out as several wrong units.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TMediaInfoFigures MediaInfo(const std::string& name) {
  // Each line reads name|duration in ms|sample rate|channels|bit rate.
  static const std::map<std::string, TMediaInfoFigures> table = [] {
    std::map<std::string, TMediaInfoFigures> t;
    std::istringstream lines(ReadBytes(Fixture("mediainfo.txt")));
    std::string line;
    while (std::getline(lines, line)) {
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string s; std::getline(fields, s, '|');) f.push_back(s);
      // getline yields no field after a final separator, so "x|1500|44100|2|" gives four. Padding
      // to five keeps f[4] valid and leaves the missing figure empty.
      f.resize(5);
      TMediaInfoFigures m;
      m.DurationMs = Number(f[1]);
      if (auto v = Number(f[2])) m.SampleRate = int(*v);
      if (auto v = Number(f[3])) m.Channels = int(*v);
      m.BitRate = Number(f[4]);
      t[f[0]] = m;
    }
    return t;
  }();
  const auto it = table.find(name);
  // An unknown name fails the test without stopping it, and the caller goes on with empty figures.
  EXPECT_NE(it, table.end()) << "mediainfo figures of " << name;
  return it == table.end() ? TMediaInfoFigures{} : it->second;
}

TTempFile::TTempFile(const std::string& bytes, const std::string& extension) {
  static const testsupport::TTempDir dir("tags");
  // Together with the shared folder the counter gives each object its own path, also when several
  // exist at once or on different threads.
  static std::atomic<int> counter{0};
  path_ = dir / ("file" + std::to_string(counter++) + extension);
  Rewrite(bytes);
}

TTempFile::~TTempFile() { std::remove(path_.c_str()); }

void TTempFile::Rewrite(const std::string& bytes) const { testsupport::WriteFile(path_, bytes); }

void TTempFile::Patch(std::size_t offset, const std::string& bytes) const {
  // Opening for both input and output keeps the present content; output alone would empty the
  // file.
  std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open, seek or write stays failed, so this one check covers the earlier
  // steps too.
  if (!file.flush()) throw std::runtime_error("cannot patch " + path_);
}

std::string LE16(std::uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
std::string LE32(std::uint32_t v) { return LE16(std::uint16_t(v & 0xFFFF)) + LE16(std::uint16_t(v >> 16)); }
std::string BE32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string BE24(std::uint32_t v) { return {char(v >> 16), char(v >> 8), char(v)}; }

// Version 2 frames have a three-letter id, a 24-bit size and no flags, so Flags is ignored there.
// The other versions use a 10-byte frame header.
std::string ID3v2Tag(int version, const std::vector<TID3Frame>& frames, std::size_t padding, std::uint8_t flags) {
  std::string body;
  for (const auto& f : frames) {
    if (version == 2) {
      body += f.ID + BE24(std::uint32_t(f.Data.size())) + f.Data;
    } else {
      // Version 4 stores frame sizes syncsafe.
      const std::uint32_t n = std::uint32_t(f.Data.size());
      // Syncsafe sizes carry seven bits per byte: 300 is stored as 0, 0, 2, 44, since 2 * 128 + 44
      // = 300.
      const std::string size = version == 4 ? std::string{char((n >> 21) & 0x7F), char((n >> 14) & 0x7F),
                                                          char((n >> 7) & 0x7F), char(n & 0x7F)}
                                            : BE32(n);
      body += f.ID + size + char(f.Flags >> 8) + char(f.Flags & 0xFF) + f.Data;
    }
  }
  body.append(padding, '\0');
  const std::uint32_t size = std::uint32_t(body.size());
  std::string header = "ID3";
  header += char(version);
  header += '\0';
  header += char(flags);
  // The tag's own size is syncsafe in every version and leaves out the 10-byte header, but
  // includes the padding.
  header += {char((size >> 21) & 0x7F), char((size >> 14) & 0x7F), char((size >> 7) & 0x7F), char(size & 0x7F)};
  return header + body;
}

std::string APETag(int version, const std::vector<std::pair<std::string, std::string>>& items, bool withHeader,
                   std::uint32_t itemCount) {
  std::string body;
  for (const auto& [key, value] : items) body += LE32(std::uint32_t(value.size())) + LE32(0) + key + '\0' + value;
  // The size covers the items and the 32-byte footer, not the optional header.
  const std::uint32_t size = std::uint32_t(body.size() + 32);
  // The default UINT32_MAX stands for the real number of items; another value lets a test declare
  // a wrong count.
  const std::uint32_t count = itemCount == UINT32_MAX ? std::uint32_t(items.size()) : itemCount;
  const auto block = [&](std::uint32_t flags) {
    return "APETAGEX" + LE32(std::uint32_t(version)) + LE32(size) + LE32(count) + LE32(flags) + std::string(8, '\0');
  };
  return (withHeader ? block(0xA0000000) : std::string()) + body + block(withHeader ? 0x80000000 : 0);
}

std::string ID3v1Tag(const std::string& title, const std::string& artist) {
  std::string tag = "TAG" + title;
  // "TAG" and 30 bytes of title make 33, so the artist starts at its fixed offset. A longer title
  // is cut.
  tag.resize(33, '\0');
  tag += artist;
  tag.resize(128, '\0');
  return tag;
}

std::string MPEGFrame(const std::string& body) {
  std::string frame = "\xFF\xFB\x90\x64" + body;
  // 144 * 128000 / 44100 is 417.96, and a frame without padding drops the fraction. A body over
  // 413 bytes is cut.
  frame.resize(417, '\0');
  return frame;
}

void TBitWriter::Put(std::uint32_t value, int bits) {
  for (int i = bits - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
}

std::string TBitWriter::Bytes() const {
  // Rounds up to whole bytes, with zeros in the unused low bits: after Put(5, 3) the result is the
  // single byte 0xA0.
  std::string bytes((bits_.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < bits_.size(); ++i) {
    if (bits_[i]) bytes[i / 8] = char(bytes[i / 8] | (0x80 >> (i % 8)));
  }
  return bytes;
}

} // namespace tagtest
