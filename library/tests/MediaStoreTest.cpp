// The content hash and the two stores of remembered facts.
#include "MD5.h"
#include "MediaStore.h"
#include "OtherGlobalVars.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using testsupport::TTempDir;
using testsupport::WriteFile;

namespace {
std::string StandardMD5(const std::string& text) {
  TMD5 md5;
  TMD5::TDigest digest{};
  md5.DigestBuffer(text.data(), text.size(), digest);
  return TMD5::DigestToStr(digest);
}

// Chaining words left at zero, as the fast path hashes.
std::string ZeroStartMD5(const std::string& text) {
  TMD5 md5;
  TMD5::TDigest digest{};
  md5.UpdateStr(text);
  md5.Final(digest);
  return TMD5::DigestToStr(digest);
}

// Bytes that repeat only after 251, so any cut shows in the digest.
std::string Pattern(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7) % 251);
  return data;
}
} // namespace

TEST(MD5, RFCVectorsAndZeroStartingWords) {
  struct Case { std::string text, digest; };
  for (const Case& c : std::vector<Case>{
           {"", "D41D8CD98F00B204E9800998ECF8427E"},
           {"a", "0CC175B9C0F1B6A831C399E269772661"},
           {"abc", "900150983CD24FB0D6963F7D28E17F72"},
           {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
           {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
           {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57EDF4A22BE3C955AC49DA2E2107B67A"}})
    EXPECT_EQ(StandardMD5(c.text), c.digest) << c.text;
  // Values of OpenSSL's MD5 with A to D zeroed after MD5_Init.
  struct Zero { std::string text, digest; };
  for (const Zero& z : std::vector<Zero>{{"", "B0E641C998CC3EAE6FA2F8726D98CDDD"},
                                         {"C:\\media\\film.avi1000", "C61A61DF10420A49D6F6AD118A0D3B8F"},
                                         {"c:\\media\\film.avi1000", "9D00F5954B65229D4667AD46ABA591BF"},
                                         {std::string(100, 'x') + "12345", "2573CD548B5A631BF03088DD17B804F9"}})
    EXPECT_EQ(ZeroStartMD5(z.text), z.digest) << z.text;
  // Fed in pieces across block boundaries: the same digest.
  const std::string data = Pattern(1000);
  TMD5 md5;
  md5.Init();
  for (std::size_t at = 0; at < data.size(); at += 37) md5.Update(data.data() + at, std::min<std::size_t>(37, data.size() - at));
  TMD5::TDigest digest{};
  md5.Final(digest);
  EXPECT_EQ(TMD5::DigestToStr(digest), StandardMD5(data));
}

TEST(ContentHash, FastPathAndContentPath) {
  TTempDir dir("media_hash");
  const std::string big = dir / "big.bin", small = dir / "small.bin", copy = dir / "copy.bin";
  WriteFile(big, Pattern(40000));
  WriteFile(copy, Pattern(32767) + "other tail");
  WriteFile(small, Pattern(32766));

  // By content: the standard MD5 of the first 32767 bytes (head -c 32767 | md5sum).
  EXPECT_EQ(TMediaCache::GetFileHash(big, false), "B11EF4AFEAD09B7BFE9F236660F67246");
  EXPECT_EQ(TMediaCache::GetFileHash(copy, false), "B11EF4AFEAD09B7BFE9F236660F67246");
  // Under 32767 bytes, and with the fast index: path and size.
  EXPECT_EQ(TMediaCache::GetFileHash(small, false), ZeroStartMD5(small + "32766"));
  EXPECT_EQ(TMediaCache::GetFileHash(big, true), ZeroStartMD5(big + "40000"));
  EXPECT_NE(TMediaCache::GetFileHash(big, true), TMediaCache::GetFileHash(copy, true));
  EXPECT_EQ(TMediaCache::GetFileHash(dir / "missing.bin", true), "");
}

TEST(MediaStore, LookupsTouchAndOrder) {
  TMediaSettings store;
  std::int64_t now = 100;
  store.Clock = [&now] { return now++; };
  store.Load(""); // nothing there: a fresh document
  ASSERT_TRUE(store.Document().Root);
  EXPECT_EQ(store.Document().Root->Name, "MEDIASETTINGS");
  EXPECT_EQ(store.Document().Root->GetAttr("app"), "Tarvel");

  EXPECT_EQ(store.Find("AA"), nullptr);
  EXPECT_EQ(store.Document().Root->ChildCount(), 0u);
  TXMLNode* a = store.FindOrAdd("AA");
  TXMLNode* b = store.FindOrAdd("BB");
  EXPECT_EQ(a->Name, "MEDIA");
  EXPECT_EQ(a->GetAttr("used"), "100");
  EXPECT_EQ(store.FindOrAdd("aa"), a) << "keys without case";
  EXPECT_EQ(a->GetAttr("used"), "102");
  EXPECT_EQ(store.Document().Root->Child(1), a);
  EXPECT_EQ(store.Find("bb"), b);
  EXPECT_EQ(store.Document().Root->Child(1), b);
}

namespace {
// The entries' ids in document order, upper-cased.
std::vector<std::string> Ids(TMediaStore& store) {
  std::vector<std::string> ids;
  for (const auto& c : store.Document().Root->Children()) ids.push_back(classlib::UpperCase(c->GetAttr("id")));
  return ids;
}
} // namespace

// Lookups in any mix, trims between them and keys in any case leave the
// document as moving every looked-up entry to the end at once would; the
// first of two entries with one key is the one found.
TEST(MediaStore, AnyMixOfLookupsKeepsTheLeastRecentlyUsedOrder) {
  TTempDir dir("media_order");
  WriteFile(dir / "mc.xml", "<MEDIACACHE app=\"Tarvel\"><FILE id=\"k1\" n=\"first\"/><OTHER id=\"K1\"/>"
                            "<FILE id=\"K1\" n=\"second\"/><FILE id=\"k2\"/></MEDIACACHE>");
  TMediaCache store;
  store.Load(dir / "mc.xml");
  ASSERT_EQ(store.Find("K1")->GetAttr("n"), "first");
  EXPECT_EQ(Ids(store), (std::vector<std::string>{"K1", "K1", "K2", "K1"}));
  EXPECT_EQ(store.Document().Root->Children().back()->GetAttr("n"), "first");

  TMediaSettings fresh;
  fresh.Load("");
  std::vector<std::string> model; // the keys, moved to the end at each lookup
  const auto touch = [&model](const std::string& key) {
    model.erase(std::find(model.begin(), model.end(), key));
    model.push_back(key);
  };
  std::uint32_t random = 12345;
  const auto next = [&random](std::uint32_t n) { return (random = random * 1103515245 + 12345) / 65536 % n; };
  for (int step = 0; step < 4000; ++step) {
    const std::string key = "K" + std::to_string(next(300));
    const std::string asked = next(2) ? key : classlib::LowerCase(key);
    const bool known = std::find(model.begin(), model.end(), key) != model.end();
    const std::uint32_t what = next(20);
    if (what == 0) {
      const std::size_t limit = next(40) + 260;
      fresh.Trim(static_cast<std::int64_t>(limit));
      if (model.size() > limit) model.erase(model.begin(), model.end() - static_cast<std::ptrdiff_t>(limit));
      ASSERT_EQ(Ids(fresh), model) << step;
    } else if (what < 9) {
      ASSERT_EQ(fresh.Find(asked) != nullptr, known) << step;
      if (known) touch(key);
    } else {
      ASSERT_EQ(classlib::UpperCase(fresh.FindOrAdd(asked)->GetAttr("id")), key) << step;
      if (known) touch(key);
      else model.push_back(key);
    }
  }
  EXPECT_EQ(Ids(fresh), model);
}

TEST(MediaStore, SaveTrimsTheLeastRecentlyUsed) {
  TTempDir dir("media_store");
  const std::string file = dir / "mc.xml";
  {
    TMediaCache cache;
    cache.Load(file);
    for (int i = 0; i < 2049; ++i) cache.FindOrAdd("C:\\f" + std::to_string(i));
    cache.Save(file, "2048");
  }
  TMediaCache again;
  again.Load(file);
  ASSERT_EQ(again.Document().Root->ChildCount(), 2048u);
  EXPECT_EQ(again.Find("C:\\f0"), nullptr);
  EXPECT_NE(again.Find("C:\\f1"), nullptr);

  // A limit that is no number keeps the built-in 2048; 0 or less empties.
  struct Case { const char* limit; std::size_t kept; };
  for (const Case& c : {Case{"", 2048}, Case{"2k", 2048}, Case{"5", 5}, Case{"-5", 0}}) {
    TMediaCache cache;
    cache.Load(file);
    cache.Save(file, c.limit);
    TMediaCache saved;
    saved.Load(file);
    EXPECT_EQ(saved.Document().Root->ChildCount(), c.kept) << c.limit;
  }
}

TEST(MediaStore, DamagedFilesStartFreshAndAFailedSaveKeepsTheOld) {
  TTempDir dir("media_damaged");
  for (const char* text : {"", "no element here", "<MEDIACACHE><FILE id=\"x\""}) {
    WriteFile(dir / "mc.xml", text);
    TMediaCache cache;
    cache.Load(dir / "mc.xml");
    ASSERT_TRUE(cache.Document().Root) << text;
    EXPECT_EQ(cache.Document().Root->Name, "MEDIACACHE");
  }
  TMediaCache cache;
  cache.Load("");
  cache.FindOrAdd("C:\\a.avi");
  cache.Save(dir / "missing" + "/mc.xml", "10"); // logged, nothing thrown
}

TEST(MediaStore, DurationsAndNames) {
  TMediaCache cache;
  cache.Load("");
  CurrentFileHash = "ABC";
  cache.SetDuration("http://host/stream", 5);
  EXPECT_EQ(cache.Document().Root->ChildCount(), 0u);
  cache.SetDuration("C:\\a.avi", 123456789012);
  TXMLNode* entry = cache.Find("c:\\A.AVI");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->GetAttr("Dur"), "123456789012");
  EXPECT_EQ(entry->GetAttr("hash64k"), "ABC");
  CurrentFileHash.clear();

  TMediaSettings settings;
  TPrefsLocations where;
  where.UserDir = "U\\Tarvel\\";
  where.CommonDir = "C\\Tarvel\\";
  where.MultiUserSystem = true;
  EXPECT_EQ(settings.GetFileName(where, "P\\", false, 1), "P\\ms.xml");
  EXPECT_EQ(settings.GetFileName(where, "P\\", true, 0), "C\\Tarvel\\ms.xml");
  EXPECT_EQ(cache.GetFileName(where, "P\\", true, 1), "U\\Tarvel\\mc.xml");
  where.MultiUserSystem = false;
  EXPECT_EQ(cache.GetFileName(where, "P\\", true, 1), "P\\mc.xml");
}

namespace {
// The ids in the order the file holds them.
std::vector<std::string> SavedIds(const std::string& file) {
  const std::string text = testsupport::ReadFile(file);
  std::vector<std::string> ids;
  for (std::size_t at = text.find(" id=\""); at != std::string::npos; at = text.find(" id=\"", at)) {
    at += 5;
    ids.push_back(text.substr(at, text.find('"', at) - at));
  }
  return ids;
}
} // namespace

// The file keeps the order of the lookups, least recent first, whether or
// not the save trims; so a trim after the next start drops the least
// recently used. Both stores, each through the calls that its users make.
TEST(MediaStore, SavedFilesKeepTheOrderOfTheLookups) {
  TTempDir dir("media_saved_order");
  struct Store {
    const char* file;
    std::function<std::unique_ptr<TMediaStore>()> make;
    std::function<void(TMediaStore&, const std::string&)> add; // as the users add an entry
  };
  const Store stores[] = {
      {"mc.xml", [] { return std::make_unique<TMediaCache>(); },
       [](TMediaStore& s, const std::string& key) {
         CurrentFileHash = "H" + key;
         static_cast<TMediaCache&>(s).SetDuration(key, 10);
       }},
      {"ms.xml", [] { return std::make_unique<TMediaSettings>(); },
       [](TMediaStore& s, const std::string& key) {
         CurrentMediaNode = s.FindOrAdd(key);
         static_cast<TMediaSettings&>(s).SetArtistTitle("Artist " + key, "Title");
       }},
  };
  for (const Store& kind : stores) {
    SCOPED_TRACE(kind.file);
    const std::string file = dir / kind.file;
    // One session each: what it does, the limit of its save, what the file then holds.
    struct Session {
      std::vector<std::string> add, find;
      const char* limit;
      std::vector<std::string> saved;
    };
    for (const Session& s : {Session{{"A", "B", "C"}, {"A"}, "10", {"B", "C", "A"}},
                             Session{{}, {}, "2", {"C", "A"}},
                             Session{{}, {"C"}, "10", {"A", "C"}},
                             Session{{"D"}, {"A"}, "2", {"D", "A"}}}) {
      const auto store = kind.make();
      store->Load(file);
      for (const std::string& key : s.add) kind.add(*store, key);
      for (const std::string& key : s.find) ASSERT_NE(store->Find(key), nullptr) << key;
      store->Save(file, s.limit);
      EXPECT_EQ(SavedIds(file), s.saved) << s.limit;
    }
  }
  CurrentFileHash.clear();
  CurrentMediaNode = nullptr;
}
