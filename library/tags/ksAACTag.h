// Raw AAC in either transport form: an ADIF header at the start or a sequence
// of ADTS frames; and the ID3 and APE tags of the file.
#pragma once

#include "Classes.h"
#include "ksAPETag.h"
#include "ksID3v1Tag.h"
#include "ksID3v2Tag.h"

#include <cstdint>
#include <string>
#include <vector>

class kxAACTag {
public:
  enum : std::uint8_t { aacHeaderUnknown = 0, aacHeaderADIF = 1, aacHeaderADTS = 2 };
  enum : std::uint8_t { aacBitRateUnknown = 0, aacBitRateConstant = 1, aacBitRateVariable = 2 };

  explicit kxAACTag(const std::u16string& fileName);
  // Reads through a file another reader opened.
  explicit kxAACTag(kxTagStream& source);

  bool LoadFromFile();
  bool LoadFromStream(kxTagStream& source);
  std::string GetMPEGVersion() const;
  std::string GetProfile() const;
  double GetDuration() const;  // seconds

  std::uint8_t RecognizeHeaderType(classlib::TStream& source);
  void ReadADIF(classlib::TStream& source);
  void ReadADTS(classlib::TStream& source);
  // count (at most 24) bits from a bit position of the file, big-endian;
  // bits beyond the end of the file read as zero.
  std::uint32_t ReadBits(classlib::TStream& source, std::int64_t position, int count);

  std::u16string FileName;
  std::int64_t FileSize = 0;
  std::uint8_t HeaderTypeID = aacHeaderUnknown;
  std::uint8_t MPEGVersionID = 0;  // 0 unknown, 1 MPEG-2, 2 MPEG-4
  std::uint8_t ProfileID = 0;      // 0 unknown, 1 Main, 2 LC, 3 SSR, 4 LTP
  std::uint8_t Channels = 0;
  std::int64_t SampleRate = 0;
  std::int64_t BitRate = 0;  // bit/s
  std::uint8_t BitRateTypeID = aacBitRateUnknown;
  std::int64_t TotalFrames = 0;
  kxID3v1Tag ID3v1;
  kxID3v2Tag ID3v2;
  kxAPETag APE;

private:
  void Load(const std::u16string& fileName, kxTagStream& source);

  // Bytes of the file around the last bit position read.
  std::vector<std::uint8_t> cache_;
  std::int64_t cacheStart_ = -1;
};
