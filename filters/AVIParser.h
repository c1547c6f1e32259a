// Reads the structure of a RIFF AVI file through a cached file: the main
// header, the stream lists with their headers and formats, the INFO tags
// and the chunk index (idx1, or one rebuilt from the movi list). Chunk data
// is read on demand. Only the first RIFF chunk is read; sizes taken from the
// file are bounded by the file and the list around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TCachedFile;

// avih, with its chunk header (64 bytes in the file).
struct TAVIMainHeader {
  std::uint32_t ckid = 0, cb = 0;
  std::uint32_t dwMicroSecPerFrame = 0, dwMaxBytesPerSec = 0, dwPaddingGranularity = 0, dwFlags = 0;
  std::uint32_t dwTotalFrames = 0, dwInitialFrames = 0, dwStreams = 0, dwSuggestedBufferSize = 0;
  std::uint32_t dwWidth = 0, dwHeight = 0;
  std::uint32_t dwReserved[4] = {};
};

// strh, with its chunk header (64 bytes in the file).
struct TAVIStreamHeader {
  std::uint32_t ckid = 0, cb = 0;
  std::uint32_t fccType = 0, fccHandler = 0, dwFlags = 0;
  std::uint16_t wPriority = 0, wLanguage = 0;
  std::uint32_t dwInitialFrames = 0, dwScale = 0, dwRate = 0, dwStart = 0, dwLength = 0;
  std::uint32_t dwSuggestedBufferSize = 0, dwQuality = 0, dwSampleSize = 0;
  std::int16_t rcFrame[4] = {};
};

// One idx1 entry; Offset is relative to the movi list's "movi" FOURCC.
struct TAVIIndexEntry {
  std::uint32_t ChunkId = 0;
  std::uint32_t Flags = 0;
  std::uint32_t Offset = 0;
  std::uint32_t Length = 0;
};

constexpr std::uint32_t AVIIndexKeyFrame = 0x10;

constexpr std::uint32_t MakeFourCC(const char (&text)[5]) {
  return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
         std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

struct TAVIStream {
  TAVIStreamHeader Header;
  // The whole strf chunk with its 8-byte header as far as it could be
  // read; empty when the stream list has none.
  std::vector<std::uint8_t> Format;
  std::vector<TAVIIndexEntry> Index;

  // Values of the format copy (offsets count its chunk header); 0 when the
  // copy is too short to hold them.
  std::uint16_t FormatWord(std::size_t offset) const;
  std::uint32_t FormatDWord(std::size_t offset) const;
  bool FormatHolds(std::size_t offset, std::size_t size) const {
    return !Format.empty() && offset + size <= Format.size();
  }
};

struct TInfoTag {
  std::string Id;
  std::vector<std::uint8_t> Data;
};

class TAVIParser {
public:
  // Two-digit chunk ids address 100 streams; later stream lists are skipped.
  static constexpr std::size_t MaxStreams = 100;
  // A rebuilt index stops after this many entries.
  static constexpr std::size_t MaxBuiltEntries = 100002;

  // The file must outlive the parser.
  explicit TAVIParser(TCachedFile& file);
  TAVIParser(const TAVIParser&) = delete;
  TAVIParser& operator=(const TAVIParser&) = delete;

  bool IsAVI();
  bool IsTruncated();
  void Parse();
  void LoadIndex(bool build);
  void BuildIndex();
  // Gives every stream its entries of the index; entries of no stream and
  // those whose data lies outside the file are left out.
  void SplitIndex();

  static int StreamOfChunk(std::uint32_t chunkId);
  std::string ReadFourCC(std::int64_t offset);
  static std::string FourCCToStr(std::uint32_t value);

  // dwRate / dwScale; 0 when either is 0.
  double FrameRate(int stream) const;
  // Both saturate at the largest time instead of overflowing.
  std::int64_t FileDuration() const;
  std::int64_t StreamDuration(int stream) const;
  bool IsVideo(int stream) const;
  bool IsAudio(int stream) const;
  int StreamCount() const { return static_cast<int>(Streams.size()); }
  TAVIIndexEntry GetIndexEntry(int stream, std::int64_t n) const;
  // Reads the data of the stream's chunk n; buffer holds its length.
  std::size_t ReadChunk(int stream, std::int64_t n, void* buffer);

  TCachedFile& File() { return file_; }
  std::int64_t FileSize();

  std::int64_t MoviOffset = -1;
  std::int64_t Idx1Offset = -1;
  TAVIMainHeader MainHeader;
  std::vector<TAVIStream> Streams;
  std::vector<TAVIIndexEntry> Index;
  std::vector<TInfoTag> Tags;

private:
  struct TChunk {
    std::int64_t Offset;
    std::uint32_t Id;
    std::uint32_t Size;
    std::uint32_t ListType;
    // Bytes from the chunk's header to the end of the enclosing list or
    // file, whichever comes first.
    std::int64_t Room;
  };
  // Visits the chunks of a list after the walk rules; visit returns false
  // to stop.
  template <class Visit> void Walk(std::int64_t start, std::int64_t remaining, Visit visit);
  void WalkList(std::int64_t listOffset, std::int64_t room, void (TAVIParser::*visit)(const TChunk&));
  void ParseTop(const TChunk& chunk);
  void ParseHeader(const TChunk& chunk);
  void ParseStreamList(const TChunk& chunk);
  void ParseStreamChunk(const TChunk& chunk);
  void ParseInfo(const TChunk& chunk);
  std::vector<std::uint8_t> ReadBounded(std::int64_t offset, std::int64_t want, std::int64_t room);

  TCachedFile& file_;
  std::int64_t fileSize_ = -1;
  std::int64_t idx1Room_ = 0;
};
