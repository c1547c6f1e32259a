#include "OSDText.h"

#include <algorithm>
#include <array>
#include <initializer_list>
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
  // How a path was shortened: 0 its folders, 1 its name too, 2 anywhere.
  int Way = 0;
};

// Pieces [From, To) of a word left out for one "...".
struct TGap {
  std::size_t From, To;
};

// The word with "..." for each gap (in order, apart) that holds a
// character. The tags of a gap follow its "...", so the style goes on as
// it would after the whole word.
TShortened Cut(const std::string& word, const std::vector<TWordPiece>& pieces, std::initializer_list<TGap> gaps) {
  TShortened out;
  std::size_t at = 0;
  const auto keep = [&](std::size_t to) {
    for (; at < to; ++at) {
      out.Text.append(word, pieces[at].Start, pieces[at].End - pieces[at].Start);
      out.Kept += !pieces[at].Tag;
    }
  };
  for (const TGap& gap : gaps) {
    keep(gap.From);
    if (std::all_of(pieces.begin() + gap.From, pieces.begin() + gap.To, [](const TWordPiece& p) { return p.Tag; })) {
      keep(gap.To);
      continue;
    }
    out.Text += "...";
    for (; at < gap.To; ++at)
      if (pieces[at].Tag) out.Text.append(word, pieces[at].Start, pieces[at].End - pieces[at].Start);
  }
  keep(pieces.size());
  return out;
}

// The gap that keeps k characters of pieces [from, to): half from their
// start, half from their end.
TGap Middle(const std::vector<TWordPiece>& pieces, std::size_t from, std::size_t to, std::size_t k) {
  std::size_t a = from, head = k / 2;
  for (; a < to && head > 0; ++a) head -= !pieces[a].Tag;
  std::size_t b = to, tail = k - k / 2;
  for (; b > a && tail > 0; --b) tail -= !pieces[b - 1].Tag;
  return {a, b};
}

// The word with its middle replaced by "...", as many of its characters
// kept as fit after the line's text so far; "..." alone when none does.
// Markup tags are never cut. A path loses characters of its folders first:
// its file name (after the last "\" or "/") stays whole where that fits;
// else "..." stands for all the folders and the name loses its middle.
TShortened ShortenMiddle(const std::string& line, const std::string& word, int width,
                         const std::function<int(const std::string&)>& measure) {
  const std::vector<TWordPiece> pieces = WordPieces(word);
  const auto fits = [&](const TShortened& s) {
    return measure(" " + (line.empty() ? std::string() : line + " ") + s.Text + " ") <= width;
  };
  const auto characters = [&](std::size_t from, std::size_t to) {
    return static_cast<std::size_t>(
        std::count_if(pieces.begin() + from, pieces.begin() + to, [](const TWordPiece& p) { return !p.Tag; }));
  };
  // cut(k) for the largest k in [least, most] that fits; nothing when not
  // even cut(least) does.
  const auto best = [&](std::size_t least, std::size_t most,
                        const std::function<TShortened(std::size_t)>& cut) -> std::optional<TShortened> {
    if (least > most || !fits(cut(least))) return std::nullopt;
    std::size_t lo = least, hi = most;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo + 1) / 2;
      if (fits(cut(mid))) lo = mid;
      else hi = mid - 1;
    }
    return cut(lo);
  };
  // The path's folders end with its last "\" or "/"; text glued before it
  // up to a quote (File"C:\...) is none of them.
  std::size_t folders = 0, start = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].Tag) continue;
    const char c = word[pieces[i].Start];
    if (c == '\\' || c == '/') folders = i + 1;
    else if (c == '"' && folders == 0) start = i + 1;
  }
  if (folders > 0) {
    if (std::optional<TShortened> path = best(0, characters(0, folders) - 1, [&](std::size_t k) {
          return Cut(word, pieces, {Middle(pieces, 0, folders, k)});
        }))
      return std::move(*path);
    // "...\" and the name with at least its first and last characters.
    if (const std::size_t name = characters(folders, pieces.size()); name > 2)
      if (std::optional<TShortened> path = best(2, name - 1, [&](std::size_t k) {
            return Cut(word, pieces, {{start, folders - 1}, Middle(pieces, folders, pieces.size(), k)});
          })) {
        path->Way = 1;
        return std::move(*path);
      }
  }
  const std::size_t all = characters(0, pieces.size());
  if (all > 0)
    if (std::optional<TShortened> any =
            best(0, all - 1, [&](std::size_t k) { return Cut(word, pieces, {Middle(pieces, 0, pieces.size(), k)}); }))
      return TShortened{std::move(any->Text), any->Kept, 2};
  return TShortened{Cut(word, pieces, {{0, pieces.size()}}).Text, 0, 2};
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
      // keeps three quarters as much of it, and no less than four
      // characters, shortened no worse (a path's name whole, or cut).
      TShortened alone = ShortenMiddle({}, word, width, measure);
      if (!current.empty()) {
        TShortened after = ShortenMiddle(current, word, width, measure);
        if (after.Way <= alone.Way && after.Kept >= 4 && 4 * after.Kept >= 3 * alone.Kept &&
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
