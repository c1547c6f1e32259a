/*
 * Checks the Ogg Vorbis and FLAC tag readers on encoder-made fixtures and on copies with a few
 * bytes changed. The changes are made at offsets that follow from the formats, or next to a text
 * found in the file, and TTempFile stores the result for the reader. In builds with the address
 * sanitizer, hooks also record the largest allocation during one read, to show that a huge comment
 * is never held whole.
 */
#include "SysUtils.h"
#include "TagTestSupport.h"
#include "ksFLACTag.h"
#include "ksOggTag.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime calls these on every allocation.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
// Guards the hooks and the code that uses them. Other builds run the same test without the
// allocation check.
#define TARVEL_ALLOCATION_HOOKS 1
#endif

#include <atomic>
#include <cstddef>

using namespace tagtest;

TEST(kxOggTag, FilesMadeByTheEncoder) {
  const struct {
    const char* file;
    int channels;
    const char* title;
    // A std::string because one row builds its text by repeating a character.
    std::string artist;
  } cases[] = {
      {"stereo.ogg", 2, "Ogg Title", "Ogg \xC4rtist"},          // comment names in lower case
      {"mono_performer.ogg", 1, "mono", "Only Performer"},     // PERFORMER stands in for ARTIST
      {"long_comment.ogg", 1, "", std::string(250 - 7, 'x')},  // the first 250 bytes of "ARTIST=x..."
      {"two_page_comments.ogg", 1, "Late Title", "Late Artist"},  // behind a page boundary
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    kxOggTag tag(Fixture(c.file));
    EXPECT_TRUE(tag.IsValid());
    EXPECT_TRUE(tag.Exists());
    EXPECT_FALSE(tag.HasID3v2());
    EXPECT_EQ(tag.Channels, c.channels);
    EXPECT_EQ(tag.SampleRate, 44100);
    EXPECT_EQ(tag.Samples, 66150);  // 1.5 s
    // This reader counts in milliseconds, 66150 / 44100 = 1.5 s, whereas the FLAC reader below
    // returns seconds.
    EXPECT_EQ(tag.GetDuration(), 1500);
    EXPECT_EQ(tag.Title, c.title);
    EXPECT_EQ(tag.Artist, c.artist);
    const TMediaInfoFigures info = MediaInfo(c.file);
    // The figure is optional, and an empty one compares unequal, so a gap in the table fails here
    // instead of passing.
    EXPECT_EQ(info.DurationMs, tag.GetDuration());
    EXPECT_EQ(info.Channels, c.channels);
  }
  EXPECT_EQ(kxOggTag(Fixture("stereo.ogg")).BitRate, MediaInfo("stereo.ogg").BitRate.value_or(0) / 1000);
}

TEST(kxOggTag, WithoutTheLastPageTheNominalRateGivesTheDuration) {
  const std::string ogg = ReadBytes(Fixture("stereo.ogg"));
  const std::string tail(13000, '\0');  // the last page lies beyond the searched 12 KB
  TTempFile stereo(ogg + tail, ".ogg");
  std::string monoBytes = ogg + tail;
  // The first page has a 27-byte header and one segment entry. The packet then holds a type byte,
  // "vorbis" and a 4-byte version, 11 bytes, before the channel count.
  ASSERT_EQ(monoBytes[27 + 1 + 11], '\x02');  // channels of the identification header
  monoBytes[27 + 1 + 11] = '\x01';
  TTempFile mono(monoBytes, ".ogg");

  kxOggTag s(stereo.Path()), m(mono.Path());
  EXPECT_EQ(s.Samples, 0);
  // One kbit is 125 bytes, so size / rate / 125 is in seconds. Dividing by the channels and
  // doubling cancels out for stereo: 125000 bytes at 100 kbit/s give 10 s, and the same bytes
  // marked mono give 20 s.
  const double expected = double(ogg.size() + tail.size()) / s.BitRate / 2 / 125 * 2 * 1000;
  EXPECT_EQ(s.GetDuration(), std::int64_t(expected + 0.5));
  // Each duration is rounded to a millisecond by itself, so the doubled value may be off by one.
  EXPECT_NEAR(double(m.GetDuration()), 2.0 * double(s.GetDuration()), 1);
}

