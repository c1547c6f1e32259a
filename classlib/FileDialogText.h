// Texts exchanged with the system's open and save dialogs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace classlib {

// "Text|*.txt|All|*.*" as the dialog wants it: the parts separated by zero
// bytes and ended by two of them. An empty filter gives an empty text.
std::string MakeFilterList(std::string_view filter);

// The names a dialog returned in its buffer: either one full name, or a
// folder followed by the chosen names, each ended by a zero byte and the list
// ended by an empty one. fileOffset is where the dialog says the (first) name
// starts: a list has a zero byte before it, a single full name does not, and
// may leave the end of a longer earlier name behind its own zero. Returns full
// names; the buffer end counts as the end of the list.
std::vector<std::string> SplitFileList(std::string_view buffer, std::size_t fileOffset);

} // namespace classlib
