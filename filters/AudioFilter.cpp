/*
 * Passes the audio of one chosen input to a single output: Transform copies each sample into the
 * output buffer, lets the descendant process it there, and appends the result to a ring that
 * GetSamples reads by the graph clock. Input connections, track switches and format changes inside
 * the stream all meet in UseFormat, which tells the descendant only of real changes. EnsurePins
 * makes the first input and the output on demand, and CompleteConnect adds a disabled spare once
 * the existing inputs are taken. Enable switches tracks with the graph stopped: it moves the
 * Disabled flags, then reconnects the output if the type differs. The pins and process locks are
 * taken inside the filter lock, not around it.
 */
#include "AudioFilter.h"

#include <control.h>
#include <ks.h>
#include <ksmedia.h>
#include <mmreg.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

using Microsoft::WRL::ComPtr;
using dshowbase::CAutoLock;

const IID IID_IAudioFilter = {0x42959911, 0xA7CE, 0x4B8E, {0xBB, 0xC0, 0x4E, 0x89, 0xE8, 0xDB, 0xB2, 0x5C}};

namespace {

// {00000092-0000-0010-8000-00AA00389B71}
const GUID SubtypeAC3SPDIF = {0x00000092, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID SubtypeIEEEFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Compares the format blocks byte by byte. Two empty blocks are equal whatever their pointers are;
// blocks of the same non-zero size also need both pointers to be set.
bool SameFormatBlock(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
  return a.cbFormat == b.cbFormat && (a.cbFormat == 0 || (a.pbFormat && b.pbFormat &&
                                                          std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0));
}

bool SameType(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
  return a.majortype == b.majortype && a.subtype == b.subtype && a.formattype == b.formattype &&
         SameFormatBlock(a, b);
}

} // namespace

// TAudioFilterInputPin

TAudioFilterInputPin::TAudioFilterInputPin(TAudioFilter* filter, HRESULT* result, const wchar_t* name,
                                           bool disabled)
    : CTransformInputPin(filter, result, name), Disabled(disabled), audioFilter_(filter) {}

// The failure code tells upstream that the sample was not taken, so the samples of an unchosen
// track do not reach Transform.
HRESULT STDMETHODCALLTYPE TAudioFilterInputPin::Receive(IMediaSample* sample) {
  CAutoLock lock(transformFilter_->ReceiveLock());
  if (Disabled)
    return E_FAIL;
  return CTransformInputPin::Receive(sample);
}

// Reports success without passing the end on, so that a shorter unchosen track cannot end the
// playback of the chosen one.
HRESULT STDMETHODCALLTYPE TAudioFilterInputPin::EndOfStream() {
  if (Disabled)
    return S_OK;
  return CTransformInputPin::EndOfStream();
}

// The base pin's version only puts this pin into its flushing state. The filter's own BeginFlush
// would also reset the descendant and empty the ring, which belong to the chosen track.
HRESULT STDMETHODCALLTYPE TAudioFilterInputPin::BeginFlush() {
  if (Disabled)
    return CBaseInputPin::BeginFlush();
  return CTransformInputPin::BeginFlush();
}

HRESULT STDMETHODCALLTYPE TAudioFilterInputPin::EndFlush() {
  if (Disabled)
    return CBaseInputPin::EndFlush();
  return CTransformInputPin::EndFlush();
}

HRESULT STDMETHODCALLTYPE TAudioFilterInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                                           double rate) {
  if (Disabled)
    return CBaseInputPin::NewSegment(start, stop, rate);
  return CTransformInputPin::NewSegment(start, stop, rate);
}

// The filter hears of the type only after the base has accepted it, so a refused type cannot
// change the current format.
HRESULT TAudioFilterInputPin::SetMediaType(const AM_MEDIA_TYPE* type) {
  HRESULT hr = CTransformInputPin::SetMediaType(type);
  if (SUCCEEDED(hr))
    audioFilter_->InputTypeSet(this, *type);
  return hr;
}

// TAudioFilter

TAudioFilter::TAudioFilter(const wchar_t*, REFCLSID clsid, IUnknown* outer) : CTransformFilter(outer, clsid) {}

TAudioFilter::~TAudioFilter() = default;

HRESULT STDMETHODCALLTYPE TAudioFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  if (iid == IID_IAudioFilter)
    return dshowbase::GetInterface(static_cast<IAudioFilter*>(this), object);
  if (iid == IID_IAMStreamSelect)
    return dshowbase::GetInterface(static_cast<IAMStreamSelect*>(this), object);
  return CTransformFilter::NonDelegatingQueryInterface(iid, object);
}

