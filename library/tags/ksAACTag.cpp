/*
 * Reads the stream properties of a raw AAC file together with its ID3v1, ID3v2 and APE tags, all
 * through one open stream. The ID3v2 tag has to be read before the audio header, because its
 * DataStart is the origin of each header offset and of the duration. RecognizeHeaderType then
 * selects the ADIF or the ADTS reader, and both take their fields through ReadBits, which serves
 * them from a cached window of the file.
 */
#include "ksAACTag.h"

#include "SysUtils.h"
#include "ksTagStream.h"
#include "ksUtils.h"

#include <cstring>

namespace {

constexpr std::int64_t kSampleRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                           16000, 12000, 11025, 8000,  0,     0,     0,     0};
constexpr const char* kMPEGVersions[3] = {"Unknown", "MPEG-2", "MPEG-4"};
constexpr const char* kProfiles[5] = {"Unknown", "AAC Main", "AAC LC", "AAC SSR", "AAC LTP"};
constexpr std::size_t kCacheSize = 4096;
constexpr std::uint32_t kADTSSync = 0xFFF;
constexpr std::uint32_t kVariableFullness = 0x7FF;

} // namespace

kxAACTag::kxAACTag(const std::u16string& fileName) {
  // One open file for the stream and all three tags.
  kxTagStream source(classlib::WideToAnsi(fileName));
  Load(fileName, source);
}

kxAACTag::kxAACTag(kxTagStream& source) { Load(classlib::AnsiToWide(source.FileName()), source); }

void kxAACTag::Load(const std::u16string& fileName, kxTagStream& source) {
  // A stream that failed to open is still accepted when the file exists; FileName is then set, but
  // LoadFromStream returns false.
  if (!source.Opened() && !TagFileExists(fileName)) return;
  FileName = fileName;
  ID3v1 = kxID3v1Tag(source);
  ID3v2 = kxID3v2Tag(source);
  APE = kxAPETag(fileName, source);
  LoadFromStream(source);
}

// Uses the ID3v2 member as it stands; the tags are not read again here.
bool kxAACTag::LoadFromFile() {
  kxTagStream source(classlib::WideToAnsi(FileName));
  return LoadFromStream(source);
}

bool kxAACTag::LoadFromStream(kxTagStream& source) {
  if (!source.Opened()) return false;
  try {
    FileSize = source.Size();
    HeaderTypeID = RecognizeHeaderType(source);
    if (HeaderTypeID == aacHeaderADIF) ReadADIF(source);
    else if (HeaderTypeID == aacHeaderADTS) ReadADTS(source);
    return true;
  } catch (const classlib::EStreamError&) {
    return false;
  }
}

// Loads four bytes as one big-endian word, shifts out the bits before the position, then shifts
// the wanted ones down. Position 30 with count 13 starts at byte 3, bit 6: left by 6, right by 19.
// count must be at least 1, since a shift by 32 is undefined.
std::uint32_t kxAACTag::ReadBits(classlib::TStream& source, std::int64_t position, int count) {
  const std::int64_t byte = position / 8;
  // The window is reloaded unless all four bytes of the word lie inside it. It is zeroed first,
  // which gives the zero bits past the end of the file.
  if (cacheStart_ < 0 || byte < cacheStart_ || byte + 4 > cacheStart_ + std::int64_t(kCacheSize)) {
    cache_.assign(kCacheSize, 0);
    cacheStart_ = byte;
    if (SeekTo(source, byte)) ReadUpTo(source, cache_.data(), kCacheSize);
  }
  const std::uint32_t word = GetBE32(&cache_[static_cast<std::size_t>(byte - cacheStart_)]);
  return (word << (position % 8)) >> (32 - count);
}