TEST(kxOggTag, SampleRatesAbove16Bits) {
  std::string ogg = ReadBytes(Fixture("stereo.ogg"));
  // The rate follows the channel byte. 96000 does not fit in 16 bits and would come out as 30464
  // if cut. The page checksum is left as it was, so the test needs a reader that does not compare
  // it.
  ogg.replace(27 + 1 + 12, 4, LE32(96000));
  TTempFile file(ogg, ".ogg");
  kxOggTag tag(file.Path());
  EXPECT_EQ(tag.SampleRate, 96000u);
  // 66150 / 96000 is 0.68906 s.
  EXPECT_EQ(tag.GetDuration(), 689);  // 66150 samples
}

TEST(kxOggTag, ID3v2TagBeforeTheStream) {
  // The zero in front is the text encoding byte. The explicit length of 6 is needed, because a
  // plain literal would end at that zero.
  const std::string id3 = ID3v2Tag(3, {{"TALB", std::string("\0Album", 6)}}, 100);
  TTempFile file(id3 + ReadBytes(Fixture("stereo.ogg")), ".ogg");
  kxOggTag tag(file.Path());
  EXPECT_TRUE(tag.HasID3v2());
  // The size takes in the tag header and the padding: 10 + 10 + 6 + 100 = 126 bytes.
  EXPECT_EQ(tag.ID3v2Size, std::int64_t(id3.size()));
  EXPECT_TRUE(tag.IsValid());
  EXPECT_EQ(tag.Title, "Ogg Title");
}

TEST(kxOggTag, NoOggVorbisStreamLeavesItCleared) {
  // A real file of another format must leave the same cleared state as a missing one, down to a
  // FileSize of 0.
  for (const char* name : {"tags.flac", "no-such-file.ogg"}) {
    kxOggTag tag(Fixture(name));
    EXPECT_FALSE(tag.IsValid()) << name;
    EXPECT_EQ(tag.FileSize, 0) << name;
    EXPECT_EQ(tag.Title, "") << name;
  }
}

#ifdef TARVEL_ALLOCATION_HOOKS
namespace {

// The largest single allocation while a watch is on.
std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

void OnAllocation(const volatile void*, std::size_t size) {
  if (!watching) return;
  // A failed exchange loads the present maximum into seen, so the loop ends once this size is
  // stored or another thread has stored one at least as large. Nothing here allocates, as that
  // would call the hook again.
  for (std::size_t seen = largest; size > seen && !largest.compare_exchange_weak(seen, size);) {}
}
// The hooks are installed as a pair, so one for freeing is passed although there is nothing to
// record.
void OnFree(const volatile void*) {}

} // namespace
#endif

TEST(kxOggTag, AHugeCommentIsReadInPlace) {
  // The names after a comment of 300 KB are found, and only 250 bytes of each
  // comment are ever held.
#ifdef TARVEL_ALLOCATION_HOOKS
  static const int installed = __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnFree);
  // The static keeps the hooks from being installed again when the test is repeated in one
  // process. Zero means that the installation failed.
  ASSERT_NE(installed, 0);
  largest = 0;
  watching = true;
#endif
  kxOggTag tag(Fixture("huge_comment.ogg"));
#ifdef TARVEL_ALLOCATION_HOOKS
  // The watch ends before the checks, so that their own allocations do not count.
  watching = false;
  // The limit lies far below the 300 KB comment, so reading that comment into one buffer would
  // break it.
  EXPECT_LT(largest, 65536u);
#endif
  EXPECT_TRUE(tag.IsValid());
  EXPECT_EQ(tag.Title, "After Big");
  EXPECT_EQ(tag.Artist, "Big Artist");
  EXPECT_EQ(tag.Samples, kxOggTag(Fixture("mono_performer.ogg")).Samples);
}

TEST(kxOggTag, CommentCountBeyondTheFileEndsAtItsEnd) {
  std::string ogg = ReadBytes(Fixture("stereo.ogg"));
  const std::size_t vendor = ogg.find("Xiph.Org");
  ASSERT_NE(vendor, std::string::npos);
  // The length stands in the four bytes before the text. Taking only the lowest one is enough for
  // a vendor text under 256 bytes.
  const std::uint32_t vendorLength = static_cast<std::uint8_t>(ogg[vendor - 4]);
  // The comment count comes right after the vendor text. It now promises over four billion
  // comments, so the reader must stop where the data ends.
  ogg.replace(vendor + vendorLength, 4, LE32(0xFFFFFFFF));
  TTempFile file(ogg, ".ogg");
  kxOggTag tag(file.Path());
  EXPECT_EQ(tag.Title, "Ogg Title");  // the comments before the end survive
  EXPECT_TRUE(tag.IsValid());
}