// The pins and the list of inputs are under the pins lock, never the filter
// lock: a streaming thread asks for the output pin while it holds the
// receive lock, and a state change holds the filter lock while it waits for
// the receive lock.
void TAudioFilter::EnsurePins() {
  // input_ also marks the work as done, so it is set last. If either allocation fails, nothing is
  // kept in input_ or inputs_ and the next call tries again.
  CAutoLock lock(&pinsLock_);
  if (!input_) {
    HRESULT hr = S_OK;
    auto first = std::unique_ptr<TAudioFilterInputPin>(new (std::nothrow)
                                                           TAudioFilterInputPin(this, &hr, L"Input", false));
    if (!first)
      return;
    HRESULT outHr = S_OK;
    output_.reset(new (std::nothrow) dshowbase::CTransformOutputPin(this, &outHr, L"Output"));
    if (!output_)
      return; // the input goes with it
    // inputs_ holds plain pointers for lookup by track number. The first pin is owned by input_,
    // the later ones by moreInputs_.
    inputs_.push_back(first.get());
    input_ = std::move(first);
  }
}

int TAudioFilter::GetPinCount() {
  EnsurePins();
  CAutoLock lock(&pinsLock_);
  return static_cast<int>(inputs_.size()) + (output_ ? 1 : 0);
}

// The output sits at 1, between the first input and the others, so spare inputs can be added at
// the end without moving existing pins. With three inputs, 0 is inputs_[0], 2 is inputs_[1], 3 is
// inputs_[2], and 4 gives null.
dshowbase::CBasePin* TAudioFilter::GetPin(int index) {
  EnsurePins();
  CAutoLock lock(&pinsLock_);
  if (index == 0)
    return inputs_.empty() ? nullptr : inputs_[0];
  if (index == 1)
    return output_.get();
  if (index >= 2 && index <= static_cast<int>(inputs_.size()))
    return inputs_[index - 1];
  return nullptr;
}

// Takes no lock itself. The result is null while the enabled input has no connection, so callers
// have to check it.
TAudioFilterInputPin* TAudioFilter::EnabledInput() {
  for (TAudioFilterInputPin* pin : inputs_)
    if (!pin->Disabled && pin->IsConnected())
      return pin;
  return nullptr;
}

HRESULT STDMETHODCALLTYPE TAudioFilter::Stop() {
  running_ = false;
  {
    // The process lock is released before the base stops. Stopping waits for the receive lock,
    // whose holder may be in Transform waiting for the process lock, so keeping it here would
    // deadlock.
    CAutoLock lock(&processLock_);
    ring_.Restart();
  }
  HRESULT hr = CTransformFilter::Stop();
  // The base stops its own input; the others follow.
  CAutoLock lock(&filterLock_);
  // Starts at 1 because the base has already dealt with inputs_[0].
  for (std::size_t i = 1; i < inputs_.size(); ++i)
    if (inputs_[i]->IsConnected())
      inputs_[i]->Inactive();
  return hr;
}

HRESULT STDMETHODCALLTYPE TAudioFilter::Pause() {
  // With the flag cleared, GetSamples gives nothing while the filter is paused.
  running_ = false;
  return CTransformFilter::Pause();
}

HRESULT STDMETHODCALLTYPE TAudioFilter::Run(REFERENCE_TIME start) {
  endOfStreamSeen_ = false;
  HRESULT hr = CTransformFilter::Run(start);
  // Set only after the base has started, so a failed Run leaves the sample tap closed.
  if (SUCCEEDED(hr))
    running_ = true;
  return hr;
}

