/*
 * Checks the conversion of colour texts to values and back, where the text that comes back may
 * differ from the one given: 16711680 is 0xFF0000, blue in the top byte, and returns as clBlue.
 */
#include "ColorNames.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

using namespace classlib;

TEST(ColorNames, TextsBothWays) {
  struct {
    const char* text;
    TColor color;
    const char* back;
  } cases[] = {
      {"clYellow", clYellow, "clYellow"},      {"CLYELLOW", clYellow, "clYellow"},
      {"clWindow", clWindow, "clWindow"},      {"16711680", clBlue, "clBlue"},
      {"255", clRed, "clRed"},                 {"14539042", 14539042, "$00DDD922"},
      {"$00DDD922", 14539042, "$00DDD922"},    {"0x10", 16, "$00000010"},
      {"clMoneyGreen", clMoneyGreen, "clMoneyGreen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringToColor(c.text), c.color);
    EXPECT_EQ(ColorToString(c.color), c.back);
  }
  // Empty, unknown, half-numeric, digitless and too large texts must all throw.
  for (const char* bad : {"", "zzz", "clFoo", "12a", "$", "99999999999"}) EXPECT_THROW(StringToColor(bad), EConvertError) << bad;
}
