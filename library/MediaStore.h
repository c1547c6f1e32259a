// What the player remembers about media files between runs: the media
// settings ("ms.xml", per content hash) and the media cache ("mc.xml", per
// full path). Each is one XML document of entry elements keyed by "id",
// least recently used first, trimmed to a limit when saved. Main thread only.
#pragma once

#include "PrefsFile.h"
#include "XMLTree.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

struct TMediaStoreKind {
  const char* FileName;  // "ms.xml"
  const char* RootName;  // "MEDIASETTINGS"
  const char* EntryName; // "MEDIA"
  const char* LimitKey;  // "Media.Settings"
  const char* LogName;   // "TMediaSettings"
};

// Whole seconds since 2000-01-01 00:00 local time.
std::int64_t SecondsSince2000();

class TMediaStore {
public:
  explicit TMediaStore(const TMediaStoreKind& kind) : Kind(kind) {}

  // A missing, unreadable or unparsable file, or one without a root element,
  // leaves a fresh document.
  void Load(const std::string& fileName);
  // Trims to the limit (the text of the limit preference) and writes the
  // file through a temporary one; a failed write keeps the old file.
  void Save(const std::string& fileName, std::string_view limitText);
  // The first entry whose "id" equals key, case ignored; touched when found.
  TXMLNode* Find(std::string_view key);
  // The entry of key, appended when missing; always touched.
  TXMLNode* FindOrAdd(std::string_view key);
  // Stamps "used" and makes the entry the last one.
  void Touch(TXMLNode& entry);
  // Puts the entries in the order of their lookups, then deletes them from
  // the front until at most max remain.
  void Trim(std::int64_t max);
  // The document, its entries least recently used first.
  const TXMLTree& Document();
  // A limit that is no number is the built-in 2048.
  static std::int64_t Limit(std::string_view text);
  // The file's name: beside the program, or in multi-user mode under the
  // all-users ("App.UserPrefs" 0) or the user's application-data folder.
  std::string GetFileName(const TPrefsLocations& where, const std::string& exeDir, bool multiUser,
                          std::int32_t userPrefs) const;

  const TMediaStoreKind& Kind;
  std::function<std::int64_t()> Clock = SecondsSince2000;

private:
  void NewRoot();
  // The index made anew from the document.
  void Reindex();
  // The entries put in the order of their last lookups.
  void Settle();

  TXMLTree tree_;
  // Lookups cost one hash each: the first entry of each upper-cased key,
  // and the lookup order since the entries were last put in order (an
  // entry moves to the end only when the order is read).
  std::unordered_map<std::string, TXMLNode*> index_;
  std::unordered_map<const TXMLNode*, std::uint64_t> touched_;
  std::uint64_t lookups_ = 0;
};

class TMediaSettings : public TMediaStore {
public:
  TMediaSettings();
  // "Artist" and "Title" of CurrentMediaNode.
  void SetArtistTitle(const std::string& artist, const std::string& title);
};

class TMediaCache : public TMediaStore {
public:
  TMediaCache();
  // "dur" and "hash64k" (CurrentFileHash) of the path's entry; nothing for a
  // URL.
  void SetDuration(const std::string& path, std::int64_t duration);
  // The content hash: MD5 over the path and the decimal size with zero
  // starting words (fastIndex, or a file under 32767 bytes), else the MD5
  // of the first 32767 bytes. Empty on any failure.
  static std::string GetFileHash(const std::string& path, bool fastIndex);
};
