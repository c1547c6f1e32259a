// The in-process server side of a filter module: the factory templates
// that name its classes, the class factory behind DllGetClassObject, and
// registration of the classes and filters.
#pragma once

#include "ComBase.h"

#include <strmif.h>

#include <span>

namespace dshowbase {

// What a filter registers with the filter mapper.
using AMOVIESETUP_MEDIATYPE = REGPINTYPES;
using AMOVIESETUP_PIN = REGFILTERPINS;
struct AMOVIESETUP_FILTER {
  const CLSID* clsid;
  const WCHAR* name;
  DWORD merit;
  UINT pinCount;
  const AMOVIESETUP_PIN* pins;
};

// Creates an object with a reference count of 0; reports failures through
// the result and returns null then.
using CreateInstanceRoutine = CUnknown* (*)(IUnknown* outer, HRESULT* result);
// Called for every template when the module loads (TRUE) and unloads.
using InitRoutine = void (*)(BOOL loading, const CLSID* clsid);

struct CFactoryTemplate {
  const WCHAR* name;
  const CLSID* clsid;
  CreateInstanceRoutine createInstance;
  InitRoutine initRoutine;
  const AMOVIESETUP_FILTER* setupFilter;
};

class CClassFactory : public CUnknown, public IClassFactory {
public:
  explicit CClassFactory(const CFactoryTemplate& entry);

  DSHOWBASE_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
  const CFactoryTemplate& entry_;
};

// The bodies of the module's exports, over the module's template table.
HRESULT DllGetClassObjectFrom(std::span<const CFactoryTemplate> templates, REFCLSID clsid,
                              REFIID iid, void** object);
HRESULT DllCanUnloadNowImpl();
BOOL DllEntryPoint(std::span<const CFactoryTemplate> templates, HINSTANCE instance,
                   DWORD reason);

// Writes (or removes) HKEY_CLASSES_ROOT\CLSID\{class} with the template
// name, its InprocServer32 key with the module path and ThreadingModel
// "Both", for every template, and registers (or unregisters) every filter
// template with the filter mapper.
HRESULT AMovieDllRegisterServer2(std::span<const CFactoryTemplate> templates, BOOL doRegister);

// Registers one filter with the filter mapper in the DirectShow filter
// category, or removes it.
HRESULT RegisterFilterSetup(const AMOVIESETUP_FILTER& setup, bool doRegister);

} // namespace dshowbase
