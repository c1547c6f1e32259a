// Filters of the tests that hold a graph in a call: one whose Stop returns
// only when the test lets it go, and a renderer of any stream whose input,
// asked to connect, waits (an opening that takes minutes, as Wine's reader
// of a large file without an index does).
#pragma once

#include "BaseFilter.h"
#include "MediaType.h"

#include <windows.h>

#include <uuids.h>

#include <atomic>
#include <functional>
#include <utility>

namespace hanging_test {

// Should the code under test wait for a filter that hangs, the filter lets
// go after this long, so that the test ends with a clear failure.
constexpr DWORD FailSafeMs = 30000;

// A filter without pins whose Stop returns only when the test lets it go: a
// graph that hangs in its state change. OnStop, when set, runs once on the
// thread of the call as Stop begins (before the filter hangs).
class THangingFilter : public dshowbase::CBaseFilter {
public:
  THangingFilter() : CBaseFilter(nullptr, &lock_, GUID_NULL) {}
  ~THangingFilter() override { CloseHandle(release_); }
  HRESULT STDMETHODCALLTYPE Stop() override {
    if (const std::function<void()> onStop = std::exchange(OnStop, nullptr)) onStop();
    if (WaitForSingleObject(release_, FailSafeMs) == WAIT_TIMEOUT) byItself_ = true;
    return CBaseFilter::Stop();
  }
  int GetPinCount() override { return 0; }
  dshowbase::CBasePin* GetPin(int) override { return nullptr; }
  void LetGo() { SetEvent(release_); }
  // A Stop went on by itself after the fail-safe: the code under test
  // waited for it.
  bool LetGoByItself() const { return byItself_; }
  // The filter is in a graph (it was not removed from it).
  bool InGraph() const { return graph_ != nullptr; }
  std::function<void()> OnStop;

private:
  dshowbase::CCritSec lock_;
  HANDLE release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> byItself_{false};
};

// The hanging filter with two audio tracks offered through IAMStreamSelect,
// as a splitter that switches tracks does.
class THangingSelector : public THangingFilter, public IAMStreamSelect {
public:
  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (object && iid == IID_IAMStreamSelect) return dshowbase::GetInterface(static_cast<IAMStreamSelect*>(this), object);
    return THangingFilter::NonDelegatingQueryInterface(iid, object);
  }
  HRESULT STDMETHODCALLTYPE Count(DWORD* count) override {
    *count = 2;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Info(long index, AM_MEDIA_TYPE** type, DWORD* flags, LCID*, DWORD*, WCHAR**, IUnknown**,
                                 IUnknown**) override {
    if (index < 0 || index > 1) return E_INVALIDARG;
    if (type) {
      AM_MEDIA_TYPE audio{};
      audio.majortype = MEDIATYPE_Audio;
      *type = dshowbase::CreateMediaType(&audio);
    }
    if (flags) *flags = index == enabled_ ? AMSTREAMSELECTINFO_ENABLED : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Enable(long index, DWORD) override {
    enabled_ = index;
    ++Enables;
    return S_OK;
  }
  int Enables = 0; // the calls of Enable

private:
  long enabled_ = 0;
};

// A renderer of any stream. Blocking, its input's first check of a type
// sets entered and waits for release (or the fail-safe), then accepts
// (unless it only holds the rendering up: then it refuses as otherwise):
// rendering a file into its graph hangs in the pin connection. Otherwise it
// refuses every type.
class TBlockingSink : public dshowbase::CBaseFilter {
public:
  // The events stay the caller's; a wait of INFINITE never lets go by itself.
  TBlockingSink(bool blocking, HANDLE entered, HANDLE release, DWORD wait = FailSafeMs, bool holdOnly = false)
      : CBaseFilter(nullptr, &lock_, GUID_NULL), pin_(this, &lock_), blocking_(blocking), holdOnly_(holdOnly),
        entered_(entered), release_(release), wait_(wait) {}
  int GetPinCount() override { return 1; }
  dshowbase::CBasePin* GetPin(int index) override { return index == 0 ? &pin_ : nullptr; }
  // The input waits now.
  bool Blocked() const { return blocked_; }
  // The input went on by itself after the fail-safe: the code under test
  // waited for it.
  bool LetGoByItself() const { return byItself_; }
  // A rendering asked the input for a type (it blocked, if blocking).
  bool Asked() const { return waited_; }
  // The filter is in a graph (it was not removed from it).
  bool InGraph() const { return graph_ != nullptr; }

private:
  class Pin : public dshowbase::CBaseInputPin {
  public:
    Pin(TBlockingSink* sink, dshowbase::CCritSec* lock) : CBaseInputPin(sink, lock, &result_, L"In"), sink_(sink) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE*) override {
      if (!sink_->blocking_) return VFW_E_TYPE_NOT_ACCEPTED;
      if (!sink_->waited_.exchange(true)) {
        sink_->blocked_ = true;
        if (sink_->entered_) SetEvent(sink_->entered_);
        if (WaitForSingleObject(sink_->release_, sink_->wait_) == WAIT_TIMEOUT) sink_->byItself_ = true;
        sink_->blocked_ = false;
      }
      return sink_->holdOnly_ ? VFW_E_TYPE_NOT_ACCEPTED : S_OK;
    }

  private:
    HRESULT result_ = S_OK;
    TBlockingSink* sink_;
  };

  dshowbase::CCritSec lock_;
  Pin pin_;
  const bool blocking_;
  const bool holdOnly_;
  HANDLE entered_;
  HANDLE release_;
  const DWORD wait_;
  std::atomic<bool> waited_{false};
  std::atomic<bool> blocked_{false};
  std::atomic<bool> byItself_{false};
};

} // namespace hanging_test
