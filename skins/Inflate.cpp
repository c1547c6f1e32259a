#include "Inflate.h"

#include "CPUID.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>
#include <utility>


namespace {

constexpr std::size_t kWindowSize = 32768;
// Windows decoded one after another before the last 32 KiB move back to the
// front of the buffer.
constexpr std::size_t kWindowsPerBuffer = 4;
// A match may run up to 258 bytes past a window end, after two literals, and
// its copy writes up to 31 bytes past the match end.
constexpr std::size_t kWindowSlack = 2 + 258 + 32;
constexpr unsigned kMaxCodeBits = 15;

// First-level table widths.
constexpr unsigned kFixedLitBits = 9;
constexpr unsigned kFixedDistBits = 5;
constexpr unsigned kDynamicLitBits = 11;
constexpr unsigned kDynamicDistBits = 8;
constexpr unsigned kCodeLengthBits = 7;

// Largest tables any complete code needs with the widths above (first level
// plus sub-tables).
constexpr std::size_t kLitTableSize = 2342;
constexpr std::size_t kDistTableSize = 402;

// The fast loop runs while this much input is left: its first iteration
// takes at most three refills of up to 7 bytes each, and a refill reads 8
// bytes.
constexpr std::size_t kFastInputMargin = 32;

// Input that has run out reads as zero bytes. A stream that still comes to an
// end reads few of them through the bit buffer: a block header (a dynamic one
// takes some hundred bytes) and the codes up to its end of block; a stored
// block's data does not count. One that reads more decodes the same symbol
// forever and is stopped.
constexpr std::size_t kMaxBytesPastEnd = 4096;

// Table entry: bits 0-5 the bits it takes from the input (its code at this
// level plus the extra bits of a length or distance), bits 8-11 the bits of
// the code alone (of a sub-table pointer: the sub-table's index bits), bits
// 16-31 the literal, length base, distance base or sub-table offset. The
// flags sit where a test reads them fastest: a literal's in the sign bit
// (its byte in bits 16-23), the exceptional one in the low byte's sign bit,
// which shifts by the entry and the count's low 6 bits ignore.
constexpr std::uint32_t kLiteral = 0x80000000;
constexpr std::uint32_t kExceptional = 0x80;  // invalid, end of block or sub-table
constexpr std::uint32_t kSubtable = 0x2000;
constexpr std::uint32_t kEndOfBlock = 0x1000;
constexpr std::uint32_t kInvalid = kExceptional;

constexpr std::uint32_t MakeEntry(std::uint32_t value, unsigned codeBits, unsigned extraBits,
                                  std::uint32_t flags) {
  return value << 16 | flags | codeBits << 8 | (codeBits + extraBits);
}
constexpr std::uint32_t SubtableEntry(std::uint32_t offset, unsigned rootBits, unsigned subBits) {
  return offset << 16 | kExceptional | kSubtable | subBits << 8 | rootBits;
}
constexpr unsigned TotalBits(std::uint32_t e) { return e & 63; }
constexpr unsigned CodeBits(std::uint32_t e) { return (e >> 8) & 0xF; }
constexpr unsigned SubtableBits(std::uint32_t e) { return (e >> 8) & 0xF; }
constexpr std::uint32_t Value(std::uint32_t e) { return e >> 16; }
constexpr std::uint64_t Mask(unsigned bits) { return (std::uint64_t{1} << bits) - 1; }

constexpr std::array<std::uint16_t, 29> kLengthBase = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistBase = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Entries of every symbol without their code bits; Entry() adds them.
struct TSymbolEntries {
  std::array<std::uint32_t, 288> litLen{};
  std::array<std::uint32_t, 30> dist{};
  std::array<std::uint32_t, 19> codeLength{};
};

constexpr TSymbolEntries kSymbolEntries = [] {
  TSymbolEntries t;
  for (unsigned s = 0; s < 256; ++s) t.litLen[s] = MakeEntry(s, 0, 0, kLiteral);
  t.litLen[256] = MakeEntry(0, 0, 0, kExceptional | kEndOfBlock);
  for (unsigned s = 257; s < 286; ++s) t.litLen[s] = MakeEntry(kLengthBase[s - 257], 0, kLengthExtra[s - 257], 0);
  t.litLen[286] = t.litLen[287] = kInvalid;  // only in the fixed code
  for (unsigned s = 0; s < 30; ++s) t.dist[s] = MakeEntry(kDistBase[s], 0, kDistExtra[s], 0);
  for (unsigned s = 0; s < 19; ++s) t.codeLength[s] = MakeEntry(s, 0, 0, 0);
  return t;
}();

constexpr std::uint32_t Entry(std::uint32_t symbolEntry, unsigned codeBits) {
  return symbolEntry + (codeBits << 8) + codeBits;
}

enum class TIncompleteCode { Reject, AcceptLoneOneBitCode, Accept };

// Tops the bit buffer up to 56..63 bits from the next 8 input bytes, which
// must exist. Bits above the count end up as copies of the input bytes that
// follow, so loading them again changes nothing.
inline void RefillFrom8Bytes(std::uint64_t& bitBuf, unsigned& bitCount, const std::uint8_t*& in) {
  std::uint64_t word;
  std::memcpy(&word, in, 8);
  bitBuf |= word << bitCount;
  in += (63 - bitCount) >> 3;
  bitCount |= 56;
}

// Builds a decoding table for the canonical code of the given lengths: a
// first-level table of rootBits indexed by the next input bits, with
// sub-tables for longer codes. Bit patterns that are no code get an invalid
// entry; all lengths zero gives a table of invalid entries only.
TInflateResult BuildTable(const std::uint8_t* lengths, unsigned count, const std::uint32_t* symbolEntries,
                          TIncompleteCode incomplete, unsigned rootBits, std::uint32_t* table,
                          std::size_t capacity) {
  // Counted in four interleaved sets: neighbours often share a length, and
  // one counter would wait on itself.
  unsigned partial[4][kMaxCodeBits + 1] = {};
  for (unsigned i = 0; i < count; ++i) ++partial[i & 3][lengths[i]];
  unsigned perLength[kMaxCodeBits + 1];
  for (unsigned bits = 0; bits <= kMaxCodeBits; ++bits)
    perLength[bits] = partial[0][bits] + partial[1][bits] + partial[2][bits] + partial[3][bits];

  const std::size_t rootSize = std::size_t{1} << rootBits;
  if (perLength[0] == count) {
    std::fill(table, table + rootSize, kInvalid);
    return TInflateResult::Success;
  }

  int left = 1;
  unsigned maxBits = 0;
  for (unsigned bits = 1; bits <= kMaxCodeBits; ++bits) {
    left = left * 2 - static_cast<int>(perLength[bits]);
    if (left < 0) return TInflateResult::BadLengths;
    if (perLength[bits] != 0) maxBits = bits;
  }
  // RFC 1951 allows one distance code of one bit; a lone one-bit
  // literal/length code is taken the same way.
  const bool complete = left == 0;
  if (!complete && incomplete != TIncompleteCode::Accept &&
      !(incomplete == TIncompleteCode::AcceptLoneOneBitCode && maxBits == 1))
    return TInflateResult::InvalidData;
  // The first level grows with the code length: the entries of the codes up
  // to one length, doubled, are those of the next before its own codes are
  // written. A complete code writes every entry.
  std::size_t made = 2;
  if (!complete) table[0] = table[1] = kInvalid;
  auto grow = [&](std::size_t size) {
    for (; made < size; made *= 2) std::memcpy(table + made, table, made * sizeof *table);
  };

  // Used symbols sorted by code length, then by value: canonical code
  // order. Unused ones are skipped: runs of them are long, and a counter
  // bumped for each would wait on its own last store.
  unsigned offset[kMaxCodeBits + 2] = {};
  for (unsigned bits = 1; bits <= kMaxCodeBits; ++bits) offset[bits + 1] = offset[bits] + perLength[bits];
  std::uint16_t sorted[288];
  for (unsigned symbol = 0; symbol < count; ++symbol) {
    if (lengths[symbol] != 0) sorted[offset[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
  }

  unsigned remaining[kMaxCodeBits + 1];
  std::copy(std::begin(perLength), std::end(perLength), remaining);
  std::size_t used = rootSize;
  std::uint32_t* sub = nullptr;
  unsigned subBits = 0;
  std::size_t subPrefix = rootSize;  // none yet
  // The current code with its bits reversed: table indexes take the first
  // code bit from the lowest input bit. Longer codes append zeros, which
  // leaves the reversed value as it is.
  unsigned reversed = 0;
  unsigned next = 0;
  for (unsigned bits = 1; bits <= maxBits; ++bits) {
    if (bits <= rootBits) grow(std::size_t{1} << bits);
    for (unsigned k = 0; k < perLength[bits]; ++k, --remaining[bits]) {
      const std::uint32_t symbolEntry = symbolEntries[sorted[next++]];
      if (bits <= rootBits) {
        table[reversed] = Entry(symbolEntry, bits);
      } else {
        const std::size_t prefix = reversed & (rootSize - 1);
        if (prefix != subPrefix) {
          // Wide enough for every remaining code that shares this prefix.
          subBits = bits - rootBits;
          int room = 1 << subBits;
          while (subBits + rootBits < maxBits) {
            room -= static_cast<int>(remaining[subBits + rootBits]);
            if (room <= 0) break;
            ++subBits;
            room <<= 1;
          }
          const std::size_t subSize = std::size_t{1} << subBits;
          if (used + subSize > capacity) return TInflateResult::OutOfMemory;
          sub = table + used;
          if (!complete) std::fill(sub, sub + subSize, kInvalid);
          table[prefix] = SubtableEntry(static_cast<std::uint32_t>(used), rootBits, subBits);
          used += subSize;
          subPrefix = prefix;
        }
        const std::uint32_t entry = Entry(symbolEntry, bits - rootBits);
        for (std::size_t i = reversed >> rootBits; i < (std::size_t{1} << subBits);
             i += std::size_t{1} << (bits - rootBits))
          sub[i] = entry;
      }
      // Next code: add one at the code's last bit, the reversed value's top:
      // the highest zero bit of the code is set, the ones above it cleared.
      const unsigned zeros = ~reversed & ((1u << bits) - 1);
      const unsigned carry = 1u << (31 - __builtin_clz(zeros | 1));
      reversed = zeros ? (reversed & (carry - 1)) + carry : 0;
    }
  }
  grow(rootSize);
  return TInflateResult::Success;
}

// The decoding tables of a block, side by side: the fast loop reaches both
// from one address.
struct TTables {
  std::uint32_t lit[kLitTableSize];
  std::uint32_t dist[kDistTableSize];
  // How many literals (up to two) may come before a length while the
  // length, its distance and the next first-level lookup still fit the bits
  // of one refill.
  unsigned literalsBeforeLength = 0;
};

// literalsBeforeLength for codes of the given lengths (zero: unused) and a
// first-level literal/length table of litBits.
unsigned LiteralsBeforeLength(const std::uint8_t* litLengths, unsigned litCount, const std::uint8_t* distLengths,
                              unsigned distCount, unsigned litBits) {
  unsigned literal = 0, length = 0, distance = 0;
  for (unsigned s = 0; s < 256; ++s) literal = std::max<unsigned>(literal, litLengths[s]);
  for (unsigned s = 257; s < std::min(litCount, 286u); ++s) {
    if (litLengths[s] != 0) length = std::max<unsigned>(length, litLengths[s] + kLengthExtra[s - 257]);
  }
  for (unsigned s = 0; s < std::min(distCount, 30u); ++s) {
    if (distLengths[s] != 0) distance = std::max<unsigned>(distance, distLengths[s] + kDistExtra[s]);
  }
  // A refill counts at least 56 bits and loads 64.
  unsigned n = 0;
  while (n < 2) {
    const unsigned bits = (n + 1) * literal + length + distance;
    if (bits > 56 || bits + litBits > 64) break;
    ++n;
  }
  return n;
}

const TTables& FixedTables() {
  static const TTables tables = [] {
    TTables t;
    std::uint8_t lengths[288];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    BuildTable(lengths, 288, kSymbolEntries.litLen.data(), TIncompleteCode::Accept, kFixedLitBits, t.lit,
               kLitTableSize);
    // 30 codes of 5 bits: incomplete, the two unused patterns are invalid.
    std::uint8_t distLengths[30];
    std::fill(distLengths, distLengths + 30, 5);
    BuildTable(distLengths, 30, kSymbolEntries.dist.data(), TIncompleteCode::Accept, kFixedDistBits, t.dist,
               kDistTableSize);
    t.literalsBeforeLength = LiteralsBeforeLength(lengths, 288, distLengths, 30, kFixedLitBits);
    return t;
  }();
  return tables;
}

// Copies a match of `length` bytes from `from`, `distance` bytes back, to
// `to`; writes up to 31 bytes past its end.
__attribute__((always_inline)) inline void CopyMatch(std::uint8_t* to, const std::uint8_t* from, std::uint32_t distance,
                      std::uint32_t length) {
  std::uint8_t* const end = to + length;
  if (distance >= 16) {
    // Most matches are up to 32 bytes long: two 16-byte copies.
    std::memcpy(to, from, 16);
    std::memcpy(to + 16, from + 16, 16);
    while (to + 32 < end) {
      to += 32;
      from += 32;
      std::memcpy(to, from, 16);
      std::memcpy(to + 16, from + 16, 16);
    }
  } else if (distance >= 8) {
    do {
      std::memcpy(to, from, 8);
      std::memcpy(to + 8, from + 8, 8);
      to += 16;
      from += 16;
    } while (to < end);
  } else if (distance == 1 || distance == 2 || distance == 4) {
    // A pattern that fits a word evenly: the same word throughout.
    std::uint64_t word;
    if (distance == 1) {
      word = from[0] * std::uint64_t{0x0101010101010101};
    } else if (distance == 2) {
      std::uint16_t unit;
      std::memcpy(&unit, from, 2);
      word = unit * std::uint64_t{0x0001000100010001};
    } else {
      std::uint32_t unit;
      std::memcpy(&unit, from, 4);
      word = unit * std::uint64_t{0x0000000100000001};
    }
    do {
      std::memcpy(to, &word, 8);
      std::memcpy(to + 8, &word, 8);
      to += 16;
    } while (to < end);
  } else {
    // Each word read holds `distance` bytes of the pattern written last.
    do {
      std::uint64_t word;
      std::memcpy(&word, from, 8);
      std::memcpy(to, &word, 8);
      to += distance;
      from += distance;
    } while (to < end);
  }
}

// Decoding state handed to the fast loop and back.
struct TFastState {
  std::uint64_t bitBuf;
  unsigned bitCount;
  const std::uint8_t* in;
  std::uint8_t* pos;
  const std::uint8_t* historyStart;
  // Added to a window address: where the window's flush will write it (zero
  // when it will not).
  std::uintptr_t toOutput;
};

enum class TFastEnd { Room, EndOfBlock, Invalid };

// The low bits of v that entry e takes; with BMI2 in one instruction, which
// reads only the entry's low byte.
template <bool Bmi2>
__attribute__((always_inline)) inline std::uint64_t EntryLowBits(std::uint64_t v, std::uint32_t e) {
  if constexpr (Bmi2) {
    std::uint64_t low;
    asm("bzhi %q2, %1, %0" : "=r"(low) : "rm"(v), "r"(e));
    return low;
  } else {
    return v & Mask(TotalBits(e));
  }
}

// ~n & 63; with BMI in one instruction.
template <bool Bmi2>
__attribute__((always_inline)) inline std::uint64_t NotLow6Bits(unsigned n) {
  if constexpr (Bmi2) {
    std::uint64_t r;
    asm("andn %2, %q1, %0" : "=r"(r) : "r"(n), "r"(std::uint64_t{63}));
    return r;
  } else {
    return ~n & 63;
  }
}

// Decodes while the input has bytes up to inFastEnd and the window has not
// reached windowEnd; the input holds 32 bytes past inFastEnd, the buffer the
// window slack past windowEnd. Each iteration starts on a full bit buffer,
// as the careful loop's do, so the two may follow each other anywhere.
// LiteralsBeforeLength is the block's TTables::literalsBeforeLength.
// Without CheckHistory every match lies inside the buffer's history; with it
// and no buffer, a match reaching before the history ends the loop as
// invalid.
template <unsigned LitBits, unsigned DistBits, unsigned LiteralsBeforeLength, bool CheckHistory, bool Bmi2>
__attribute__((always_inline)) inline TFastEnd FastLoop(TFastState& state, const TTables& tables,
                                                        const std::uint8_t* inFastEnd,
                                                        const std::uint8_t* windowEnd, std::uint8_t* buffer) {
  std::uint64_t bitBuf = state.bitBuf;
  // Only the low 6 bits of the count matter: whole entries are subtracted,
  // whose low 6 bits are their bit counts.
  unsigned bitCount = state.bitCount;
  const std::uint8_t* in = state.in;
  std::uint8_t* pos = state.pos;
  const std::uint8_t* historyStart = state.historyStart;
  const std::uintptr_t toOutput = state.toOutput;
  const std::uint32_t* const lit = tables.lit;
  const std::uint32_t* const dist = tables.dist;
  TFastEnd end = TFastEnd::Room;

  auto refill = [&]() __attribute__((always_inline)) {
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    bitBuf |= word << (bitCount & 63);
    in += NotLow6Bits<Bmi2>(bitCount) >> 3;
    bitCount |= 56;
  };
  auto bits = [](std::uint32_t e) __attribute__((always_inline)) { return e & 63; };
  // The bit buffer holds 64 valid bits after a refill, so a first-level
  // lookup may come before the refill that follows it; a code with its extra
  // bits is taken after one.
  std::uint64_t saved;
  auto take = [&](std::uint32_t e) __attribute__((always_inline)) {
    saved = bitBuf;
    bitBuf >>= bits(e);
    bitCount -= e;
  };
  // Length and distance entries carry no flags, so the entry shifted by 8
  // has the code's bit count in its low 6 bits, all a shift reads.
  auto extra = [&](std::uint32_t e) __attribute__((always_inline)) {
    return Value(e) + static_cast<std::uint32_t>(EntryLowBits<Bmi2>(saved, e) >> ((e >> 8) & 63));
  };
  auto subtable = [&](const std::uint32_t* table, std::uint32_t e) __attribute__((always_inline)) {
    return table[Value(e) + (bitBuf & Mask(SubtableBits(e)))];
  };

  refill();
  std::uint32_t e = lit[bitBuf & Mask(LitBits)];
  do {
    std::uint32_t length = 0, d = 0;
    // Up to three literals, or a length after up to two: the careful loop's
    // symbols between two refills.
#define TARVEL_POSITION(next, nonLiteral)                                \
  take(e);                                                             \
  if (!(e & kLiteral)) goto nonLiteral;                                \
  {                                                                    \
    const auto byte = static_cast<std::uint8_t>(Value(e));             \
    e = lit[bitBuf & Mask(LitBits)];                                   \
    *pos++ = byte;                                                     \
  }                                                                    \
  goto next;
    // A sub-table entry is taken like a first-level one; a literal in it
    // counts in its place like any other.
#define TARVEL_NON_LITERAL(next, length)                                 \
  if (e & kExceptional) [[unlikely]] {                                 \
    if (!(e & kSubtable)) goto exceptional;                            \
    e = subtable(lit, e);                                              \
    take(e);                                                           \
    if (e & kLiteral) {                                                \
      const auto byte = static_cast<std::uint8_t>(Value(e));           \
      e = lit[bitBuf & Mask(LitBits)];                                 \
      *pos++ = byte;                                                   \
      goto next;                                                       \
    }                                                                  \
    if (e & kExceptional) goto exceptional;                            \
  }                                                                    \
  goto length;

    TARVEL_POSITION(second, nonLiteral1)
  second:
    if constexpr (LiteralsBeforeLength >= 1) {
      // After one literal a match comes about as often as another literal,
      // so this symbol is taken without a branch on which it is: a literal
      // is copied like a short match (from the table, its byte put first),
      // and the distance code read after it is not taken.
      take(e);
      if (e & kExceptional) [[unlikely]]
        goto nonLiteral2;
      const bool isLiteral = static_cast<std::int32_t>(e) < 0;
      const auto literal = static_cast<std::uint8_t>(Value(e));
      const std::uint32_t symbolLength = isLiteral ? 1 : extra(e);
      d = dist[bitBuf & Mask(DistBits)];
      if (!isLiteral && (d & kExceptional)) [[unlikely]] {
        length = symbolLength;
        goto distance;
      }
      take(isLiteral ? 0 : d);
      const std::uint32_t distance = extra(d);
      e = lit[bitBuf & Mask(LitBits)];
      refill();
      const std::uint8_t* from = isLiteral ? reinterpret_cast<const std::uint8_t*>(lit) : pos - distance;
      if (!isLiteral && (distance < 16 || symbolLength > 16 || (CheckHistory && from < historyStart)))
          [[unlikely]] {
        if (CheckHistory && from < historyStart) {
          if (!buffer) {
            end = TFastEnd::Invalid;
            break;
          }
          std::memset(buffer, 0, kWindowSize);
          historyStart = buffer;
        }
        CopyMatch(pos, from, distance, symbolLength);
      } else {
        const std::uint8_t first = isLiteral ? literal : from[0];
        std::memcpy(pos, from, 16);
        pos[0] = first;
      }
      pos += symbolLength;
      continue;
    } else {
      TARVEL_POSITION(third, nonLiteral2)
    }
  third:
    TARVEL_POSITION(groupEnd, nonLiteral3)
  nonLiteral1:
    TARVEL_NON_LITERAL(second, firstLength)
  nonLiteral2:
    TARVEL_NON_LITERAL(third, secondLength)
  nonLiteral3:
    TARVEL_NON_LITERAL(groupEnd, thirdLength)
#undef TARVEL_POSITION
#undef TARVEL_NON_LITERAL
  groupEnd:
    refill();
    continue;

  exceptional:
    end = e & kEndOfBlock ? TFastEnd::EndOfBlock : TFastEnd::Invalid;
    break;

    // A length right after a refill leaves the distance code and the next
    // lookup enough of the 64 bits a refill loads; after literals the
    // distance needs a refill first unless the block's codes are short
    // enough (LiteralsBeforeLength).
  firstLength:
    length = extra(e);
    d = dist[bitBuf & Mask(DistBits)];
    goto distance;
  secondLength:
    length = extra(e);
    d = dist[bitBuf & Mask(DistBits)];
    if constexpr (LiteralsBeforeLength < 1) refill();
    goto distance;
  thirdLength:
    length = extra(e);
    d = dist[bitBuf & Mask(DistBits)];
    if constexpr (LiteralsBeforeLength < 2) refill();
  distance:
    {
      if (d & kExceptional) [[unlikely]] {
        if (d & kSubtable) {
          take(d);
          d = subtable(dist, d);
        }
        if (d & kExceptional) {
          end = TFastEnd::Invalid;
          break;
        }
      }
      take(d);
      const std::uint32_t distance = extra(d);
      e = lit[bitBuf & Mask(LitBits)];
      refill();
      const std::uint8_t* from = pos - distance;
      if (CheckHistory && from < historyStart) [[unlikely]] {
        if (!buffer) {
          end = TFastEnd::Invalid;
          break;
        }
        std::memset(buffer, 0, kWindowSize);
        historyStart = buffer;
      }
      CopyMatch(pos, from, distance, length);
      pos += length;
    }
    // Brings the output the flush writes to into the cache while decoding
    // goes on.
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(pos) + toOutput));
  } while (pos < windowEnd && in < inFastEnd);

  state = {bitBuf, bitCount & 63, in, pos, historyStart, toOutput};
  return end;
}

using TFastLoop = TFastEnd (*)(TFastState&, const TTables&, const std::uint8_t*,
                               const std::uint8_t*, std::uint8_t*);

// The loop built twice: for any processor, and for those with BMI and BMI2,
// whose shifts take their count from any register in one step.
template <unsigned LitBits, unsigned DistBits, unsigned LiteralsBeforeLength, bool CheckHistory>
TFastEnd FastLoopPlain(TFastState& state, const TTables& tables, const std::uint8_t* inFastEnd, const std::uint8_t* windowEnd, std::uint8_t* buffer) {
  return FastLoop<LitBits, DistBits, LiteralsBeforeLength, CheckHistory, false>(state, tables, inFastEnd, windowEnd,
                                                                                buffer);
}
template <unsigned LitBits, unsigned DistBits, unsigned LiteralsBeforeLength, bool CheckHistory>
__attribute__((target("bmi,bmi2"))) TFastEnd FastLoopBmi2(TFastState& state, const TTables& tables,
                                                      const std::uint8_t* inFastEnd,
                                                      const std::uint8_t* windowEnd, std::uint8_t* buffer) {
  return FastLoop<LitBits, DistBits, LiteralsBeforeLength, CheckHistory, true>(state, tables, inFastEnd, windowEnd,
                                                                               buffer);
}

bool HasBmi2() {
  const TCpuFeatures f = ReadCpuFeatures();
  return f.BMI1 && f.BMI2;
}

// The fast loops for this processor, by literalsBeforeLength (0-2) and
// with or without the history check.
template <unsigned LitBits, unsigned DistBits, bool Bmi2>
constexpr std::array<TFastLoop, 6> FastLoops() {
  if constexpr (Bmi2) {
    return {FastLoopBmi2<LitBits, DistBits, 0, false>, FastLoopBmi2<LitBits, DistBits, 0, true>,
            FastLoopBmi2<LitBits, DistBits, 1, false>, FastLoopBmi2<LitBits, DistBits, 1, true>,
            FastLoopBmi2<LitBits, DistBits, 2, false>, FastLoopBmi2<LitBits, DistBits, 2, true>};
  } else {
    return {FastLoopPlain<LitBits, DistBits, 0, false>, FastLoopPlain<LitBits, DistBits, 0, true>,
            FastLoopPlain<LitBits, DistBits, 1, false>, FastLoopPlain<LitBits, DistBits, 1, true>,
            FastLoopPlain<LitBits, DistBits, 2, false>, FastLoopPlain<LitBits, DistBits, 2, true>};
  }
}
template <unsigned LitBits, unsigned DistBits>
const std::array<TFastLoop, 6>& ChosenFastLoops() {
  static const std::array<TFastLoop, 6> loops =
      HasBmi2() ? FastLoops<LitBits, DistBits, true>() : FastLoops<LitBits, DistBits, false>();
  return loops;
}

} // namespace

