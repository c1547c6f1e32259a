/*
 * Checks TInflater with Deflate streams built bit by bit and with streams packed by zlib. The bit
 * writer and the header and symbol helpers on top of it produce rare code sets and exact kinds of
 * damage that a compressor would not write. Decode runs a new inflater over a buffer filled with
 * one known byte and returns the whole buffer, so a test sees what was written and what was left
 * alone. The last tests compare both ways of decoding and run several decoders at once.
 */
#include "Inflate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

namespace {

constexpr char kFill = '?';

// Writes a Deflate bit stream: values least significant bit first, Huffman
// codes most significant bit first.
class TBitWriter {
public:
  // Bits(6, 3) writes 0, 1, 1, while Code(6, 3) writes 1, 1, 0.
  TBitWriter& Bits(std::uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) Bit((value >> i) & 1);
    return *this;
  }
  TBitWriter& Code(std::uint32_t code, unsigned length) {
    for (unsigned i = length; i-- > 0;) Bit((code >> i) & 1);
    return *this;
  }
  // Fills the current byte up with zero bits; on a byte boundary it adds nothing.
  TBitWriter& Align() {
    while (used_ != 0) Bit(0);
    return *this;
  }
  // The data may have at most 65535 bytes, as its length goes into a 16-bit field.
  TBitWriter& Stored(bool last, const std::string& data) {
    Bits(last, 1).Bits(0, 2).Align();
    const auto len = static_cast<std::uint32_t>(data.size());
    // The length is followed by its complement: 5 is written as 0x0005 and 0xFFFA.
    Bits(len, 16).Bits(~len & 0xFFFF, 16);
    // The bytes can be appended directly, because Align and the 32 bits after it leave the writer
    // on a byte boundary.
    bytes_ += data;
    return *this;
  }
  std::string Bytes() const { return bytes_; }

private:
  void Bit(unsigned b) {
    // used_ is the number of bits taken in the last byte. At 0 that byte is complete and the next
    // bit opens a new one.
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<char>(bytes_.back() | b << used_);
    used_ = (used_ + 1) & 7;
  }
  std::string bytes_;
  unsigned used_ = 0;
};

// Canonical codes of a set of code lengths (RFC 1951, 3.2.2).
std::vector<std::uint32_t> CanonicalCodes(const std::vector<unsigned>& lengths) {
  unsigned count[16] = {};
  for (unsigned l : lengths) ++count[l];
  // Symbols of length 0 have no code and must not take up code space. They keep the value 0 in the
  // result.
  count[0] = 0;
  std::uint32_t next[16] = {};
  std::uint32_t code = 0;
  // Finds the first code of each length from the number of shorter ones: lengths 1, 2, 2 give
  // next[1] = 0 and next[2] = (0 + 1) << 1 = 2, so the codes are 0, 10 and 11. The loop after it
  // numbers equal lengths in symbol order.
  for (int bits = 1; bits < 16; ++bits) next[bits] = code = (code + count[bits - 1]) << 1;
  std::vector<std::uint32_t> codes(lengths.size());
  for (std::size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i] != 0) codes[i] = next[lengths[i]]++;
  return codes;
}

// One code-length symbol of a dynamic header with its extra bits.
struct TLengthSymbol {
  unsigned symbol;
  unsigned extra = 0;
};

// A dynamic block header: the code-length code, then the code lengths.
class TDynamicHeader {
public:
  // codeLengthLengths needs 19 entries, as Write reads one for each code-length symbol.
  TDynamicHeader(unsigned litCount, unsigned distCount, std::vector<unsigned> codeLengthLengths)
      : litCount_(litCount), distCount_(distCount), clLengths_(std::move(codeLengthLengths)) {}

  void Write(TBitWriter& w, bool last, const std::vector<TLengthSymbol>& symbols) const {
    static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    // The counts are stored less their minimum of 257, 1 and 4, so the final 15 announces all 19
    // code-length lengths. Five bits leave room for counts that Deflate forbids, such as 287 or
    // 31, which the damage test needs.
    w.Bits(last, 1).Bits(2, 2).Bits(litCount_ - 257, 5).Bits(distCount_ - 1, 5).Bits(15, 4);
    for (unsigned s : order) w.Bits(clLengths_[s], 3);
    const auto codes = CanonicalCodes(clLengths_);
    // The symbols are written as given. Nothing checks that they add up to the announced number of
    // lengths, so a test can write a header that overruns it.
    for (const auto& s : symbols) {
      w.Code(codes[s.symbol], clLengths_[s.symbol]);
      if (s.symbol == 16) w.Bits(s.extra, 2);
      if (s.symbol == 17) w.Bits(s.extra, 3);
      if (s.symbol == 18) w.Bits(s.extra, 7);
    }
  }

private:
  unsigned litCount_, distCount_;
  std::vector<unsigned> clLengths_;
};

// Code-length code used by the crafted headers: 18 in two bits; 0, 1, 2, 3,
// 16 and 17 in three.
std::vector<unsigned> CodeLengthLengths() {
  std::vector<unsigned> l(19, 0);
  // One code of two bits and six of three use up the code space: 1/4 + 6/8 = 1. There is no code
  // for lengths above 3, so the headers built with this set are limited to lengths 0 to 3.
  l[18] = 2;
  l[0] = l[1] = l[2] = l[3] = l[16] = l[17] = 3;
  return l;
}

// Symbols that give each symbol of `lengths` its length, zero runs as 17/18.
std::vector<TLengthSymbol> LengthSymbols(const std::vector<unsigned>& lengths) {
  std::vector<TLengthSymbol> out;
  // The 97 zeros before 'a' become symbol 18 with extra 86. A run of 157 zeros is split into 138
  // and 19. Runs may cross from the literal lengths into the distance lengths, since Deflate
  // treats both as one sequence.
  for (std::size_t i = 0; i < lengths.size();) {
    std::size_t run = 0;
    while (i + run < lengths.size() && lengths[i + run] == 0 && run < 138) ++run;
    if (run >= 11) {
      out.push_back({18, static_cast<unsigned>(run - 11)});
    } else if (run >= 3) {
      out.push_back({17, static_cast<unsigned>(run - 3)});
    } else {
      out.push_back({lengths[i]});
      // A length that is not zero has run 0 here, and so the loop would never move on without
      // this.
      run = 1;
    }
    i += run;
  }
  return out;
}

struct TDecoded {
  TInflateResult result;
  std::string output;  // the whole buffer, fill included
};

TDecoded Decode(const std::string& stream, std::size_t capacity) {
  std::string out(capacity, kFill);
  TInflater inflater;
  const TInflateResult r = inflater.Inflate(stream.data(), out.data(), stream.size(), out.size());
  return {r, out};
}

// The same seed gives the same bytes, and they hardly compress.
std::string Pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::minstd_rand rng(seed);
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// A literal/length code over 'a', 'b', end of block and length 3 (symbol 257)
// plus a distance code over distances 1 and 2, with the given lengths.
struct TSmallCode {
  // The defaults fill both code spaces exactly, 4 * 1/4 and 2 * 1/2. Changing one length therefore
  // makes a code incomplete or over-subscribed.
  unsigned a = 2, b = 2, eob = 2, len3 = 2;
  std::vector<unsigned> dist = {1, 1};
};

// Each character of body stands for one symbol, and a '3' needs a distance after it: "ab32." is
// two literals, a match of length 3 at distance 2 and the end of the block. Without the "." the
// stream has no end of block.
std::string SmallDynamicStream(const TSmallCode& c, const std::string& body) {
  std::vector<unsigned> lit(258, 0);
  lit['a'] = c.a;
  lit['b'] = c.b;
  lit[256] = c.eob;
  lit[257] = c.len3;
  std::vector<unsigned> all = lit;
  all.insert(all.end(), c.dist.begin(), c.dist.end());
  TBitWriter w;
  TDynamicHeader(258, static_cast<unsigned>(c.dist.size()), CodeLengthLengths())
      .Write(w, true, LengthSymbols(all));
  const auto litCodes = CanonicalCodes(lit);
  const auto distCodes = CanonicalCodes(c.dist);
  for (char ch : body) {
    switch (ch) {
      case 'a': case 'b': w.Code(litCodes[ch], lit[ch]); break;
      case '3': w.Code(litCodes[257], lit[257]); break;             // length 3
      // With a distance length of 0 this writes no bits at all, which is how a match without a
      // distance code gets into a stream.
      case '1': case '2': w.Code(distCodes[ch - '1'], c.dist[ch - '1']); break;  // distance
      case '.': w.Code(litCodes[256], lit[256]); break;
    }
  }
  return w.Bytes();
}

