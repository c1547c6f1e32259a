// A filter module for the opening tests of the real KZ.exe, registered by
// the test under its class identifiers and forced into KZ's graphs.
// The blocking sink: the first one made in a process blocks the rendering
// of its graph for good (it sets the named event
// "TarvelBlockingSink.Entered" as it begins to wait, and goes on only at
// "TarvelBlockingSink.Release"); later ones refuse every stream.
// The opening gate: every one holds the rendering of its graph up until the
// test lets it go (it sets "TarvelOpeningGate.Entered" and waits for
// "TarvelOpeningGate.Release", both releasing one waiter at a time), then
// refuses every stream, so that the file renders as it would without it.
// The long gate: the same with its own events, "TarvelLongGate.Entered" and
// "TarvelLongGate.Release", holding up to three fail-safes: longer than the
// bound of an opening.
// The stop gate: a filter without pins whose Stop sets
// "TarvelStopGate.Entered" and returns only at "TarvelStopGate.Release" (or
// after three fail-safes): a graph that hangs as it stops.
#include "HangingFilters.h"

#include <atomic>

namespace {

const CLSID CLSID_BlockingSink = {0x2d6a4f0e, 0x8b13, 0x4c55, {0xa4, 0x0d, 0x71, 0x9e, 0x3b, 0x52, 0xc6, 0x08}};
const CLSID CLSID_OpeningGate = {0x7b0e5c41, 0x2f9a, 0x4d63, {0x8e, 0x15, 0x3c, 0x94, 0xa1, 0xd0, 0xb2, 0x7e}};
const CLSID CLSID_LongGate = {0x3e8d2a67, 0x51c4, 0x4b9f, {0xa2, 0x6e, 0x0f, 0x7b, 0x93, 0xd4, 0x18, 0xc5}};
const CLSID CLSID_StopGate = {0x9c41f7d2, 0x6a08, 0x4e35, {0xb7, 0x1d, 0x52, 0xe8, 0x0c, 0x9a, 0x3f, 0x64}};

dshowbase::CUnknown* CreateSink(IUnknown*, HRESULT* result) {
  static std::atomic<bool> made{false};
  const bool first = !made.exchange(true);
  // The first sink's events stay open for the process's life.
  HANDLE entered = first ? CreateEventA(nullptr, TRUE, FALSE, "TarvelBlockingSink.Entered") : nullptr;
  HANDLE release = first ? CreateEventA(nullptr, TRUE, FALSE, "TarvelBlockingSink.Release") : nullptr;
  *result = S_OK;
  return new hanging_test::TBlockingSink(first, entered, release, INFINITE);
}

dshowbase::CUnknown* CreateGate(IUnknown*, HRESULT* result) {
  // Open for the process's life.
  static const HANDLE entered = CreateEventA(nullptr, FALSE, FALSE, "TarvelOpeningGate.Entered");
  static const HANDLE release = CreateEventA(nullptr, FALSE, FALSE, "TarvelOpeningGate.Release");
  *result = S_OK;
  return new hanging_test::TBlockingSink(true, entered, release, hanging_test::FailSafeMs, true);
}

dshowbase::CUnknown* CreateLongGate(IUnknown*, HRESULT* result) {
  // Open for the process's life.
  static const HANDLE entered = CreateEventA(nullptr, FALSE, FALSE, "TarvelLongGate.Entered");
  static const HANDLE release = CreateEventA(nullptr, FALSE, FALSE, "TarvelLongGate.Release");
  *result = S_OK;
  return new hanging_test::TBlockingSink(true, entered, release, 3 * hanging_test::FailSafeMs, true);
}

class TStopGate : public dshowbase::CBaseFilter {
public:
  TStopGate(HANDLE entered, HANDLE release)
      : CBaseFilter(nullptr, &lock_, GUID_NULL), entered_(entered), release_(release) {}
  HRESULT STDMETHODCALLTYPE Stop() override {
    SetEvent(entered_);
    WaitForSingleObject(release_, 3 * hanging_test::FailSafeMs);
    return CBaseFilter::Stop();
  }
  int GetPinCount() override { return 0; }
  dshowbase::CBasePin* GetPin(int) override { return nullptr; }

private:
  dshowbase::CCritSec lock_;
  HANDLE entered_;
  HANDLE release_;
};

dshowbase::CUnknown* CreateStopGate(IUnknown*, HRESULT* result) {
  // Open for the process's life.
  static const HANDLE entered = CreateEventA(nullptr, FALSE, FALSE, "TarvelStopGate.Entered");
  static const HANDLE release = CreateEventA(nullptr, FALSE, FALSE, "TarvelStopGate.Release");
  *result = S_OK;
  return new TStopGate(entered, release);
}

const dshowbase::CFactoryTemplate Templates[] = {
    {L"Blocking Sink", &CLSID_BlockingSink, CreateSink, nullptr, nullptr},
    {L"Opening Gate", &CLSID_OpeningGate, CreateGate, nullptr, nullptr},
    {L"Long Opening Gate", &CLSID_LongGate, CreateLongGate, nullptr, nullptr},
    {L"Stop Gate", &CLSID_StopGate, CreateStopGate, nullptr, nullptr}};

} // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return dshowbase::DllGetClassObjectFrom(Templates, clsid, iid, object);
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }
