/*
 * Walks the chunks of a RIFF AVI file and fills the parser's public tables from them. Parse
 * handles the top-level chunks: it descends into the header and INFO lists but merely notes where
 * the movi list and the idx1 chunk start. LoadIndex has to come after Parse, since it needs those
 * two offsets and the streams; it fills Index from idx1 or by walking movi, then deals the entries
 * out to the streams. GetIndexEntry and ReadChunk work on these per-stream lists, so they find
 * nothing before an index is loaded. The recursion passes each chunk's Room along, which keeps
 * damaged size fields from leading reads past the enclosing list.
 */
#include "AVIParser.h"

#include "ByteOrder.h"
#include "CachedFile.h"
#include "MediaTime.h"
#include "MultiLog.h"
#include "SysUtils.h"

#include <algorithm>

using classlib::Format;
using classlib::GetLE16;
using classlib::GetLE32;

namespace {

// MakeFourCC puts the first character in the lowest byte, the same order GetLE32 gives for an id
// read from the file, so ids compare as plain integers.
constexpr std::uint32_t RIFF = MakeFourCC("RIFF");
constexpr std::uint32_t AVI_ = MakeFourCC("AVI ");
constexpr std::uint32_t LIST = MakeFourCC("LIST");
constexpr std::uint32_t hdrl = MakeFourCC("hdrl");
constexpr std::uint32_t INFO = MakeFourCC("INFO");
constexpr std::uint32_t movi = MakeFourCC("movi");
constexpr std::uint32_t idx1 = MakeFourCC("idx1");
constexpr std::uint32_t avih = MakeFourCC("avih");
constexpr std::uint32_t strl = MakeFourCC("strl");
constexpr std::uint32_t strh = MakeFourCC("strh");
constexpr std::uint32_t strf = MakeFourCC("strf");

constexpr std::size_t HeaderBytes = 64;

std::string Hex(std::int64_t offset) {
  return Format("0x%.8llx", static_cast<unsigned long long>(offset));
}

TAVIMainHeader DecodeMainHeader(const std::uint8_t* p) {
  TAVIMainHeader h;
  // The table lists the fields in file order, 16 values of 4 bytes for the 64 bytes at p.
  // Reordering it would shift every later field.
  std::uint32_t* fields[] = {&h.ckid, &h.cb, &h.dwMicroSecPerFrame, &h.dwMaxBytesPerSec,
                             &h.dwPaddingGranularity, &h.dwFlags, &h.dwTotalFrames,
                             &h.dwInitialFrames, &h.dwStreams, &h.dwSuggestedBufferSize,
                             &h.dwWidth, &h.dwHeight, &h.dwReserved[0], &h.dwReserved[1],
                             &h.dwReserved[2], &h.dwReserved[3]};
  for (std::uint32_t* field : fields) {
    *field = GetLE32(p);
    p += 4;
  }
  return h;
}

TAVIStreamHeader DecodeStreamHeader(const std::uint8_t* p) {
  TAVIStreamHeader h;
  h.ckid = GetLE32(p);
  h.cb = GetLE32(p + 4);
  h.fccType = GetLE32(p + 8);
  h.fccHandler = GetLE32(p + 12);
  h.dwFlags = GetLE32(p + 16);
  h.wPriority = GetLE16(p + 20);
  h.wLanguage = GetLE16(p + 22);
  std::uint32_t* fields[] = {&h.dwInitialFrames, &h.dwScale, &h.dwRate, &h.dwStart, &h.dwLength,
                             &h.dwSuggestedBufferSize, &h.dwQuality, &h.dwSampleSize};
  // From byte 24 on come eight 32-bit fields, ending at byte 56, where the four signed 16-bit
  // frame edges fill the rest of the 64 bytes. The two 16-bit fields before byte 24 keep the whole
  // header from being read in one loop.
  const std::uint8_t* q = p + 24;
  for (std::uint32_t* field : fields) {
    *field = GetLE32(q);
    q += 4;
  }
  for (int i = 0; i < 4; ++i)
    h.rcFrame[i] = static_cast<std::int16_t>(GetLE16(p + 56 + 2 * i));
  return h;
}

} // namespace

std::uint16_t TAVIStream::FormatWord(std::size_t offset) const {
  return FormatHolds(offset, 2) ? GetLE16(Format.data() + offset) : 0;
}

std::uint32_t TAVIStream::FormatDWord(std::size_t offset) const {
  return FormatHolds(offset, 4) ? GetLE32(Format.data() + offset) : 0;
}

TAVIParser::TAVIParser(TCachedFile& file) : file_(file) {}

