// The playlist: its entries with their bookmarks, the current entry, what
// plays next (order, shuffle, repeat, repeat-one, end-of-list actions), the
// ways of adding files, folders and playlist files, and the readers and
// writers of the playlist formats. Portable: what lies around the list (the
// player, the windows, the command bus) is reached through the virtual
// operations below, which the program's playlist provides.
#pragma once

#include "Shuffle.h"
#include "XMLPrefs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

struct TBookMark {
  std::int64_t Position = 0; // 100-ns units
  std::string Name;
  bool Selected = false;
};

class TPlayEntry {
public:
  // Its identity in its list, never reused there (an entry made elsewhere:
  // 0). What waits while the list may change holds this, not the entry.
  std::uint64_t Id = 0;
  std::string FileName; // expanded full path, or a stream address (holding ":/") as given
  std::string Name;     // display name
  std::vector<TBookMark> Bookmarks; // sorted by position
  std::int64_t Duration = -1;       // 100-ns units; -1 unknown
  bool Selected = false;
  bool Current = false;
  std::string Artist;
  std::string Title;

  // Appended and sorted by exchanges of smaller positions forward: it goes
  // after the bookmarks at or before its position, and each run of equal
  // positions after it turns by one.
  void AddBookmark(const std::string& name, std::int64_t position);
  // The same as AddBookmark of each in turn, in n log n time.
  void AddBookmarks(std::vector<TBookMark> marks);
  void DeleteBookmark(int index); // out of range: nothing
  int BookmarkCount() const { return static_cast<int>(Bookmarks.size()); }
  // The bookmark whose span holds the position: the last one at or before
  // it; -1 before the first bookmark or without bookmarks.
  int BookmarkAtPosition(std::int64_t position) const;
};

// Where an entry starts playing (a bookmark's position, 100-ns units), for
// that entry alone; none: no entry.
struct TEntryPlace {
  std::uint64_t Entry = 0;
  std::int64_t Position = -1;
};

// What the media information reads of a file.
struct TMediaFacts {
  std::string Artist, Title;
  std::int64_t Duration = 0; // 100-ns units
};

class TPlayListBase {
public:
  TPlayListBase();
  virtual ~TPlayListBase();
  TPlayListBase(const TPlayListBase&) = delete;
  TPlayListBase& operator=(const TPlayListBase&) = delete;

  int UpdateCount = 0;
  std::vector<std::unique_ptr<TPlayEntry>> Entries; // in play order
  std::function<void()> OnChange; // once per change, or per outermost update
  // The media cache's entry of an expanded path, made when add is true; nil
  // without a cache or when there is none.
  std::function<TXMLNode*(const std::string& path, bool add)> CacheNode;
  // Names of tagged audio files and measured durations: the content hash
  // of a file ("" when unreadable), the media-settings entry of a hash
  // (made when missing) and what the media information reads of a file.
  // Without them entries are named after their files and keep their
  // durations.
  std::function<std::string(const std::string& path)> FileHash;
  std::function<TXMLNode*(const std::string& hash)> SettingsNode;
  std::function<TMediaFacts(const std::string& path)> ReadMedia;
  // Set by the user's next and previous commands, so that a step moves on
  // in repeat-one mode too; cleared by every step that plays.
  bool UserSkip = false;
  // End-of-list actions of commands 457 and 458.
  bool HibernateAtListEnd = false;
  bool PowerOffAtListEnd = false;
  // Exists while shuffle is on (UpdateShuffle).
  std::unique_ptr<kfShuffle> ShuffleOrder;

  int Count() const { return static_cast<int>(Entries.size()); }
  TPlayEntry* Entry(int index) const; // nil out of range
  TPlayEntry* CurrentEntry() const;   // nil when none
  int IndexOf(std::uint64_t id) const; // -1 when the entry is gone

  // ---- current entry and change notification
  int GetCurrentIndex() const; // -1 when none
  // Out of range: nothing changes.
  void SetCurrentIndex(int index);
  std::string GetCurrentName() const;
  void ClearCurrent();
  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate();
  void Changed();

  // ---- adding
  void AddFile(const std::string& name);
  // Names from the command line, dropped files or the open dialog.
  void AddList(const std::vector<std::string>& names);
  void AddFolder(const std::string& folder);
  // The file and the video files beside it whose names begin alike; a file
  // that does not exist alone.
  void AddSimilarFiles(const std::string& fileName);
  // By the upper-cased extension (".KZP", ".M3U", ".PLS", ".LST", ".ASX",
  // ".CUE"); false for any other extension.
  bool AddFromPlaylistFile(const std::string& fileName);

  // ---- playing and navigation
  // place: where the current entry starts, when it is that entry's.
  void PlayCurrent(TEntryPlace place = {});
  // bookmark: -1 for none.
  void PlayIndex(int index, int bookmark);
  // After the end of the media of the current entry: its player has paused
  // it, and the list moves on.
  void PlayerDone();
  void Next();
  void Previous();
  void RunPlayListEndActions();
  void UpdateShuffle();
  bool IsRepeat() const;
  bool IsRepeatOne() const;

