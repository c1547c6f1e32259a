// Musepack stream headers of stream versions 4 to 7.1, and the ID3 and APE
// tags of the file.
#pragma once

#include "ksAPETag.h"
#include "ksID3v1Tag.h"
#include "ksID3v2Tag.h"

#include <array>
#include <cstdint>
#include <string>

// The first 32 bytes of the stream, also seen as eight little-endian words.
struct TMPCHeader {
  std::array<std::uint8_t, 32> ByteArray{};
  std::array<std::uint32_t, 8> IntegerArray{};
  std::int64_t FileSize = 0;
  std::int64_t ID3v2Size = 0;
};

class kxMPCTag {
public:
  enum : std::uint8_t { mpcStereo = 1, mpcJointStereo = 2 };
  static constexpr std::int64_t kSamplesPerFrame = 1152;

  explicit kxMPCTag(const std::u16string& fileName);
  // Reads through a file another reader opened.
  explicit kxMPCTag(kxTagStream& source);

  // True when the header could be read.
  bool LoadFromFile();
  bool LoadFromStream(kxTagStream& source);
  std::uint16_t GetBitRate() const;  // kbit/s
  double GetDuration() const;        // seconds
  std::string GetProfile() const;

  static bool ReadHeader(kxTagStream& source, TMPCHeader& header);
  static std::uint8_t GetStreamVersion(const TMPCHeader& header);
  static std::int64_t GetSampleRate(const TMPCHeader& header);
  static std::uint8_t GetChannelMode(const TMPCHeader& header);
  static std::int64_t GetFrameCount(const TMPCHeader& header);
  static std::uint16_t GetHeaderBitRate(const TMPCHeader& header);
  static std::uint8_t GetProfileId(const TMPCHeader& header);

  std::u16string FileName;
  bool Valid = false;
  std::uint8_t ChannelModeID = 0;
  std::int64_t FileSize = 0;
  std::int64_t FrameCount = 0;
  std::int64_t SampleRate = 0;
  std::uint16_t BitRate = 0;       // stored in version 4 and 5 headers
  std::uint8_t StreamVersion = 0;  // 4, 5, 6, 7 or 71 (7.1); 0 unknown
  std::uint8_t ProfileID = 0;
  // Tags; ID3v1 and APE are read only once a valid header was found, and
  // stay empty otherwise.
  kxID3v1Tag ID3v1;
  kxID3v2Tag ID3v2;
  kxAPETag APE;

private:
  void Load(const std::u16string& fileName, kxTagStream& source);
};
