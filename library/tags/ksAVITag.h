// The texts of the RIFF INFO chunks of an AVI file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class kxFile;
class kxTagStream;

class kxAVITag {
public:
  // Result of the last read.
  enum : std::uint8_t {
    stOK = 0,
    stCannotOpen = 1,
    stNoHeader = 2,
    stNotRIFF = 3,
    stTruncated = 4,
    stNotAVI = 5,
    stWalkError = 6,
  };
  static constexpr std::size_t kInfoCount = 25;
  // INFO ids in the order of Info.
  static constexpr std::array<std::string_view, kInfoCount> kInfoIDs = {
      "INAM", "IART", "ICOP", "IPRD", "ICRD", "IGNR", "ISBJ", "IKEY", "ICMT",
      "IWRI", "IPRO", "IPDS", "IEDT", "IMUS", "ISTD", "IDST", "ICNT", "ILNG",
      "IRTD", "ISTR", "ISFT", "ITCH", "IWEB", "IDPI", "IPLT"};
  static constexpr std::uint32_t kMaxChunkRead = 0x20000;  // larger chunks are skipped
  static constexpr std::size_t kMaxDepth = 10;

  explicit kxAVITag(std::string fileName);
  // Reads through a file another reader opened.
  explicit kxAVITag(kxTagStream& source);

  // True only with Status stOK.
  bool LoadFromFile();
  void Clear();
  bool Exists() const;
  void StoreInfoChunk(std::string_view id, std::string_view data);

  std::string FileName;
  std::uint8_t Status = stOK;
  std::array<std::string, kInfoCount> Info;

private:
  std::uint8_t ReadChunks(kxFile& file);
};
