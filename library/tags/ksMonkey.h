// Monkey's Audio: the old header before file version 3.98, the descriptor and
// header from 3.98 on, and the ID3 and APE tags of the file.
#pragma once

#include "ksAPETag.h"
#include "ksID3v1Tag.h"
#include "ksID3v2Tag.h"

#include <cstdint>
#include <string>

class kxMonkey {
public:
  // Opens the file once for the stream header and all three tags.
  explicit kxMonkey(const std::u16string& fileName);
  // Reads through a file another reader opened.
  explicit kxMonkey(kxTagStream& source);

  // The tags must be read before.
  bool LoadFromFile();
  bool LoadFromStream(kxTagStream& source);
  double GetRatio() const;  // percent

  std::string FileName;  // system code page
  bool Valid = false;
  std::int64_t Version = 0;
  std::string VersionText;
  std::int64_t Channels = 0;
  std::int64_t SampleRate = 0;
  std::int64_t Bits = 0;
  std::int64_t TotalSamples = 0;
  double Duration = 0;  // seconds
  double BitRate = 0;   // bit/s
  std::int64_t CompressionMode = 0;
  std::string CompressionModeText;
  std::int64_t FormatFlags = 0;
  std::int64_t FileSize = 0;
  kxID3v1Tag ID3v1;
  kxID3v2Tag ID3v2;
  kxAPETag APE;
};
