// The WinLIRC line protocol: "<code> <repeat> <button> <remote>" per line.
// Received bytes are buffered; every complete line is handled; a pending line
// longer than MaxLine is dropped. Portable.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TWinIRCLineBuffer {
public:
  static constexpr std::size_t MaxLine = 4096;
  // The complete lines the bytes finish, without their line ends.
  std::vector<std::string> Feed(std::string_view bytes);
  std::size_t Pending() const { return pending_.size(); }

private:
  std::string pending_;
  bool skipping_ = false; // the rest of an over-long line is dropped
};

// The button a line names, or nothing when the repeat filter drops it or the
// line is short of fields. repeatDelay on: a counter "0x" whose x lies between
// "1" and the character of code repeatDelayValue's low 8 bits is dropped.
std::optional<std::string> WinIRCButton(std::string_view line, bool repeatDelay, int repeatDelayValue);
