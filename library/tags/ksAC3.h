// The first AC-3 sync frame of a raw AC-3 file.
#pragma once

#include <cstdint>
#include <string>

namespace classlib { class TStream; }
class kxTagStream;

class kxAC3 {
public:
  // Raises classlib::EFOpenError when the file exists but cannot be opened.
  explicit kxAC3(const std::u16string& fileName);
  // Reads through a file another reader opened; raises as above.
  explicit kxAC3(kxTagStream& source);

  // Valid: the file begins with an AC-3 sync word.
  bool LoadFromFile();
  // From the start of the stream.
  bool LoadFromStream(classlib::TStream& stream);

  std::u16string FileName;
  std::int64_t FileSize = 0;
  bool Valid = false;
  std::int64_t Channels = 0;  // full-bandwidth channels
  std::int64_t Bits = 0;
  std::int64_t SampleRate = 0;
  std::uint16_t BitRate = 0;  // kbit/s; 0 for a reserved frame-size code
  double Duration = 0;        // seconds
};
