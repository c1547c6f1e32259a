// The playlist model: the shuffle order, navigation at the end of the media
// and by the user, adding files and folders, change notification, editing.
#include "FolderList.h"
#include "OtherGlobalVars.h"
#include "Shuffle.h"
#include "SysUtils.h"
#include "TestPlayList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

using testsupport::TTempDir;
using testsupport::WriteFile;

namespace {
constexpr std::int64_t Second = 10000000;

// Shuffle is a program-wide switch: each test leaves it off.
class PlayList : public testing::Test {
protected:
  ~PlayList() override { ShuffleOn = false; }
  void Fill(int count) {
    for (int i = 0; i < count; ++i) list.AddFile("http://host/" + std::to_string(i));
  }
  TTestPlayList list;
};

// Folder names joined by the system's delimiter.
std::string Join(std::initializer_list<std::string> parts) {
  std::string path;
  for (const std::string& p : parts) path += (path.empty() ? "" : std::string(1, classlib::PathDelim)) + p;
  return path;
}

bool IsPermutation(const kfShuffle& s) {
  std::vector<int> order(s.Order.begin(), s.Order.begin() + s.Count);
  std::sort(order.begin(), order.end());
  for (int i = 0; i < s.Count; ++i)
    if (order[i] != i) return false;
  return s.Order[s.Count] == -1;
}
} // namespace

