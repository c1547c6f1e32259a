/*
 * Computes MD5 digests of data fed in pieces. Update counts the bits, keeps leftover bytes in
 * Buffer and hands full 64-byte blocks to Transform, which mixes them into State. Final sends the
 * padding and the length through that same Update, then writes State out as the digest. The order
 * is Init, Update as often as needed, Final; as Final zeroes the context, Init must come again
 * before the next message.
 */
#include "MD5.h"

#include <cstring>

namespace {
constexpr std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); }
constexpr std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & z) | (y & ~z); }
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

constexpr std::uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int S[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Lowest byte first, whatever the host's byte order or the alignment of p: 01 02 03 04 gives
// 0x04030201.
std::uint32_t DecodeWord(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void EncodeWord(std::uint32_t w, std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(w >> (8 * i));
}
} // namespace

void TMD5::Init() { State = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}; }

void TMD5::Transform(const std::uint8_t* block) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = DecodeWord(block + 4 * i);
  std::uint32_t a = State[0], b = State[1], c = State[2], d = State[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    std::uint32_t f;
    int g;
    switch (round) {
    // g picks the message word. The strides 5, 3 and 7 are odd, so a round still uses each of the
    // 16 words once; round 1 starts 1, 6, 11, 0.
    case 0: f = F(b, c, d); g = i; break;
    case 1: f = G(b, c, d); g = (5 * i + 1) % 16; break;
    case 2: f = H(b, c, d); g = (3 * i + 5) % 16; break;
    default: f = I(b, c, d); g = (7 * i) % 16; break;
    }
    const std::uint32_t next = b + Rotl(a + f + K[i] + x[g], S[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  State[0] += a;
  State[1] += b;
  State[2] += c;
  State[3] += d;
}

void TMD5::Update(const void* data, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(data);
  std::size_t index = (Count[0] >> 3) & 0x3F;
  const std::uint64_t bits = static_cast<std::uint64_t>(count) << 3;
  const std::uint32_t low = Count[0] + static_cast<std::uint32_t>(bits);
  // A sum below the old value means the low word wrapped, so one is carried.
  if (low < Count[0]) ++Count[1];
  Count[0] = low;
  Count[1] += static_cast<std::uint32_t>(bits >> 32);

  const std::size_t partLen = 64 - index;
  std::size_t i = 0;
  if (count >= partLen) {
    std::memcpy(&Buffer[index], in, partLen);
    Transform(Buffer.data());
    // Runs while 64 bytes remain: 130 bytes on an empty Buffer make blocks at 0 and 64 and leave 2
    // bytes for the copy below.
    for (i = partLen; i + 63 < count; i += 64) Transform(in + i);
    index = 0;
  }
  if (count > i) std::memcpy(&Buffer[index], in + i, count - i);
}

void TMD5::UpdateStr(std::string_view text) { Update(text.data(), text.size()); }

void TMD5::Final(TDigest& digest) {
  std::uint8_t bits[8];
  // The length is taken before the padding goes in, because Update counts the padding too.
  EncodeWord(Count[0], bits);
  EncodeWord(Count[1], bits + 4);
  const std::size_t index = (Count[0] >> 3) & 0x3F;
  // Padding stops 8 bytes short of a block end, leaving room for the length: index 3 pads 53,
  // index 55 pads 1, index 56 pads 64 and so fills a further block.
  const std::size_t padLen = index < 56 ? 56 - index : 120 - index;
  std::uint8_t padding[64] = {0x80};
  Update(padding, padLen);
  Update(bits, 8);
  for (int i = 0; i < 4; ++i) EncodeWord(State[i], digest.data() + 4 * i);
  State = {};
  Count = {};
  Buffer = {};
}

void TMD5::DigestBuffer(const void* data, std::size_t count, TDigest& digest) {
  Init();
  Update(data, count);
  Final(digest);
}

std::string TMD5::DigestToStr(const TDigest& digest) {
  static const char hex[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : digest) {
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text;
}
