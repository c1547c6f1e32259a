// Texts on the screen are UTF-8 in this program. The class library turns
// them into UTF-16 where they reach Windows (window texts, menus, GDI text,
// message boxes, hints) and reads them back as UTF-8. Texts of another code
// page become screen texts through the conversions of SysUtils.h: file
// names, paths, tags and preferences are in the system's ANSI code page
// (AnsiToUtf8), a language table in its own (CodePageToUtf8).
#pragma once

#include "SysUtils.h"

#include <string>
#include <string_view>

namespace classlib {

inline std::wstring Utf8ToWide(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  return {wide.begin(), wide.end()};
}

inline std::string WideToUtf8(std::wstring_view text) {
  return Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

} // namespace classlib
