// libFuzzer entry of the subtitle reader: the input is a subtitle file.
// Every cue's text then goes through the OSD's line and markup rules.
#include "OSDText.h"
#include "SubtitleStream.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  classlib::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  TSubtitleStream subs;
  subs.LoadFromStream(stream);
  for (std::int64_t t : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{10000000}, INT64_MAX}) (void)subs.TextAt(t);
  std::uint8_t style = 0;
  for (const TSubtitle& cue : subs.Cues) {
    TOSDLineCutter lines(cue.Text);
    for (std::string line; lines.Next(line);) (void)SplitMarkup(line, style);
  }
  return 0;
}
