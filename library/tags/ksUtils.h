// Helpers shared by the tag readers: byte order, rounding, text decoding and
// opening a file for reading with other writers shut out.
#pragma once

#include "ByteOrder.h"

#include "Classes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// UTF-8 bytes as UTF-16 code units. Sequences of more than three bytes are
// taken as three-byte ones (value kept to 16 bits); a byte that should
// continue a sequence but does not, or a cut sequence, ends the text.
std::u16string DecodeUTF8(std::string_view bytes);
// UTF-8 bytes as text in the system code page.
std::string UTF8ToSystem(std::string_view bytes);

// Nearest integer, halves to the even neighbour.
std::int64_t RoundToEven(double value);

using classlib::GetBE24;
using classlib::GetBE32;
using classlib::GetLE16;
using classlib::GetLE32;

// ID3v2 tag length at the start of a file from its 10-byte header ("ID3"
// checked by the caller): the four size bytes taken whole, plus the header
// and, with the footer flag, the footer; 0 when longer than the file.
std::int64_t ID3v2TagLength(const std::uint8_t* header, std::int64_t fileSize);
// Where the data begins behind a first ID3v2 tag that ends at the position:
// past every further tag that begins right behind the one before (writers
// that add a tag may leave the old one in place). 0 stays 0.
std::int64_t ID3v2StackEnd(classlib::TStream& source, std::int64_t firstEnd);

// The bytes begin with the signature of a container or stream format that
// has a reader of its own (Ogg, RIFF, FLAC, Monkey's Audio, ID3v2, ADIF,
// Musepack SV7/SV8, AIFF, ASF, Matroska, MP4, AC-3) or with an MPEG audio
// or ADTS sync word; a reader of a format without a signature of its own
// must not claim such a file.
bool HasForeignSignature(const std::uint8_t* bytes, std::size_t count);

// The name is not empty and names an existing file (under its conversion to
// the system code page).
bool TagFileExists(const std::u16string& fileName);

// Opens a file for reading, other readers allowed and writers shut out;
// raises classlib::EFOpenError when it cannot be opened.
std::unique_ptr<classlib::TStream> OpenTagStream(const std::string& fileName);
using classlib::ReadUpTo;
// Moves to an absolute position; false when the stream refuses.
bool SeekTo(classlib::TStream& stream, std::int64_t position);
// Reads a little-endian 32-bit number; false at the end of the file.
bool ReadLE32(classlib::TStream& stream, std::uint32_t& value);
