#include "OSDText.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

bool StartsNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

struct TTag {
  std::string_view Text;
  std::uint8_t Bit;
  bool On;
};
constexpr std::array<TTag, 6> Tags{{{"<B>", osdBold, true},
                                    {"</B>", osdBold, false},
                                    {"<I>", osdItalic, true},
                                    {"</I>", osdItalic, false},
                                    {"<U>", osdUnderline, true},
                                    {"</U>", osdUnderline, false}}};

constexpr std::size_t MarkupLimit = 1024;

} // namespace

TOSDLineCutter::TOSDLineCutter(std::string_view text) : rest_(TrimView(text)) {}

bool TOSDLineCutter::Next(std::string& line) {
  if (rest_.empty()) return false;
  const std::size_t lf = rest_.find('\n');
  const std::string_view first = TrimView(rest_.substr(0, lf));
  rest_ = lf == std::string_view::npos ? std::string_view() : TrimView(rest_.substr(lf + 1));
  line.assign(1, ' ').append(first).append(1, ' ');
  return true;
}

std::vector<std::string> OSDLines(std::string_view text) {
  std::vector<std::string> lines;
  TOSDLineCutter cutter(text);
  for (std::string line; cutter.Next(line);) lines.push_back(line);
  return lines;
}

std::vector<TOSDRun> SplitMarkup(std::string_view text, std::uint8_t& style) {
  std::vector<TOSDRun> runs;
  std::string pending;
  const auto flush = [&] {
    if (!pending.empty()) runs.push_back({std::exchange(pending, {}), style});
  };
  bool first = true;
  while (!text.empty()) {
    const TTag* tag = nullptr;
    if (text.front() == '<')
      for (const TTag& t : Tags)
        if (StartsNoCase(text, t.Text)) {
          tag = &t;
          break;
        }
    if (tag) {
      flush();
      style = tag->On ? static_cast<std::uint8_t>(style | tag->Bit) : static_cast<std::uint8_t>(style & ~tag->Bit);
      text.remove_prefix(tag->Text.size());
    } else {
      pending += text.front();
      text.remove_prefix(1);
    }
    if (first) {
      // After each step the rest keeps at most 1,024 characters; only the
      // first step can leave more.
      text = text.substr(0, MarkupLimit);
      first = false;
    }
  }
  flush();
  return runs;
}

namespace {
// The word with its middle replaced by "...", as many of its characters
// kept as fit after the line's text so far; "..." alone when none does.
std::string ShortenMiddle(const std::string& line, const std::string& word, int width,
                          const std::function<int(const std::string&)>& measure) {
  // Cut only between characters of the UTF-8 text.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((static_cast<unsigned char>(word[i]) & 0xC0) != 0x80) starts.push_back(i);
  const std::size_t n = starts.size();
  const auto keep = [&](std::size_t k) {
    const std::size_t head = k / 2, tail = k - head;
    const std::size_t headEnd = head < n ? starts[head] : word.size();
    const std::size_t tailStart = tail == 0 ? word.size() : starts[n - tail];
    return word.substr(0, headEnd) + "..." + word.substr(tailStart);
  };
  const auto fits = [&](std::size_t k) {
    return measure(" " + (line.empty() ? std::string() : line + " ") + keep(k) + " ") <= width;
  };
  // The largest k that fits lies in [lo, hi].
  std::size_t lo = 0, hi = n == 0 ? 0 : n - 1;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  return keep(lo);
}

// How many characters of the word a shortening kept.
std::size_t Kept(const std::string& shortened) {
  std::size_t n = 0;
  for (const char c : shortened) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n - 3; // the "..."
}
} // namespace

std::vector<std::string> FitOSDLine(std::string_view line, int width,
                                    const std::function<int(const std::string&)>& measure) {
  const auto padded = [](const std::string& s) { return " " + s + " "; };
  std::string whole(line);
  if (measure(whole) <= width) return {whole};
  std::vector<std::string> lines;
  std::string current;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(line.find(' ', at), line.size());
    std::string word(line.substr(at, end - at));
    at = end;
    if (measure(padded(word)) > width) {
      // Shortened on a line of its own, or after the line's text when that
      // keeps three quarters as much of it, and no less than four characters.
      std::string alone = ShortenMiddle({}, word, width, measure);
      if (!current.empty()) {
        std::string after = ShortenMiddle(current, word, width, measure);
        const std::size_t kept = Kept(after);
        if (kept >= 4 && 4 * kept >= 3 * Kept(alone) && measure(padded(current + " " + after)) <= width) {
          current += " " + after;
          continue;
        }
      }
      word = std::move(alone);
    }
    if (!current.empty() && measure(padded(current + " " + word)) <= width) {
      current += " " + word;
      continue;
    }
    if (!current.empty()) lines.push_back(padded(current));
    current = std::move(word);
  }
  if (!current.empty()) lines.push_back(padded(current));
  return lines;
}

int OSDLineX(TOSDPlace place, int areaWidth, int lineWidth) {
  switch (place) {
  case TOSDPlace::Left: return 5;
  case TOSDPlace::Right: return areaWidth - lineWidth - 5;
  case TOSDPlace::Centre: break;
  }
  return (areaWidth - lineWidth) / 2;
}

TOSDPlace PanelPlace(int align) {
  switch (align) {
  case 2:
  case 4: return TOSDPlace::Left;
  case 3:
  case 5: return TOSDPlace::Right;
  default: return TOSDPlace::Centre;
  }
}

bool PanelKeepsBottom(int align) { return align == 1 || align == 4 || align == 5; }

TOSDPlace InfoPosPlace(int pos) {
  switch (pos) {
  case 1:
  case 4: return TOSDPlace::Centre;
  case 2:
  case 5: return TOSDPlace::Right;
  default: return TOSDPlace::Left;
  }
}

std::int32_t SubtitleY(std::int32_t p, std::int32_t frameHeight, std::int32_t height) {
  const std::int64_t H = frameHeight, h = height, pos = std::clamp(p, 0, 100);
  const std::int64_t y = pos <= 50 ? H - h - pos * H / 100 : (100 - pos) * H / 100;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, INT32_MAX));
}
