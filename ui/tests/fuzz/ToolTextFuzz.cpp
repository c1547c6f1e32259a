// libFuzzer entry of the texts the tool windows parse: the first byte picks
// the separator, the rest is an aspect ratio, a typed shift, an information
// text and a search over its lines.
#include "ToolRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = data[0] % 2 == 0 ? ',' : '.';
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const classlib::TPoint ratio = tools::ParseRatio(text);
  if (ratio.X <= 0 || ratio.Y <= 0) std::abort();
  if (const auto shift = tools::ParseShift(text, separator); shift && (*shift < -3000 || *shift > 3000)) std::abort();

  std::vector<std::string> titles;
  for (const auto& [name, value] : tools::SplitInfo(text)) titles.push_back(name + value);
  tools::TJumpFilter jump;
  jump.Load(titles);
  jump.Filter(text.substr(0, text.size() % 4));
  if (jump.ShownTitles().size() != jump.ShownIndexes().size()) std::abort();
  tools::CenterOnCursor({static_cast<int>(text.size()), 0}, 10, 10);
  return 0;
}
