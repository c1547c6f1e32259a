/*
 * Serves a module's COM classes from one table of factory templates, which the caller passes in on
 * each call. A request for a class object searches the table by CLSID and wraps the match in a
 * CClassFactory, whose CreateInstance calls the template's creation routine. Loading and unloading
 * run the optional init routines over the same table. Registration walks it too, first for the
 * CLSID keys and then for the filter mapper; removal goes the other way round. The factory keeps a
 * reference into the table, so the table must outlive every factory.
 */
#include "ComServer.h"

#include <uuids.h>
#include <wrl/client.h>

#include <new>
#include <string>

namespace dshowbase {

using Microsoft::WRL::ComPtr;

// CClassFactory

CClassFactory::CClassFactory(const CFactoryTemplate& entry) : CUnknown(nullptr), entry_(entry) {}

HRESULT STDMETHODCALLTYPE CClassFactory::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (iid == IID_IClassFactory)
    return GetInterface(static_cast<IClassFactory*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// Objects start with a reference count of 0, so a temporary reference is held around the query. If
// the query succeeds, the count goes 0, 1, 2 and back to 1, which is the caller's reference. If it
// fails, the count falls back to 0 and the object goes with it.
HRESULT STDMETHODCALLTYPE CClassFactory::CreateInstance(IUnknown* outer, REFIID iid,
                                                        void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  // An aggregated object hands out only its non-delegating unknown.
  if (outer && iid != IID_IUnknown)
    return E_NOINTERFACE;
  HRESULT hr = S_OK;
  CUnknown* created = entry_.createInstance(outer, &hr);
  if (!created)
    return FAILED(hr) ? hr : E_OUTOFMEMORY;
  // The routine may hand back an object and still report a failure. No reference has been taken
  // yet, so the object is deleted directly.
  if (FAILED(hr)) {
    delete created;
    return hr;
  }
  created->NonDelegatingAddRef();
  hr = created->NonDelegatingQueryInterface(iid, object);
  created->NonDelegatingRelease();
  return hr;
}

// Locks count against unloading for the whole module, not for this one factory.
HRESULT STDMETHODCALLTYPE CClassFactory::LockServer(BOOL lock) {
  LockModule(lock != FALSE);
  return S_OK;
}

// Exports

HRESULT DllGetClassObjectFrom(std::span<const CFactoryTemplate> templates, REFCLSID clsid,
                              REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IClassFactory)
    return E_NOINTERFACE;
  // The first template with the class id wins, so a duplicate further down the table is not
  // reached.
  for (const CFactoryTemplate& entry : templates) {
    if (*entry.clsid != clsid)
      continue;
    auto* factory = new (std::nothrow) CClassFactory(entry);
    if (!factory)
      return E_OUTOFMEMORY;
    factory->NonDelegatingAddRef();
    HRESULT hr = factory->NonDelegatingQueryInterface(iid, object);
    factory->NonDelegatingRelease();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

// S_FALSE tells COM to keep the module loaded.
HRESULT DllCanUnloadNowImpl() { return ModuleCanUnload() ? S_OK : S_FALSE; }

BOOL DllEntryPoint(std::span<const CFactoryTemplate> templates, HINSTANCE instance,
                   DWORD reason) {
  switch (reason) {
  case DLL_PROCESS_ATTACH:
    // Thread attach and detach do nothing here, so their notifications are switched off.
    DisableThreadLibraryCalls(instance);
    // The instance is stored before the init routines run; AMovieDllRegisterServer2 later reads
    // the module's path through it.
    SetModuleInstance(instance);
    for (const CFactoryTemplate& entry : templates)
      if (entry.initRoutine)
        entry.initRoutine(TRUE, entry.clsid);
    break;
  case DLL_PROCESS_DETACH:
    for (const CFactoryTemplate& entry : templates)
      if (entry.initRoutine)
        entry.initRoutine(FALSE, entry.clsid);
    break;
  default:
    break;
  }
  return TRUE;
}

// Registration

namespace {

std::wstring ClassKeyName(const CLSID& clsid) {
  // A GUID in braces takes 38 characters and a terminator, 39 in all, so 40 is enough.
  wchar_t text[40] = L"";
  StringFromGUID2(clsid, text, 40);
  return std::wstring(L"CLSID\\") + text;
}

// A null name sets the key's default value. The size is in bytes and includes the terminator:
// "Both" gives (4 + 1) * 2 = 10.
LSTATUS SetStringValue(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

HRESULT RegisterClassKeys(const CFactoryTemplate& entry, const std::wstring& modulePath) {
  std::wstring keyName = ClassKeyName(*entry.clsid);
  HKEY classKey = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, nullptr, 0,
                                   KEY_WRITE, nullptr, &classKey, nullptr);
  if (status != ERROR_SUCCESS)
    return HRESULT_FROM_WIN32(status);
  status = SetStringValue(classKey, nullptr, entry.name);
  // Each step runs only if the one before it succeeded, so the first error reaches the end, and
  // each key that was opened is closed on the way.
  HKEY serverKey = nullptr;
  if (status == ERROR_SUCCESS)
    status = RegCreateKeyExW(classKey, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr,
                             &serverKey, nullptr);
  if (status == ERROR_SUCCESS) {
    status = SetStringValue(serverKey, nullptr, modulePath);
    if (status == ERROR_SUCCESS)
      status = SetStringValue(serverKey, L"ThreadingModel", L"Both");
    RegCloseKey(serverKey);
  }
  RegCloseKey(classKey);
  return HRESULT_FROM_WIN32(status);
}

// Deletes the class key with its subkeys. A missing key counts as success, so removal can be
// repeated.
HRESULT UnregisterClassKeys(const CFactoryTemplate& entry) {
  LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKeyName(*entry.clsid).c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK
                                                                    : HRESULT_FROM_WIN32(status);
}

} // namespace

// The calling thread must have COM initialised, as AMovieDllRegisterServer2 arranges, since the
// mapper is itself a COM object.
HRESULT RegisterFilterSetup(const AMOVIESETUP_FILTER& setup, bool doRegister) {
  ComPtr<IFilterMapper2> mapper;
  HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&mapper));
  if (FAILED(hr))
    return hr;
  if (!doRegister) {
    hr = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *setup.clsid);
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? S_OK : hr;
  }
  REGFILTER2 filter{};
  // Version 1 makes the mapper read the pins as REGFILTERPINS, the type of setup.pins.
  filter.dwVersion = 1;
  filter.dwMerit = setup.merit;
  filter.cPins = setup.pinCount;
  filter.rgPins = setup.pins;
  return mapper->RegisterFilter(*setup.clsid, setup.name, nullptr, &CLSID_LegacyAmFilterCategory,
                                nullptr, &filter);
}

