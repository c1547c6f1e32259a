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

// The part of one packet that a page holds.
struct TPacketPage {
  std::int64_t Data = 0;   // file position of the packet's bytes on the page
  std::int64_t Bytes = 0;  // the packet's bytes on the page
  std::int64_t Next = 0;   // file position of the next page
  bool Last = false;       // the packet ends on this page
};

// The packet that begins at the data of the page at the position; false
// when no whole page header is there.
bool ReadPacketPage(classlib::TStream& source, std::int64_t page, std::int64_t fileSize, TPacketPage& out) {
  TOggHeader header{};
  if (page + 27 > fileSize || !SeekTo(source, page) || ReadUpTo(source, header.data(), 27) != 27 ||
      !BeginsWith(header.data(), "OggS"))
    return false;
  const std::size_t segments = header[26];
  if (ReadUpTo(source, header.data() + 27, segments) != segments) return false;
  out = {page + 27 + std::int64_t(segments), 0, 0, false};
  std::int64_t pageBytes = 0;
  for (std::size_t i = 0; i < segments; ++i) {
    pageBytes += header[27 + i];
    if (!out.Last) {
      out.Bytes += header[27 + i];
      out.Last = header[27 + i] < 255;
    }
  }
  out.Next = out.Data + pageBytes;
  return true;
}

// One packet that may run over several pages, read in place: the walk over
// its pages reads only their headers, so a packet of any size costs no
// more memory than a page header. The packet ends with a lacing value
// below 255, or where the pages or the file end.
class TOggPacketStream final : public classlib::TStream {
public:
  TOggPacketStream(classlib::TStream& source, std::int64_t firstPage, std::int64_t fileSize)
      : source_(source), firstPage_(firstPage), fileSize_(fileSize) {
    TPacketPage page;
    endPosition_ = firstPage;
    for (std::int64_t at = firstPage; ReadPacketPage(source, at, fileSize, page); at = page.Next) {
      const std::int64_t held = std::max<std::int64_t>(0, std::min(page.Bytes, fileSize - page.Data));
      size_ += held;
      endPosition_ = page.Next;
      if (page.Last || held < page.Bytes) break;
    }
    Rewind();
  }

  // The file position after the packet's last page.
  std::int64_t EndPosition() const { return endPosition_; }

  std::size_t Read(void* buffer, std::size_t count) override {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count && position_ < size_) {
      if (position_ < pageStart_) Rewind();
      while (position_ >= pageStart_ + page_.Bytes) {
        pageStart_ += page_.Bytes;
        if (!ReadPacketPage(source_, page_.Next, fileSize_, page_)) return done;
      }
      const std::int64_t at = position_ - pageStart_;
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::int64_t>(std::int64_t(count - done), page_.Bytes - at));
      if (!SeekTo(source_, page_.Data + at)) return done;
      const std::size_t got = ReadUpTo(source_, out + done, want);
      done += got;
      position_ += std::int64_t(got);
      if (got < want) break;
    }
    return done;
  }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, classlib::TSeekOrigin origin) override {
    const std::int64_t base = origin == classlib::TSeekOrigin::soBeginning ? 0
                              : origin == classlib::TSeekOrigin::soCurrent ? position_
                                                                           : size_;
    position_ = std::clamp<std::int64_t>(base + offset, 0, size_);
    return position_;
  }
  std::int64_t Size() override { return size_; }

private:
  void Rewind() {
    pageStart_ = 0;
    if (!ReadPacketPage(source_, firstPage_, fileSize_, page_)) page_ = {firstPage_, 0, fileSize_, true};
  }

  classlib::TStream& source_;
  std::int64_t firstPage_, fileSize_;
  std::int64_t size_ = 0, endPosition_ = 0, position_ = 0;
  TPacketPage page_;
  std::int64_t pageStart_ = 0;  // packet offset of the current page's first byte
};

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
  info.ID3v2Size = ID3v2StackEnd(source, GetID3v2Size(source));

  if (!SeekTo(source, info.ID3v2Size)) return false;
  ReadUpTo(source, info.FPage.data(), info.FPage.size());
  if (!BeginsWith(info.FPage.data(), "OggS")) return false;
  if (!SeekTo(source, info.ID3v2Size + 27 + info.FPage[26])) return false;
  ReadUpTo(source, info.VorbisHeader.data(), info.VorbisHeader.size());
  if (info.VorbisHeader[0] != 1 || !BeginsWith(&info.VorbisHeader[1], "vorbis")) return false;

  info.SPagePos = source.Position();
  ReadUpTo(source, info.SPage.data(), info.SPage.size());
  TOggPacketStream packet(source, info.SPagePos, info.FileSize);
  info.TagEndPos = packet.EndPosition();
  if (ReadUpTo(packet, info.Tag.ID.data(), info.Tag.ID.size()) == info.Tag.ID.size() && info.Tag.ID[0] == 3 &&
      BeginsWith(reinterpret_cast<std::uint8_t*>(&info.Tag.ID[1]), "vorbis"))
    ReadTag(packet, info);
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
