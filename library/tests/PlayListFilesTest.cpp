// The playlist formats: the own format's times and relative paths, each
// reader over well-formed and hostile lists, the lists real tools write,
// and writers that fail without harming the old file.
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "SysUtils.h"
#include "TestPlayList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

using testsupport::ReadFile;
using testsupport::TTempDir;
using testsupport::WriteFile;

namespace {
// Positions and durations count units of 100 ns: a second is 10,000,000 of them and a millisecond
// 10,000, so 3725 * Second + 5000000 is 01:02:05.500.
constexpr std::int64_t Second = 10000000;
// A string and not a char, so that "F" + D joins text; a literal plus a char would move the
// pointer instead.
const std::string D(1, classlib::PathDelim);

// The directory macro must be a string literal, because it is joined to "/" by placing the two
// side by side.
std::string Fixture(const std::string& name) { return testsupport::HostPath(PLAYLIST_FIXTURES_DIR "/" + name); }

// Copies an entry's bookmarks as (position, name) pairs in their stored order, so one EXPECT_EQ
// checks order, times and names together. AddBookmark takes the same two values the other way
// round, name first.
struct TBookmarks {
  std::vector<std::pair<std::int64_t, std::string>> marks;
  explicit TBookmarks(const TPlayEntry& e) {
    for (const TBookMark& b : e.Bookmarks) marks.emplace_back(b.Position, b.Name);
  }
};
using Marks = std::vector<std::pair<std::int64_t, std::string>>;

// NameSeparator is global state, so it is set for each test and cleared again afterwards; expected
// names such as "Guest - Intro" contain it. The members are constructed before the constructor
// body runs, so the list is built before the separator is set.
class PlayListFiles : public testing::Test {
protected:
  PlayListFiles() { NameSeparator = " - "; }
  ~PlayListFiles() override { NameSeparator.clear(); }
  TTestPlayList list;
  TTempDir dir{"pl_files"};
};
} // namespace

TEST(PlayListTimes, FixedColumns) {
  // Hours take at least two digits and grow as needed. INT64_MAX ends in 477.5807 ms and prints as
  // .477, so the part below a millisecond is cut and not rounded.
  for (auto [position, text] : {std::pair<std::int64_t, const char*>{0, "00:00:00.000"},
                                {3725 * Second + 5000000, "01:02:05.500"},
                                {100 * 3600 * Second, "100:00:00.000"},
                                {INT64_MAX, "256204778:48:05.477"}})
    EXPECT_EQ(TimeToStr(position), text);
  // Text that does not fit the columns gives 0, while anything after the milliseconds is ignored.
  // The largest time comes back as INT64_MAX less its last 5807 units, since the text holds whole
  // milliseconds; one millisecond more would not fit in 64 bits and gives 0.
  for (auto [text, position] : {std::pair<const char*, std::int64_t>{"01:02:05.500", 3725 * Second + 5000000},
                                {"00:00:10.000 and more", 10 * Second},
                                {"100:00:00.000", 100 * 3600 * Second},
                                {"100:00:00.00", 0}, // a third hour digit shifts the columns
                                {"256204778:48:05.477", INT64_MAX / 10000 * 10000},
                                {"256204778:48:05.478", 0}, // past the largest position
                                {"1:00:00.000", 0},
                                {"00:00:10", 0},
                                {"", 0},
                                {"xx:00:10.000", 0}})
    EXPECT_EQ(StrToTime(text), position) << text;
  // The folder is matched without regard to case, and the rest of the name keeps its own spelling.
  // A file outside the folder keeps its full path.
  EXPECT_EQ(MakeRelativePath("D:\\MUSIC\\a.mp3", "d:\\Music\\"), "a.mp3");
  EXPECT_EQ(MakeRelativePath("E:\\b.mp3", "D:\\Music\\"), "E:\\b.mp3");
  // A drive, a server share, a leading slash and an address with a scheme each mark a name as
  // absolute on every platform, whatever D is there.
  for (const char* absolute : {"C:\\x.avi", "\\\\server\\x.avi", "/x.avi", "http://h/x", "mms://h/x"})
    EXPECT_EQ(ResolveListName(absolute, "F" + D), absolute);
  // The folder is put in front as it stands, so callers pass it with its closing delimiter.
  EXPECT_EQ(ResolveListName("sub" + D + "x.avi", "F" + D), "F" + D + "sub" + D + "x.avi");
}

