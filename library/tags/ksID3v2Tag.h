// ID3v2.2, 2.3 and 2.4 tags at the start of a file: the tag's length (where the
// audio begins) and the title and artist frames in ISO-8859-1, UTF-16 or
// UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class kxFile;
class kxTagStream;

// Work record of one read.
struct TID3v2Tag {
  std::array<char, 3> ID{};
  std::uint8_t Version = 0;
  std::uint8_t Revision = 0;
  std::uint8_t Flags = 0;
  std::array<std::uint8_t, 4> Size{};
  std::int64_t FileSize = 0;
  std::array<std::string, 16> Frames;  // slot 0 the title, slot 1 the artist
};

class kxID3v2Tag {
public:
  explicit kxID3v2Tag(std::string fileName = {});
  // Reads through a file the caller opened for all its readers.
  explicit kxID3v2Tag(kxTagStream& source);

  bool LoadFromFile();
  bool LoadFromStream(kxTagStream& source);
  // Empties the texts; Size stays.
  void Clear();
  // The tag yields a title or an artist.
  bool Exists() const { return !Title.empty() || !Artist.empty(); }

  static bool ReadHeader(kxFile& file, TID3v2Tag& tag);
  static std::int64_t GetTagSize(const TID3v2Tag& tag);
  static void ReadFramesNew(kxFile& file, TID3v2Tag& tag);
  static void ReadFramesOld(kxFile& file, TID3v2Tag& tag);
  static void SetFrameValue(std::string_view frameID, const std::string& text, TID3v2Tag& tag);
  static std::string DecodeFrameText(std::string_view text);
  static std::uint32_t SwapInt32(std::uint32_t bigEndian);

  // Whole tag length in bytes, also the offset of the audio data; 0 without
  // a tag or when the tag would be longer than the file.
  std::int64_t Size = 0;
  // Where the data behind the tag begins: past this tag and the further
  // ID3v2 tags stacked right behind it; 0 without a tag.
  std::int64_t DataStart = 0;
  std::string FileName;
  std::string Title;
  std::string Artist;

private:
  bool Load(kxFile& file);
  static void ReadFrames(kxFile& file, TID3v2Tag& tag, bool oldLayout);
};