// The state of one Inflate call.
class TInflateJob {
public:
  explicit TInflateJob(TInflater& job)
      : job_(job), in_(job.inPos_), inEnd_(job.inPos_ + job.inLeft_), out_(job.outPos_),
        outEnd_(job.outPos_ + job.outLeft_) {}
  ~TInflateJob() {
    job_.inPos_ = in_;
    job_.inLeft_ = static_cast<std::size_t>(inEnd_ - in_);
  }
  TInflateJob(const TInflateJob&) = delete;
  TInflateJob& operator=(const TInflateJob&) = delete;

  TInflateResult Run();

  // Decodes straight into the output, which holds `fill` throughout.
  // Anything but success then takes the output back to the fill: decoding
  // again through the window gives what the window gives on damaged input,
  // and where the output is too small.
  void StartInPlace(std::uint8_t fill);
  void RestoreFill() { std::memset(out_, fill_, static_cast<std::size_t>(outEnd_ - out_)); }

private:
  // Fills the bit buffer to at least 56 bits; false once the input has run
  // out too long ago.
  bool Refill() {
    if (inEnd_ - in_ >= 8) {
      RefillFrom8Bytes(bitBuf_, bitCount_, in_);
      return true;
    }
    return RefillNearEnd();
  }
  bool RefillNearEnd();
  std::uint32_t TakeBits(unsigned n) {
    const auto v = static_cast<std::uint32_t>(bitBuf_ & Mask(n));
    bitBuf_ >>= n;
    bitCount_ -= n;
    return v;
  }