HRESULT TAudioFilter::ReadFormat(const AM_MEDIA_TYPE& type, TAudioFormatInfo& format) {
  if (type.majortype != MEDIATYPE_Audio)
    return VFW_E_INVALIDMEDIATYPE;
  if (type.subtype != MEDIASUBTYPE_PCM && type.subtype != SubtypeIEEEFloat)
    return VFW_E_INVALIDSUBTYPE;
  // A PCMWAVEFORMAT (16 bytes) is enough.
  if (type.formattype != FORMAT_WaveFormatEx || !type.pbFormat || type.cbFormat < sizeof(PCMWAVEFORMAT))
    return VFW_E_TYPE_NOT_ACCEPTED;
  // The structure starts zeroed and takes at most its own size, so a 16-byte block leaves cbSize
  // at 0 and a longer extensible block is cut to the common part.
  WAVEFORMATEX wave{};
  std::memcpy(&wave, type.pbFormat, std::min<std::size_t>(type.cbFormat, sizeof wave));
  TAudioFormatInfo read;
  read.SampleRate = static_cast<std::int32_t>(wave.nSamplesPerSec);
  read.Channels = wave.nChannels;
  read.BitsPerSample = wave.wBitsPerSample;
  if (read.BitsPerSample != 8 && read.BitsPerSample != 16 && read.BitsPerSample != 24 && read.BitsPerSample != 32)
    return VFW_E_TYPE_NOT_ACCEPTED;
  if (read.SampleRate <= 0 || read.Channels <= 0)
    return VFW_E_TYPE_NOT_ACCEPTED;
  // Float can be announced in three places: the subtype, the format tag, or the SubFormat of an
  // extensible block. The last is read only when the block is large enough to hold it. Float is
  // then accepted only with 32 bits.
  bool isFloat = type.subtype == SubtypeIEEEFloat || wave.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
  if (wave.wFormatTag == WAVE_FORMAT_EXTENSIBLE && type.cbFormat >= sizeof(WAVEFORMATEXTENSIBLE)) {
    const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(type.pbFormat);
    if (extensible->SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)
      isFloat = true;
  }
  if (isFloat && read.BitsPerSample != 32)
    return VFW_E_TYPE_NOT_ACCEPTED;
  read.IsFloat = isFloat ? -1 : 0;
  read.IsAC3 = wave.wFormatTag == 0x0092 || wave.wFormatTag == 0x2000 ? -1 : 0;
  read.IsDTS = wave.wFormatTag == 0x0008 || wave.wFormatTag == 0x2001 ? -1 : 0;
  // The caller's record is written only here, so a refused type leaves it as it was.
  format = read;
  return S_OK;
}

HRESULT TAudioFilter::CheckInputType(const AM_MEDIA_TYPE* type) {
  if (!type)
    return E_POINTER;
  TAudioFormatInfo format;
  return ReadFormat(*type, format);
}

void TAudioFilter::InputTypeSet(TAudioFilterInputPin* pin, const AM_MEDIA_TYPE& type) {
  // A disabled input may be connected with another format without disturbing the one in use.
  // Choose reads its type when the track is enabled.
  if (pin->Disabled)
    return;
  TAudioFormatInfo format;
  if (ReadFormat(type, format) == S_OK) {
    CAutoLock lock(&processLock_);
    UseFormat(format);
  }
}

void TAudioFilter::UseFormat(const TAudioFormatInfo& format) {
  TAudioFormatInfo next = format;
  // Size is the length of the last processed sample, set by Transform, and not part of a media
  // type. It is carried over here and made equal on both sides of the comparison, so samples of
  // different length do not count as a format change.
  next.Size = format_.Size;
  format_ = next;
  TAudioFormatInfo previous = previousFormat_;
  previous.Size = next.Size;
  if (!(next == previous)) {
    FormatChanged(format_);
    // A ring of another format no longer fits it.
    if (!ring_.Empty())
      ring_.Init(format_);
  }
  previousFormat_ = format_;
}

TAudioFormatInfo TAudioFilter::CurrentFormat() {
  CAutoLock lock(&processLock_);
  return format_;
}

void TAudioFilter::InitRing() {
  CAutoLock lock(&processLock_);
  // Makes the current format the reference for the next comparison, so that the same format
  // arriving again does not trigger FormatChanged.
  previousFormat_ = format_;
  ring_.Init(format_);
}

