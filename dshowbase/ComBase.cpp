/*
 * Counts references per object and live objects per module. Each CUnknown adds itself to the
 * module count while it exists, and unloading is possible only when that count and the server
 * locks are both zero.
 */
#include "ComBase.h"

#include <cstring>
#include <cwchar>

namespace dshowbase {

namespace {
HINSTANCE moduleInstance = nullptr;
std::atomic<LONG> activeObjects{0};
std::atomic<LONG> serverLocks{0};
} // namespace

HINSTANCE ModuleInstance() { return moduleInstance; }
void SetModuleInstance(HINSTANCE instance) { moduleInstance = instance; }

void LockModule(bool lock) {
  if (lock)
    ++serverLocks;
  else
    --serverLocks;
}
bool ModuleCanUnload() { return activeObjects == 0 && serverLocks == 0; }

// The reference count starts at zero, so the creator must query or add a reference before anything
// releases the object.
CUnknown::CUnknown(IUnknown* outer) : owner_(outer ? outer : NonDelegatingUnknown()) {
  ++activeObjects;
}

CUnknown::~CUnknown() { --activeObjects; }

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  if (iid == IID_IUnknown)
    return GetInterface(NonDelegatingUnknown(), object);
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease() {
  LONG left = --refs_;
  if (left == 0) {
    // Guards against a release from within the destructor.
    refs_ = 1;
    delete this;
  }
  return left > 0 ? left : 0;
}

// Does no query: the pointer passed in must already be the wanted interface.
HRESULT GetInterface(IUnknown* object, void** out) {
  if (!out)
    return E_POINTER;
  *out = object;
  object->AddRef();
  return S_OK;
}

HRESULT CopyToTaskMemory(const wchar_t* text, LPWSTR* out) {
  if (!out)
    return E_POINTER;
  // Includes the terminator: "ab" takes 3 * 2 = 6 bytes.
  size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*out)
    return E_OUTOFMEMORY;
  std::memcpy(*out, text, bytes);
  return S_OK;
}

} // namespace dshowbase