// Fixed-code symbols (RFC 1951, 3.2.6).
void FixedLiteral(TBitWriter& w, unsigned byte) {
  // Bytes from 144 on take nine bits: 200 is written as 0x190 + 56 = 0x1C8.
  if (byte < 144) w.Code(0x30 + byte, 8);
  else w.Code(0x190 + byte - 144, 9);
}
// Symbols 256 to 279 take seven bits and 280 to 287 eight: 256 is code 0 and 285 is 0xC5. 286 can
// be written as well, though it stands for no length.
void FixedLength(TBitWriter& w, unsigned symbol) {
  if (symbol < 280) w.Code(symbol - 256, 7);
  else w.Code(0xC0 + symbol - 280, 8);
}

} // namespace

TEST(Inflate, EmptyStoredBlockWritesNothing) {
  const TDecoded d = Decode(TBitWriter().Stored(true, "").Bytes(), 8);
  EXPECT_EQ(d.result, TInflateResult::Success);
  EXPECT_EQ(d.output, std::string(8, kFill));
}

TEST(Inflate, FixedBlockMatchOf258AtDistanceOneRepeatsTheByte) {
  TBitWriter w;
  w.Bits(1, 1).Bits(1, 2);
  FixedLiteral(w, 'z');
  FixedLength(w, 285);  // length 258
  w.Code(0, 5);         // distance 1
  FixedLiteral(w, 200);
  FixedLength(w, 256);
  const TDecoded d = Decode(w.Bytes(), 300);
  EXPECT_EQ(d.result, TInflateResult::Success);
  // The literal and its 258 copies make 259 bytes, 0xC8 is the literal 200, and 300 - 260 = 40
  // bytes stay untouched.
  EXPECT_EQ(d.output, std::string(259, 'z') + '\xC8' + std::string(40, kFill));
}

TEST(Inflate, RepeatBeforeAnyLengthRepeatsZero) {
  // Literal 'a' and end of block in one bit each; the lengths start with
  // code 16, whose three lengths must be zero.
  std::vector<TLengthSymbol> symbols = {{16, 0}, {18, 83}, {1}, {18, 127}, {18, 1}, {17, 5}, {1}, {0}};
  TBitWriter w;
  // The symbols give 3 + 94 zeros, 'a', 138 + 12 + 8 zeros, the end of block and one zero distance
  // length: 257 + 1 lengths in all.
  TDynamicHeader(257, 1, CodeLengthLengths()).Write(w, true, symbols);
  // Of the two one-bit codes, 'a' has the lower symbol number and gets 0; the end of block gets 1.
  w.Code(0, 1).Code(0, 1).Code(0, 1).Code(1, 1);
  const TDecoded d = Decode(w.Bytes(), 4);
  EXPECT_EQ(d.result, TInflateResult::Success);
  EXPECT_EQ(d.output, "aaa?");
}

TEST(Inflate, DynamicBlockCopiesOverlappingMatches) {
  // "ab" grows to "ababa" by the match at distance 2, then by "aaa" at distance 1, then by a
  // literal. Both matches are longer than their distance, so they read bytes they have just
  // written.
  const TDecoded d = Decode(SmallDynamicStream({}, "ab32" "31" "a."), 12);
  EXPECT_EQ(d.result, TInflateResult::Success);
  EXPECT_EQ(d.output, "ababaaaaa???");
}

