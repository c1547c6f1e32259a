// The settings stream of a module and its two registry forms: the stream
// as one binary value "Options", and one readable value per parameter.
#include "ModuleConfig.h"

#include <wrl/client.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace ModuleConfig {

using Microsoft::WRL::ComPtr;

namespace {

// {34D29D66-FDD2-4F5B-8E99-C55B41E9595A}
const GUID SettingsFormat = {0x34D29D66, 0xFDD2, 0x4F5B,
                             {0x8E, 0x99, 0xC5, 0x5B, 0x41, 0xE9, 0x59, 0x5A}};
const char OptionsValue[] = "Options";

// Reads exactly size bytes; a short read is a damaged stream.
bool ReadExact(IStream* stream, void* buffer, ULONG size) {
  // A stream may report success although it reached its end early, as S_FALSE passes SUCCEEDED.
  // The byte count therefore has to match as well.
  ULONG done = 0;
  return SUCCEEDED(stream->Read(buffer, size, &done)) && done == size;
}

void WriteBytes(IStream* stream, const void* buffer, ULONG size) {
  ULONG done = 0;
  stream->Write(buffer, size, &done);
}

// Callers name T explicitly, which fixes the width in the stream whatever the argument's type:
// WriteScalar<uint32_t>(stream, 0) writes four bytes. Changing a T changes the format that Load
// expects.
template <class T>
void WriteScalar(IStream* stream, T value) {
  WriteBytes(stream, &value, sizeof(value));
}

// Writes a byte count, the characters and a 16-bit terminator, with the terminator included in the
// count. "abc" gives the count 8, six bytes of text and two zero bytes. A null string is the count
// 0 alone, while an empty one has the count 2, so ReadBstrPayload can tell them apart.
void WriteBstrPayload(IStream* stream, BSTR text) {
  if (!text) {
    WriteScalar<uint32_t>(stream, 0);
    return;
  }
  uint32_t characters = SysStringLen(text);
  WriteScalar<uint32_t>(stream, 2 * characters + 2);
  WriteBytes(stream, text, 2 * characters);
  WriteScalar<uint16_t>(stream, 0);
}

// A payload of byteCount bytes whose last two are the terminator. It is
// read in pieces so that a damaged count cannot ask for more memory than
// the stream holds.
HRESULT ReadBstrPayload(IStream* stream, BSTR* text) {
  uint32_t byteCount = 0;
  if (!ReadExact(stream, &byteCount, sizeof(byteCount)))
    return E_FAIL;
  *text = nullptr;
  if (byteCount == 0)
    return S_OK;
  // A count of 1 has no room for the terminator, and byteCount - 2 below would wrap around to a
  // huge length.
  if (byteCount < 2)
    return E_FAIL;
  std::vector<char> bytes;
  const uint32_t piece = 64 * 1024;
  try {
    // Memory grows only as data really arrives. A count of 150000 is read as 65536, 65536 and
    // 18928 bytes; a count far beyond the end of the stream fails at the first piece that comes up
    // short.
    while (bytes.size() < byteCount) {
      uint32_t size = std::min<uint32_t>(piece, byteCount - static_cast<uint32_t>(bytes.size()));
      size_t start = bytes.size();
      bytes.resize(start + size);
      if (!ReadExact(stream, bytes.data() + start, size))
        return E_FAIL;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *text = SysAllocStringByteLen(bytes.data(), byteCount - 2);
  return *text ? S_OK : E_OUTOFMEMORY;
}

// Gives the number of raw bytes stored for a fixed-size type. Zero means that the type has no such
// form, and WriteVariant and ReadVariant then choose between an empty payload and text. Both rely
// on this one table, so a change here alters how existing streams are read.
size_t PayloadSize(VARTYPE type) {
  switch (type) {
  case VT_I1:
  case VT_UI1:
    return 1;
  case VT_I2:
  case VT_BOOL:
  case VT_UI2:
    return 2;
  case VT_I4:
  case VT_R4:
  case VT_ERROR:
  case VT_UI4:
  case VT_INT:
  case VT_UINT:
    return 4;
  case VT_R8:
  case VT_CY:
  case VT_DATE:
  case VT_I8:
  case VT_UI8:
    return 8;
  default:
    return 0;
  }
}

// Opens the key, creating it when missing, with full access.
class RegistryKey {
public:
  RegistryKey(HKEY root, const std::string& name) {
    status_ = RegCreateKeyExA(root, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                              &disposition_);
  }
  ~RegistryKey() {
    // A failed open leaves no handle to close.
    if (status_ == ERROR_SUCCESS)
      RegCloseKey(key_);
  }
  // The handle has one owner; a copy would close it a second time.
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  bool IsOpen() const { return status_ == ERROR_SUCCESS; }
  // Tells a key that was already there from one the constructor has just created.
  bool Existed() const { return disposition_ == REG_OPENED_EXISTING_KEY; }
  HRESULT OpenResult() const { return HRESULT_FROM_WIN32(status_); }
  HKEY Get() const { return key_; }

  // Deletes the values directly under the key; subkeys are not touched. Index 0 is asked for each
  // time because a deletion moves the remaining values down. An error must end the loop, as the
  // same value would otherwise come back at index 0 forever.
  LSTATUS DeleteAllValues() {
    std::vector<char> name(16384);
    for (;;) {
      // RegEnumValueA replaces length with the length of the name it found, so the full buffer
      // size is set again for each call.
      DWORD length = static_cast<DWORD>(name.size());
      LSTATUS status = RegEnumValueA(key_, 0, name.data(), &length, nullptr, nullptr, nullptr,
                                     nullptr);
      if (status == ERROR_NO_MORE_ITEMS)
        return ERROR_SUCCESS;
      if (status != ERROR_SUCCESS)
        return status;
      status = RegDeleteValueA(key_, name.data());
      if (status != ERROR_SUCCESS)
        return status;
    }
  }

private:
  HKEY key_ = nullptr;
  DWORD disposition_ = 0;
  LSTATUS status_;
};

// One entry read from a settings stream.
struct StreamEntry {
  GUID id{};
  ScopedVariant value;
  uint32_t visible = 0;
};

} // namespace

// Writes the 16-bit type followed by its payload. Types without a fixed size, interface pointer or
// string form are converted to text but keep their own type number, so ReadVariant returns them as
// VT_BSTR.
HRESULT CModuleConfig::WriteVariant(IStream* stream, const VARIANT* value) {
  if (!stream || !value)
    return E_POINTER;
  VARTYPE type = value->vt;
  WriteScalar<uint16_t>(stream, type);
  if (size_t size = PayloadSize(type)) {
    // The members of the variant's union start at the same address, so the first size bytes at
    // llVal are the value itself, whichever member is in use.
    WriteBytes(stream, &value->llVal, static_cast<ULONG>(size));
  } else if (type == VT_DISPATCH || type == VT_UNKNOWN) {
    // No payload.
  } else if (type == VT_BSTR) {
    WriteBstrPayload(stream, value->bstrVal);
  } else {
    // An empty variant converts to an empty text. VT_NULL has no text form, so the conversion
    // fails and a null string is written, which keeps the entry readable.
    ScopedVariant text;
    if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(value), VARIANT_NOVALUEPROP, VT_BSTR)))
      WriteBstrPayload(stream, nullptr);
    else
      WriteBstrPayload(stream, text.bstrVal);
  }
  return S_OK;
}