  TInflateResult StoredBlock();
  TInflateResult DynamicBlock();
  template <unsigned LitBits, unsigned DistBits>
  TInflateResult HuffmanBlock(const TTables& tables);

  std::uint8_t* WindowEnd() { return winStart_ + kWindowSize; }
  void PutByte(std::uint8_t b) {
    *pos_++ = b;
    if (!inPlace_ && pos_ == WindowEnd()) FlushFullWindow();
  }
  void FlushFullWindow();
  void Flush(const std::uint8_t* from, std::size_t n);

  TInflater& job_;
  const std::uint8_t* in_;
  const std::uint8_t* const inEnd_;
  std::size_t bytesPastEnd_ = 0;
  // Bits above bitCount_ are zero or copies of the input bytes that follow.
  std::uint64_t bitBuf_ = 0;
  unsigned bitCount_ = 0;

  TTables tables_;

  // 32 KiB of history, then the windows, then room for a match that runs
  // past the last one's end. winStart_ is the window being filled, pos_ its
  // next byte.
  std::uint8_t buffer_[(1 + kWindowsPerBuffer) * kWindowSize + kWindowSlack];
  std::uint8_t* winStart_ = buffer_ + kWindowSize;
  std::uint8_t* pos_ = winStart_;
  // Up to the first flush the history holds nothing but what a match reaching
  // before the first byte reads: zeros, written when one first does.
  const std::uint8_t* historyStart_ = winStart_;

