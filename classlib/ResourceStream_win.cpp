/*
 * Fills the stream from a raw-data resource of the running program and rewinds it, so reading
 * starts at the first byte; a missing resource raises EStreamError.
 */
#include "Classes.h"

#include <windows.h>

namespace classlib {

TResourceStream::TResourceStream(const std::string& name) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(10)); // RT_RCDATA
  HGLOBAL data = info ? LoadResource(module, info) : nullptr;
  const void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes) throw EStreamError("Resource \"" + name + "\" not found");
  WriteBuffer(bytes, SizeofResource(module, info));
  SetPosition(0);
}

} // namespace classlib
