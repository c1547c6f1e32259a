/*
 * Walks the frames of an ID3v2 tag and turns the title and artist frames into system text.
 * LoadFromStream runs Load, which reads the ten-byte header, sizes the tag and lets ReadFrames
 * collect raw frame bytes in a TID3v2Tag record; only then does DecodeFrameText convert slots 0
 * and 1. Old and new layouts share one walk and differ in header size, id table and size coding.
 * The tag length must be known first, since it bounds the walk and leads to DataStart.
 */
#include "ksID3v2Tag.h"

#include "SysUtils.h"
#include "ksFile.h"
#include "ksTagStream.h"
#include "ksUtils.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kFrameBufferSize = 500;

// Known frame ids by slot: ID3v2.3/2.4 and ID3v2.2.
constexpr std::array<std::string_view, 16> kFrameIDsNew = {
    "TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM", "TCOM",
    "TENC", "TCOP", "TLAN", "WXXX", "TDRC", "TOPE", "TIT1", "TOAL"};
constexpr std::array<std::string_view, 16> kFrameIDsOld = {
    "TT2", "TP1", "TAL", "TRK", "TYE", "TCO", "COM", "TCM",
    "TEN", "TCR", "TLA", "WXX", "TOR", "TOA", "TT1", "TOT"};

// Seven bits count in each byte, so 00 00 02 01 is 2 * 128 + 1 = 257.
std::uint32_t SyncsafeSize(const std::uint8_t* b) {
  return std::uint32_t(b[0] & 0x7F) << 21 | std::uint32_t(b[1] & 0x7F) << 14 | std::uint32_t(b[2] & 0x7F) << 7 |
         (b[3] & 0x7F);
}

// UTF-16 units from the bytes; a leading byte-order mark picks the order and
// is dropped, otherwise the given order holds. A unit of 0 ends the text.
std::u16string UTF16Units(std::string_view bytes, bool bigEndian) {
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<std::uint8_t>(bytes[0]), b1 = static_cast<std::uint8_t>(bytes[1]);
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
      bigEndian = b0 == 0xFE;
      bytes.remove_prefix(2);
    }
  }
  std::u16string units;
  // Stopping one byte short of the end drops an odd last byte instead of reading past the view.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<std::uint8_t>(bytes[i]), second = static_cast<std::uint8_t>(bytes[i + 1]);
    const char16_t unit = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    if (unit == 0) break;
    units += unit;
  }
  return units;
}

} // namespace

kxID3v2Tag::kxID3v2Tag(std::string fileName) : FileName(std::move(fileName)) { LoadFromFile(); }

kxID3v2Tag::kxID3v2Tag(kxTagStream& source) : FileName(source.FileName()) { LoadFromStream(source); }

void kxID3v2Tag::Clear() {
  Title.clear();
  Artist.clear();
}

std::uint32_t kxID3v2Tag::SwapInt32(std::uint32_t bigEndian) {
  std::uint8_t b[4];
  std::memcpy(b, &bigEndian, 4);
  return GetBE32(b);
}

bool kxID3v2Tag::ReadHeader(kxFile& file, TID3v2Tag& tag) {
  std::uint8_t header[10] = {};
  if (!file.Seek(0) || !file.Read(header, 10) || file.LastCount != 10) return false;
  std::memcpy(tag.ID.data(), header, 3);
  tag.Version = header[3];
  tag.Revision = header[4];
  tag.Flags = header[5];
  std::memcpy(tag.Size.data(), header + 6, 4);
  tag.FileSize = file.Size();
  return true;
}

// Rebuilds a raw header for ID3v2TagLength with only the flags and size bytes filled in; the other
// bytes stay zero.
std::int64_t kxID3v2Tag::GetTagSize(const TID3v2Tag& tag) {
  std::uint8_t header[10] = {};
  header[5] = tag.Flags;
  std::memcpy(header + 6, tag.Size.data(), 4);
  return ID3v2TagLength(header, tag.FileSize);
}

bool kxID3v2Tag::LoadFromFile() {
  Clear();
  if (FileName.empty() || !classlib::FileExists(FileName)) return false;
  kxTagStream source(FileName);
  return LoadFromStream(source);
}

