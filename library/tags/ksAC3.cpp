/*
 * Takes the properties of a raw AC-3 file from its first seven bytes and derives the duration from
 * the file size, treating the first frame's bit rate as constant. Both constructors set FileName
 * only when there is a file to read, then end in LoadFromStream.
 */
#include "ksAC3.h"

#include "SysUtils.h"
#include "ksTagStream.h"
#include "ksUtils.h"

namespace {

constexpr std::int64_t kSampleRates[4] = {48000, 44100, 32000, 0};
// kbit/s by frmsizecod / 2.
constexpr std::uint16_t kBitRates[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                         192, 224, 256, 320, 384, 448, 512, 576, 640};
// Full-bandwidth channels by acmod (1+1, 1/0, 2/0, 3/0, 2/1, 3/1, 2/2, 3/2).
constexpr std::int64_t kChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};

} // namespace

kxAC3::kxAC3(const std::u16string& fileName) {
  if (!TagFileExists(fileName)) return;
  FileName = fileName;
  LoadFromFile();
}

kxAC3::kxAC3(kxTagStream& source) {
  const std::u16string fileName = classlib::AnsiToWide(source.FileName());
  if (!source.Opened() && !TagFileExists(fileName)) return;
  FileName = fileName;
  // Raises for a file that exists but did not open, before any read is tried.
  source.RaiseOpenError();
  LoadFromStream(source);
}

bool kxAC3::LoadFromFile() {
  auto stream = OpenTagStream(classlib::WideToAnsi(FileName));
  return LoadFromStream(*stream);
}

bool kxAC3::LoadFromStream(classlib::TStream& stream) {
  std::uint8_t b[7] = {};
  const std::size_t count = SeekTo(stream, 0) ? ReadUpTo(stream, b, sizeof b) : 0;
  if (count < 2 || b[0] != 0x0B || b[1] != 0x77) return false;
  FileSize = stream.Size();
  Valid = true;
  SampleRate = kSampleRates[b[4] >> 6];
  // Two neighbouring frame-size codes share a bit rate: codes 28 and 29 both give index 14, 384
  // kbit/s.
  const unsigned rateIndex = (b[4] & 0x3F) / 2;
  BitRate = rateIndex < 19 ? kBitRates[rateIndex] : 0;
  Channels = kChannels[b[6] >> 5];
  Bits = 16;
  // 4,800,000 bytes at 384 kbit/s give 38,400 kbit, so 100 seconds.
  Duration = BitRate ? double(FileSize) * 8 / 1000 / BitRate : 0;
  return true;
}