TEST_F(PlayListFiles, OwnFormatKeepsPathsBelowItsFolderRelative) {
  TTempDir other("pl_other");
  list.AddFile(dir / "a.mp3");
  list.AddFile(other / "b.mp3");
  list.AddFile("http://radio/live");
  list.Entries[0]->Name = "Artist - Song";
  // 250 * 10000 is 250 ms, so this bookmark is written as 00:01:15.250.
  list.Entries[0]->AddBookmark("Chorus", 75 * Second + 250 * 10000);
  // Added second but earlier in time, so it must be written first. Its name looks like a time
  // itself and has to survive the reader, which takes the time from the front of the line.
  list.Entries[0]->AddBookmark("[ 00:00:10 ]", 10 * Second);
  const std::string kzp = dir / "KZ.kzp";
  ASSERT_TRUE(list.SaveToKZP(kzp));
  // Only the file below the list's folder is shortened; the one in the other folder and the
  // address stay whole. Each entry ends with an empty line, and a name is written even where it
  // equals the address.
  EXPECT_EQ(ReadFile(kzp), "a.mp3\r\n>N Artist - Song\r\n>B 00:00:10.000 [ 00:00:10 ]\r\n>B 00:01:15.250 Chorus\r\n"
                           "\r\n" + other / "b.mp3" + "\r\n>N b\r\n\r\nhttp://radio/live\r\n>N http://radio/live\r\n\r\n");

  TTestPlayList back;
  back.AddList({kzp});
  EXPECT_EQ(back.Files(), list.Files());
  EXPECT_EQ(back.Names(), list.Names());
  EXPECT_EQ(TBookmarks(*back.Entries[0]).marks,
            (Marks{{10 * Second, "[ 00:00:10 ]"}, {75 * Second + 2500000, "Chorus"}}));
}

TEST_F(PlayListFiles, OwnFormatToleratesHostileLines) {
  // The length is given because the text starts with a NUL, which would otherwise end it at once.
  // The 12 bytes are the eleven written here and the literal's own closing NUL.
  const std::string junk("\x00\xff\x01>B\x7f\n\x1b[2J", 12);
  // Lines before the first file line have no entry to belong to and are dropped. A bare ">B" still
  // makes a bookmark, at 0 and without a name, and blanks before ">B" do not hide it.
  list.ReadKZP(">N before any entry\r\n>B 00:00:01.000 too\r\n"
               "http://h/1\r\n>N\r\n>B\r\n>B 100:00:00.000 long\r\n>X other\r\n  >B 00:00:02.000   spaced  \r\n"
               "http://h/2\r\n>N " + std::string(1 << 20, 'n') + "\r\n" + junk + "\r\n",
               "F" + D);
  // How many entries the junk makes is left open; the two addresses must be there, since both are
  // indexed below.
  ASSERT_GE(list.Count(), 2);
  EXPECT_EQ(list.Entries[0]->Name, ""); // ">N" without text
  // Sorted by position and not by line. One blank after the time is the separator, so of the three
  // before "spaced" two stay in the name, as do the two behind it.
  EXPECT_EQ(TBookmarks(*list.Entries[0]).marks, (Marks{{0, ""}, {2 * Second, "  spaced  "}, {100 * 3600 * Second, "long"}}));
  // A name of 1,048,576 characters is kept whole.
  EXPECT_EQ(list.Entries[1]->Name.size(), 1u << 20);
}

