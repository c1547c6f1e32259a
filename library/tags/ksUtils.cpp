/*
 * Holds the decoding, rounding, tag length and stream steps that the tag readers build on.
 * Failures come back as values, such as 0, false or a shortened text, except in OpenTagStream,
 * which lets the open error through. ID3v2StackEnd repeats ID3v2TagLength over adjoining tags, and
 * both it and ReadLE32 depend on complete reads before they use any bytes.
 */
#include "ksUtils.h"

#include "SysUtils.h"

#include <cmath>
#include <cstring>

std::u16string DecodeUTF8(std::string_view bytes) {
  std::u16string result;
  result.reserve(bytes.size());
  const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const auto continues = [&](std::size_t i) { return i < bytes.size() && (byteAt(i) & 0xC0) == 0x80; };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t lead = byteAt(i);
    if (lead < 0x80) {
      result += static_cast<char16_t>(lead);
      ++i;
    } else if ((lead & 0x20) == 0) {
      // C3 A9 gives 3 << 6 | 0x29, which is U+00E9.
      if (!continues(i + 1)) break;
      result += static_cast<char16_t>((lead & 0x1F) << 6 | (byteAt(i + 1) & 0x3F));
      i += 2;
    } else {
      if (!continues(i + 1) || !continues(i + 2)) break;
      // E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC. The final mask drops the bit that a
      // lead byte from F0 up puts above 16 bits.
      result += static_cast<char16_t>(((lead & 0x1F) << 12 | (byteAt(i + 1) & 0x3F) << 6 | (byteAt(i + 2) & 0x3F)) & 0xFFFF);
      i += 3;
    }
  }
  return result;
}

std::string UTF8ToSystem(std::string_view bytes) { return classlib::WideToAnsi(DecodeUTF8(bytes)); }

std::int64_t RoundToEven(double value) {
  if (!std::isfinite(value)) return 0;
  const double r = std::nearbyint(value);  // the default rounding mode: to nearest, ties to even
  // The bound lies just inside the 64-bit range, because converting a double beyond that range is
  // undefined.
  if (r >= 9.2e18 || r <= -9.2e18) return 0;
  return static_cast<std::int64_t>(r);
}

std::int64_t ID3v2TagLength(const std::uint8_t* header, std::int64_t fileSize) {
  // Each size byte weighs 128 times the next: 0, 0, 2, 1 gives 257, and 267 with the header.
  std::int64_t size = std::int64_t(header[6]) * (1 << 21) + std::int64_t(header[7]) * (1 << 14) +
                      std::int64_t(header[8]) * (1 << 7) + header[9] + 10;
  if (header[5] & 0x10) size += 10;
  return size > fileSize ? 0 : size;
}

std::int64_t ID3v2StackEnd(classlib::TStream& source, std::int64_t firstEnd) {
  std::int64_t end = firstEnd;
  for (std::uint8_t header[10]; end > 0 && SeekTo(source, end) && ReadUpTo(source, header, 10) == 10 &&
                                std::memcmp(header, "ID3", 3) == 0;) {
    // The length is checked against the bytes left after end, so end cannot pass the file's size;
    // a zero length must stop the loop, which would otherwise read the same header forever.
    const std::int64_t length = ID3v2TagLength(header, source.Size() - end);
    if (length == 0) break;
    end += length;
  }
  return end;
}

bool HasForeignSignature(const std::uint8_t* bytes, std::size_t count) {
  const auto begins = [&](std::string_view magic, std::size_t at = 0) {
    // The count is tested first, so a short buffer fails to match instead of being read past its
    // end.
    return count >= at + magic.size() && std::memcmp(bytes + at, magic.data(), magic.size()) == 0;
  };
  for (std::string_view magic : {"OggS", "RIFF", "fLaC", "MAC ", "ID3", "ADIF", "MP+", "MPCK", "FORM",
                                 "\x30\x26\xB2\x75", "\x1A\x45\xDF\xA3", "\x0B\x77"}) {
    if (begins(magic)) return true;
  }
  if (begins("ftyp", 4)) return true;
  // Eleven set bits in a row form the sync word.
  return count >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

bool TagFileExists(const std::u16string& fileName) {
  return !fileName.empty() && classlib::FileExists(classlib::WideToAnsi(fileName));
}

std::unique_ptr<classlib::TStream> OpenTagStream(const std::string& fileName) {
  return std::make_unique<classlib::TFileStream>(fileName, classlib::fmOpenRead | classlib::fmShareDenyWrite);
}

bool SeekTo(classlib::TStream& stream, std::int64_t position) {
  return position >= 0 && stream.Seek(position, classlib::TSeekOrigin::soBeginning) == position;
}

bool ReadLE32(classlib::TStream& stream, std::uint32_t& value) {
  std::uint8_t b[4];
  // On a short read the caller's value stays untouched.
  if (ReadUpTo(stream, b, 4) != 4) return false;
  value = GetLE32(b);
  return true;
}
