/*
 * Keeps the entries of an XML document findable by key and ordered by use. Load fills the tree and
 * builds a hash index over it; Find and FindOrAdd answer from that index and note each hit as a
 * rising number, without moving the node. Nodes are sorted only in Document and in Trim, which
 * Save runs before it writes. Index and notes hold bare pointers into the tree, so they are
 * rebuilt whenever its nodes are replaced or deleted.
 */
#include "MediaStore.h"

#include "Classes.h"
#include "MD5.h"
#include "MultiLog.h"
#include "OtherGlobalVars.h"
#include "SysUtils.h"

#include <charconv>
#include <ctime>
#include <vector>

namespace {
constexpr TMediaStoreKind SettingsKind{"ms.xml", "MEDIASETTINGS", "MEDIA", "Media.Settings", "TMediaSettings"};
constexpr TMediaStoreKind CacheKind{"mc.xml", "MEDIACACHE", "FILE", "Media.Cache", "TMediaCache"};
constexpr std::int64_t DefaultLimit = 2048;
constexpr std::size_t ContentBytes = 32767;

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // March counts as the first month, so a leap day falls at the year's end. For 2000-01-01: y
  // 1999, era 4, yoe 399, doy 306, doe 146037, and 4 * 146097 + 146037 - 719468 = 10957.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
} // namespace

std::int64_t SecondsSince2000() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  // The result follows the local wall clock, so it steps back when that is set back.
  const std::int64_t days = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) -
                            DaysFromCivil(2000, 1, 1);
  return days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void TMediaStore::NewRoot() {
  tree_.Root = std::make_unique<TXMLNode>(Kind.RootName);
  tree_.Root->SetAttr("app", "Tarvel");
  Reindex();
}

void TMediaStore::Reindex() {
  index_.clear();
  touched_.clear();
  if (!tree_.Root) return;
  // emplace leaves a known key alone, so of two entries with the same id the first is found.
  for (const auto& child : tree_.Root->Children())
    if (classlib::SameText(child->Name, Kind.EntryName))
      index_.emplace(classlib::UpperCase(child->GetAttr("id")), child.get());
}

void TMediaStore::Settle() {
  if (touched_.empty() || !tree_.Root) return;
  // Untouched entries get 0 and go ahead of the touched ones, whose numbers start at 1: with A, B,
  // C and lookups of B, then A, the order becomes C, B, A.
  tree_.Root->SortChildren([this](const TXMLNode& entry) -> std::uint64_t {
    const auto it = touched_.find(&entry);
    return it == touched_.end() ? 0 : it->second;
  });
  touched_.clear();
}

const TXMLTree& TMediaStore::Document() {
  Settle();
  return tree_;
}

void TMediaStore::Load(const std::string& fileName) {
  const TLogScope scope(std::string(Kind.LogName) + ".Load");
  try {
    tree_.LoadFromFile(fileName);
  } catch (const std::exception&) {
    tree_.Clear();
  }
  if (tree_.Root) Reindex();
  else NewRoot();
}

void TMediaStore::Save(const std::string& fileName, std::string_view limitText) {
  const TLogScope scope(std::string(Kind.LogName) + ".Save");
  try {
    // This trims the document in memory too, so pointers to the deleted entries must not be used
    // after a save.
    Trim(Limit(limitText));
    classlib::WriteFileSafely(fileName, tree_.SaveToString());
  } catch (const std::exception& e) {
    Log(std::string("!") + Kind.LogName + ".Save: " + e.what());
  }
}

TXMLNode* TMediaStore::Find(std::string_view key) {
  // FindOrAdd relies on this for a root to add to when nothing was loaded.
  if (!tree_.Root) NewRoot();
  const auto it = index_.find(classlib::UpperCase(key));
  if (it == index_.end()) return nullptr;
  Touch(*it->second);
  return it->second;
}

