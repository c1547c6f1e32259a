// The playlist formats: the own ".KZP", extended and plain M3U, PLS, LST,
// ASX and CUE sheets read; KZP, M3U and PLS written.
#include "PlayListBase.h"

#include "Classes.h"
#include "ExplInt.h"
#include "FolderList.h"
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "SysUtils.h"
#include "XMLTree.h"

#include <optional>

using namespace classlib;

namespace {
// Positions and durations count 100-ns units, so 25000000 stands for 2.5 seconds.
constexpr std::int64_t OneSecond = 10000000;

// The text from the (0-based) position on; empty past the end.
std::string From(const std::string& s, std::size_t pos) { return pos < s.size() ? s.substr(pos) : std::string(); }

// Drops the closing quote of a CUE field whose start has already been cut off. The empty test is
// needed because pop_back on an empty string is undefined.
std::string WithoutLastChar(std::string s) {
  if (!s.empty()) s.pop_back();
  return s;
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Lines end at CR, LF or CR LF; the last line needs no end.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF must count as one end. Taken as two, it would put an empty line after each line, and
    // ReadM3U, which looks for "#EXTINF" in the line just before a file, would no longer find it
    // there.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A text that ends with a line end gets no extra empty line, and an empty text gives no lines at
  // all, so callers test for that before they use lines[0].
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The text after the first "="; empty without one.
std::string AfterEquals(const std::string& line) {
  const std::size_t eq = line.find('=');
  // Only the first "=" separates, so "File1=a=b.avi" gives "a=b.avi".
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// Whole seconds of a duration; -1 when it is unknown.
std::int64_t Seconds(std::int64_t duration) { return duration < 0 ? -1 : duration / OneSecond; }

// Bookmarks read for one entry, added to it at once when another entry
// takes them or the reading ends (before any new entry is added, so that
// no entry is held while the windows run).
class TReadBookmarks {
public:
  void Add(TPlayEntry& entry, std::string name, std::int64_t position) {
    if (&entry != entry_) Flush();
    entry_ = &entry;
    marks_.push_back({position, std::move(name), false});
  }
  void Flush() {
    // The marks are handed over in one call, so the entry sorts them once and not once per
    // bookmark. The clear() afterwards matters because a moved-from vector has no guaranteed
    // content.
    if (entry_) entry_->AddBookmarks(std::move(marks_));
    entry_ = nullptr;
    marks_.clear();
  }

private:
  // Not owned. Entries holds its items through unique_ptr, so growth of the list does not move
  // them, but deleting the entry would leave this pointer dangling. Hence the Flush before each
  // AddFile.
  TPlayEntry* entry_ = nullptr;
  std::vector<TBookMark> marks_;
};

// Only stream errors become a log line and false; other exceptions pass through to the caller. The
// scope serves the log text alone.
bool WriteList(const char* scope, const std::string& fileName, const std::string& text) {
  try {
    WriteFileSafely(fileName, text);
    return true;
  } catch (const EStreamError& e) {
    Log(std::string("!TPlayList.") + scope + ": " + e.what());
    return false;
  }
}
} // namespace

bool ReadWholeFile(const std::string& fileName, std::string& text) {
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    const std::int64_t size = file.Seek(0, TSeekOrigin::soEnd);
    file.Seek(0, TSeekOrigin::soBeginning);
    // The buffer gets its full size before the read, and a size that is not positive gives an
    // empty text. If the read then fails, text may already be changed, so callers use it only when
    // the answer is true.
    text.assign(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    file.ReadBuffer(text.data(), text.size());
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

std::string TimeToStr(std::int64_t position) {
  // Each step takes the largest unit and leaves the remainder to the next. 37230450000 gives 1
  // hour, then 2 minutes, 3 seconds and 450000 units, which is 45 ms: "01:02:03.045". What is left
  // below a millisecond is dropped.
  const long long hours = position / 36000000000LL;
  std::int64_t rest = position % 36000000000LL;
  const long long minutes = rest / 600000000;
  rest %= 600000000;
  const long long seconds = rest / OneSecond;
  rest %= OneSecond;
  return Format("%.2lld:%.2lld:%.2lld.%.3lld", hours, minutes, seconds, static_cast<long long>(rest / 10000));
}

namespace {
// The columns of a time's hours: two, or all its digits when more than two
// stand before a ":".
std::size_t TimeHourColumns(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // The result is at least 2, which lets the callers subtract 2 from it in unsigned arithmetic
  // without wrapping. "123:04:05.678" gives 3; "1234" without a ":" gives 2.
  return digits > 2 && digits < text.size() && text[digits] == ':' ? digits : 2;
}
} // namespace

std::int64_t StrToTime(const std::string& text) {
  const std::size_t shift = TimeHourColumns(text) - 2;
  std::int64_t parts[4] = {};
  // Start and length of each field. For "123:04:05.678" the shift is 1, so the fields start at 0,
  // 4, 7 and 10, and the time is 443045678 ms, or 4430456780000 units.
  const std::size_t at[4][2] = {{0, 2 + shift}, {3 + shift, 2}, {6 + shift, 2}, {9 + shift, 3}};
  for (int i = 0; i < 4; ++i) {
    // Each field must be there in full: "00:01:02" has no milliseconds and gives 0. The test also
    // keeps substr from starting past the end, which would throw.
    if (at[i][0] + at[i][1] > text.size()) return 0;
    const std::string field = text.substr(at[i][0], at[i][1]);
    if (field.find_first_of("+-") != std::string::npos || !TryStrToInt(field, parts[i])) return 0;
  }
  // A time past the largest position does not convert either.
  std::int64_t time = 0;
  // The builtins answer true on overflow, and the || chain stops there. Hours may have many
  // digits, so each step that includes them is checked; minutes and seconds come from two
  // characters each and cannot overflow their own sum.
  if (__builtin_mul_overflow(parts[0], 3600, &time) || __builtin_add_overflow(time, parts[1] * 60 + parts[2], &time) ||
      __builtin_mul_overflow(time, 1000, &time) || __builtin_add_overflow(time, parts[3], &time) ||
      __builtin_mul_overflow(time, 10000, &time))
    return 0;
  return time;
}

std::string MakeRelativePath(const std::string& path, const std::string& folder) {
  // This is a plain prefix test, so the folder needs its trailing delimiter: without it "C:\Mu"
  // would also match "C:\Music\a.mp3". With "C:\Music\" that path becomes "a.mp3".
  if (folder.empty() || !StartsText(folder, path)) return path;
  return path.size() == folder.size() ? "." : path.substr(folder.size());
}

std::string ResolveListName(const std::string& name, const std::string& folder) {
  // The empty test comes first because name[0] is read last; an empty name is returned as it is.
  // Other relative names are simply appended, which is why the folder must end with its delimiter.
  const bool absolute = name.empty() || name.find(":/") != std::string::npos ||
                        (name.size() >= 2 && name[1] == ':') || IsPathDelimiter(name[0]);
  return absolute ? name : folder + name;
}

// ---- own format

void TPlayListBase::AddFromKZP(const std::string& fileName) {
  const TLogScope scope("TPlayList.AddFromKZP");
  std::string text;
  // An unreadable file leaves the list as it is, and no change is announced.
  if (ReadWholeFile(fileName, text)) ReadKZP(text, ExtractFilePath(fileName));
}

void TPlayListBase::ReadKZP(const std::string& text, const std::string& folder) {
  BeginUpdate();
  TReadBookmarks marks;
  for (const std::string& raw : SplitLines(text)) {
    // Blanks before a line and after a file go; a name keeps its own.
    const std::string line = TrimLeft(raw);
    if (line.empty()) continue;
    if (line[0] != '>') {
      // A file line that adds nothing leaves the last entry taking the
      // bookmarks after it in the same batch.
      const std::string name = ResolveListName(TrimRight(line), folder);
      if (!WouldAdd(name)) continue;
      marks.Flush();
      AddFile(name);
      continue;
    }
    // Name and bookmark lines belong to the last entry, so they are skipped while the list is
    // empty. The length test protects line[1] from a lone ">".
    if (Entries.empty() || line.size() < 2) continue;
    TPlayEntry& last = *Entries.back();
    if (line[1] == 'N')
      last.Name = From(line, 3);
    else if (line[1] == 'B') {
      // Hours past 99 shift the columns after them.
      const std::string time = From(line, 3);
      const std::size_t shift = TimeHourColumns(time) - 2;
      // In ">B 01:02:03.045 Intro" the time takes 12 columns from column 3 and the name starts at
      // 16, after one blank. With hours of three digits the shift is 1: 13 columns, and the name
      // starts at 17.
      marks.Add(last, From(line, 16 + shift), StrToTime(time.substr(0, 12 + shift)));
    }
  }
  // Must come before EndUpdate, so that whoever is told of the change finds the last entry's
  // bookmarks in place.
  marks.Flush();
  EndUpdate();
}

std::string TPlayListBase::KZPText(const std::string& folder) const {
  std::string text;
  for (const auto& e : Entries) {
    // Files below the list's folder are written relative to it, so the list still works when it is
    // moved together with them; ResolveListName puts the folder back on reading. Other paths and
    // stream addresses stay whole.
    text += MakeRelativePath(e->FileName, folder) + "\r\n";
    text += ">N " + e->Name + "\r\n";
    for (const TBookMark& b : e->Bookmarks) text += ">B " + TimeToStr(b.Position) + " " + b.Name + "\r\n";
    text += "\r\n";
  }
  return text;
}

bool TPlayListBase::SaveToKZP(const std::string& fileName) {
  return WriteList("SaveToKZP", fileName, KZPText(ExtractFilePath(fileName)));
}

// ---- M3U

void TPlayListBase::AddFromM3U(const std::string& fileName) {
  TLogScope scope("TPlayList.AddFromM3U(" + fileName + ")");
  std::string text;
  if (!ReadWholeFile(fileName, text)) {
    scope.Exit("TPlayList.AddFromM3U: I/O error..");
    return;
  }
  ReadM3U(text, ExtractFilePath(fileName));
}

void TPlayListBase::ReadM3U(const std::string& text, const std::string& folder) {
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.empty()) return;
  if (Contains(lines[0], "http://")) {
    // A list of addresses: each one is its own change.
    for (const std::string& line : lines)
      if (!Trim(line).empty()) AddFile(ResolveListName(Trim(line), folder));
    return;
  }
  // The header is compared exactly, and a text with any other first line adds nothing. Returning
  // before BeginUpdate keeps the update count balanced.
  if (lines[0] != "#EXTM3U") return;
  BeginUpdate();
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line.empty() || line[0] == '#') continue;
    // AddFile returns nothing, so growth of the list is the sign that the last entry is the new
    // one.
    const std::size_t count = Entries.size();
    AddFile(ResolveListName(line, folder));
    // Only an "#EXTINF" line names the entry it stands before; a doublet
    // that was not added renames nothing.
    const std::string& before = lines[k - 1];
    if (Entries.size() == count || !StartsText("#EXTINF", before)) continue;
    // The first comma ends the length, so "#EXTINF:215,One, Two" names the entry "One, Two".
    // Without a comma the whole line becomes the name.
    const std::size_t comma = before.find(',');
    Entries.back()->Name = comma == std::string::npos ? before : before.substr(comma + 1);
  }
  EndUpdate();
}

std::string TPlayListBase::M3UText() const {
  std::string text = "#EXTM3U\r\n";
  for (const auto& e : Entries) {
    text += "#EXTINF:" + IntToStr(Seconds(e->Duration)) + "," + e->Name + "\r\n";
    text += e->FileName + "\r\n";
  }
  return text;
}

bool TPlayListBase::SaveToM3U(const std::string& fileName) {
  // M3UText only reads the stored durations, so they are measured first. The KZP writer has no
  // such step because its format holds no durations.
  MeasureDurations();
  return WriteList("SaveToM3U", fileName, M3UText());
}

// ---- PLS and LST

void TPlayListBase::AddFromPLS(const std::string& fileName) {
  std::string text;
  if (ReadWholeFile(fileName, text)) ReadPLS(text, ExtractFilePath(fileName));
}

void TPlayListBase::ReadPLS(const std::string& text, const std::string& folder) {
  BeginUpdate();
  for (const std::string& raw : SplitLines(text)) {
    const std::string line = Trim(raw);
    if (line.empty()) continue;
    // The number after "File" or "Title" is not read: a title goes to the entry that is last at
    // that moment, so it has to follow its file line. Other keys are ignored.
    if (UpperCase(line.substr(0, 4)) == "FILE") {
      const std::string name = AfterEquals(line);
      if (!name.empty()) AddFile(ResolveListName(name, folder));
    } else if (UpperCase(line.substr(0, 5)) == "TITLE" && !Entries.empty()) {
      Entries.back()->Name = AfterEquals(line);
    }
  }
  EndUpdate();
}

std::string TPlayListBase::PLSText() const {
  std::string text = "[playlist]\r\n";
  for (int i = 0; i < Count(); ++i) {
    const TPlayEntry& e = *Entries[i];
    const std::string n = IntToStr(i);
    // Name without folder part and extension.
    std::string title = e.Name;
    // The folder part goes before the extension, so that a dot in a folder name is not taken for
    // the extension's: "C:\v1.2\song" gives "song", and "C:\Music\a.b.mp3" gives "a.b".
    const std::size_t cut = title.find_last_of("\\:");
    if (cut != std::string::npos) title.erase(0, cut + 1);
    const std::size_t dot = title.rfind('.');
    if (dot != std::string::npos) title.erase(dot);
    text += "File" + n + "=" + e.FileName + "\r\n";
    text += "Title" + n + "=" + title + "\r\n";
    text += "Length" + n + "=" + IntToStr(Seconds(e.Duration)) + "\r\n";
  }
  text += "NumberOfEntries=" + IntToStr(Count()) + "\r\n";
  text += "Version=2\r\n";
  return text;
}

bool TPlayListBase::SaveToPLS(const std::string& fileName) {
  MeasureDurations();
  return WriteList("SaveToPLS", fileName, PLSText());
}

void TPlayListBase::AddFromLST(const std::string& fileName) {
  std::string text;
  if (ReadWholeFile(fileName, text)) ReadLST(text, ExtractFilePath(fileName));
}

void TPlayListBase::ReadLST(const std::string& text, const std::string& folder) {
  BeginUpdate();
  for (const std::string& raw : SplitLines(text)) {
    const std::string line = Trim(raw);
    if (!line.empty()) AddFile(ResolveListName(line, folder));
  }
  EndUpdate();
}

// ---- ASX

void TPlayListBase::AddFromASX(const std::string& fileName) {
  std::string text;
  if (ReadWholeFile(fileName, text)) ReadASX(text, ExtractFilePath(fileName));
}

void TPlayListBase::ReadASX(const std::string& text, const std::string& folder) {
  TXMLTree tree;
  try {
    TMemoryStream stream;
    stream.WriteString(text);
    // Writing leaves the position at the end, and loading has to start from the beginning.
    stream.SetPosition(0);
    tree.LoadFromStream(stream);
  } catch (const std::exception&) {
    // A text that does not parse adds nothing. The update has not begun yet, so there is none to
    // close.
    return;
  }
  if (!tree.Root) return;
  BeginUpdate();
  for (const auto& entry : tree.Root->Children()) {
    if (UpperCase(entry->Name) != "ENTRY") continue;
    for (const auto& ref : entry->Children()) {
      if (!SameText(ref->Name, "REF")) continue;
      const std::string href = ref->GetAttr("HREF");
      if (!href.empty()) AddFile(ResolveListName(href, folder));
      // Only the first REF of an entry counts, even when its address is empty; the ones after it
      // are not tried.
      break;
    }
  }
  EndUpdate();
}

// ---- CUE sheets

void TPlayListBase::AddFromCUE(const std::string& fileName) {
  const TLogScope scope("TPlayList.AddFromCUE(" + fileName + ")", "TPlayList.AddFromCUE");
  std::string text;
  if (ReadWholeFile(fileName, text)) ReadCUE(text, ExtractFilePath(fileName));
}

void TPlayListBase::ReadCUE(const std::string& text, const std::string& folder) {
  const std::vector<std::string> lines = SplitLines(text);
  const std::vector<std::string> audio = TExplorerIntegrator(Settings().Section("FileTypes")).GetExtensions("A");
  int fileLines = 0;
  // With more than one FILE line each file found becomes an entry and the tracks are ignored;
  // bookmarks are made only when a single file holds the tracks.
  for (const std::string& line : lines) fileLines += Contains(line, "FILE \"");
  std::string albumPerformer, audioPath;
  bool found = false;
  BeginUpdate();
  TReadBookmarks marks;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    // Before a file is found, a PERFORMER at the very start of a line names the album's performer.
    // Indented ones do not match here and are left to the track scan.
    if (!found && !line.empty() && UpperCase(line.substr(0, 9)) == "PERFORMER") {
      const std::size_t quote = line.find(" \"");
      albumPerformer = quote == std::string::npos ? std::string() : WithoutLastChar(line.substr(quote + 2));
    }
    if (Contains(line, "FILE \"")) {
      found = false;
      const std::size_t end = line.find("\" ");
      const std::string base = end != std::string::npos && end > 6 ? line.substr(6, end - 6) : std::string();
      for (const std::string& ext : audio) {
        // The sheet's extension is replaced by each known audio extension in turn, so a sheet
        // naming "disc.wav" finds "disc.flac" beside it if that type is listed. When none exists,
        // audioPath keeps the last name tried and the FileExists test below skips the tracks.
        audioPath = ResolveListName(ChangeFileExt(base, "." + ext), folder);
        if (FileExists(audioPath)) {
          marks.Flush();
          AddFile(audioPath);
          found = true;
          break;
        }
      }
    } else if (fileLines <= 1 && Contains(line, "TRACK") && FileExists(audioPath)) {
      std::optional<std::int64_t> position; // none without an INDEX line
      std::string name;
      bool trackPerformer = false;
      // The track's lines: up to four after it, ending before the next track.
      for (std::size_t j = k; j < lines.size() && j <= k + 4; ++j) {
        const std::string& l = lines[j];
        if (j > k && Contains(l, "TRACK")) break;
        // The fixed columns expect four blanks of indent: with TITLE and its opening quote the
        // text starts at 11, with PERFORMER at 15, and the time of an INDEX line at 13.
        if (Contains(l, "TITLE")) name = WithoutLastChar(From(l, 11));
        if (Contains(l, "PERFORMER")) {
          name = WithoutLastChar(From(l, 15)) + NameSeparator + name;
          trackPerformer = true;
        }
        // Only minutes and seconds are taken; the frames are dropped. "03:25:40" becomes
        // "00:03:25.000", or 2050000000. Minutes past 59 work too, since StrToTime sets no limit:
        // "75:10" gives 4510 seconds.
        if (Contains(l, "INDEX")) position = StrToTime("00:" + From(l, 13).substr(0, 5) + ".000");
        // Once position and name are both known the scan ends, so a later INDEX line of the track
        // is not read.
        if (position && !name.empty()) break;
      }
      if (!trackPerformer && !albumPerformer.empty()) name = albumPerformer + NameSeparator + name;
      // A track without an index starts where a time that does not convert does.
      if (!Entries.empty()) marks.Add(*Entries.back(), name, position.value_or(0));
    }
  }
  marks.Flush();
  EndUpdate();
}
