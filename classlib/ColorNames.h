// Colours by name ("clRed", "clBtnFace") and as text: the table of named
// colours (standard, extended and system ones) and the conversions both ways.
#pragma once

#include "Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace classlib {

constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

enum TColorGroup { cgStandard, cgExtended, cgSystem, cgSpecial };
struct TColorName {
  TColor Value;
  const char* Name;
  TColorGroup Group;
};

// Standard colours first, then the extended, system and special (clNone,
// clDefault) ones.
const std::vector<TColorName>& ColorNames();
// The name of a colour of the table.
bool ColorToIdent(TColor color, std::string& name);
// A name of the table, compared without regard to case.
bool IdentToColor(std::string_view name, TColor& color);
// The name, or "$" and eight hexadecimal digits.
std::string ColorToString(TColor color);
// A name of the table or an integer (decimal, or hexadecimal after "$" or
// "0x"); raises EConvertError otherwise.
TColor StringToColor(std::string_view text);

} // namespace classlib
