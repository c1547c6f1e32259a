// Minimal read-only ZIP reader: walks the local file headers (never the
// central directory), extracts stored and Deflate members, checks no CRC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"

// One member: the local header fields from "version needed" to "extra field
// length" in header order, then what the reader adds.
struct TZIPEntry {
  std::uint16_t VersionNeeded = 0;
  std::uint16_t Flags = 0;
  std::uint16_t Method = 0;
  std::uint16_t ModTime = 0;
  std::uint16_t ModDate = 0;
  std::uint32_t CRC32 = 0;
  std::uint32_t CompressedSize = 0;
  std::uint32_t UncompressedSize = 0;
  std::uint16_t FileNameLength = 0;
  std::uint16_t ExtraFieldLength = 0;

  std::string FileName;       // bytes as stored, normally "/" between folders
  std::int64_t DataOffset = 0;  // position of the member data in the archive
  std::string Data;           // the extracted content, empty before Extract
};

class TPKZIP {
public:
  enum : std::uint16_t { zmStored = 0, zmDeflated = 8 };
  enum : std::uint32_t {
    zsLocalHeader = 0x04034B50,
    zsCentralHeader = 0x02014B50,
    zsEndOfCentralDir = 0x06054B50,
  };
  // No method yields more than this many bytes per byte of member data
  // (Deflate: a 258-byte match in two bits). A member that states more, beyond
  // kAlwaysAllowedSize, cannot be genuine and extracts as empty rather than
  // as that many "?": a small archive of such members would otherwise make
  // the reader fill and keep memory far beyond its own size.
  static constexpr std::uint64_t kMaxExpansion = 1032;
  static constexpr std::uint64_t kAlwaysAllowedSize = 64 * 1024;
  // No member of a skin is larger (a picture of 8192 x 4096 at 32 bits); one
  // that states more extracts as empty, however much data it has.
  static constexpr std::uint64_t kMaxMemberSize = 128 * 1024 * 1024;

  // Forgets any earlier archive, keeps the stream (not owned) and lists its
  // members from the stream's current position. False for a nil stream or
  // when a signature read comes back short; members read before stay listed.
  bool Open(classlib::TStream* stream);
  // Fills the data of member index: its content, "?" (0x3F) where the archive
  // holds nothing to decode (unsupported method, truncated data).
  void Extract(std::size_t index);
  void Clear();

  const std::vector<TZIPEntry>& Entries() const { return entries_; }

private:
  classlib::TStream* stream_ = nullptr;
  std::vector<TZIPEntry> entries_;
};
