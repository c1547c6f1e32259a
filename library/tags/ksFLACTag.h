// FLAC: STREAMINFO, the metadata blocks and the Vorbis comments.
#pragma once

#include "Classes.h"
#include "ksID3v2Tag.h"

#include <array>
#include <cstdint>
#include <string>

class kxTagStream;

class kxFLACTag {
public:
  // Raises classlib::EFOpenError when the file exists but cannot be opened.
  // Opens the file once for the ID3v2 tag and the stream.
  explicit kxFLACTag(const std::u16string& fileName);
  // Reads through a file another reader opened; raises as above.
  explicit kxFLACTag(kxTagStream& source);
  ~kxFLACTag();

  // Result true when the stream is valid.
  bool LoadFromFile();
  bool IsValid() const;
  double GetDuration() const;  // seconds

  bool ReadInfo(bool readComments);
  bool ReadInfo(kxTagStream& source, bool readComments);
  void ResetData(bool streamFields, bool commentFields);
  void ReadVorbisComments(classlib::TStream& source, bool readComments);

  std::u16string FileName;
  std::array<std::uint8_t, 42> Header{};  // "fLaC", the first block header, STREAMINFO
  std::uint8_t Channels = 0;
  std::int64_t SampleRate = 0;
  std::uint8_t BitsPerSample = 0;
  std::int64_t Samples = 0;  // low 32 bits of the stored count
  std::int64_t FileLength = 0;
  std::int64_t AudioOffset = 0;
  std::int64_t BitRate = 0;  // kbit/s
  bool HasTags = false;
  std::string Vendor;
  std::string Title;
  std::string Artist;
  kxID3v2Tag ID3v2;
};
