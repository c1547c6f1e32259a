// The AVI source filters: one file ("Advanced AVI File Source") or several
// files played as one ("Multi AVI File Source"), with an output pin per
// stream that pushes the stream's chunks and restarts at the key frame
// before a position it is seeked to.
#pragma once

#include "AVIData.h"
#include "AVIParser.h"
#include "CachedFile.h"
#include "SourceFilter.h"
#include "SourceSeeking.h"

#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

extern const CLSID CLSID_AdvancedAVISource;  // {84646D40-24DF-11D7-B33C-525405F661BB}
extern const CLSID CLSID_MultiAVISource;     // {90622615-AB78-4926-9014-5D9D8EF5DE45}

// The media type a provider describes, as DirectShow takes it.
dshowbase::CMediaType ToMediaType(const TMediaTypeInfo& info);

class TMediaStream;

class TMediaStreamSeeking : public TSourceSeeking {
public:
  explicit TMediaStreamSeeking(TMediaStream& stream);
  // Duration and stop position.
  void SetDuration(REFERENCE_TIME duration);

protected:
  HRESULT ChangeStart() override;

private:
  TMediaStream& stream_;
};

// An output pin over one sample provider, which the filter owns.
class TMediaStream : public TSourceStream {
public:
  TMediaStream(TMediaData& provider, TSource* filter, HRESULT* result);
  ~TMediaStream() override;

  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

  // Called by the seeking object on the thread that set the position.
  HRESULT OnSeek(REFERENCE_TIME start);
  void FindStartSample(REFERENCE_TIME start);

protected:
  HRESULT FillBuffer(IMediaSample* sample) override;

private:
  TMediaData& provider_;
  std::int64_t current_ = 0;
  bool discontinuity_ = true;
  REFERENCE_TIME seekStart_ = 0;
  std::unique_ptr<TMediaStreamSeeking> seeking_;
};

// What both AVI sources share: IFileSourceFilter and its checks and logs.
class TAVIFileSource : public TSource, public IFileSourceFilter {
public:
  TAVIFileSource(IUnknown* outer, REFCLSID clsid) : TSource(outer, clsid) {}

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;

protected:
  virtual bool IsLoaded() const = 0;
  virtual HRESULT OpenFile(const std::string& name) = 0;
  virtual std::string CurFile() const = 0;
  HRESULT AddStream(TMediaData& provider);
};

class TAVISource : public TAVIFileSource {
public:
  explicit TAVISource(IUnknown* outer = nullptr);
  ~TAVISource() override;

protected:
  bool IsLoaded() const override { return parser_ != nullptr; }
  HRESULT OpenFile(const std::string& name) override;
  std::string CurFile() const override { return file_ ? file_->FileName : std::string(); }

private:
  std::unique_ptr<TCachedFile> file_;
  std::unique_ptr<TAVIParser> parser_;
  std::vector<std::unique_ptr<TAVIData>> streams_;
};

class TMultiAVISource : public TAVIFileSource {
public:
  explicit TMultiAVISource(IUnknown* outer = nullptr);
  ~TMultiAVISource() override;

  HRESULT LoadFiles(const std::vector<std::string>& fileNames);

protected:
  bool IsLoaded() const override { return !files_.empty(); }
  HRESULT OpenFile(const std::string& name) override;
  std::string CurFile() const override { return fileName_; }

private:
  struct TAVIFileEntry {
    std::unique_ptr<TCachedFile> File;
    std::unique_ptr<TAVIParser> Parser;
  };
  bool AddFile(const std::string& name);
  HRESULT CreateStreams();

  std::vector<TAVIFileEntry> files_;
  std::vector<std::unique_ptr<TMultiAVIData>> streams_;
  std::string fileName_;
};

// The filters as the graph builder takes them.
Microsoft::WRL::ComPtr<IBaseFilter> CreateAVISource();
Microsoft::WRL::ComPtr<IBaseFilter> CreateMultiAVISource();
// LoadFiles of a multi-file source made by CreateMultiAVISource.
HRESULT LoadMultiAVIFiles(IBaseFilter* source, const std::vector<std::string>& fileNames);