TEST(Inflate, CodesOfTheGreatestLengthsDecodeBetweenRefills) {
  // Literals of 15 bits, a length code of 14 bits with 5 extra bits and a
  // distance code of 15 bits with 13 extra: two literals and a match take
  // 77 bits, more than one refill holds.
  std::vector<unsigned> lit(286, 0);
  const unsigned chain[] = {'z', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 256, 257, 284};
  // Lengths 1 to 14 along the chain leave 1/16384 of the code space, which the two 15-bit codes of
  // 'a' and 'b' fill exactly. The place in the chain fixes the length: 'z' has 1 bit, the end of
  // block 12 and symbol 284 has 14.
  for (unsigned i = 0; i < std::size(chain); ++i) lit[chain[i]] = i + 1;
  lit['a'] = lit['b'] = 15;
  std::vector<unsigned> dist(30, 0);
  for (unsigned i = 0; i < 14; ++i) dist[i] = i + 1;
  dist[14] = dist[29] = 15;
  std::vector<unsigned> all = lit;
  all.insert(all.end(), dist.begin(), dist.end());
  // Lengths up to 15 occur here, so all code-length symbols need a code: 13 of four bits and 6 of
  // five, 13/16 + 6/32 = 1.
  std::vector<unsigned> codeLengthLengths(19, 5);
  std::fill(codeLengthLengths.begin(), codeLengthLengths.begin() + 13, 4);

  TBitWriter w;
  TDynamicHeader(286, 30, codeLengthLengths).Write(w, true, LengthSymbols(all));
  const auto litCodes = CanonicalCodes(lit);
  const auto distCodes = CanonicalCodes(dist);
  // The matches below reach back up to 24577 + 4999 = 29576 bytes. This run comes first so that
  // they stay within the output.
  std::string expected(30000, 'z');
  for (std::size_t i = 0; i < expected.size(); ++i) w.Code(litCodes['z'], 1);
  for (unsigned group = 0; group < 300; ++group) {
    const unsigned lengthExtra = group % 31, distanceExtra = (group * 37) % 5000;
    w.Code(litCodes['a'], 15).Code(litCodes['b'], 15);
    w.Code(litCodes[284], 14).Bits(lengthExtra, 5);
    w.Code(distCodes[29], 15).Bits(distanceExtra, 13);
    expected += "ab";
    // Repeats the match on the expected text: symbol 29 starts at distance 24577 and symbol 284 at
    // length 227, each plus its extra bits.
    const std::size_t from = expected.size() - (24577 + distanceExtra);
    for (unsigned k = 0; k < 227 + lengthExtra; ++k) expected += expected[from + k];
  }
  w.Code(litCodes[256], 12);

  // The spare byte shows whether anything is written behind the data.
  const TDecoded d = Decode(w.Bytes(), expected.size() + 1);
  EXPECT_EQ(d.result, TInflateResult::Success);
  EXPECT_EQ(d.output, expected + kFill);
}

