/*
 * Turns the index of a parsed AVI stream into a table of samples with times and positions, and
 * describes the stream as a DirectShow media type. TMediaData answers from its Samples table;
 * TAVIData fills that table once, on construction, so the parser's index must be loaded by then,
 * and asks the parser again for durations and sample bytes. TMultiAVIData strings such streams
 * from several files into one, finding the part that holds a sample and shifting its times and
 * positions by the parts before it. LoadAVIKeyFrames works apart from these, with a parser of its
 * own. Times are in units of 100 ns.
 */
#include "AVIData.h"

#include "AVIParser.h"
#include "ByteOrder.h"
#include "CachedFile.h"
#include "MediaTime.h"
#include "MultiLog.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstring>

using classlib::Format;

namespace {

constexpr std::uint32_t vids = MakeFourCC("vids");
constexpr std::uint32_t auds = MakeFourCC("auds");
constexpr std::uint32_t BiRGB = 0;
constexpr std::uint32_t BiBitFields = 3;
// Bytes of a VIDEOINFOHEADER before its BITMAPINFOHEADER, and the place of
// AvgTimePerFrame in it.
constexpr std::size_t VideoInfoHead = 48;
// Two RECTs of 16 bytes and two DWORDs come first: 32 + 8 = 40.
constexpr std::size_t AvgTimePerFrameAt = 40;
// Offsets in a format copy, whose chunk header comes first.
constexpr std::size_t BiWidthAt = 12, BiHeightAt = 16, BiBitCountAt = 22, BiCompressionAt = 24;
// The masks follow the header: 8 bytes of chunk header plus 40 of BITMAPINFOHEADER.
constexpr std::size_t BiRedMaskAt = 48;
constexpr std::size_t FormatTagAt = 8, ChannelsAt = 10, SamplesPerSecAt = 12;

// The RGB subtypes of DirectShow differ only in their first field.
TGuid RGBGuid(std::uint32_t data1) {
  return {data1, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
}

// Writes the low byte first whatever the byte order of the machine, and needs no alignment of p.
// The cast to unsigned makes the shift of a negative value well defined.
void PutLE64(std::uint8_t* p, std::int64_t value) {
  for (int i = 0; i < 8; ++i)
    p[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

} // namespace

// The standard mapping of a FourCC into a GUID. It also serves for wave format tags: tag 1 gives
// the PCM subtype.
TGuid GuidFromFourCC(std::uint32_t code) {
  return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// An empty result means that this is not a known RGB layout; MediaType then builds the subtype
// from the compression code itself.
std::optional<TGuid> RGBSubtype(std::uint32_t compression, std::uint16_t bitCount,
                                std::uint32_t redMask) {
  if (compression == BiRGB) {
    switch (bitCount) {
    case 1: return RGBGuid(0xE436EB78);
    case 4: return RGBGuid(0xE436EB79);
    case 8: return RGBGuid(0xE436EB7A);
    case 16: return RGBGuid(0xE436EB7C); // RGB555
    case 24: return RGBGuid(0xE436EB7D);
    case 32: return RGBGuid(0xE436EB7E);
    }
  } else if (compression == BiBitFields) {
    // Mask 0xF800 puts red in the top five bits, which is RGB565. Any other mask is taken as
    // RGB555.
    if (bitCount == 16)
      return RGBGuid(redMask == 0xF800 ? 0xE436EB7B : 0xE436EB7C);
    if (bitCount == 32)
      return RGBGuid(0xE436EB7E);
  }
  return std::nullopt;
}

// ---- TMediaData

std::int64_t TMediaData::Duration() const { return mediatime::MaxTime; }

// Starts at 1, so a stream that is empty or has only empty chunks still gives a size above zero.
std::int64_t TMediaData::MaxSampleSize() const {
  std::int64_t size = 1;
  for (const TSampleInfo& sample : Samples)
    size = std::max(size, sample.Size);
  return size;
}

std::int64_t TMediaData::SampleCount() const { return static_cast<std::int64_t>(Samples.size()); }

// An index outside the table gives a default TSampleInfo, not an error.
TSampleInfo TMediaData::GetSampleInfo(std::int64_t n) const {
  if (n < 0 || n >= SampleCount())
    return {};
  return Samples[static_cast<std::size_t>(n)];
}

std::size_t TMediaData::ReadSample(std::int64_t, void*) { return 0; }

std::optional<TMediaTypeInfo> TMediaData::MediaType() const { return std::nullopt; }

std::string TMediaData::Name() const { return "Dummy"; }

// ---- TAVIData

TAVIData::TAVIData(TAVIParser& parser, int stream) : stream_(stream), parser_(parser) {
  BuildSamples();
}

void TAVIData::BuildSamples() {
  if (stream_ < 0 || stream_ >= parser_.StreamCount())
    return;
  const TAVIStream& stream = parser_.Streams[static_cast<std::size_t>(stream_)];
  const long double rate = parser_.FrameRate(stream_);
  const std::int64_t sampleSize = stream.Header.dwSampleSize;
  const bool audio = parser_.IsAudio(stream_);
  // At 25 frames a second this is 400000. It stays unrounded so that the products below do not
  // gather rounding errors.
  const long double frameTime = 10000000.0L / rate;
  std::int64_t bytes = 0;
  Samples.resize(stream.Index.size());
  for (std::size_t i = 0; i < Samples.size(); ++i) {
    const TAVIIndexEntry& entry = stream.Index[i];
    TSampleInfo& sample = Samples[i];
    sample.Size = entry.Length;
    sample.SyncPoint = (entry.Flags & AVIIndexKeyFrame) != 0;
    // Chunks hold whole numbers of fixed-size samples or parts of them, so positions come from the
    // running byte total. With samples of 4 bytes and two chunks of 6, the first spans 0 to 1 and
    // the second 1 to 3: the remainder carries over and no gap appears.
    if (audio && sampleSize != 0) {
      sample.StartPos = bytes / sampleSize;
      sample.StopPos = (bytes + entry.Length) / sampleSize;
      // The rate counts samples a second here, not chunks: position 4410 at 44100 a second is
      // 1000000, or 0.1 s.
      sample.StartTime = mediatime::Round(sample.StartPos / rate * 10000000.0L);
      sample.StopTime = mediatime::Round(sample.StopPos / rate * 10000000.0L);
    } else if (audio) {
      // Samples of varying size (compressed audio at a variable or even a
      // constant bit rate): each chunk is one of them and lasts the same.
      sample.StartPos = bytes;
      // Positions are byte offsets in the stream here, while the times below go by chunk number.
      sample.StopPos = bytes + entry.Length;
      sample.StartTime = mediatime::Round(frameTime * static_cast<long double>(i));
      // Computed as the start of the next chunk is, so neighbours meet exactly.
      sample.StopTime = mediatime::Round(frameTime * static_cast<long double>(i + 1));
    } else {
      // One chunk is one frame, so positions are frame numbers.
      sample.StartPos = static_cast<std::int64_t>(i);
      sample.StopPos = static_cast<std::int64_t>(i) + 1;
      sample.StartTime = mediatime::Round(frameTime * static_cast<long double>(i));
      sample.StopTime = mediatime::Round(frameTime * static_cast<long double>(i + 1));
    }
    bytes += entry.Length;
  }
}

std::int64_t TAVIData::Duration() const { return parser_.StreamDuration(stream_); }

std::size_t TAVIData::ReadSample(std::int64_t n, void* buffer) {
  return parser_.ReadChunk(stream_, n, buffer);
}

std::optional<TMediaTypeInfo> TAVIData::MediaType() const {
  if (stream_ < 0 || stream_ >= parser_.StreamCount())
    return std::nullopt;
  const TAVIStream& stream = parser_.Streams[static_cast<std::size_t>(stream_)];
  TMediaTypeInfo type;
  type.MajorType = GuidFromFourCC(stream.Header.fccType);
  // A nonzero dwSampleSize marks samples of one fixed size, as in PCM audio. Zero means that sizes
  // vary, and the type then reports a size of 1.
  if (stream.Header.dwSampleSize != 0) {
    type.FixedSizeSamples = true;
    type.TemporalCompression = false;
    type.SampleSize = stream.Header.dwSampleSize;
  } else {
    type.FixedSizeSamples = false;
    type.TemporalCompression = true;
    type.SampleSize = 1;
  }
  // Without a format the type still carries its major type and sample sizes, but no subtype or
  // format block is set here.
  if (stream.Format.empty())
    return type;
  // Drops the 8 bytes of chunk header: a copy of 48 bytes leaves 40. The min keeps the unsigned
  // subtraction from wrapping when the copy is shorter than that, which leaves a size of 0.
  const std::size_t formatSize = stream.Format.size() - std::min<std::size_t>(8, stream.Format.size());
  const std::uint8_t* data = stream.Format.data() + (stream.Format.size() - formatSize);
  if (stream.Header.fccType == vids) {
    type.FormatType = TMediaTypeInfo::TFormat::VideoInfo;
    // The zero fill leaves the rectangles and bit rates of the VIDEOINFOHEADER empty; only the
    // frame time and the bitmap header are written.
    type.Format.assign(VideoInfoHead + formatSize, 0);
    const double rate = parser_.FrameRate(stream_);
    PutLE64(type.Format.data() + AvgTimePerFrameAt, mediatime::Round(10000000.0L / rate));
    if (formatSize)
      std::memcpy(type.Format.data() + VideoInfoHead, data, formatSize);
    const std::uint32_t compression = stream.FormatDWord(BiCompressionAt);
    // Compression 0 is a real value, BI_RGB, so whether the field exists has to be asked
    // separately.
    const auto rgb = stream.FormatHolds(BiCompressionAt, 4)
                         ? RGBSubtype(compression, stream.FormatWord(BiBitCountAt),
                                      stream.FormatDWord(BiRedMaskAt))
                         : std::nullopt;
    type.Subtype = rgb ? *rgb : GuidFromFourCC(compression);
  } else if (stream.Header.fccType == auds) {
    type.FormatType = TMediaTypeInfo::TFormat::WaveFormatEx;
    type.Format.assign(data, data + formatSize);
    // The format tag takes the place of the FourCC, so tag 0x0055 gives a GUID starting with
    // 00000055.
    type.Subtype = GuidFromFourCC(stream.FormatWord(FormatTagAt));
  }
  return type;
}

// Parts that cannot be read stay as question marks. Video shows its compression as a FourCC, audio
// its format tag as four hex digits, so PCM reads 0001.
std::string TAVIData::Name() const {
  std::string fccType = "????", code = "????";
  if (stream_ >= 0 && stream_ < parser_.StreamCount()) {
    const TAVIStream& stream = parser_.Streams[static_cast<std::size_t>(stream_)];
    fccType = TAVIParser::FourCCToStr(stream.Header.fccType);
    if (stream.Header.fccType == vids && stream.FormatHolds(BiCompressionAt, 4))
      code = TAVIParser::FourCCToStr(stream.FormatDWord(BiCompressionAt));
    else if (stream.Header.fccType == auds && stream.FormatHolds(FormatTagAt, 2))
      code = Format("%.4x", stream.FormatWord(FormatTagAt));
  }
  return Format("Stream %.2d (%s:%s)", stream_, fccType.c_str(), code.c_str());
}

// ---- TMultiAVIData

namespace {

// Decides whether two streams can follow each other under one media type. Only the fields tested
// here count; frame rates, for one, may differ. Streams that are neither video nor audio need only
// the same type.
bool SameStream(const TAVIStream& a, const TAVIStream& b) {
  if (a.Header.fccType != b.Header.fccType)
    return false;
  auto same = [&](std::size_t offset, std::size_t size) {
    // A field that only one of the formats is long enough to hold makes them differ.
    if (a.FormatHolds(offset, size) != b.FormatHolds(offset, size))
      return false;
    return size == 2 ? a.FormatWord(offset) == b.FormatWord(offset)
                     : a.FormatDWord(offset) == b.FormatDWord(offset);
  };
  if (a.Header.fccType == vids)
    return same(BiCompressionAt, 4) && same(BiWidthAt, 4) && same(BiHeightAt, 4) &&
           same(BiBitCountAt, 2);
  if (a.Header.fccType == auds)
    return same(FormatTagAt, 2) && same(ChannelsAt, 2) && same(SamplesPerSecAt, 4);
  return true;
}

} // namespace

// New streams are compared with the first part only, because MediaType and Name answer from that
// part for the whole. A refused stream leaves the parts as they were and returns false.
bool TMultiAVIData::AddAVIStream(TAVIParser& parser, int stream) {
  Log("+TMultiAVIData.AddAVIStream");
  bool added = false;
  if (stream < 0 || stream >= parser.StreamCount()) {
    Log(Format("TMultiAVIData.AddAVIStream:!Warning - Stream %d missing in \"%s\"", stream,
               parser.File().FileName.c_str()));
  } else if (!parts_.empty() &&
             !SameStream(parts_.front()->Parser().Streams[static_cast<std::size_t>(parts_.front()->Stream())],
                         parser.Streams[static_cast<std::size_t>(stream)])) {
    Log(Format("TMultiAVIData.AddAVIStream:!Warning - Stream %d differs in \"%s\"", stream,
               parser.File().FileName.c_str()));
  } else {
    parts_.push_back(std::make_unique<TAVIData>(parser, stream));
    added = true;
  }
  for (std::size_t i = 0; i < parts_.size(); ++i)
    Log(Format("Data[%d].Samples=%lld", static_cast<int>(i),
               static_cast<long long>(parts_[i]->SampleCount())));
  Log("-TMultiAVIData.AddAVIStream");
  return added;
}

// A single part gives the length of its own stream. Several add up the lengths of whole files, the
// same measure GetSampleInfo shifts by.
std::int64_t TMultiAVIData::Duration() const {
  if (parts_.size() == 1)
    return parts_.front()->Duration();
  std::int64_t duration = 0;
  for (const auto& part : parts_)
    duration = mediatime::Add(duration, part->Parser().FileDuration());
  return duration;
}

std::int64_t TMultiAVIData::MaxSampleSize() const {
  std::int64_t size = 1;
  for (const auto& part : parts_)
    size = std::max(size, part->MaxSampleSize());
  return size;
}

std::int64_t TMultiAVIData::SampleCount() const {
  std::int64_t count = 0;
  for (const auto& part : parts_)
    count += part->SampleCount();
  return count;
}

// Walks the parts, where base is the number of samples before the current one. With two video
// files of 100 frames, the first lasting 40000000, sample 120 is number 20 of the second: its
// times move by 40000000 and its positions by 100.
TSampleInfo TMultiAVIData::GetSampleInfo(std::int64_t n) const {
  if (n < 0)
    return {};
  std::int64_t base = 0, timeShift = 0, positionShift = 0;
  for (const auto& part : parts_) {
    const std::int64_t count = part->SampleCount();
    if (n - base < count) {
      TSampleInfo info = part->GetSampleInfo(n - base);
      info.StartTime = mediatime::Add(info.StartTime, timeShift);
      info.StopTime = mediatime::Add(info.StopTime, timeShift);
      info.StartPos = mediatime::Add(info.StartPos, positionShift);
      info.StopPos = mediatime::Add(info.StopPos, positionShift);
      return info;
    }
    // An empty part has no last sample to take StopPos from, so it is passed over and shifts
    // nothing.
    if (count > 0) {
      // The length of the file and not of the stream, so that audio and video of the next file
      // start together even if one of them ended early.
      timeShift = mediatime::Add(timeShift, part->Parser().FileDuration());
      positionShift = mediatime::Add(positionShift, part->GetSampleInfo(count - 1).StopPos);
      base += count;
    }
  }
  return {};
}

// Here n itself is reduced until it is an index within the part: 120 becomes 20 after a part of
// 100 samples. An index past the end returns 0.
std::size_t TMultiAVIData::ReadSample(std::int64_t n, void* buffer) {
  if (n < 0)
    return 0;
  for (const auto& part : parts_) {
    if (n < part->SampleCount())
      return part->ReadSample(n, buffer);
    n -= part->SampleCount();
  }
  return 0;
}

std::optional<TMediaTypeInfo> TMultiAVIData::MediaType() const {
  return parts_.empty() ? std::nullopt : parts_.front()->MediaType();
}

std::string TMultiAVIData::Name() const { return parts_.empty() ? "Empty" : parts_.front()->Name(); }

// ---- Key frames

std::vector<std::int64_t> LoadAVIKeyFrames(TCachedFile& file) {
  Log("+Player.LoadKeyFrames");
  std::vector<std::int64_t> keyFrames;
  TAVIParser parser(file);
  if (!parser.IsTruncated()) {
    parser.Parse();
    parser.LoadIndex(false);
  }
  // Times of several video streams are appended one stream after another, so the list is in order
  // only within a stream.
  for (int s = 0; s < parser.StreamCount(); ++s) {
    if (!parser.IsVideo(s))
      continue;
    const long double frameTime = 10000000.0L / parser.FrameRate(s);
    const std::vector<TAVIIndexEntry>& index = parser.Streams[static_cast<std::size_t>(s)].Index;
    // j counts all chunks, not just key frames, as it stands for the frame number: at 25 frames a
    // second, chunk 50 gives 20000000, or 2 s.
    for (std::size_t j = 0; j < index.size(); ++j)
      if (index[j].Flags & AVIIndexKeyFrame)
        keyFrames.push_back(mediatime::Round(frameTime * static_cast<long double>(j)));
  }
  const int count = static_cast<int>(keyFrames.size());
  Log(Format("KeyFrames=%d", count));
  // Logs the first ten and the last nine. At least ten entries are needed for both ranges to stay
  // inside the list; a shorter list logs only its count.
  if (count > 9) {
    auto line = [&](int i) {
      Log(Format("KeyFrame[%d]=%1.7f", i, static_cast<double>(keyFrames[static_cast<std::size_t>(i)]) / 1e7));
    };
    for (int i = 0; i < 10; ++i)
      line(i);
    Log("...");
    for (int i = count - 9; i < count; ++i)
      line(i);
  }
  Log("-Player.LoadKeyFrames");
  return keyFrames;
}