HRESULT TAudioFilter::CheckTransform(const AM_MEDIA_TYPE*, const AM_MEDIA_TYPE* output) {
  // No lock: a downstream QueryAccept may come from a streaming thread, and
  // connections change only while the filter is stopped.
  TAudioFilterInputPin* enabled = EnabledInput();
  if (!enabled)
    return VFW_E_NOT_CONNECTED;
  // The type is taken from the enabled input, not from the parameter, because with several inputs
  // only that one decides what the output carries.
  const dshowbase::CMediaType input = enabled->CopyOfMediaType();
  if (input.majortype != MEDIATYPE_Audio)
    return VFW_E_INVALIDMEDIATYPE;
  if (input.subtype != MEDIASUBTYPE_PCM && input.subtype != SubtypeAC3SPDIF && input.subtype != SubtypeIEEEFloat)
    return VFW_E_INVALIDSUBTYPE;
  if (input.formattype != FORMAT_WaveFormatEx)
    return VFW_E_TYPE_NOT_ACCEPTED;
  // The output carries the enabled input's format.
  if (!output || output->majortype != input.majortype || output->subtype != input.subtype ||
      output->formattype != input.formattype || !SameFormatBlock(*output, input))
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT TAudioFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (inputs_.empty() || !inputs_[0]->IsConnected())
    return E_UNEXPECTED;
  const TAudioFormatInfo format = CurrentFormat();
  ALLOCATOR_PROPERTIES wanted = *request;
  wanted.cBuffers = 1;
  // For 16-bit stereo this is 352800 * 2 * 2 = 1,411,200 bytes. The size matters because Transform
  // cuts a sample that does not fit the output buffer. The product is formed in 64 bits.
  const long long size = 352800LL * (format.BitsPerSample / 8) * format.Channels;
  // Never less than what upstream says one of its samples holds.
  const TAudioFilterInputPin* enabled = EnabledInput();
  const long long upstream = enabled ? enabled->CurrentMediaType().lSampleSize : 0;
  wanted.cbBuffer = static_cast<long>(std::max<long long>({size, upstream, 65536}));
  ALLOCATOR_PROPERTIES actual{};
  HRESULT hr = allocator->SetProperties(&wanted, &actual);
  if (FAILED(hr))
    return hr;
  // An allocator may succeed and still grant less than was asked for, so the actual values are
  // checked too.
  if (actual.cBuffers < wanted.cBuffers || actual.cbBuffer < wanted.cbBuffer)
    return E_FAIL;
  return S_OK;
}

HRESULT TAudioFilter::GetMediaType(int position, dshowbase::CMediaType* type) {
  if (!type)
    return E_POINTER;
  CAutoLock lock(&filterLock_);
  if (inputs_.empty() || !inputs_[0]->IsConnected())
    return E_UNEXPECTED;
  if (position < 0)
    return E_INVALIDARG;
  // Only one type is offered, the enabled input's own, since CheckTransform accepts nothing else.
  if (position > 0)
    return VFW_S_NO_MORE_ITEMS;
  TAudioFilterInputPin* enabled = EnabledInput();
  if (!enabled)
    return E_UNEXPECTED;
  *type = enabled->CopyOfMediaType();
  return S_OK;
}

HRESULT TAudioFilter::CompleteConnect(PIN_DIRECTION direction, IPin*) {
  CAutoLock lock(&filterLock_);
  if (direction == PINDIR_INPUT) {
    bool allConnected = true;
    for (TAudioFilterInputPin* pin : inputs_)
      allConnected = allConnected && pin->IsConnected();
    // Keeps one free input for a further track: connecting the first input creates a second,
    // connecting that one a third. While a free input still exists, a connection adds none. The
    // spare starts disabled, so connecting it does not put a second track into the output.
    if (allConnected) {
      HRESULT hr = S_OK;
      auto spare = std::unique_ptr<TAudioFilterInputPin>(new (std::nothrow)
                                                             TAudioFilterInputPin(this, &hr, L"Input", true));
      if (spare) {
        // The pins lock is needed besides the filter lock because GetPinCount and GetPin read the
        // list under the pins lock alone.
        CAutoLock pins(&pinsLock_);
        inputs_.push_back(spare.get());
        moreInputs_.push_back(std::move(spare));
      }
    }
  } else if (!inputs_.empty() && inputs_[0]->IsConnected() && output_ && output_->IsConnected()) {
    InitRing();
  }
  return S_OK;
}

HRESULT TAudioFilter::Transform(IMediaSample* input, IMediaSample* output) {
  BYTE* in = nullptr;
  BYTE* out = nullptr;
  if (FAILED(input->GetPointer(&in)) || FAILED(output->GetPointer(&out)) || !in || !out)
    return E_POINTER;
  // Limits the copy to what the output buffer holds and turns a negative length into 0.
  const long length = std::max(0L, std::min(input->GetActualDataLength(), output->GetSize()));
  std::memcpy(out, in, static_cast<std::size_t>(length));
  output->SetActualDataLength(length);

  // A format change from upstream: the output carries the input's format,
  // so the new type goes on downstream with this sample.
  CAutoLock lock(&processLock_);
  AM_MEDIA_TYPE* changed = nullptr;
  if (input->GetMediaType(&changed) == S_OK && changed) {
    TAudioFormatInfo format;
    const HRESULT hr = ReadFormat(*changed, format);
    if (hr == S_OK) {
      output->SetMediaType(changed);
      output_->SetMediaType(changed);
    }
    // GetMediaType on a sample hands over an allocated copy, so it is freed here whether or not
    // the format was accepted.
    dshowbase::DeleteMediaType(changed);
    if (hr != S_OK)
      return S_OK; // passed on unprocessed
    UseFormat(format);
  }
  REFERENCE_TIME start = 0, stop = 0;
  if (FAILED(output->GetTime(&start, &stop)))
    start = 0;
  ring_.NoteTime(start);
  // Audio marked as AC3 or DTS leaves as the plain copy made above: it is neither processed nor
  // added to the ring.
  if (format_.IsAC3 || format_.IsDTS)
    return S_OK;
  format_.Size = length;
  Process(out, format_);
  // Appended after Process, so the tap delivers the audio as the descendant left it.
  ring_.Append(out, static_cast<std::size_t>(length));
  return S_OK;
}

