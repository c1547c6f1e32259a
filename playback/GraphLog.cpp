/*
 * Describes DirectShow filters as text from two sources. GraphAsText walks a live graph and writes
 * for each filter its name, class ID and registered module, then, through PinAsText, its pins with
 * their peers and media types. TFilterCommander looks up a single class ID in the registry and the
 * module's version information, without creating the filter. Both read the registry through
 * TClassesKey, which closes its key when it goes out of scope. Facts that cannot be had become
 * "?", zero or empty text, not errors.
 */
#include "GraphLog.h"

#include "KnownFilters.h"
#include "SoundMath.h"

#include "MediaType.h"
#include "SysUtils.h"
#include "WinUtils.h"

#include <vector>

using namespace classlib;

namespace {

const char* const LegacyFilterCategory = "{083863F1-70DE-11D0-BD40-00A0C911CE86}";

std::string FromWide(const wchar_t* text) {
  // 128 characters is the size of the name arrays in FILTER_INFO and PIN_INFO, so a name without a
  // terminator is not read past its end.
  const std::u16string_view view(reinterpret_cast<const char16_t*>(text), wcsnlen(text, 128));
  return WideToAnsi(view).substr(0, 256);
}

// A read-only registry key under HKEY_CLASSES_ROOT.
class TClassesKey {
public:
  explicit TClassesKey(const std::string& path) {
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~TClassesKey() {
    if (key_) RegCloseKey(key_);
  }
  TClassesKey(const TClassesKey&) = delete;
  TClassesKey& operator=(const TClassesKey&) = delete;
  explicit operator bool() const { return key_ != nullptr; }

  std::string String(const char* value) const {
    char buffer[1024] = {};
    // The byte held back keeps the zeroed buffer terminated even when the stored string is not.
    // Data above 1,023 bytes makes the query fail and gives an empty string.
    DWORD size = sizeof buffer - 1, type = 0;
    if (RegQueryValueExA(key_, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
      return {};
    return std::string(buffer, strnlen(buffer, size));
  }
  // The bytes read into a zeroed buffer of the given size; 0 when none.
  std::size_t Binary(const char* value, std::vector<std::uint8_t>& buffer) const {
    DWORD size = static_cast<DWORD>(buffer.size()), type = 0;
    // Data larger than the buffer fails here as well and counts as none.
    if (RegQueryValueExA(key_, value, nullptr, &type, buffer.data(), &size) != ERROR_SUCCESS) return 0;
    return size;
  }

private:
  HKEY key_ = nullptr;
};

} // namespace

std::string TDSGraphLogger::GetServerFile(const CLSID& clsid) {
  TClassesKey key("CLSID\\" + GUIDToString(clsid) + "\\InprocServer32");
  // A null value name reads the key's default value, where COM registration keeps the module's
  // path.
  return key ? key.String(nullptr) : "?";
}

std::string TDSGraphLogger::GetFilterName(IBaseFilter* filter) {
  FILTER_INFO info{};
  if (!filter || FAILED(filter->QueryFilterInfo(&info))) return {};
  // QueryFilterInfo hands out a reference to the graph; unless it is released, each name lookup
  // would keep the graph alive.
  if (info.pGraph) info.pGraph->Release();
  return FromWide(info.achName);
}

std::string TDSGraphLogger::GetPinName(IPin* pin) {
  PIN_INFO info{};
  if (!pin || FAILED(pin->QueryPinInfo(&info))) return {};
  // The owning filter likewise comes with a reference that has to be given back.
  if (info.pFilter) info.pFilter->Release();
  return FromWide(info.achName);
}

CLSID TDSGraphLogger::GetClassID(IBaseFilter* filter) {
  // Stays GUID_NULL when the filter is null or does not offer IPersist.
  CLSID id = GUID_NULL;
  ComPtr<IPersist> persist;
  if (filter && SUCCEEDED(filter->QueryInterface(IID_IPersist, reinterpret_cast<void**>(persist.GetAddressOf()))))
    persist->GetClassID(&id);
  return id;
}

ComPtr<IPin> TDSGraphLogger::GetConnectedPin(IPin* pin) {
  ComPtr<IPin> peer;
  // An unconnected pin leaves peer empty, which PinAsText takes as the sign to write no "<-c->"
  // part.
  if (pin) pin->ConnectedTo(&peer);
  return peer;
}

std::string TDSGraphLogger::PinAsText(IPin* pin) {
  std::string text;
  PIN_DIRECTION direction = PINDIR_INPUT;
  pin->QueryDirection(&direction);
  text += (direction == PINDIR_OUTPUT ? "[out]" : "[in]") + GetPinName(pin);
  if (ComPtr<IPin> peer = GetConnectedPin(pin)) text += " <-c-> " + GetPinName(peer.Get());
  text += "\r\n";
  ComPtr<IEnumMediaTypes> types;
  if (SUCCEEDED(pin->EnumMediaTypes(&types)) && types) {
    AM_MEDIA_TYPE* type = nullptr;
    while (types->Next(1, &type, nullptr) == S_OK) {
      text += "MT:" + GUIDToString(type->majortype) + ":" + GUIDToString(type->subtype) + "\r\n";
      // The caller owns each media type it gets from the enumerator, format block included, so it
      // is freed before the next is fetched.
      dshowbase::DeleteMediaType(type);
      type = nullptr;
    }
  }
  return text;
}

std::string TDSGraphLogger::GraphAsText(IGraphBuilder* graph) {
  std::string text = "+TDSGraphLogger.GraphAsText\r\n";
  ComPtr<IEnumFilters> filters;
  if (graph && SUCCEEDED(graph->EnumFilters(&filters)) && filters) {
    ComPtr<IBaseFilter> filter;
    // Each round releases the previous filter before Next stores another. Any result but S_OK ends
    // the listing, so a graph that changes meanwhile gives a shorter text, not an endless loop.
    while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
      const CLSID id = GetClassID(filter.Get());
      text += "[FLT:] " + GetFilterName(filter.Get()) + "\r\n";
      text += "CLSID:" + GUIDToString(id) + "\r\n";
      text += "FN:" + GetServerFile(id) + "\r\n";
      ComPtr<IEnumPins> pins;
      if (SUCCEEDED(filter->EnumPins(&pins)) && pins) {
        ComPtr<IPin> pin;
        while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) text += PinAsText(pin.Get()) + "\r\n";
      }
      text += "\r\n";
    }
  }
  return text + "-TDSGraphLogger.GraphAsText\r\n";
}

void TFilterCommander::ReadFilter(const CLSID& clsid) {
  // Reset first, so that a reused object keeps nothing of the class read before.
  FriendlyName = CompanyName = FileName = "?";
  Merit = 0;
  const std::string id = GUIDToString(clsid);
  if (TClassesKey server("CLSID\\" + id + "\\InprocServer32"); server) {
    FileName = server.String(nullptr);
    CompanyName = GetCompanyName(FileName);
  }
  if (TClassesKey instance(std::string("CLSID\\") + LegacyFilterCategory + "\\Instance\\" + id); instance) {
    FriendlyName = instance.String("FriendlyName");
    std::vector<std::uint8_t> data(16384, 0);
    // Only data that was read counts.
    Merit = MeritOfFilterData(data.data(), instance.Binary("FilterData", data));
  }
}

// The name is stored under a block for one language and code page, so the translation table is
// read first and CompanyNameBlock builds the query from it. VerQueryValueA returns pointers into
// data, hence the copy on return.
std::string TFilterCommander::GetCompanyName(const std::string& fileName) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &handle);
  if (size == 0) return "?";
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(fileName.c_str(), 0, size, data.data())) return "?";
  void* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &translation, &length)) return "?";
  const std::string block = CompanyNameBlock(static_cast<const std::uint8_t*>(translation), length);
  if (block.empty()) return "?";
  char* value = nullptr;
  if (!VerQueryValueA(data.data(), block.c_str(), reinterpret_cast<void**>(&value), &length) || !value || length == 0)
    return "?";
  return std::string(value, strnlen(value, length));
}
