/*
 * Serves the streams of AVI files as output pins of DirectShow source filters, one filter for a
 * single file and one for several files joined end to end. Load checks its arguments and calls the
 * filter's OpenFile, which parses the file, makes one sample provider per stream and wraps each in
 * a pin. The streaming thread then pulls samples through FillBuffer, while a seek arrives through
 * TMediaStreamSeeking and repositions the pin in OnSeek. Pins refer to providers, providers to
 * parsers and parsers to cached files, so these must be torn down in that order.
 */
#include "AVISource.h"

#include "ListFile.h"
#include "MediaTime.h"
#include "MultiLog.h"

#include <uuids.h>

#include <cstring>
#include <limits>
#include <new>

using dshowbase::CAutoLock;
using dshowbase::CMediaType;
using Microsoft::WRL::ComPtr;

const CLSID CLSID_AdvancedAVISource = {0x84646D40, 0x24DF, 0x11D7, {0xB3, 0x3C, 0x52, 0x54, 0x05, 0xF6, 0x61, 0xBB}};
const CLSID CLSID_MultiAVISource = {0x90622615, 0xAB78, 0x4926, {0x90, 0x14, 0x5D, 0x9D, 0x8E, 0xF5, 0xDE, 0x45}};

namespace {

GUID ToGUID(const TGuid& guid) {
  // The bytes are copied as they are, so a difference in size has to stop the build.
  static_assert(sizeof(TGuid) == sizeof(GUID));
  GUID out;
  std::memcpy(&out, &guid, sizeof(out));
  return out;
}

// Each byte as one character: pin names hold FOURCCs as they stand.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The name in the system's ANSI code page; false when it does not fit
// MAX_PATH with its terminator.
bool ToAnsi(LPCOLESTR name, std::string& out) {
  char buffer[MAX_PATH];
  const int size = WideCharToMultiByte(CP_ACP, 0, name, -1, buffer, MAX_PATH, nullptr, nullptr);
  if (size == 0)
    return false;
  out.assign(buffer);
  return true;
}

std::wstring FromAnsi(const std::string& text) {
  // The measured size includes the terminator, which the final resize removes: "a.avi" measures 6
  // and ends up with 5 characters. When conversion fails, the single zero character leaves an
  // empty string.
  const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
  if (size > 0)
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), size);
  out.resize(std::wcslen(out.c_str()));
  return out;
}

constexpr int CacheBlocks = 5;
constexpr std::uint32_t CacheBlockSize = 65536;

// The parser of an AVI file, parsed with its index (rebuilt when the file
// has none); null when the file is not an AVI. The large cache is built
// only for an AVI file.
std::unique_ptr<TAVIParser> OpenAVIFile(TCachedFile& file) {
  auto parser = std::make_unique<TAVIParser>(file);
  if (!parser->IsAVI())
    return nullptr;
  file.RebuidCache(CacheBlocks, CacheBlockSize);
  parser->Parse();
  parser->LoadIndex(true);
  return parser;
}

} // namespace

CMediaType ToMediaType(const TMediaTypeInfo& info) {
  CMediaType type;
  type.majortype = ToGUID(info.MajorType);
  type.subtype = ToGUID(info.Subtype);
  switch (info.FormatType) {
  case TMediaTypeInfo::TFormat::VideoInfo: type.formattype = FORMAT_VideoInfo; break;
  case TMediaTypeInfo::TFormat::WaveFormatEx: type.formattype = FORMAT_WaveFormatEx; break;
  case TMediaTypeInfo::TFormat::None: type.formattype = GUID_NULL; break;
  }
  type.bFixedSizeSamples = info.FixedSizeSamples;
  type.bTemporalCompression = info.TemporalCompression;
  type.lSampleSize = info.SampleSize;
  if (!info.Format.empty()) {
    if (BYTE* block = type.AllocFormatBuffer(static_cast<ULONG>(info.Format.size())))
      std::memcpy(block, info.Format.data(), info.Format.size());
  }
  return type;
}

// ---- TMediaStreamSeeking

