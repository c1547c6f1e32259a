/*
 * Splits and converts attribute text without throwing on malformed input: bad numbers yield the
 * caller's default and bad colours yield 255.
 */
#include "NiceUtil.h"

#include <limits>

#include "SysUtils.h"

std::string PairPart(std::string_view text, int index) {
  // Only the first comma splits: "1,2,3" gives "1" and "2,3", and the latter is then no number.
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return index == 0 ? std::string(text) : std::string();
  return std::string(index == 0 ? text.substr(0, comma) : text.substr(comma + 1));
}

std::int64_t StrToIntDefault(std::string_view text, std::int64_t def) {
  std::int64_t v;
  // Numbers outside the 32-bit range count as invalid, so callers may narrow an accepted result to
  // int.
  if (!classlib::TryStrToInt(text, v) || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max())
    return def;
  return v;
}

TIntPair StrToPair(std::string_view text, std::int64_t defX, std::int64_t defY) {
  return {StrToIntDefault(PairPart(text, 0), defX), StrToIntDefault(PairPart(text, 1), defY)};
}

classlib::TColor HTMLToColor(std::string_view text) {
  if (text.empty()) return 255;
  const std::string_view digits = text.substr(1, 6);
  if (digits.empty()) return 255;
  std::uint32_t v = 0;
  for (char ch : digits) {
    int d;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else return 255;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  // Swaps red and blue: "#FF8000" is read as 0xFF8000 and returned as 0x0080FF.
  return static_cast<classlib::TColor>(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
}