TXMLNode* TMediaStore::FindOrAdd(std::string_view key) {
  if (TXMLNode* entry = Find(key)) return entry;
  auto created = std::make_unique<TXMLNode>(Kind.EntryName);
  created->SetAttr("id", key);
  TXMLNode* entry = tree_.Root->AddChild(std::move(created));
  index_.emplace(classlib::UpperCase(key), entry);
  Touch(*entry);
  return entry;
}

void TMediaStore::Touch(TXMLNode& entry) {
  entry.SetAttr("used", std::to_string(Clock()));
  // The order comes from this counter, not from "used", so lookups within one second keep theirs.
  touched_[&entry] = ++lookups_;
}

void TMediaStore::Trim(std::int64_t max) {
  if (!tree_.Root) return;
  // In order also when nothing goes, as what is saved keeps the order.
  Settle();
  // A limit of zero or less deletes everything; with 2050 entries and a limit of 2048 the first
  // two go.
  const std::size_t keep = max <= 0 ? 0 : static_cast<std::size_t>(max);
  const std::size_t count = tree_.Root->ChildCount();
  if (count <= keep) return;
  tree_.Root->DeleteFirstChildren(count - keep);
  Reindex();
}

std::int64_t TMediaStore::Limit(std::string_view text) {
  const std::string trimmed = classlib::Trim(text);
  std::int64_t value = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
  // The whole text must be a number: "12x" gives 2048, while "-5" passes and makes Trim empty the
  // document.
  return trimmed.empty() || ec != std::errc() || ptr != end ? DefaultLimit : value;
}

std::string TMediaStore::GetFileName(const TPrefsLocations& where, const std::string& exeDir, bool multiUser,
                                     std::int32_t userPrefs) const {
  std::string name = exeDir + Kind.FileName;
  if (where.MultiUserSystem && multiUser) {
    name = where.CommonDir + Kind.FileName;
    if (userPrefs != 0) name = where.UserDir + Kind.FileName;
  }
  return name;
}

TMediaSettings::TMediaSettings() : TMediaStore(SettingsKind) {}

void TMediaSettings::SetArtistTitle(const std::string& artist, const std::string& title) {
  if (!CurrentMediaNode) return;
  CurrentMediaNode->SetAttr("Artist", artist);
  CurrentMediaNode->SetAttr("Title", title);
}

TMediaCache::TMediaCache() : TMediaStore(CacheKind) {}

void TMediaCache::SetDuration(const std::string& path, std::int64_t duration) {
  if (path.find(":/") != std::string::npos) return;
  TXMLNode* entry = FindOrAdd(path);
  entry->SetAttr("dur", std::to_string(duration));
  // The hash is not worked out here, so CurrentFileHash must already belong to this path.
  entry->SetAttr("hash64k", CurrentFileHash);
}

std::string TMediaCache::GetFileHash(const std::string& path, bool fastIndex) {
  TLogScope scope("TMediaCache.GetFileHash");
  std::string hash;
  try {
    classlib::TFileStream file(path, classlib::fmOpenRead | classlib::fmShareDenyNone);
    const std::int64_t size = file.Size();
    TMD5 md5;
    TMD5::TDigest digest{};
    // Short files go this way too, so the read below can count on 32767 bytes. With the path in
    // the hash, a moved file gets another one.
    if (fastIndex || size < static_cast<std::int64_t>(ContentBytes)) {
      md5.UpdateStr(path + std::to_string(size));
      md5.Final(digest);
    } else {
      std::vector<std::uint8_t> data(ContentBytes);
      file.SetPosition(0);
      file.ReadBuffer(data.data(), data.size());
      md5.DigestBuffer(data.data(), data.size(), digest);
    }
    hash = TMD5::DigestToStr(digest);
  } catch (const std::exception&) {
    hash.clear();
  }
  scope.Exit("TMediaCache.GetFileHash(" + hash + ")");
  return hash;
}