TEST(Inflate, DamagedStreamsStopWithTheirResult) {
  struct TCase {
    const char* what;
    std::string stream;
    TInflateResult expected;
  };
  auto header = [](unsigned litCount, unsigned distCount, std::vector<unsigned> clLengths,
                   std::vector<TLengthSymbol> symbols) {
    TBitWriter w;
    TDynamicHeader(litCount, distCount, std::move(clLengths)).Write(w, true, symbols);
    return w.Bytes();
  };
  auto fixed = [](auto write) {
    TBitWriter w;
    w.Bits(1, 1).Bits(1, 2);
    write(w);
    return w.Bytes();
  };
  // 19 codes of one bit claim 19/2 of the code space; the single two-bit code of the next set uses
  // a quarter.
  std::vector<unsigned> overSubscribed(19, 1);
  std::vector<unsigned> incomplete(19, 0);
  incomplete[0] = 2;
  TSmallCode loneDistance;
  loneDistance.dist = {1};
  TSmallCode noDistance;
  noDistance.dist = {0, 0};
  // Three lengths of 2 and one of 3 fill 7/8 of the code space; with a length of 1 in its place
  // they would need 5/4.
  TSmallCode incompleteLit;
  incompleteLit.len3 = 3;
  TSmallCode overLit;
  overLit.len3 = 1;
  TSmallCode incompleteDist;
  incompleteDist.dist = {1, 2};
  TSmallCode overDist;
  overDist.dist = {1, 1, 1};
  // Over-subscribed codes and the reserved block type 3 are expected to give BadLengths, the other
  // kinds of damage InvalidData. In the repeat case 138 + 138 = 276 lengths overrun the 257 + 1
  // announced.
  const TCase cases[] = {
      {"block type 3", TBitWriter().Bits(7, 3).Bytes(), TInflateResult::BadLengths},
      {"LEN not the complement of NLEN",
       TBitWriter().Bits(1, 3).Align().Bits(5, 16).Bits(5, 16).Bytes(), TInflateResult::InvalidData},
      {"287 literal/length codes", header(287, 1, CodeLengthLengths(), {}), TInflateResult::InvalidData},
      {"31 distance codes", header(257, 31, CodeLengthLengths(), {}), TInflateResult::InvalidData},
      {"over-subscribed code-length code", header(257, 1, overSubscribed, {}), TInflateResult::BadLengths},
      {"incomplete code-length code", header(257, 1, incomplete, {}), TInflateResult::InvalidData},
      {"repeat past the announced lengths", header(257, 1, CodeLengthLengths(), {{18, 127}, {18, 127}}),
       TInflateResult::InvalidData},
      {"incomplete literal/length code", SmallDynamicStream(incompleteLit, "a."), TInflateResult::InvalidData},
      {"over-subscribed literal/length code", SmallDynamicStream(overLit, "a."), TInflateResult::BadLengths},
      {"incomplete distance code", SmallDynamicStream(incompleteDist, "a."), TInflateResult::InvalidData},
      {"over-subscribed distance code", SmallDynamicStream(overDist, "a."), TInflateResult::BadLengths},
      {"a match without distance codes", SmallDynamicStream(noDistance, "a31."), TInflateResult::InvalidData},
      {"fixed literal/length symbol 286",
       fixed([](TBitWriter& w) { FixedLength(w, 286); }), TInflateResult::InvalidData},
      {"fixed distance symbol 30",
       fixed([](TBitWriter& w) {
         FixedLiteral(w, 'x');
         FixedLength(w, 257);
         w.Code(30, 5);
       }),
       TInflateResult::InvalidData},
      // Allowed: one distance code of one bit; no distance code at all.
      {"a lone one-bit distance code", SmallDynamicStream(loneDistance, "ab31."), TInflateResult::Success},
      {"only literals", SmallDynamicStream(noDistance, "ab."), TInflateResult::Success},
  };
  for (const auto& c : cases) {
    const TDecoded d = Decode(c.stream, 16);
    EXPECT_EQ(d.result, c.expected) << c.what;
    // Some of these streams decode a literal before the damage. It must not reach the buffer,
    // since the window it went into was never completed.
    if (c.expected != TInflateResult::Success) {
      EXPECT_EQ(d.output, std::string(16, kFill)) << c.what;
    }
  }
}

TEST(Inflate, MatchReachingBeforeTheStartReadsZeros) {
  TBitWriter w;
  w.Bits(1, 1).Bits(1, 2);
  FixedLiteral(w, 'x');
  FixedLength(w, 257);       // length 3
  // 24577 + 8191 = 32768 is the greatest distance of Deflate. Only one byte has been written, so
  // the whole match lies before the start and is expected to give zeros, not an error.
  w.Code(29, 5).Bits(8191, 13);  // distance 32768
  FixedLength(w, 256);
  const TDecoded d = Decode(w.Bytes(), 4);
  EXPECT_EQ(d.result, TInflateResult::Success);
  EXPECT_EQ(d.output, std::string("x\0\0\0", 4));
}

// The same inside a long stream, where the match comes first, after one
// literal or after two, decoded through the window and over the fill.
TEST(Inflate, MatchReachingBeforeTheStartReadsZerosInALongStream) {
  for (const std::string prefix : {"", "x", "xw"}) {
    TBitWriter w;
    w.Bits(1, 1).Bits(1, 2);
    for (char c : prefix) FixedLiteral(w, static_cast<unsigned char>(c));
    FixedLength(w, 257);           // length 3
    w.Code(29, 5).Bits(8191, 13);  // distance 32768
    for (int i = 0; i < 400; ++i) FixedLiteral(w, 'y');
    FixedLength(w, 256);
    const std::string expected = prefix + std::string(3, '\0') + std::string(400, 'y') + std::string(20, kFill);
    // Both ways of decoding have to agree. Over the fill, the buffer already holds '?' bytes, so a
    // missing zero would show up as '?'.
    for (const bool overFill : {false, true}) {
      SCOPED_TRACE(testing::Message() << "prefix \"" << prefix << "\", over the fill " << overFill);
      std::string out(expected.size(), kFill);
      const std::string stream = w.Bytes();
      TInflater inflater;
      const TInflateResult r = overFill ? inflater.InflateOverFill(stream.data(), out.data(), stream.size(), out.size(), kFill)
                                        : inflater.Inflate(stream.data(), out.data(), stream.size(), out.size());
      EXPECT_EQ(r, TInflateResult::Success);
      EXPECT_EQ(out, expected);
      // Counts the spare bytes at the end of the buffer, which neither way may use.
      EXPECT_EQ(inflater.OutputLeft(), 20u);
    }
  }
}

