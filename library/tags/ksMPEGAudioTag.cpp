/*
 * Finds the first MPEG audio frame and works out bit rate, frame count and duration from it. The
 * constructors load both ID3 tags before LoadFromStream, which starts its search where the ID3v2
 * data ends. FindFrame accepts a header when a second valid one stands exactly one frame length
 * later, then looks for a Xing or VBRI header inside the frame. The results stay in Frame and VBR,
 * and the getters prefer the VBR counts over the constant-rate estimate, so the summary fields are
 * filled only after the search.
 */
#include "ksMPEGAudioTag.h"

#include "ksFile.h"
#include "ksTagStream.h"
#include "ksUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// kbit/s by [version code][layer code][bit-rate index]; MPEG-2 rows serve MPEG-2.5.
constexpr std::uint16_t kMPEG1Rates[4][16] = {
    {},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},     // Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},    // Layer II
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}, // Layer I
};
constexpr std::uint16_t kMPEG2Rates[4][16] = {
    {},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
};
// Hz by [version code][sample-rate index].
constexpr std::uint16_t kSampleRates[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};
constexpr const char* kLayerNames[4] = {"Layer ?", "Layer III", "Layer II", "Layer I"};

} // namespace

kxMPEGAudioTag::kxMPEGAudioTag(std::string fileName) : FileName(std::move(fileName)) {
  kxTagStream source(FileName);
  ID3v1 = kxID3v1Tag(source);
  ID3v2 = kxID3v2Tag(source);
  LoadFromStream(source);
}

kxMPEGAudioTag::kxMPEGAudioTag(kxTagStream& source) : FileName(source.FileName()) {
  ID3v1 = kxID3v1Tag(source);
  ID3v2 = kxID3v2Tag(source);
  LoadFromStream(source);
}

void kxMPEGAudioTag::ResetFrameData() {
  VBR = {};
  Frame = {};
  FileLength = 0;
  DataStart = 0;
  // These ids are values no accepted header has, such as sample-rate index 3, whose table entry is
  // 0; a plain zero version would read as MPEG-2.5.
  Frame.VersionID = mpvReserved;
  Frame.SampleRateID = 3;
  Frame.ModeID = 4;
  Frame.ModeExtensionID = 4;
}

void kxMPEGAudioTag::Clear() {
  ResetFrameData();
  ID3v1.Clear();
  ID3v2.Clear();
}

bool kxMPEGAudioTag::IsFrameHeader(const std::uint8_t* b) {
  // Besides the 11 sync bits, reserved versions and layers, bit-rate indexes 0 and 15, sample-rate
  // index 3 and emphasis 2 are refused, so the rate tables give non-zero values for an accepted
  // header.
  return b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && ((b[1] >> 3) & 3) != mpvReserved &&
         ((b[1] >> 1) & 3) != mplReserved && (b[2] >> 4) != 15 && (b[2] >> 4) != 0 &&
         ((b[2] >> 2) & 3) != 3 && (b[3] & 3) != 2;
}

// FF FB 90 64 decodes as MPEG-1 Layer III without CRC, bit-rate index 9 (128 kbit/s), sample-rate
// index 0 (44100 Hz), no padding, joint stereo.
TMPEGFrameData kxMPEGAudioTag::DecodeFrameHeader(const std::uint8_t* b) {
  TMPEGFrameData f;
  std::memcpy(f.Data.data(), b, 4);
  f.VersionID = (b[1] >> 3) & 3;
  f.LayerID = (b[1] >> 1) & 3;
  f.ProtectionBit = (b[1] & 1) == 0;
  f.BitRateID = b[2] >> 4;
  f.SampleRateID = (b[2] >> 2) & 3;
  f.PaddingBit = (b[2] & 2) != 0;
  f.PrivateBit = (b[2] & 1) != 0;
  f.ModeID = b[3] >> 6;
  f.ModeExtensionID = (b[3] >> 4) & 3;
  f.CopyrightBit = (b[3] & 8) != 0;
  f.OriginalBit = (b[3] & 4) != 0;
  return f;
}