std::int64_t TAVIParser::FileSize() {
  if (fileSize_ < 0)
    fileSize_ = file_.FileSize();
  return fileSize_;
}

bool TAVIParser::IsAVI() { return file_.ReadDWord(0) == RIFF && file_.ReadDWord(8) == AVI_; }

bool TAVIParser::IsTruncated() {
  // The RIFF size does not count its own 8-byte header: a file of 1000 bytes may claim up to 992
  // before it counts as truncated.
  return IsAVI() && static_cast<std::int64_t>(file_.ReadDWord(4)) > FileSize() - 8;
}

// Chunk.Size is passed on as the file states it, so visitors must bound their reads by Room. Each
// round takes at least 8 bytes off remaining, so the walk ends even on chunks of size 0.
template <class Visit> void TAVIParser::Walk(std::int64_t start, std::int64_t remaining, Visit visit) {
  std::uint8_t head[12];
  // Id and size take 8 bytes, but 12 are read to have the type of a LIST at hand. For other chunks
  // ListType is just their first data bytes, which is why callers test Id first.
  while (remaining > 11 && file_.Read(head, sizeof(head), start) == sizeof(head)) {
    TChunk chunk{start, GetLE32(head), GetLE32(head + 4), GetLE32(head + 8),
                 std::min(remaining, FileSize() - start)};
    if (!visit(chunk))
      return;
    std::int64_t step = chunk.Size;
    // Chunks other than lists are padded to an even length: a size of 5 advances by 6 + 8 = 14
    // bytes.
    if (chunk.Id != LIST && (step & 1))
      ++step;
    start += step + 8;
    remaining -= step + 8;
  }
}

void TAVIParser::WalkList(std::int64_t listOffset, std::int64_t room,
                          void (TAVIParser::*visit)(const TChunk&)) {
  // The list's size counts its 4-byte type, which is skipped along with the 8-byte header. A size
  // below 4 turns negative here, and Walk then visits nothing.
  const std::int64_t size = static_cast<std::int64_t>(file_.ReadDWord(listOffset + 4)) - 4;
  Walk(listOffset + 12, std::min(size, room - 12), [&](const TChunk& chunk) {
    (this->*visit)(chunk);
    return true;
  });
}

std::vector<std::uint8_t> TAVIParser::ReadBounded(std::int64_t offset, std::int64_t want,
                                                  std::int64_t room) {
  // A negative room gives an empty result, and the last resize cuts the buffer to what was really
  // read, so callers can detect a short read from the size.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(0, std::min(want, room))));
  bytes.resize(bytes.empty() ? 0 : file_.Read(bytes.data(), bytes.size(), offset));
  return bytes;
}

void TAVIParser::Parse() {
  Log("+TAVIParser.Parse");
  if (!IsAVI()) {
    Log("-TAVIParser.Parse(not valid)");
    return;
  }
  const std::int64_t riffSize = file_.ReadDWord(4);
  // The first 12 bytes are the RIFF header and the form type; the RIFF size includes the 4 bytes
  // of that type, hence the subtraction.
  Walk(12, riffSize - 4, [this](const TChunk& chunk) {
    ParseTop(chunk);
    return true;
  });
  Log("-TAVIParser.Parse");
}

void TAVIParser::ParseTop(const TChunk& chunk) {
  if (chunk.Id == LIST && chunk.ListType == hdrl) {
    Log("TAVIParser.Parse:Found \"hdrl\" list at " + Hex(chunk.Offset));
    Log("+TAVIParser.ParseHeader");
    WalkList(chunk.Offset, chunk.Room, &TAVIParser::ParseHeader);
    Log("-TAVIParser.ParseHeader");
  } else if (chunk.Id == LIST && chunk.ListType == INFO) {
    Log("TAVIParser.Parse:Found \"INFO\" list at " + Hex(chunk.Offset));
    Log("+TAVIParser.ParseInfo");
    WalkList(chunk.Offset, chunk.Room, &TAVIParser::ParseInfo);
    Log("-TAVIParser.ParseInfo");
  } else if (chunk.Id == LIST && chunk.ListType == movi) {
    Log("TAVIParser.Parse:Found \"movi\" list at " + Hex(chunk.Offset));
    MoviOffset = chunk.Offset;
  } else if (chunk.Id == idx1) {
    Log("TAVIParser.Parse:Found \"idx1\" chunk at " + Hex(chunk.Offset));
    Idx1Offset = chunk.Offset;
    // Room counts from the chunk's header, so 8 bytes go off to leave the limit for the index data
    // alone.
    idx1Room_ = chunk.Room - 8;
  }
}