TEST(Inflate, WholeWindowsReachTheOutputOnlyWhenTheyFit) {
  const std::string data = Pattern(70000, 1);
  // A stored block cannot hold 70000 bytes, so the data goes into two.
  const std::string stream = TBitWriter().Stored(false, data.substr(0, 40000)).Stored(true, data.substr(40000)).Bytes();

  // 32768 bytes fit, the second window does not and is dropped, the last
  // 4464 bytes land right behind the first window.
  TDecoded d = Decode(stream, 40000);
  // The result tells about the stream, not about the room: it is Success although 32768 bytes were
  // dropped.
  EXPECT_EQ(d.result, TInflateResult::Success);
  EXPECT_EQ(d.output.substr(0, 32768), data.substr(0, 32768));
  EXPECT_EQ(d.output.substr(32768, 4464), data.substr(65536));
  EXPECT_EQ(d.output.substr(37232), std::string(40000 - 37232, kFill));

  d = Decode(stream, 70010);
  EXPECT_EQ(d.output, data + std::string(10, kFill));

  // With a buffer of exactly the size of the data, no room is left and the position stands right
  // behind the last byte.
  TInflater inflater;
  std::string out(70000, kFill);
  inflater.Inflate(stream.data(), out.data(), stream.size(), out.size());
  EXPECT_EQ(inflater.OutputLeft(), 0u);
  EXPECT_EQ(inflater.OutputPosition(), reinterpret_cast<const std::uint8_t*>(out.data()) + out.size());
}

TEST(Inflate, AWindowFilledRightBeforeAnErrorStillReachesTheOutput) {
  const std::string data = Pattern(32767, 6);
  TBitWriter w;
  // The stored block leaves one byte free in the window of 32768, and a fixed block follows it.
  w.Stored(false, data).Bits(1, 1).Bits(1, 2);
  FixedLiteral(w, 'x');  // fills the window
  FixedLiteral(w, 'y');  // starts the next one, which is lost
  FixedLength(w, 286);
  const TDecoded d = Decode(w.Bytes(), 40000);
  EXPECT_EQ(d.result, TInflateResult::InvalidData);
  EXPECT_EQ(d.output, data + 'x' + std::string(40000 - 32768, kFill));
}

TEST(Inflate, StreamCutShortReadsZerosAndKeepsFlushedWindows) {
  const std::string data = Pattern(70000, 2);
  const std::string stream = TBitWriter().Stored(false, data.substr(0, 40000)).Stored(true, data.substr(40000)).Bytes();

  // Cut inside the final block: its missing bytes read as zeros.
  TDecoded d = Decode(stream.substr(0, 60000), 70000);
  EXPECT_EQ(d.result, TInflateResult::Success);
  // Each header takes 5 bytes: three bits padded to a byte, then two 16-bit lengths.
  const std::size_t kept = 60000 - 10;  // two stored block headers
  EXPECT_EQ(d.output.substr(0, kept), data.substr(0, kept));
  EXPECT_EQ(d.output.substr(kept), std::string(70000 - kept, '\0'));

  // Cut inside the first block: the zeros that follow it make a broken stored
  // block; the first window stays, the rest is lost.
  d = Decode(stream.substr(0, 35000), 70000);
  // Zero bits announce a stored block with LEN 0 and NLEN 0, where NLEN would have to be 0xFFFF.
  EXPECT_EQ(d.result, TInflateResult::InvalidData);
  EXPECT_EQ(d.output.substr(0, 32768), data.substr(0, 32768));
  EXPECT_EQ(d.output.substr(32768), std::string(70000 - 32768, kFill));
}