HRESULT CModuleConfig::ReadVariant(IStream* stream, VARIANT* value) {
  if (!stream || !value)
    return E_POINTER;
  // The variant is initialised, not cleared, so the caller must not pass one that still owns a
  // string or object. After a failure it is left as VT_EMPTY.
  VariantInit(value);
  uint16_t type = 0;
  if (!ReadExact(stream, &type, sizeof(type)))
    return E_FAIL;
  if (size_t size = PayloadSize(type)) {
    // A short payload fills just the low bytes; the rest of the union must not keep stale data.
    value->llVal = 0;
    if (!ReadExact(stream, &value->llVal, static_cast<ULONG>(size)))
      return E_FAIL;
    // The type is set only once the payload is complete, so a failed read never yields a
    // half-filled value.
    value->vt = type;
    return S_OK;
  }
  if (type == VT_DISPATCH || type == VT_UNKNOWN) {
    value->vt = type;
    // Interface pointers mean nothing outside the process that held them, so only the type
    // survives and the pointer is null.
    value->punkVal = nullptr;
    return S_OK;
  }
  // Strings, and every other type written as its text.
  BSTR text = nullptr;
  HRESULT hr = ReadBstrPayload(stream, &text);
  if (FAILED(hr))
    return hr;
  value->vt = VT_BSTR;
  value->bstrVal = text;
  return S_OK;
}

