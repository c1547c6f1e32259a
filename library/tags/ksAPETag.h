// APEv1 and APEv2 tags at the end of a file, before an ID3v1 tag if any.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace classlib {
class TStream;
}
class kxTagStream;

struct RField {
  std::string Key;
  std::string Value;
};
using AField = std::vector<RField>;

// The 32-byte footer and where it was found.
struct TAPEFooter {
  char ID[8] = {};
  std::uint32_t Version = 0;
  std::uint32_t Size = 0;
  std::uint32_t Fields = 0;
  std::uint32_t Flags = 0;
  std::int64_t DataShift = 0;  // 128 when an ID3v1 tag follows
  std::int64_t FileSize = 0;
};

class kxAPETag {
public:
  explicit kxAPETag(const std::u16string& fileName = {});
  // Reads through a file the caller opened under that name.
  kxAPETag(const std::u16string& fileName, kxTagStream& source);

  // True when the footer could be read.
  bool LoadFromFile();
  bool LoadFromStream(kxTagStream& source);
  void Clear();
  // The value of the first item whose key matches (ASCII case ignored).
  std::string GetValue(std::string_view key) const;

  static bool ReadFooter(classlib::TStream& source, TAPEFooter& footer);
  void ReadItems(classlib::TStream& source, const TAPEFooter& footer);

  std::u16string FileName;
  AField Items;
  bool Exists = false;
  std::int64_t Version = 0;
  std::int64_t Size = 0;  // items plus the footer, without an APEv2 header
};
