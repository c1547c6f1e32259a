// libFuzzer entry point of the WinLIRC line reader: the bytes arrive in two
// reads split at the first byte's value.
#include "WinIRCLines.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = size ? data[0] % (size + 1) : 0;
  TWinIRCLineBuffer buffer;
  for (std::string_view part : {bytes.substr(0, cut), bytes.substr(cut)})
    for (const std::string& line : buffer.Feed(part)) {
      if (line.size() > TWinIRCLineBuffer::MaxLine) __builtin_trap();
      (void)WinIRCButton(line, true, 50);
      (void)WinIRCButton(line, false, 0);
    }
  if (buffer.Pending() > TWinIRCLineBuffer::MaxLine) __builtin_trap();
  return 0;
}
