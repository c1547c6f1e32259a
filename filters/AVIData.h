// Sample providers: a stream of media as a table of samples with times,
// positions, sizes and key-frame marks, the bytes of each sample on
// request, and a description of the stream as a media type and a pin name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TAVIParser;

struct TSampleInfo {
  std::int64_t StartTime = 0;
  std::int64_t StopTime = 0;
  std::int64_t StartPos = 0;
  std::int64_t StopPos = 0;
  std::int64_t Size = 0;
  bool SyncPoint = false;
};

// A GUID with the platform's layout.
struct TGuid {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0, Data3 = 0;
  std::uint8_t Data4[8] = {};
  bool operator==(const TGuid&) const = default;
};

// {xxxxxxxx-0000-0010-8000-00AA00389B71} of a FOURCC or wave-format tag.
TGuid GuidFromFourCC(std::uint32_t code);
// The uncompressed RGB subtype of a bitmap's bit count; nullopt when it
// has none.
std::optional<TGuid> RGBSubtype(std::uint32_t compression, std::uint16_t bitCount,
                                std::uint32_t redMask);

// A media type without the platform: what AM_MEDIA_TYPE holds.
struct TMediaTypeInfo {
  enum class TFormat { None, VideoInfo, WaveFormatEx };
  TGuid MajorType;
  TGuid Subtype;
  TFormat FormatType = TFormat::None;
  bool FixedSizeSamples = true;
  bool TemporalCompression = false;
  std::uint32_t SampleSize = 1;
  std::vector<std::uint8_t> Format;
};

class TMediaData {
public:
  virtual ~TMediaData() = default;
  // 100-ns units; the largest time when not known.
  virtual std::int64_t Duration() const;
  // At least 1.
  virtual std::int64_t MaxSampleSize() const;
  virtual std::int64_t SampleCount() const;
  // All zeros outside the table.
  virtual TSampleInfo GetSampleInfo(std::int64_t n) const;
  // Reads sample n into a buffer of its size; the bytes read.
  virtual std::size_t ReadSample(std::int64_t n, void* buffer);
  virtual std::optional<TMediaTypeInfo> MediaType() const;
  virtual std::string Name() const;

protected:
  std::vector<TSampleInfo> Samples;
};

// One stream of one AVI file; the parser must outlive it.
class TAVIData : public TMediaData {
public:
  TAVIData(TAVIParser& parser, int stream);

  std::int64_t Duration() const override;
  std::size_t ReadSample(std::int64_t n, void* buffer) override;
  std::optional<TMediaTypeInfo> MediaType() const override;
  std::string Name() const override;

  TAVIParser& Parser() const { return parser_; }
  int Stream() const { return stream_; }

private:
  void BuildSamples();

  int stream_;
  TAVIParser& parser_;
};

// The same stream of several AVI files, end to end. A part starts at the
// main-header duration of the files before it.
class TMultiAVIData : public TMediaData {
public:
  // Adds the stream of a file; a stream that is missing there or differs
  // from the first part's (type, compression, size, tag, channels, rate)
  // is left out and false returned.
  bool AddAVIStream(TAVIParser& parser, int stream);
  std::size_t PartCount() const { return parts_.size(); }

  std::int64_t Duration() const override;
  std::int64_t MaxSampleSize() const override;
  std::int64_t SampleCount() const override;
  TSampleInfo GetSampleInfo(std::int64_t n) const override;
  std::size_t ReadSample(std::int64_t n, void* buffer) override;
  std::optional<TMediaTypeInfo> MediaType() const override;
  std::string Name() const override;

private:
  std::vector<std::unique_ptr<TAVIData>> parts_;
};

// The key-frame times of the video streams of an AVI file from its own
// index; none for a truncated file.
class TCachedFile;
std::vector<std::int64_t> LoadAVIKeyFrames(TCachedFile& file);