TEST(kxFLACTag, FilesMadeByTheEncoder) {
  kxFLACTag tag(Wide(Fixture("tags.flac")));
  ASSERT_TRUE(tag.IsValid());
  EXPECT_EQ(tag.Channels, 2);
  EXPECT_EQ(tag.SampleRate, 44100);
  EXPECT_EQ(tag.BitsPerSample, 16);
  EXPECT_EQ(tag.Samples, 66150);
  EXPECT_DOUBLE_EQ(tag.GetDuration(), 1.5);
  EXPECT_TRUE(tag.HasTags);
  // Only the start is compared, which leaves the library's version free.
  EXPECT_EQ(tag.Vendor.rfind("reference libFLAC", 0), 0u);
  EXPECT_EQ(tag.Title, "First");  // of two TITLE comments
  EXPECT_EQ(tag.Artist, "Flac \xC4rtist");
  const std::string bytes = ReadBytes(Fixture("tags.flac"));
  EXPECT_EQ(tag.FileLength, std::int64_t(bytes.size()));
  // The audio follows the metadata: the frame sync code stands at AudioOffset.
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[tag.AudioOffset]), 0xFF);
  const TMediaInfoFigures info = MediaInfo("tags.flac");
  EXPECT_EQ(info.DurationMs, 1500);
  // The reader's rate is in kbit/s and mediainfo's in bit/s; the tolerance of 1 allows for
  // rounding.
  EXPECT_NEAR(double(tag.BitRate), info.BitRate.value_or(0) / 1000, 1);
}

TEST(kxFLACTag, PictureBlocksAreReadPast) {
  kxFLACTag tag(Wide(Fixture("picture_first.flac")));
  EXPECT_TRUE(tag.IsValid());
  EXPECT_EQ(tag.Title, "After Picture");
  EXPECT_GT(tag.BitRate, 0);
}

TEST(kxFLACTag, NotValid) {
  const std::string flac = ReadBytes(Fixture("tags.flac"));
  std::string unknownBlock = flac;
  // The offset skips the 4-byte marker, the 4-byte block header and the 34 bytes of STREAMINFO.
  unknownBlock[4 + 4 + 34] = '\x07';  // the block after STREAMINFO: a reserved type
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"reserved block type", unknownBlock},
      {"metadata cut off", flac.substr(0, 100)},
      {"no fLaC", "fLaX" + flac.substr(4)},
      {"ID3v2 tag with an album only is not skipped",
       ID3v2Tag(3, {{"TALB", std::string("\0Album", 6)}}) + flac},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFile file(c.bytes, ".flac");
    kxFLACTag tag(file.WidePath());
    EXPECT_FALSE(tag.IsValid());
    EXPECT_EQ(tag.BitRate, 0);
    EXPECT_DOUBLE_EQ(tag.GetDuration(), 0);
  }
  kxFLACTag id3(Wide(Fixture("id3_album.flac")));
  EXPECT_FALSE(id3.IsValid());
  // The ID3v2 tag was read, yet the file is not valid: a tag without a title is not skipped, as in
  // the last row above.
  EXPECT_GT(id3.ID3v2.Size, 0);
  EXPECT_FALSE(kxFLACTag(Wide(Fixture("no-such-file.flac"))).IsValid());
}

TEST(kxFLACTag, ID3v2TagWithATitleIsSkipped) {
  const std::string id3 = ID3v2Tag(3, {{"TIT2", std::string("\0Id3 Title", 10)}}, 50);
  TTempFile file(id3 + ReadBytes(Fixture("tags.flac")), ".flac");
  kxFLACTag tag(file.WidePath());
  EXPECT_TRUE(tag.IsValid());
  EXPECT_EQ(tag.Title, "First");
  // The two titles stay apart: the one from the ID3v2 tag does not replace the one from the FLAC
  // comments.
  EXPECT_EQ(tag.ID3v2.Title, "Id3 Title");
}

TEST(kxFLACTag, CommentLengthsBeyondTheFile) {
  std::string flac = ReadBytes(Fixture("tags.flac"));
  const std::size_t title = flac.find("TITLE=First");
  ASSERT_NE(title, std::string::npos);
  // The length field stands directly before the comment's text, hence the step back by 4.
  flac.replace(title - 4, 4, LE32(0x7FFFFFF0));  // the first comment claims 2 GB
  TTempFile file(flac, ".flac");
  kxFLACTag tag(file.WidePath());
  EXPECT_EQ(tag.Title, "");
  // The comment block was found, so this stays true even though no title could be read from it.
  EXPECT_TRUE(tag.HasTags);
  EXPECT_TRUE(tag.IsValid());  // the block's own length still leads to the audio
}