TEST(Inflate, InputThatDecodesForeverAfterItsEndIsStopped) {
  // The all-zero bit pattern is the literal 'a' and no end of block follows:
  // the zeros past the end would decode 'a' without end.
  TSmallCode c;
  // These lengths give 'a' the one-bit code 0 and still fill the code space: 1/2 + 1/4 + 1/8 + 1/8
  // = 1.
  c.a = 1;
  c.b = 3;
  c.eob = 3;
  c.len3 = 2;
  const std::string stream = SmallDynamicStream(c, "aaa");
  const TDecoded d = Decode(stream, 100);
  EXPECT_EQ(d.result, TInflateResult::InvalidData);
  EXPECT_EQ(d.output, std::string(100, kFill));
}

namespace {

std::string ZlibRawDeflate(const std::string& data, int level, int strategy, std::size_t flushEvery = 0) {
  z_stream z{};
  // Window bits of -15 ask zlib for raw Deflate without its header and checksum. EXPECT is needed
  // here, as ASSERT works only in functions that return void.
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  // deflateBound does not count the sync flushes, so room for their empty blocks is added. The
  // buffer must be large enough from the start, because the loop never extends it.
  std::string out(deflateBound(&z, data.size()) + 64 + data.size() / 100, '\0');
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  std::size_t pos = 0;
  // Runs at least once, so that empty data also gets its Z_FINISH call and becomes a valid stream.
  do {
    const std::size_t n = flushEvery ? std::min(flushEvery, data.size() - pos) : data.size() - pos;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + pos));
    z.avail_in = static_cast<uInt>(n);
    pos += n;
    const int flush = pos == data.size() ? Z_FINISH : Z_SYNC_FLUSH;
    EXPECT_EQ(deflate(&z, flush), flush == Z_FINISH ? Z_STREAM_END : Z_OK);
  } while (pos < data.size());
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Text(std::size_t n) {
  static const char* words[] = {"skin", "button", "window", "the", "a", "player", "volume", "seek",
                                "<image id=\"", "\"/>\n", "  ", "interface", "of", "and", "42", "\t"};
  std::minstd_rand rng(7);
  std::string s;
  while (s.size() < n) {
    // The 16 has to match the number of words in the table.
    s += words[rng() % 16];
    s += ' ';
  }
  s.resize(n);
  return s;
}

// The text spans more than four windows of 32768 bytes, the random bytes hardly compress, and the
// long runs lead to matches at distance 1.
std::vector<std::pair<std::string, std::string>> Corpus() {
  return {
      {"empty", ""},
      {"one byte", "x"},
      {"text", Text(150000)},
      {"random", Pattern(50000, 3)},
      {"runs", std::string(40000, 'a') + Pattern(100, 4) + std::string(40000, '\0') + Text(3000)},
  };
}

} // namespace

TEST(Inflate, DecodesZlibStreamsOfEveryLevelAndStrategy) {
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (const auto& [name, data] : Corpus()) {
    for (int level = 0; level <= 9; ++level) {
      for (int strategy : strategies) {
        const std::string stream = ZlibRawDeflate(data, level, strategy);
        // The buffer has exactly the size of the data, so the decoder must finish without any
        // spare room.
        const TDecoded d = Decode(stream, data.size());
        ASSERT_EQ(d.result, TInflateResult::Success) << name << " level " << level << " strategy " << strategy;
        ASSERT_EQ(d.output, data) << name << " level " << level << " strategy " << strategy;
      }
    }
    // Sync flushes put empty stored blocks between the compressed ones.
    const std::string stream = ZlibRawDeflate(data, 6, Z_DEFAULT_STRATEGY, 10007);
    const TDecoded d = Decode(stream, data.size());
    EXPECT_EQ(d.result, TInflateResult::Success) << name;
    EXPECT_EQ(d.output, data) << name;
  }
}

