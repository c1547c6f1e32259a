/*
 * Each pin drives one worker thread by commands, sent by the control side and answered by the
 * thread. Active calls the base class, creates the thread, then sends Init and Pause; from there
 * the thread gets a buffer, lets FillBuffer fill it and delivers it, looking for a command before
 * each one. Inactive goes the other way: decommit, Stop, Exit, then closing the thread. The thread
 * outlives the end of the data and waits for commands until Exit. The pin list is guarded by the
 * filter lock.
 */
#include "SourceFilter.h"

#include <algorithm>

using dshowbase::CAutoLock;
using dshowbase::CBasePin;
using dshowbase::CMediaType;

// The streaming thread of one output pin.
class TSourceStreamThread : public TAMThread {
public:
  explicit TSourceStreamThread(TSourceStream& stream) : stream_(stream) {}
  ~TSourceStreamThread() override { Close(); }
  using TAMThread::CheckRequest;
  using TAMThread::GetRequest;
  using TAMThread::Reply;

protected:
  DWORD ThreadProc() override { return stream_.ThreadProc(); }

private:
  TSourceStream& stream_;
};

// ---- TSource

TSource::TSource(IUnknown* outer, REFCLSID clsid) : CBaseFilter(outer, &filterLock_, clsid) {}

TSource::~TSource() { ClearPins(); }

// The list is emptied under the lock, but the pins are destroyed after it is left, so no pin's
// destructor runs with this lock taken here. A second call finds nothing to do, which lets
// descendants call it before the destructor does.
void TSource::ClearPins() {
  std::vector<std::unique_ptr<TSourceStream>> pins;
  {
    CAutoLock lock(&filterLock_);
    pins.swap(pins_);
  }
  while (!pins.empty())
    pins.erase(pins.begin());
}

int TSource::GetPinCount() {
  CAutoLock lock(&filterLock_);
  return static_cast<int>(pins_.size());
}

CBasePin* TSource::GetPin(int index) {
  CAutoLock lock(&filterLock_);
  if (index < 0 || index >= static_cast<int>(pins_.size()))
    return nullptr;
  return pins_[static_cast<std::size_t>(index)].get();
}

HRESULT STDMETHODCALLTYPE TSource::QueryVendorInfo(LPWSTR* info) {
  return dshowbase::AMGetWideString(L"Tarvel", info);
}

HRESULT TSource::AddPin(std::unique_ptr<TSourceStream> pin) {
  CAutoLock lock(&filterLock_);
  pins_.push_back(std::move(pin));
  return S_OK;
}

HRESULT TSource::RemovePin(TSourceStream* pin) {
  // Declared before the lock, so it is destroyed after it: the pin is freed once the lock is
  // released.
  std::vector<std::unique_ptr<TSourceStream>> removed;
  CAutoLock lock(&filterLock_);
  for (auto it = pins_.begin(); it != pins_.end();) {
    if (it->get() == pin) {
      removed.push_back(std::move(*it));
      it = pins_.erase(it);
    } else {
      ++it;
    }
  }
  return S_OK;
}

bool TSource::IsActive() {
  CAutoLock lock(&filterLock_);
  return State() != State_Stopped;
}

// ---- TSourceStream

TSourceStream::TSourceStream(const wchar_t* pinName, TSource* filter, HRESULT* result)
    : CBaseOutputPin(filter, filter->FilterLock(), result, pinName), source_(filter),
      thread_(std::make_unique<TSourceStreamThread>(*this)) {
  if (result)
    *result = S_OK;
}

TSourceStream::~TSourceStream() { thread_.reset(); }

HRESULT TSourceStream::Call(DWORD command) { return thread_->CallWorker(command); }

bool TSourceStream::ThreadExists() const { return thread_->ThreadExists(); }

bool TSourceStream::CheckRequest(DWORD* command) { return thread_->CheckRequest(command); }

