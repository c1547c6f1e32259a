/*
 * Loads a file's version resource into memory and takes the numbers from its fixed block and the
 * product name from its string table. Each part that is absent leaves its defaults standing.
 */
#include "FileVersionInfo.h"

#include "SysUtils.h"

#include <windows.h>

#include <vector>

void ReadVersionResource(const std::string& fileName, TVersionFields& fields) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &handle);
  if (size == 0) return;
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(fileName.c_str(), 0, size, data.data())) return;

  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueA(data.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    if (info->dwSignature == 0xFEEF04BD) {
      // Each DWORD packs two numbers: 0x00020001 gives major "2" and minor "1".
      fields.Major = classlib::IntToStr(HIWORD(info->dwProductVersionMS));
      fields.Minor = classlib::IntToStr(LOWORD(info->dwProductVersionMS));
      fields.Release = classlib::IntToStr(HIWORD(info->dwProductVersionLS));
      fields.Build = classlib::IntToStr(LOWORD(info->dwProductVersionLS));
      // The mask tells which flag bits are valid, so both must have the bit.
      fields.Beta = (info->dwFileFlagsMask & VS_FF_PRERELEASE) && (info->dwFileFlags & VS_FF_PRERELEASE);
    }
  }

  if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
    const auto* translation = static_cast<const WORD*>(value);
    // The first language and code page pair names the string block: 0x0409 and 0x04B0 give
    // "040904B0".
    const std::string block = "\\StringFileInfo\\" + classlib::IntToHex(translation[0], 4) +
                              classlib::IntToHex(translation[1], 4) + "\\ProductName";
    if (VerQueryValueA(data.data(), block.c_str(), &value, &length) && length > 0)
      fields.ProductName = static_cast<const char*>(value);
  }
}
