/*
 * Takes title and artist from the last 128 bytes of a file; both loaders meet in Load, which
 * empties the old texts first, so a failed load leaves both empty.
 */
#include "ksID3v1Tag.h"

#include "SysUtils.h"
#include "ksFile.h"
#include "ksTagStream.h"

#include <cstdint>
#include <cstring>

kxID3v1Tag::kxID3v1Tag(std::string fileName) : FileName(std::move(fileName)) { LoadFromFile(); }

kxID3v1Tag::kxID3v1Tag(kxTagStream& source) : FileName(source.FileName()) { LoadFromStream(source); }

void kxID3v1Tag::Clear() {
  Title.clear();
  Artist.clear();
}

bool kxID3v1Tag::LoadFromFile() {
  kxFile file(FileName);
  return Load(file);
}

bool kxID3v1Tag::LoadFromStream(kxTagStream& source) {
  kxFile file(source);
  return Load(file);
}

bool kxID3v1Tag::Load(kxFile& file) {
  Clear();
  char tag[128] = {};
  if (!file.Seek(file.Size() - 128) || !file.Read(tag, 128) || file.LastCount != 128) return false;
  if (std::memcmp(tag, "TAG", 3) != 0) return false;
  // After the three marker bytes come two fixed 30-byte fields, title at 3 and artist at 33.
  Title = classlib::TrimRight(std::string_view(tag + 3, 30));
  Artist = classlib::TrimRight(std::string_view(tag + 33, 30));
  return true;
}