TEST_F(PlayListFiles, M3UReadsExtendedListsOnlyAfterTheExactHeader) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> files, names;
  };
  const std::string f = dir.Path() + D;
  // Without the exact header only addresses are taken, so plain local paths give an empty list. A
  // title is what follows the first comma, hence "x,y"; an "#EXTINF" line without a comma becomes
  // the name as a whole.
  const Case cases[] = {
      {"extended, CR LF", "#EXTM3U\r\n#EXTINF:123,Artist - Song\r\nsong.mp3\r\n#EXTINF:5,x,y\r\nhttp://h/s\r\n",
       {f + "song.mp3", "http://h/s"}, {"Artist - Song", "x,y"}},
      {"LF only: the last line counts too", "#EXTM3U\n#EXTINF:1,One\none.mp3\n#EXTINF:2,Two\ntwo.mp3",
       {f + "one.mp3", f + "two.mp3"}, {"One", "Two"}},
      // An entry after a line that is no "#EXTINF" keeps its own name.
      {"no title line", "#EXTM3U\nsub" + D + "a.mp3\n\nb.mp3\n", {f + "sub" + D + "a.mp3", f + "b.mp3"},
       {"a", "b"}},
      {"titles only on some", "#EXTM3U\r\n#EXTINF:1,First\r\na.mp3\r\nb.mp3\r\n#EXTINF:2\r\nc.mp3\r\n",
       {f + "a.mp3", f + "b.mp3", f + "c.mp3"}, {"First", "b", "#EXTINF:2"}},
      {"a doublet renames nothing", "#EXTM3U\r\na.mp3\r\n#EXTINF:1,Other\r\na.mp3\r\n", {f + "a.mp3"}, {"a"}},
      {"header in lower case", "#extm3u\r\n#EXTINF:1,a\r\na.mp3\r\n", {}, {}},
      {"header with a blank", "#EXTM3U \r\n#EXTINF:1,a\r\na.mp3\r\n", {}, {}},
      {"plain local paths", "a.mp3\r\nb.mp3\r\n", {}, {}},
      {"addresses", "http://h/1\r\n\r\nhttp://h/2", {"http://h/1", "http://h/2"}, {"http://h/1", "http://h/2"}},
      {"empty", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new list for each case: a.mp3 occurs in several of them, and a shared list would treat the
    // later ones as doublets.
    TTestPlayList l;
    WriteFile(dir / "l.m3u", c.text);
    l.AddList({dir / "l.m3u"});
    EXPECT_EQ(l.Files(), c.files);
    EXPECT_EQ(l.Names(), c.names);
  }

  // ffmpeg's segment list: relative names, LF ends, titles without text.
  list.AddList({Fixture("seg/l.m3u")});
  const std::string seg = Fixture("seg") + D;
  EXPECT_EQ(list.Files(), (std::vector<std::string>{seg + "seg0.wav", seg + "seg1.wav", seg + "seg2.wav"}));
  // A title line with nothing after its comma gives an empty name, whereas a file with no title
  // line at all is named after itself, as "a" above.
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"", "", ""}));
}

TEST_F(PlayListFiles, PLSLSTAndASX) {
  const std::string f = dir.Path() + D;
  // Keys match without case and with blanks around them, and values are trimmed. "TITLE=Second"
  // has no number and still names the second file, so a title goes to the file read last. "Title0"
  // comes before any file and is lost, and "FileX" has no value and adds nothing.
  WriteFile(dir / "l.pls", "Title0=Too early\r\n[playlist]\r\nFile1=one.mp3\r\n  Title1=First  \r\nLength1=3\r\n"
                           "file2=http://h/2\r\nNumberOfEntries=2\r\nFileX\r\nTITLE=Second\r\n");
  list.AddList({dir / "l.pls"});
  EXPECT_EQ(list.Files(), (std::vector<std::string>{f + "one.mp3", "http://h/2"}));
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"First", "Second"}));

  TTestPlayList lst;
  // Blanks and tabs around a name are trimmed, empty lines skipped, both line ends accepted in one
  // file, and the last line needs no end.
  WriteFile(dir / "l.lst", "  a.mp3  \r\n\r\n\tsub" + D + "b.ogg\nhttp://h/c");
  lst.AddList({dir / "l.lst"});
  EXPECT_EQ(lst.Files(), (std::vector<std::string>{f + "a.mp3", f + "sub" + D + "b.ogg", "http://h/c"}));

  TTestPlayList asx;
  // Element and attribute names match without case. The first reference of an entry is used, so
  // "x" is left out; an entry without one gives nothing, and neither does an entry nested in
  // Repeat.
  WriteFile(dir / "l.asx", "<ASX version=\"3.0\"><Title>t</Title><Entry><Ref href=\"http://h/1\"/><REF HREF=\"x\"/></Entry>"
                           "<entry><title>no ref</title></entry><ENTRY><ref Href=\"c.wmv\"/></ENTRY>"
                           "<Repeat><Entry><Ref href=\"deeper.wmv\"/></Entry></Repeat></ASX>");
  asx.AddList({dir / "l.asx"});
  EXPECT_EQ(asx.Files(), (std::vector<std::string>{"http://h/1", f + "c.wmv"}));
  // These texts go straight to the reader, and the check is only that nothing is thrown; what the
  // list then holds is left open.
  for (const char* broken : {"<ASX><Entry><Ref href=\"a", "\x01\x02<<>>", "", "<ASX"}) {
    TTestPlayList b;
    EXPECT_NO_THROW(b.ReadASX(broken, f)) << broken;
  }
}

