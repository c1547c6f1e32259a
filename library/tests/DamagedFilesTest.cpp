// Damaged copies of the real fixtures: cut short, overwritten and with sizes
// turned hostile. Every reader must stay within the file and come back.
#include "TagTestSupport.h"
#include "ksAACTag.h"
#include "ksAC3.h"
#include "ksAPETag.h"
#include "ksAVITag.h"
#include "ksFLACTag.h"
#include "ksID3v1Tag.h"
#include "ksID3v2Tag.h"
#include "ksMPCTag.h"
#include "ksMPEGAudioTag.h"
#include "ksMonkey.h"
#include "ksOggTag.h"
#include "ksWAV.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tagtest;

namespace {

// One kind of damage. Apply takes its own copy of the bytes, so the caller's original stays whole
// for the next kind, and it must accept input of any length, even none.
struct TDamage {
  const char* Name;
  std::function<std::string(std::string)> Apply;
};

// Stops at the end of the bytes, so a range that reaches past it is clipped and one that starts
// behind it changes nothing. The length never changes.
std::string Overwrite(std::string bytes, std::size_t from, std::size_t count, char value) {
  for (std::size_t i = from; i < from + count && i < bytes.size(); ++i) bytes[i] = value;
  return bytes;
}

// Changes up to 48 bytes among the first 8192, where the headers are. The sequence depends on the
// seed alone, so a failure can be repeated.
std::string Scramble(std::string bytes, std::uint32_t seed) {
  std::uint32_t x = seed;
  const std::size_t span = std::min<std::size_t>(bytes.size(), 8192);
  // The test of span keeps an empty input away from the modulo below, which would divide by zero.
  for (int i = 0; i < 48 && span > 0; ++i) {
    // Unsigned arithmetic wraps at 2^32 by definition. Seed 1 gives 1015568748, so in a file of
    // 8192 bytes or more the first write puts 0x3C at offset 2137.
    x = x * 1664525u + 1013904223u;
    bytes[(x >> 8) % span] = char(x >> 24);
  }
  return bytes;
}

const std::vector<TDamage>& Damages() {
  static const std::vector<TDamage> damages = [] {
    std::vector<TDamage> d;
    // The cut is captured by value because the stored function outlives the loop variable. A cut
    // of 0 leaves an empty file.
    for (std::size_t cut : {0, 1, 4, 10, 27, 44, 58, 128, 300, 1000}) {
      d.push_back({"cut", [cut](std::string b) { return b.substr(0, std::min(cut, b.size())); }});
    }
    d.push_back({"cut to a third", [](std::string b) { return b.substr(0, b.size() / 3); }});
    d.push_back({"cut by one byte", [](std::string b) { return b.substr(0, b.empty() ? 0 : b.size() - 1); }});
    // Starting at offset 4 leaves a four-byte signature such as "RIFF" or "OggS" intact, so the
    // reader goes on to the damaged fields instead of giving up at once.
    d.push_back({"header bytes 0xFF", [](std::string b) { return Overwrite(std::move(b), 4, 60, '\xFF'); }});
    d.push_back({"size fields 0xFF", [](std::string b) { return Overwrite(std::move(b), 4, 8, '\xFF'); }});
    // 160 bytes cover an ID3v1 tag of 128 and an APE footer of 32 in front of it. The bytes are
    // copied, not moved, because the same call also reads b.size() and the order of evaluation is
    // not fixed.
    d.push_back({"tail 0xFF", [](std::string b) {
                   return Overwrite(b, b.size() > 160 ? b.size() - 160 : 0, 160, '\xFF');
                 }});
    d.push_back({"middle zeroed", [](std::string b) { return Overwrite(b, b.size() / 2, 4096, '\0'); }});
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
      d.push_back({"scrambled", [seed](std::string b) { return Scramble(std::move(b), seed); }});
    }
    return d;
  }();
  return damages;
}

