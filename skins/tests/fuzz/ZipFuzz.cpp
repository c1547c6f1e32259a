// libFuzzer entry of the ZIP reader: the input is an archive. Every member
// is extracted, directly and through the stream pack by its name.
#include "PKZIP.h"
#include "StreamPack.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  classlib::TMemoryStream stream(bytes);
  TPKZIP zip;
  zip.Open(&stream);
  for (std::size_t i = 0; i < zip.Entries().size(); ++i) {
    zip.Extract(i);
    const TZIPEntry& e = zip.Entries()[i];
    if (!e.Data.empty() && e.Data.size() != e.UncompressedSize) __builtin_trap();
    if (e.Data.size() > TPKZIP::kMaxMemberSize) __builtin_trap();
  }
  classlib::TMemoryStream again(bytes);
  TZIPStrPack pack(again);
  for (const TZIPEntry& e : zip.Entries()) {
    if (auto member = pack.GetStream(e.FileName)) (void)member->Size();
  }
  (void)pack.GetStream("../x");
  return 0;
}
