// The filter graph of a process in the running object table, as another
// program finds it: by its display name, which holds the process's id.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <wrl/client.h>

#include <cstdio>
#include <string>

namespace kzrun {

// The display name of the process's graph in the table, and its moniker in
// found; "" when the table holds none of the process.
inline std::wstring ListedGraph(IRunningObjectTable* rot, DWORD pid, Microsoft::WRL::ComPtr<IMoniker>& found) {
  Microsoft::WRL::ComPtr<IEnumMoniker> monikers;
  Microsoft::WRL::ComPtr<IBindCtx> context;
  if (!rot || FAILED(rot->EnumRunning(&monikers)) || FAILED(CreateBindCtx(0, &context))) return {};
  char tag[32];
  std::snprintf(tag, sizeof tag, "pid %08x", static_cast<unsigned>(pid));
  const std::wstring wanted(tag, tag + std::char_traits<char>::length(tag));
  for (Microsoft::WRL::ComPtr<IMoniker> moniker; monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK;) {
    LPOLESTR name = nullptr;
    if (FAILED(moniker->GetDisplayName(context.Get(), nullptr, &name)) || !name) continue;
    const std::wstring text(name);
    CoTaskMemFree(name);
    if (text.find(L"FilterGraph") == std::wstring::npos || text.find(wanted) == std::wstring::npos) continue;
    found = moniker;
    return text;
  }
  return {};
}

} // namespace kzrun