TEST(Inflate, DamagedZlibStreamsStayInsideTheirBuffers) {
  // Bit flips and cuts of real streams: any result, but the decoder ends and
  // (under the address sanitizer) touches nothing outside its buffers.
  const std::string data = Text(40000) + Pattern(3000, 5) + std::string(5000, 'q');
  std::vector<std::string> streams;
  for (int level : {1, 6, 9}) streams.push_back(ZlibRawDeflate(data, level, Z_DEFAULT_STRATEGY));
  streams.push_back(ZlibRawDeflate(data, 6, Z_FIXED));
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 rng(11);
  for (int round = 0; round < 400; ++round) {
    std::string s = streams[round % streams.size()];
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < flips; ++i) s[rng() % s.size()] ^= static_cast<char>(1 << (rng() % 8));
    if (round % 5 == 0) s.resize(rng() % s.size());
    // Half of the buffers are smaller than the data. Each is a heap block of exactly its size, so
    // the sanitizer notices even one byte too many.
    std::vector<char> out(rng() % 2 ? data.size() : rng() % data.size());
    TInflater inflater;
    const TInflateResult r = inflater.Inflate(s.data(), out.data(), s.size(), out.size());
    EXPECT_LE(static_cast<int>(r), 2);
  }
}

// Decoding straight into a buffer of one fill must leave the same bytes,
// result and position as decoding through the window: compared over intact,
// damaged and cut streams with buffers smaller than, as large as and larger
// than the data.
TEST(Inflate, DecodingOverTheFillLeavesWhatTheWindowLeaves) {
  const std::string data = Text(70000) + Pattern(3000, 8) + std::string(9000, 'z') + Text(20000);
  std::vector<std::string> streams;
  for (int level : {1, 6, 9}) streams.push_back(ZlibRawDeflate(data, level, Z_DEFAULT_STRATEGY));
  streams.push_back(ZlibRawDeflate(data, 6, Z_FIXED));
  streams.push_back(ZlibRawDeflate(data, 0, Z_DEFAULT_STRATEGY));
  std::mt19937 rng(13);
  int failed = 0;
  for (int round = 0; round < 600; ++round) {
    std::string s = streams[round % streams.size()];
    // Every third round keeps its bits, and below every fourth is cut, so damage and cuts occur
    // alone, together and not at all.
    if (round % 3 != 0) {
      const int flips = 1 + static_cast<int>(rng() % 3);
      for (int i = 0; i < flips; ++i) s[rng() % s.size()] ^= static_cast<char>(1 << (rng() % 8));
    }
    if (round % 4 == 1) s.resize(rng() % s.size());
    const std::size_t capacities[] = {data.size(), data.size() + 1 + rng() % 300, rng() % data.size(),
                                      32768 * (1 + rng() % 3)};
    // The stream changes every round and the capacity every five, so 20 rounds try all five
    // streams with all four kinds of capacity.
    const std::size_t capacity = capacities[round / 5 % 4];
    SCOPED_TRACE(testing::Message() << "round " << round << " capacity " << capacity);
    std::string overFill(capacity, kFill), windowed(capacity, kFill);
    TInflater a, b;
    const TInflateResult ra = a.InflateOverFill(s.data(), overFill.data(), s.size(), capacity, kFill);
    const TInflateResult rb = b.Inflate(s.data(), windowed.data(), s.size(), capacity);
    failed += ra != TInflateResult::Success;
    ASSERT_EQ(ra, rb);
    ASSERT_EQ(a.OutputLeft(), b.OutputLeft());
    // The two buffers lie at different addresses, so the positions are compared as offsets.
    ASSERT_EQ(a.OutputPosition() - reinterpret_cast<const std::uint8_t*>(overFill.data()),
              b.OutputPosition() - reinterpret_cast<const std::uint8_t*>(windowed.data()));
    ASSERT_EQ(overFill, windowed);
    // A multiple of 12 is neither damaged nor cut in this loop, so the output can be compared with
    // the data itself.
    if (round % 12 == 0 && capacity >= data.size()) {
      ASSERT_EQ(overFill.substr(0, data.size()), data);
      ASSERT_EQ(overFill.substr(data.size()), std::string(capacity - data.size(), kFill));
    }
  }
  EXPECT_GT(failed, 100);  // the damaged streams mostly fail
}

TEST(Inflate, SeparateJobsRunAtOnce) {
  const std::string data = Text(200000);
  const std::string stream = ZlibRawDeflate(data, 9, Z_DEFAULT_STRATEGY);
  std::vector<std::thread> threads;
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while the threads run. Each thread has
    // its own inflaters and its own element of good, so no lock is needed.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        const TDecoded d = Decode(stream, data.size());
        good[t] += d.result == TInflateResult::Success && d.output == data;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good, std::vector<int>(4, 5));
}
