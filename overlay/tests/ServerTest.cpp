// lumaveil.ax as an in-process server: its exports, class objects and the
// registry keys it writes and removes.
#include "Guids.h"
#include "LumaveilTestSupport.h"
#include "TestWaits.h"

#include <gtest/gtest.h>

#include <ocidl.h>

#include <cstring>

using namespace lumaveil_test;
using namespace DENOISER;

namespace {

// Loads the module straight from disk and calls its exports, then checks the effects from outside:
// through the registry under HKEY_CLASSES_ROOT, through class factories, and through a filter
// created as a host would. The fixture holds one library reference per test, so exported functions
// and objects taken from the module must be done with before TearDown frees it. Registration is
// machine state shared by the tests; those that need the keys register first instead of relying on
// test order.
const char FilterClassKey[] = "CLSID\\{85B9C9D4-4EF6-457B-9AF8-05E577151627}";
const char PageClassKey[] = "CLSID\\{6B7DA4E8-2250-4E98-9A7D-CCEDF2858C5F}";
const char FilterKey[] = "Filter\\{85B9C9D4-4EF6-457B-9AF8-05E577151627}";
const char MapperKey[] = "CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\"
                         "{85B9C9D4-4EF6-457B-9AF8-05E577151627}";

// Any failure to open counts as absent, not just a missing key.
bool KeyExists(const char* name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// A null name reads the key's default value. Failure gives "<missing>" and not an empty string, so
// an absent value can be told from an empty one. A value of another type than REG_SZ, or one
// longer than the buffer, also ends up there.
std::string Value(const std::string& key, const char* name) {
  char text[MAX_PATH] = "";
  DWORD size = sizeof(text);
  if (RegGetValueA(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) !=
      ERROR_SUCCESS)
    return "<missing>";
  return text;
}

// Takes the command by value because CreateProcessA wants a writable buffer. A program that can't
// be started gives DWORD(-1), and one still running when the wait ends gives STILL_ACTIVE (259),
// so a caller comparing with 0 fails in both cases.
DWORD RunAndWait(std::string command) {
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return DWORD(-1);
  WaitForSingleObject(process.hProcess, testwaits::ProgramRunMs);
  DWORD code = DWORD(-1);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

class Server : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void SetUp() override {
    module = LoadLibraryA(LUMAVEIL_AX);
    ASSERT_NE(nullptr, module);
  }
  void TearDown() override {
    // Leaves the module registered for the other tests of the prefix.
    CallModule("DllRegisterServer");
    FreeLibrary(module);
  }

  template <class Function>
  Function* Export(const char* name) {
    // Null when the module has no such export. The pointer is valid only while the fixture holds
    // the module.
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }

  HMODULE module = nullptr;
};

using GetClassObject = HRESULT STDAPICALLTYPE(REFCLSID, REFIID, void**);
using CanUnloadNow = HRESULT STDAPICALLTYPE();

} // namespace

TEST_F(Server, ExportsItsFourFunctionsByOrdinal) {
  const char* names[] = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                         "DllUnregisterServer"};
  // Ordinals start at 1 and the array at 0, so ordinal 3 is compared with names[2],
  // DllRegisterServer.
  for (int ordinal = 1; ordinal <= 4; ++ordinal)
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)),
              GetProcAddress(module, names[ordinal - 1]))
        << ordinal;
}

TEST_F(Server, RegistrationWritesAndRemovesTheKeys) {
  ASSERT_EQ(S_OK, CallModule("DllRegisterServer"));
  EXPECT_EQ("NORVANE Lumaveil", Value(FilterClassKey, nullptr));
  EXPECT_EQ("Lumaveil Property Page Main", Value(PageClassKey, nullptr));
  for (const char* key : {FilterClassKey, PageClassKey}) {
    std::string server = std::string(key) + "\\InprocServer32";
    EXPECT_EQ("Both", Value(server, "ThreadingModel")) << key;
    std::string path = Value(server, nullptr);
    // "lumaveil.ax" has 11 characters, so only the file name is compared and the directory may be
    // anything.
    EXPECT_EQ("lumaveil.ax", path.substr(path.size() - 11)) << path;
  }
  EXPECT_TRUE(KeyExists(FilterKey));
  EXPECT_EQ("NORVANE Lumaveil", Value(MapperKey, "FriendlyName"));

  ASSERT_EQ(S_OK, CallModule("DllUnregisterServer"));
  for (const char* key : {FilterClassKey, PageClassKey, FilterKey, MapperKey})
    EXPECT_FALSE(KeyExists(key)) << key;

  // What an installer runs.
  std::string path = LUMAVEIL_AX;
  // The keys were just removed, so those found below can only come from this separate process.
  ASSERT_EQ(0u, RunAndWait("regsvr32 /s \"" + path + "\""));
  EXPECT_TRUE(KeyExists(FilterKey));
  EXPECT_EQ("Both", Value(std::string(PageClassKey) + "\\InprocServer32", "ThreadingModel"));
}

