/*
 * Lists the members of a ZIP archive by hopping from one local header to the next, then unpacks
 * single members on request. Open records where each member's data begins, and Extract seeks back
 * there and fills that entry's Data. The stream is only borrowed, so it has to stay alive until
 * Clear or the next Open.
 */
#include "PKZIP.h"

#include "ByteOrder.h"

#include <algorithm>
#include <new>

#include "Inflate.h"

using classlib::TSeekOrigin;
using classlib::TStream;

namespace {

constexpr std::size_t kLocalHeaderRest = 26;  // after the signature

using classlib::GetLE16;
using classlib::GetLE32;
using classlib::ReadUpTo;

// Needs all 26 bytes that follow the signature, read as little-endian fields.
TZIPEntry ParseLocalHeader(const std::uint8_t* h) {
  TZIPEntry e;
  e.VersionNeeded = GetLE16(h);
  e.Flags = GetLE16(h + 2);
  e.Method = GetLE16(h + 4);
  e.ModTime = GetLE16(h + 6);
  e.ModDate = GetLE16(h + 8);
  e.CRC32 = GetLE32(h + 10);
  e.CompressedSize = GetLE32(h + 14);
  e.UncompressedSize = GetLE32(h + 18);
  e.FileNameLength = GetLE16(h + 22);
  e.ExtraFieldLength = GetLE16(h + 24);
  return e;
}

} // namespace

void TPKZIP::Clear() {
  stream_ = nullptr;
  entries_.clear();
}

bool TPKZIP::Open(TStream* stream) {
  Clear();
  if (!stream) return false;
  stream_ = stream;
  try {
    const std::int64_t size = stream->Size();
    while (stream->Position() != size) {
      std::uint8_t buf[kLocalHeaderRest];
      if (ReadUpTo(*stream, buf, 4) < 4) return false;
      const std::uint32_t signature = GetLE32(buf);
      // Local headers come before the central directory, so its signature ends the list.
      if (signature == zsCentralHeader || signature == zsEndOfCentralDir) return true;
      if (signature != zsLocalHeader) continue;  // scan on, four bytes at a time

      // A header or name cut short ends the list with success; the unfinished entry is dropped,
      // since it is added only as the last step.
      if (ReadUpTo(*stream, buf, kLocalHeaderRest) < kLocalHeaderRest) return true;
      TZIPEntry entry = ParseLocalHeader(buf);
      entry.FileName.resize(entry.FileNameLength);
      if (ReadUpTo(*stream, entry.FileName.data(), entry.FileNameLength) < entry.FileNameLength) return true;
      stream->Seek(entry.ExtraFieldLength, TSeekOrigin::soCurrent);
      // For a header at 0 with a 5-byte name and no extra field this is 4 + 26 + 5 = 35.
      entry.DataOffset = stream->Position();
      // Sizes are unsigned: the walk only ever moves forward.
      stream->Seek(entry.CompressedSize, TSeekOrigin::soCurrent);
      entries_.push_back(std::move(entry));
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TPKZIP::Extract(std::size_t index) {
  if (!stream_ || index >= entries_.size()) return;
  TZIPEntry& entry = entries_[index];
  // Cleared first, so a refused member reads as empty and not as an earlier result.
  entry.Data.clear();
  try {
    // Counts the packed bytes the stream can really hold, whatever the header states. With 1000
    // present, a stated size above 1032000 is refused before memory is taken.
    const std::int64_t afterOffset = std::max<std::int64_t>(0, stream_->Size() - entry.DataOffset);
    const auto present = static_cast<std::size_t>(
        std::min<std::int64_t>(afterOffset, entry.CompressedSize));
    if (entry.UncompressedSize > kAlwaysAllowedSize &&
        entry.UncompressedSize > kMaxExpansion * present)
      return;
    if (entry.UncompressedSize > kMaxMemberSize) return;

    // Filled ahead, so a short read or an unknown method leaves "?" in the rest.
    entry.Data.assign(entry.UncompressedSize, '?');
    stream_->SetPosition(entry.DataOffset);
    if (entry.Method == zmStored) {
      ReadUpTo(*stream_, entry.Data.data(), entry.Data.size());
    } else if (entry.Method == zmDeflated) {
      std::string packed(present, '\0');
      const std::size_t got = ReadUpTo(*stream_, packed.data(), packed.size());
      TInflater().InflateOverFill(packed.data(), entry.Data.data(), got, entry.Data.size(), '?');
    }
  } catch (const std::bad_alloc&) {
    // Caught ahead of its base std::exception, so running out of memory leaves the member empty
    // and not full of "?".
    entry.Data.clear();
  } catch (const std::exception&) {
    // A failing archive stream leaves what was read so far.
  }
}
