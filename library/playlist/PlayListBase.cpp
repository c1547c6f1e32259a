#include "PlayListBase.h"

#include "Commands.h"
#include "ExplInt.h"
#include "FolderList.h"
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "SysUtils.h"

#include <algorithm>
#include <chrono>
#include <random>

using namespace classlib;

namespace {
// Deeper folders are not entered.
constexpr int MaxFolderDepth = 32;

bool IsStream(const std::string& name) { return name.find(":/") != std::string::npos; }

std::string BaseName(const std::string& fileName) { return ChangeFileExt(ExtractFileName(fileName), ""); }

std::string FirstChars(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }
} // namespace

// ---- entries

// Appended, then sorted by exchanges: for each place in turn, a later
// bookmark at a smaller position is swapped into it. As the others are in
// order, only the last one moves: it is carried forward and swapped with
// each bookmark at a larger position than the one it carries. So the new
// bookmark goes after those at or before its position, and each run of
// equal positions after it turns by one (its first bookmark moves to its
// end).
void TPlayEntry::AddBookmark(const std::string& name, std::int64_t position) {
  TBookMark carried{position, name, false};
  for (TBookMark& b : Bookmarks)
    if (carried.Position < b.Position) std::swap(carried, b);
  Bookmarks.push_back(std::move(carried));
}

