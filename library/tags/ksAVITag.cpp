/*
 * Walks the chunks of an AVI file and keeps the texts whose ids are listed in kInfoIDs. ReadChunks
 * first checks the RIFF header, then reads one chunk header per pass, entering lists, passing over
 * the movie data and handing small chunks to StoreInfoChunk. A list of open containers tracks how
 * much of each has been used up. The outcome goes to Status, and texts found before or after a
 * recoverable error are kept.
 */
#include "ksAVITag.h"

#include "SysUtils.h"
#include "ksFile.h"
#include "ksTagStream.h"
#include "ksUtils.h"

#include <algorithm>
#include <vector>

namespace {

// Size is the length stated in the chunk header, made even for lists. Consumed counts from the
// list type on, without the 8 header bytes.
struct TContainer {
  std::uint64_t Size;
  std::uint64_t Consumed;
};

} // namespace

kxAVITag::kxAVITag(std::string fileName) : FileName(std::move(fileName)) {
  Clear();
  LoadFromFile();
}

kxAVITag::kxAVITag(kxTagStream& source) : FileName(source.FileName()) {
  kxFile file(source);
  Status = ReadChunks(file);
}

void kxAVITag::Clear() {
  for (auto& text : Info) text.clear();
}

bool kxAVITag::Exists() const {
  return std::any_of(Info.begin(), Info.end(), [](const std::string& s) { return !s.empty(); });
}

void kxAVITag::StoreInfoChunk(std::string_view id, std::string_view data) {
  const auto slot = std::find(kInfoIDs.begin(), kInfoIDs.end(), id);
  // An unlisted id is ignored; when an id comes twice, the later text replaces the earlier one.
  if (slot != kInfoIDs.end()) Info[static_cast<std::size_t>(slot - kInfoIDs.begin())] = classlib::Trim(data);
}

bool kxAVITag::LoadFromFile() {
  Clear();
  kxFile file(FileName);
  Status = ReadChunks(file);
  return Status == stOK;
}

std::uint8_t kxAVITag::ReadChunks(kxFile& file) {
  if (!file.Opened) return stCannotOpen;
  std::uint8_t header[8];
  // A short read still returns true, so LastCount has to be checked as well.
  if (!file.Read(header, 8) || file.LastCount != 8) return stNoHeader;
  if (std::string_view(reinterpret_cast<char*>(header), 4) != "RIFF") return stNotRIFF;
  const std::uint32_t riffSize = GetLE32(header + 4);
  // The stored size leaves out the id and the size field: 992 stands for 1000 bytes. Data after
  // that end is allowed, a shorter file is not.
  const std::int64_t riffEnd = std::int64_t(riffSize) + 8;
  if (file.Size() < riffEnd) return stTruncated;
  char form[4];
  if (!file.Read(form, 4) || file.LastCount != 4) return stNoHeader;
  if (std::string_view(form, 4) != "AVI ") return stNotAVI;

  // The RIFF itself is the first container, with its 4-byte form type already consumed.
  std::vector<TContainer> open{{riffSize, 4}};
  const auto consume = [&](std::uint64_t bytes) {
    for (auto& c : open) c.Consumed += bytes;
  };
  // Moves on by bytes from the current position.
  const auto skip = [&](std::uint64_t bytes) { return file.Seek(file.Position() + std::int64_t(bytes)); };
  bool error = false;
  // Every pass reads a chunk header, so the position grows until the end.
  while (!file.Eof() && file.Position() < riffEnd) {
    std::uint8_t chunk[8];
    if (!file.Read(chunk, 8) || file.LastCount != 8) {
      error = true;
      break;
    }
    const std::string_view id(reinterpret_cast<char*>(chunk), 4);
    std::uint64_t size = GetLE32(chunk + 4);
    consume(8);
    // Chunks are padded to an even length, so a size of 13 takes up 14 bytes.
    if (size & 1) ++size;
    if (id == "LIST") {
      char listType[4] = {};
      if (!file.Read(listType, 4) || file.LastCount != 4) error = true;
      consume(4);
      const bool movi = std::string_view(listType, 4) == "movi";
      if (size < 4 || (!movi && open.size() >= kMaxDepth)) {
        // A list too short for its type, or nested too deep: passed over whole.
        if (size < 4 || !skip(size - 4)) error = true;
        if (size >= 4) consume(size - 4);
      } else {
        // The new list starts with its own 4 type bytes counted, because the consume(4) above
        // reached only the containers around it.
        open.push_back({size, 4});
        // The movie data is skipped and consumed at once, so its container is removed at the end
        // of this same pass and the depth limit need not apply.
        if (movi) {
          if (!skip(size - 4)) error = true;
          consume(size - 4);
        }
      }
    } else if (id == "JUNK") {
      if (!skip(size)) error = true;
      consume(size);
    } else if (size < 1 || std::int64_t(size) > file.Size() - file.Position() + 1) {
      error = true;
    } else {
      bool ok;
      std::string data;
      if (size <= kMaxChunkRead) {
        data.resize(size);
        ok = file.Read(data.data(), std::int64_t(size));
        // Cuts the text to the bytes that were really read.
        data.resize(static_cast<std::size_t>(file.LastCount));
      } else {
        ok = skip(size);
      }
      consume(size);
      if (!ok) error = true;
      else if (size <= kMaxChunkRead) StoreInfoChunk(id, data);
    }
    // One chunk can complete several nested lists together, so every full container is removed.
    std::erase_if(open, [](const TContainer& c) { return c.Consumed >= c.Size; });
  }
  return error ? stWalkError : stOK;
}
