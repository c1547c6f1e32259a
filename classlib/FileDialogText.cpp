/*
 * Converts between the program's filter and file-name texts and the zero-separated lists of the
 * file dialogs, working on plain strings without calling the system.
 */
#include "FileDialogText.h"

#include "SysUtils.h"

#include <algorithm>

namespace classlib {

std::string MakeFilterList(std::string_view filter) {
  if (filter.empty()) return {};
  std::string list(filter);
  for (char& c : list)
    if (c == '|') c = '\0';
  list.append(2, '\0');
  return list;
}

std::vector<std::string> SplitFileList(std::string_view buffer, std::size_t fileOffset) {
  const bool list = fileOffset > 0 && fileOffset <= buffer.size() && buffer[fileOffset - 1] == '\0';
  if (!list) {
    // Cut at the first zero, so leftovers behind a shorter name are ignored.
    const std::string_view name = buffer.substr(0, std::min(buffer.find('\0'), buffer.size()));
    if (name.empty()) return {};
    return {std::string(name)};
  }
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos < buffer.size()) {
    const std::size_t end = std::min(buffer.find('\0', pos), buffer.size());
    if (end == pos) break;
    parts.emplace_back(buffer.substr(pos, end - pos));
    pos = end + 1;
  }
  // A lone part has no names to join to it and is returned as it stands.
  if (parts.size() <= 1) return parts;
  std::string folder = parts.front();
  if (!IsPathDelimiter(folder.back())) folder += '\\';
  std::vector<std::string> names;
  for (std::size_t i = 1; i < parts.size(); ++i) names.push_back(folder + parts[i]);
  return names;
}

} // namespace classlib
