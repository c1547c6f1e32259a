// Font character sets and the Windows code pages of their texts.
#pragma once

namespace classlib {

// The code page of a font's character set (ANSI_CHARSET 0 → 1252,
// RUSSIAN_CHARSET 204 → 1251, ...); 0, the system's ANSI code page, for
// DEFAULT_CHARSET and a character set without a code page of its own.
unsigned CharsetCodePage(int charset);

} // namespace classlib
