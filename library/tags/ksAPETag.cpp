#include "ksAPETag.h"

#include "SysUtils.h"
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

void kxAPETag::Clear() {
  Items.clear();
  Exists = false;
  Version = 0;
  Size = 0;
}

std::string kxAPETag::GetValue(std::string_view key) const {
  const auto item = std::find_if(Items.begin(), Items.end(),
                                 [&](const RField& f) { return classlib::UpperCase(f.Key) == classlib::UpperCase(key); });
  return item == Items.end() ? std::string() : item->Value;
}

bool kxAPETag::LoadFromFile() {
  Clear();
  TAPEFooter footer;
  if (!ReadFooter(footer)) return false;
  if (std::memcmp(footer.ID, "APETAGEX", 8) == 0) {
    Exists = true;
    Version = footer.Version;
    Size = footer.Size;
    ReadItems(footer);
  }
  return true;
}

bool kxAPETag::ReadFooter(TAPEFooter& footer) {
  footer = {};
  try {
    auto stream = OpenTagStream(classlib::WideToAnsi(FileName));
    footer.FileSize = stream->Size();
    if (footer.FileSize > 128) {
      char id3[3] = {};
      if (SeekTo(*stream, footer.FileSize - 128) && ReadUpTo(*stream, id3, 3) == 3 && std::memcmp(id3, "TAG", 3) == 0) {
        footer.DataShift = 128;
      }
    }
    const std::int64_t position = footer.FileSize - footer.DataShift - 32;
    std::uint8_t b[32];
    if (position <= 0 || !SeekTo(*stream, position) || ReadUpTo(*stream, b, 32) != 32) return false;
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

void kxAPETag::ReadItems(const TAPEFooter& footer) {
  try {
    auto stream = OpenTagStream(classlib::WideToAnsi(FileName));
    classlib::TStream& source = *stream;
    const std::int64_t footerStart = footer.FileSize - footer.DataShift - 32;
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
        const auto wanted = static_cast<std::size_t>(std::clamp<std::int64_t>(footerStart - at, 0, kKeyChunk));
        const std::size_t n = ReadUpTo(source, chunk, wanted);
        const auto zero = std::find(chunk, chunk + n, '\0');
        key.append(chunk, zero);
        if (zero != chunk + n) {
          SeekTo(source, at + (zero - chunk) + 1);
          break;
        }
        if (std::int64_t(n) < kKeyChunk) break;
      }
      const std::int64_t start = source.Position();
      std::string buffer(kValueBufferSize, '\0');
      ReadUpTo(source, buffer.data(), std::min<std::size_t>(valueLength, kValueBufferSize));
      Items.push_back({classlib::Trim(key), UTF8ToSystem(classlib::Trim(buffer))});
      if (!SeekTo(source, start + valueLength)) break;
    }
  } catch (const classlib::EStreamError&) {
  }
}
