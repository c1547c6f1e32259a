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
  const std::int64_t days = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) -
                            DaysFromCivil(2000, 1, 1);
  return days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void TMediaStore::NewRoot() {
  Tree.Root = std::make_unique<TXMLNode>(Kind.RootName);
  Tree.Root->SetAttr("app", "Tarvel");
}

void TMediaStore::Load(const std::string& fileName) {
  Log(std::string("+") + Kind.LogName + ".Load");
  try {
    Tree.LoadFromFile(fileName);
  } catch (const std::exception&) {
    Tree.Clear();
  }
  if (!Tree.Root) NewRoot();
  Log(std::string("-") + Kind.LogName + ".Load");
}

void TMediaStore::Save(const std::string& fileName, std::string_view limitText) {
  Log(std::string("+") + Kind.LogName + ".Save");
  try {
    Trim(Limit(limitText));
    classlib::WriteFileSafely(fileName, Tree.SaveToString());
  } catch (const std::exception& e) {
    Log(std::string("!") + Kind.LogName + ".Save: " + e.what());
  }
  Log(std::string("-") + Kind.LogName + ".Save");
}

TXMLNode* TMediaStore::Find(std::string_view key) {
  if (!Tree.Root) NewRoot();
  TXMLNode* entry = Tree.Root->FindChildById(Kind.EntryName, key);
  if (entry) Touch(*entry);
  return entry;
}

TXMLNode* TMediaStore::FindOrAdd(std::string_view key) {
  if (TXMLNode* entry = Find(key)) return entry;
  auto created = std::make_unique<TXMLNode>(Kind.EntryName);
  created->SetAttr("id", key);
  TXMLNode* entry = Tree.Root->AddChild(std::move(created));
  Touch(*entry);
  return entry;
}

void TMediaStore::Touch(TXMLNode& entry) {
  entry.SetAttr("used", std::to_string(Clock()));
  if (Tree.Root->ChildCount() && Tree.Root->Child(Tree.Root->ChildCount() - 1) == &entry) return;
  Tree.Root->AddChild(Tree.Root->RemoveChild(&entry));
}

void TMediaStore::Trim(std::int64_t max) {
  if (!Tree.Root) return;
  const std::size_t keep = max <= 0 ? 0 : static_cast<std::size_t>(max);
  const std::size_t count = Tree.Root->ChildCount();
  if (count <= keep) return;
  // Unlinked from the front in one pass: the kept tail moves over once.
  std::vector<TXMLNode*> drop;
  for (std::size_t i = 0; i < count - keep; ++i) drop.push_back(Tree.Root->Child(i));
  for (TXMLNode* entry : drop) Tree.Root->DeleteChild(entry);
}

std::int64_t TMediaStore::Limit(std::string_view text) {
  const std::string trimmed = classlib::Trim(text);
  std::int64_t value = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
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
  entry->SetAttr("hash64k", CurrentFileHash);
}

std::string TMediaCache::GetFileHash(const std::string& path, bool fastIndex) {
  Log("+TMediaCache.GetFileHash");
  std::string hash;
  try {
    classlib::TFileStream file(path, classlib::fmOpenRead | classlib::fmShareDenyNone);
    const std::int64_t size = file.Size();
    TMD5 md5;
    TMD5::TDigest digest{};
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
  Log("-TMediaCache.GetFileHash(" + hash + ")");
  return hash;
}