  // ---- editing
  void Clear();
  void Delete(int index);
  void Move(int from, int to);
  void SortByPath();
  void SortByName();
  void SortByFileName();
  void Reverse();
  void Randomize();
  int Find(const std::string& text) const; // case-sensitive; -1 when none
  void SetDuration(const std::string& fileName, std::int64_t duration);
  // 1 + the known durations; negated when any is unknown.
  std::int64_t GetTotalDuration() const;
  void AddUserBookmark();
  void DeleteBookmark(int entry, int bookmark);
  std::string GetBookmarkName(int bookmark) const; // of the current entry; "" when none

  // ---- file types, from the preference section "FileTypes"
  bool IsVideoFile(const std::string& fileName) const;
  bool IsAudioFile(const std::string& fileName) const;
  bool IsMediaFile(const std::string& fileName) const;
  bool IsPlaylistFile(const std::string& fileName) const;

  // ---- playlist files. The readers add through AddFile and announce one
  // change per file (the plain-address M3U list: one per entry); names
  // that are not absolute are taken relative to the list's folder. The
  // writers replace the file safely: a failed write keeps the old file,
  // is logged and answers false.
  void AddFromKZP(const std::string& fileName);
  void AddFromM3U(const std::string& fileName);
  void AddFromPLS(const std::string& fileName);
  void AddFromLST(const std::string& fileName);
  void AddFromASX(const std::string& fileName);
  void AddFromCUE(const std::string& fileName);
  bool SaveToKZP(const std::string& fileName);
  bool SaveToM3U(const std::string& fileName);
  bool SaveToPLS(const std::string& fileName);
  // The same over the text of a list in the given folder (with its
  // trailing delimiter).
  void ReadKZP(const std::string& text, const std::string& folder);
  void ReadM3U(const std::string& text, const std::string& folder);
  void ReadPLS(const std::string& text, const std::string& folder);
  void ReadLST(const std::string& text, const std::string& folder);
  void ReadASX(const std::string& text, const std::string& folder);
  void ReadCUE(const std::string& text, const std::string& folder);
  std::string KZPText(const std::string& folder) const;
  std::string M3UText() const;
  std::string PLSText() const;

  // The preferences the list reads and writes.
  virtual TXMLPrefs Settings() const = 0;

  // ---- what lies around the list; here they do nothing.
  // Frees the player of the entry being played; playback stops.
  virtual void FreePlayer() {}
  // Frees the player and plays the current entry in a new one, from the
  // place when it is the entry's. It may handle messages, in which the list
  // may change.
  virtual void StartPlayer(TEntryPlace place) {}

protected:
  // Keeps the windows responsive while many files are added.
  virtual void ProcessMessages() {}
  // The program is ending: entries are still added and saved, but quickly,
  // without serving the windows or reading the media.
  virtual bool Ending() const { return false; }
  // The player's position; -1 without a player.
  virtual std::int64_t PlayerPosition() { return -1; }
  // The player of the entry whose media ended stands paused: the windows
  // show it so.
  virtual void StopEndedPlayer() {}
  // A file is chosen to be opened, its opening not begun.
  virtual bool FilePending() const { return false; }
  // The play grid brings the entry into view (-1: the current one) or
  // puts its cursor on the first row.
  virtual void ScrollToEntry(int index) {}
  virtual void HomeCursor() {}
  // The button that needs a non-empty list.
  virtual void ListFilled(bool hasEntries) {}
  // Posts a command to the main window.
  virtual void PostCommand(std::int32_t id) {}
  // The current entry was to play, but the list is empty or the program
  // ends.
  virtual void NothingToPlay() {}

private:
  void AddFolderAt(const std::string& folder, int depth, std::vector<std::string>& entered);
  std::string FileType(const std::string& fileName) const;
  template <class Less> void SortBy(Less less);
  // The display name from the stored settings or the file's tags.
  void NameFromTags(TPlayEntry& entry);
  // Every local entry measured again, for the writers; streams keep theirs.
  void MeasureDurations();
  // Whether an entry's FileName equals the name, through fileNames_.
  bool HasFileName(const std::string& name);
  // Whether AddFile would add the name as the list stands (the windows it
  // serves first may change that): not a doublet unless doublets are
  // allowed, nor while the program ends and erases the list.
  bool WouldAdd(const std::string& name);

  // The FileNames of the entries, valid while namedCount_ equals the entry
  // count: AddFile keeps it, deleting entries drops it.
  std::unordered_multiset<std::string> fileNames_;
  std::size_t namedCount_ = 0;
  bool namesValid_ = false;
  std::uint64_t lastId_ = 0;
};

// Positions in the own format: "hh:mm:ss.zzz" (hours may take more digits).
std::string TimeToStr(std::int64_t position);
// Characters 1-2, 4-5, 7-8 and 10-12 as hours, minutes, seconds and
// milliseconds, shifted by the hours' digits past two when more stand
// before the first ":"; 0 for any text that does not convert, a signed
// field or a time past the largest position included, so no position read
// is negative.
std::int64_t StrToTime(const std::string& text);
// The path without the folder when it begins with it (case ignored); "."
// for the folder itself.
std::string MakeRelativePath(const std::string& path, const std::string& folder);
// A name without a drive, a leading delimiter or ":/" is taken relative to
// the folder.
std::string ResolveListName(const std::string& name, const std::string& folder);
// The first "[" up to the next "]" removed while both are found (a "["
// without a "]" alone, ending it), then every blank, "-" and "_".
std::string NormalizeFileName(const std::string& name);
// The extensions that hold tags: ".MP1" ... ".FLAC".
bool IsTaggedAudioFile(const std::string& fileName);