bool kxID3v2Tag::LoadFromStream(kxTagStream& source) {
  Clear();
  kxFile file(source);
  const bool loaded = Load(file);
  DataStart = Size > 0 ? ID3v2StackEnd(source, Size) : 0;
  return loaded;
}

bool kxID3v2Tag::Load(kxFile& file) {
  TID3v2Tag tag;
  if (!ReadHeader(file, tag)) return false;
  // True here means only that ten bytes could be read; a file without a tag also gets it, with
  // both texts empty.
  if (std::string_view(tag.ID.data(), 3) != "ID3") return true;
  Size = GetTagSize(tag);
  if (Size > 0) {
    // Other versions keep their length, so the audio can still be found, but yield no texts.
    if (tag.Version == 2) ReadFramesOld(file, tag);
    else if (tag.Version == 3 || tag.Version == 4) ReadFramesNew(file, tag);
  }
  Title = DecodeFrameText(tag.Frames[0]);
  Artist = DecodeFrameText(tag.Frames[1]);
  return true;
}

void kxID3v2Tag::ReadFramesNew(kxFile& file, TID3v2Tag& tag) { ReadFrames(file, tag, false); }
void kxID3v2Tag::ReadFramesOld(kxFile& file, TID3v2Tag& tag) { ReadFrames(file, tag, true); }

void kxID3v2Tag::ReadFrames(kxFile& file, TID3v2Tag& tag, bool oldLayout) {
  if (!file.Seek(10)) return;
  const std::size_t headerSize = oldLayout ? 6 : 10;
  const std::size_t idSize = oldLayout ? 3 : 4;
  // Every pass moves on by at least a frame header, and the tag lies within
  // the file, so the walk ends.
  while (file.Position() < GetTagSize(tag) && !file.Eof()) {
    // A fresh zeroed buffer for each pass puts zeros behind a short text, and UTF-16 and UTF-8
    // decoding stop there.
    std::string data(kFrameBufferSize, '\0');
    std::uint8_t header[10] = {};
    if (!file.Read(header, static_cast<std::int64_t>(headerSize))) break;
    if (header[0] < 'A' || header[0] > 'Z') break;  // padding reached
    // Version 4 stores frame sizes syncsafe (7 bits a byte), as the tag size.
    const std::uint32_t size = oldLayout ? GetBE24(header + 3)
                               : tag.Version == 4 ? SyncsafeSize(header + 4)
                                                  : GetBE32(header + 4);
    const std::int64_t dataStart = file.Position();
    // A longer frame is cut to the buffer, while the seek below uses its full size: of 1200 bytes
    // 500 are kept and the walk goes on at dataStart + 1200.
    file.Read(data.data(), std::min<std::int64_t>(size, kFrameBufferSize));
    const bool compressed = !oldLayout && (header[9] & 0x80) != 0;
    if (!compressed) SetFrameValue(std::string_view(reinterpret_cast<char*>(header), idSize), data, tag);
    if (!file.Seek(dataStart + size)) break;
  }
}

// A repeated frame overwrites the earlier one. The first byte names the text encoding, and frames
// where it is above 3 are dropped.
void kxID3v2Tag::SetFrameValue(std::string_view frameID, const std::string& text, TID3v2Tag& tag) {
  const auto& ids = tag.Version == 2 ? kFrameIDsOld : kFrameIDsNew;
  const auto slot = std::find(ids.begin(), ids.end(), frameID);
  if (slot == ids.end() || text.empty() || static_cast<std::uint8_t>(text[0]) > 3) return;
  tag.Frames[static_cast<std::size_t>(slot - ids.begin())] = text;
}

std::string kxID3v2Tag::DecodeFrameText(std::string_view text) {
  if (text.empty()) return {};
  switch (text[0]) {
  case 1:  // UTF-16 with a byte-order mark
  case 2:  // UTF-16BE
    // Without a byte-order mark, encoding 1 is read as little-endian and encoding 2 as big-endian.
    return classlib::Trim(classlib::WideToAnsi(UTF16Units(text.substr(1), text[0] == 2)));
  case 3: {  // UTF-8
    std::string_view bytes = text.substr(1);
    bytes = bytes.substr(0, bytes.find('\0'));
    return classlib::Trim(UTF8ToSystem(bytes));
  }
  default: return classlib::Trim(text);
  }
}
