/*
 * Reads preferences and language texts through the installed core, the typed readers parsing what
 * the string reader returns.
 */
#include "PlaybackHost.h"

#include "SysUtils.h"

std::string ReadPrefString(std::string_view key) { return PlaybackCore ? PlaybackCore->ReadPref(key) : std::string(); }

bool ReadPrefBool(std::string_view key) {
  const std::string v = ReadPrefString(key);
  return v == "1" || classlib::SameText(v, "yes") || classlib::SameText(v, "on");
}

std::int32_t ReadPrefInt(std::string_view key) {
  std::int64_t v = 0;
  // The range is checked before the cast: 3000000000 parses into 64 bits and gives 0, not a
  // wrapped number.
  if (!classlib::TryStrToInt(ReadPrefString(key), v) || v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<std::int32_t>(v);
}

std::string LangText(std::string_view key) {
  return PlaybackCore ? PlaybackCore->LangText(key) : "{" + std::string(key) + "}";
}