TEST(Shuffle, HandsOutEveryIndexOnceThenStartsAFreshOrder) {
  kfShuffle s(3);
  EXPECT_EQ(s.Cursor, -1);
  ASSERT_TRUE(IsPermutation(s));
  std::set<int> first;
  for (int i = 0; i < 3; ++i) first.insert(s.Next(3));
  EXPECT_EQ(first, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(s.Cursor, 2);
  const int fourth = s.Next(3); // a new order, at its first position
  EXPECT_EQ(s.Cursor, 0);
  EXPECT_EQ(fourth, s.Order[0]);
  EXPECT_TRUE(IsPermutation(s));

  // A changed count regenerates for it and starts at the first position.
  s.Next(4);
  EXPECT_EQ(s.Count, 4);
  EXPECT_EQ(s.Cursor, 0);
  EXPECT_TRUE(IsPermutation(s));
  // Back from the first position: the first index of a new order.
  const int back = s.Prev(4);
  EXPECT_EQ(s.Cursor, 0);
  EXPECT_EQ(back, s.Order[0]);

  // One entry or shuffle off: 0, and the order is not touched.
  kfShuffle one(1);
  EXPECT_EQ(GetShuffleIndex(&one, true, 1, true), 0);
  EXPECT_EQ(one.Cursor, -1);
  EXPECT_EQ(GetShuffleIndex(&s, false, 4, true), 0);
  EXPECT_EQ(GetShuffleIndex(nullptr, true, 4, true), 0);
  EXPECT_EQ(s.Cursor, 0);
}

TEST(Shuffle, OrdersAreUniformAndLongListsAreQuick) {
  std::map<std::vector<int>, int> seen;
  kfShuffle s(3);
  for (int i = 0; i < 6000; ++i) {
    s.Generate(3);
    ++seen[{s.Order[0], s.Order[1], s.Order[2]}];
  }
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& [order, n] : seen) {
    EXPECT_GT(n, 800);
    EXPECT_LT(n, 1200);
  }
  // A list of a million entries shuffles at once.
  const auto start = std::chrono::steady_clock::now();
  kfShuffle big(1000000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(IsPermutation(big));
}

// D: the end of the media; N and P: the user's next and previous commands.
struct NavCase {
  const char* what;
  int count, current;
  bool shuffle, repeat, repeatOne;
  const char* steps;
  std::vector<int> played; // the entries played, in order (shuffle: by count)
  int endActions;          // times the end of the list was acted on
  int after;               // the current entry at the end (-2: not checked)
};

TEST_F(PlayList, NavigationTable) {
  const NavCase cases[] = {
      {"last done", 3, 2, false, false, false, "D", {}, 1, 2},
      {"last done, repeat", 3, 2, false, true, false, "D", {0}, 1, 0},
      {"last done, repeat-one", 3, 2, false, false, true, "D", {2}, 0, 2},
      {"last done, repeat and repeat-one", 3, 2, false, true, true, "D", {2}, 0, 2},
      {"middle done", 3, 1, false, false, false, "D", {2}, 0, 2},
      {"repeat-one: the user moves on, the end replays", 3, 0, false, false, true, "NDD", {1, 1, 1}, 0, 1},
      {"previous at 0, repeat", 3, 0, false, true, false, "P", {2}, 0, 2},
      {"previous at 0", 3, 0, false, false, false, "P", {}, 0, 0},
      {"previous in the middle", 3, 2, false, false, false, "P", {1}, 0, 1},
      {"list emptied while playing", 0, -1, false, true, false, "NPD", {}, 1, -1},
      {"shuffle run of 5", 5, 0, true, false, false, "NDDDDD", {-1, -1, -1, -1, -1}, 1, -2},
      {"shuffle run of 5, repeat", 5, 0, true, true, false, "NDDDDD", {-1, -1, -1, -1, -1, -1}, 1, -2},
      {"shuffle and repeat-one over 3", 3, 1, true, false, true, "DDDD", {1, 1, 1}, 1, 1},
      {"shuffle, repeat and repeat-one over 3", 3, 1, true, true, true, "DDDDDDD", {1, 1, 1, 1, 1, 1, 1}, 2, 1},
      {"shuffle of a single entry", 1, 0, true, false, false, "DDDD", {0, 0, 0, 0}, 0, 0},
  };
  for (const NavCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTestPlayList l;
    for (int i = 0; i < c.count; ++i) l.AddFile("http://host/" + std::to_string(i));
    l.SetCurrentIndex(c.current);
    l.Set("Playlist.OnPlayListEnd", "1");
    l.Set("PlayList.Repeat", c.repeat ? "1" : "0");
    l.Set("Playlist.RepeatOneFile", c.repeatOne ? "1" : "0");
    ShuffleOn = c.shuffle;
    l.UpdateShuffle(); // a fresh order for the count
    int ends = 0;
    for (const char* s = c.steps; *s; ++s) {
      if (*s == 'D') {
        ++ends;
        l.PlayerDone();
      } else {
        l.UserSkip = true;
        if (*s == 'N') l.Next();
        else l.Previous();
      }
    }
    ShuffleOn = false;
    EXPECT_EQ(l.Played.size(), c.played.size());
    if (!c.shuffle || c.repeatOne || c.count == 1) {
      EXPECT_EQ(l.Played, c.played);
    } else {
      // A shuffled run plays every entry once before one comes again.
      const std::set<int> run(l.Played.begin(), l.Played.begin() + std::min<std::size_t>(5, l.Played.size()));
      EXPECT_EQ(run.size(), 5u);
    }
    EXPECT_EQ(std::count(l.Posted.begin(), l.Posted.end(), 453), c.endActions);
    EXPECT_EQ(l.EndsShown, ends); // each end shows the pause
    if (c.after != -2) {
      EXPECT_EQ(l.GetCurrentIndex(), c.after);
    }
    EXPECT_FALSE(l.UserSkip && !l.Played.empty());
  }
}

TEST_F(PlayList, EndActionsAndBookmarksOfPlaying) {
  Fill(2);
  list.SetCurrentIndex(1);
  list.Set("Playlist.OnPlayListEnd", "2");
  list.HibernateAtListEnd = true;
  list.PowerOffAtListEnd = true;
  list.PlayerDone();
  EXPECT_EQ(list.Posted, (std::vector<std::int32_t>{454, 455, 454}));
  // Not while a file is pending (handed over, dropped): it plays next, and
  // the list does not move on.
  list.Posted.clear();
  list.Set("PlayList.Repeat", "1");
  list.Pending = true;
  list.PlayerDone();
  list.Pending = false;
  list.Set("PlayList.Repeat", "0");
  EXPECT_TRUE(list.Posted.empty());
  EXPECT_TRUE(list.Played.empty());

  // The entry played starts at its bookmark; an index out of range plays
  // nothing.
  list.Entries[0]->AddBookmark("b", 7 * Second);
  list.PlayIndex(0, 0);
  list.PlayIndex(0, 1);
  list.PlayIndex(5, 0);
  EXPECT_EQ(list.Played, (std::vector<int>{0, 0}));
  ASSERT_EQ(list.Places.size(), 2u);
  EXPECT_EQ(list.Places[0].Entry, list.Entries[0]->Id);
  EXPECT_EQ(list.Places[0].Position, 7 * Second);
  EXPECT_EQ(list.Places[1].Position, -1);

  // A user bookmark at the player's position, named by its time.
  list.Position = 3725 * Second + 5000000;
  list.AddUserBookmark();
  EXPECT_EQ(list.Entries[0]->Bookmarks[1].Name, "[ 01:02:05 ]");
  EXPECT_EQ(list.GetBookmarkName(0), "b");
  EXPECT_EQ(list.GetBookmarkName(2), "");
  list.FreePlayer();
  list.AddUserBookmark(); // no player
  EXPECT_EQ(list.Entries[0]->BookmarkCount(), 2);
}

// The player's start handles messages, in which the list may be cleared or
// replaced: the entry played, and its bookmark, are not read again, and the
// place it starts at names the entry it is of, which a new entry of the
// same file is not.
TEST_F(PlayList, AListChangedWhileTheEntryStartsReadsNothingFreed) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "cleared");
    TTestPlayList l;
    l.AddFile("http://host/a");
    l.Entries[0]->AddBookmark("b", 7 * Second);
    const std::uint64_t played = l.Entries[0]->Id;
    l.OnStartPlayer = [&] {
      l.OnStartPlayer = nullptr;
      l.Clear();
      if (!replaced) return;
      l.AddFile("http://host/a");
      l.Entries[0]->AddBookmark("c", 9 * Second);
    };
    l.PlayIndex(0, 0);
    ASSERT_EQ(l.Places.size(), 1u);
    EXPECT_EQ(l.Places[0].Entry, played);
    EXPECT_EQ(l.Places[0].Position, 7 * Second);
    if (replaced) EXPECT_NE(l.IndexOf(played), 0);
  }
}

