// Text parsers for skin attributes: comma pairs, integers with defaults,
// "#RRGGBB" colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Types.h"

// Index 0: the text before the first ","; 1: the text after it.
std::string PairPart(std::string_view text, int index);
std::int64_t StrToIntDefault(std::string_view text, std::int64_t def);
struct TIntPair {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  friend bool operator==(const TIntPair&, const TIntPair&) = default;
};
TIntPair StrToPair(std::string_view text, std::int64_t defX, std::int64_t defY);
// The six characters after the first as RRGGBB, a colour 0x00BBGGRR; 255
// when they are not hexadecimal.
classlib::TColor HTMLToColor(std::string_view text);
