/*
 * Turns a rule such as "vidc=XVID" into a working DirectShow filter. The constructor walks four
 * folders once and keeps the module paths in Files. Candidates picks the table rows for a rule,
 * and CreateByRule tries them in order until one yields a filter. A row's filter is made either
 * through its COM registration or straight from a module's class factory; LocalFirst sets which
 * way is tried first, and the other is the fallback.
 */
#include "FilterLibrary.h"

#include "DShowHlp.h"
#include "CoreServices.h"
#include "MultiLog.h"
#include "SysUtils.h"
#include "WinUtils.h"

using Microsoft::WRL::ComPtr;
using namespace classlib;

bool IsFilterFile(const std::string& path) {
  const std::string ext = ExtractFileExt(path);
  return SameText(ext, ".dll") || SameText(ext, ".ax");
}

TFilterLibrary::TFilterLibrary(const std::string& folder, bool localFirst) : LocalFirst(localFirst) {
  const std::string root = IncludeTrailingPathDelimiter(folder);
  for (const char* sub : {"Filters\\", "Plugins\\DirectShow\\", "Codecs\\", "Splitters\\"}) ScanFolder(root + sub);
}

void TFilterLibrary::ScanFolder(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = data.cFileName;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Without this test the scan would descend into the folder itself and climb to its parent.
      if (name != "." && name != "..") ScanFolder(folder + name + "\\");
    } else if (IsFilterFile(name)) {
      Files.push_back(folder + name);
    }
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

std::vector<const TFilterInf*> TFilterLibrary::Candidates(const std::string& rule) {
  std::vector<const TFilterInf*> rows;
  const std::size_t eq = rule.find('=');
  if (eq == std::string::npos) return rows;
  const std::string kind = rule.substr(0, eq + 1);
  // The slashes make the key match whole entries only: "vidc=xvid" searches for "/XVID/", which is
  // found in "/DIVX/XVID/" but not in "/XVID2/".
  const std::string key = "/" + rule.substr(eq + 1) + "/";
  auto collect = [&rows](std::span<const TFilterInf> table, const std::string& k, bool any) {
    for (const TFilterInf& row : table)
      if (row.Formats.find(k) != std::string::npos || (any && row.Formats.find("/ANY/") != std::string::npos))
        rows.push_back(&row);
  };
  if (kind == "format=") {
    collect(KnownSources, key, false);
    collect(KnownSplitters, key, false);
  } else if (kind == "vidc=") {
    // Only video keys are upper-cased; the other kinds are compared as the rule spells them.
    collect(KnownVideoDecoders, UpperCase(key), false);
  } else if (kind == "audc=") {
    // Rows marked "/ANY/" match too. Both sorts are collected in one pass, so table order decides
    // which is tried first, not the closer match.
    collect(KnownAudioDecoders, key, true);
  }
  return rows;
}

ComPtr<IBaseFilter> TFilterLibrary::CreateByRule(const std::string& rule, TFilterInf& row) {
  row = TFilterInf{};
  for (const TFilterInf* candidate : Candidates(rule)) {
    if (ComPtr<IBaseFilter> filter = CreateFilter(*candidate)) {
      row = *candidate;
      return filter;
    }
  }
  return nullptr;
}

ComPtr<IBaseFilter> TFilterLibrary::CreateFilter(const TFilterInf& row) {
  if (LocalFirst) {
    if (ComPtr<IBaseFilter> filter = CreateLocalFilter(row)) return filter;
    return CreateSystemFilter(row);
  }
  if (ComPtr<IBaseFilter> filter = CreateSystemFilter(row)) return filter;
  return CreateLocalFilter(row);
}

ComPtr<IBaseFilter> TFilterLibrary::CreateSystemFilter(const TFilterInf& row) {
  ComPtr<IBaseFilter> filter;
  const HRESULT hr = TDirectShowHelper::CreateFilter(row.CLSID, filter);
  LogHR("!TFilterLibrary:System:CoCreateInstance(" + GUIDToString(row.CLSID) + ")=", hr);
  // The result is logged whatever it is; nil sends CreateFilter on to its other way, if one is
  // left.
  return SUCCEEDED(hr) ? filter : nullptr;
}

ComPtr<IBaseFilter> TFilterLibrary::CreateLocalFilter(const TFilterInf& row) {
  const std::string path = FindLocalFile(row.FileName);
  // A loaded module stays loaded for the program's life: filters made from
  // it may outlive this library.
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return nullptr;
  using TGetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  auto getClassObject = reinterpret_cast<TGetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  if (!getClassObject) return nullptr;
  // Asking the module's own factory makes the filter without any registration of its class.
  ComPtr<IClassFactory> factory;
  // A success code that comes with a null factory counts as a failure too.
  if (FAILED(getClassObject(row.CLSID, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()))) ||
      !factory) {
    Log("!TFilterLibrary.CreateFilter: GetCO failed for \"" + path + "\"");
    return nullptr;
  }
  ComPtr<IBaseFilter> filter;
  if (FAILED(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()))))
    return nullptr;
  return filter;
}

std::string TFilterLibrary::FindLocalFile(const std::string& moduleName) const {
  std::string answer = moduleName;
  const std::string name = LowerCase(moduleName);
  for (const std::string& path : Files)
    if (LowerCase(path).find(name) != std::string::npos) answer = path;
  return answer;
}

std::string TFilterLibrary::FourCCToStr(std::uint32_t code) {
  std::string s(4, ' ');
  // Byte i becomes character i, so 0x44495658 gives "XVID".
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
  return s;
}
