/*
 * Opens members of a pack by name and hands the caller a stream to own. The folder and the ZIP
 * pack put a name through the same check before they touch a file or an archive entry, but report
 * a miss differently: nullptr from the folder, an empty stream from the archive.
 */
#include "StreamPack.h"

#include <new>

#include "SysUtils.h"

using classlib::TMemoryStream;
using classlib::TStream;

namespace {

// False for a name that could reach outside the pack: a root or drive, an
// alternate data stream, or a ".." folder (also written with trailing dots or
// blanks, which Windows drops).
bool IsSafeMemberName(const std::string& name) {
  if (name.empty() || classlib::IsPathDelimiter(name.front())) return false;
  if (name.find(':') != std::string::npos) return false;
  std::size_t dots = 0;
  bool onlyDots = true;
  // Runs one step past the end so that the last component is judged too: "a/.. " counts two dots
  // and otherwise only blanks and is refused, while "a/..b" passes.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || classlib::IsPathDelimiter(name[i])) {
      if (onlyDots && dots >= 2) return false;
      dots = 0;
      onlyDots = true;
    } else if (name[i] == '.') {
      ++dots;
    } else if (name[i] != ' ') {
      onlyDots = false;
    }
  }
  return true;
}

} // namespace

std::unique_ptr<TStream> TStreamPack::GetStream(const std::string&) { return nullptr; }

std::unique_ptr<TStream> TDirStrPack::GetStream(const std::string& name) {
  if (!IsSafeMemberName(name)) return nullptr;
  try {
    return std::make_unique<classlib::TFileStream>(
        classlib::IncludeTrailingPathDelimiter(folder_) + name,
        classlib::fmOpenRead | classlib::fmShareDenyNone);
  } catch (const std::exception&) {
    return nullptr;
  }
}

TZIPStrPack::TZIPStrPack(TStream& archive) { zip_.Open(&archive); }

std::unique_ptr<TStream> TZIPStrPack::GetStream(const std::string& name) {
  auto result = std::make_unique<TMemoryStream>();
  if (!IsSafeMemberName(name)) return result;
  const auto& entries = zip_.Entries();
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (!classlib::SameText(entries[i].FileName, name)) continue;
    zip_.Extract(i);
    try {
      result->WriteString(entries[i].Data);
    } catch (const std::bad_alloc&) {
      // A member too big for memory gives an empty stream, not a cut one.
      result->Clear();
    }
    break;
  }
  result->SetPosition(0);
  return result;
}
