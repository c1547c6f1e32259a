// The header of a RIFF WAVE file and its duration.
#pragma once

#include <cstdint>
#include <string>

namespace classlib { class TStream; }
class kxTagStream;

// The fields of a WAVE file's header chunks.
struct TWAVHeader {
  char RIFFHeader[4] = {};
  std::uint32_t FileSize = 0;
  char WAVEHeader[4] = {};
  char FormatHeader[4] = {};
  std::uint32_t FormatSize = 0;
  std::uint16_t FormatID = 0;
  std::uint16_t ChannelNumber = 0;
  std::uint32_t SampleRate = 0;
  std::uint32_t BytesPerSecond = 0;
  std::uint16_t BlockAlign = 0;
  std::uint16_t BitsPerSample = 0;
  char DataHeader[4] = {};
  std::uint32_t DataSize = 0;
  // Not part of the stored header: offset of the audio data, end of the
  // "fmt " chunk, and the sample count of a "fact" chunk.
  std::int64_t DataOffset = 0;
  std::int64_t FormatEnd = 0;
  std::uint32_t FactSamples = 0;
};

class kxWAV {
public:
  explicit kxWAV(const std::u16string& fileName);
  // Reads through a file another reader opened.
  explicit kxWAV(kxTagStream& source);

  // True when the header could be read, even if it is no WAVE header.
  bool LoadFromFile();
  // From the start of the stream.
  bool LoadFromStream(classlib::TStream& stream);
  double GetDuration() const;  // seconds
  bool ReadHeader(TWAVHeader& header);
  bool ReadHeader(classlib::TStream& stream, TWAVHeader& header);
  static bool IsHeaderValid(const TWAVHeader& header);

  std::u16string FileName;
  bool Valid = false;
  std::int64_t FormatSize = 0;
  std::uint16_t FormatTag = 0;
  std::uint8_t Channels = 0;
  std::int64_t SampleRate = 0;
  std::int64_t ByteRate = 0;
  std::uint16_t BlockAlign = 0;
  std::uint8_t BitsPerSample = 0;
  std::int64_t Samples = 0;
  std::int64_t HeaderSize = 0;
  std::int64_t DataSize = 0;  // size of the "data" chunk; 0 when there is none
  std::int64_t FileSize = 0;  // the RIFF size + 8, as the header declares
  double BitRate = 0;         // kbit/s

private:
  // Takes a header that was read; true even when it is no WAVE header.
  bool LoadFromHeader(const TWAVHeader& header);
};
