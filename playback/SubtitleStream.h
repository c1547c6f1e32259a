// One subtitle file read into a list of cues: MicroDVD, SubViewer 2.0,
// SubRip and SSA; SAMI is recognised but yields no cues. Times are 100-ns
// units, MicroDVD frames times 400,000 (their time at 25 frames a second).
// Portable.
#pragma once

#include "Classes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TSubtitle {
  std::int64_t Start = 0;
  std::int64_t Stop = 0;
  std::string Text; // line breaks are CR LF
};

class TSubtitleStream {
public:
  std::vector<TSubtitle> Cues;
  // "SubV10(MicroDVD)", "SubV20", "SubRip", "SAMI", "SSA", "Unknown"; empty
  // before the first load.
  std::string FormatName;
  std::string FileName; // without its folder
  std::int32_t LastIndex = -1;
  // The cue texts are UTF-8: the file starts with the UTF-8 byte-order mark.
  // Otherwise they are the file's bytes, of whatever code page it was
  // written in.
  bool Utf8 = false;

  // Raises classlib::EFOpenError when the file cannot be opened.
  void LoadFromFile(const std::string& fileName);
  void LoadFromStream(classlib::TStream& stream);
  // The text of the last cue in file order with Start <= time <= Stop;
  // empty (LastIndex -1) when none.
  std::string TextAt(std::int64_t time);
  void Clear();
  void AddSubtitle(std::string text, std::int64_t start, std::int64_t stop);
};

// The conversions, one field at a time; a field past the end of the text
// does not convert.
namespace subtime {
// hh:mm:ss,mmm; 0 when a field does not convert.
std::int64_t SubRip(std::string_view text);
// hh:mm:ss.cc; -1 when a field does not convert.
std::int64_t SubViewer(std::string_view text);
// h:mm:ss.cc; -1 when a field does not convert.
std::int64_t SSA(std::string_view text);
// A frame number in 0 ... 2^31 - 1 times 400,000; -1 for anything else.
std::int64_t MicroDVDFrame(std::string_view text);
} // namespace subtime

