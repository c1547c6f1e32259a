// ID3v1 tag: the 128 bytes at the end of a file beginning with "TAG".
#pragma once

#include <string>

class kxFile;
class kxTagStream;

class kxID3v1Tag {
public:
  explicit kxID3v1Tag(std::string fileName = {});
  // Reads through a file the caller opened for all its readers.
  explicit kxID3v1Tag(kxTagStream& source);

  // True when a tag was found.
  bool LoadFromFile();
  bool LoadFromStream(kxTagStream& source);
  void Clear();
  // The tag yields a title or an artist.
  bool Exists() const { return !Title.empty() || !Artist.empty(); }

  std::string FileName;
  std::string Title;
  std::string Artist;

private:
  bool Load(kxFile& file);
};
