#include "OSDText.h"

#include <algorithm>
#include <array>
#include <optional>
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
// A piece of a word that is never cut: one UTF-8 character or one markup tag.
struct TWordPiece {
  std::size_t Start, End;
  bool Tag;
};

std::vector<TWordPiece> WordPieces(const std::string& word) {
  std::vector<TWordPiece> pieces;
  std::size_t i = 0;
  while (i < word.size()) {
    std::size_t end = i + 1;
    bool tag = false;
    if (word[i] == '<')
      for (const TTag& t : Tags)
        if (StartsNoCase(std::string_view(word).substr(i), t.Text)) {
          end = i + t.Text.size();
          tag = true;
          break;
        }
    if (!tag)
      while (end < word.size() && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) ++end;
    pieces.push_back({i, end, tag});
    i = end;
  }
  return pieces;
}

struct TShortened {
  std::string Text;
  std::size_t Kept = 0; // characters of the word kept, tags not counted
};

// The word with "..." for characters of its first `last` pieces: k of them
// kept, half from the word's start and half from the end of those pieces.
// The tags of the part left out follow the "...", so the style goes on as
// it would after the whole word.
TShortened Shorten(const std::string& word, const std::vector<TWordPiece>& pieces, std::size_t last,
                   std::size_t k) {
  std::size_t a = 0, head = k / 2;
  for (; a < last && head > 0; ++a) head -= !pieces[a].Tag;
  std::size_t b = last, tail = k - k / 2;
  for (; b > a && tail > 0; --b) tail -= !pieces[b - 1].Tag;
  TShortened out;
  out.Text = word.substr(0, a < pieces.size() ? pieces[a].Start : word.size()) + "...";
  for (std::size_t i = a; i < b; ++i)
    if (pieces[i].Tag) out.Text.append(word, pieces[i].Start, pieces[i].End - pieces[i].Start);
  if (b < pieces.size()) out.Text.append(word, pieces[b].Start);
  for (std::size_t i = 0; i < pieces.size(); ++i) out.Kept += !pieces[i].Tag && (i < a || i >= b);
  return out;
}

// The word with its middle replaced by "...", as many of its characters
// kept as fit after the line's text so far; "..." alone when none does.
// Markup tags are never cut. A path loses characters of its folders first:
// its file name (after the last "\" or "/") stays whole where that fits.
TShortened ShortenMiddle(const std::string& line, const std::string& word, int width,
                         const std::function<int(const std::string&)>& measure) {
  const std::vector<TWordPiece> pieces = WordPieces(word);
  const auto fits = [&](const TShortened& s) {
    return measure(" " + (line.empty() ? std::string() : line + " ") + s.Text + " ") <= width;
  };
  // The most characters of the first `last` pieces kept that fit; nothing
  // when not even "..." for all of them does.
  const auto best = [&](std::size_t last) -> std::optional<TShortened> {
    std::size_t n = 0;
    for (std::size_t i = 0; i < last; ++i) n += !pieces[i].Tag;
    if (n == 0 || !fits(Shorten(word, pieces, last, 0))) return std::nullopt;
    // The largest k that fits lies in [lo, hi].
    std::size_t lo = 0, hi = n - 1;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo + 1) / 2;
      if (fits(Shorten(word, pieces, last, mid))) lo = mid;
      else hi = mid - 1;
    }
    return Shorten(word, pieces, last, lo);
  };
  std::size_t folders = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    if (const char c = word[pieces[i].Start]; !pieces[i].Tag && (c == '\\' || c == '/')) folders = i + 1;
  if (folders > 0)
    if (std::optional<TShortened> path = best(folders)) return std::move(*path);
  if (std::optional<TShortened> any = best(pieces.size())) return std::move(*any);
  return Shorten(word, pieces, pieces.size(), 0);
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
      TShortened alone = ShortenMiddle({}, word, width, measure);
      if (!current.empty()) {
        TShortened after = ShortenMiddle(current, word, width, measure);
        if (after.Kept >= 4 && 4 * after.Kept >= 3 * alone.Kept &&
            measure(padded(current + " " + after.Text)) <= width) {
          current += " " + after.Text;
          continue;
        }
      }
      word = std::move(alone.Text);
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
