/*
 * Fills the AviSynth template in one pass, after turning the file name into a script string; if
 * that fails, no script is made.
 */
#include "AviSynthScript.h"

#include "SysUtils.h"

#include <algorithm>

namespace {

std::optional<std::string> ScriptString(std::string_view text) {
  // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and so as
  // control characters.
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return std::nullopt;
  if (text.find('"') == std::string_view::npos) return "\"" + std::string(text) + "\"";
  // An empty name has returned above, so back() has a character to read. A final quote would run
  // into the closing three.
  if (text.find("\"\"\"") != std::string_view::npos || text.back() == '"') return std::nullopt;
  return "\"\"\"" + std::string(text) + "\"\"\"";
}

} // namespace

std::optional<std::string> ExpandAviSynthTemplate(std::string_view templ, std::string_view fileName,
                                                  std::string_view pluginFolder) {
  const std::optional<std::string> source = ScriptString(fileName);
  if (!source) return std::nullopt;
  // One pass over the template, so that neither inserted text is read again.
  std::string out;
  std::size_t i = 0;
  while (i < templ.size()) {
    if (classlib::StartsText("{SOURCE}", templ.substr(i))) {
      out += *source;
      i += 8;
    } else if (classlib::StartsText("{PLUGS}", templ.substr(i))) {
      out += pluginFolder;
      i += 7;
    } else {
      out += templ[i++];
    }
  }
  return out;
}
