/*
 * String helpers shared by the rest of the library: case folding and text comparison, number
 * parsing and formatting, replacing and splitting, file-path parts, and conversions between UTF-8,
 * UTF-16 and ANSI code pages. They keep no state between calls; a result is a new string or
 * number, except in PopLastCharacter, which edits its argument. Case-insensitive functions all
 * reach UpCase through CompareText, so they fold ASCII letters only. The path functions that
 * separate a name from its folder share NameStart. Text conversions meet in UTF-16: DecodeUtf8
 * judges the incoming bytes and Utf16ToUtf8 writes the result.
 */
#include "SysUtils.h"

#include "Charset.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace classlib {

// Changes ASCII letters only, whatever the locale. Bytes of multi-byte UTF-8 characters pass
// unchanged, so folding never breaks one.
char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char LoCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpCase(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LoCase(c);
  return r;
}

// Bytes compare as unsigned after folding to upper case, so non-ASCII bytes sort after ASCII, and
// '_' (0x5F) sorts after the letters. When one text is a prefix of the other, the shorter comes
// first.
int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(UpCase(a[i]));
    const auto y = static_cast<unsigned char>(UpCase(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

// Returns a byte index, or npos. An empty sub matches at from itself, provided from is not past
// the end.
std::size_t PosText(std::string_view sub, std::string_view s, std::size_t from) {
  if (sub.size() > s.size()) return std::string::npos;
  for (std::size_t i = from; i + sub.size() <= s.size(); ++i)
    if (SameText(s.substr(i, sub.size()), sub)) return i;
  return std::string::npos;
}

// Drops spaces and all control characters. The unsigned cast matters: where char is signed, UTF-8
// bytes of 0x80 and up would be negative and be trimmed too.
std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string IntToStr(std::int64_t v) { return std::to_string(v); }

// digits is a minimum width, not a limit: 255 with 4 digits gives "00FF", while a longer value is
// written whole.
std::string IntToHex(std::uint64_t v, int digits) {
  return Format("%0*llX", digits, static_cast<unsigned long long>(v));
}

// Accepts surrounding blanks, one sign, then decimal digits or hex after "$" or "0x". out is
// written only on success, so a caller's value survives a failure.
bool TryStrToInt(std::string_view s, std::int64_t& out) {
  std::string t = Trim(s);
  if (t.empty()) return false;
  bool neg = false;
  std::size_t i = 0;
  if (t[0] == '-' || t[0] == '+') {
    neg = t[0] == '-';
    i = 1;
  }
  int base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A sign or a hex prefix with no digit after it is not a number.
  if (i >= t.size()) return false;
  std::uint64_t v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Tested before multiplying, so v never wraps. In hex, 0x0FFFFFFFFFFFFFFF still takes another
    // digit, but 0x1000000000000000 does not.
    if (v > (UINT64_MAX - d) / base) return false;
    v = v * base + d;
  }
  // Decimal must fit the signed range, whose negative side reaches one further. Hex may use all 64
  // bits, so "$FFFFFFFFFFFFFFFF" gives -1.
  if (base == 10 && v > (neg ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull)) return false;
  // Negating while unsigned lets the magnitude 0x8000000000000000 become the lowest int64 without
  // signed overflow.
  out = neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
  return true;
}

std::int64_t StrToIntDef(std::string_view s, std::int64_t def) {
  std::int64_t v;
  return TryStrToInt(s, v) ? v : def;
}

bool TryStrToFloat(std::string_view s, double& out) {
  std::string t = Trim(s);
  if (t.empty()) return false;
  // A comma counts as the decimal point, never as a thousands separator: "1,5" is 1.5, and
  // "1,234.5" fails because it ends up with two points.
  for (char& c : t)
    if (c == ',') c = '.';
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  // The whole text must be consumed, so "12abc" fails. errno is cleared beforehand because strtod
  // sets it on a range error but does not reset it on success.
  if (end != t.c_str() + t.size() || errno == ERANGE) return false;
  out = v;
  return true;
}

double StrToFloatDef(std::string_view s, double def) {
  double v;
  return TryStrToFloat(s, v) ? v : def;
}

std::string Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  // The measuring call uses up ap, so the writing call needs its own copy.
  va_copy(ap2, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    // vsnprintf also writes a terminating zero; the extra byte holds it and is cut off afterwards.
    // An error or empty output (n <= 0) gives an empty string.
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, ap2);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(ap2);
  return out;
}

std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty from would match at every position without moving i forward, and the loop would never
  // end.
  if (from.empty()) return std::string(s);
  std::string out;
  std::size_t i = 0;
  for (;;) {
    const std::size_t j = s.find(from, i);
    if (j == std::string_view::npos) break;
    out.append(s.substr(i, j - i));
    out.append(to);
    // Continues after the match in the source, so inserted text is not searched again: replacing
    // "aa" with "b" in "aaa" gives "ba".
    i = j + from.size();
  }
  out.append(s.substr(i));
  return out;
}

std::string StringReplaceAllText(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  std::size_t i = 0;
  for (;;) {
    const std::size_t j = PosText(from, s, i);
    if (j == std::string::npos) break;
    out.append(s.substr(i, j - i));
    out.append(to);
    i = j + from.size();
  }
  out.append(s.substr(i));
  return out;
}

// n separators give n + 1 parts, empty ones included: "a,,b," splits into "a", "", "b", "". An
// empty text gives one empty part.
std::vector<std::string> SplitString(std::string_view s, char sep) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  for (;;) {
    const std::size_t j = s.find(sep, i);
    if (j == std::string_view::npos) {
      parts.emplace_back(s.substr(i));
      return parts;
    }
    parts.emplace_back(s.substr(i, j - i));
    i = j + 1;
  }
}

