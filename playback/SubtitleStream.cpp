/*
 * Reads a subtitle stream into timed cues and finds the text for a given time. LoadFromStream
 * judges the format by the first line, then feeds the lines to the parser for that format, which
 * adds its cues through AddSubtitle. Times are kept in 100-ns units whatever the format. Two of
 * the parsers carry state from line to line, because there a cue's times and its text stand on
 * different lines.
 */
#include "SubtitleStream.h"

#include "MultiLog.h"
#include "Streams.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

using classlib::TryStrToInt;

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

// The characters [first, first + count) of the text (0-based); empty past
// its end.
std::string_view Part(std::string_view text, std::size_t first, std::size_t count) {
  // substr throws when it starts past the end, so short lines are caught here.
  if (first >= text.size()) return {};
  return text.substr(first, count);
}

// A field of a time; false when it is missing or no integer.
bool Field(std::string_view text, std::size_t first, std::size_t count, std::int64_t& value) {
  const std::string_view part = Part(text, first, count);
  // A field cut short by the end of the line fails, even when its remaining characters are digits.
  return part.size() == count && TryStrToInt(part, value);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  return classlib::StringReplaceAll(text, from, to);
}

// Reads the lines of a stream through a cache of two 16 KB blocks, a
// block at a time; lines end at LF, and CR is dropped. A UTF-8 byte-order
// mark is dropped and noted.
class TLineReader {
public:
  explicit TLineReader(classlib::TStream& source) : cached_(source, BlockSize, 2) {}

  bool Next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
      if (at_ == size_) {
        size_ = cached_.Read(buffer_, BlockSize);
        at_ = 0;
        if (size_ == 0) break;
      }
      // Tells an empty line from the end of the stream, and lets a last line without LF count as a
      // line.
      any = true;
      const char* start = buffer_ + at_;
      const auto* lf = static_cast<const char*>(std::memchr(start, '\n', size_ - at_));
      const std::size_t n = lf ? static_cast<std::size_t>(lf - start) : size_ - at_;
      // A line that crosses a block boundary is put together from pieces: without an LF the loop
      // reads the next block and appends to it.
      line.append(start, n);
      at_ += n;
      if (lf) {
        ++at_;
        break;
      }
    }
    if (!any) return false;
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    // The mark is looked for in the first line only; the same bytes later on are kept as text.
    if (first_) {
      first_ = false;
      if (line.compare(0, Utf8Mark.size(), Utf8Mark) == 0) {
        utf8_ = true;
        line.erase(0, Utf8Mark.size());
      }
    }
    return true;
  }
  bool Utf8() const { return utf8_; }

private:
  static constexpr std::size_t BlockSize = 16384;
  TCachedStream cached_;
  char buffer_[BlockSize];
  std::size_t at_ = 0;
  std::size_t size_ = 0;
  bool first_ = true;
  bool utf8_ = false;
};

} // namespace

namespace subtime {

// Fields are taken by position and the separators are not checked. "00:01:02,500" gives 62500 ms,
// thus 625000000. A time that cannot be read is 0 here, while the other formats give -1.
std::int64_t SubRip(std::string_view text) {
  std::int64_t h, m, s, ms;
  if (!Field(text, 0, 2, h) || !Field(text, 3, 2, m) || !Field(text, 6, 2, s) || !Field(text, 9, 3, ms)) return 0;
  return (((h * 60 + m) * 60 + s) * 1000 + ms) * 10000;
}

// Hundredths instead of milliseconds: "00:01:02.50" gives 6250 hundredths, thus 625000000. The
// parser relies on -1 to tell text lines from time lines.
std::int64_t SubViewer(std::string_view text) {
  std::int64_t h, m, s, cc;
  if (!Field(text, 0, 2, h) || !Field(text, 3, 2, m) || !Field(text, 6, 2, s) || !Field(text, 9, 2, cc)) return -1;
  return (((h * 60 + m) * 60 + s) * 100 + cc) * 100000;
}

// The hour has one digit, so each later field stands one character further left than in SubViewer:
// "0:01:02.50".
std::int64_t SSA(std::string_view text) {
  std::int64_t h, m, s, cc;
  if (!Field(text, 0, 1, h) || !Field(text, 2, 2, m) || !Field(text, 5, 2, s) || !Field(text, 8, 2, cc)) return -1;
  return (((h * 60 + m) * 60 + s) * 100 + cc) * 100000;
}

std::int64_t MicroDVDFrame(std::string_view text) {
  std::int64_t frame;
  if (!TryStrToInt(text, frame) || frame < 0 || frame > std::numeric_limits<std::int32_t>::max()) return -1;
  // Each frame counts as 40 ms, that is 25 frames a second: frame 25 gives 10000000, one second.
  return frame * 400000;
}

} // namespace subtime

