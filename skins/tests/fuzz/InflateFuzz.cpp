// libFuzzer entry of the Deflate decoder: the first two bytes pick the
// output space (up to 256 KiB), the rest is a raw Deflate stream. Where
// zlib decodes the same stream completely into that space, the decoder must
// succeed with the same bytes. Decoding over the fill must leave what
// decoding through the window leaves, whatever the stream.
#include "Inflate.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t capacity = (std::size_t(data[0]) << 8 | data[1]) * 4;
  data += 2;
  size -= 2;

  std::vector<std::uint8_t> ours(capacity + 1, 0xA5);
  TInflater inflater;
  const TInflateResult result = inflater.Inflate(data, ours.data(), size, capacity);
  if (inflater.OutputLeft() > capacity || ours[capacity] != 0xA5) __builtin_trap();

  std::vector<std::uint8_t> overFill(capacity + 1, 0xA5);
  TInflater inPlace;
  if (inPlace.InflateOverFill(data, overFill.data(), size, capacity, 0xA5) != result ||
      inPlace.OutputLeft() != inflater.OutputLeft() || overFill != ours)
    __builtin_trap();

  std::vector<std::uint8_t> theirs(capacity + 1);
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return 0;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = theirs.data();
  z.avail_out = static_cast<uInt>(theirs.size());
  const int status = inflate(&z, Z_FINISH);
  const std::size_t produced = theirs.size() - z.avail_out;
  inflateEnd(&z);
  if (status == Z_STREAM_END && produced <= capacity) {
    const std::size_t written = capacity - inflater.OutputLeft();
    if (result != TInflateResult::Success || written != produced ||
        std::memcmp(ours.data(), theirs.data(), produced) != 0)
      __builtin_trap();
  }
  return 0;
}