TMediaStreamSeeking::TMediaStreamSeeking(TMediaStream& stream)
    : TSourceSeeking(static_cast<IPin*>(&stream)), stream_(stream) {}

void TMediaStreamSeeking::SetDuration(REFERENCE_TIME duration) {
  duration_ = duration;
  // The stop position starts out at the end of the stream, so playback without a seek covers all
  // of it.
  stop_ = duration;
}

HRESULT TMediaStreamSeeking::ChangeStart() {
  REFERENCE_TIME start;
  {
    // The lock is released before OnSeek, which stops and restarts the streaming thread; holding
    // it there could block against code that needs it meanwhile.
    CAutoLock lock(&lock_);
    start = start_;
  }
  return stream_.OnSeek(start);
}

// ---- TMediaStream

TMediaStream::TMediaStream(TMediaData& provider, TSource* filter, HRESULT* result)
    : TSourceStream(Widen(provider.Name()).c_str(), filter, result), provider_(provider) {
  // The provider is kept by reference and must outlive the pin. Its name, duration and media type
  // are read during construction, so a provider made of several parts must be complete before its
  // pin is created.
  seeking_ = std::make_unique<TMediaStreamSeeking>(*this);
  seeking_->SetDuration(provider.Duration());
  if (const auto type = provider.MediaType())
    SetStreamType(ToMediaType(*type));
}

TMediaStream::~TMediaStream() = default;

HRESULT STDMETHODCALLTYPE TMediaStream::NonDelegatingQueryInterface(REFIID iid, void** object) {
  // Seeking is answered by the separate seeking object, not by the pin itself.
  if (iid == IID_IMediaSeeking)
    return dshowbase::GetInterface(static_cast<IMediaSeeking*>(seeking_.get()), object);
  return TSourceStream::NonDelegatingQueryInterface(iid, object);
}

HRESULT TMediaStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) {
  const std::int64_t largest = provider_.MaxSampleSize();
  if (largest > std::numeric_limits<long>::max())
    return E_OUTOFMEMORY;
  // One buffer, large enough for the provider's largest sample, with no alignment or prefix; the
  // properties proposed by the caller are not used. The allocator may grant less than was asked,
  // so its answer is checked below.
  ALLOCATOR_PROPERTIES request{1, largest > 0 ? static_cast<long>(largest) : 1048576, 1, 0};
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(&request, &actual);
  if (FAILED(hr))
    return hr;
  return actual.cbBuffer < request.cbBuffer ? E_FAIL : S_OK;
}

HRESULT TMediaStream::FillBuffer(IMediaSample* sample) {
  // S_FALSE is the base-class convention for the end of the stream. A sample that cannot be read
  // in full ends it in the same way.
  if (current_ >= provider_.SampleCount())
    return S_FALSE;
  const TSampleInfo info = provider_.GetSampleInfo(current_);
  HRESULT hr = sample->SetActualDataLength(static_cast<long>(info.Size));
  if (FAILED(hr))
    return hr;
  BYTE* data = nullptr;
  hr = sample->GetPointer(&data);
  if (FAILED(hr))
    return hr;
  if (static_cast<std::int64_t>(provider_.ReadSample(current_, data)) < info.Size)
    return S_FALSE;
  sample->SetDiscontinuity(discontinuity_);
  sample->SetSyncPoint(info.SyncPoint);
  // Times are sent relative to the seek position. After a seek to 5 s that starts from a key frame
  // at 4 s, the first sample starts at -10000000; samples that end before 0 are marked as preroll,
  // to be decoded but not shown.
  REFERENCE_TIME start = mediatime::Add(info.StartTime, -seekStart_);
  REFERENCE_TIME stop = mediatime::Add(info.StopTime, -seekStart_);
  sample->SetPreroll(stop < 0);
  sample->SetTime(&start, &stop);
  LONGLONG mediaStart = info.StartPos, mediaStop = info.StopPos;
  sample->SetMediaTime(&mediaStart, &mediaStop);
  // Moves on only once the sample is complete, so an earlier failure leaves both the position and
  // the pending discontinuity mark as they were.
  ++current_;
  discontinuity_ = false;
  return S_OK;
}