TEST_F(PlayList, BookmarksStaySortedAndAnswerThePositionsSpan) {
  TPlayEntry e;
  for (auto [name, s] : {std::pair{"c", 30}, {"a", 10}, {"b", 20}}) e.AddBookmark(name, s * Second);
  EXPECT_EQ(e.Bookmarks[0].Name + e.Bookmarks[1].Name + e.Bookmarks[2].Name, "abc");
  for (auto [position, index] : {std::pair{5, -1}, {10, 0}, {15, 0}, {20, 1}, {29, 1}, {30, 2}, {999, 2}})
    EXPECT_EQ(e.BookmarkAtPosition(position * Second), index) << position;
  e.DeleteBookmark(7);
  e.DeleteBookmark(1);
  EXPECT_EQ(e.Bookmarks[1].Name, "c");
  EXPECT_EQ(TPlayEntry{}.BookmarkAtPosition(0), -1);
  // One position: each goes after those already there; one before them
  // turns them by one, as the exchanges carry it forward.
  TPlayEntry same;
  for (auto [name, s] : {std::pair{"a1", 5}, {"a2", 5}, {"x", 1}, {"a3", 5}}) same.AddBookmark(name, s * Second);
  std::string names;
  for (const TBookMark& b : same.Bookmarks) names += b.Name + " ";
  EXPECT_EQ(names, "x a2 a1 a3 ");
}

