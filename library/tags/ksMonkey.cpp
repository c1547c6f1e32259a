/*
 * Reads the header of a Monkey's Audio file in its two layouts and derives sample count, duration
 * and bit rate. The constructors read all three tags first, since LoadFromStream seeks behind the
 * ID3v2 tag and takes the tag bytes off the file size; LoadFromFile works with the tags already
 * held. Both layouts are read into local variables and copied to the members only after the whole
 * header was read, though FileSize, Version and VersionText are set on the way.
 */
#include "ksMonkey.h"

#include "SysUtils.h"
#include "ksTagStream.h"
#include "ksUtils.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::int64_t kDescriptorSize = 52;
constexpr std::int64_t kNewHeaderSize = 24;
constexpr std::int64_t kFirstDescriptorVersion = 3980;
// More samples than any file can hold (a year of 384 kHz audio).
constexpr std::int64_t kMaxSamples = std::int64_t(384000) * 3600 * 24 * 366;
enum : std::uint16_t { mfFlag8Bit = 0x01, mfFlag24Bit = 0x08 };
constexpr const char* kCompressionNames[7] = {"Unknown", "Fast", "Normal", "High", "Extra High", "Insane", "BrainDead"};

// Modes come in thousands: 3000 is "High", while 2500 is shown as the number itself.
std::string CompressionName(std::int64_t mode) {
  if (mode >= 0 && mode <= 6000 && mode % 1000 == 0) return kCompressionNames[mode / 1000];
  return classlib::IntToStr(mode);
}

// The older header layout is read without a block count per frame, so it follows from the version;
// versions 3800 to 3899 use the larger frame only with compression 4000.
std::int64_t BlocksPerFrame(std::int64_t version, std::int64_t compression) {
  if (version >= 3950) return 294912;
  if (version >= 3900 || (version >= 3800 && compression == 4000)) return 73728;
  return 9216;
}

} // namespace

kxMonkey::kxMonkey(const std::u16string& fileName) : FileName(classlib::WideToAnsi(fileName)) {
  kxTagStream source(FileName);
  ID3v1 = kxID3v1Tag(source);
  ID3v2 = kxID3v2Tag(source);
  APE = kxAPETag(fileName, source);
  LoadFromStream(source);
}

kxMonkey::kxMonkey(kxTagStream& source) : FileName(source.FileName()) {
  ID3v1 = kxID3v1Tag(source);
  ID3v2 = kxID3v2Tag(source);
  APE = kxAPETag(classlib::AnsiToWide(FileName), source);
  LoadFromStream(source);
}

bool kxMonkey::LoadFromFile() {
  kxTagStream source(FileName);
  return LoadFromStream(source);
}

bool kxMonkey::LoadFromStream(kxTagStream& source) {
  const std::int64_t tagBytes = (ID3v1.Exists() ? 128 : 0) + (ID3v2.Exists() ? ID3v2.DataStart : 0) +
                                (APE.Exists ? APE.Size : 0);
  std::int64_t compression = 0, flags = 0, channels = 0, sampleRate = 0, bits = 0;
  std::int64_t blocksPerFrame = 0, finalFrameBlocks = 0, totalFrames = 0;
  if (!source.Opened()) return false;
  try {
    FileSize = source.Size();
    if (!SeekTo(source, ID3v2.Exists() ? ID3v2.DataStart : 0)) return false;
    const auto readAll = [&](std::uint8_t* buffer, std::int64_t count) {
      return count >= 0 && ReadUpTo(source, buffer, static_cast<std::size_t>(count)) == std::size_t(count);
    };
    std::uint8_t id[6];
    if (!readAll(id, 6) || std::memcmp(id, "MAC ", 4) != 0) return false;
    Version = GetLE16(id + 4);
    VersionText = classlib::Format("%4.2f", Version / 1000.0);
    if (Version < kFirstDescriptorVersion) {
      std::uint8_t h[30];
      if (!readAll(h, 30)) return false;
      compression = GetLE16(h);
      flags = GetLE16(h + 2);
      channels = GetLE16(h + 4);
      sampleRate = GetLE32(h + 6);
      totalFrames = GetLE32(h + 18);
      finalFrameBlocks = GetLE32(h + 22);
      bits = (flags & mfFlag24Bit) ? 24 : (flags & mfFlag8Bit) ? 8 : 16;
      blocksPerFrame = BlocksPerFrame(Version, compression);
    } else {
      std::uint8_t d[46];
      // The six bytes read above belong to the 52-byte descriptor, so 46 remain.
      if (!readAll(d, 46)) return false;
      const std::int64_t descriptorBytes = GetLE32(d + 2);
      const std::int64_t headerBytes = GetLE32(d + 6);
      // Moves to the header when the descriptor has another length: one of 60 bytes means 8 bytes
      // further on.
      if (descriptorBytes != kDescriptorSize &&
          !SeekTo(source, source.Position() + descriptorBytes - kDescriptorSize)) {
        return false;
      }
      std::uint8_t h[kNewHeaderSize] = {};
      // A shorter header leaves zeros in the missing fields, and one that lacks the sample rate
      // ends up invalid.
      if (!readAll(h, std::min(headerBytes, kNewHeaderSize))) return false;
      compression = GetLE16(h);
      flags = GetLE16(h + 2);
      blocksPerFrame = GetLE32(h + 4);
      finalFrameBlocks = GetLE32(h + 8);
      totalFrames = GetLE32(h + 12);
      bits = GetLE16(h + 16);
      channels = GetLE16(h + 18);
      sampleRate = GetLE32(h + 20);
    }
  } catch (const classlib::EStreamError&) {
    return false;
  }
  CompressionMode = compression;
  FormatFlags = flags;
  Channels = channels;
  SampleRate = sampleRate;
  Bits = bits;
  // All three counts are 32-bit; their product can pass 2^63 only for
  // counts no real file holds, and such a header is not valid.
  if (totalFrames > 0 && blocksPerFrame >= 0 && finalFrameBlocks >= 0) {
    // The last frame has its own length: 100 frames of 294912 with 1000 in the last give 99 *
    // 294912 + 1000 = 29197288. With 32-bit counts the result fits in 64 unsigned bits.
    const std::uint64_t samples =
        std::uint64_t(totalFrames - 1) * std::uint64_t(blocksPerFrame) + std::uint64_t(finalFrameBlocks);
    if (samples <= std::uint64_t(kMaxSamples)) TotalSamples = std::int64_t(samples);
  }
  CompressionModeText = CompressionName(CompressionMode);
  if (SampleRate > 0) Duration = double(TotalSamples) / double(SampleRate);
  // Bits per second, not kbit/s.
  if (Duration > 0) BitRate = double(FileSize - tagBytes) * 8 / Duration;
  Valid = Bits > 0 && SampleRate > 0 && TotalSamples > 0 && Channels > 0;
  return Valid;
}

double kxMonkey::GetRatio() const {
  if (!Valid) return 0;
  // In percent of the uncompressed samples plus 44 bytes: 2000000 bytes for 1000000 stereo samples
  // of 16 bits are about 50.
  return double(FileSize) / (double(TotalSamples) * (double(Channels) * double(Bits) / 8) + 44) * 100;
}