HRESULT TSourceStream::CheckMediaType(const AM_MEDIA_TYPE* type) {
  if (!type)
    return E_POINTER;
  // Only the three GUIDs count; a different picture size in the format block still gets S_OK.
  return type->majortype == streamType_.majortype && type->subtype == streamType_.subtype &&
                 type->formattype == streamType_.formattype
             ? S_OK
             : S_FALSE;
}

HRESULT TSourceStream::GetMediaType(int position, CMediaType* type) {
  if (position < 0)
    return E_INVALIDARG;
  if (position > 0)
    return VFW_S_NO_MORE_ITEMS;
  if (type)
    *type = streamType_;
  return S_OK;
}

HRESULT TSourceStream::Active() {
  CAutoLock lock(lock_);
  // The thread is started only on the way out of the stopped state.
  if (source_->State() != State_Stopped)
    return S_FALSE;
  if (!IsConnected())
    return S_OK;
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr))
    return hr;
  if (!thread_->CreateThread())
    return E_FAIL;
  // Init returns what OnThreadCreate returned on the thread, so a failed setup becomes the result
  // here and Pause is not sent.
  hr = Init();
  if (SUCCEEDED(hr))
    hr = Pause();
  return hr;
}

HRESULT TSourceStream::Inactive() {
  CAutoLock lock(lock_);
  if (!IsConnected())
    return S_OK;
  // The decommit makes a GetBuffer the thread waits in fail, so it sees
  // the commands.
  HRESULT hr = CBaseOutputPin::Inactive();
  if (FAILED(hr))
    return hr;
  if (!ThreadExists())
    return S_OK;
  hr = Stop();
  if (SUCCEEDED(hr))
    hr = Exit();
  if (SUCCEEDED(hr))
    thread_->Close();
  return hr;
}

DWORD TSourceStream::ThreadProc() {
  for (;;) {
    if (thread_->GetRequest() == CmdInit)
      break;
    thread_->Reply(E_UNEXPECTED);
  }
  HRESULT hr = OnThreadCreate();
  if (FAILED(hr)) {
    // The destroy hook runs after a failed create hook too, so it must cope with a partial setup.
    OnThreadDestroy();
    thread_->Reply(hr);
    return 1;
  }
  thread_->Reply(S_OK);
  for (bool running = true; running;) {
    switch (thread_->GetRequest()) {
    case CmdPause:
      // Answered before the loop starts, or the caller of Pause would wait until streaming ends.
      thread_->Reply(S_OK);
      DoBufferProcessingLoop();
      break;
    case CmdStop:
      thread_->Reply(S_OK);
      break;
    case CmdExit:
      thread_->Reply(S_OK);
      running = false;
      break;
    default:
      thread_->Reply(E_NOTIMPL);
      break;
    }
  }
  return FAILED(OnThreadDestroy()) ? 1 : 0;
}

HRESULT TSourceStream::DoBufferProcessingLoop() {
  OnThreadStartPlay();
  for (;;) {
    DWORD command = 0;
    if (CheckRequest(&command)) {
      if (command == CmdStop)
        return S_FALSE;  // answered by the command loop
      thread_->Reply(command == CmdPause || command == CmdRun ? S_OK : E_UNEXPECTED);
      continue;
    }
    IMediaSample* sample = nullptr;
    // After a decommit this keeps failing; the short sleep leads back to the command check, where
    // the Stop is seen.
    if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample) {
      Sleep(1);
      continue;
    }
    const HRESULT hr = FillBuffer(sample);
    if (hr == S_OK) {
      const HRESULT delivered = Deliver(sample);
      sample->Release();
      // Downstream wants no more data: streaming ends without an end-of-stream call, and the
      // thread waits for its next command.
      if (delivered != S_OK)
        return S_OK;
    } else if (hr == S_FALSE) {
      sample->Release();
      DeliverEndOfStream();
      return S_OK;
    } else {
      sample->Release();
      DeliverEndOfStream();
      source_->NotifyEvent(EC_ERRORABORT, hr, 0);
      return hr;
    }
  }
}
