/*
 * Reads the description of a RIFF WAVE file and works out its length and bit rate. ReadHeader
 * walks the chunks and gathers raw values, IsHeaderValid judges them, and LoadFromHeader turns
 * them into the object's fields. GetDuration then works from those fields alone, without the file.
 * A successful load does not by itself mean a WAVE file was found: Valid tells that.
 */
#include "ksWAV.h"

#include "SysUtils.h"
#include "ksTagStream.h"
#include "ksUtils.h"

#include <algorithm>
#include <cstring>

namespace {

// Chunks looked at after "fmt " while looking for "data".
constexpr int kMaxChunksBeforeData = 64;
constexpr std::uint16_t kFormatPCM = 1, kFormatFloat = 3, kFormatExtensible = 0xFFFE;

} // namespace

kxWAV::kxWAV(const std::u16string& fileName) {
  if (!TagFileExists(fileName)) return;
  FileName = fileName;
  LoadFromFile();
}

kxWAV::kxWAV(kxTagStream& source) {
  const std::u16string fileName = classlib::AnsiToWide(source.FileName());
  // An unopened source with an existing file still gets its name recorded; the load then fails at
  // the first seek.
  if (!source.Opened() && !TagFileExists(fileName)) return;
  FileName = fileName;
  LoadFromStream(source);
}

bool kxWAV::ReadHeader(TWAVHeader& header) {
  try {
    auto stream = OpenTagStream(classlib::WideToAnsi(FileName));
    return ReadHeader(*stream, header);
  } catch (const classlib::EStreamError&) {
    return false;
  }
}

bool kxWAV::ReadHeader(classlib::TStream& stream, TWAVHeader& header) {
  try {
    if (!SeekTo(stream, 0)) return false;
    std::uint8_t b[12];
    stream.ReadBuffer(b, sizeof b);
    std::memcpy(header.RIFFHeader, b, 4);
    header.FileSize = GetLE32(b + 4);
    std::memcpy(header.WAVEHeader, b + 8, 4);
    // The chunks up to "data": "fmt " need not come first (JUNK, bext...),
    // and others (LIST, fact...) may stand between them.
    const std::int64_t length = stream.Size();
    std::int64_t chunk = 12;
    bool format = false;
    // The test keeps the whole 8-byte chunk header inside the file, and the count bounds the walk
    // through a file of tiny chunks.
    for (int i = 0; i < kMaxChunksBeforeData && chunk + 8 <= length; ++i) {
      std::uint8_t c[8];
      if (!SeekTo(stream, chunk)) break;
      stream.ReadBuffer(c, sizeof c);
      const std::uint32_t size = GetLE32(c + 4);
      // Only the first "fmt " chunk counts; a later one is stepped over.
      if (std::memcmp(c, "fmt ", 4) == 0 && !format) {
        std::uint8_t f[16] = {};
        // The buffer starts zeroed, so fields missing from a chunk shorter than 16 bytes read as
        // 0.
        ReadUpTo(stream, f, std::min<std::size_t>(size, sizeof f));
        format = true;
        std::memcpy(header.FormatHeader, c, 4);
        header.FormatSize = size;
        header.FormatID = GetLE16(f);
        header.ChannelNumber = GetLE16(f + 2);
        header.SampleRate = GetLE32(f + 4);
        header.BytesPerSecond = GetLE32(f + 8);
        header.BlockAlign = GetLE16(f + 12);
        header.BitsPerSample = GetLE16(f + 14);
        header.FormatEnd = chunk + 8 + std::int64_t(size);
      } else if (std::memcmp(c, "fact", 4) == 0 && size >= 4) {
        std::uint8_t f[4];
        if (ReadUpTo(stream, f, 4) == 4) header.FactSamples = GetLE32(f);
      } else if (std::memcmp(c, "data", 4) == 0) {
        std::memcpy(header.DataHeader, c, 4);
        header.DataSize = size;
        header.DataOffset = chunk + 8;
        // The walk ends here, so a "fact" chunk behind the data is not seen.
        break;
      }
      // Chunks are padded to an even length: one at 12 with size 5 puts the next at 12 + 8 + 5 + 1
      // = 26.
      chunk += 8 + std::int64_t(size) + (size & 1);
    }
    // Reaching the end without "fmt " or "data" is still a successful read; the caller checks what
    // was found.
    return true;
  } catch (const classlib::EStreamError&) {
    return false;
  }
}

bool kxWAV::IsHeaderValid(const TWAVHeader& header) {
  return std::memcmp(header.RIFFHeader, "RIFF", 4) == 0 && std::memcmp(header.WAVEHeader, "WAVE", 4) == 0 &&
         std::memcmp(header.FormatHeader, "fmt ", 4) == 0 && header.ChannelNumber != 0;
}

bool kxWAV::LoadFromFile() {
  TWAVHeader header;
  return ReadHeader(header) && LoadFromHeader(header);
}

bool kxWAV::LoadFromStream(classlib::TStream& stream) {
  TWAVHeader header;
  return ReadHeader(stream, header) && LoadFromHeader(header);
}

bool kxWAV::LoadFromHeader(const TWAVHeader& header) {
  // An unsuitable header returns true but leaves Valid and the other fields unchanged.
  if (!IsHeaderValid(header)) return true;
  Valid = true;
  FormatSize = header.FormatSize;
  FormatTag = header.FormatID;
  Channels = static_cast<std::uint8_t>(header.ChannelNumber);
  SampleRate = header.SampleRate;
  ByteRate = header.BytesPerSecond;
  BlockAlign = header.BlockAlign;
  BitsPerSample = static_cast<std::uint8_t>(header.BitsPerSample);
  // Block align counts sample frames only for PCM and float; a compressed
  // format's blocks hold many samples, so its count comes from "fact", or
  // its duration from the byte rate.
  const bool frames = FormatTag == kFormatPCM || FormatTag == kFormatFloat || FormatTag == kFormatExtensible;
  // With 4-byte frames, 176400 data bytes make 44100 samples; a zero block align must not reach
  // the division.
  if (frames) Samples = BlockAlign ? header.DataSize / BlockAlign : 0;
  else Samples = header.FactSamples;
  // A found data chunk has an offset of at least 20, so 0 can stand for none.
  DataSize = header.DataOffset ? std::int64_t(header.DataSize) : 0;
  // Without "data", the header is taken to end 8 bytes, one chunk header, after the format: 36 + 8
  // = 44 for a 16-byte "fmt " at 12.
  HeaderSize = header.DataOffset ? header.DataOffset : header.FormatEnd + 8;
  // The RIFF size leaves out its own first 8 bytes.
  FileSize = std::int64_t(header.FileSize) + 8;
  // This keeps FileSize - HeaderSize in GetDuration from going negative.
  if (FileSize < HeaderSize) HeaderSize = FileSize;
  // In kbit/s: 176400 bytes per second gives 1411.2.
  BitRate = double(ByteRate) * 8 / 1000;
  return true;
}

double kxWAV::GetDuration() const {
  if (!Valid) return 0;
  if (Samples != 0 && SampleRate != 0) return double(Samples) / double(SampleRate);
  if (Samples == 0 && ByteRate != 0) {
    // The smaller value wins, so a data size larger than the RIFF size allows cannot stretch the
    // duration. At 16000 bytes per second, 48000 bytes last 3 seconds.
    const std::int64_t bytes = DataSize > 0 ? std::min(DataSize, FileSize - HeaderSize) : FileSize - HeaderSize;
    return double(bytes) / double(ByteRate);
  }
  return 0;
}
