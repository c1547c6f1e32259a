// Display names for file-format keys, video codec codes (FourCC) and WAVE
// format tags. Constant tables; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The long name of an upper-case file-format key ("AVI"); "n/a" for others.
// Keys compare case-sensitively.
std::string GetFormatDescription(std::string_view format);
// The description of a video codec code; ASCII letters are upper-cased
// first. "Unknown yet" for codes not in the table.
std::string GetFourCCDescription(std::string_view fourCC);
// The name of an audio codec by its WAVE format tag; "Unknown" for tags not
// in the table (tag 0 gives "<Unknown>").
std::string GetWaveFormatName(std::uint16_t formatTag);
