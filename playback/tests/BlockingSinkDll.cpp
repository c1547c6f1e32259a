// A filter module for the opening tests of the real KZ.exe, registered by
// the test under its class identifier and forced into KZ's graphs: the
// first sink made in a process blocks the rendering of its graph for good
// (it sets the named event "TarvelBlockingSink.Entered" as it begins to
// wait, and goes on only at "TarvelBlockingSink.Release"); later ones
// refuse every stream.
#include "HangingFilters.h"

#include <atomic>

namespace {

const CLSID CLSID_BlockingSink = {0x2d6a4f0e, 0x8b13, 0x4c55, {0xa4, 0x0d, 0x71, 0x9e, 0x3b, 0x52, 0xc6, 0x08}};

dshowbase::CUnknown* CreateSink(IUnknown*, HRESULT* result) {
  static std::atomic<bool> made{false};
  const bool first = !made.exchange(true);
  // The first sink's events stay open for the process's life.
  HANDLE entered = first ? CreateEventA(nullptr, TRUE, FALSE, "TarvelBlockingSink.Entered") : nullptr;
  HANDLE release = first ? CreateEventA(nullptr, TRUE, FALSE, "TarvelBlockingSink.Release") : nullptr;
  *result = S_OK;
  return new hanging_test::TBlockingSink(first, entered, release, INFINITE);
}

const dshowbase::CFactoryTemplate Templates[] = {{L"Blocking Sink", &CLSID_BlockingSink, CreateSink, nullptr, nullptr}};

} // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return dshowbase::DllGetClassObjectFrom(Templates, clsid, iid, object);
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }
