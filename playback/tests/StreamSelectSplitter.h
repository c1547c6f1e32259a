// A splitter that offers its streams through IAMStreamSelect, as no filter
// of Wine does: one video stream and three audio streams, of which one
// output pin carries the enabled audio stream. It notes each Enable with
// the filter's state at that moment.
#pragma once

#include "PushSource.h"

#include "MediaType.h"

#include <mmreg.h>
#include <uuids.h>

#include <mutex>
#include <vector>

class TStreamSelectSplitter final : public processor_test::TPushSource, public IAMStreamSelect {
public:
  struct TEnableCall {
    long Index;
    DWORD Flags;
    FILTER_STATE State; // the filter's, while Enable ran
  };

  static Microsoft::WRL::ComPtr<IBaseFilter> Create(TStreamSelectSplitter** object) {
    *object = new TStreamSelectSplitter;
    Microsoft::WRL::ComPtr<IBaseFilter> filter;
    (*object)->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
    return filter;
  }

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IAMStreamSelect) return dshowbase::GetInterface(static_cast<IAMStreamSelect*>(this), object);
    return TPushSource::NonDelegatingQueryInterface(iid, object);
  }

  HRESULT STDMETHODCALLTYPE Count(DWORD* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<DWORD>(streams_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Info(long index, AM_MEDIA_TYPE** type, DWORD* flags, LCID* language, DWORD* group,
                                 WCHAR** name, IUnknown** object, IUnknown** unknown) override {
    if (index < 0 || index >= static_cast<long>(streams_.size())) return S_FALSE;
    std::lock_guard<std::mutex> lock(mutex_);
    const TStream& s = streams_[index];
    if (type) *type = dshowbase::CreateMediaType(&s.Type);
    if (flags) *flags = s.Enabled ? AMSTREAMSELECTINFO_ENABLED : 0;
    if (language) *language = 0;
    if (group) *group = s.Group;
    if (name) *name = nullptr;
    if (object) *object = nullptr;
    if (unknown) *unknown = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Enable(long index, DWORD flags) override {
    if (index < 0 || index >= static_cast<long>(streams_.size())) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    enables_.push_back({index, flags, State()});
    // One stream of a group plays at a time.
    for (TStream& s : streams_)
      if (s.Group == streams_[index].Group) s.Enabled = false;
    streams_[index].Enabled = flags != 0;
    return S_OK;
  }

  // The Enable calls so far.
  std::vector<TEnableCall> EnableCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return enables_;
  }

private:
  struct TStream {
    dshowbase::CMediaType Type;
    DWORD Group;
    bool Enabled;
  };

  TStreamSelectSplitter() : TPushSource(Mp3Type()) {
    dshowbase::CMediaType video(&MEDIATYPE_Video);
    video.SetSubtype(&MEDIASUBTYPE_RGB24);
    streams_.push_back({video, 0, true});
    for (int i = 0; i < 3; ++i) streams_.push_back({Mp3Type(), 1, i == 0});
  }

  // MPEG layer 3 at 44.1 kHz in stereo: Wine puts its decoder behind it.
  static dshowbase::CMediaType Mp3Type() {
    dshowbase::CMediaType type(&MEDIATYPE_Audio);
    const GUID mp3 = dshowbase::GUIDFromFourCC(WAVE_FORMAT_MPEGLAYER3);
    type.SetSubtype(&mp3);
    type.SetFormatType(&FORMAT_WaveFormatEx);
    auto* format = reinterpret_cast<MPEGLAYER3WAVEFORMAT*>(type.AllocFormatBuffer(sizeof(MPEGLAYER3WAVEFORMAT)));
    format->wfx = {WAVE_FORMAT_MPEGLAYER3, 2, 44100, 16000, 1, 0, MPEGLAYER3_WFX_EXTRA_BYTES};
    format->wID = MPEGLAYER3_ID_MPEG;
    format->fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
    format->nBlockSize = 417;
    format->nFramesPerBlock = 1;
    format->nCodecDelay = 1393;
    type.SetVariableSize();
    return type;
  }

  std::mutex mutex_;
  std::vector<TStream> streams_;
  std::vector<TEnableCall> enables_;
};