// The stream starts with the format GUID, the version and the entry count. Each entry is a GUID, a
// variant and a 32-bit visible flag. One VT_I4 parameter gives 24 + (16 + 2 + 4 + 4) = 50 bytes.
HRESULT STDMETHODCALLTYPE CModuleConfig::Save(IStream* stream, BOOL) {
  if (!stream)
    return E_POINTER;
  WriteBytes(stream, &SettingsFormat, sizeof(SettingsFormat));
  WriteScalar<uint32_t>(stream, static_cast<uint32_t>(configVersion_));
  // The count precedes the entries, so it is found in a pass of its own. Both loops must use the
  // same test, or Load would read too few or too many entries.
  uint32_t visible = 0;
  for (const auto& param : params_)
    if (param->IsVisible())
      ++visible;
  WriteScalar<uint32_t>(stream, visible);
  for (const auto& param : params_) {
    if (!param->IsVisible())
      continue;
    WriteBytes(stream, &param->Id(), sizeof(GUID));
    ScopedVariant value;
    param->GetValue(&value, TRUE);
    WriteVariant(stream, &value);
    // Hidden parameters were skipped above, so the flag is 1 in every entry; Load hands it to
    // RestoreVisible.
    WriteScalar<uint32_t>(stream, 1);
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CModuleConfig::Load(IStream* stream) {
  if (!stream)
    return E_POINTER;
  GUID format{};
  uint32_t version = 0;
  if (!ReadExact(stream, &format, sizeof(format)) || !ReadExact(stream, &version, sizeof(version)))
    return E_FAIL;
  // CheckConfigVersion takes no argument, so the stream's version goes into the member before the
  // check. Each failure from here on puts the previous version back.
  int32_t previous = configVersion_;
  configVersion_ = static_cast<int32_t>(version);
  if (format != SettingsFormat || FAILED(CheckConfigVersion())) {
    configVersion_ = previous;
    return E_FAIL;
  }

  // The whole stream is read before any parameter changes, so that a
  // damaged stream changes nothing.
  std::vector<std::unique_ptr<StreamEntry>> entries;
  uint32_t count = 0;
  bool complete = ReadExact(stream, &count, sizeof(count));
  try {
    // The first damaged entry ends the loop, so a wrong count cannot keep it running past the
    // data.
    for (uint32_t i = 0; complete && i < count; ++i) {
      // Each entry is allocated on its own, so a growing vector moves pointers and not the
      // variants themselves.
      auto entry = std::make_unique<StreamEntry>();
      complete = ReadExact(stream, &entry->id, sizeof(GUID)) &&
                 SUCCEEDED(ReadVariant(stream, &entry->value)) &&
                 ReadExact(stream, &entry->visible, sizeof(entry->visible));
      entries.push_back(std::move(entry));
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory is handled like a damaged stream, and no exception leaves this COM
    // method.
    complete = false;
  }
  if (!complete) {
    configVersion_ = previous;
    return E_FAIL;
  }

  // Entries with an unknown id are skipped, and parameters the stream doesn't mention keep their
  // values. If an id occurs twice, the later entry is applied last.
  for (const auto& entry : entries) {
    if (CBaseParam* param = FindParam(entry->id)) {
      param->SetValue(&entry->value, FALSE);
      param->RestoreVisible(entry->visible != 0);
    }
  }
  CommitChanges(nullptr);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CModuleConfig::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size)
    return E_POINTER;
  // The header that Save writes: 16 bytes of format GUID, 4 of version and 4 of count.
  ULONG total = 24;
  for (const auto& param : params_)
    if (!param->IsReadOnly())
      total += param->GetStreamSize();
  size->QuadPart = total;
  return S_OK;
}

// Both forms live under the same key, so a later LoadFromRegistry must be given the same
// preferReadable.
HRESULT STDMETHODCALLTYPE CModuleConfig::SaveToRegistry(HKEY root, BSTR keyName,
                                                        BOOL preferReadable) {
  if (!keyName)
    return E_POINTER;
  std::string key = WideToNarrow(keyName, SysStringLen(keyName), CP_ACP);
  return preferReadable ? SaveToRegistryValues(root, key) : SaveToRegistryStorage(root, key);
}

HRESULT STDMETHODCALLTYPE CModuleConfig::LoadFromRegistry(HKEY root, BSTR keyName,
                                                          BOOL preferReadable) {
  if (!keyName)
    return E_POINTER;
  std::string key = WideToNarrow(keyName, SysStringLen(keyName), CP_ACP);
  return preferReadable ? LoadFromRegistryValues(root, key) : LoadFromRegistryStorage(root, key);
}

HRESULT CModuleConfig::SaveToRegistryStorage(HKEY root, const std::string& keyName) {
  ComPtr<IStream> stream;
  // TRUE makes the stream own its memory block: the block goes with the last reference and must
  // not be freed here.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr))
    return hr;
  Save(stream.Get(), TRUE);
  // The stream's size comes from Stat because the memory block can be larger than the data written
  // to it.
  STATSTG stat{};
  HGLOBAL memory = nullptr;
  if (FAILED(hr = stream->Stat(&stat, STATFLAG_NONAME)) ||
      FAILED(hr = GetHGlobalFromStream(stream.Get(), &memory)))
    return hr;

  RegistryKey key(root, keyName);
  if (!key.IsOpen())
    return key.OpenResult();
  // Older values go first, including those of the readable form, so that "Options" is the only
  // value left.
  if (key.Existed()) {
    LSTATUS status = key.DeleteAllValues();
    if (status != ERROR_SUCCESS)
      return HRESULT_FROM_WIN32(status);
  }
  const void* bytes = GlobalLock(memory);
  LSTATUS status = RegSetValueExA(key.Get(), OptionsValue, 0, REG_BINARY,
                                  static_cast<const BYTE*>(bytes), stat.cbSize.LowPart);
  GlobalUnlock(memory);
  return HRESULT_FROM_WIN32(status);
}

HRESULT CModuleConfig::LoadFromRegistryStorage(HKEY root, const std::string& keyName) {
  RegistryKey key(root, keyName);
  if (!key.IsOpen())
    return key.OpenResult();
  DWORD type = 0, size = 0;
  // Opening the key creates it when missing, so success alone doesn't show that anything was saved
  // there.
  if (!key.Existed() ||
      RegQueryValueExA(key.Get(), OptionsValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return E_UNEXPECTED;
  // A value of another type, an empty one or a failed read leaves this empty. Load then gets an
  // empty stream and returns E_FAIL.
  std::vector<BYTE> bytes;
  if (type == REG_BINARY && size > 0) {
    bytes.resize(size);
    if (RegQueryValueExA(key.Get(), OptionsValue, nullptr, &type, bytes.data(), &size) !=
        ERROR_SUCCESS)
      bytes.clear();
    // The value may have shrunk between the two queries, so surplus bytes are cut off. After a
    // failed query the vector is empty and stays so.
    bytes.resize(std::min<size_t>(bytes.size(), size));
  }
  ComPtr<IStream> stream;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr))
    return hr;
  if (!bytes.empty()) {
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    // Writing left the position at the end, where Load would find nothing to read.
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
  }
  return Load(stream.Get());
}

// Writes each parameter that isn't read-only under its own name. The key is not emptied first, so
// values of other names stay.
HRESULT CModuleConfig::SaveToRegistryValues(HKEY root, const std::string& keyName) {
  RegistryKey key(root, keyName);
  if (!key.IsOpen())
    return key.OpenResult();
  for (const auto& param : params_) {
    if (param->IsReadOnly())
      continue;
    ScopedVariant value;
    if (FAILED(param->GetValue(&value, TRUE)))
      continue;
    const char* name = param->Name().c_str();
    switch (value.vt) {
    case VT_I4: {
      DWORD number = static_cast<DWORD>(value.lVal);
      RegSetValueExA(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                     sizeof(number));
      break;
    }
    // The registry has no floating-point type, so the eight bytes of the double are stored as they
    // are.
    case VT_R8:
      RegSetValueExA(key.Get(), name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value.dblVal),
                     sizeof(value.dblVal));
      break;
    case VT_BSTR: {
      // The size stored for REG_SZ includes the terminator, so "abc" takes 4 bytes.
      std::string text = WideToNarrow(value.bstrVal, SysStringLen(value.bstrVal), CP_ACP);
      // An empty text has no value; an older one must not come back.
      if (text.empty())
        RegDeleteValueA(key.Get(), name);
      else
        RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
      break;
    }
    default:
      break;
    }
  }
  return S_OK;
}

// The type of a parameter's default value decides how its registry value is read. A missing or
// unsuitable value skips just that parameter, which keeps its current setting.
HRESULT CModuleConfig::LoadFromRegistryValues(HKEY root, const std::string& keyName) {
  RegistryKey key(root, keyName);
  if (!key.IsOpen())
    return key.OpenResult();
  for (const auto& param : params_) {
    if (param->IsReadOnly())
      continue;
    ScopedVariant defaultValue;
    if (FAILED(param->GetDefValue(&defaultValue)))
      continue;
    const char* name = param->Name().c_str();
    ScopedVariant value;
    DWORD type = 0;
    // A number is read as exactly as many bytes as it has.
    auto readNumber = [&](void* number, DWORD size) {
      // The call takes the buffer size in read and returns the value's size. A longer value fails
      // in the call, a shorter one in the comparison.
      DWORD read = size;
      return RegQueryValueExA(key.Get(), name, nullptr, &type, static_cast<BYTE*>(number),
                              &read) == ERROR_SUCCESS &&
             read == size;
    };
    if (defaultValue.vt == VT_I4 || defaultValue.vt == VT_R8) {
      // llVal shares its memory with lVal and dblVal, so one address serves both number types.
      if (!readNumber(&value.llVal, defaultValue.vt == VT_I4 ? 4 : 8))
        continue;
      value.vt = defaultValue.vt;
    } else if (defaultValue.vt == VT_BSTR) {
      char text[260];
      DWORD size = sizeof(text);
      if (RegQueryValueExA(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text),
                           &size) != ERROR_SUCCESS ||
          type != REG_SZ)
        continue;
      // A registry string may be stored with or without a terminator, so the end is found from the
      // size: "abc" with its terminator has size 4 and length 3.
      int length = static_cast<int>(size);
      while (length > 0 && text[length - 1] == '\0')
        --length;
      value.vt = VT_BSTR;
      value.bstrVal = NarrowToBstr(text, static_cast<size_t>(length), CP_ACP);
      if (!value.bstrVal)
        continue;
    } else {
      continue;
    }
    param->SetValue(&value, FALSE);
  }
  return S_OK;
}

} // namespace ModuleConfig
