// Fuzz entry of the media information: the input becomes a file that is
// gathered (without the system's probes) and described by every text; then
// it serves as the format block of each media type the probes read.
#include "CachedFile.h"
#include "MediaInfo.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr TGuid kVideo = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr TGuid kAudio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr TGuid kSubtitle = {0xE487EB08, 0x6B26, 0x4BE9, {0x9D, 0xD3, 0x99, 0x34, 0x34, 0xD3, 0x13, 0xFD}};
constexpr TGuid kFormats[] = {
    {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}}, // VideoInfo
    {0x05589F82, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}}, // MPEGVideo
    {0xF72A76A0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}}, // VideoInfo2
    {0xE06D80E3, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}}, // MPEG2Video
    {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}}, // WaveFormatEx
};
constexpr TGuid kUTF8 = {0x87C0B230, 0x03A8, 0x4FDF, {0x80, 0x10, 0xB2, 0x7A, 0x58, 0x48, 0x20, 0x0D}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() /
       ("mediainfo_fuzz_" + std::to_string(reinterpret_cast<std::uintptr_t>(&path)) + ".bin"))
          .string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }
  // The report totals grow with every expansion: each input starts anew.
  ReportTotalSize = 0;
  ReportTotalDuration = 0;
  TCachedFile file(path);
  TMediaInfo info(file);
  info.RetreiveInfo();
  info.GetInfoText();
  info.ReplaceTAGs("%Size% %VideoBitRate% %AudioFormat% %VideoFPS% %MediaType% %VideoDuration%");
  info.ReplaceOSDTags("{AudioFormat}{AUDIOBITRATE}{CODECS}{DURATION}{VideoBitrate}{SIZE}");

  int videoIndex = -1;
  for (const TGuid& major : {kVideo, kAudio, kSubtitle}) {
    for (const TGuid& format : kFormats) {
      TProbeMediaType type{major, kUTF8, format, size ? bytes : nullptr, size};
      info.AddFastInfoType(type, 0, videoIndex);
      info.AddMediaDetType(type, 1.5, true, 25);
    }
  }
  info.GetInfoText();
  return 0;
}