  // In place the window is the whole output: winStart_, pos_ and
  // historyStart_ point into it.
  std::uint8_t* const out_;
  std::uint8_t* const outEnd_;
  std::uint8_t fill_ = 0;
  bool inPlace_ = false;
};

void TInflateJob::StartInPlace(std::uint8_t fill) {
  fill_ = fill;
  inPlace_ = true;
  winStart_ = pos_ = out_;
  historyStart_ = out_;
}

bool TInflateJob::RefillNearEnd() {
  while (bitCount_ < 56) {
    std::uint64_t b = 0;
    if (in_ < inEnd_) {
      b = *in_++;
    } else if (++bytesPastEnd_ > kMaxBytesPastEnd) {
      return false;
    }
    bitBuf_ |= b << bitCount_;
    bitCount_ += 8;
  }
  return true;
}

void TInflateJob::Flush(const std::uint8_t* from, std::size_t n) {
  if (n == 0 || n > job_.outLeft_) return;
  std::memcpy(job_.outPos_, from, n);
  job_.outPos_ += n;
  job_.outLeft_ -= n;
}

void TInflateJob::FlushFullWindow() {
  Flush(winStart_, kWindowSize);
  historyStart_ = buffer_;
  // The window becomes history; what a match wrote past its end starts the
  // next window.
  winStart_ += kWindowSize;
  if (winStart_ + kWindowSize > buffer_ + (1 + kWindowsPerBuffer) * kWindowSize) {
    const std::uint8_t* const history = winStart_ - kWindowSize;
    const std::size_t keep = static_cast<std::size_t>(pos_ - history);
    std::memmove(buffer_, history, keep);
    winStart_ = buffer_ + kWindowSize;
    pos_ = buffer_ + keep;
  }
}

