// The base of the program's audio filter: several inputs of which one
// passes audio (offered as "Audio Track N" through IAMStreamSelect),
// processing in place in the output buffer, and a sample tap over the last
// two seconds of processed audio.
#pragma once

#include "AudioRing.h"
#include "TransformFilter.h"

#include <strmif.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

extern const IID IID_IAudioFilter;

struct IMediaControl;

// Changes the state of the graph a filter is in to State_Stopped or
// State_Running, and gives the graph's answer: the host's one path for the
// state changes of its graphs. A failure when the graph cannot be changed
// now (it hangs, or is in the middle of another change).
using TGraphStateChange = std::function<HRESULT(IMediaControl* control, FILTER_STATE state)>;

struct IAudioFilter : public IUnknown {
  // The first channel of the audio being heard now, 8,192 bytes of it, in
  // the 16-bit range; S_FALSE with null and 0 when there is nothing.
  virtual HRESULT STDMETHODCALLTYPE GetSamples(std::int32_t** samples, std::int32_t* count) = 0;
};

class TAudioFilter;

class TAudioFilterInputPin : public dshowbase::CTransformInputPin {
public:
  TAudioFilterInputPin(TAudioFilter* filter, HRESULT* result, const wchar_t* name, bool disabled);

  // A disabled input refuses every sample and keeps its stream's end,
  // flushes and segments to itself.
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  HRESULT SetMediaType(const AM_MEDIA_TYPE* type) override;

  std::atomic<bool> Disabled;

private:
  TAudioFilter* audioFilter_;
};

class TAudioFilter : public dshowbase::CTransformFilter, public IAudioFilter, public IAMStreamSelect {
public:
  TAudioFilter(const wchar_t* name, REFCLSID clsid, IUnknown* outer);
  ~TAudioFilter() override;

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // What a descendant does with the audio.
  virtual void Process(std::uint8_t* data, const TAudioFormatInfo& format) = 0;
  virtual void Reset() = 0;
  virtual void FormatChanged(const TAudioFormatInfo& format) = 0;

  // IMediaFilter
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;

  int GetPinCount() override;
  dshowbase::CBasePin* GetPin(int index) override;

  HRESULT Transform(IMediaSample* input, IMediaSample* output) override;
  HRESULT CheckInputType(const AM_MEDIA_TYPE* type) override;
  HRESULT CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, dshowbase::CMediaType* type) override;
  HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receivePin) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;

  // IAudioFilter
  HRESULT STDMETHODCALLTYPE GetSamples(std::int32_t** samples, std::int32_t* count) override;

  // IAMStreamSelect
  HRESULT STDMETHODCALLTYPE Count(DWORD* count) override;
  HRESULT STDMETHODCALLTYPE Info(LONG index, AM_MEDIA_TYPE** type, DWORD* flags, LCID* locale, DWORD* group,
                                 WCHAR** name, IUnknown** object, IUnknown** unknown) override;
  HRESULT STDMETHODCALLTYPE Enable(LONG index, DWORD flags) override;

  // Reads a media type into a format record: S_OK, or the code that
  // refuses it.
  static HRESULT ReadFormat(const AM_MEDIA_TYPE& type, TAudioFormatInfo& format);

  // Called by an input whose connection type was set.
  void InputTypeSet(TAudioFilterInputPin* pin, const AM_MEDIA_TYPE& type);

  // How Enable stops and runs the graph; without it the filter calls the
  // graph's IMediaControl itself. Set before the filter joins a graph.
  void SetGraphStateChange(TGraphStateChange change) { graphStateChange_ = std::move(change); }

protected:
  TAudioFormatInfo CurrentFormat();

private:
  void EnsurePins();
  TAudioFilterInputPin* EnabledInput();
  // Enables the input of the index and disables the others; takes its format.
  void Choose(LONG index);
  // Connects the output again with the enabled input's type when it carries
  // another one; the graph is stopped. On failure the old type stays.
  HRESULT ReconnectOutput();
  // Under the process lock: the format follows the enabled input.
  void UseFormat(const TAudioFormatInfo& format);
  void InitRing();
  HRESULT ChangeGraphState(IMediaControl* control, FILTER_STATE state);

  std::vector<TAudioFilterInputPin*> inputs_;
  std::vector<std::unique_ptr<TAudioFilterInputPin>> moreInputs_;
  // Guards the format, the ring and the processing; taken after the
  // receive lock and after the filter lock, never before either.
  dshowbase::CCritSec processLock_;
  TAudioFormatInfo previousFormat_;
  TAudioFormatInfo format_;
  std::atomic<bool> endOfStreamSeen_{false};
  std::atomic<bool> flushing_{false};
  std::atomic<bool> running_{false};
  TGraphStateChange graphStateChange_;
  TAudioRing ring_;
  std::int32_t tap_[TAudioRing::TapFrames] = {};
};