TEST_F(PlayList, AddsFilesOnceAndAnnouncesOneChangePerBatch) {
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  TTempDir dir("pl_add");
  WriteFile(dir / "a.wav", "x");
  list.AddFile(dir / "a.wav");
  list.AddFile(dir / "a.wav");
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(list.Entries[0]->Selected); // no current entry, as "Last.PlayListIdx" -1 says
  EXPECT_EQ(list.Entries[0]->Name, "a");
  EXPECT_EQ(list.Entries[0]->Duration, -1);

  list.AddFile("http://radio/stream.mp3");
  EXPECT_EQ(list.Entries[1]->FileName, "http://radio/stream.mp3");
  EXPECT_EQ(list.Entries[1]->Name, "http://radio/stream.mp3");

  // A deleted or cleared entry is no doublet any more.
  list.Delete(0);
  list.AddFile(dir / "a.wav");
  EXPECT_EQ(list.Count(), 2);
  list.Clear();
  list.AddFile(dir / "a.wav");
  list.AddFile("http://radio/stream.mp3");
  ASSERT_EQ(list.Count(), 2);

  list.Set("Playlist.AddDoublet", "1");
  list.AddFile(dir / "a.wav");
  EXPECT_EQ(list.Count(), 3);

  changes = 0;
  list.BeginUpdate();
  list.BeginUpdate();
  list.AddFile("http://a/1");
  list.EndUpdate();
  list.AddFile("http://a/2");
  list.EndUpdate();
  EXPECT_EQ(changes, 1);
}

// The exit arrives while a list loads: the windows are served no more and
// no media is read, but every entry is still added, unless the exit erases
// the list; nothing starts playing.
TEST_F(PlayList, AnEndingProgramStillAddsTheWholeListQuickly) {
  std::string text;
  for (int i = 0; i < 6; ++i)
    text += "C:\\music\\" + std::to_string(i) + ".mp3\r\n>N Song " + std::to_string(i) + "\r\n\r\n";
  for (const bool erase : {false, true}) {
    TTestPlayList l;
    l.Set("PlayList.GetNamesFromFileTags", "1");
    l.Set("PlayList.EraseOnExit", erase ? "1" : "0");
    int served = 0, read = 0;
    l.ReadMedia = [&read](const std::string&) { return ++read, TMediaFacts{}; };
    l.OnProcessMessages = [&] {
      if (++served < 2) return;
      if (erase) l.Clear(); // as the exit does
      l.EndingNow = true;
    };
    l.ReadKZP(text, "");
    EXPECT_EQ(served, 2) << erase;
    EXPECT_EQ(read, 1) << erase;
    if (erase) {
      EXPECT_EQ(l.Count(), 0);
    } else {
      ASSERT_EQ(l.Count(), 6);
      EXPECT_EQ(l.Entries[5]->Name, "Song 5");
      l.PlayIndex(0, -1); // as the command line asks after its list
      EXPECT_TRUE(l.Played.empty());
    }
  }
}

TEST_F(PlayList, CurrentEntryAndEditing) {
  Fill(4);
  list.SetCurrentIndex(2);
  list.SetCurrentIndex(-1);
  list.SetCurrentIndex(4);
  EXPECT_EQ(list.GetCurrentIndex(), 2);
  EXPECT_EQ(list.GetCurrentName(), "http://host/2");
  list.Move(2, 0);
  EXPECT_EQ(list.GetCurrentIndex(), 0);
  list.Move(0, 9);
  list.Reverse();
  EXPECT_EQ(list.Files().back(), "http://host/2");
  EXPECT_EQ(list.Find("host/1"), 1);
  EXPECT_EQ(list.Find("HOST"), -1);
  list.SortByPath();
  EXPECT_EQ(list.Files().front(), "http://host/0");
  list.Delete(2);
  EXPECT_EQ(list.GetCurrentIndex(), -1);
  list.Delete(7);
  EXPECT_EQ(list.Count(), 3);
  list.Randomize();
  const std::vector<std::string> files = list.Files();
  EXPECT_EQ(std::set<std::string>(files.begin(), files.end()),
            (std::set<std::string>{"http://host/0", "http://host/1", "http://host/3"}));
  list.Set("Last.PlayListIdx", "2");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Settings().ReadInteger("Last.PlayListIdx"), -1);
}

TEST_F(PlayList, TotalDurationCountsFromOneAndMarksUnknownByItsSign) {
  EXPECT_EQ(list.GetTotalDuration(), 1);
  Fill(2);
  EXPECT_EQ(list.GetTotalDuration(), -1);
  list.Entries[0]->Duration = 10 * Second;
  EXPECT_EQ(list.GetTotalDuration(), -(10 * Second + 1));
  list.Entries[1]->Duration = 0;
  EXPECT_EQ(list.GetTotalDuration(), 10 * Second + 1);
}

