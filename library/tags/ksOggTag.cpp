#include "ksOggTag.h"

#include "SysUtils.h"
#include "ksTagStream.h"
#include "ksUtils.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kCommentBufferSize = 250;
// Comment names in the order of TVorbisTag::FieldData 1 to 9.
constexpr std::array<std::string_view, 9> kCommentNames = {
    "TITLE", "ARTIST", "ALBUM", "TRACKNUMBER", "DATE", "GENRE", "COMMENT", "PERFORMER", "DESCRIPTION"};
constexpr std::size_t kTitle = 1, kArtist = 2, kPerformer = 8;

// The last page is looked for in 50 windows of 251 bytes from the end of the
// file, each overlapping the next by 10 bytes.
constexpr int kLastPageWindows = 50;
constexpr std::int64_t kWindowStep = 241;
constexpr std::size_t kWindowSize = 251;

bool BeginsWith(const std::uint8_t* bytes, std::string_view text) {
  return std::memcmp(bytes, text.data(), text.size()) == 0;
}

} // namespace

kxOggTag::kxOggTag(std::string fileName) : FileName(std::move(fileName)) { LoadFromFile(); }

kxOggTag::kxOggTag(kxTagStream& source) : FileName(source.FileName()) { LoadFromStream(source); }

void kxOggTag::Clear() {
  FileSize = 0;
  Channels = 0;
  SampleRate = 0;
  BitRate = 0;
  Samples = 0;
  ID3v2Size = 0;
  Title.clear();
  Artist.clear();
}

bool kxOggTag::LoadFromFile() {
  kxTagStream source(FileName);
  return LoadFromStream(source);
}

bool kxOggTag::LoadFromStream(kxTagStream& source) {
  Clear();
  TOggFileInfo info;
  if (!GetInfo(source, info)) return false;
  FileSize = info.FileSize;
  Channels = info.VorbisHeader[11];
  SampleRate = GetLE32(&info.VorbisHeader[12]);
  BitRate = static_cast<std::uint16_t>(RoundToEven(static_cast<std::int32_t>(GetLE32(&info.VorbisHeader[20])) / 1000.0));
  Samples = info.Samples;
  ID3v2Size = info.ID3v2Size;
  Title = info.Tag.FieldData[kTitle];
  Artist = info.Tag.FieldData[kArtist].empty() ? info.Tag.FieldData[kPerformer] : info.Tag.FieldData[kArtist];
  return true;
}

bool kxOggTag::GetInfo(TOggFileInfo& info) {
  kxTagStream source(FileName);
  return GetInfo(source, info);
}

bool kxOggTag::GetInfo(kxTagStream& source, TOggFileInfo& info) {
  if (!source.Opened()) {
    source.RaiseOpenError();
    return false;
  }
  info.FileSize = source.Size();
  info.ID3v2Size = GetID3v2Size(source);

  if (!SeekTo(source, info.ID3v2Size)) return false;
  ReadUpTo(source, info.FPage.data(), info.FPage.size());
  if (!BeginsWith(info.FPage.data(), "OggS")) return false;
  if (!SeekTo(source, info.ID3v2Size + 27 + info.FPage[26])) return false;
  ReadUpTo(source, info.VorbisHeader.data(), info.VorbisHeader.size());
  if (info.VorbisHeader[0] != 1 || !BeginsWith(&info.VorbisHeader[1], "vorbis")) return false;

  info.SPagePos = source.Position();
  ReadUpTo(source, info.SPage.data(), info.SPage.size());
  // The comment packet may run over several pages: gather its segments
  // until a lacing value below 255 ends it.
  std::string packet;
  std::int64_t page = info.SPagePos;
  for (bool done = false; !done && page + 27 <= info.FileSize;) {
    TOggHeader header{};
    if (!SeekTo(source, page) || ReadUpTo(source, header.data(), 27) != 27 || !BeginsWith(header.data(), "OggS")) break;
    const std::size_t segments = header[26];
    if (ReadUpTo(source, header.data() + 27, segments) != segments) break;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < segments && !done; ++i) {
      bytes += header[27 + i];
      done = header[27 + i] < 255;
    }
    const std::size_t had = packet.size();
    packet.resize(had + bytes);
    packet.resize(had + ReadUpTo(source, packet.data() + had, bytes));
    if (packet.size() != had + bytes) break;
    std::int64_t pageBytes = 27 + std::int64_t(segments);
    for (std::size_t i = 0; i < segments; ++i) pageBytes += header[27 + i];
    page += pageBytes;
  }
  info.TagEndPos = page;
  if (packet.size() >= info.Tag.ID.size()) {
    std::memcpy(info.Tag.ID.data(), packet.data(), info.Tag.ID.size());
    if (info.Tag.ID[0] == 3 && BeginsWith(reinterpret_cast<std::uint8_t*>(&info.Tag.ID[1]), "vorbis")) {
      classlib::TMemoryStream comments(packet.substr(info.Tag.ID.size()));
      ReadTag(comments, info);
    }
  }
  info.Samples = GetSamples(source);
  return true;
}

