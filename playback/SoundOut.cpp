/*
 * Lists the system's audio renderers and swaps those of a graph for the one named in the
 * preferences. Everything goes through ForEachDevice, which walks the device category and hands
 * each device to a visitor. ApplyOutDevice first checks that the named device exists, then for
 * each renderer makes a new device, takes the renderer out and connects the device to the same
 * upstream pin, putting the renderer back when that connection fails.
 */
#include "SoundOut.h"

#include "CoreServices.h"
#include "KnownFilters.h"
#include "MultiLog.h"
#include "SysUtils.h"
#include "WinUtils.h"

#include <uuids.h>

#include <functional>

using namespace classlib;

namespace {

// Gives an empty text when the property is missing or is not a string, so callers need no error
// path of their own.
std::string BagString(IPropertyBag* bag, const wchar_t* name) {
  VARIANT v;
  VariantInit(&v);
  std::string text;
  if (SUCCEEDED(bag->Read(name, &v, nullptr)) && v.vt == VT_BSTR && v.bstrVal)
    text = WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(v.bstrVal), SysStringLen(v.bstrVal)));
  VariantClear(&v);
  return text;
}

// Calls visit with each audio renderer's moniker, bag and friendly name
// until it answers true.
void ForEachDevice(const std::function<bool(IMoniker*, IPropertyBag*, const std::string&)>& visit) {
  ComPtr<ICreateDevEnum> devices;
  ComPtr<IEnumMoniker> monikers;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              reinterpret_cast<void**>(devices.GetAddressOf()))) ||
      devices->CreateClassEnumerator(CLSID_AudioRendererCategory, &monikers, 0) != S_OK || !monikers)
    return;
  ComPtr<IMoniker> moniker;
  while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(bag.GetAddressOf()))))
      continue;
    std::string name = BagString(bag.Get(), L"FriendlyName");
    // Devices without a name share this one, so a list entry is never empty.
    if (name.empty()) name = "Noname";
    if (visit(moniker.Get(), bag.Get(), name)) return;
  }
}

std::string ChosenName() { return PrefsOrNone().ReadString("Sound.OutDevice"); }

CLSID BagCLSID(IPropertyBag* bag) {
  CLSID clsid = GUID_NULL;
  const std::string text = BagString(bag, L"CLSID");
  if (text.empty() || FAILED(CLSIDFromString(ToWide(text).c_str(), &clsid))) return GUID_NULL;
  return clsid;
}

} // namespace

void TSoundOut::ListOutDevices(std::vector<std::string>& list) {
  list.clear();
  // Reset before the walk, so a name that is no longer found does not leave the class of an
  // earlier call.
  Chosen = GUID_NULL;
  const std::string chosen = ChosenName();
  ForEachDevice([&](IMoniker*, IPropertyBag* bag, const std::string& name) {
    list.push_back(name);
    if (SameText(name, chosen)) Chosen = BagCLSID(bag);
    // Goes on after a match, since the list needs every device. Of several devices with the chosen
    // name the last one sets Chosen, while CreateOutDevice takes the first.
    return false;
  });
}

CLSID TSoundOut::GetOutDeviceCLSID() {
  std::vector<std::string> names;
  ListOutDevices(names);
  return Chosen;
}

ComPtr<IBaseFilter> TSoundOut::CreateOutDevice(GUID* soundDevice) {
  ComPtr<IBaseFilter> filter;
  const std::string chosen = ChosenName();
  ForEachDevice([&](IMoniker* moniker, IPropertyBag* bag, const std::string& name) {
    if (!SameText(name, chosen)) return false;
    // When binding fails the filter stays null, and the walk still ends here; the caller sees the
    // null result.
    moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
    if (soundDevice) {
      // A DirectSound renderer names the sound device it plays on.
      const std::string id = BagString(bag, L"DSGuid");
      if (id.empty() || FAILED(CLSIDFromString(ToWide(id).c_str(), soundDevice))) *soundDevice = GUID_NULL;
    }
    return true;
  });
  return filter;
}

void TSoundOut::ApplyOutDevice(TDirectShowHelper& helper) {
  const CLSID id = GetOutDeviceCLSID();
  if (id == GUID_NULL) return;
  Log("SoundOut:DestFilter=" + GUIDToString(id));
  // Collected before anything is replaced, because adding and removing filters changes what the
  // helper's index refers to.
  std::vector<ComPtr<IBaseFilter>> renderers;
  for (int i = 0, n = helper.AudioRendererCount(); i < n; ++i)
    if (ComPtr<IBaseFilter> r = helper.GetAudioRenderer(i)) renderers.push_back(r);
  const std::string name = "Forced: [" + ChosenName() + "]";
  for (const ComPtr<IBaseFilter>& renderer : renderers) {
    // The device is made before the renderer goes, and joins the pin the
    // renderer was connected to.
    GUID soundDevice = GUID_NULL;
    ComPtr<IBaseFilter> device = CreateOutDevice(&soundDevice);
    if (!device) {
      Log("!SoundOut: the device cannot be made, the renderer stays");
      continue;
    }
    // Held as the default one is, for the same reason.
    helper.HoldSoundDevice(soundDevice);
    ComPtr<IPin> input = TDirectShowHelper::GetPin(renderer.Get(), pdInput);
    ComPtr<IPin> upstream;
    // The upstream pin must be fetched while the renderer is still connected. A renderer without a
    // connection is left as it is.
    if (!input || FAILED(input->ConnectedTo(&upstream))) continue;
    const std::string oldName = TDirectShowHelper::GetFilterName(renderer.Get());
    helper.DisconnectFilter(renderer.Get());
    helper.Graph->RemoveFilter(renderer.Get());
    helper.AddFilter(device.Get(), name);
    if (SUCCEEDED(helper.ConnectPinToFilter(upstream.Get(), device.Get()))) continue;
    Log("!SoundOut: the device does not connect, the renderer stays");
    helper.Graph->RemoveFilter(device.Get());
    // Undoes the swap: the old renderer returns under its former name and to its former pin.
    helper.AddFilter(renderer.Get(), oldName);
    helper.ConnectPinToFilter(upstream.Get(), renderer.Get());
  }
}
