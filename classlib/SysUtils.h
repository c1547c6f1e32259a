// Text, number and file-name helpers of the class library. Texts are byte
// strings in the system's ANSI code page; case rules are ASCII only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace classlib {

// The general exception class: an error with a message for the user and the log.
class Exception : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A text that is not the number or value asked for.
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

char UpCase(char c);
char LoCase(char c);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Case-insensitive comparisons (ASCII letters only).
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);
// Position of sub in s ignoring case, npos when absent.
std::size_t PosText(std::string_view sub, std::string_view s, std::size_t from = 0);

std::string Trim(std::string_view s);      // cuts bytes <= ' ' at both ends
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

std::string IntToStr(std::int64_t v);
std::string IntToHex(std::uint64_t v, int digits);
// Decimal or "$"/"0x" hexadecimal with optional sign; false on any other text.
bool TryStrToInt(std::string_view s, std::int64_t& out);
std::int64_t StrToIntDef(std::string_view s, std::int64_t def);
bool TryStrToFloat(std::string_view s, double& out);
double StrToFloatDef(std::string_view s, double def);

// printf-style formatting into a string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::string StringReplaceAllText(std::string_view s, std::string_view from, std::string_view to);
std::vector<std::string> SplitString(std::string_view s, char sep);

// File names: both '\' and '/' separate folders; ':' ends a drive.
#ifdef _WIN32
inline constexpr char PathDelim = '\\';
#else
inline constexpr char PathDelim = '/';
#endif
bool IsPathDelimiter(char c);
std::string ExtractFilePath(std::string_view fileName);   // with trailing delimiter
std::string ExtractFileDir(std::string_view fileName);    // without it
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName);    // with the dot
std::string ChangeFileExt(std::string_view fileName, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);

// UTF-8, the form of the texts on the screen (see Utf8.h). Invalid UTF-8
// and lone surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Whether the text is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text);
// Texts of the system's ANSI code page (file names, paths, tags,
// preferences) and of another code page as UTF-8.
std::string AnsiToUtf8(std::string_view text);
std::string CodePageToUtf8(std::string_view text, unsigned codePage);
// UTF-8 in the system's ANSI code page: bytes that are no UTF-8 and
// characters the code page lacks become '?'.
std::string Utf8ToAnsi(std::string_view text);
// Removes the last character of a UTF-8 text: a whole sequence at its end,
// else one byte.
void PopLastCharacter(std::string& text);

} // namespace classlib

// Platform parts (SysUtils_win.cpp, SysUtils_posix.cpp).
namespace classlib {

bool FileExists(const std::string& fileName);
bool DirectoryExists(const std::string& dir);
bool CreateDir(const std::string& dir); // one level; false when it fails
// Names of the files (not folders) matching "folder<delimiter>mask", in the
// system's order.
std::vector<std::string> FindFileNames(const std::string& pattern);
// UTF-16 text in the system's ANSI code page; characters the code page lacks
// become '?'. Without an ANSI code page (POSIX) the code page is Latin-1.
std::string WideToAnsi(std::u16string_view text);
// The reverse: ANSI text (Latin-1 on POSIX) as UTF-16.
std::u16string AnsiToWide(std::string_view text);
// Text of a Windows code page as UTF-16; 0 is the system's ANSI code page.
// Without code pages (POSIX) every code page reads as Latin-1.
std::u16string CodePageToWide(std::string_view text, unsigned codePage);
// The local date and time as days since 30 December 1899 00:00, the
// fraction being the time of day.
double Now();
// Upper case by the letters of the system's ANSI code page (Latin-1 on POSIX).
std::string AnsiUpperCase(std::string_view s);

} // namespace classlib
