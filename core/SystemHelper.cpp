/*
 * Converts times, points, number lists and version strings to and from text. The point parsers
 * share one 32-bit number check but differ in how they treat bad input.
 */
#include "SystemHelper.h"

#include "SysUtils.h"

using classlib::Format;
using classlib::StringReplaceAll;
using classlib::TPoint;

std::string TSystemHelper::FormatTime(std::string_view templ, std::int64_t time) {
  // The time is in 100-ns units: 37,230,050,000 is 3,723,005 ms, and "{H}:{M}:{S}.{MS}" gives
  // "1:02:03.005". Minutes wrap at 60 even if the template has no "{H}".
  const std::int64_t milliseconds = time / 10000;
  const int ms = static_cast<int>(milliseconds % 1000);
  const int seconds = static_cast<int>(milliseconds / 1000 % 60);
  const int minutes = static_cast<int>(milliseconds / 60000 % 60);
  const std::int64_t hours = milliseconds / 3600000;
  std::string text(templ);
  // Only what the template holds is formatted.
  auto put = [&text](std::string_view macro, auto format) {
    if (text.find(macro) != std::string::npos) text = StringReplaceAll(text, macro, format());
  };
  put("{H}", [&] { return Format("%lld", static_cast<long long>(hours)); });
  put("{M}", [&] { return Format("%.2d", minutes); });
  put("{m}", [&] { return Format("%d", minutes); });
  put("{S}", [&] { return Format("%.2d", seconds); });
  put("{MS}", [&] { return Format("%.3d", ms); });
  return text;
}

std::string TSystemHelper::JoinNumbers(char separator, const std::vector<int>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += separator;
    text += classlib::IntToStr(numbers[i]);
  }
  return text;
}

std::string TSystemHelper::PointToText(TPoint point) { return Format("%d,%d", point.X, point.Y); }

namespace {
bool TryInt32(std::string_view text, int& value) {
  std::int64_t v = 0;
  // The range check comes before the narrowing, and on failure `value` is left untouched.
  if (!classlib::TryStrToInt(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}
} // namespace

TPoint TSystemHelper::TextToPoint(std::string_view text) {
  TPoint p;
  const std::size_t comma = text.find(',');
  // Lenient, unlike StrToPoint: "12" or "12,x" still sets X to 12.
  if (!TryInt32(text.substr(0, comma), p.X)) return p;
  if (comma != std::string_view::npos) TryInt32(text.substr(comma + 1, 200), p.Y);
  return p;
}

int TSystemHelper::GetNumber(std::string_view text, int index) {
  int field = 0;
  std::uint32_t value = 0; // wraps on absurdly long digit runs
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (field == index) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    } else if (++field > index) {
      break;
    }
  }
  return static_cast<int>(value);
}

TPoint StrToPoint(std::string_view text) {
  const std::size_t comma = text.find(',');
  TPoint p;
  // Both halves must parse, else the partly filled point is dropped for a default one.
  if (comma == std::string_view::npos || !TryInt32(text.substr(0, comma), p.X) ||
      !TryInt32(text.substr(comma + 1), p.Y))
    return {};
  return p;
}

bool IsDirectX8Version(std::string_view version) {
  auto digit = [&](std::size_t i) {
    if (i >= version.size() || version[i] < '0' || version[i] > '9')
      throw classlib::EConvertError("'" + std::string(version) + "' is not a valid DirectX version");
    return version[i] - '0';
  };
  const int major = digit(0);
  // Expects the form "4.08": minor 8 gives true, "4.07" gives false. The character at index 1 is
  // not checked, while a missing digit raises EConvertError.
  const int minor = digit(2) * 10 + digit(3);
  return !(major == 4 && minor <= 7);
}
