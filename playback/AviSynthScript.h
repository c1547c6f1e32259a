// The AviSynth script made from the user's template for one media file.
// Portable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The template with every "{SOURCE}" (ignoring case) replaced by the media
// file name as a script string and every "{PLUGS}" by pluginFolder. The
// name goes in double quotes, or in triple double quotes when it holds a
// double quote, so that it stays one string whatever it holds; a name that
// no script string can hold (one with """ in it, ending in a double quote,
// or with a control character) gives nothing.
std::optional<std::string> ExpandAviSynthTemplate(std::string_view templ, std::string_view fileName,
                                                  std::string_view pluginFolder);
