// Fuzz entry of the AVI parser and the sample providers: the input becomes
// a file that is parsed, indexed, described and read whole, alone and as
// two joined parts.
#include "AVIData.h"
#include "AVIParser.h"
#include "CachedFile.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Sizes one buffer from MaxSampleSize and reuses it for each sample, so a provider whose
// GetSampleInfo reports more than its own maximum hits the trap before ReadSample could write past
// the end.
void ReadAll(TMediaData& data) {
  data.MediaType();
  data.Name();
  data.Duration();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(data.MaxSampleSize()));
  for (std::int64_t n = 0; n < data.SampleCount(); ++n) {
    const TSampleInfo info = data.GetSampleInfo(n);
    if (info.Size > static_cast<std::int64_t>(buffer.size()))
      __builtin_trap();
    data.ReadSample(n, buffer.data());
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  // The address of the static itself makes the name; it is built once and each input of the
  // process overwrites the same file.
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("avi_fuzz_" + std::to_string(reinterpret_cast<std::uintptr_t>(&path)) + ".avi")).string();
  {
    // The inner scope closes the stream, so the bytes are flushed before TCachedFile opens the
    // path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }
  TCachedFile file(path);
  file.RebuidCache(5, 65536);
  TAVIParser parser(file);
  parser.IsTruncated();
  parser.Parse();
  parser.LoadIndex(true);
  parser.FileDuration();
  for (int s = 0; s < parser.StreamCount(); ++s) {
    parser.StreamDuration(s);
    TAVIData data(parser, s);
    ReadAll(data);
    // Joining a stream with itself gives two parts of equal format, which reaches the lookup
    // across a part boundary.
    TMultiAVIData joined;
    joined.AddAVIStream(parser, s);
    joined.AddAVIStream(parser, s);
    ReadAll(joined);
  }
  LoadAVIKeyFrames(file);
  std::remove(path.c_str());
  return 0;
}
