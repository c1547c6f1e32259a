// libFuzzer entry of the playlist readers: the first byte picks the format,
// the rest is the list's text. What was read is written in all three
// formats, and the own format read back. No bookmark read has a negative
// position. The list's folder holds "album.mp3", so that a CUE sheet's
// FILE "album.*" line finds its audio file and its tracks are read.
#include "OtherGlobalVars.h"
#include "../TestPlayList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
const std::string& ListFolder() {
  static const std::string folder = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "playlist_fuzz";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "album.mp3", std::ios::app);
    return (dir / "").string();
  }();
  return folder;
}

void CheckPositions(const TTestPlayList& list) {
  for (const auto& entry : list.Entries)
    for (const TBookMark& mark : entry->Bookmarks)
      if (mark.Position < 0) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  NameSeparator = " - ";
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string& folder = ListFolder();
  TTestPlayList list;
  switch (data[0] % 6) {
  case 0: list.ReadKZP(text, folder); break;
  case 1: list.ReadM3U(text, folder); break;
  case 2: list.ReadPLS(text, folder); break;
  case 3: list.ReadLST(text, folder); break;
  case 4: list.ReadASX(text, folder); break;
  default: list.ReadCUE(text, folder); break;
  }
  CheckPositions(list);
  (void)list.M3UText();
  (void)list.PLSText();
  TTestPlayList back;
  back.ReadKZP(list.KZPText(folder), folder);
  CheckPositions(back);
  return 0;
}
