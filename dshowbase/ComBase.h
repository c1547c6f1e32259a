// COM object plumbing shared by the filters: a reference-counted object
// base that supports aggregation, critical sections and the module-wide
// object and lock counts behind DllCanUnloadNow.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <atomic>

namespace dshowbase {

// The module handle, set by DllEntryPoint; resources are loaded from it.
HINSTANCE ModuleInstance();
void SetModuleInstance(HINSTANCE instance);

// Live objects and server locks of the module.
void LockModule(bool lock);
bool ModuleCanUnload();

// The IUnknown of an object that is not seen by an aggregating outer
// object. Its table has the same layout as IUnknown's.
struct INonDelegatingUnknown {
  virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

// Base of every COM object of the module. With an outer unknown the object
// is aggregated: its public IUnknown methods go to the outer object, and
// only the outer object holds the non-delegating unknown.
class CUnknown : public INonDelegatingUnknown {
public:
  explicit CUnknown(IUnknown* outer);
  virtual ~CUnknown();
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;

  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

  // The unknown that public IUnknown calls go to.
  IUnknown* GetOwner() const { return owner_; }

protected:
  IUnknown* NonDelegatingUnknown() {
    return reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this));
  }

private:
  IUnknown* owner_;
  std::atomic<LONG> refs_{0};
};

// Takes over a reference the caller already owns (an out parameter such as
// QueryPinInfo's filter, or a new object). The system header's
// ComPtr::Attach adds a reference of its own: taking one over with it
// keeps the object alive for good.
template <class T> Microsoft::WRL::ComPtr<T> Adopt(T* owned);

// Whether two interface pointers belong to one COM object: their IUnknowns
// are the same. The system header's ComPtr compares only whether each is
// set, so identities are compared here as plain pointers.
inline bool SameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return false;
  IUnknown* ua = nullptr;
  IUnknown* ub = nullptr;
  const bool same = SUCCEEDED(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua))) &&
                    SUCCEEDED(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub))) && ua == ub;
  if (ua) ua->Release();
  if (ub) ub->Release();
  return same;
}

template <class T> Microsoft::WRL::ComPtr<T> Adopt(T* owned) {
  Microsoft::WRL::ComPtr<T> pointer;
  *pointer.GetAddressOf() = owned;
  return pointer;
}

// A COM object of one interface besides IUnknown, not aggregated: made with
// one reference (take it over with Adopt), freed with its last.
template <class TInterface> class TOneInterfaceObject : public TInterface {
public:
  TOneInterfaceObject() = default;
  TOneInterfaceObject(const TOneInterfaceObject&) = delete;
  TOneInterfaceObject& operator=(const TOneInterfaceObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid != IID_IUnknown && iid != __uuidof(TInterface) && !AnswersTo(iid)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<TInterface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

protected:
  virtual ~TOneInterfaceObject() = default;
  // Another identifier it answers to with the same pointer.
  virtual bool AnswersTo(REFIID) const { return false; }

private:
  std::atomic<ULONG> refs_{1};
};

// Hands out an interface pointer with a reference added.
HRESULT GetInterface(IUnknown* object, void** out);

// A CoTaskMemAlloc copy of a string, as interfaces hand text out.
HRESULT CopyToTaskMemory(const wchar_t* text, LPWSTR* out);
inline HRESULT AMGetWideString(const wchar_t* text, LPWSTR* out) { return CopyToTaskMemory(text, out); }

class CCritSec {
public:
  CCritSec() { InitializeCriticalSection(&section_); }
  ~CCritSec() { DeleteCriticalSection(&section_); }
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;
  void Lock() { EnterCriticalSection(&section_); }
  void Unlock() { LeaveCriticalSection(&section_); }

private:
  CRITICAL_SECTION section_;
};

class CAutoLock {
public:
  explicit CAutoLock(CCritSec* lock) : lock_(lock) { lock_->Lock(); }
  ~CAutoLock() { lock_->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

private:
  CCritSec* lock_;
};

} // namespace dshowbase

// Public IUnknown methods of a class derived from CUnknown that also
// implements interfaces: every call goes to the owner.
#define DSHOWBASE_DECLARE_IUNKNOWN                                                           \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {             \
    return GetOwner()->QueryInterface(iid, object);                                          \
  }                                                                                          \
  ULONG STDMETHODCALLTYPE AddRef() override { return GetOwner()->AddRef(); }                 \
  ULONG STDMETHODCALLTYPE Release() override { return GetOwner()->Release(); }
