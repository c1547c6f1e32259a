/*
 * Checks that a stream which keeps blocks of a file returns the same bytes as a plain file stream,
 * and that tag readers give the same results through it as with separately read parts. The first
 * half drives both streams through identical seeks and reads, so their positions have to stay in
 * step from call to call. The second half loads every path in one go, then assembles a second
 * reader by hand from standalone ID3 and APE readers and compares the fields.
 */
#include "TagTestSupport.h"
#include "TestSupport.h"
#include "ksAACTag.h"
#include "ksAPETag.h"
#include "ksFLACTag.h"
#include "ksID3v1Tag.h"
#include "ksID3v2Tag.h"
#include "ksMPCTag.h"
#include "ksMPEGAudioTag.h"
#include "ksMonkey.h"
#include "ksOggTag.h"
#include "ksTagStream.h"

#include "SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace tagtest;

namespace {

// Serves the readers that carry ID3v1, ID3v2 and APE parts. The item counts are asserted before
// the loop because it indexes both lists with one counter. A failed ASSERT leaves only this
// function, and the calling test goes on.
template <class Reader> void ExpectSameTags(const Reader& shared, const Reader& separate) {
  EXPECT_EQ(shared.ID3v1.Title, separate.ID3v1.Title);
  EXPECT_EQ(shared.ID3v1.Artist, separate.ID3v1.Artist);
  EXPECT_EQ(shared.ID3v2.Title, separate.ID3v2.Title);
  EXPECT_EQ(shared.ID3v2.Size, separate.ID3v2.Size);
  EXPECT_EQ(shared.APE.Exists, separate.APE.Exists);
  EXPECT_EQ(shared.APE.Size, separate.APE.Size);
  ASSERT_EQ(shared.APE.Items.size(), separate.APE.Items.size());
  for (std::size_t i = 0; i < shared.APE.Items.size(); ++i) {
    EXPECT_EQ(shared.APE.Items[i].Key, separate.APE.Items[i].Key);
    EXPECT_EQ(shared.APE.Items[i].Value, separate.APE.Items[i].Value);
  }
}

// The signed form lets positions be computed and compared without wrapping, as in end - 128 on a
// short file.
constexpr std::int64_t kBlock = std::int64_t(kxTagStream::kBlockSize);

// The generator's sequence is fixed by the standard, so a seed gives the same bytes on each run
// and a failure can be repeated.
std::string NoiseBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Seeks and reads the same on the shared stream and a plain file stream.
void ExpectSameAsFile(kxTagStream& cached, classlib::TFileStream& plain, std::int64_t position, std::size_t count,
                      classlib::TSeekOrigin origin = classlib::TSeekOrigin::soBeginning) {
  SCOPED_TRACE(testing::Message() << "at " << position << " (origin " << int(origin) << "), " << count << " bytes");
  // With soCurrent the result depends on where the call before left the streams, so both must have
  // gone through the same calls.
  ASSERT_EQ(cached.Seek(position, origin), plain.Seek(position, origin));
  // The buffers start with different letters, so a byte counted as read but never written shows up
  // as a difference.
  std::string a(count, 'a'), b(count, 'b');
  const std::size_t n = cached.Read(a.data(), count);
  // Near the end of the file fewer than count bytes arrive. The counts must agree, and only the
  // bytes that were read are compared.
  ASSERT_EQ(n, ReadUpTo(plain, b.data(), count));
  ASSERT_TRUE(a.compare(0, n, b, 0, n) == 0);
  ASSERT_EQ(cached.Position(), plain.Position());
}

} // namespace