TInflateResult TInflateJob::Run() {
  const TTables& fixed = FixedTables();
  bool last = false;
  while (!last) {
    if (!Refill()) return TInflateResult::InvalidData;
    last = TakeBits(1) != 0;
    TInflateResult result = TInflateResult::BadLengths;
    switch (TakeBits(2)) {
      case 0: result = StoredBlock(); break;
      case 1: result = HuffmanBlock<kFixedLitBits, kFixedDistBits>(fixed); break;
      case 2: result = DynamicBlock(); break;
      default: break;
    }
    if (result != TInflateResult::Success) return result;
  }
  const std::size_t n = static_cast<std::size_t>(pos_ - winStart_);
  if (!inPlace_) {
    Flush(winStart_, n);
  } else {
    // Match copies may have written up to 31 bytes past the last one.
    std::memset(pos_, fill_, std::min<std::size_t>(31, static_cast<std::size_t>(outEnd_ - pos_)));
    job_.outPos_ += n;
    job_.outLeft_ -= n;
  }
  return TInflateResult::Success;
}

TInflateResult TInflateJob::StoredBlock() {
  TakeBits(bitCount_ & 7);
  if (!Refill()) return TInflateResult::InvalidData;
  const std::uint32_t len = TakeBits(16);
  const std::uint32_t nlen = TakeBits(16);
  if (len != (~nlen & 0xFFFF)) return TInflateResult::InvalidData;
  if (inPlace_ && len > static_cast<std::size_t>(outEnd_ - pos_))
    return TInflateResult::InvalidData;

  std::size_t left = len;
  for (; left > 0 && bitCount_ >= 8; --left) PutByte(static_cast<std::uint8_t>(TakeBits(8)));
  if (left == 0) return TInflateResult::Success;
  bitBuf_ = 0;  // empty: whatever lies above the count is read again from in_
  while (left > 0) {
    const std::size_t n =
        inPlace_ ? left : std::min<std::size_t>(left, static_cast<std::size_t>(WindowEnd() - pos_));
    const std::size_t real = std::min<std::size_t>(n, static_cast<std::size_t>(inEnd_ - in_));
    if (real > 0) std::memcpy(pos_, in_, real);
    std::memset(pos_ + real, 0, n - real);
    in_ += real;
    pos_ += n;
    left -= n;
    if (!inPlace_ && pos_ == WindowEnd()) FlushFullWindow();
  }
  return TInflateResult::Success;
}

