/*
 * Cuts received bytes into lines and picks the button name out of a line. Feed keeps its state
 * between calls, so a line split over several reads comes out whole; WinIRCButton keeps none.
 */
#include "WinIRCLines.h"

namespace {
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}
} // namespace

std::vector<std::string> TWinIRCLineBuffer::Feed(std::string_view bytes) {
  std::vector<std::string> lines;
  for (char c : bytes) {
    // Either character ends a line. In "\r\n" the second finds nothing pending and adds no empty
    // line.
    if (c == '\n' || c == '\r') {
      if (!skipping_ && !pending_.empty()) lines.push_back(pending_);
      pending_.clear();
      skipping_ = false;
    } else if (!skipping_) {
      pending_ += c;
      if (pending_.size() > MaxLine) {
        pending_.clear();
        skipping_ = true;
      }
    }
  }
  return lines;
}

// Cuts fields off the front: "0000f40b 00 play tv" yields "play".
std::optional<std::string> WinIRCButton(std::string_view line, bool repeatDelay, int repeatDelayValue) {
  std::string_view text = Trimmed(line);
  std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  text.remove_prefix(blank + 1); // the key code
  if (repeatDelay && text.size() >= 2 && text[0] == '0') {
    const unsigned c = static_cast<unsigned char>(text[1]);
    // 49 is "1". With repeatDelayValue 51, which is "3", counters "01" to "03" are dropped, while
    // "00" and "04" pass.
    if (c >= 49 && c <= (static_cast<unsigned>(repeatDelayValue) & 0xFF)) return std::nullopt;
  }
  blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt; // no button
  text.remove_prefix(blank + 1); // the repeat counter
  blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt; // no remote name
  const std::string_view button = text.substr(0, blank);
  if (button.empty()) return std::nullopt;
  return std::string(button);
}
