/*
 * Converts colours to text and back through one table. ColorToString and StringToColor try the
 * table first and fall back to a number, so what the first writes the second can read. Lookups
 * walk the table from the front, which makes the order of entries decide between equal values. The
 * plain lookups report a miss with false, while StringToColor raises EConvertError.
 */
#include "ColorNames.h"

#include "SysUtils.h"

#include <cstdio>

namespace classlib {

const std::vector<TColorName>& ColorNames() {
  // Built once, on the first call, and shared by later callers. System entries carry an index in
  // their low bits; 25 has no entry, so ColorToString writes that colour as digits.
  static const std::vector<TColorName> names = {
      {clBlack, "clBlack", cgStandard},
      {clMaroon, "clMaroon", cgStandard},
      {clGreen, "clGreen", cgStandard},
      {clOlive, "clOlive", cgStandard},
      {clNavy, "clNavy", cgStandard},
      {clPurple, "clPurple", cgStandard},
      {clTeal, "clTeal", cgStandard},
      {clGray, "clGray", cgStandard},
      {clSilver, "clSilver", cgStandard},
      {clRed, "clRed", cgStandard},
      {clLime, "clLime", cgStandard},
      {clYellow, "clYellow", cgStandard},
      {clBlue, "clBlue", cgStandard},
      {clFuchsia, "clFuchsia", cgStandard},
      {clAqua, "clAqua", cgStandard},
      {clWhite, "clWhite", cgStandard},
      {clMoneyGreen, "clMoneyGreen", cgExtended},
      {clSkyBlue, "clSkyBlue", cgExtended},
      {clCream, "clCream", cgExtended},
      {clMedGray, "clMedGray", cgExtended},
      {clSystemColor | 0, "clScrollBar", cgSystem},
      {clSystemColor | 1, "clBackground", cgSystem},
      {clSystemColor | 2, "clActiveCaption", cgSystem},
      {clSystemColor | 3, "clInactiveCaption", cgSystem},
      {clSystemColor | 4, "clMenu", cgSystem},
      {clSystemColor | 5, "clWindow", cgSystem},
      {clSystemColor | 6, "clWindowFrame", cgSystem},
      {clSystemColor | 7, "clMenuText", cgSystem},
      {clSystemColor | 8, "clWindowText", cgSystem},
      {clSystemColor | 9, "clCaptionText", cgSystem},
      {clSystemColor | 10, "clActiveBorder", cgSystem},
      {clSystemColor | 11, "clInactiveBorder", cgSystem},
      {clSystemColor | 12, "clAppWorkSpace", cgSystem},
      {clSystemColor | 13, "clHighlight", cgSystem},
      {clSystemColor | 14, "clHighlightText", cgSystem},
      {clSystemColor | 15, "clBtnFace", cgSystem},
      {clSystemColor | 16, "clBtnShadow", cgSystem},
      {clSystemColor | 17, "clGrayText", cgSystem},
      {clSystemColor | 18, "clBtnText", cgSystem},
      {clSystemColor | 19, "clInactiveCaptionText", cgSystem},
      {clSystemColor | 20, "clBtnHighlight", cgSystem},
      {clSystemColor | 21, "cl3DDkShadow", cgSystem},
      {clSystemColor | 22, "cl3DLight", cgSystem},
      {clSystemColor | 23, "clInfoText", cgSystem},
      {clSystemColor | 24, "clInfoBk", cgSystem},
      {clSystemColor | 26, "clHotLight", cgSystem},
      {clSystemColor | 27, "clGradientActiveCaption", cgSystem},
      {clSystemColor | 28, "clGradientInactiveCaption", cgSystem},
      {clSystemColor | 29, "clMenuHighlight", cgSystem},
      {clSystemColor | 30, "clMenuBar", cgSystem},
      {clNone, "clNone", cgSpecial},
      {clDefault, "clDefault", cgSpecial},
  };
  return names;
}

// On a miss name keeps its old value; IdentToColor treats color the same way.
bool ColorToIdent(TColor color, std::string& name) {
  for (const TColorName& entry : ColorNames())
    if (entry.Value == color) {
      name = entry.Name;
      return true;
    }
  return false;
}

bool IdentToColor(std::string_view name, TColor& color) {
  for (const TColorName& entry : ColorNames())
    if (CompareText(entry.Name, name) == 0) {
      color = entry.Value;
      return true;
    }
  return false;
}

std::string ColorToString(TColor color) {
  std::string name;
  if (ColorToIdent(color, name)) return name;
  char text[16];
  // The digits are padded with zeros, so 0x123456 gives $00123456; with the sign and the closing
  // zero that is 10 of the 16 bytes.
  std::snprintf(text, sizeof text, "$%.8X", static_cast<unsigned>(color));
  return text;
}

TColor StringToColor(std::string_view text) {
  TColor color = 0;
  if (IdentToColor(text, color)) return color;
  std::string_view digits = text;
  int base = 10;
  bool negative = false;
  // The minus comes before the prefix: "-$10" is read, "$-10" fails at the digit test.
  if (!digits.empty() && digits[0] == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  if (digits.starts_with("$")) {
    base = 16;
    digits.remove_prefix(1);
  } else if (digits.starts_with("0x") || digits.starts_with("0X")) {
    base = 16;
    digits.remove_prefix(2);
  }
  // The length limit keeps value far below the 64-bit range: ten decimal digits reach
  // 9,999,999,999 at most. Leading zeros count, so nine hexadecimal digits fail whatever their
  // value, and a bare "$" fails as empty.
  if (digits.empty() || digits.size() > (base == 16 ? 8u : 10u))
    throw EConvertError("'" + std::string(text) + "' is not a valid colour");
  std::uint64_t value = 0;
  for (const char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    // d is still -1 for a blank, a second sign or a hexadecimal letter in a decimal number.
    if (d < 0) throw EConvertError("'" + std::string(text) + "' is not a valid colour");
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  // Only decimal text can get this far with too much: 4294967295 passes, 4294967296 does not.
  if (value > 0xFFFFFFFFu) throw EConvertError("'" + std::string(text) + "' is not a valid colour");
  const auto bits = static_cast<std::uint32_t>(value);
  // Negation wraps in unsigned arithmetic, so "-1" gives the bits 0xFFFFFFFF.
  return static_cast<TColor>(negative ? 0u - bits : bits);
}

} // namespace classlib