TEST(NormalizeFileName, CutsBracketsBlanksDashesAndUnderscores) {
  for (auto [name, normal] : {std::pair{"Show [720p] - 01.avi", "Show01.avi"}, {"Show_02 [x264].avi", "Show02.avi"},
                              {"[a][b]c", "c"}, {"x[y", "xy"}, {"a[b]c[d", "acd"}, {"]-_ ", "]"}})
    EXPECT_EQ(NormalizeFileName(name), normal) << name;
}

TEST_F(PlayList, SimilarFilesJoinAVideoFileAndItBecomesCurrent) {
  TTempDir dir("pl_similar");
  for (const char* f : {"Other.avi", "Show 03.mp3", "Show [720p] - 01.avi", "Show_02 [x264].avi", "notes.txt"})
    WriteFile(dir / f, "x");
  list.AddList({dir / "Show_02 [x264].avi"});
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"Show [720p] - 01", "Show_02 [x264]"}));
  EXPECT_EQ(list.GetCurrentIndex(), 1);

  // Doublets allowed: the file is offered twice.
  TTestPlayList doublets;
  doublets.Set("Playlist.AddDoublet", "1");
  doublets.AddSimilarFiles(dir / "Show_02 [x264].avi");
  EXPECT_EQ(doublets.Count(), 3);
  EXPECT_EQ(doublets.GetCurrentIndex(), 1);

  // Off, or an audio file: only the file.
  TTestPlayList off;
  off.Set("OnOpen.SearchForSimilarFiles", "0");
  off.AddList({dir / "Show_02 [x264].avi"});
  off.AddList({dir / "Show 03.mp3"});
  EXPECT_EQ(off.Names(), (std::vector<std::string>{"Show_02 [x264]", "Show 03"}));

  // A file that is not there is added alone, and plays as the current entry:
  // no neighbour plays in its place.
  TTestPlayList missing;
  missing.AddList({dir / "Show 04.avi"});
  EXPECT_EQ(missing.Files(), std::vector<std::string>{dir / "Show 04.avi"});
  missing.PlayCurrent();
  EXPECT_EQ(missing.Played, std::vector<int>{0});
}

TEST_F(PlayList, FoldersAddTheirMediaAndListsOnceThoughLinksLeadBack) {
  // tree/sub/deeper/up links back to tree.
  const std::string tree = testsupport::HostPath(PLAYLIST_FIXTURES_DIR "/tree");
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  list.AddList({tree});
  EXPECT_EQ(list.Files(), (std::vector<std::string>{Join({tree, "a.wav"}), Join({tree, "sub", "b.mp3"}),
                                                    Join({tree, "sub", "deeper", "c.ogg"})}));
  EXPECT_EQ(changes, 1);

  // A DVD folder is its VIDEO_TS.IFO.
  TTempDir dvd("pl_dvd");
  std::filesystem::create_directories(dvd / "VIDEO_TS");
  WriteFile(Join({dvd.Path(), "VIDEO_TS", "VIDEO_TS.IFO"}), "x");
  TTestPlayList disc;
  disc.AddList({dvd.Path(), Join({tree, "a.wav"})});
  EXPECT_EQ(disc.Files(), (std::vector<std::string>{Join({dvd.Path(), "VIDEO_TS", "VIDEO_TS.IFO"}),
                                                    Join({tree, "a.wav"})}));
}