TEST(kxTagStream, ReadsWhatTheFileHolds) {
  // The sizes cover an empty file, a single byte, one byte less than a 128-byte tail, exactly one
  // block, and several blocks with a partial last one.
  for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(127), std::size_t(kBlock),
                                 std::size_t(3 * kBlock + 1000)}) {
    SCOPED_TRACE(size);
    TTempFile file(NoiseBytes(size, unsigned(size)));
    kxTagStream cached(file.Path());
    classlib::TFileStream plain(file.Path(), classlib::fmOpenRead | classlib::fmShareDenyWrite);
    ASSERT_TRUE(cached.Opened());
    EXPECT_EQ(cached.Size(), std::int64_t(size));
    const std::int64_t end = std::int64_t(size);
    // The rows straddle a block boundary, span several blocks, or touch and pass the end. The read
    // of 2 * kBlock + 10 bytes from kBlock - 5 takes 5 bytes of the first block, two whole blocks
    // and 5 bytes of the fourth.
    const struct {
      std::int64_t position;
      std::size_t count;
    } reads[] = {{0, 10}, {end - 128, 128}, {kBlock - 5, 10}, {kBlock - 5, 2 * kBlock + 10}, {end, 4},
                 {end + 100, 4}, {end - 3, 10}, {1, std::size_t(kBlock)}, {0, std::size_t(kBlock) + 1}, {5, 0}};
    for (const auto& r : reads) {
      // On the smaller files end - 128 or end - 3 falls below zero. Those rows are left out, and
      // seeks before the start have their own checks below.
      if (r.position >= 0) ExpectSameAsFile(cached, plain, r.position, r.count);
    }
    // Moves relative to the position and the end, and before the start.
    ExpectSameAsFile(cached, plain, 0, 3);
    // The read just before leaves a file of 127 bytes at position 3, so this one starts at 10.
    ExpectSameAsFile(cached, plain, 7, 20, classlib::TSeekOrigin::soCurrent);
    ExpectSameAsFile(cached, plain, -1, 1, classlib::TSeekOrigin::soEnd);
    EXPECT_EQ(cached.Seek(-1, classlib::TSeekOrigin::soBeginning), -1);
    EXPECT_EQ(cached.Seek(-end - 1, classlib::TSeekOrigin::soEnd), -1);

    // Many reads at random places keep giving the file's bytes, while
    // blocks are dropped and read again.
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
      // The extra 50 lets some reads start past the end, and keeps the divisor above zero for the
      // empty file.
      const std::int64_t position = std::int64_t(random() % (size + 50));
      // About a quarter of the reads may be up to two blocks long, the others stay below 600
      // bytes.
      const std::size_t count = random() % 4 == 0 ? random() % (2 * kBlock) : random() % 600;
      ExpectSameAsFile(cached, plain, position, count);
    }
  }
}

TEST(kxTagStream, MissingOrLockedFiles) {
  kxTagStream missing(Fixture("no-such-file.mp3"));
  EXPECT_FALSE(missing.Opened());
  // A file that does not exist is no open error to raise; the stream just reports that it is not
  // open, and its reads give 0 bytes.
  EXPECT_NO_THROW(missing.RaiseOpenError());
  char byte = 0;
  EXPECT_EQ(missing.Read(&byte, 1), 0u);
  EXPECT_EQ(missing.Seek(0, classlib::TSeekOrigin::soBeginning), -1);
  EXPECT_EQ(missing.Size(), 0);
  EXPECT_FALSE(kxTagStream("").Opened());
  // A folder exists but is no file.
  EXPECT_FALSE(kxTagStream(testsupport::HostPath(TAG_FIXTURES_DIR)).Opened());
}

