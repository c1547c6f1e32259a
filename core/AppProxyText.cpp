/*
 * Joins the parts of a hand-over into one text and splits them again, the time travelling as a
 * whole number of milliseconds.
 */
#include "AppProxyText.h"

#include "SysUtils.h"

#include <cmath>

namespace {
constexpr double MillisecondsPerDay = 86400000.0;
}

std::string BuildHandOverText(double now, std::string_view folder, std::string_view commandLine) {
  // A time of 1.5 days is written as 129600000, which HandOverTime divides back to 1.5.
  return classlib::IntToStr(std::llround(now * MillisecondsPerDay)) + "|" + std::string(folder) + "|" +
         std::string(commandLine);
}

bool SplitHandOverText(std::string_view text, THandOver& handOver) {
  const std::size_t first = text.find('|');
  if (first == std::string_view::npos) return false;
  // Only the first two bars separate: "5|C:\a|x|y" gives the command line "x|y".
  const std::size_t second = text.find('|', first + 1);
  if (second == std::string_view::npos) return false;
  handOver.TimeText = text.substr(0, first);
  handOver.Folder = text.substr(first + 1, second - first - 1);
  handOver.CommandLine = text.substr(second + 1);
  return true;
}

double HandOverTime(std::string_view timeText) {
  double ms = 0;
  if (!classlib::TryStrToFloat(timeText, ms) || !std::isfinite(ms)) return 0;
  return ms / MillisecondsPerDay;
}
