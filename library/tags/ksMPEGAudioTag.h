// MPEG-1, MPEG-2 and MPEG-2.5 audio, Layers I to III: the first frame of the
// file, a Xing or VBRI header behind it, and bit rate, sample rate, frame
// count and duration from them.
#pragma once

#include "ksID3v1Tag.h"
#include "ksID3v2Tag.h"

#include <array>
#include <cstdint>
#include <string>

class kxTagStream;

struct TMPEGVBRData {
  bool Found = false;
  std::string ID;  // "Xing" or "VBRI"
  std::int64_t Frames = 0;
  std::int64_t Bytes = 0;
  std::uint8_t Scale = 0;
  std::string VendorID;
};

struct TMPEGFrameData {
  bool Found = false;
  std::int64_t Position = 0;  // offset of the header in the window searched
  std::uint16_t Size = 0;     // frame length
  std::array<std::uint8_t, 4> Data{};
  std::uint8_t VersionID = 0;  // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
  std::uint8_t LayerID = 0;    // 0 reserved, 1 Layer III, 2 Layer II, 3 Layer I
  bool ProtectionBit = false;  // a CRC follows the header
  std::uint8_t BitRateID = 0;
  std::uint8_t SampleRateID = 0;
  bool PaddingBit = false;
  bool PrivateBit = false;
  std::uint8_t ModeID = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  std::uint8_t ModeExtensionID = 0;
  bool CopyrightBit = false;
  bool OriginalBit = false;
};

class kxMPEGAudioTag {
public:
  enum : std::uint8_t { mpvMPEG25 = 0, mpvReserved = 1, mpvMPEG2 = 2, mpvMPEG1 = 3 };
  enum : std::uint8_t { mplReserved = 0, mplLayerIII = 1, mplLayerII = 2, mplLayerI = 3 };
  static constexpr std::size_t kWindowSize = 3458;     // twice kSearchPositions
  static constexpr std::size_t kSearchPositions = 1729;

  // Opens the file once for the frame search and both ID3 tags.
  explicit kxMPEGAudioTag(std::string fileName);
  // Reads through a file another reader opened.
  explicit kxMPEGAudioTag(kxTagStream& source);

  // True when a frame was found. The ID3 tags must be read before.
  bool LoadFromFile();
  bool LoadFromStream(kxTagStream& source);
  void Clear();

  static bool IsFrameHeader(const std::uint8_t* bytes);
  static TMPEGFrameData DecodeFrameHeader(const std::uint8_t* bytes);
  // A valid header at position within the first count bytes of the window.
  static bool IsFrameHeaderAt(const std::uint8_t* window, std::size_t count, std::size_t position);
  static std::uint16_t GetFrameLength(const TMPEGFrameData& frame);
  static std::size_t GetVBRHeaderOffset(const TMPEGFrameData& frame);
  // Searches the first count bytes of the window; fills Frame and VBR.
  void FindFrame(const std::uint8_t* window, std::size_t count);
  void ReadVBRHeader(const std::uint8_t* window, std::size_t count, std::size_t offset);
  void ReadXingHeader(const std::uint8_t* header);
  void ReadVBRIHeader(const std::uint8_t* header);
  static int GetCoefficient(const TMPEGFrameData& frame);
  static int GetFrameBitRate(const TMPEGFrameData& frame);  // kbit/s
  static int GetSampleRate(const TMPEGFrameData& frame);    // Hz
  static int GetPadding(const TMPEGFrameData& frame);
  std::uint16_t GetBitRate() const;
  std::int64_t GetFrameCount() const;
  double GetDuration() const;  // seconds

  std::string FileName;
  std::int64_t FileLength = 0;
  // Where the audio data begins: behind the first ID3v2 tag and every
  // ID3v2 tag that follows it directly.
  std::int64_t DataStart = 0;
  TMPEGVBRData VBR;
  TMPEGFrameData Frame;
  kxID3v1Tag ID3v1;
  kxID3v2Tag ID3v2;
  std::string Layer;
  std::uint16_t BitRate = 0;
  std::uint16_t SampleRate = 0;
  std::int64_t Frames = 0;
  std::int64_t Duration = 0;  // milliseconds

private:
  void ResetFrameData();
  std::int64_t AudioSize() const;
};