TEST_F(PlayListFiles, CueSheetsGiveBookmarksOnTheirAudioFile) {
  // metaflac's sheet names no titles: each track keeps its own index.
  list.AddList({Fixture("album.cue")});
  // The sheet itself is not an entry: the list holds just the audio file, and the tracks become
  // its bookmarks.
  ASSERT_EQ(list.Files(), std::vector<std::string>{Fixture("album.flac")});
  EXPECT_EQ(TBookmarks(*list.Entries[0]).marks, (Marks{{0, ""}, {1 * Second, ""}, {2 * Second, ""}}));

  // The first audio extension whose file exists wins; performers name the tracks.
  WriteFile(dir / "album.mp3", "x");
  // Both files exist, and the sheet names the FLAC; the expected entry is still the MP3, because
  // the order of the extensions decides and not the name in the sheet.
  WriteFile(dir / "album.flac", "x");
  // A performer inside a track counts for that track alone, so "Guest" names the first and "The
  // Band" the others. Track 02 gets 70 s, from its INDEX 00 at 01:10, and not the 72 s of its
  // INDEX 01.
  WriteFile(dir / "a.cue", "REM GENRE Rock\r\nPERFORMER \"The Band\"\r\nTITLE \"Album\"\r\n"
                           "FILE \"album.flac\" WAVE\r\n"
                           "  TRACK 01 AUDIO\r\n    TITLE \"Intro\"\r\n    PERFORMER \"Guest\"\r\n    INDEX 01 00:00:00\r\n"
                           "  TRACK 02 AUDIO\r\n    TITLE \"Song\"\r\n    INDEX 00 01:10:00\r\n    INDEX 01 01:12:40\r\n"
                           "  TRACK 03 AUDIO\r\n    TITLE \"Outro\"\r\n    INDEX 01 123:00:00\r\n");
  TTestPlayList cue;
  cue.AddList({dir / "a.cue"});
  ASSERT_EQ(cue.Files(), std::vector<std::string>{dir / "album.mp3"});
  EXPECT_EQ(TBookmarks(*cue.Entries[0]).marks,
            (Marks{{0, "Guest - Intro"},
                   {0, "The Band - Outro"}, // minutes beyond two digits are misread
                   {70 * Second, "The Band - Song"}}));

  // Two FILE lines: two entries and no bookmarks; no quotes: nothing.
  WriteFile(dir / "b.wav", "x");
  // There is no album.wav, so the first line resolves to the album.mp3 written above; b.wav is
  // found under its own name. This case depends on the files made earlier in the test.
  WriteFile(dir / "two.cue", "FILE \"album.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                             "FILE \"b.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
  TTestPlayList two;
  two.AddList({dir / "two.cue"});
  EXPECT_EQ(two.Files(), (std::vector<std::string>{dir / "album.mp3", dir / "b.wav"}));
  EXPECT_EQ(two.Entries[0]->BookmarkCount() + two.Entries[1]->BookmarkCount(), 0);
  TTestPlayList bare;
  // Values without quotes, a lone quote and keywords cut short must pass without adding an entry.
  bare.ReadCUE("FILE album.mp3 MP3\nTRACK 01 AUDIO\nTITLE x\nPERFORMER\nINDEX\n\"\nFILE \"\nTRACK", dir.Path() + D);
  EXPECT_EQ(bare.Count(), 0);
}

TEST_F(PlayListFiles, WritersNumberAndTimeTheirEntries) {
  list.AddFile(dir / "one.mp3");
  list.AddFile("http://h/two");
  list.Entries[0]->Name = "Artist - Song.live";
  // The five units beyond 61 s are dropped by both writers, which store whole seconds. ".live"
  // shows how each treats a dot in a name: the PLS title loses it, the M3U title keeps it.
  list.Entries[0]->Duration = 61 * Second + 5;
  ASSERT_TRUE(list.SaveToPLS(dir / "l.pls"));
  // Entries are numbered from 0, and -1 stands for a length that is not known.
  EXPECT_EQ(ReadFile(dir / "l.pls"), "[playlist]\r\nFile0=" + dir / "one.mp3" +
                                         "\r\nTitle0=Artist - Song\r\nLength0=61\r\n"
                                         "File1=http://h/two\r\nTitle1=//h/two\r\nLength1=-1\r\n"
                                         "NumberOfEntries=2\r\nVersion=2\r\n");
  ASSERT_TRUE(list.SaveToM3U(dir / "l.m3u"));
  EXPECT_EQ(ReadFile(dir / "l.m3u"), "#EXTM3U\r\n#EXTINF:61,Artist - Song.live\r\n" + dir / "one.mp3" +
                                         "\r\n#EXTINF:-1,http://h/two\r\nhttp://h/two\r\n");
  // What they wrote reads back.
  TTestPlayList pls, m3u;
  pls.AddList({dir / "l.pls"});
  m3u.AddList({dir / "l.m3u"});
  // Only the files are compared for PLS, since its titles were shortened on writing; the M3U names
  // come back whole.
  EXPECT_EQ(pls.Files(), list.Files());
  EXPECT_EQ(m3u.Names(), list.Names());
}

// Saving measures the local files again, never a stream's address, whose
// length stays unknown; the windows served meanwhile may shorten the list.
TEST_F(PlayListFiles, WritersMeasureFilesButNoStreams) {
  std::vector<std::string> measured;
  // The hook is set before the files are added and records each name it is asked for. The single
  // record expected after the save shows that adding a file does not measure it.
  list.ReadMedia = [&measured](const std::string& name) {
    measured.push_back(name);
    return TMediaFacts{"", "", 7 * Second};
  };
  list.AddFile(dir / "one.mp3");
  list.AddFile("http://h/two");
  ASSERT_TRUE(list.SaveToM3U(dir / "l.m3u"));
  EXPECT_EQ(measured, std::vector<std::string>{dir / "one.mp3"});
  EXPECT_EQ(ReadFile(dir / "l.m3u"),
            "#EXTM3U\r\n#EXTINF:7,one\r\n" + dir / "one.mp3" + "\r\n#EXTINF:-1,http://h/two\r\nhttp://h/two\r\n");
  ASSERT_TRUE(list.SaveToPLS(dir / "l.pls"));
  EXPECT_NE(ReadFile(dir / "l.pls").find("Length1=-1\r\n"), std::string::npos);

  list.AddFile(dir / "three.mp3");
  // Each time messages are served during the save, the first entry goes. Starting from one, two
  // and three, two deletions leave only three.mp3, so a writer has to check its index against the
  // count again after serving them.
  list.OnProcessMessages = [this] { list.Delete(0); };
  ASSERT_TRUE(list.SaveToM3U(dir / "l.m3u"));
  EXPECT_EQ(list.Files(), std::vector<std::string>{dir / "three.mp3"});
}

TEST_F(PlayListFiles, AFailedWriteKeepsTheOldFile) {
  const std::string kzp = dir / "KZ.kzp";
  WriteFile(kzp, "old.mp3\r\n>N old\r\n\r\n");
  // The old file loses its owner's write permission, so the save over it has to fail and return
  // false.
  std::filesystem::permissions(kzp, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  list.AddFile("http://h/new");
  testsupport::WriteFile(dir / "KZ.log", "");
  OpenLogSessionIn(dir.Path());
  EXPECT_FALSE(list.SaveToKZP(kzp));
  EXPECT_FALSE(list.SaveToPLS(dir / "missing" + D + "l.pls"));
  // The session is closed before its file is read for the two messages.
  CloseLogSession();
  EXPECT_EQ(ReadFile(kzp), "old.mp3\r\n>N old\r\n\r\n");
  const std::string log = ReadFile(dir / "KZ.log");
  EXPECT_NE(log.find("!TPlayList.SaveToKZP: "), std::string::npos) << log;
  EXPECT_NE(log.find("!TPlayList.SaveToPLS: "), std::string::npos) << log;
  // The permission is given back so that the temporary folder can be removed, as Windows does not
  // delete read-only files. The checks before it are EXPECTs, so this line is reached even when
  // one fails.
  std::filesystem::permissions(kzp, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// Bookmarks listed in any order, some at one position, take the order that
// adding them one by one gives (equal positions turned as the exchanges
// turn them); what is saved reads back the same.
TEST_F(PlayListFiles, OwnFormatBookmarksInAnyOrder) {
  // A second ">N" among the bookmarks renames the entry and does not start a new one: the
  // bookmarks after it still belong to a.mp3.
  std::string text = "a.mp3\r\n>N a\r\n>B 00:00:30.000 c1\r\n>B 00:00:30.000 c2\r\n>B 00:00:20.000 b\r\n>N named\r\n"
                     ">B 00:00:10.000 a\r\n>B 00:00:30.000 c3\r\n>B 00:00:05.000 z\r\n\r\nb.mp3\r\n";
  const int many = 3000; // latest first
  for (int i = many; i > 0; --i) text += ">B " + TimeToStr(i * Second) + " m" + std::to_string(i) + "\r\n";
  list.ReadKZP(text, dir.Path() + D);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Entries[0]->Name, "named");
  // Each new bookmark is put last, and then every later-timed one, from the front, changes places
  // with whatever is last. Before z the order is a, b, c1, c2, c3. Then z changes with a, a with
  // b, and b with c1, which lands at the end; c2 and c3 equal c1 and stay. The result is z, a, b,
  // c2, c3, c1.
  EXPECT_EQ(TBookmarks(*list.Entries[0]).marks,
            (Marks{{5 * Second, "z"}, {10 * Second, "a"}, {20 * Second, "b"}, {30 * Second, "c2"}, {30 * Second, "c3"},
                   {30 * Second, "c1"}}));
  Marks ascending;
  // The lines came from m3000 down to m1, so the whole list has to be turned round.
  for (int i = 1; i <= many; ++i) ascending.emplace_back(i * Second, "m" + std::to_string(i));
  EXPECT_EQ(TBookmarks(*list.Entries[1]).marks, ascending);

  const std::string kzp = dir / "KZ.kzp";
  ASSERT_TRUE(list.SaveToKZP(kzp));
  const std::string saved = ReadFile(kzp);
  const std::string first = "a.mp3\r\n>N named\r\n>B 00:00:05.000 z\r\n>B 00:00:10.000 a\r\n>B 00:00:20.000 b\r\n"
                            ">B 00:00:30.000 c2\r\n>B 00:00:30.000 c3\r\n>B 00:00:30.000 c1\r\n\r\n";
  // Only the first entry is compared as text; the second has 3000 bookmark lines, which the next
  // comparison covers.
  EXPECT_EQ(saved.substr(0, first.size()), first);
  TTestPlayList back;
  back.AddList({kzp});
  ASSERT_TRUE(back.SaveToKZP(kzp));
  // Reading a sorted file must not turn the equal positions once more, or each save would change
  // their order; the second save has to match the first byte for byte.
  EXPECT_EQ(ReadFile(kzp), saved);
}

// A signed time field does not convert, so the position is 0: a negative
// one was stored, written one character too long and read back with its
// name shifted.
TEST_F(PlayListFiles, SignedTimesReadAsZero) {
  // The cue cases name album.wav, which does not exist; this file is what they resolve to, and it
  // gives them their one entry.
  WriteFile(dir / "album.mp3", "x");
  struct Case {
    const char* format;
    std::string line;
    std::int64_t position;
  };
  // The signs stand in each field in turn: hours, minutes, seconds and milliseconds, or minutes
  // and seconds in a cue sheet. One bad field makes the whole position 0, not just that part.
  // 03:15:20 is 195 s, as the last field is not counted.
  const Case cases[] = {
      {"kzp", ">B 00:00:05.500 m", 5 * Second + 5000000},
      {"kzp", ">B 00:-3:15.000 m", 0},
      {"kzp", ">B -1:00:00.000 m", 0},
      {"kzp", ">B 00:00:-5.000 m", 0},
      {"kzp", ">B 00:00:05.-10 m", 0},
      {"kzp", ">B +1:00:00.000 m", 0},
      {"cue", "    INDEX 01 03:15:20", 195 * Second},
      {"cue", "    INDEX 01 -3:15:20", 0},
      {"cue", "    INDEX 01 03:-5:20", 0},
      {"cue", "    INDEX 01 +3:15:20", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const bool kzp = std::string(c.format) == "kzp";
    const std::string file = dir / (std::string("l.") + c.format);
    // Both forms lead to one entry with one bookmark "m". The sheet has no performer, so the title
    // stands alone without a separator.
    WriteFile(file, kzp ? "album.mp3\r\n" + c.line + "\r\n"
                        : "FILE \"album.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"m\"\r\n" + c.line + "\r\n");
    TTestPlayList l;
    l.AddList({file});
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(TBookmarks(*l.Entries[0]).marks, (Marks{{c.position, "m"}}));
  }

  // Saved and read back: the time in its 12 columns, the name whole.
  WriteFile(dir / "in.kzp", "album.mp3\r\n>B 00:-3:15.000 Chorus\r\n");
  WriteFile(dir / "in.cue", "PERFORMER \"Band\"\r\nFILE \"album.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"Intro\"\r\n"
                            "    INDEX 01 -3:15:20\r\n");
  for (const char* in : {"in.kzp", "in.cue"}) {
    TTestPlayList l;
    l.AddList({dir / in});
    ASSERT_TRUE(l.SaveToKZP(dir / "out.kzp"));
    const std::string saved = ReadFile(dir / "out.kzp");
    const std::string name = std::string(in) == "in.kzp" ? "Chorus" : "Band - Intro";
    // The time must fill exactly 12 characters, 00:00:00.000, because the reader takes the name
    // from a fixed place behind it.
    EXPECT_NE(saved.find("\r\n>B 00:00:00.000 " + name + "\r\n"), std::string::npos) << saved;
    TTestPlayList back;
    back.AddList({dir / "out.kzp"});
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(TBookmarks(*back.Entries[0]).marks, (Marks{{0, name}}));
  }
}

// A list read, saved in the own format and read back gives the same
// entries, names and bookmarks.
TEST_F(PlayListFiles, WhatIsReadSavesAndReadsBackTheSame) {
  WriteFile(dir / "album.mp3", "x");
  const std::string cue = "PERFORMER \"Band\"\r\nFILE \"album.wav\" WAVE\r\n";
  struct Case {
    const char* what;
    const char* file;
    std::string text;
    std::vector<std::string> names;
    std::vector<Marks> marks; // of each entry
  };
  // The first time is one second less than 100 hours plus 999 ms, so the columns widen between the
  // first two bookmarks. A track without an index keeps its name at position 0. After ">N" one
  // blank is the separator and the other belongs to the name. The entry "." is the list's own
  // folder, and it must not vanish or take its neighbours' names.
  const Case cases[] = {
      {"bookmarks at 100 hours and more", "l.kzp",
       "a.mp3\r\n>B 99:59:59.999 before\r\n>B 100:00:00.000 at 100\r\n>B 1234:05:06.789 later\r\n",
       {"a"},
       {{{(100 * 3600 - 1) * Second + 9990000, "before"},
         {100 * 3600 * Second, "at 100"},
         {(1234 * 3600 + 5 * 60 + 6) * Second + 7890000, "later"}}}},
      {"a track without an index", "l.cue",
       cue + "  TRACK 01 AUDIO\r\n    TITLE \"None\"\r\n  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n"
             "    INDEX 01 00:05:00\r\n",
       {"album"},
       {{{0, "Band - None"}, {5 * Second, "Band - Two"}}}},
      {"names ending in a blank", "l.kzp", "song .mp3\r\n>B 00:00:01.000 mark \r\n\r\nb.mp3\r\n>N  spaced  \r\n",
       {"song ", " spaced  "},
       {{{1 * Second, "mark "}}, {}}},
      {"a title ending in a blank", "l.cue", cue + "  TRACK 01 AUDIO\r\n    TITLE \"Intro \"\r\n    INDEX 01 00:00:00\r\n",
       {"album"},
       {{{0, "Band - Intro "}}}},
      {"the list's own folder", "l.kzp", "a.mp3\r\n>N First\r\n\r\n.\r\n>N The folder\r\n\r\nb.mp3\r\n>N Last\r\n",
       {"First", "The folder", "Last"},
       {{}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / c.file, c.text);
    TTestPlayList read;
    read.AddList({dir / c.file});
    EXPECT_EQ(read.Names(), c.names);
    // Must hold before the loop, which indexes c.marks by entry.
    ASSERT_EQ(read.Count(), static_cast<int>(c.marks.size()));
    for (int i = 0; i < read.Count(); ++i) EXPECT_EQ(TBookmarks(*read.Entries[i]).marks, c.marks[i]) << i;

    // Saved in the folder the list was read from, so relative names resolve to the same files when
    // read back.
    ASSERT_TRUE(read.SaveToKZP(dir / "saved.kzp"));
    TTestPlayList back;
    back.AddList({dir / "saved.kzp"});
    EXPECT_EQ(back.Files(), read.Files()) << ReadFile(dir / "saved.kzp");
    EXPECT_EQ(back.Names(), read.Names()) << ReadFile(dir / "saved.kzp");
    ASSERT_EQ(back.Count(), read.Count());
    for (int i = 0; i < back.Count(); ++i)
      EXPECT_EQ(TBookmarks(*back.Entries[i]).marks, c.marks[i]) << i << "\n" << ReadFile(dir / "saved.kzp");
  }
}

// A list saved with doublets allowed and read with them off: the bookmarks
// of the repeated file lines go to the list's last entry, in the order
// adding them one by one gives. With doublets allowed each line is an entry.
TEST_F(PlayListFiles, RepeatedFileLinesGiveTheirBookmarksToTheLastEntry) {
  // Both addresses are in the list before the text is read, so the 200 file lines in it are all
  // doublets and add no entry.
  list.AddFile("http://h/first");
  list.AddFile("http://h/last");
  std::string text;
  TPlayEntry expected;
  for (int i = 0; i < 200; ++i) {
    // Equal positions across the lines turn as the exchanges turn them.
    const std::int64_t position = (i * 37 % 11) * Second;
    // The positions are 0 to 10 s, each shared by 18 or 19 of the 200 bookmarks, so the order of
    // equal positions is put to the test throughout.
    const std::string name = "m" + std::to_string(i);
    text += (i % 2 ? "http://h/last" : "http://h/first") + std::string("\r\n>B ") + TimeToStr(position) + " " + name +
            "\r\n\r\n";
    // The reference entry gets every bookmark in line order, whichever of the two addresses the
    // line names.
    expected.AddBookmark(name, position);
  }
  list.ReadKZP(text + "http://h/new\r\n>B 00:00:01.000 own\r\n", "");
  ASSERT_EQ(list.Files(), (std::vector<std::string>{"http://h/first", "http://h/last", "http://h/new"}));
  EXPECT_EQ(list.Entries[0]->BookmarkCount(), 0);
  EXPECT_EQ(TBookmarks(*list.Entries[1]).marks, TBookmarks(expected).marks);
  EXPECT_EQ(TBookmarks(*list.Entries[2]).marks, (Marks{{1 * Second, "own"}}));

  TTestPlayList doublets;
  doublets.Set("Playlist.AddDoublet", "1");
  doublets.ReadKZP(text, "");
  ASSERT_EQ(doublets.Count(), 200);
  // The last line has i = 199: 199 * 37 is 7363, which leaves 4 when divided by 11, so its one
  // bookmark is at 4 s.
  EXPECT_EQ(TBookmarks(*doublets.Entries[199]).marks, (Marks{{199 * 37 % 11 * Second, "m199"}}));

  // The windows served while an entry is added may delete the entry that
  // took the bookmarks before it.
  TTestPlayList served;
  served.AddFile("http://h/a");
  // Set after the first add, so that only the reading triggers it. The line for h/a is a doublet
  // and its bookmark goes to the existing entry; adding h/b then deletes that entry. The reader
  // must not go on using the entry it held before the add, and the second bookmark has to reach
  // h/b.
  served.OnProcessMessages = [&served] { served.Delete(0); };
  served.ReadKZP("http://h/a\r\n>B 00:00:01.000 a\r\nhttp://h/b\r\n>B 00:00:02.000 b\r\n", "");
  ASSERT_EQ(served.Files(), std::vector<std::string>{"http://h/b"});
  EXPECT_EQ(TBookmarks(*served.Entries[0]).marks, (Marks{{2 * Second, "b"}}));
}