HRESULT TMediaStream::OnSeek(REFERENCE_TIME start) {
  if (!ThreadExists())
    return S_OK;
  // The order matters. Beginning the flush releases a thread blocked in downstream delivery, so
  // that Stop can finish; ending it after Stop keeps old samples from following the flush. The
  // position is changed while no thread runs, because FillBuffer uses it without a lock.
  DeliverBeginFlush();
  Stop();
  DeliverEndFlush();
  discontinuity_ = true;
  FindStartSample(start);
  // The segment starts at 0 because FillBuffer already subtracts the seek position from the sample
  // times.
  DeliverNewSegment(0, std::numeric_limits<REFERENCE_TIME>::max(), 1.0);
  Pause();
  return S_OK;
}

// Decoding has to begin at a key frame, so this keeps the latest sync point starting no later than
// the seek time, among the samples up to the first that ends at or after it. With 40 ms frames and
// key frames 0 and 25, a seek to 1.5 s stops at frame 37 and starts from 25. Without a suitable
// sync point it starts from sample 0.
void TMediaStream::FindStartSample(REFERENCE_TIME start) {
  current_ = 0;
  seekStart_ = start;
  const std::int64_t count = provider_.SampleCount();
  for (std::int64_t n = 0; n < count; ++n) {
    const TSampleInfo info = provider_.GetSampleInfo(n);
    if (info.SyncPoint && info.StartTime <= start)
      current_ = n;
    if (info.StopTime >= start)
      break;
  }
}

// ---- TAVIFileSource