// Durations come from the media cache when an entry is added and go back to
// it when they are learned.
TEST_F(PlayList, DurationsFromAndToTheMediaCache) {
  TXMLNode cache("MEDIACACHE");
  list.CacheNode = [&cache](const std::string& path, bool add) -> TXMLNode* {
    TXMLNode* node = cache.FindChildById("FILE", path);
    if (!node && add) {
      node = cache.AddChild("FILE");
      node->SetAttr("id", path);
    }
    return node;
  };
  TTempDir dir("playlist_cache");
  const std::string known = dir / "known.wav", unknown = dir / "unknown.wav", bad = dir / "bad.wav";
  cache.AddChild("FILE")->SetAttr("id", known);
  cache.FindChildById("FILE", known)->SetAttr("dur", "12345678");
  cache.AddChild("FILE")->SetAttr("id", bad);
  cache.FindChildById("FILE", bad)->SetAttr("dur", "n/a");
  for (const std::string& f : {known, unknown, bad}) list.AddFile(f);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Entries[0]->Duration, 12345678);
  EXPECT_EQ(list.Entries[1]->Duration, -1);
  EXPECT_EQ(list.Entries[2]->Duration, -1);
  EXPECT_EQ(cache.ChildCount(), 2u) << "adding looks up without making entries";

  list.SetDuration(unknown, 5 * Second);
  EXPECT_EQ(list.Entries[1]->Duration, 5 * Second);
  ASSERT_NE(cache.FindChildById("FILE", unknown), nullptr);
  EXPECT_EQ(cache.FindChildById("FILE", unknown)->GetAttr("dur"), "50000000");
}

namespace {
// Appended, then sorted by exchanges: for each place, every later bookmark
// at a smaller position is swapped into it.
void ExchangeSortAdd(std::vector<TBookMark>& marks, const std::string& name, std::int64_t position) {
  marks.push_back({position, name, false});
  for (std::size_t i = 0; i < marks.size(); ++i)
    for (std::size_t j = i + 1; j < marks.size(); ++j)
      if (marks[j].Position < marks[i].Position) std::swap(marks[i], marks[j]);
}

std::string MarkNames(const std::vector<TBookMark>& marks) {
  std::string names;
  for (const TBookMark& b : marks) names += b.Name + "@" + std::to_string(b.Position) + " ";
  return names;
}
} // namespace

// Adding one at a time and many at once both give the order of the
// exchange sort, equal positions included, whatever the order of adding
// and the bookmarks already there.
TEST_F(PlayList, BookmarksAddedAloneOrTogetherTakeTheExchangeSortsOrder) {
  std::uint32_t random = 99;
  const auto next = [&random](std::uint32_t n) { return (random = random * 1103515245 + 12345) / 65536 % n; };
  for (int round = 0; round < 400; ++round) {
    std::vector<TBookMark> expected;
    TPlayEntry one, many;
    const std::uint32_t spread = 1 + next(8); // few positions: many equal ones
    for (std::uint32_t i = 0, there = next(6); i < there; ++i) {
      const std::int64_t position = static_cast<std::int64_t>(next(spread)) - 1;
      ExchangeSortAdd(expected, "o" + std::to_string(i), position);
      one.AddBookmark("o" + std::to_string(i), position);
    }
    many.Bookmarks = one.Bookmarks;
    ASSERT_EQ(MarkNames(one.Bookmarks), MarkNames(expected)) << round;
    std::vector<TBookMark> added;
    for (std::uint32_t i = 0, count = next(40); i < count; ++i) {
      const std::int64_t position = static_cast<std::int64_t>(next(spread)) - 1;
      const std::string name = "n" + std::to_string(i);
      ExchangeSortAdd(expected, name, position);
      one.AddBookmark(name, position);
      added.push_back({position, name, false});
    }
    many.AddBookmarks(added);
    ASSERT_EQ(MarkNames(one.Bookmarks), MarkNames(expected)) << round;
    ASSERT_EQ(MarkNames(many.Bookmarks), MarkNames(expected)) << round;
  }
  // The ones there keep their selection; the new ones come unselected.
  TPlayEntry e;
  e.AddBookmark("a", 5 * Second);
  e.Bookmarks[0].Selected = true;
  e.AddBookmarks({{Second, "b", true}, {5 * Second, "c", false}});
  EXPECT_EQ(MarkNames(e.Bookmarks), MarkNames({{Second, "b"}, {5 * Second, "a"}, {5 * Second, "c"}}));
  EXPECT_EQ(std::count_if(e.Bookmarks.begin(), e.Bookmarks.end(), [](const TBookMark& b) { return b.Selected; }), 1);
  EXPECT_TRUE(e.Bookmarks[1].Selected);
}
