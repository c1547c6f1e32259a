#include "ksWAV.h"

#include "SysUtils.h"
#include "ksUtils.h"

#include <cstring>

namespace {

// Chunks looked at after "fmt " while looking for "data".
constexpr int kMaxChunksBeforeData = 64;

} // namespace

kxWAV::kxWAV(const std::u16string& fileName) {
  if (!TagFileExists(fileName)) return;
  FileName = fileName;
  LoadFromFile();
}

bool kxWAV::ReadHeader(TWAVHeader& header) {
  try {
    auto stream = OpenTagStream(classlib::WideToAnsi(FileName));
    std::uint8_t b[36];
    stream->ReadBuffer(b, sizeof b);
    std::memcpy(header.RIFFHeader, b, 4);
    header.FileSize = GetLE32(b + 4);
    std::memcpy(header.WAVEHeader, b + 8, 4);
    std::memcpy(header.FormatHeader, b + 12, 4);
    header.FormatSize = GetLE32(b + 16);
    header.FormatID = GetLE16(b + 20);
    header.ChannelNumber = GetLE16(b + 22);
    header.SampleRate = GetLE32(b + 24);
    header.BytesPerSecond = GetLE32(b + 28);
    header.BlockAlign = GetLE16(b + 32);
    header.BitsPerSample = GetLE16(b + 34);
    // The chunks after "fmt " up to "data"; other chunks (LIST, fact...) may
    // stand between them.
    const std::int64_t length = stream->Size();
    std::int64_t chunk = 20 + std::int64_t(header.FormatSize);
    for (int i = 0; i < kMaxChunksBeforeData && chunk + 8 <= length; ++i) {
      std::uint8_t c[8];
      if (!SeekTo(*stream, chunk)) break;
      stream->ReadBuffer(c, sizeof c);
      const std::uint32_t size = GetLE32(c + 4);
      if (std::memcmp(c, "data", 4) == 0) {
        std::memcpy(header.DataHeader, c, 4);
        header.DataSize = size;
        header.DataOffset = chunk + 8;
        break;
      }
      chunk += 8 + std::int64_t(size) + (size & 1);
    }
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
  if (!ReadHeader(header)) return false;
  if (!IsHeaderValid(header)) return true;
  Valid = true;
  FormatSize = header.FormatSize;
  FormatTag = header.FormatID;
  Channels = static_cast<std::uint8_t>(header.ChannelNumber);
  SampleRate = header.SampleRate;
  ByteRate = header.BytesPerSecond;
  BlockAlign = header.BlockAlign;
  BitsPerSample = static_cast<std::uint8_t>(header.BitsPerSample);
  Samples = BlockAlign ? header.DataSize / BlockAlign : 0;
  HeaderSize = header.DataOffset ? header.DataOffset : FormatSize + 28;
  FileSize = std::int64_t(header.FileSize) + 8;
  if (FileSize < HeaderSize) HeaderSize = FileSize;
  BitRate = double(ByteRate) * 8 / 1000;
  return true;
}

double kxWAV::GetDuration() const {
  if (!Valid) return 0;
  if (Samples != 0 && SampleRate != 0) return double(Samples) / double(SampleRate);
  if (Samples == 0 && ByteRate != 0) return double(FileSize - HeaderSize) / double(ByteRate);
  return 0;
}