void TAVIParser::ParseHeader(const TChunk& chunk) {
  if (chunk.Id == avih) {
    Log("TAVIParser.ParseHeader:Found \"avih\" at " + Hex(chunk.Offset));
    // Zeroed so that fields beyond a short read decode as 0; an incomplete header is logged and
    // still used.
    std::uint8_t bytes[HeaderBytes] = {};
    if (file_.Read(bytes, HeaderBytes, chunk.Offset) < HeaderBytes)
      Log("TAVIParser.ParseHeader:!Warning - Incomplete \"avih\" chunk");
    MainHeader = DecodeMainHeader(bytes);
  } else if (chunk.Id == LIST && chunk.ListType == strl) {
    Log("TAVIParser.ParseHeader:Found \"strl\" at " + Hex(chunk.Offset));
    ParseStreamList(chunk);
  }
}

void TAVIParser::ParseStreamList(const TChunk& chunk) {
  if (Streams.size() >= MaxStreams) {
    Log("TAVIParser.ParseHeader:!Warning - Stream list ignored");
    return;
  }
  Log("+TAVIParser.ParseStreamList");
  // The entry must exist before the walk, as ParseStreamChunk writes to Streams.back(). A stream's
  // number is therefore its place among the stream lists, even when a list holds no header.
  Streams.emplace_back();
  WalkList(chunk.Offset, chunk.Room, &TAVIParser::ParseStreamChunk);
  Log("-TAVIParser.ParseStreamList");
}

void TAVIParser::ParseStreamChunk(const TChunk& chunk) {
  TAVIStream& stream = Streams.back();
  if (chunk.Id == strh) {
    Log("TAVIParser.ParseStreamList:Found \"strh\" at " + Hex(chunk.Offset));
    std::uint8_t bytes[HeaderBytes] = {};
    if (file_.Read(bytes, HeaderBytes, chunk.Offset) < HeaderBytes)
      Log("TAVIReader.ParseStreamList:!Warning - Incomplete \"strh\" chunk");
    stream.Header = DecodeStreamHeader(bytes);
  } else if (chunk.Id == strf) {
    Log("TAVIParser.ParseStreamList:Found \"strf\" at " + Hex(chunk.Offset));
    // Widened before adding 8, so that a size near the 32-bit limit cannot wrap to a small one.
    // The header stays in the copy, which puts the format's first field at offset 8.
    const std::int64_t want = static_cast<std::int64_t>(chunk.Size) + 8;
    stream.Format = ReadBounded(chunk.Offset, want, chunk.Room);
    if (static_cast<std::int64_t>(stream.Format.size()) < want)
      Log("TAVIReader.ParseStreamList:!Warning - Incomplete \"strf\" chunk");
  }
}

void TAVIParser::ParseInfo(const TChunk& chunk) {
  Tags.push_back({FourCCToStr(chunk.Id), ReadBounded(chunk.Offset + 8, chunk.Size, chunk.Room - 8)});
}

void TAVIParser::LoadIndex(bool build) {
  Log("+TAVIParser.LoadIndex");
  if (Idx1Offset > 0) {
    const std::vector<std::uint8_t> bytes =
        ReadBounded(Idx1Offset + 8, file_.ReadDWord(Idx1Offset + 4), idx1Room_);
    // Whole 16-byte entries only: 40 bytes left of a cut-off index give 2 entries, and the last 8
    // bytes are dropped.
    Index.resize(bytes.size() / 16);
    for (std::size_t i = 0; i < Index.size(); ++i) {
      const std::uint8_t* p = bytes.data() + 16 * i;
      Index[i] = {GetLE32(p), GetLE32(p + 4), GetLE32(p + 8), GetLE32(p + 12)};
    }
  }
  if (Index.empty() && build)
    BuildIndex();
  SplitIndex();
  Log(Format("-TAVIParser.LoadIndex(%d)", static_cast<int>(Index.size())));
}

void TAVIParser::BuildIndex() {
  Log("+TAVIParser.BuildIndex");
  if (MoviOffset == -1) {
    Log("-TAVIParser.BuildIndex(No \"movi\" section)");
    return;
  }
  Index.clear();
  const std::int64_t size = static_cast<std::int64_t>(file_.ReadDWord(MoviOffset + 4)) - 4;
  Walk(MoviOffset + 12, size, [this](const TChunk& chunk) {
    // A chunk header does not tell whether its data is a key frame, so each rebuilt entry is
    // marked as one. The offset is made relative to the movi FOURCC, as in idx1, to let both kinds
    // of index share the same arithmetic.
    Index.push_back({chunk.Id, AVIIndexKeyFrame, static_cast<std::uint32_t>(chunk.Offset - MoviOffset - 8),
                     chunk.Size});
    return Index.size() < MaxBuiltEntries;
  });
  SplitIndex();
  Log("-TAVIParser.BuildIndex");
}

