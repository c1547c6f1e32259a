#include "ReadGate.h"

#include "MediaType.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include <new>

using Microsoft::WRL::ComPtr;
using namespace dshowbase;

// {5F827A24-F395-4844-903E-BDCF06CBAFA3}
const CLSID CLSID_ReadGate = {0x5f827a24, 0xf395, 0x4844, {0x90, 0x3e, 0xbd, 0xcf, 0x06, 0xcb, 0xaf, 0xa3}};

// Takes the reader's pin: a file read by pulling.
class TReadGate::TInput : public CBasePin {
public:
  TInput(TReadGate* gate, HRESULT* result) : CBasePin(gate, &gate->filterLock_, result, L"Input", PINDIR_INPUT), gate_(gate) {}

  HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }

  HRESULT CheckConnect(IPin* pin) override {
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr)) return hr;
    ComPtr<IAsyncReader> reader;
    if (FAILED(pin->QueryInterface(IID_PPV_ARGS(&reader)))) return E_NOINTERFACE;
    const CAutoLock lock(&gate_->readerLock_);
    gate_->reader_ = reader;
    return S_OK;
  }
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override {
    return type->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
  }
  // The reader stays when the pin is disconnected: as the parser read it
  // directly, it reads on until the gate is closed or goes.

private:
  TReadGate* gate_;
};

// Hands the file on to the parser, with the type the reader gave it.
class TReadGate::TOutput : public CBasePin, public IAsyncReader {
public:
  TOutput(TReadGate* gate, HRESULT* result)
      : CBasePin(gate, &gate->filterLock_, result, L"Output", PINDIR_OUTPUT), gate_(gate) {}

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IAsyncReader) return GetInterface(static_cast<IAsyncReader*>(this), object);
    return CBasePin::NonDelegatingQueryInterface(iid, object);
  }

  // IPin: an output pin takes no data from its peer.
  HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }

  HRESULT CheckConnect(IPin* pin) override {
    return gate_->input_->IsConnected() ? CBasePin::CheckConnect(pin) : VFW_E_NOT_CONNECTED;
  }
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override {
    const CMediaType input = gate_->input_->CopyOfMediaType();
    return gate_->input_->IsConnected() && type->majortype == input.majortype && type->subtype == input.subtype
               ? S_OK
               : S_FALSE;
  }
  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (position != 0 || !gate_->input_->IsConnected()) return VFW_S_NO_MORE_ITEMS;
    *type = gate_->input_->CopyOfMediaType();
    return S_OK;
  }

  // IAsyncReader: the reader's answers while the gate is open.
  HRESULT STDMETHODCALLTYPE RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                             IMemAllocator** actual) override {
    const ComPtr<IAsyncReader> reader = gate_->Reader();
    return reader ? reader->RequestAllocator(preferred, properties, actual) : Refused();
  }
  HRESULT STDMETHODCALLTYPE Request(IMediaSample* sample, DWORD_PTR user) override {
    const ComPtr<IAsyncReader> reader = Read();
    return reader ? reader->Request(sample, user) : Refused();
  }
  HRESULT STDMETHODCALLTYPE WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) override {
    const ComPtr<IAsyncReader> reader = gate_->Reader();
    if (reader) return reader->WaitForNext(timeout, sample, user);
    if (sample) *sample = nullptr;
    if (user) *user = 0;
    return Refused();
  }
  HRESULT STDMETHODCALLTYPE SyncReadAligned(IMediaSample* sample) override {
    const ComPtr<IAsyncReader> reader = Read();
    return reader ? reader->SyncReadAligned(sample) : Refused();
  }
  HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
    const ComPtr<IAsyncReader> reader = Read();
    return reader ? reader->SyncRead(position, length, buffer) : Refused();
  }
  HRESULT STDMETHODCALLTYPE Length(LONGLONG* total, LONGLONG* available) override {
    const ComPtr<IAsyncReader> reader = gate_->Reader();
    return reader ? reader->Length(total, available) : Refused();
  }
  // One method for IAsyncReader's and for IPin's of the same name, which
  // no one calls on an output pin.
  HRESULT STDMETHODCALLTYPE BeginFlush() override {
    const ComPtr<IAsyncReader> reader = gate_->Reader();
    return reader ? reader->BeginFlush() : S_OK;
  }
  HRESULT STDMETHODCALLTYPE EndFlush() override {
    const ComPtr<IAsyncReader> reader = gate_->Reader();
    return reader ? reader->EndFlush() : S_OK;
  }

private:
  // The reader for a read, once the hook has run.
  ComPtr<IAsyncReader> Read() {
    if (gate_->BeforeRead && !gate_->Closed()) gate_->BeforeRead();
    return gate_->Reader();
  }
  // What a read gets once the gate is closed (or before it is connected).
  static HRESULT Refused() { return E_ABORT; }

  TReadGate* gate_;
};

TReadGate::TReadGate() : CBaseFilter(nullptr, &filterLock_, CLSID_ReadGate) {
  HRESULT hr = S_OK;
  input_ = std::make_unique<TInput>(this, &hr);
  output_ = std::make_unique<TOutput>(this, &hr);
}

TReadGate::~TReadGate() = default;

ComPtr<TReadGate> TReadGate::Create() {
  auto* made = new (std::nothrow) TReadGate;
  if (!made) return nullptr;
  made->NonDelegatingAddRef();
  return Adopt(made);
}

CBasePin* TReadGate::GetPin(int index) {
  if (index == 0) return input_.get();
  if (index == 1) return output_.get();
  return nullptr;
}

ComPtr<IAsyncReader> TReadGate::Reader() {
  const CAutoLock lock(&readerLock_);
  return closed_ ? nullptr : reader_;
}

void TReadGate::Close() {
  ComPtr<IAsyncReader> reader = Reader();
  closed_ = true;
  // Requests the reader has queued come back at once, failed.
  if (reader) reader->BeginFlush();
}