TInflateResult TInflateJob::DynamicBlock() {
  if (!Refill()) return TInflateResult::InvalidData;
  const unsigned litCount = TakeBits(5) + 257;
  const unsigned distCount = TakeBits(5) + 1;
  const unsigned codeLengthCount = TakeBits(4) + 4;
  if (litCount > 286 || distCount > 30) return TInflateResult::InvalidData;

  std::uint8_t lengths[286 + 30] = {};
  for (unsigned i = 0; i < codeLengthCount; ++i) {
    if (bitCount_ < 3 && !Refill()) return TInflateResult::InvalidData;
    lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(TakeBits(3));
  }
  std::uint32_t codeLengthTable[1u << kCodeLengthBits];
  TInflateResult result = BuildTable(lengths, 19, kSymbolEntries.codeLength.data(), TIncompleteCode::Reject,
                                     kCodeLengthBits, codeLengthTable, std::size(codeLengthTable));
  if (result != TInflateResult::Success) return result;

  const unsigned total = litCount + distCount;
  std::uint8_t previous = 0;
  for (unsigned i = 0; i < total;) {
    if (!Refill()) return TInflateResult::InvalidData;
    const std::uint32_t e = codeLengthTable[bitBuf_ & Mask(kCodeLengthBits)];
    if (e & kExceptional) return TInflateResult::InvalidData;
    TakeBits(TotalBits(e));
    const unsigned symbol = Value(e);
    if (symbol < 16) {
      lengths[i++] = previous = static_cast<std::uint8_t>(symbol);
      continue;
    }
    unsigned repeat;
    std::uint8_t value = 0;
    if (symbol == 16) {
      repeat = 3 + TakeBits(2);
      value = previous;
    } else if (symbol == 17) {
      repeat = 3 + TakeBits(3);
    } else {
      repeat = 11 + TakeBits(7);
    }
    if (i + repeat > total) return TInflateResult::InvalidData;
    std::fill(lengths + i, lengths + i + repeat, value);
    i += repeat;
    previous = value;
  }

  result = BuildTable(lengths, litCount, kSymbolEntries.litLen.data(), TIncompleteCode::AcceptLoneOneBitCode,
                      kDynamicLitBits, tables_.lit, kLitTableSize);
  if (result != TInflateResult::Success) return result;
  result = BuildTable(lengths + litCount, distCount, kSymbolEntries.dist.data(),
                      TIncompleteCode::AcceptLoneOneBitCode, kDynamicDistBits, tables_.dist, kDistTableSize);
  if (result != TInflateResult::Success) return result;
  tables_.literalsBeforeLength =
      LiteralsBeforeLength(lengths, litCount, lengths + litCount, distCount, kDynamicLitBits);
  return HuffmanBlock<kDynamicLitBits, kDynamicDistBits>(tables_);
}

