// Ogg Vorbis: the identification and comment headers of the first pages and
// the granule position of the last page.
#pragma once

#include "Classes.h"

#include <array>
#include <cstdint>
#include <string>

class kxTagStream;

struct TVorbisTag {
  std::array<char, 7> ID{};  // packet type 3 and "vorbis"
  std::int64_t Fields = 0;   // number of comments
  std::array<std::string, 10> FieldData;  // 0 the vendor, 1 to 9 the known names
};

// An Ogg page header with its segment table.
using TOggHeader = std::array<std::uint8_t, 27 + 255>;

struct TOggFileInfo {
  TOggHeader FPage{}, SPage{};  // the first and second page
  std::array<std::uint8_t, 30> VorbisHeader{};  // identification header
  TVorbisTag Tag;
  std::int64_t FileSize = 0;
  std::int64_t Samples = 0;
  std::int64_t ID3v2Size = 0;
  std::int64_t SPagePos = 0;
  std::int64_t TagEndPos = 0;
};

class kxOggTag {
public:
  // Raises classlib::EFOpenError when the file exists but cannot be opened.
  explicit kxOggTag(std::string fileName);
  // Reads through a file another reader opened; raises as above.
  explicit kxOggTag(kxTagStream& source);

  bool LoadFromFile();
  bool LoadFromStream(kxTagStream& source);
  void Clear();
  std::int64_t GetDuration() const;  // milliseconds
  bool IsValid() const;
  bool Exists() const { return IsValid() && (!Title.empty() || !Artist.empty()); }
  bool HasID3v2() const { return ID3v2Size > 0; }

  bool GetInfo(TOggFileInfo& info);
  bool GetInfo(kxTagStream& source, TOggFileInfo& info);
  static std::int64_t GetID3v2Size(classlib::TStream& source);
  static void ReadTag(classlib::TStream& source, TOggFileInfo& info);
  static void SetTagItem(const std::string& text, TOggFileInfo& info);
  static std::int64_t GetSamples(classlib::TStream& source);

  std::string FileName;
  std::int64_t FileSize = 0;
  std::uint8_t Channels = 0;
  std::uint32_t SampleRate = 0;
  std::uint16_t BitRate = 0;  // nominal, kbit/s
  std::int64_t Samples = 0;   // granule position of the last page, low 32 bits
  std::int64_t ID3v2Size = 0;
  std::string Title;
  std::string Artist;
};