HRESULT STDMETHODCALLTYPE TAVIFileSource::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (iid == IID_IFileSourceFilter)
    return dshowbase::GetInterface(static_cast<IFileSourceFilter*>(this), object);
  return TSource::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE TAVIFileSource::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) {
  Log("+TAVISource.Load");
  HRESULT hr;
  if (!fileName) {
    hr = E_POINTER;
  } else if (IsLoaded()) {
    hr = E_FAIL;
  } else if (type) {
    // A media type from the caller is refused, as the types come from the file itself.
    hr = VFW_E_INVALIDMEDIATYPE;
  } else {
    CAutoLock lock(FilterLock());
    std::string name;
    if (!ToAnsi(fileName, name)) {
      hr = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    } else {
      Log("TAVISource.Load:FileName=\"" + name + "\"");
      // Exceptions become result codes here, since they must not cross a COM interface.
      try {
        hr = OpenFile(name);
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      } catch (...) {
        hr = E_FAIL;
      }
    }
  }
  LogHR("-TAVISource.Load", hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE TAVIFileSource::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) {
  Log("+TAVISource.GetCurFile");
  HRESULT hr;
  if (!fileName) {
    hr = E_POINTER;
  } else if (!IsLoaded()) {
    *fileName = nullptr;
    hr = E_FAIL;
  } else {
    CAutoLock lock(FilterLock());
    hr = dshowbase::AMGetWideString(FromAnsi(CurFile()).c_str(), fileName);
    if (type) {
      Log("TAVISource.GetCurFile:FillMediaType");
      // The type handed out is generic: major type and subtype stay zero and there is no format
      // block.
      std::memset(type, 0, sizeof(*type));
      type->bFixedSizeSamples = FALSE;
      type->bTemporalCompression = TRUE;
      type->lSampleSize = 1;
    }
  }
  LogHR("-TAVISource.GetCurFile", hr);
  return hr;
}

HRESULT TAVIFileSource::AddStream(TMediaData& provider) {
  HRESULT hr = S_OK;
  auto pin = std::make_unique<TMediaStream>(provider, this, &hr);
  const HRESULT added = AddPin(std::move(pin));
  // The pin's constructor can report failure only through hr, and that failure takes precedence
  // over the result of AddPin.
  return FAILED(hr) ? hr : added;
}

// ---- TAVISource

TAVISource::TAVISource(IUnknown* outer) : TAVIFileSource(outer, CLSID_AdvancedAVISource) {}

// Pins go first because the members they refer to are destroyed before the base class gets its
// turn.
TAVISource::~TAVISource() { ClearPins(); }

HRESULT TAVISource::OpenFile(const std::string& name) {
  auto file = std::make_unique<TCachedFile>(name);
  auto parser = OpenAVIFile(*file);
  if (!parser)
    return VFW_E_INVALID_FILE_FORMAT;
  // Members are set only after the file proved to be an AVI. Moving the pointers leaves the
  // objects in place, so the parser's reference to its file stays valid.
  file_ = std::move(file);
  parser_ = std::move(parser);
  HRESULT hr = S_OK;
  for (int s = 0; s < parser_->StreamCount(); ++s) {
    streams_.push_back(std::make_unique<TAVIData>(*parser_, s));
    hr = AddStream(*streams_.back());
  }
  return hr;
}

// ---- TMultiAVISource

TMultiAVISource::TMultiAVISource(IUnknown* outer) : TAVIFileSource(outer, CLSID_MultiAVISource) {}

TMultiAVISource::~TMultiAVISource() { ClearPins(); }

HRESULT TMultiAVISource::LoadFiles(const std::vector<std::string>& fileNames) {
  Log("+TMultiAVISource.LoadFiles");
  if (IsLoaded()) {
    LogHR("-TMultiAVISource.LoadFiles", E_FAIL);
    return E_FAIL;
  }
  HRESULT hr;
  try {
    CAutoLock lock(FilterLock());
    // Names that do not open as AVI files are skipped; the call fails with an invalid format only
    // when none is left.
    for (const std::string& name : fileNames)
      AddFile(name);
    hr = files_.empty() ? VFW_E_INVALID_FILE_FORMAT : CreateStreams();
  } catch (...) {
    hr = E_FAIL;
  }
  Log("-TMultiAVISource.LoadFiles");
  return hr;
}

bool TMultiAVISource::AddFile(const std::string& name) {
  // File and parser live on the heap, so the references between them survive when files_ grows and
  // moves its entries.
  TAVIFileEntry entry{std::make_unique<TCachedFile>(name), nullptr};
  entry.Parser = OpenAVIFile(*entry.File);
  if (!entry.Parser)
    return false;
  files_.push_back(std::move(entry));
  return true;
}

HRESULT TMultiAVISource::CreateStreams() {
  HRESULT hr = S_OK;
  // Needs at least one file. The first file fixes the number of pins; further streams in later
  // files are ignored, and AddAVIStream leaves out those that do not match.
  for (int s = 0; s < files_.front().Parser->StreamCount(); ++s) {
    streams_.push_back(std::make_unique<TMultiAVIData>());
    for (TAVIFileEntry& entry : files_)
      streams_.back()->AddAVIStream(*entry.Parser, s);
    hr = AddStream(*streams_.back());
  }
  return hr;
}

HRESULT TMultiAVISource::OpenFile(const std::string& name) {
  fileName_ = name;
  // The name is tried as an AVI file first and then as a list file whose lines name AVI files. A
  // list that cannot be read gives E_FAIL, one without a usable AVI file an invalid format.
  if (!AddFile(name) && !ReadListFile(name, [this](const std::string& line) { AddFile(line); }))
    return E_FAIL;
  return files_.empty() ? VFW_E_INVALID_FILE_FORMAT : CreateStreams();
}

// ---- Factories

ComPtr<IBaseFilter> CreateAVISource() {
  ComPtr<IBaseFilter> filter;
  // When allocation fails, the returned pointer is empty.
  if (auto* source = new (std::nothrow) TAVISource())
    source->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
  return filter;
}

ComPtr<IBaseFilter> CreateMultiAVISource() {
  ComPtr<IBaseFilter> filter;
  if (auto* source = new (std::nothrow) TMultiAVISource())
    source->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
  return filter;
}

HRESULT LoadMultiAVIFiles(IBaseFilter* source, const std::vector<std::string>& fileNames) {
  // Works on the C++ type, not on a COM interface, so a null pointer or any other filter gives
  // E_NOINTERFACE.
  auto* multi = dynamic_cast<TMultiAVISource*>(source);
  return multi ? multi->LoadFiles(fileNames) : E_NOINTERFACE;
}