template <unsigned LitBits, unsigned DistBits>
TInflateResult TInflateJob::HuffmanBlock(const TTables& tables) {
  const std::uint32_t* const lit = tables.lit;
  const std::uint32_t* const dist = tables.dist;
  const std::array<TFastLoop, 6>& chosenLoops = ChosenFastLoops<LitBits, DistBits>();
  const TFastLoop* const fastLoops = chosenLoops.data() + 2 * tables.literalsBeforeLength;
  const std::uint8_t* const inEnd = inEnd_;

  // The hot state lives in locals, written back around member calls.
  std::uint64_t bitBuf = bitBuf_;
  unsigned bitCount = bitCount_;
  const std::uint8_t* in = in_;
  std::uint8_t* pos = pos_;
  // Where the fast loop stops: the window's end, or in place the last point
  // from which one iteration's writes stay inside the output.
  std::uint8_t* windowEnd = !inPlace_                                                  ? WindowEnd()
                            : outEnd_ - out_ > static_cast<std::ptrdiff_t>(kWindowSlack) ? outEnd_ - kWindowSlack
                                                                                       : out_;
  const std::uint8_t* historyStart = historyStart_;
  auto store = [&] {
    bitBuf_ = bitBuf;
    bitCount_ = bitCount;
    in_ = in;
    pos_ = pos;
    historyStart_ = historyStart;
  };
  auto load = [&] {
    bitBuf = bitBuf_;
    bitCount = bitCount_;
    in = in_;
    pos = pos_;
    historyStart = historyStart_;
  };
  auto refill = [&]() __attribute__((always_inline)) {
    if (inEnd - in >= 8) {
      RefillFrom8Bytes(bitBuf, bitCount, in);
      return true;
    }
    store();
    const bool ok = Refill();
    load();
    return ok;
  };
  auto take = [&](unsigned n) __attribute__((always_inline)) {
    const std::uint64_t v = bitBuf & Mask(n);
    bitBuf >>= n;
    bitCount -= n;
    return v;
  };
  // Looks up the next code, through its sub-table for a long one (whose
  // first-level bits it takes).
  auto lookup = [&](const std::uint32_t* table, unsigned rootBits) __attribute__((always_inline)) {
    std::uint32_t e = table[bitBuf & Mask(rootBits)];
    if (e & kSubtable) [[unlikely]] {
      take(rootBits);
      e = table[Value(e) + (bitBuf & Mask(SubtableBits(e)))];
    }
    return e;
  };
  // Takes an entry's bits; gives its value plus extra bits.
  auto consume = [&](std::uint32_t e) __attribute__((always_inline)) {
    const std::uint64_t bits = take(TotalBits(e));
    return Value(e) + static_cast<std::uint32_t>(bits >> CodeBits(e));
  };
  auto decode = [&](const std::uint32_t* table, unsigned rootBits) __attribute__((always_inline)) {
    const std::uint32_t e = lookup(table, rootBits);
    return std::pair{e, consume(e)};
  };
  // Overlapping copies repeat the pattern; the history before the first byte
  // of the stream reads as zero. In place, false for a match that would pass
  // the output's end or reach before its start.
  auto copyMatch = [&](std::uint32_t distance, std::uint32_t length) __attribute__((always_inline)) {
    const std::uint8_t* from = pos - distance;
    if (from < historyStart) [[unlikely]] {
      if (inPlace_) return false;
      std::memset(buffer_, 0, kWindowSize);
      historyStart = buffer_;
    }
    if (inPlace_ && length + 31 > static_cast<std::size_t>(outEnd_ - pos)) [[unlikely]] {
      if (length > static_cast<std::size_t>(outEnd_ - pos)) return false;
      for (std::uint32_t i = 0; i < length; ++i) pos[i] = from[i];
    } else {
      CopyMatch(pos, from, distance, length);
    }
    pos += length;
    return true;
  };
  // In place, a literal that would pass the output's end.
  auto outputFull = [&]() __attribute__((always_inline)) { return inPlace_ && pos == outEnd_; };

  TInflateResult result = TInflateResult::Success;
  for (;;) {
    if (!inPlace_ && pos >= windowEnd) {
      store();
      FlushFullWindow();
      load();
      windowEnd = WindowEnd();
    }
    // While input and window have room, no iteration needs a check: it reads
    // no more than kFastInputMargin bytes and writes below the slack.
    // Iterations take the same symbols between refills as the careful loop
    // below, so the two may follow each other anywhere.
    if (static_cast<std::size_t>(inEnd - in) >= kFastInputMargin && pos < windowEnd) {
      const std::uintptr_t toOutput =
          !inPlace_ && job_.outLeft_ >= kWindowSize
              ? reinterpret_cast<std::uintptr_t>(job_.outPos_) - reinterpret_cast<std::uintptr_t>(winStart_)
              : 0;
      TFastState f{bitBuf, bitCount, in, pos, historyStart, toOutput};
      // Once the history is all in the buffer, no match reaches before it.
      const TFastEnd end = fastLoops[historyStart != buffer_](f, tables, inEnd - kFastInputMargin, windowEnd,
                                                              inPlace_ ? nullptr : buffer_);
      bitBuf = f.bitBuf;
      bitCount = f.bitCount;
      in = f.in;
      pos = f.pos;
      historyStart = f.historyStart;
      if (end == TFastEnd::Room) continue;
      if (end == TFastEnd::Invalid) result = TInflateResult::InvalidData;
      break;
    }

    if (!refill()) {
      result = TInflateResult::InvalidData;
      break;
    }
    // 56 bits hold three codes of up to 15 bits and the 5 extra bits of a
    // length, so up to three literals are taken per refill.
    auto [e, length] = decode(lit, LitBits);
    if (e & kLiteral) {
      if (outputFull()) {
        result = TInflateResult::InvalidData;
        break;
      }
      *pos++ = static_cast<std::uint8_t>(length);
      std::tie(e, length) = decode(lit, LitBits);
      if (e & kLiteral) {
        if (outputFull()) {
          result = TInflateResult::InvalidData;
          break;
        }
        *pos++ = static_cast<std::uint8_t>(length);
        std::tie(e, length) = decode(lit, LitBits);
        if (e & kLiteral) {
          if (outputFull()) {
            result = TInflateResult::InvalidData;
            break;
          }
          *pos++ = static_cast<std::uint8_t>(length);
          continue;
        }
      }
    }
    if (e & kExceptional) {
      if (!(e & kEndOfBlock)) result = TInflateResult::InvalidData;
      break;
    }

    // A distance code with its extra bits takes up to 28 bits.
    if (bitCount < 28 && !refill()) {
      result = TInflateResult::InvalidData;
      break;
    }
    const auto [d, distance] = decode(dist, DistBits);
    if (d & kExceptional) {
      result = TInflateResult::InvalidData;
      break;
    }
    if (!copyMatch(distance, length)) {
      result = TInflateResult::InvalidData;
      break;
    }
  }
  store();
  // A literal may have filled the window just before the block ended or
  // failed: it is flushed all the same, what came after it is not.
  if (!inPlace_ && pos_ >= WindowEnd()) FlushFullWindow();
  return result;
}

