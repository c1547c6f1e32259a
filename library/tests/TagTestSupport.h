// Helpers of the tag readers' tests: fixture paths, temporary files and byte
// builders for the layouts that no tool here writes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tagtest {

// Path of a file made by make-tag-fixtures.sh.
std::string Fixture(const std::string& name);
// Names of all made files.
std::vector<std::string> FixtureNames();
std::string ReadBytes(const std::string& path);
// An ASCII path as UTF-16.
std::u16string Wide(const std::string& ascii);

// What mediainfo reported for a fixture; a missing figure is empty.
struct TMediaInfoFigures {
  std::optional<double> DurationMs;
  std::optional<int> SampleRate;
  std::optional<int> Channels;
  std::optional<double> BitRate;  // bit/s
};
TMediaInfoFigures MediaInfo(const std::string& name);

// A file in the temporary folder, removed again by the destructor.
class TTempFile {
public:
  explicit TTempFile(const std::string& bytes, const std::string& extension = ".bin");
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  const std::string& Path() const { return path_; }
  std::u16string WidePath() const { return Wide(path_); }
  void Rewrite(const std::string& bytes) const;
  // Overwrites bytes in place at an offset.
  void Patch(std::size_t offset, const std::string& bytes) const;

private:
  std::string path_;
};

std::string LE16(std::uint16_t v);
std::string LE32(std::uint32_t v);
std::string BE32(std::uint32_t v);
std::string BE24(std::uint32_t v);

// An ID3v2 tag of the given major version whose header declares bodySize
// (plus padding) bytes after the header: frames (id, flags, data) in the
// version's layout, then zero padding.
struct TID3Frame {
  std::string ID;
  std::string Data;
  std::uint16_t Flags = 0;
};
std::string ID3v2Tag(int version, const std::vector<TID3Frame>& frames, std::size_t padding = 0,
                     std::uint8_t flags = 0);

// An APE tag: items (key, value), the footer and optionally a header.
std::string APETag(int version, const std::vector<std::pair<std::string, std::string>>& items,
                   bool withHeader = false, std::uint32_t itemCount = UINT32_MAX);
// A 128-byte ID3v1 tag.
std::string ID3v1Tag(const std::string& title, const std::string& artist);

// An MPEG-1 Layer III frame at 128 kbit/s, 44100 Hz, stereo (417 bytes);
// body is placed after the 4-byte header.
std::string MPEGFrame(const std::string& body = {});

// Writes bit fields most significant bit first.
class TBitWriter {
public:
  void Put(std::uint32_t value, int bits);
  std::string Bytes() const;

private:
  std::vector<bool> bits_;
};

} // namespace tagtest
