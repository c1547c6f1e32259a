// Interfaces of the class library: a GUID and the root interface with the
// three COM operations, for objects that hand out interfaces by query
// without being COM objects. Portable: no Windows header.
#pragma once

#include <cstdint>

namespace classlib {

struct TGUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  friend constexpr bool operator==(const TGUID& a, const TGUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};

// Result codes of QueryInterface, numerically the COM ones.
using TResult = std::int32_t;
inline constexpr TResult ResultOK = 0;
inline constexpr TResult ResultNoInterface = static_cast<TResult>(0x80004002u);

// The root interface; every interface derives from it virtually, so one
// object implementing several interfaces answers all of them with one
// QueryInterface, AddRef and Release.
class IInterface {
public:
  static constexpr TGUID IID = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual TResult QueryInterface(const TGUID& iid, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

protected:
  ~IInterface() = default;
};

// The interface I of an object, or nullptr when the object does not answer
// it. The reference taken by the query is given back at once: use it only
// for objects whose lifetime is managed elsewhere.
template <class I>
I* Supports(IInterface* object) {
  void* found = nullptr;
  if (!object || object->QueryInterface(I::IID, &found) != ResultOK || !found) return nullptr;
  I* result = static_cast<I*>(found);
  result->Release();
  return result;
}

} // namespace classlib