TInflateResult TInflater::Inflate(const void* input, void* output, std::size_t inputLength,
                                  std::size_t outputCapacity) {
  return Decode(input, output, inputLength, outputCapacity, std::nullopt);
}

TInflateResult TInflater::InflateOverFill(const void* input, void* output, std::size_t inputLength,
                                          std::size_t outputCapacity, std::uint8_t fill) {
  return Decode(input, output, inputLength, outputCapacity, fill);
}

TInflateResult TInflater::Decode(const void* input, void* output, std::size_t inputLength,
                                 std::size_t outputCapacity, std::optional<std::uint8_t> fill) {
  inPos_ = static_cast<const std::uint8_t*>(input);
  outPos_ = static_cast<std::uint8_t*>(output);
  inLeft_ = input ? inputLength : 0;
  outLeft_ = output ? outputCapacity : 0;
  std::unique_ptr<TInflateJob> job(new (std::nothrow) TInflateJob(*this));
  if (!job) return TInflateResult::OutOfMemory;
  if (fill && outLeft_ > 0) {
    job->StartInPlace(*fill);
    if (job->Run() == TInflateResult::Success) return TInflateResult::Success;
    job->RestoreFill();
    job.reset();
    inPos_ = static_cast<const std::uint8_t*>(input);
    inLeft_ = input ? inputLength : 0;
    job.reset(new (std::nothrow) TInflateJob(*this));
    if (!job) return TInflateResult::OutOfMemory;
  }
  return job->Run();
}
