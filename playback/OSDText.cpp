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
