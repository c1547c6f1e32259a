/*
 * Finds an APE tag from the end of the file and collects its items as key and value texts.
 * ReadFooter locates the 32-byte footer, allowing for an ID3v1 tag behind it; LoadFromStream
 * checks the footer's mark and only then lets ReadItems walk the items forward from the start that
 * the footer's Size implies. Each load clears the previous result first.
 */
#include "ksAPETag.h"

#include "SysUtils.h"
#include "ksTagStream.h"
#include "ksUtils.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kValueBufferSize = 250;
constexpr std::int64_t kKeyChunk = 256;

} // namespace

kxAPETag::kxAPETag(const std::u16string& fileName) {
  if (!TagFileExists(fileName)) return;
  FileName = fileName;
  LoadFromFile();
}

kxAPETag::kxAPETag(const std::u16string& fileName, kxTagStream& source) {
  // An open file exists; only a failed open asks again.
  if (!source.Opened() && !TagFileExists(fileName)) return;
  FileName = fileName;
  LoadFromStream(source);
}

void kxAPETag::Clear() {
  Items.clear();
  Exists = false;
  Version = 0;
  Size = 0;
}

// A missing key and an item with an empty value both give an empty string.
std::string kxAPETag::GetValue(std::string_view key) const {
  const auto item = std::find_if(Items.begin(), Items.end(),
                                 [&](const RField& f) { return classlib::UpperCase(f.Key) == classlib::UpperCase(key); });
  return item == Items.end() ? std::string() : item->Value;
}

bool kxAPETag::LoadFromFile() {
  kxTagStream source(classlib::WideToAnsi(FileName));
  return LoadFromStream(source);
}

// True does not mean that a tag was found: 32 bytes without the "APETAGEX" mark also return true,
// with Exists left false.
bool kxAPETag::LoadFromStream(kxTagStream& source) {
  Clear();
  TAPEFooter footer;
  if (!source.Opened() || !ReadFooter(source, footer)) return false;
  if (std::memcmp(footer.ID, "APETAGEX", 8) == 0) {
    Exists = true;
    Version = footer.Version;
    Size = footer.Size;
    ReadItems(source, footer);
  }
  return true;
}

bool kxAPETag::ReadFooter(classlib::TStream& source, TAPEFooter& footer) {
  footer = {};
  try {
    footer.FileSize = source.Size();
    if (footer.FileSize > 128) {
      char id3[3] = {};
      // An ID3v1 tag fills the last 128 bytes and starts with "TAG"; the APE footer then ends
      // where it begins.
      if (SeekTo(source, footer.FileSize - 128) && ReadUpTo(source, id3, 3) == 3 && std::memcmp(id3, "TAG", 3) == 0) {
        footer.DataShift = 128;
      }
    }
    // In a 10,000-byte file with an ID3v1 tag the footer is sought at 10000 - 128 - 32 = 9840. A
    // file too short to hold anything before the footer is refused.
    const std::int64_t position = footer.FileSize - footer.DataShift - 32;
    std::uint8_t b[32];
    if (position <= 0 || !SeekTo(source, position) || ReadUpTo(source, b, 32) != 32) return false;
    std::memcpy(footer.ID, b, 8);
    footer.Version = GetLE32(b + 8);
    footer.Size = GetLE32(b + 12);
    footer.Fields = GetLE32(b + 16);
    footer.Flags = GetLE32(b + 20);
    return true;
  } catch (const classlib::EStreamError&) {
    return false;
  }
}

void kxAPETag::ReadItems(classlib::TStream& source, const TAPEFooter& footer) {
  try {
    const std::int64_t footerStart = footer.FileSize - footer.DataShift - 32;
    // Size counts the footer too, so the items start Size bytes before the footer's end: with the
    // footer at 9840 and Size 232, at 9640.
    if (!SeekTo(source, footerStart + 32 - footer.Size)) return;
    // Every item takes at least its 8-byte head, so a count larger than the
    // file holds ends at the end of the file.
    for (std::uint32_t i = 0; i < footer.Fields; ++i) {
      std::uint8_t head[8];
      if (ReadUpTo(source, head, 8) != 8) break;
      const std::uint32_t valueLength = GetLE32(head);
      // The key runs up to and including a zero byte; it never reaches into
      // the footer.
      std::string key;
      for (;;) {
        char chunk[kKeyChunk];
        const std::int64_t at = source.Position();
        // The clamp gives 0 at or beyond the footer, so the read is empty and the key loop ends.
        const auto wanted = static_cast<std::size_t>(std::clamp<std::int64_t>(footerStart - at, 0, kKeyChunk));
        const std::size_t n = ReadUpTo(source, chunk, wanted);
        const auto zero = std::find(chunk, chunk + n, '\0');
        key.append(chunk, zero);
        if (zero != chunk + n) {
          // The chunk usually reaches into the value, so the position goes back to the byte just
          // after the zero.
          SeekTo(source, at + (zero - chunk) + 1);
          break;
        }
        // A short chunk without a zero means the footer or the end of the file was reached; the
        // key is kept as far as it got.
        if (std::int64_t(n) < kKeyChunk) break;
      }
      const std::int64_t start = source.Position();
      std::string buffer(kValueBufferSize, '\0');
      // At most 250 bytes of a value are kept; the rest is left unread.
      ReadUpTo(source, buffer.data(), std::min<std::size_t>(valueLength, kValueBufferSize));
      Items.push_back({classlib::Trim(key), UTF8ToSystem(classlib::Trim(buffer))});
      // Moves by the full stored length, not by what was read: after a 1000-byte value the next
      // item is at start + 1000.
      if (!SeekTo(source, start + valueLength)) break;
    }
  } catch (const classlib::EStreamError&) {
  }
}
