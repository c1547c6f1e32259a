#include "LanguageManager.h"

#include "Streams.h"
#include "SysUtils.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_set>

using classlib::CompareText;

namespace {
bool LessText(const std::string& a, const std::string& b) { return CompareText(a, b) < 0; }

// A line's key with its "=".
std::string_view Head(std::string_view line) { return line.substr(0, line.find('=') + 1); }
} // namespace

unsigned LanguageCodePage(std::string_view language) {
  static constexpr struct {
    std::string_view Name;
    unsigned CodePage;
  } languages[] = {{"German", 1252},   {"Spanish", 1252},    {"French", 1252},    {"Dutch", 1252},
                   {"Polish", 1250},   {"Romanian", 1250},   {"Russian", 1251},   {"Ukrainian", 1251},
                   {"Belarusian", 1251}, {"Turkish", 1254}, {"Lithuanian", 1257}};
  for (const auto& l : languages)
    if (classlib::SameText(l.Name, language)) return l.CodePage;
  return 0;
}

namespace {
// The value of the key's first line in the sorted table. Every line holds
// "=", so the lines of this key are those starting with "key=", next to
// each other; the first of them is the first not below "key=". A key
// holding "=" is no line's key.
std::optional<std::string> Find(const std::vector<std::string>& lines, std::string_view key) {
  if (key.find('=') != std::string_view::npos) return std::nullopt;
  std::string head(key);
  head += '=';
  const auto first = std::lower_bound(lines.begin(), lines.end(), head, LessText);
  if (first != lines.end() && classlib::StartsText(head, *first)) return first->substr(head.size());
  return std::nullopt;
}
} // namespace

std::string TLanguageManager::GetText(std::string_view key) {
  const std::lock_guard<std::mutex> lock(lock_);
  if (std::optional<std::string> found = Find(lines_, key)) return std::move(*found);
  std::string missing = "<" + std::string(key) + ">";
  SetLineLocked(std::string(key) + "=" + missing);
  return missing;
}

TLanguageManager::TCopy TLanguageManager::Copy() {
  TCopy copy;
  const std::lock_guard<std::mutex> lock(lock_);
  copy.lines_ = lines_;
  copy.codePage_ = codePage_;
  return copy;
}

std::string TLanguageManager::TCopy::GetText(std::string_view key) const {
  return Find(lines_, key).value_or("<" + std::string(key) + ">");
}

void TLanguageManager::SetLine(std::string_view line) {
  const std::lock_guard<std::mutex> lock(lock_);
  SetLineLocked(line);
}

void TLanguageManager::SetLineLocked(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view head = line.substr(0, eq + 1);
  const auto old = std::find_if(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.starts_with(head); });
  if (old != lines_.end()) lines_.erase(old);
  std::string text(line);
  lines_.insert(std::lower_bound(lines_.begin(), lines_.end(), text, LessText), std::move(text));
}

std::string TLanguageManager::ParseLine(std::string_view raw) {
  std::string line = classlib::Trim(raw);
  if (line.empty() || line[0] == '#' || line[0] == ';') return {};
  return classlib::StringReplaceAll(line, "\\n", "\r\n");
}

// As SetLine of each line in turn: of the lines with one key (same case)
// the last is kept, and each goes before the lines that compare equal to it
// and were stored before it. So the kept lines, latest first, go before the
// equal lines of the table.
void TLanguageManager::SetLines(std::vector<std::string> lines) {
  const std::lock_guard<std::mutex> lock(lock_);
  std::unordered_set<std::string_view> heads;
  std::vector<std::size_t> kept; // latest first
  for (std::size_t i = lines.size(); i-- > 0;)
    if (lines[i].find('=') != std::string::npos && heads.insert(Head(lines[i])).second) kept.push_back(i);
  std::erase_if(lines_, [&](const std::string& l) { return heads.contains(Head(l)); });
  std::vector<std::string> added;
  added.reserve(kept.size());
  for (const std::size_t i : kept) added.push_back(std::move(lines[i]));
  std::stable_sort(added.begin(), added.end(), LessText);
  std::vector<std::string> merged;
  merged.reserve(lines_.size() + added.size());
  std::merge(std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
             std::make_move_iterator(lines_.begin()), std::make_move_iterator(lines_.end()), std::back_inserter(merged),
             LessText);
  lines_ = std::move(merged);
}

// A stream may state the code page of its texts, which then becomes
// CodePage: a UTF-8 byte-order mark at its start, or else the line
// "Language.CodePage=<Windows code page>" anywhere in it.
void TLanguageManager::LoadFromStream(classlib::TStream& stream) {
  constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
  constexpr std::string_view codePageKey = "Language.CodePage=";
  constexpr unsigned utf8CodePage = 65001;
  TTextStream text(stream);
  std::vector<std::string> lines;
  bool first = true, utf8 = false;
  while (!text.Eof()) {
    const std::int64_t before = text.Position();
    std::string line = text.ReadLine();
    if (text.Position() == before) break; // the stream fails to read
    if (first && line.starts_with(utf8Mark)) {
      line.erase(0, utf8Mark.size());
      utf8 = true;
      codePage_ = utf8CodePage;
    }
    first = false;
    line = ParseLine(line);
    std::int64_t stated = 0;
    if (!utf8 && classlib::StartsText(codePageKey, line) &&
        classlib::TryStrToInt(classlib::Trim(std::string_view(line).substr(codePageKey.size())), stated) && stated > 0 &&
        stated <= 65535)
      codePage_ = static_cast<unsigned>(stated);
    lines.push_back(std::move(line));
  }
  SetLines(std::move(lines));
}

void TLanguageManager::LoadFromFile(const std::string& fileName) {
  try {
    classlib::TFileStream file(fileName, classlib::fmOpenRead | classlib::fmShareDenyWrite);
    TCachedStream cached(file, 4096, 2); // the lines are read byte by byte
    LoadFromStream(cached);
  } catch (const classlib::EStreamError&) {
  }
}
