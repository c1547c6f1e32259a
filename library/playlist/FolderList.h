// The file system as the playlist walks it: full names, folder listings in
// the order the system returns them, and an identity per folder that links
// and junctions share with their target.
#pragma once

#include <string>
#include <vector>

struct TFolderItem {
  std::string Name; // without the folder
  bool Folder = false;
};

// The absolute name; the name itself when it cannot be expanded.
std::string ExpandFileName(const std::string& name);
// The absolute name with its parts as stored on disk when they exist.
std::string GetLongFileName(const std::string& name);
// The entries of the folder (with its trailing delimiter) but "." and "..".
std::vector<TFolderItem> ListFolder(const std::string& folder);
// One text per folder however it is reached; empty when unknown.
std::string FolderIdentity(const std::string& folder);
// The whole file, opened for reading while others may write it; false when
// it cannot be opened or read.
bool ReadWholeFile(const std::string& fileName, std::string& text);