std::uint8_t kxAACTag::RecognizeHeaderType(classlib::TStream& source) {
  std::uint8_t b[4] = {};
  if (!SeekTo(source, ID3v2.DataStart)) return aacHeaderUnknown;
  ReadUpTo(source, b, 4);
  if (std::memcmp(b, "ADIF", 4) == 0) return aacHeaderADIF;
  // The ADTS sync word is followed by the ID bit and a layer of 00; MPEG
  // audio frames share the sync bits but carry a layer of 01 to 11.
  if (b[0] == 0xFF && (b[1] & 0xF6) == 0xF0) return aacHeaderADTS;
  return aacHeaderUnknown;
}

void kxAACTag::ReadADIF(classlib::TStream& source) {
  // The 32 bits skipped are the "ADIF" mark itself.
  std::int64_t p = ID3v2.DataStart * 8 + 32;
  // Either step covers the flag just read and the two bits before the bitstream type: 1 + 72 + 2,
  // or 1 + 2.
  p += ReadBits(source, p, 1) ? 75 : 3;  // copyright id present: the 72-bit id follows
  const bool variable = ReadBits(source, p, 1) != 0;
  BitRateTypeID = variable ? aacBitRateVariable : aacBitRateConstant;
  p += 1;
  BitRate = ReadBits(source, p, 23);
  // Passes the 23-bit rate and two 4-bit fields, 31 bits in all; a constant-rate header also has a
  // 20-bit buffer fullness, which makes 51.
  p += variable ? 31 : 51;
  MPEGVersionID = 2;
  ProfileID = static_cast<std::uint8_t>(ReadBits(source, p, 2) + 1);
  SampleRate = kSampleRates[ReadBits(source, p + 2, 4)];
  Channels = static_cast<std::uint8_t>(ReadBits(source, p + 6, 4) + ReadBits(source, p + 10, 4) +
                                       ReadBits(source, p + 14, 4) + ReadBits(source, p + 18, 2));
}

void kxAACTag::ReadADTS(classlib::TStream& source) {
  std::int64_t frames = 0;
  std::int64_t total = 0;
  // Each pass reads one frame header and adds its length to reach the next. A constant rate needs
  // only the first frame; a variable one is walked until sync is lost, a length is 0 or the file
  // ends.
  for (;;) {
    ++frames;
    const std::int64_t p = (ID3v2.DataStart + total) * 8;
    if (ReadBits(source, p, 12) != kADTSSync) break;
    MPEGVersionID = ReadBits(source, p + 12, 1) ? 1 : 2;
    ProfileID = static_cast<std::uint8_t>(ReadBits(source, p + 16, 2) + 1);
    SampleRate = kSampleRates[ReadBits(source, p + 18, 4)];
    const std::uint32_t configuration = ReadBits(source, p + 23, 3);
    Channels = static_cast<std::uint8_t>(configuration == 7 ? 8 : configuration);  // 7 is 7.1
    // The frame length stands at bit 30 for both MPEG versions.
    const std::uint32_t frameLength = ReadBits(source, p + 30, 13);
    total += frameLength;
    // The 11-bit buffer fullness directly follows the length, at 30 + 13; all ones marks a
    // variable rate.
    BitRateTypeID = ReadBits(source, p + 43, 11) == kVariableFullness ? aacBitRateVariable : aacBitRateConstant;
    if (BitRateTypeID == aacBitRateConstant) break;
    if (frameLength == 0) break;  // would stay on the same frame
    if (ID3v2.DataStart + total >= FileSize) break;
  }
  TotalFrames = frames;
  // Mean bits per frame times frames per second, at 1024 samples a frame. One 372-byte frame at
  // 44100 Hz gives 2.90625 * 44100, rounded to 128166 bit/s. frames is at least 1 here.
  BitRate = RoundToEven(double(SampleRate) * (double(total) * 8 / 1024 / double(frames)));
}

std::string kxAACTag::GetMPEGVersion() const { return kMPEGVersions[MPEGVersionID < 3 ? MPEGVersionID : 0]; }
std::string kxAACTag::GetProfile() const { return kProfiles[ProfileID < 5 ? ProfileID : 0]; }

double kxAACTag::GetDuration() const {
  return BitRate != 0 ? double(FileSize - ID3v2.DataStart) * 8 / double(BitRate) : 0;
}