bool IsPathDelimiter(char c) { return c == '\\' || c == '/'; }

namespace {
// Index just after the last delimiter or drive colon, 0 without either: 2 for "C:a.txt".
std::size_t NameStart(std::string_view f) {
  std::size_t i = f.size();
  while (i > 0 && !IsPathDelimiter(f[i - 1]) && f[i - 1] != ':') --i;
  return i;
}
} // namespace

std::string ExtractFilePath(std::string_view f) { return std::string(f.substr(0, NameStart(f))); }

// "C:\dir\a.txt" gives "C:\dir", but "C:\a.txt" gives "C:\", since the character before the
// delimiter is a colon.
std::string ExtractFileDir(std::string_view f) {
  std::size_t i = NameStart(f);
  // Keep the delimiter of a root such as "C:\" or "/".
  if (i >= 2 && IsPathDelimiter(f[i - 1]) && f[i - 2] != ':') --i;
  return std::string(f.substr(0, i));
}

std::string ExtractFileName(std::string_view f) { return std::string(f.substr(NameStart(f))); }

std::string ExtractFileExt(std::string_view f) {
  const std::size_t start = NameStart(f);
  const std::size_t dot = f.rfind('.');
  // A dot inside a folder name is no extension: "dir.d\name" has none. The result includes the
  // dot.
  if (dot == std::string_view::npos || dot < start) return {};
  return std::string(f.substr(dot));
}

// ext is appended as given, so it must bring its own dot; a name without an extension just gains
// it.
std::string ChangeFileExt(std::string_view f, std::string_view ext) {
  const std::size_t start = NameStart(f);
  std::size_t dot = f.rfind('.');
  if (dot == std::string_view::npos || dot < start) dot = f.size();
  return std::string(f.substr(0, dot)) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view p) {
  std::string r(p);
  if (r.empty() || !IsPathDelimiter(r.back())) r += PathDelim;
  return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view p) {
  std::string r(p);
  if (!r.empty() && IsPathDelimiter(r.back())) r.pop_back();
  return r;
}

// ---- UTF-8

namespace {
// The character that starts at text[i]; its length in bytes, 0 when the
// bytes there are no UTF-8 (overlong forms and surrogates included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& c) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  // The length check comes first, so a character cut off at the end of the text is rejected
  // without reading past it.
  bool valid = length > 0 && i + length <= text.size();
  for (std::size_t k = 1; valid && k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    valid = (next & 0xC0) == 0x80;
    c = (c << 6) | (next & 0x3F);
  }
  // Smallest code point allowed for each length, indexed by length. The bytes C0 80 decode to 0,
  // below 0x80, and are rejected as overlong.
  static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (valid && (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
  return valid ? length : 0;
}
} // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(text, i, c);
    if (length == 0) {
      result += u'\uFFFD';
      // Skips a single byte, so decoding picks up again at the next valid character; each bad byte
      // yields one U+FFFD.
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      // Splits the remaining 20 bits into two halves: U+1F600 leaves 0xF600, giving D83D and DE00.
      c -= 0x10000;
      result += static_cast<char16_t>(0xD800 + (c >> 10));
      result += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      result += static_cast<char16_t>(c);
    }
    i += length;
  }
  return result;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(text, i, c);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form, so it becomes U+FFFD and the output
      // stays valid.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      result += static_cast<char>(c);
    } else if (c < 0x800) {
      result += static_cast<char>(0xC0 | (c >> 6));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      result += static_cast<char>(0xE0 | (c >> 12));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      result += static_cast<char>(0xF0 | (c >> 18));
      result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return result;
}

// Steps back over at most three continuation bytes to find the lead byte, then decodes from there
// to see whether those bytes form one character.
void PopLastCharacter(std::string& text) {
  if (text.empty()) return;
  std::size_t start = text.size() - 1;
  while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const std::u16string last = Utf8ToUtf16(std::string_view(text).substr(start));
  // One unit or a surrogate pair means one character, removed whole. Otherwise the tail is
  // malformed and only its last byte goes: "a" followed by a stray A9 decodes to two units, so the
  // "a" stays.
  text.resize(last.size() == 1 || (last.size() == 2 && last[0] >= 0xD800 && last[0] <= 0xDBFF) ? start : text.size() - 1);
}

std::string AnsiToUtf8(std::string_view text) { return Utf16ToUtf8(AnsiToWide(text)); }

std::string Utf8ToAnsi(std::string_view text) {
  // No ANSI code page has characters beyond the first plane: one '?' each.
  std::u16string wide = Utf8ToUtf16(text);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size();
    // Compacts in place; kept never passes i, so no unit is overwritten before it is read.
    wide[kept++] = pair ? u'?' : wide[i];
    if (pair) ++i;
  }
  wide.resize(kept);
  return WideToAnsi(wide);
}

// Maps a Windows font charset number to its code page, such as 204 to 1251; 0 means the charset is
// not in the table.
unsigned CharsetCodePage(int charset) {
  static constexpr struct {
    int Charset;
    unsigned CodePage;
  } table[] = {{0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {161, 1253},
               {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},
               {238, 1250}, {77, 10000}};
  for (const auto& entry : table)
    if (entry.Charset == charset) return entry.CodePage;
  return 0;
}

std::string CodePageToUtf8(std::string_view text, unsigned codePage) {
  return Utf16ToUtf8(CodePageToWide(text, codePage));
}

} // namespace classlib