HRESULT AMovieDllRegisterServer2(std::span<const CFactoryTemplate> templates, BOOL doRegister) {
  wchar_t path[MAX_PATH] = L"";
  DWORD length = GetModuleFileNameW(ModuleInstance(), path, MAX_PATH);
  // A result of MAX_PATH means that the path was cut off, and a cut path must not reach the
  // registry.
  if (length == 0 || length >= MAX_PATH)
    return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);

  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HRESULT hr = S_OK;
  if (doRegister) {
    for (const CFactoryTemplate& entry : templates) {
      hr = RegisterClassKeys(entry, path);
      if (FAILED(hr))
        break;
    }
    for (const CFactoryTemplate& entry : templates) {
      if (FAILED(hr))
        break;
      if (entry.setupFilter)
        hr = RegisterFilterSetup(*entry.setupFilter, true);
    }
  } else {
    // Removal goes on after a failure, so that as much as possible is cleared, and returns the
    // first error. Registration stops at its first error instead.
    for (const CFactoryTemplate& entry : templates) {
      if (entry.setupFilter) {
        HRESULT one = RegisterFilterSetup(*entry.setupFilter, false);
        if (FAILED(one) && SUCCEEDED(hr))
          hr = one;
      }
    }
    for (const CFactoryTemplate& entry : templates) {
      HRESULT one = UnregisterClassKeys(entry);
      if (FAILED(one) && SUCCEEDED(hr))
        hr = one;
    }
  }
  // Only a successful initialisation is balanced. If the thread already belongs to another kind of
  // apartment, the call fails but COM stays usable. The mappers are gone by now, as each lives
  // only inside RegisterFilterSetup.
  if (SUCCEEDED(init))
    CoUninitialize();
  return hr;
}

} // namespace dshowbase
