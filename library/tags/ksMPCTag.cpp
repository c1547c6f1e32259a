/*
 * Reads a 32-byte Musepack header and derives version, rates, frame count and profile from it.
 * Load takes the ID3v2 tag first because the header is sought behind it; LoadFromStream then fills
 * the fields and reads the ID3v1 and APE tags, but only for a known stream version. The static
 * getters work on the header record, where the stream version decides which bits hold a value,
 * while GetBitRate and GetDuration compute from the stored fields.
 */
#include "ksMPCTag.h"

#include "SysUtils.h"
#include "ksTagStream.h"
#include "ksUtils.h"

namespace {

constexpr std::uint32_t kSV7 = 0x072B504D;   // "MP+" and 7
constexpr std::uint32_t kSV71 = 0x172B504D;  // "MP+" and 0x17
constexpr std::int64_t kSampleRates[4] = {44100, 48000, 37800, 32000};
constexpr const char* kProfileNames[13] = {"Unknown",     "Thumb",        "Radio",       "Standard", "Xtreme",
                                           "Insane",      "BrainDead",    "--quality 9", "--quality 10",
                                           "--quality 0", "--quality 1",  "Telephone",   "Experimental"};
// Profile ids by the profile field of stream versions 7 and 7.1.
constexpr std::uint8_t kProfileIDs[16] = {0, 12, 0, 0, 0, 9, 10, 11, 1, 2, 3, 4, 5, 6, 7, 8};

bool IsVersion7(std::uint8_t version) { return version == 7 || version == 71; }

} // namespace

kxMPCTag::kxMPCTag(const std::u16string& fileName) {
  // One open file for the stream and all three tags.
  kxTagStream source(classlib::WideToAnsi(fileName));
  Load(fileName, source);
}

kxMPCTag::kxMPCTag(kxTagStream& source) { Load(classlib::AnsiToWide(source.FileName()), source); }

void kxMPCTag::Load(const std::u16string& fileName, kxTagStream& source) {
  // With neither an open stream nor an existing file, the object keeps its defaults, FileName
  // included.
  if (!source.Opened() && !TagFileExists(fileName)) return;
  FileName = fileName;
  ID3v2 = kxID3v2Tag(source);
  LoadFromStream(source);
}

bool kxMPCTag::LoadFromFile() {
  kxTagStream source(classlib::WideToAnsi(FileName));
  return LoadFromStream(source);
}

bool kxMPCTag::LoadFromStream(kxTagStream& source) {
  TMPCHeader header;
  if (ID3v2.Exists()) header.ID3v2Size = ID3v2.DataStart;
  if (!ReadHeader(source, header)) return false;
  if (header.FileSize > 0 && GetStreamVersion(header) != 0) {
    Valid = true;
    FileSize = header.FileSize;
    StreamVersion = GetStreamVersion(header);
    SampleRate = GetSampleRate(header);
    ChannelModeID = GetChannelMode(header);
    FrameCount = GetFrameCount(header);
    BitRate = GetHeaderBitRate(header);
    ProfileID = GetProfileId(header);
    ID3v1 = kxID3v1Tag(source);
    APE = kxAPETag(FileName, source);
  }
  return true;
}

bool kxMPCTag::ReadHeader(kxTagStream& source, TMPCHeader& header) {
  if (!source.Opened()) return false;
  try {
    // The header counts only when all 32 bytes are there; a shorter file fails.
    if (!SeekTo(source, header.ID3v2Size) ||
        ReadUpTo(source, header.ByteArray.data(), header.ByteArray.size()) != header.ByteArray.size()) {
      return false;
    }
    for (std::size_t i = 0; i < header.IntegerArray.size(); ++i) header.IntegerArray[i] = GetLE32(&header.ByteArray[4 * i]);
    header.FileSize = source.Size();
    return true;
  } catch (const classlib::EStreamError&) {
    return false;
  }
}

std::uint8_t kxMPCTag::GetStreamVersion(const TMPCHeader& header) {
  if (header.IntegerArray[0] == kSV7) return 7;
  if (header.IntegerArray[0] == kSV71) return 71;
  // Versions 4 to 6 have no signature: a file that carries another
  // format's is not one of them.
  if (HasForeignSignature(header.ByteArray.data(), header.ByteArray.size())) return 0;
  // Bits 1 to 4 of the second byte decide: 0x06 gives 3, so version 4; 0x0E gives 7, version 5;
  // 0x16 gives 11, version 6.
  switch ((header.ByteArray[1] >> 1) & 0x0F) {
  case 3: return 4;
  case 7: return 5;
  case 11: return 6;
  default: return 0;
  }
}

std::int64_t kxMPCTag::GetSampleRate(const TMPCHeader& header) { return kSampleRates[header.ByteArray[10] & 3]; }

std::uint8_t kxMPCTag::GetChannelMode(const TMPCHeader& header) {
  // With the top bit masked off, this tests bit 6: 0xC0 is joint stereo, 0xBF stereo.
  if (IsVersion7(GetStreamVersion(header))) return (header.ByteArray[11] & 0x7F) >= 0x40 ? mpcJointStereo : mpcStereo;
  return (header.ByteArray[2] & 0x7F) != 0 ? mpcJointStereo : mpcStereo;
}

std::int64_t kxMPCTag::GetFrameCount(const TMPCHeader& header) {
  switch (GetStreamVersion(header)) {
  // Version 4 keeps the count in the upper half of the word: 0x04D20000 is 1234 frames.
  case 4: return header.IntegerArray[1] >> 16;
  case 5: case 6: case 7: case 71: return static_cast<std::int32_t>(header.IntegerArray[1]);
  default: return 0;
  }
}

std::uint16_t kxMPCTag::GetHeaderBitRate(const TMPCHeader& header) {
  const std::uint8_t version = GetStreamVersion(header);
  // The top nine bits hold the rate, so 0x40000000 gives 128. The 0 for other versions makes
  // GetBitRate work out an average.
  return version == 4 || version == 5 ? static_cast<std::uint16_t>(header.IntegerArray[0] >> 23) : 0;
}

std::uint8_t kxMPCTag::GetProfileId(const TMPCHeader& header) {
  // The high four bits choose the profile: 0xA0 is entry 10, id 3, "Standard".
  return IsVersion7(GetStreamVersion(header)) ? kProfileIDs[header.ByteArray[10] >> 4] : 0;
}

std::uint16_t kxMPCTag::GetBitRate() const {
  if (BitRate != 0) return BitRate;
  if (FrameCount <= 0) return 0;
  // The average needs the audio bytes alone, so the tags come off the file size. 4000000 bytes in
  // 7656 frames at 44100 Hz last about 200 s and give 160 kbit/s.
  const std::int64_t audioBytes = FileSize - ID3v2.DataStart - APE.Size - (ID3v1.Exists() ? 128 : 0);
  return static_cast<std::uint16_t>(
      RoundToEven(double(audioBytes) * 8 * (double(SampleRate) / 1000) / double(FrameCount) / kSamplesPerFrame));
}

double kxMPCTag::GetDuration() const {
  return SampleRate > 0 ? double(FrameCount) * kSamplesPerFrame / double(SampleRate) : 0;
}

std::string kxMPCTag::GetProfile() const { return kProfileNames[ProfileID < 13 ? ProfileID : 0]; }
