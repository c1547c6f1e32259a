// A push source on the DirectShow base layer: a filter that owns its
// output pins and the filter lock, and output pins that each run a
// streaming thread, which fills buffers through FillBuffer and delivers
// them downstream until the stream ends or a command stops it.
#pragma once

#include "AMThread.h"
#include "BaseFilter.h"
#include "Pins.h"

#include <memory>
#include <vector>

class TSourceStream;

// The filter lock comes first so that it outlives the filter and its pins.
class TSourceLock {
protected:
  dshowbase::CCritSec filterLock_;
};

class TSource : private TSourceLock, public dshowbase::CBaseFilter {
public:
  TSource(IUnknown* outer, REFCLSID clsid);
  ~TSource() override;

  int GetPinCount() override;
  dshowbase::CBasePin* GetPin(int index) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;

  HRESULT AddPin(std::unique_ptr<TSourceStream> pin);
  // Removes and frees the pin; S_OK also when it is not there.
  HRESULT RemovePin(TSourceStream* pin);
  dshowbase::CCritSec* FilterLock() { return &filterLock_; }
  bool IsActive();

protected:
  // Frees the pins; descendants call it before the data the pins use goes.
  void ClearPins();

private:
  std::vector<std::unique_ptr<TSourceStream>> pins_;
};

class TSourceStreamThread;

class TSourceStream : public dshowbase::CBaseOutputPin {
public:
  enum : DWORD { CmdInit = 0, CmdPause = 1, CmdRun = 2, CmdStop = 3, CmdExit = 4 };

  TSourceStream(const wchar_t* pinName, TSource* filter, HRESULT* result);
  ~TSourceStream() override;

  // The one type the pin offers and accepts (major, sub and format type).
  void SetStreamType(const AM_MEDIA_TYPE& type) { streamType_ = type; }
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT GetMediaType(int position, dshowbase::CMediaType* type) override;
  HRESULT Active() override;
  HRESULT Inactive() override;

  bool ThreadExists() const;

protected:
  // S_OK filled, S_FALSE end of stream, a failure for an error.
  virtual HRESULT FillBuffer(IMediaSample* sample) { return E_NOTIMPL; }
  virtual HRESULT OnThreadCreate() { return S_OK; }
  virtual HRESULT OnThreadStartPlay() { return S_OK; }
  virtual HRESULT OnThreadDestroy() { return S_OK; }

  // Commands to the streaming thread; each returns its reply.
  HRESULT Init() { return Call(CmdInit); }
  HRESULT Exit() { return Call(CmdExit); }
  HRESULT Run() { return Call(CmdRun); }
  HRESULT Pause() { return Call(CmdPause); }
  HRESULT Stop() { return Call(CmdStop); }
  bool CheckRequest(DWORD* command);
  HRESULT DoBufferProcessingLoop();

  TSource* source_;
  dshowbase::CMediaType streamType_;

private:
  friend class TSourceStreamThread;
  HRESULT Call(DWORD command);
  DWORD ThreadProc();

  std::unique_ptr<TSourceStreamThread> thread_;
};
