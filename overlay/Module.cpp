// lumaveil.ax: the in-process server of the filter and its property page.
#include "DVDenoiser.h"
#include "Guids.h"
#include "PropPageMain.h"

#include "ComServer.h"

#include <cstdio>

using namespace DENOISER;

namespace {

// One table serves loading, class creation and both registration calls, so a class added here
// takes part in all of them.
const dshowbase::CFactoryTemplate Templates[] = {
    {L"NORVANE Lumaveil", &CLSID_DVDenoiser, DVDenoiser::CreateInstance, nullptr,
     &FilterSetupData},
    {L"Lumaveil Property Page Main", &CLSID_PropPageMain, PropPageMain::CreateInstance, nullptr,
     nullptr},
};

// HKEY_CLASSES_ROOT\Filter\{class of the filter}
std::string FilterKeyName() {
  // Room for the 38 characters of a braced identifier and the terminating null.
  wchar_t clsid[39] = L"";
  StringFromGUID2(CLSID_DVDenoiser, clsid, 39);
  char name[MAX_PATH];
  std::snprintf(name, sizeof(name), "Filter\\%ls", clsid);
  return name;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return dshowbase::DllEntryPoint(Templates, instance, reason);
}

STDAPI DllCanUnloadNow() { return dshowbase::DllCanUnloadNowImpl(); }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return dshowbase::DllGetClassObjectFrom(Templates, clsid, iid, object);
}

STDAPI DllRegisterServer() {
  HRESULT hr = dshowbase::AMovieDllRegisterServer2(Templates, TRUE);
  if (FAILED(hr))
    return E_FAIL;
  HKEY key = nullptr;
  // Opens the key if it already exists, so registering twice works. A failure here does not change
  // the result, which reports the class registration alone.
  if (RegCreateKeyA(HKEY_CLASSES_ROOT, FilterKeyName().c_str(), &key) == ERROR_SUCCESS)
    RegCloseKey(key);
  return hr;
}

STDAPI DllUnregisterServer() {
  HRESULT hr = dshowbase::AMovieDllRegisterServer2(Templates, FALSE);
  // The key goes only after the classes were unregistered; if that failed, it stays in place.
  if (SUCCEEDED(hr))
    RegDeleteKeyA(HKEY_CLASSES_ROOT, FilterKeyName().c_str());
  return hr;
}

} // extern "C"
