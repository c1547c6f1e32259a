// The text a second start of the player hands to the running one: the time
// in milliseconds since 30 December 1899, the current folder and the
// command line, joined by "|".
#pragma once

#include <string>
#include <string_view>

struct THandOver {
  std::string TimeText;
  std::string Folder;
  std::string CommandLine; // may itself hold "|"
};

// now: a date-time (days since 30 December 1899).
std::string BuildHandOverText(double now, std::string_view folder, std::string_view commandLine);
// False for a text without two "|".
bool SplitHandOverText(std::string_view text, THandOver& handOver);
// The time text as a date-time; 0 when it is not a number.
double HandOverTime(std::string_view timeText);
