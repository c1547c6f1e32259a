// Builds small RIFF AVI files byte by byte, so tests can shape every
// header, size and index entry.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>
#include <string>

namespace avibuild {

// Writes the low byte first whatever the host's byte order: 40000 is 0x9C40 and becomes 40 9C 00
// 00.
inline std::string LE32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
// In little-endian order the first two bytes of the 32-bit form are the 16-bit value.
inline std::string LE16(std::uint16_t v) { return LE32(v).substr(0, 2); }

// A chunk with its header and, for an odd size, the pad byte.
inline std::string Chunk(const std::string& id, const std::string& data) {
  // The size field holds the unpadded length: three bytes of data give size 3 but a chunk of 8 + 3
  // + 1 = 12 bytes.
  std::string s = id + LE32(static_cast<std::uint32_t>(data.size())) + data;
  if (data.size() & 1) s += '\0';
  return s;
}
// The size counts the four-byte type as well as the body. No pad byte is added here for an odd
// body, unlike in Chunk.
inline std::string List(const std::string& type, const std::string& body) {
  return "LIST" + LE32(static_cast<std::uint32_t>(body.size() + 4)) + type + body;
}
inline std::string Riff(const std::string& body) {
  return "RIFF" + LE32(static_cast<std::uint32_t>(body.size() + 4)) + "AVI " + body;
}

inline std::string Avih(std::uint32_t microSecPerFrame, std::uint32_t totalFrames, std::uint32_t streams) {
  // Ten 32-bit fields and 16 zero bytes make the 56 bytes of the main header. Tests patch the
  // frame time at 8 bytes after the id.
  std::string d = LE32(microSecPerFrame) + LE32(0) + LE32(0) + LE32(0x10) + LE32(totalFrames) + LE32(0) +
                  LE32(streams) + LE32(0) + LE32(16) + LE32(16);
  return Chunk("avih", d + std::string(16, '\0'));
}
// Type and handler must be four characters each, or the later fields shift; the data is then 56
// bytes. Rate divided by scale is the number of units per second, so 30000 over 1001 is about
// 29.97 frames.
inline std::string Strh(const std::string& type, const std::string& handler, std::uint32_t scale,
                        std::uint32_t rate, std::uint32_t length, std::uint32_t sampleSize) {
  std::string d = type + handler + LE32(0) + LE16(0) + LE16(0) + LE32(0) + LE32(scale) + LE32(rate) +
                  LE32(0) + LE32(length) + LE32(0) + LE32(0) + LE32(sampleSize) + std::string(8, '\0');
  return Chunk("strh", d);
}
inline std::string BitmapInfo(std::int32_t width, std::int32_t height, std::uint16_t bits,
                              const std::string& compression) {
  // Always 40 bytes, with the compression at offset 16, so compression must be exactly four bytes.
  // Colour masks or codec data are appended by the caller.
  return LE32(40) + LE32(static_cast<std::uint32_t>(width)) + LE32(static_cast<std::uint32_t>(height)) +
         LE16(1) + LE16(bits) + compression + LE32(0) + LE32(0) + LE32(0) + LE32(0) + LE32(0);
}
inline std::string WaveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes per block, and 44100 * 4 = 176400 bytes per
  // second. Zero bits, as for MP3, make both fields zero.
  const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
  return LE16(tag) + LE16(channels) + LE32(rate) + LE32(rate * align) + LE16(align) + LE16(bits) + LE16(0);
}
inline std::string Strl(const std::string& strh, const std::string& format) {
  return List("strl", strh + Chunk("strf", format));
}

// One 16-byte index record; id must be four characters, and the flag 0x10 marks a key frame.
struct Entry {
  std::string id;
  std::uint32_t flags, offset, length;
};
// Lets a test write its entries in braces in the call; the vector overload below serves lists
// built at run time.
inline std::string Idx1(std::initializer_list<Entry> entries) {
  std::string d;
  for (const Entry& e : entries) d += e.id + LE32(e.flags) + LE32(e.offset) + LE32(e.length);
  return Chunk("idx1", d);
}

} // namespace avibuild

namespace avibuild {

inline std::string Idx1(const std::vector<Entry>& entries) {
  std::string d;
  for (const Entry& e : entries) d += e.id + LE32(e.flags) + LE32(e.offset) + LE32(e.length);
  return Chunk("idx1", d);
}

// The movi list and its idx1 entries, offsets counted from "movi".
struct Movi {
  std::string body;
  std::vector<Entry> index;
  void Add(const std::string& id, const std::string& data, std::uint32_t flags = 0x10) {
    // Must run before the body grows, as the offset is where the new chunk starts. The 4 stands
    // for the "movi" type itself: the first chunk is at 4, and after a chunk of three bytes, 12
    // with header and pad, the next is at 16. The length leaves out the pad byte.
    index.push_back({id, flags, static_cast<std::uint32_t>(4 + body.size()),
                     static_cast<std::uint32_t>(data.size())});
    body += Chunk(id, data);
  }
  std::string MoviList() const { return List("movi", body); }
  std::string Index() const { return Idx1(index); }
};

// A 25 fps video stream of frames of a few bytes each, a key frame every
// keyEvery frames, and a 44.1 kHz 16-bit stereo PCM stream of chunks of
// audioBytes each after every video frame.
struct SampleFile {
  int frames = 10;
  int keyEvery = 5;
  // At 176400 bytes per second this is 0.1 s of sound per chunk, longer than the 0.04 s of a video
  // frame.
  int audioBytes = 17640;
  bool withAudio = true;
  bool withIndex = true;

  // Length and letter both depend on the frame number, so a read of the wrong frame shows: frame 3
  // is six times 'd', frame 4 three times 'e'.
  std::string FrameData(int i) const { return std::string(static_cast<std::size_t>(3 + i % 4), static_cast<char>('a' + i % 26)); }

  std::string Build() const {
    const int streams = withAudio ? 2 : 1;
    std::string hdrl = Avih(40000, static_cast<std::uint32_t>(frames), static_cast<std::uint32_t>(streams)) +
                       Strl(Strh("vids", "XVID", 1, 25, static_cast<std::uint32_t>(frames), 0),
                            BitmapInfo(16, 16, 24, "XVID"));
    // The stream length counts blocks of four bytes: by default 10 * 17640 / 4 = 44100, which is
    // one second.
    if (withAudio)
      hdrl += Strl(Strh("auds", std::string(4, '\0'), 1, 44100,
                        static_cast<std::uint32_t>(frames * audioBytes / 4), 4),
                   WaveFormat(1, 2, 44100, 16));
    Movi movi;
    for (int i = 0; i < frames; ++i) {
      // With keyEvery at 5, frames 0 and 5 of ten carry the key frame flag. Zero for keyEvery
      // would divide by zero.
      movi.Add("00dc", FrameData(i), i % keyEvery == 0 ? 0x10 : 0);
      if (withAudio) movi.Add("01wb", std::string(static_cast<std::size_t>(audioBytes), '\x11'));
    }
    return Riff(List("hdrl", hdrl) + List("INFO", Chunk("INAM", "Title")) + movi.MoviList() +
                (withIndex ? movi.Index() : std::string()));
  }
};

} // namespace avibuild