HRESULT TAudioFilter::EndOfStream() {
  endOfStreamSeen_ = true;
  return CTransformFilter::EndOfStream();
}

HRESULT TAudioFilter::BeginFlush() {
  {
    // Taking the process lock waits for a sample that is being processed, so Reset does not run in
    // the middle of Process. The lock is released before the base carries on with the flush.
    CAutoLock lock(&processLock_);
    Reset();
    flushing_ = true;
    ring_.Restart();
  }
  return CTransformFilter::BeginFlush();
}

HRESULT TAudioFilter::EndFlush() {
  flushing_ = false;
  return CTransformFilter::EndFlush();
}

HRESULT STDMETHODCALLTYPE TAudioFilter::GetSamples(std::int32_t** samples, std::int32_t* count) {
  if (!samples || !count)
    return E_POINTER;
  *samples = nullptr;
  *count = 0;
  // Holds clock_ and start_ steady while they are used. The process lock follows inside it, in the
  // order the header asks for.
  CAutoLock filterLock(&filterLock_);
  if (flushing_ || !running_ || endOfStreamSeen_ || !clock_)
    return S_FALSE;
  REFERENCE_TIME now = 0;
  if (FAILED(clock_->GetTime(&now)))
    return S_FALSE;
  CAutoLock lock(&processLock_);
  std::size_t available = 0;
  // Clock time minus the start time given to Run is the stream time. With the clock at 50,000,000
  // and a start of 20,000,000, the ring is searched at 30,000,000, which is 3 seconds in units of
  // 100 ns.
  const std::uint8_t* at = ring_.Find(now - start_, &available);
  if (!at)
    return S_FALSE;
  const std::size_t bytes = std::min<std::size_t>(available, TAudioRing::TapFrames);
  // The samples go into tap_, a member of the filter. The caller gets a borrowed pointer that it
  // must not free and whose contents the next successful call overwrites.
  ExtractFirstChannel(at, bytes, format_.IsFloat != 0, format_.Channels, format_.BitsPerSample, tap_);
  *samples = tap_;
  *count = static_cast<std::int32_t>(bytes);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TAudioFilter::Count(DWORD* count) {
  if (!count)
    return E_POINTER;
  EnsurePins();
  // The last input is the unconnected spare and is left out: two connected tracks make three
  // inputs and a count of 2.
  CAutoLock lock(&filterLock_);
  *count = inputs_.empty() ? 0 : static_cast<DWORD>(inputs_.size() - 1);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TAudioFilter::Info(LONG index, AM_MEDIA_TYPE** type, DWORD* flags, LCID*,
                                             DWORD* group, WCHAR** name, IUnknown** object, IUnknown** unknown) {
  if (object)
    *object = nullptr;
  if (unknown)
    *unknown = nullptr;
  EnsurePins();
  CAutoLock lock(&filterLock_);
  if (index < 0 || index >= static_cast<LONG>(inputs_.size()))
    return S_FALSE;
  TAudioFilterInputPin* pin = inputs_[index];
  // The type and the name are allocated for the caller, who has to free them. An input without a
  // connection gives a null type.
  if (type) {
    // A copy: the streaming thread changes the type with a format change.
    const dshowbase::CMediaType current = pin->CopyOfMediaType();
    *type = pin->IsConnected() ? dshowbase::CreateMediaType(&current) : nullptr;
  }
  if (group)
    *group = 1;
  if (flags)
    *flags = pin->Disabled ? 0 : AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE;
  if (name) {
    const std::wstring text = L"Audio Track " + std::to_wstring(index + 1);
    if (FAILED(dshowbase::CopyToTaskMemory(text.c_str(), name)))
      *name = nullptr;
  }
  return S_OK;
}

// Switches to the track of the index. Switching everything off or on is refused, because one input
// at a time is enabled. An unknown index, an unconnected input or the track already playing gives
// S_FALSE and leaves the graph alone.
HRESULT STDMETHODCALLTYPE TAudioFilter::Enable(LONG index, DWORD flags) {
  if (flags == 0 || (flags & AMSTREAMSELECTENABLE_ENABLEALL))
    return E_NOTIMPL;
  ComPtr<IMediaControl> control;
  {
    CAutoLock lock(&filterLock_);
    if (index < 0 || index >= static_cast<LONG>(inputs_.size()))
      return S_FALSE;
    TAudioFilterInputPin* pin = inputs_[index];
    if (!pin->IsConnected() || !pin->Disabled)
      return S_FALSE;
    if (graph_)
      graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(control.GetAddressOf()));
  }
  // Not under the lock: stopping waits for the streaming threads.
  const bool wasRunning = running_;
  // running_ had to be read before this point, since stopping the graph calls Stop, which clears
  // it. Without a graph there is no control, and only the flags and the format change.
  if (control) {
    // A graph that cannot be stopped now keeps its track.
    const HRESULT stopped = ChangeGraphState(control.Get(), State_Stopped);
    if (FAILED(stopped))
      return stopped;
  }
  // Noted before Choose overwrites the flags, so the old track can be restored if the output
  // cannot be reconnected.
  LONG previous = -1;
  {
    CAutoLock lock(&filterLock_);
    for (std::size_t i = 0; i < inputs_.size(); ++i)
      if (!inputs_[i]->Disabled && inputs_[i]->IsConnected())
        previous = static_cast<LONG>(i);
  }
  Choose(index);
  // A track of another format needs an output of that format, and buffers
  // of its size; when downstream refuses it, the old track stays.
  HRESULT hr = ReconnectOutput();
  if (FAILED(hr) && previous >= 0) {
    Choose(previous);
    ReconnectOutput();
  }
  if (wasRunning && control)
    ChangeGraphState(control.Get(), State_Running);
  // The reconnection's failure is returned even when the old track was restored, so the caller
  // knows that the switch did not happen.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT TAudioFilter::ChangeGraphState(IMediaControl* control, FILTER_STATE state) {
  if (graphStateChange_)
    return graphStateChange_(control, state);
  return state == State_Stopped ? control->Stop() : control->Run();
}

// Does not check the index; Enable has done so. The descendant hears of a new format from here,
// through UseFormat, before the output is reconnected.
void TAudioFilter::Choose(LONG index) {
  CAutoLock lock(&filterLock_);
  for (std::size_t i = 0; i < inputs_.size(); ++i)
    inputs_[i]->Disabled = static_cast<LONG>(i) != index;
  TAudioFormatInfo format;
  if (ReadFormat(inputs_[index]->CurrentMediaType(), format) == S_OK) {
    CAutoLock process(&processLock_);
    UseFormat(format);
  }
}

HRESULT TAudioFilter::ReconnectOutput() {
  IPin* peer = output_ ? output_->GetConnected() : nullptr;
  // With no downstream pin or no graph there is nothing to renegotiate, and the switch counts as
  // successful.
  if (!peer || !graph_)
    return S_OK;
  // Both types are copied under the filter lock, which is released before the graph is asked to
  // reconnect. The current type is kept for the way back.
  dshowbase::CMediaType wanted, current;
  {
    CAutoLock lock(&filterLock_);
    TAudioFilterInputPin* enabled = EnabledInput();
    if (!enabled)
      return S_OK;
    wanted = enabled->CurrentMediaType();
    current = output_->CurrentMediaType();
  }
  if (SameType(wanted, current))
    return S_OK;
  // Holds a reference of its own, because disconnecting releases the one the output pin has on its
  // peer.
  ComPtr<IPin> downstream(peer);
  graph_->Disconnect(output_.get());
  // The graph's Disconnect breaks only the side it is given, so both pins are disconnected.
  graph_->Disconnect(downstream.Get());
  HRESULT hr = graph_->ConnectDirect(output_.get(), downstream.Get(), &wanted);
  // Restores the old connection but still returns the first failure, which makes Enable go back to
  // the previous track.
  if (FAILED(hr))
    graph_->ConnectDirect(output_.get(), downstream.Get(), &current);
  return hr;
}