bool kxMPEGAudioTag::IsFrameHeaderAt(const std::uint8_t* window, std::size_t count, std::size_t position) {
  // Testing position against count first keeps the unsigned difference from wrapping.
  return position <= count && count - position >= 4 && IsFrameHeader(window + position);
}

// An eighth of the samples in a frame: 48 stands for 384, 144 for 1152 and 72 for 576.
int kxMPEGAudioTag::GetCoefficient(const TMPEGFrameData& frame) {
  if (frame.LayerID == mplLayerI) return 48;
  if (frame.VersionID == mpvMPEG1 || frame.LayerID == mplLayerII) return 144;
  return 72;
}

int kxMPEGAudioTag::GetFrameBitRate(const TMPEGFrameData& frame) {
  const auto& table = frame.VersionID == mpvMPEG1 ? kMPEG1Rates : kMPEG2Rates;
  if (frame.VersionID == mpvReserved) return 0;
  return table[frame.LayerID & 3][frame.BitRateID & 15];
}

int kxMPEGAudioTag::GetSampleRate(const TMPEGFrameData& frame) {
  return kSampleRates[frame.VersionID & 3][frame.SampleRateID & 3];
}

int kxMPEGAudioTag::GetPadding(const TMPEGFrameData& frame) {
  if (!frame.PaddingBit) return 0;
  return frame.LayerID == mplLayerI ? 4 : 1;
}

std::uint16_t kxMPEGAudioTag::GetFrameLength(const TMPEGFrameData& frame) {
  const int sampleRate = GetSampleRate(frame);
  if (sampleRate == 0) return 0;
  // 128 kbit/s at 44100 Hz with coefficient 144 gives 417 bytes, the fraction dropped. The longest
  // frame the tables allow has 2881 bytes, so 16 bits are enough.
  const std::int64_t bytes = std::int64_t(GetCoefficient(frame)) * GetFrameBitRate(frame) * 1000 / sampleRate;
  return static_cast<std::uint16_t>(bytes + GetPadding(frame));
}

// The four header bytes plus the Layer III side information: 32 bytes or 17 for mono in MPEG-1, 17
// or 9 otherwise.
std::size_t kxMPEGAudioTag::GetVBRHeaderOffset(const TMPEGFrameData& frame) {
  const bool mono = frame.ModeID == 3;
  if (frame.VersionID == mpvMPEG1) return mono ? 21 : 36;
  return mono ? 13 : 21;
}

void kxMPEGAudioTag::FindFrame(const std::uint8_t* window, std::size_t count) {
  Frame = {};
  VBR = {};
  for (std::size_t p = 0; p <= kSearchPositions; ++p) {
    if (!IsFrameHeaderAt(window, count, p)) continue;
    const TMPEGFrameData candidate = DecodeFrameHeader(window + p);
    const std::uint16_t length = GetFrameLength(candidate);
    // A header counts only with its successor, both within the bytes read.
    if (length == 0 || !IsFrameHeaderAt(window, count, p + length)) continue;
    Frame = candidate;
    Frame.Found = true;
    Frame.Position = static_cast<std::int64_t>(p);
    Frame.Size = length;
    ReadVBRHeader(window, count, p + GetVBRHeaderOffset(Frame));
    return;
  }
}

void kxMPEGAudioTag::ReadVBRHeader(const std::uint8_t* window, std::size_t count, std::size_t offset) {
  VBR = {};
  std::uint8_t header[128] = {};
  // Whatever lies past the bytes read stays zero, so the parsers can use all 128 bytes of the
  // copy.
  if (offset < count) std::memcpy(header, window + offset, std::min<std::size_t>(128, count - offset));
  if (std::memcmp(header, "Xing", 4) == 0) ReadXingHeader(header);
  else if (std::memcmp(header, "VBRI", 4) == 0) ReadVBRIHeader(header);
}