void TSubtitleStream::Clear() {
  Cues.clear();
  Utf8 = false;
  FormatName.clear();
  FileName.clear();
}

void TSubtitleStream::AddSubtitle(std::string text, std::int64_t start, std::int64_t stop) {
  Cues.push_back({start, stop, std::move(text)});
}

// Looks through all cues, so they need not be sorted. Both ends of a cue count as inside it; where
// cues overlap, the last one in the list wins. LastIndex remembers the cue found, or -1 for none.
std::string TSubtitleStream::TextAt(std::int64_t time) {
  LastIndex = -1;
  for (std::size_t i = 0; i < Cues.size(); ++i)
    if (Cues[i].Start <= time && time <= Cues[i].Stop) LastIndex = static_cast<std::int32_t>(i);
  return LastIndex >= 0 ? Cues[static_cast<std::size_t>(LastIndex)].Text : std::string();
}

void TSubtitleStream::LoadFromFile(const std::string& fileName) {
  Log("+TSubtitleStream.LoadFromFile(" + fileName + ")");
  try {
    classlib::TFileStream file(fileName, classlib::fmOpenRead | classlib::fmShareDenyNone);
    LoadFromStream(file);
  } catch (...) {
    Log("-TSubtitleStream.LoadFromFile");
    throw;
  }
  // Set only after a complete load; an exception leaves before this line.
  FileName = classlib::ExtractFileName(fileName);
  Log("-TSubtitleStream.LoadFromFile");
}

namespace {

// "{first}{second}text" with "|" as line breaks.
void ParseMicroDVD(TSubtitleStream& s, std::string_view line) {
  while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
  if (line.empty()) return;
  std::string_view rest = line;
  std::int64_t frames[2];
  // "{25}{50}Hi|there" gives the frames 25 and 50 and leaves "Hi|there" as the text. A missing
  // brace or a bad number gives -1, and the line then adds no cue.
  for (std::int64_t& frame : frames) {
    const std::size_t close = rest.find('}');
    if (close == std::string_view::npos) {
      frame = -1;
      rest = {};
      continue;
    }
    // With the brace at position 0 there is no number, and close - 1 would wrap around.
    frame = close >= 1 ? subtime::MicroDVDFrame(rest.substr(1, close - 1)) : -1;
    rest.remove_prefix(close + 1);
  }
  if (frames[0] != -1 && frames[1] != -1)
    s.AddSubtitle(rest.find('|') == std::string_view::npos ? std::string(rest) : ReplaceAll(rest, "|", "\r\n"),
                  frames[0], frames[1]);
}

// Each time line gives one cue whose text is the next line.
class TSubViewerParser {
public:
  explicit TSubViewerParser(TSubtitleStream& s) : s_(s) {}
  void Line(std::string_view line) {
    // The times come from the previous line, so this must run before they are overwritten below.
    // The line is then tried as a time line itself; ordinary text gives -1 and ends the waiting.
    if (start_ >= 0 && stop_ >= 0) s_.AddSubtitle(ReplaceAll(line, "[br]", "\r\n"), start_, stop_);
    start_ = subtime::SubViewer(Part(line, 0, 11));
    // In "00:00:01.00,00:00:03.50" the second time begins at character 12, after the comma.
    stop_ = subtime::SubViewer(Part(line, 12, 11));
  }

private:
  TSubtitleStream& s_;
  std::int64_t start_ = -1, stop_ = -1;
};

// A block of text lines after a time line becomes one cue at the first
// empty line after it, or at the end of the file.
class TSubRipParser {
public:
  explicit TSubRipParser(TSubtitleStream& s) : s_(s) {}
  void Line(std::string_view line) {
    if (!line.empty()) block_.append(line).append("\r\n");
    if (const std::size_t arrow = line.find("-->"); arrow != std::string_view::npos) {
      // In "00:00:01,000 --> 00:00:03,500" the arrow is at 13: the 12 characters before the space
      // are the start, and the stop begins at 17.
      start_ = subtime::SubRip(arrow >= 1 ? line.substr(0, arrow - 1) : std::string_view());
      stop_ = subtime::SubRip(Part(line, arrow + 4, 12));
      // Drops the cue's number and the time line itself, both of which were appended to the block
      // as if they were text.
      block_.clear();
      added_ = false;
    }
    if (line.empty() && !block_.empty()) Add();
  }
  void Finish() {
    if (!block_.empty()) Add();
  }

private:
  void Add() {
    // The block is not emptied after it is added, and the next cue's number is appended to it. The
    // flag keeps a further empty line or Finish from adding it a second time.
    if (!added_) s_.AddSubtitle(block_, start_, stop_);
    added_ = true;
  }
  TSubtitleStream& s_;
  std::string block_;
  std::int64_t start_ = 0, stop_ = 0;
  bool added_ = false;
};

// The n-th comma-separated field; the ninth takes the rest of the line.
std::string_view SSAField(std::string_view line, int n) {
  // Fields count from 0, so "Dialogue: 0" is field 0, the times are 1 and 2, and the text is 9.
  // Commas within the text survive because field 9 is not cut.
  for (int i = 0; i < n; ++i) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return {};
    line.remove_prefix(comma + 1);
  }
  return n == 9 ? line : line.substr(0, line.find(','));
}