// Runs every reader over the file; none may raise or reach beyond it.
void ReadWithEveryReader(const TTempFile& file, std::int64_t size) {
  const std::string path = file.Path();
  const std::u16string wide = file.WidePath();
  EXPECT_LE(kxID3v2Tag(path).Size, size);
  kxID3v1Tag id3v1(path);
  kxMPEGAudioTag mpeg(path);
  if (mpeg.Frame.Found) {
    // The frame position counts from the end of the ID3v2 tag, so the sum is the offset in the
    // file; it must lie before the end.
    EXPECT_LT(mpeg.ID3v2.Size + mpeg.Frame.Position, size);
  }
  kxAVITag avi(path);
  kxWAV wav(wide);
  kxOggTag ogg(path);
  EXPECT_LE(ogg.ID3v2Size, size);
  kxFLACTag flac(wide);
  if (flac.IsValid()) {
    EXPECT_LE(flac.AudioOffset, size);
  }
  kxAPETag ape(wide);
  // An item needs at least 9 bytes: value length, flags and the zero that ends its key. More items
  // than that allows would mean reading past the file.
  EXPECT_LE(std::int64_t(ape.Items.size()) * 9, size);
  kxMonkey monkey(wide);
  kxMPCTag mpc(wide);
  kxAACTag aac(wide);
  kxAC3 ac3(wide);
}

} // namespace

TEST(DamagedFiles, EveryReaderOnEveryDamagedFixture) {
  TTempFile file("");
  for (const std::string& name : FixtureNames()) {
    const std::string bytes = ReadBytes(Fixture(name));
    for (const TDamage& damage : Damages()) {
      SCOPED_TRACE(name + ", " + damage.Name);
      const std::string damaged = damage.Apply(bytes);
      file.Rewrite(damaged);
      EXPECT_NO_THROW(ReadWithEveryReader(file, std::int64_t(damaged.size())));
    }
  }
}

// Each 32-bit word of the first bytes set in turn to a length just below
// 2 GB: frame, chunk, block, comment, item and page sizes all meet it.
TEST(DamagedFiles, HostileSizesInTheHeaders) {
  // Each fixture is read only by the reader for its own format, as the loops below already open it
  // hundreds of times.
  const std::vector<std::pair<std::string, std::function<void(const TTempFile&)>>> files = {
      {"id3v23.mp3", [](const TTempFile& f) { kxMPEGAudioTag t(f.Path()); }},
      {"info.avi", [](const TTempFile& f) { kxAVITag t(f.Path()); }},
      {"info.wav", [](const TTempFile& f) { kxWAV t(f.WidePath()); }},
      {"stereo.ogg", [](const TTempFile& f) { kxOggTag t(f.Path()); }},
      {"tags.flac", [](const TTempFile& f) { kxFLACTag t(f.WidePath()); }},
      {"adts.aac", [](const TTempFile& f) { kxAACTag t(f.WidePath()); }},
  };
  for (const auto& [name, read] : files) {
    const std::string bytes = ReadBytes(Fixture(name));
    const TTempFile file(bytes);
    // The offset moves by one byte, not four, so unaligned fields are hit as well. The sum on the
    // left avoids the wrap that size() - 4 would have on a shorter file.
    for (std::size_t at = 0; at + 4 <= std::min<std::size_t>(bytes.size(), 320); ++at) {
      // Both byte orders are needed: RIFF and Ogg store sizes little-endian, FLAC and ID3v2
      // big-endian. The value is still positive as a signed 32-bit number, but adding 16 to it
      // overflows.
      for (const std::string& size : {LE32(0x7FFFFFF0), BE32(0x7FFFFFF0)}) {
        SCOPED_TRACE(name + " at " + std::to_string(at));
        file.Patch(at, size);
        EXPECT_NO_THROW(read(file));
        // Putting the four bytes back keeps the damage to one place at a time.
        file.Patch(at, bytes.substr(at, 4));
      }
    }
  }
}