void kxMPEGAudioTag::ReadXingHeader(const std::uint8_t* header) {
  VBR.Found = true;
  VBR.ID = "Xing";
  VBR.Frames = static_cast<std::int32_t>(GetBE32(header + 8));
  VBR.Bytes = static_cast<std::int32_t>(GetBE32(header + 12));
  VBR.Scale = header[119];
  VBR.VendorID.assign(reinterpret_cast<const char*>(header + 120), 8);
}

// Unlike in a Xing header, the byte count comes before the frame count.
void kxMPEGAudioTag::ReadVBRIHeader(const std::uint8_t* header) {
  VBR.Found = true;
  VBR.ID = "VBRI";
  VBR.Scale = header[9];
  VBR.Bytes = static_cast<std::int32_t>(GetBE32(header + 10));
  VBR.Frames = static_cast<std::int32_t>(GetBE32(header + 14));
}

bool kxMPEGAudioTag::LoadFromFile() {
  kxTagStream source(FileName);
  return LoadFromStream(source);
}

bool kxMPEGAudioTag::LoadFromStream(kxTagStream& source) {
  ResetFrameData();
  kxFile file(source);
  if (!file.Opened) return false;
  FileLength = file.Size();
  std::vector<std::uint8_t> window(kWindowSize);
  const auto search = [&](std::int64_t from) {
    std::fill(window.begin(), window.end(), 0);
    if (!file.Seek(from) || !file.Read(window.data(), kWindowSize)) return std::int64_t(0);
    FindFrame(window.data(), static_cast<std::size_t>(file.LastCount));
    return file.LastCount;
  };
  DataStart = ID3v2.DataStart;
  // The left side runs first and sets Frame. A second try in the middle of the file is made only
  // when the first window was full; a short read means the file has ended.
  if (search(DataStart) == std::int64_t(kWindowSize) && !Frame.Found) search((FileLength - ID3v2.Size) / 2);
  if (!Frame.Found) {
    Clear();
    return false;
  }
  Layer = kLayerNames[Frame.LayerID & 3];
  BitRate = GetBitRate();
  SampleRate = static_cast<std::uint16_t>(GetSampleRate(Frame));
  Frames = GetFrameCount();
  Duration = RoundToEven(GetDuration() * 1000);
  return true;
}

std::int64_t kxMPEGAudioTag::AudioSize() const {
  return FileLength - DataStart - (ID3v1.Exists() ? 128 : 0) - Frame.Position;
}

std::uint16_t kxMPEGAudioTag::GetBitRate() const {
  if (VBR.Found && VBR.Frames > 0) {
    // Turns the frame length formula round: 4180000 bytes in 10000 frames are 418 a frame, at
    // 44100 Hz and coefficient 144 about 128 kbit/s.
    const double perFrame = double(VBR.Bytes) / double(VBR.Frames) - GetPadding(Frame);
    return static_cast<std::uint16_t>(
        RoundToEven(perFrame * GetSampleRate(Frame) / GetCoefficient(Frame) / 1000));
  }
  return static_cast<std::uint16_t>(GetFrameBitRate(Frame));
}

std::int64_t kxMPEGAudioTag::GetFrameCount() const {
  if (VBR.Found) return VBR.Frames;
  return Frame.Size > 0 ? AudioSize() / Frame.Size : 0;
}

double kxMPEGAudioTag::GetDuration() const {
  if (!Frame.Found) return 0;
  const int sampleRate = GetSampleRate(Frame);
  // Coefficient times 8 is the samples in a frame: 10000 frames of 1152 at 44100 Hz last 261.2 s.
  if (VBR.Found && VBR.Frames > 0) return sampleRate ? double(GetCoefficient(Frame)) * 8 * VBR.Frames / sampleRate : 0;
  const int bitRate = GetFrameBitRate(Frame);
  return bitRate ? double(AudioSize()) * 8 / (double(bitRate) * 1000) : 0;
}