TEST_F(Server, ClassObjectsServeTheFilterAndItsPage) {
  auto* getClassObject = Export<GetClassObject>("DllGetClassObject");
  auto* canUnloadNow = Export<CanUnloadNow>("DllCanUnloadNow");
  ComPtr<IClassFactory> factory;
  void* object = nullptr;
  // The class is served here but the interface is not one its class object has; the next call
  // reverses this, with a valid interface and a class that belongs to another server.
  EXPECT_EQ(E_NOINTERFACE, getClassObject(CLSID_DVDenoiser, IID_IPersist, &object));
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
            getClassObject(CLSID_FilterGraph, IID_IClassFactory, &object));

  ASSERT_EQ(S_OK, getClassObject(CLSID_PropPageMain, IID_IClassFactory,
                                 reinterpret_cast<void**>(factory.GetAddressOf())));
  ComPtr<IPropertyPage> page;
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_PPV_ARGS(&page)));
  EXPECT_EQ(S_FALSE, canUnloadNow());
  page.Reset();
  factory.Reset();
  // S_OK needs every counted object in the module gone, so a reference leaked earlier in the
  // process would show up here too.
  EXPECT_EQ(S_OK, canUnloadNow());

  // Aggregation hands out the inner unknown only.
  ASSERT_EQ(S_OK, getClassObject(CLSID_DVDenoiser, IID_IClassFactory,
                                 reinterpret_cast<void**>(factory.GetAddressOf())));
  ComPtr<IUnknown> outer;
  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&outer));
  // COM allows an aggregated object to be asked only for IUnknown at creation, because the outer
  // object must hold the inner's own unknown.
  EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(outer.Get(), IID_IBaseFilter, &object));
  ComPtr<IUnknown> inner;
  EXPECT_EQ(S_OK, factory->CreateInstance(outer.Get(), IID_PPV_ARGS(&inner)));
  inner.Reset();
  // The lock has to outlive the factory that set it: with inner and factory released, it alone
  // keeps the module from unloading.
  factory->LockServer(TRUE);
  factory.Reset();
  EXPECT_EQ(S_FALSE, canUnloadNow());
  ASSERT_EQ(S_OK, getClassObject(CLSID_DVDenoiser, IID_IClassFactory,
                                 reinterpret_cast<void**>(factory.GetAddressOf())));
  // Undoes the lock through a new factory, since the count belongs to the module and would
  // otherwise stay raised for later tests.
  factory->LockServer(FALSE);
}

TEST_F(Server, HostCreatesTheFilterByClass) {
  ASSERT_EQ(S_OK, CallModule("DllRegisterServer"));
  ComPtr<IBaseFilter> filter = CreateLumaveil();
  ASSERT_TRUE(filter);
  for (auto [id, name] : {std::pair{L"In", L"Input"}, std::pair{L"Out", L"Output"}}) {
    ComPtr<IPin> pin;
    ASSERT_EQ(S_OK, filter->FindPin(id, &pin)) << id;
    PIN_INFO info;
    pin->QueryPinInfo(&info);
    EXPECT_STREQ(name, info.achName);
    // QueryPinInfo hands out a counted reference to the filter, which would leak without this.
    info.pFilter->Release();
  }
  ComPtr<IAMovieSetup> setup;
  EXPECT_EQ(S_OK, filter.As(&setup));
}

// Hosts create the filter by its class. Registered with the merit 0x200000,
// not above "do not use", so graph builders that look for a filter to put
// between two others pass it over.
TEST_F(Server, GraphBuildersPassTheRegisteredFilterOver) {
  std::string path = LUMAVEIL_AX;
  ASSERT_EQ(0u, RunAndWait("regsvr32 /s \"" + path + "\""));
  BYTE data[4096];
  DWORD size = sizeof data;
  ASSERT_EQ(ERROR_SUCCESS,
            RegGetValueA(HKEY_CLASSES_ROOT, MapperKey, "FilterData", RRF_RT_REG_BINARY, nullptr, data, &size));
  ASSERT_GE(size, 8u);
  DWORD merit = 0;
  std::memcpy(&merit, data + 4, 4); // after the record's version
  EXPECT_EQ(0x200000u, merit);

  ComPtr<IFilterMapper2> mapper;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&mapper)));
  // Runs the mapper's search for filters with an input pin taking YUY2 video and a merit of at
  // least the given minimum, and tells whether this filter is among them.
  const auto listed = [&](DWORD minimum) {
    const GUID types[2] = {MEDIATYPE_Video, MEDIASUBTYPE_YUY2};
    ComPtr<IEnumMoniker> found;
    if (FAILED(mapper->EnumMatchingFilters(&found, 0, FALSE, minimum, TRUE, 1, types, nullptr, nullptr, FALSE,
                                           FALSE, 0, nullptr, nullptr, nullptr)))
      return false;
    ComPtr<IMoniker> moniker;
    while (found->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
      ComPtr<IPropertyBag> bag;
      VARIANT clsid;
      // Makes VariantClear valid even when the bag can't be opened and Read never runs.
      VariantInit(&clsid);
      if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag))) &&
          SUCCEEDED(bag->Read(L"CLSID", &clsid, nullptr)) && clsid.vt == VT_BSTR &&
          _wcsicmp(clsid.bstrVal, L"{85B9C9D4-4EF6-457B-9AF8-05E577151627}") == 0) {
        VariantClear(&clsid);
        return true;
      }
      VariantClear(&clsid);
    }
    return false;
  };
  // MERIT_DO_NOT_USE is 0x200000, the registered merit, so a minimum of 0x200001 leaves the filter
  // out while the same search at 0x200000 must find it. Without the second check, a search that
  // failed outright would pass the first.
  EXPECT_FALSE(listed(MERIT_DO_NOT_USE + 1));
  EXPECT_TRUE(listed(MERIT_DO_NOT_USE)) << "the search itself finds it";
}