// The readers of a format reading through one shared file give what each
// gives reading the file on its own, for made files, the fuzz seeds and
// layouts whose reads cross the shared blocks.
TEST(kxTagStream, SharedReadsGiveWhatSeparateReadsGive) {
  std::vector<std::string> paths;
  for (const std::string& name : FixtureNames()) paths.push_back(Fixture(name));
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::HostPath(TAG_SEEDS_DIR))) {
    paths.push_back(entry.path().string());
  }
  // An ID3v2 tag with a frame longer than a block, audio starting just
  // before a block ends, and an ID3v1 tag across the next block boundary.
  const std::vector<TID3Frame> frames = {{"TIT2", std::string("\0Crossing", 9)},
                                         {"TXXX", std::string(std::size_t(kBlock) + 300, 'x')},
                                         {"TPE1", std::string("\0Blocks", 7)}};
  // The audio begins 40 bytes before the second block ends, so the first 417-byte frame runs into
  // the third.
  const std::size_t audioStart = std::size_t(2 * kBlock - 40);
  // The tag is built twice: the length without padding tells how much padding makes the whole tag
  // end exactly at audioStart.
  std::string crossing = ID3v2Tag(3, frames, audioStart - ID3v2Tag(3, frames).size());
  const std::string frame = MPEGFrame();
  while (crossing.size() + frame.size() < std::size_t(3 * kBlock)) crossing += frame;
  // The zeros put the 128-byte ID3v1 tag at 3 * kBlock - 68, so 68 of its bytes lie before the
  // block boundary and 60 behind it.
  crossing += std::string(std::size_t(3 * kBlock + 60 - 128) - crossing.size(), '\0');
  crossing += ID3v1Tag("Tail Title", "Tail Artist");
  TTempFile crossingFile(crossing, ".mp3");
  paths.push_back(crossingFile.Path());

  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const kxID3v1Tag id3v1(path);
    const kxID3v2Tag id3v2(path);

    // Without a frame the reader empties the ID3 tags it read.
    const kxMPEGAudioTag mpeg(path);
    // An empty name first, then the file name and the tags read on their own, and LoadFromFile
    // last: this way the tags do not come through the stream the reader above used.
    kxMPEGAudioTag separate("");
    separate.FileName = path;
    separate.ID3v1 = id3v1;
    separate.ID3v2 = id3v2;
    EXPECT_EQ(separate.LoadFromFile(), mpeg.Frame.Found);
    EXPECT_EQ(mpeg.ID3v1.Title, separate.ID3v1.Title);
    EXPECT_EQ(mpeg.ID3v1.Artist, separate.ID3v1.Artist);
    EXPECT_EQ(mpeg.ID3v2.Title, separate.ID3v2.Title);
    EXPECT_EQ(mpeg.ID3v2.Artist, separate.ID3v2.Artist);
    // The size is held against the standalone reader, unlike the titles: it has to stay even where
    // the reader empties the texts for want of a frame.
    EXPECT_EQ(mpeg.ID3v2.Size, id3v2.Size);
    EXPECT_EQ(mpeg.FileLength, separate.FileLength);
    EXPECT_EQ(mpeg.DataStart, separate.DataStart);
    EXPECT_EQ(mpeg.Frame.Position, separate.Frame.Position);
    EXPECT_EQ(mpeg.Frame.Data, separate.Frame.Data);
    EXPECT_EQ(mpeg.VBR.ID, separate.VBR.ID);
    EXPECT_EQ(mpeg.VBR.Frames, separate.VBR.Frames);
    EXPECT_EQ(mpeg.VBR.VendorID, separate.VBR.VendorID);
    EXPECT_EQ(mpeg.Layer, separate.Layer);
    EXPECT_EQ(mpeg.BitRate, separate.BitRate);
    EXPECT_EQ(mpeg.SampleRate, separate.SampleRate);
    EXPECT_EQ(mpeg.Frames, separate.Frames);
    EXPECT_EQ(mpeg.Duration, separate.Duration);

    const kxFLACTag flac(classlib::AnsiToWide(path));
    EXPECT_EQ(flac.ID3v2.Size, id3v2.Size);
    // Here the title too must equal the standalone one, since this reader keeps its ID3v2 texts
    // whether or not the file is FLAC.
    EXPECT_EQ(flac.ID3v2.Title, id3v2.Title);
    kxFLACTag separateFLAC(u"");
    separateFLAC.FileName = classlib::AnsiToWide(path);
    separateFLAC.ID3v2 = id3v2;
    EXPECT_EQ(separateFLAC.LoadFromFile(), flac.IsValid());
    EXPECT_EQ(flac.Header, separateFLAC.Header);
    EXPECT_EQ(flac.Samples, separateFLAC.Samples);
    EXPECT_EQ(flac.FileLength, separateFLAC.FileLength);
    EXPECT_EQ(flac.AudioOffset, separateFLAC.AudioOffset);
    EXPECT_EQ(flac.BitRate, separateFLAC.BitRate);
    EXPECT_EQ(flac.Vendor, separateFLAC.Vendor);
    EXPECT_EQ(flac.Title, separateFLAC.Title);
    EXPECT_EQ(flac.Artist, separateFLAC.Artist);

    const std::u16string wide = classlib::AnsiToWide(path);
    const kxAPETag ape(wide);
    const kxMonkey monkey(wide);
    kxMonkey separateMonkey(u"");
    // This FileName takes the narrow path, although the constructor takes UTF-16.
    separateMonkey.FileName = path;
    separateMonkey.ID3v1 = id3v1;
    separateMonkey.ID3v2 = id3v2;
    separateMonkey.APE = ape;
    EXPECT_EQ(separateMonkey.LoadFromFile(), monkey.Valid);
    ExpectSameTags(monkey, separateMonkey);
    EXPECT_EQ(monkey.Version, separateMonkey.Version);
    EXPECT_EQ(monkey.TotalSamples, separateMonkey.TotalSamples);
    EXPECT_EQ(monkey.BitRate, separateMonkey.BitRate);
    EXPECT_EQ(monkey.FileSize, separateMonkey.FileSize);

    const kxAACTag aac(wide);
    kxAACTag separateAAC(u"");
    separateAAC.FileName = wide;
    separateAAC.ID3v1 = id3v1;
    separateAAC.ID3v2 = id3v2;
    separateAAC.APE = ape;
    separateAAC.LoadFromFile();
    ExpectSameTags(aac, separateAAC);
    EXPECT_EQ(aac.HeaderTypeID, separateAAC.HeaderTypeID);
    EXPECT_EQ(aac.SampleRate, separateAAC.SampleRate);
    EXPECT_EQ(aac.BitRate, separateAAC.BitRate);
    EXPECT_EQ(aac.TotalFrames, separateAAC.TotalFrames);
    EXPECT_EQ(aac.FileSize, separateAAC.FileSize);

    // ID3v1 and APE come in with a valid header only.
    const kxMPCTag mpc(wide);
    kxMPCTag separateMPC(u"");
    separateMPC.FileName = wide;
    separateMPC.ID3v2 = id3v2;
    separateMPC.LoadFromFile();
    // Both parts are added after loading and only on success. For other files they stay empty, as
    // they must in the reader that loads everything itself.
    if (separateMPC.Valid) {
      separateMPC.ID3v1 = id3v1;
      separateMPC.APE = ape;
    }
    ExpectSameTags(mpc, separateMPC);
    EXPECT_EQ(mpc.Valid, separateMPC.Valid);
    EXPECT_EQ(mpc.StreamVersion, separateMPC.StreamVersion);
    EXPECT_EQ(mpc.FrameCount, separateMPC.FrameCount);
    EXPECT_EQ(mpc.SampleRate, separateMPC.SampleRate);
    EXPECT_EQ(mpc.FileSize, separateMPC.FileSize);
  }
  // The crossing layout is read in full.
  const kxMPEGAudioTag mpeg(crossingFile.Path());
  // The comparisons above would also pass if both sides came out empty. These fixed values show
  // that the tags across the block boundaries were really found.
  EXPECT_EQ(mpeg.ID3v2.Title, "Crossing");
  EXPECT_EQ(mpeg.ID3v2.Artist, "Blocks");
  EXPECT_EQ(mpeg.ID3v1.Title, "Tail Title");
  EXPECT_TRUE(mpeg.Frame.Found);
  EXPECT_EQ(mpeg.DataStart, std::int64_t(audioStart));
  // The position counts from DataStart, so 0 means that the first frame stands right where the
  // ID3v2 tag ends.
  EXPECT_EQ(mpeg.Frame.Position, 0);
}