std::int64_t kxOggTag::GetID3v2Size(classlib::TStream& source) {
  std::uint8_t header[10] = {};
  if (!SeekTo(source, 0) || ReadUpTo(source, header, 10) != 10 || !BeginsWith(header, "ID3")) return 0;
  return ID3v2TagLength(header, source.Size());
}

void kxOggTag::ReadTag(classlib::TStream& source, TOggFileInfo& info) {
  // Every item holds at least its 4-byte length, so a count larger than the
  // file holds ends at the end of the file.
  for (std::int64_t i = 0; i <= info.Tag.Fields; ++i) {
    std::string buffer(kCommentBufferSize, '\0');
    std::uint32_t length;
    if (!ReadLE32(source, length)) break;
    const std::int64_t start = source.Position();
    ReadUpTo(source, buffer.data(), std::min<std::size_t>(length, kCommentBufferSize));
    SetTagItem(classlib::Trim(buffer), info);
    if (start + std::int64_t(length) > source.Size() || !SeekTo(source, start + length)) break;
    if (i == 0) {
      std::uint32_t count;
      if (!ReadLE32(source, count)) break;
      info.Tag.Fields = count;
    }
  }
}

void kxOggTag::SetTagItem(const std::string& text, TOggFileInfo& info) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    if (info.Tag.FieldData[0].empty()) info.Tag.FieldData[0] = text;
    return;
  }
  const std::string name = classlib::UpperCase(std::string_view(text).substr(0, equals));
  const auto known = std::find(kCommentNames.begin(), kCommentNames.end(), name);
  if (known == kCommentNames.end()) return;
  info.Tag.FieldData[1 + static_cast<std::size_t>(known - kCommentNames.begin())] =
      UTF8ToSystem(classlib::Trim(std::string_view(text).substr(equals + 1)));
}

std::int64_t kxOggTag::GetSamples(classlib::TStream& source) {
  const std::int64_t length = source.Size();
  for (int i = 1; i <= kLastPageWindows; ++i) {
    const std::int64_t start = std::max<std::int64_t>(0, length - (kWindowStep * i + 10));
    std::uint8_t window[kWindowSize + 10] = {};  // room for the granule behind a late hit
    if (!SeekTo(source, start)) break;
    const std::size_t count = ReadUpTo(source, window, kWindowSize);
    // From the window's last start position back to its first.
    for (std::size_t p = count >= 4 ? std::min<std::size_t>(kWindowStep, count - 4) + 1 : 0; p-- > 0;) {
      if (BeginsWith(window + p, "OggS")) return static_cast<std::int32_t>(GetLE32(window + p + 6));
    }
    if (start == 0) break;
  }
  return 0;
}

std::int64_t kxOggTag::GetDuration() const {
  if (Samples > 0) return SampleRate ? RoundToEven(double(Samples) / SampleRate * 1000) : 0;
  if (BitRate != 0 && Channels != 0) {
    return RoundToEven(double(FileSize - ID3v2Size) / BitRate / Channels / 125 * 2 * 1000);
  }
  return 0;
}

bool kxOggTag::IsValid() const {
  return Channels <= 2 && SampleRate != 0 && static_cast<std::int32_t>(GetDuration()) > 0.1;
}
