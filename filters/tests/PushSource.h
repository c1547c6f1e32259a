// A source filter whose one output pin delivers the bytes the test pushes,
// with a media type the test chooses.
#pragma once

#include "BaseFilter.h"
#include "MediaType.h"

#include <cstring>
#include <vector>

namespace processor_test {

class TPushSource : public dshowbase::CBaseFilter {
public:
  explicit TPushSource(const AM_MEDIA_TYPE& type)
      : CBaseFilter(nullptr, &lock_, GUID_NULL), type_(type), pin_(this, &lock_, type_) {}

  // The returned pointer holds the reference that keeps the filter alive. The raw one put in
  // object adds none, so it may be used only while a reference is held elsewhere.
  static Microsoft::WRL::ComPtr<IBaseFilter> Create(const AM_MEDIA_TYPE& type, TPushSource** object) {
    *object = new TPushSource(type);
    Microsoft::WRL::ComPtr<IBaseFilter> filter;
    (*object)->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
    return filter;
  }

  int GetPinCount() override { return 1; }
  dshowbase::CBasePin* GetPin(int index) override { return index == 0 ? &pin_ : nullptr; }

  // A type given goes with the sample: a format change.
  HRESULT Push(const std::vector<std::uint8_t>& bytes, REFERENCE_TIME start, const AM_MEDIA_TYPE* type = nullptr) {
    IMediaSample* sample = nullptr;
    HRESULT hr = pin_.GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
      return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    std::memcpy(data, bytes.data(), bytes.size());
    // Receivers go by this length, not by the size of the buffer, which is usually larger than the
    // frame.
    sample->SetActualDataLength(static_cast<long>(bytes.size()));
    // One 100 ns unit long, so pushes at 0, 1 and 2 follow each other without gap or overlap.
    REFERENCE_TIME stop = start + 1;
    sample->SetTime(&start, &stop);
    if (type)
      sample->SetMediaType(const_cast<AM_MEDIA_TYPE*>(type));
    // Downstream's answer is returned to the test after the source drops its own reference; a sink
    // that keeps the sample has taken another.
    hr = pin_.Deliver(sample);
    sample->Release();
    return hr;
  }
  HRESULT EndOfStream() { return pin_.DeliverEndOfStream(); }

private:
  class Pin : public dshowbase::CBaseOutputPin {
  public:
    Pin(CBaseFilter* filter, dshowbase::CCritSec* lock, const dshowbase::CMediaType& type)
        : CBaseOutputPin(filter, lock, &result_, L"Out"), type_(type) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override {
      // The format block is not compared, so a proposal with another frame size or header still
      // passes here.
      return type->majortype == type_.majortype && type->subtype == type_.subtype ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, dshowbase::CMediaType* type) override {
      if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
      *type = type_;
      return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
      ALLOCATOR_PROPERTIES wanted = *request, actual{};
      wanted.cBuffers = 4;
      // Room for frames larger than the connected type's: 64x48 YUY2 takes 6144 bytes and 128x96
      // takes 24576.
      wanted.cbBuffer = 65536;
      return allocator->SetProperties(&wanted, &actual);
    }

  private:
    HRESULT result_ = S_OK;
    const dshowbase::CMediaType& type_;
  };

  dshowbase::CCritSec lock_;
  // Stays above pin_, which keeps a reference to it: members are built in this order and destroyed
  // in reverse.
  dshowbase::CMediaType type_;
  Pin pin_;
};

} // namespace processor_test