namespace {
// Counts per slot 0..n-1: sums of the slots before one, and the slot that
// holds the k-th count.
class TSlotCounts {
public:
  explicit TSlotCounts(std::size_t n) : tree_(n + 1, 0) {}
  void Add(std::size_t slot, int delta) {
    for (std::size_t i = slot + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  }
  int Before(std::size_t slot) const {
    int sum = 0;
    for (std::size_t i = slot; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }
  // The slot of count k, counted from 0.
  std::size_t Nth(int k) const {
    std::size_t pos = 0, step = 1;
    while (step * 2 < tree_.size()) step *= 2;
    for (; step > 0; step /= 2)
      if (pos + step < tree_.size() && tree_[pos + step] <= k) {
        pos += step;
        k -= tree_[pos];
      }
    return pos;
  }

private:
  std::vector<int> tree_;
};
} // namespace

// The result of AddBookmark for each in turn, in n log n time. Each run of
// equal positions is a queue: a bookmark at its position joins its end, one
// at a smaller position turns it by one. The turns between two joins are
// counted per position, and the queue's final order is found from the last
// join backwards: the bookmark that joined last has its place from the
// turns after it, and the queue as it was before it joined fills the other
// places, read on from the one after that place.
void TPlayEntry::AddBookmarks(std::vector<TBookMark> marks) {
  if (marks.empty()) return;
  // The bookmarks there are in order: added again in turn, they stay as
  // they are.
  std::vector<TBookMark> all = std::move(Bookmarks);
  Bookmarks.clear();
  for (TBookMark& b : marks) all.push_back({b.Position, std::move(b.Name), false});
  const std::size_t n = all.size();
  std::vector<std::int64_t> positions(n);
  for (std::size_t t = 0; t < n; ++t) positions[t] = all[t].Position;
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  // Per bookmark its run, and how many bookmarks at smaller positions came
  // before it; per run its bookmarks in the order they came.
  std::vector<std::size_t> run(n), first(positions.size() + 1, 0);
  std::vector<int> smaller(n);
  TSlotCounts added(positions.size());
  for (std::size_t t = 0; t < n; ++t) {
    const auto at = std::lower_bound(positions.begin(), positions.end(), all[t].Position);
    run[t] = static_cast<std::size_t>(at - positions.begin());
    smaller[t] = added.Before(run[t]);
    added.Add(run[t], 1);
    ++first[run[t] + 1];
  }
  for (std::size_t r = 0; r < positions.size(); ++r) first[r + 1] += first[r];
  std::vector<std::size_t> members(n), filled(first.begin(), first.end() - 1);
  for (std::size_t t = 0; t < n; ++t) members[filled[run[t]]++] = t;

  std::vector<std::size_t> placed(n);
  for (std::size_t r = 0; r < positions.size(); ++r) {
    const std::size_t begin = first[r], size = first[r + 1] - begin;
    TSlotCounts places(size);
    for (std::size_t slot = 0; slot < size; ++slot) places.Add(slot, 1);
    const int allSmaller = added.Before(r);
    std::size_t base = 0; // the queue's front among the free places
    for (std::size_t k = size; k >= 1; --k) {
      const std::size_t t = members[begin + k - 1];
      const int next = k < size ? smaller[members[begin + k]] : allSmaller;
      const std::size_t turns = static_cast<std::size_t>(next - smaller[t]) % k;
      const std::size_t at = (base + (k - 1 + k - turns) % k) % k;
      const std::size_t slot = places.Nth(static_cast<int>(at));
      placed[begin + slot] = t;
      places.Add(slot, -1);
      base = k > 1 ? at % (k - 1) : 0;
    }
  }
  Bookmarks.reserve(n);
  for (std::size_t t : placed) Bookmarks.push_back(std::move(all[t]));
}

void TPlayEntry::DeleteBookmark(int index) {
  if (index < 0 || index >= BookmarkCount()) return;
  Bookmarks.erase(Bookmarks.begin() + index);
}

int TPlayEntry::BookmarkAtPosition(std::int64_t position) const {
  int found = -1;
  for (int i = 0; i < BookmarkCount() && Bookmarks[i].Position <= position; ++i) found = i;
  return found;
}

// ---- the list

TPlayListBase::TPlayListBase() = default;
TPlayListBase::~TPlayListBase() = default;

TPlayEntry* TPlayListBase::Entry(int index) const {
  return index >= 0 && index < Count() ? Entries[index].get() : nullptr;
}

TPlayEntry* TPlayListBase::CurrentEntry() const { return Entry(GetCurrentIndex()); }

int TPlayListBase::IndexOf(std::uint64_t id) const {
  if (id == 0) return -1;
  for (int i = 0; i < Count(); ++i)
    if (Entries[i]->Id == id) return i;
  return -1;
}

int TPlayListBase::GetCurrentIndex() const {
  for (int i = 0; i < Count(); ++i)
    if (Entries[i]->Current) return i;
  return -1;
}

void TPlayListBase::SetCurrentIndex(int index) {
  if (index < 0 || index >= Count()) return;
  ClearCurrent();
  Entries[index]->Current = true;
}

std::string TPlayListBase::GetCurrentName() const {
  const TPlayEntry* e = CurrentEntry();
  return e ? e->Name : std::string();
}

void TPlayListBase::ClearCurrent() {
  for (auto& e : Entries) e->Current = false;
}

void TPlayListBase::EndUpdate() {
  --UpdateCount;
  Changed();
}

void TPlayListBase::Changed() {
  ListFilled(!Entries.empty());
  if (OnChange && UpdateCount <= 0) OnChange();
}

// ---- file types

std::string TPlayListBase::FileType(const std::string& fileName) const {
  std::string ext = ExtractFileExt(fileName);
  if (!ext.empty()) ext.erase(0, 1);
  return TExplorerIntegrator(Settings().Section("FileTypes")).GetFileType(ext);
}

bool TPlayListBase::IsVideoFile(const std::string& fileName) const { return FileType(fileName) == "V"; }
bool TPlayListBase::IsAudioFile(const std::string& fileName) const { return FileType(fileName) == "A"; }
bool TPlayListBase::IsPlaylistFile(const std::string& fileName) const { return FileType(fileName) == "P"; }

bool TPlayListBase::IsMediaFile(const std::string& fileName) const {
  const std::string type = FileType(fileName);
  return type == "A" || type == "V";
}

bool IsTaggedAudioFile(const std::string& fileName) {
  const std::string ext = UpperCase(ExtractFileExt(fileName));
  for (const char* tagged : {".MP1", ".MP2", ".MP3", ".WAV", ".WMA", ".OGG", ".MPC", ".APE", ".AAC", ".FLAC"})
    if (ext == tagged) return true;
  return false;
}

std::string NormalizeFileName(const std::string& name) {
  std::string s = name;
  for (;;) {
    const std::size_t open = s.find('[');
    if (open == std::string::npos) break;
    const std::size_t close = s.find(']', open + 1);
    if (close == std::string::npos) {
      s.erase(open, 1);
      break;
    }
    s.erase(open, close - open + 1);
  }
  std::erase_if(s, [](char c) { return c == ' ' || c == '-' || c == '_'; });
  return s;
}

// ---- adding

bool TPlayListBase::HasFileName(const std::string& name) {
  if (!namesValid_ || namedCount_ != Entries.size()) {
    fileNames_.clear();
    for (const auto& e : Entries) fileNames_.insert(e->FileName);
    namedCount_ = Entries.size();
    namesValid_ = true;
  }
  return fileNames_.count(name) != 0;
}

bool TPlayListBase::WouldAdd(const std::string& name) {
  // A list that the exit erases takes no more entries.
  if (Ending() && Settings().ReadBool("PlayList.EraseOnExit")) return false;
  return Settings().ReadBool("Playlist.AddDoublet") || !HasFileName(name);
}

void TPlayListBase::AddFile(const std::string& name) {
  if (!Ending()) ProcessMessages();
  if (!WouldAdd(name)) return;
  const bool ending = Ending();
  auto entry = std::make_unique<TPlayEntry>();
  entry->Id = ++lastId_;
  if (IsStream(name)) {
    entry->FileName = name;
    entry->Name = name;
  } else {
    entry->FileName = ExpandFileName(name);
    std::int64_t duration = 0;
    if (const TXMLNode* cached = CacheNode ? CacheNode(entry->FileName, false) : nullptr;
        cached && TryStrToInt(cached->GetAttr("dur"), duration))
      entry->Duration = duration;
    if (!ending && Settings().ReadBool("PlayList.GetNamesFromFileTags") && IsTaggedAudioFile(entry->FileName))
      NameFromTags(*entry);
    else
      entry->Name = BaseName(entry->FileName);
  }
  const bool indexed = namesValid_ && namedCount_ == Entries.size();
  if (indexed) fileNames_.insert(entry->FileName);
  Entries.push_back(std::move(entry));
  if (indexed) namedCount_ = Entries.size();
  Changed();
  if (Count() == 1 && Settings().ReadInteger("Last.PlayListIdx") == GetCurrentIndex()) Entries[0]->Selected = true;
}

namespace {
// Artist + separator + title when both are there, else the one that is.
std::string JoinNames(const std::string& artist, const std::string& title) {
  if (!artist.empty() && !title.empty()) return artist + NameSeparator + title;
  return artist.empty() ? title : artist;
}
} // namespace

void TPlayListBase::NameFromTags(TPlayEntry& entry) {
  const std::string& path = entry.FileName;
  const std::string hash = FileHash ? FileHash(path) : std::string();
  TXMLNode* settings = SettingsNode && !hash.empty() ? SettingsNode(hash) : nullptr;
  if (settings) {
    const std::string artist = settings->GetAttr("Artist"), title = settings->GetAttr("Title");
    if (!artist.empty() || !title.empty()) {
      entry.Artist = artist;
      entry.Title = title;
      entry.Name = JoinNames(artist, title);
      return;
    }
  }
  TMediaFacts facts;
  bool read = false;
  if (ReadMedia) {
    try {
      facts = ReadMedia(path);
      read = true;
    } catch (const std::exception&) {
      // Named after the file.
    }
  }
  const bool tagged = !facts.Artist.empty() || !facts.Title.empty();
  entry.Name = tagged ? JoinNames(facts.Artist, facts.Title) : BaseName(path);
  if (!read) return;
  if (Settings().ReadBool("PlayList.ShowDuration") && entry.Duration == -1) entry.Duration = facts.Duration;
  if (!FileExists(path)) return;
  if (TXMLNode* cached = CacheNode ? CacheNode(path, true) : nullptr) {
    cached->SetAttr("dur", std::to_string(facts.Duration));
    cached->SetAttr("hash64k", hash);
  }
  if (settings) {
    settings->SetAttr("Artist", tagged ? facts.Artist : entry.Name);
    settings->SetAttr("Title", facts.Title);
  }
}

void TPlayListBase::MeasureDurations() {
  if (!ReadMedia) return;
  // By identity: the windows served in between may change the list.
  std::vector<std::uint64_t> ids;
  ids.reserve(Entries.size());
  for (const auto& e : Entries) ids.push_back(e->Id);
  int at = 0;
  for (const std::uint64_t id : ids) {
    if (Ending()) return; // the rest are written as they are known
    // Where it is now: where the one before it was, unless the list changed.
    if (at >= Count() || Entries[at]->Id != id) at = IndexOf(id);
    if (at < 0) {
      at = 0;
      continue;
    }
    TPlayEntry& entry = *Entries[at++];
    // A stream's address is not opened here; its length stays unknown.
    if (IsStream(entry.FileName)) continue;
    std::int64_t duration = 0;
    try {
      duration = ReadMedia(entry.FileName).Duration;
    } catch (const std::exception&) {
      duration = 0;
    }
    entry.Duration = duration;
    ProcessMessages();
  }
}

void TPlayListBase::AddList(const std::vector<std::string>& names) {
  const TLogScope scope("TPlayList.AddList");
  BeginUpdate();
  for (const std::string& given : names) {
    const std::string name = GetLongFileName(given);
    if (DirectoryExists(name)) {
      const std::string ifo = IncludeTrailingPathDelimiter(name) + "VIDEO_TS" + PathDelim + "VIDEO_TS.IFO";
      if (FileExists(ifo))
        AddFile(ifo);
      else
        AddFolder(name);
    } else if (!AddFromPlaylistFile(name)) {
      if (names.size() == 1)
        AddSimilarFiles(name);
      else
        AddFile(name);
    }
  }
  EndUpdate();
}

bool TPlayListBase::AddFromPlaylistFile(const std::string& fileName) {
  const std::string ext = UpperCase(ExtractFileExt(fileName));
  if (ext == ".KZP") AddFromKZP(fileName);
  else if (ext == ".M3U") AddFromM3U(fileName);
  else if (ext == ".PLS") AddFromPLS(fileName);
  else if (ext == ".LST") AddFromLST(fileName);
  else if (ext == ".ASX") AddFromASX(fileName);
  else if (ext == ".CUE") AddFromCUE(fileName);
  else return false;
  return true;
}

void TPlayListBase::AddSimilarFiles(const std::string& fileName) {
  const std::string name = ExtractFileName(fileName);
  // A file that is not there is added alone: playing it tells the user so,
  // where a neighbour found for it would play in its place.
  if (!Settings().ReadBool("OnOpen.SearchForSimilarFiles") || IsAudioFile(fileName) || name == "VIDEO_TS.IFO" ||
      !FileExists(fileName)) {
    AddFile(fileName);
    return;
  }
  const std::string folder = ExtractFilePath(fileName);
  const std::string key = FirstChars(NormalizeFileName(name), 4);
  int count = -1;
  bool met = false;
  BeginUpdate();
  for (const TFolderItem& item : ListFolder(folder)) {
    if (item.Folder) continue;
    const std::string path = folder + item.Name;
    if (path == fileName) {
      AddFile(fileName);
      ++count;
      met = true;
    }
    if (IsMediaFile(item.Name) && IsVideoFile(item.Name) && FirstChars(NormalizeFileName(item.Name), 4) == key) {
      AddFile(path);
      if (!met) ++count;
    }
  }
  EndUpdate();
  if (GetCurrentIndex() < 0) SetCurrentIndex(count);
}

void TPlayListBase::AddFolder(const std::string& folder) {
  BeginUpdate();
  std::vector<std::string> entered;
  AddFolderAt(IncludeTrailingPathDelimiter(folder), 0, entered);
  EndUpdate();
}

void TPlayListBase::AddFolderAt(const std::string& folder, int depth, std::vector<std::string>& entered) {
  // A link back to a folder on the way would recurse for ever: each folder
  // is entered once, and only so deep.
  if (depth > MaxFolderDepth) return;
  const std::string id = FolderIdentity(folder);
  if (!id.empty()) {
    if (std::find(entered.begin(), entered.end(), id) != entered.end()) return;
    entered.push_back(id);
  }
  for (const TFolderItem& item : ListFolder(folder)) {
    const std::string path = folder + item.Name;
    if (item.Folder)
      AddFolderAt(path + PathDelim, depth + 1, entered);
    else if (IsMediaFile(path))
      AddFile(path);
    else if (IsPlaylistFile(path))
      AddFromPlaylistFile(path);
  }
}

// ---- playing and navigation

bool TPlayListBase::IsRepeat() const { return Settings().ReadBool("PlayList.Repeat"); }
bool TPlayListBase::IsRepeatOne() const { return Settings().ReadBool("Playlist.RepeatOneFile"); }

void TPlayListBase::PlayCurrent(TEntryPlace place) {
  // A program that is ending starts no playback, though the command line
  // asks for it once its list has loaded.
  if (Entries.empty() || Ending()) {
    NothingToPlay();
    return;
  }
  if (GetCurrentIndex() < 0) SetCurrentIndex(0);
  StartPlayer(place);
  ScrollToEntry(-1);
  Changed();
}

void TPlayListBase::PlayIndex(int index, int bookmark) {
  const TPlayEntry* entry = Entry(index);
  if (!entry) return;
  // Read now: the entry may be gone once the player has started.
  TEntryPlace place;
  if (bookmark >= 0 && bookmark < entry->BookmarkCount()) place = {entry->Id, entry->Bookmarks[bookmark].Position};
  SetCurrentIndex(index);
  PlayCurrent(place);
}

void TPlayListBase::PlayerDone() {
  // Its own player, not a command: a user's stop would go to a file that is
  // pending meanwhile.
  StopEndedPlayer();
  // A file pending (handed over, dropped) plays next, started by what chose
  // it: the list neither ends nor moves on.
  if (FilePending()) return;
  if (ShuffleOn) {
    if (ShuffleOrder && ShuffleOrder->Cursor + 1 == Count()) RunPlayListEndActions();
    Next();
  } else if (GetCurrentIndex() >= Count() - 1) {
    if (!IsRepeatOne()) RunPlayListEndActions();
    if (IsRepeat() || IsRepeatOne()) Next();
  } else {
    Next();
  }
}

void TPlayListBase::RunPlayListEndActions() {
  switch (Settings().ReadInteger("Playlist.OnPlayListEnd")) {
  case 1: PostCommand(cmd::Exit); break;
  case 2: PostCommand(cmd::PowerOff); break;
  default: break;
  }
  if (HibernateAtListEnd) PostCommand(cmd::Hibernate);
  if (PowerOffAtListEnd) PostCommand(cmd::PowerOff);
}

void TPlayListBase::Next() {
  if (Entries.empty()) {
    UserSkip = false;
    return;
  }
  int next;
  bool runDone = false;
  if (ShuffleOn) {
    runDone = ShuffleOrder && ShuffleOrder->Cursor + 1 == Count();
    next = GetShuffleIndex(ShuffleOrder.get(), ShuffleOn, Count(), true);
  } else {
    next = GetCurrentIndex() + 1;
    if (next >= Count()) {
      if (!IsRepeat() && !IsRepeatOne()) return;
      next = 0;
    }
  }
  if (ShuffleOn && !IsRepeat() && runDone) return;
  if (!IsRepeatOne() || UserSkip) SetCurrentIndex(next);
  PlayCurrent();
  UserSkip = false;
}

void TPlayListBase::Previous() {
  if (Entries.empty()) {
    UserSkip = false;
    return;
  }
  int previous = ShuffleOn ? GetShuffleIndex(ShuffleOrder.get(), ShuffleOn, Count(), false) : GetCurrentIndex() - 1;
  if (previous < 0) {
    if (!IsRepeat()) {
      SetCurrentIndex(0);
      return;
    }
    previous = Count() - 1;
  }
  SetCurrentIndex(previous);
  PlayCurrent();
  UserSkip = false;
}

void TPlayListBase::UpdateShuffle() {
  if (ShuffleOn)
    ShuffleOrder = std::make_unique<kfShuffle>(Count());
  else
    ShuffleOrder.reset();
}

// ---- editing

void TPlayListBase::Clear() {
  Entries.clear();
  namesValid_ = false;
  Settings().WriteInteger("Last.PlayListIdx", -1);
  HomeCursor();
  Changed();
}

void TPlayListBase::Delete(int index) {
  if (!Entry(index)) return;
  Entries.erase(Entries.begin() + index);
  namesValid_ = false;
  Changed();
}

void TPlayListBase::Move(int from, int to) {
  if (!Entry(from) || !Entry(to) || from == to) return;
  auto entry = std::move(Entries[from]);
  Entries.erase(Entries.begin() + from);
  Entries.insert(Entries.begin() + to, std::move(entry));
  Changed();
}

template <class Less> void TPlayListBase::SortBy(Less less) {
  std::sort(Entries.begin(), Entries.end(),
            [&](const std::unique_ptr<TPlayEntry>& a, const std::unique_ptr<TPlayEntry>& b) { return less(*a, *b); });
  Changed();
}

void TPlayListBase::SortByPath() {
  SortBy([](const TPlayEntry& a, const TPlayEntry& b) { return a.FileName < b.FileName; });
}

void TPlayListBase::SortByName() {
  SortBy([](const TPlayEntry& a, const TPlayEntry& b) { return a.Name < b.Name; });
}

void TPlayListBase::SortByFileName() {
  SortBy([](const TPlayEntry& a, const TPlayEntry& b) {
    return ExtractFileName(a.FileName) < ExtractFileName(b.FileName);
  });
}

void TPlayListBase::Reverse() {
  std::reverse(Entries.begin(), Entries.end());
  Changed();
}

void TPlayListBase::Randomize() {
  std::mt19937 random(static_cast<std::mt19937::result_type>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  BeginUpdate();
  for (int i = 0; i < Count(); ++i) {
    std::uniform_int_distribution<int> pick(0, Count() - 1);
    Move(i, pick(random));
  }
  EndUpdate();
}

int TPlayListBase::Find(const std::string& text) const {
  for (int i = 0; i < Count(); ++i)
    if (Entries[i]->FileName.find(text) != std::string::npos) return i;
  return -1;
}

void TPlayListBase::SetDuration(const std::string& fileName, std::int64_t duration) {
  const std::string full = ExpandFileName(fileName);
  if (TXMLNode* cached = CacheNode ? CacheNode(full, true) : nullptr) cached->SetAttr("dur", std::to_string(duration));
  for (auto& e : Entries)
    if (SameText(e->FileName, full)) e->Duration = duration;
  Changed();
}

std::int64_t TPlayListBase::GetTotalDuration() const {
  std::int64_t sum = 1;
  bool unknown = false;
  for (const auto& e : Entries) {
    if (e->Duration >= 0)
      sum += e->Duration;
    else
      unknown = true;
  }
  return unknown ? -sum : sum;
}

void TPlayListBase::AddUserBookmark() {
  TPlayEntry* entry = CurrentEntry();
  const std::int64_t position = entry ? PlayerPosition() : -1;
  if (position < 0) return;
  entry->AddBookmark("[ " + TimeToStr(position).substr(0, 8) + " ]", position);
  Changed();
}

void TPlayListBase::DeleteBookmark(int entry, int bookmark) {
  TPlayEntry* e = Entry(entry);
  if (!e || bookmark < 0 || bookmark >= e->BookmarkCount()) return;
  e->DeleteBookmark(bookmark);
  Changed();
}

std::string TPlayListBase::GetBookmarkName(int bookmark) const {
  const TPlayEntry* e = CurrentEntry();
  return e && bookmark >= 0 && bookmark < e->BookmarkCount() ? e->Bookmarks[bookmark].Name : std::string();
}
