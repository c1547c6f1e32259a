// Entry names of tagged audio files from the stored media settings or the
// files' tags, and the durations the writers measure, over the real media
// settings, media cache and media information.
#include "MediaInfo.h"
#include "MediaStore.h"
#include "OtherGlobalVars.h"
#include "TestPlayList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::ReadFile;
using testsupport::TTempDir;

namespace {
constexpr std::int64_t Second = 10000000;

class PlayListTags : public testing::Test {
protected:
  PlayListTags() : dir("playlist_tags") {
    NameSeparator = " - ";
    // An ID3v2.3 artist and title (id3v2); sox's untagged tone of 1 s.
    std::filesystem::copy_file(TAG_FIXTURES_DIR "/id3v23.mp3", dir / "song.mp3");
    std::filesystem::copy_file(PLAYLIST_FIXTURES_DIR "/a.wav", dir / "a.wav");
    Wire(list);
    list.Set("PlayList.GetNamesFromFileTags", "1");
  }
  ~PlayListTags() override { NameSeparator.clear(); }

  void Wire(TTestPlayList& l) {
    l.CacheNode = [this](const std::string& path, bool add) { return add ? cache.FindOrAdd(path) : cache.Find(path); };
    l.FileHash = [](const std::string& path) { return TMediaCache::GetFileHash(path, false); };
    l.SettingsNode = [this](const std::string& hash) { return settings.FindOrAdd(hash); };
    l.ReadMedia = [this](const std::string& path) {
      ++reads;
      TMediaInfo info(path);
      info.RetreiveInfo();
      return TMediaFacts{info.Info.Artist, info.Info.Title, info.Info.Duration};
    };
  }
  TXMLNode* Settings(const std::string& path) { return settings.Find(TMediaCache::GetFileHash(path, false)); }

  TTempDir dir;
  TMediaSettings settings;
  TMediaCache cache;
  TTestPlayList list;
  int reads = 0;
};

TEST_F(PlayListTags, TaggedFilesAreNamedFromTheirTagsAndRememberThem) {
  list.Set("PlayList.ShowDuration", "1");
  list.AddFile(dir / "song.mp3");
  list.AddFile(dir / "a.wav");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"Artist23 - Title23", "a"}));
  EXPECT_EQ(reads, 2);
  // Read names leave the entry's own fields empty.
  EXPECT_EQ(list.Entries[0]->Artist, "");
  EXPECT_EQ(list.Entries[1]->Duration, Second) << "the read duration, shown durations on";
  // The settings keep the tag, or the display name as artist without one;
  // the cache the duration and the hash.
  ASSERT_NE(Settings(dir / "song.mp3"), nullptr);
  EXPECT_EQ(Settings(dir / "song.mp3")->GetAttr("Artist"), "Artist23");
  EXPECT_EQ(Settings(dir / "song.mp3")->GetAttr("Title"), "Title23");
  ASSERT_NE(Settings(dir / "a.wav"), nullptr);
  EXPECT_EQ(Settings(dir / "a.wav")->GetAttr("Artist"), "a");
  EXPECT_EQ(Settings(dir / "a.wav")->GetAttr("Title"), "");
  ASSERT_NE(cache.Find(dir / "a.wav"), nullptr);
  EXPECT_EQ(cache.Find(dir / "a.wav")->GetAttr("dur"), "10000000");
  EXPECT_EQ(cache.Find(dir / "a.wav")->GetAttr("hash64k"), TMediaCache::GetFileHash(dir / "a.wav", false));

  // A later list takes the stored names without reading the files.
  Settings(dir / "song.mp3")->SetAttr("Artist", "Stored");
  TTestPlayList again;
  Wire(again);
  again.Set("PlayList.GetNamesFromFileTags", "1");
  again.AddFile(dir / "song.mp3");
  again.AddFile(dir / "a.wav");
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(again.Names(), (std::vector<std::string>{"Stored - Title23", "a"}));
  EXPECT_EQ(again.Entries[0]->Artist, "Stored");
  EXPECT_EQ(again.Entries[0]->Title, "Title23");
}

TEST_F(PlayListTags, OnlyTaggedExtensionsAndOnlyWhenAskedAreRead) {
  std::filesystem::copy_file(dir / "song.mp3", dir / "song.avi");
  list.AddFile(dir / "song.avi");
  list.Set("PlayList.GetNamesFromFileTags", "0");
  list.AddFile(dir / "song.mp3");
  list.Set("PlayList.GetNamesFromFileTags", "1");
  // Unreadable or missing: named after the file, nothing stored.
  list.AddFile(dir / "missing - song.mp3");
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"song", "song", "missing - song"}));
  EXPECT_EQ(reads, 1) << "only the missing .mp3 was read";
  for (TMediaStore* store : {static_cast<TMediaStore*>(&settings), static_cast<TMediaStore*>(&cache)})
    EXPECT_TRUE(!store->Document().Root || store->Document().Root->ChildCount() == 0);
  EXPECT_EQ(list.Entries[2]->Duration, -1);
}

TEST_F(PlayListTags, WritersMeasureEveryEntryAndKeepTheDuration) {
  list.Set("PlayList.GetNamesFromFileTags", "0");
  list.AddFile(dir / "a.wav");
  list.AddFile(dir / "gone.wav");
  ASSERT_EQ(list.Entries[0]->Duration, -1);
  ASSERT_TRUE(list.SaveToM3U(dir / "l.m3u"));
  EXPECT_EQ(ReadFile(dir / "l.m3u"),
            "#EXTM3U\r\n#EXTINF:1,a\r\n" + dir / "a.wav" + "\r\n#EXTINF:0,gone\r\n" + dir / "gone.wav" + "\r\n");
  EXPECT_EQ(list.Entries[0]->Duration, Second);
  EXPECT_EQ(list.Entries[1]->Duration, 0);
  list.Entries[0]->Duration = -1;
  ASSERT_TRUE(list.SaveToPLS(dir / "l.pls"));
  EXPECT_NE(ReadFile(dir / "l.pls").find("Length0=1\r\n"), std::string::npos);
  EXPECT_EQ(list.Entries[0]->Duration, Second);
}
} // namespace