void ParseSSA(TSubtitleStream& s, std::string_view line) {
  if (line.substr(0, 8) != "Dialogue") return;
  const std::int64_t start = subtime::SSA(SSAField(line, 1));
  const std::int64_t stop = subtime::SSA(SSAField(line, 2));
  const std::string_view field = SSAField(line, 9);
  std::string text;
  // Copies the text outside braces: "{\i1}Hi{\i0} all" becomes "Hi all". After a brace that is
  // never closed the rest of the line is dropped.
  for (std::size_t i = 0; i < field.size();) {
    const std::size_t open = field.find('{', i);
    text.append(field.substr(i, open - i));
    if (open == std::string_view::npos) break;
    const std::size_t close = field.find('}', open);
    if (close == std::string_view::npos) break;
    i = close + 1;
  }
  text = ReplaceAll(ReplaceAll(text, "\\n", "\r\n"), "\\N", "\r\n");
  s.AddSubtitle(std::move(text), start, stop);
}

bool IsWholeNumber(std::string_view line) {
  std::int64_t value;
  return TryStrToInt(classlib::Trim(line), value);
}

} // namespace

void TSubtitleStream::LoadFromStream(classlib::TStream& stream) {
  Cues.clear();
  LastIndex = -1;
  std::string line;
  {
    TLineReader reader(stream);
    // A stream without lines leaves an empty first line. A byte-order mark is already removed, so
    // the tests below see the real first character.
    if (!reader.Next(line)) line.clear();
    Utf8 = reader.Utf8();
  }
  std::function<void(std::string_view)> parse;
  TSubViewerParser subViewer(*this);
  TSubRipParser subRip(*this);
  if (!line.empty() && line[0] == '{') {
    FormatName = "SubV10(MicroDVD)";
    parse = [this](std::string_view l) { ParseMicroDVD(*this, l); };
  } else if (classlib::StartsText("[INF", line)) {
    FormatName = "SubV20";
    parse = [&](std::string_view l) { subViewer.Line(l); };
  } else if (IsWholeNumber(line)) {
    FormatName = "SubRip";
    parse = [&](std::string_view l) { subRip.Line(l); };
  } else if (classlib::StartsText("<SAMI>", line)) {
    FormatName = "SAMI";
  } else if (classlib::StartsText("[Script", line)) {
    FormatName = "SSA";
    parse = [this](std::string_view l) { ParseSSA(*this, l); };
  } else {
    FormatName = "Unknown";
  }
  // SAMI and unknown formats have a name but no parser, so they end here with no cues.
  if (!parse) return;
  TLineReader reader(stream);
  while (reader.Next(line)) parse(line);
  // Adds a last block that no empty line ended. For the other formats the block is empty and
  // nothing happens.
  subRip.Finish();
}
