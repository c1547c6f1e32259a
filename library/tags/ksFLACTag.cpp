/*
 * Reads the STREAMINFO values, the vendor, the title and the artist of a FLAC file, and works out
 * where the audio starts and its average bit rate. The constructors read the ID3v2 tag first,
 * because ReadInfo starts at its DataStart. ReadInfo resets only the stream fields, so the comment
 * fields have to be cleared by the caller, as the constructors and LoadFromFile do. It then walks
 * the metadata blocks up to the one flagged as last.
 */
#include "ksFLACTag.h"

#include "SysUtils.h"
#include "ksTagStream.h"
#include "ksUtils.h"

#include <cstring>

namespace {

// Block types; those above blPicture are unknown.
enum : std::uint8_t { blVorbisComment = 4, blPicture = 6 };

// Reads a length-prefixed text, never past the end of the file.
bool ReadCommentText(classlib::TStream& source, std::string& text) {
  std::uint32_t length;
  if (!ReadLE32(source, length)) return false;
  // Checked before the resize, so a damaged length cannot demand up to 4 GB of memory.
  if (std::int64_t(length) > source.Size() - source.Position()) return false;
  text.resize(length);
  return ReadUpTo(source, text.data(), length) == length;
}

} // namespace

kxFLACTag::kxFLACTag(const std::u16string& fileName) : FileName(fileName) {
  ResetData(true, true);
  kxTagStream source(classlib::WideToAnsi(fileName));
  ID3v2 = kxID3v2Tag(source);
  ResetData(false, true);
  ReadInfo(source, true);
}

kxFLACTag::kxFLACTag(kxTagStream& source) : FileName(classlib::AnsiToWide(source.FileName())) {
  ResetData(true, true);
  ID3v2 = kxID3v2Tag(source);
  ResetData(false, true);
  ReadInfo(source, true);
}

kxFLACTag::~kxFLACTag() { ResetData(true, true); }

void kxFLACTag::ResetData(bool streamFields, bool commentFields) {
  if (streamFields) {
    Header = {};
    Channels = 0;
    SampleRate = 0;
    BitsPerSample = 0;
    Samples = 0;
    FileLength = 0;
    AudioOffset = 0;
    BitRate = 0;
  }
  if (commentFields) {
    HasTags = false;
    Vendor.clear();
    Title.clear();
    Artist.clear();
  }
}

bool kxFLACTag::LoadFromFile() {
  // ReadVorbisComments fills Title and Artist only while they are empty, so without this the old
  // texts would survive a reload.
  ResetData(false, true);
  return ReadInfo(true);
}

bool kxFLACTag::ReadInfo(bool readComments) {
  kxTagStream source(classlib::WideToAnsi(FileName));
  return ReadInfo(source, readComments);
}

bool kxFLACTag::ReadInfo(kxTagStream& source, bool readComments) {
  ResetData(true, false);
  if (!source.Opened()) {
    // Raises when the file exists but did not open; a missing file falls through to the false
    // result.
    source.RaiseOpenError();
    return false;
  }
  FileLength = source.Size();
  if (!SeekTo(source, ID3v2.Exists() ? ID3v2.DataStart : 0)) return false;
  const bool read = ReadUpTo(source, Header.data(), Header.size()) == Header.size();
  if (read && std::memcmp(Header.data(), "fLaC", 4) == 0) {
    // The rate is 20 bits wide: two bytes and the upper half of a third. Bytes 0A C4 42 give 40960
    // + 3136 + 4 = 44100.
    SampleRate = std::int64_t(Header[18]) << 12 | Header[19] << 4 | Header[20] >> 4;
    // Channels and sample width are stored less one. Byte 0x42 holds 1 in its three channel bits,
    // so 2 channels; its lowest bit with a following 0xF0 gives 15, so 16 bits.
    Channels = static_cast<std::uint8_t>(((Header[20] >> 1) & 7) + 1);
    BitsPerSample = static_cast<std::uint8_t>(((Header[20] & 1) << 4 | Header[21] >> 4) + 1);
    Samples = GetBE32(&Header[22]);
    // The top bit of a block's first byte marks the last metadata block, and the other seven are
    // its type.
    bool last = (Header[4] & 0x80) != 0;
    while (!last) {
      std::uint8_t block[4];
      if (ReadUpTo(source, block, 4) != 4) {
        // Samples of 0 makes IsValid fail, which is how a broken block chain rejects the whole
        // stream.
        Samples = 0;  // the metadata ends inside a block header
        break;
      }
      last = (block[0] & 0x80) != 0;
      const std::uint8_t type = block[0] & 0x7F;
      const std::uint32_t length = GetBE24(block + 1);
      if (length == 0) break;
      // Taken before the comments are read, since that may stop anywhere in the block; the seek to
      // next puts the walk back on a block boundary.
      const std::int64_t next = source.Position() + length;
      if (type > blPicture || next > FileLength) {
        Samples = 0;  // an unknown block, or one cut off by the end of the file
        break;
      }
      if (type == blVorbisComment) ReadVorbisComments(source, readComments);
      if (!SeekTo(source, next)) break;
    }
  }
  if (!IsValid()) return false;
  // After a walk to the last block the position is the first byte of audio.
  AudioOffset = source.Position();
  // Kilobytes times 8 over seconds: 1,250,000 bytes of audio in 10 seconds give 1000 kbit/s.
  // IsValid has passed, so the duration is not 0.
  BitRate = RoundToEven(((FileLength - AudioOffset) / 1000.0 * 8) / GetDuration());
  return true;
}

void kxFLACTag::ReadVorbisComments(classlib::TStream& source, bool readComments) {
  std::string vendor;
  if (!ReadCommentText(source, vendor)) return;
  Vendor = UTF8ToSystem(vendor);
  std::uint32_t count;
  if (!ReadLE32(source, count)) return;
  HasTags = count > 0;
  // A count that is too large does no harm to the loop: each text takes at least 4 bytes, so
  // reading fails at the end of the file.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string comment;
    if (!ReadCommentText(source, comment)) break;  // end of the file
    const std::size_t equals = comment.find('=');
    // The text is read before this test, so entries without '=' are still stepped over correctly.
    if (!readComments || equals == std::string::npos) continue;
    const std::string name = classlib::UpperCase(std::string_view(comment).substr(0, equals));
    const std::string_view value = std::string_view(comment).substr(equals + 1);
    // The first non-empty value wins when a name is repeated.
    if (name == "ARTIST" && Artist.empty()) Artist = UTF8ToSystem(value);
    if (name == "TITLE" && Title.empty()) Title = UTF8ToSystem(value);
  }
}

bool kxFLACTag::IsValid() const {
  return std::memcmp(Header.data(), "fLaC", 4) == 0 && Channels != 0 && SampleRate > 0 && BitsPerSample != 0 &&
         Samples > 0;
}

double kxFLACTag::GetDuration() const { return IsValid() ? double(Samples) / double(SampleRate) : 0; }