void TAVIParser::SplitIndex() {
  // Building an index runs this twice, from BuildIndex and again from LoadIndex; without clearing,
  // the streams would hold their entries double.
  for (TAVIStream& stream : Streams)
    stream.Index.clear();
  const std::int64_t fileSize = FileSize();
  for (const TAVIIndexEntry& entry : Index) {
    const int n = StreamOfChunk(entry.ChunkId);
    if (n < 0 || n >= StreamCount())
      continue;
    // The movi FOURCC lies 8 bytes into its list and the chunk's own header takes 8 more. With the
    // list at 2048, an entry offset of 4 means a chunk header at 2060 and data at 2068.
    const std::int64_t data = MoviOffset + 16 + entry.Offset;
    if (data < 0 || data + entry.Length > fileSize)
      continue;
    Streams[static_cast<std::size_t>(n)].Index.push_back(entry);
  }
}

int TAVIParser::StreamOfChunk(std::uint32_t chunkId) {
  // Reads the first two characters as decimal digits; 528 is '0' * 10 + '0'. For "12dc" this gives
  // 49 * 10 + 50 - 528 = 12. Ids that do not start with digits are not rejected here, so callers
  // must check the range: "LIST" gives 305.
  return static_cast<int>(chunkId & 0xFF) * 10 + static_cast<int>((chunkId >> 8) & 0xFF) - 528;
}

std::string TAVIParser::ReadFourCC(std::int64_t offset) { return FourCCToStr(file_.ReadDWord(offset)); }

std::string TAVIParser::FourCCToStr(std::uint32_t value) {
  std::string text(4, '\0');
  for (int i = 0; i < 4; ++i)
    text[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return text;
}

double TAVIParser::FrameRate(int stream) const {
  if (stream < 0 || stream >= StreamCount())
    return 0;
  const TAVIStreamHeader& h = Streams[static_cast<std::size_t>(stream)].Header;
  if (h.dwRate == 0 || h.dwScale == 0)
    return 0;
  return static_cast<double>(h.dwRate) / static_cast<double>(h.dwScale);
}

std::int64_t TAVIParser::FileDuration() const {
  // Microseconds times 10 are 100-ns units: 40000 per frame and 25 frames make 10000000, one
  // second.
  return mediatime::Multiply(static_cast<std::int64_t>(MainHeader.dwMicroSecPerFrame) * 10,
                             MainHeader.dwTotalFrames);
}

std::int64_t TAVIParser::StreamDuration(int stream) const {
  if (stream < 0 || stream >= StreamCount())
    return 0;
  const TAVIStreamHeader& h = Streams[static_cast<std::size_t>(stream)].Header;
  if (h.dwRate == 0 || h.dwScale == 0)
    return 0;
  const long double rate = static_cast<long double>(h.dwRate) / h.dwScale;
  // The product stays within 64 bits for any 32-bit length. At 30000 / 1001, 300 frames give
  // 100100000, or 10.01 seconds.
  return mediatime::Round(static_cast<long double>(std::int64_t(h.dwLength) * 10000000) / rate);
}

bool TAVIParser::IsVideo(int stream) const {
  return stream >= 0 && stream < StreamCount() &&
         Streams[static_cast<std::size_t>(stream)].Header.fccType == MakeFourCC("vids");
}

bool TAVIParser::IsAudio(int stream) const {
  return stream >= 0 && stream < StreamCount() &&
         Streams[static_cast<std::size_t>(stream)].Header.fccType == MakeFourCC("auds");
}

TAVIIndexEntry TAVIParser::GetIndexEntry(int stream, std::int64_t n) const {
  if (stream < 0 || stream >= StreamCount())
    return {};
  const std::vector<TAVIIndexEntry>& index = Streams[static_cast<std::size_t>(stream)].Index;
  if (n < 0 || n >= static_cast<std::int64_t>(index.size()))
    return {};
  return index[static_cast<std::size_t>(n)];
}

std::size_t TAVIParser::ReadChunk(int stream, std::int64_t n, void* buffer) {
  const TAVIIndexEntry entry = GetIndexEntry(stream, n);
  // Also covers a stream or chunk number out of range, for which GetIndexEntry returns an all-zero
  // entry.
  if (entry.Length == 0)
    return 0;
  return file_.Read(buffer, entry.Length, MoviOffset + 16 + entry.Offset);
}
