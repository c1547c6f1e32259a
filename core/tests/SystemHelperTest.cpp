/*
 * Checks the text helpers for times, numbers, points and DirectX versions against tables of inputs
 * and expected results. The cases are independent and share no state; most pin down what malformed
 * input gives.
 */
#include "SystemHelper.h"

#include "SysUtils.h"

#include <gtest/gtest.h>

using classlib::TPoint;

TEST(SystemHelper, FormatTime) {
  // Times are in units of 100 ns: 36610000000 is 3661 s, or 1:01:01. Hours run past 24, negative
  // times count as zero, milliseconds are cut off, and an unknown macro such as {h} stays in the
  // text.
  struct Case { const char* templ; std::int64_t time; const char* text; };
  for (const Case& c : {Case{"{H}:{M}:{S}", 36'610'000'000, "1:01:01"},
                        Case{"{H}:{M}:{S}", 3'725'000'000'000, "103:28:20"},
                        Case{"{H}:{M}:{S}", -1, "0:00:00"},
                        Case{"{m}|{M}|{h}", 3'000'000'000, "5|05|{h}"},
                        Case{"{m}", 0, "0"},
                        Case{"{S}.{MS} {S}", 12'345'678, "01.234 01"},
                        Case{"no macros", 1, "no macros"}})
    EXPECT_EQ(TSystemHelper::FormatTime(c.templ, c.time), c.text) << c.templ << ' ' << c.time;
}

TEST(SystemHelper, NumbersAndPoints) {
  EXPECT_EQ(TSystemHelper::GetNumber("1:23:45", 1), 23);
  EXPECT_EQ(TSystemHelper::GetNumber("1::45", 2), 45);
  EXPECT_EQ(TSystemHelper::GetNumber("1::45", 1), 0);
  EXPECT_EQ(TSystemHelper::GetNumber("1::45", 5), 0);
  // The minus sign separates too: the parts are 50, an empty one, 3 and 7, so index 2 gives 3.
  EXPECT_EQ(TSystemHelper::GetNumber("50,-3,7", 2), 3);
  EXPECT_EQ(TSystemHelper::JoinNumbers(',', {50, -3, 7}), "50,-3,7");
  EXPECT_EQ(TSystemHelper::JoinNumbers(',', {}), "");
  EXPECT_EQ(TSystemHelper::PointToText({-5, 120}), "-5,120");

  // The lenient reading keeps the numbers before the first bad part, the strict one wants both:
  // 12,x gives 12,0 and 0,0.
  struct Case { const char* text; TPoint lenient; TPoint strict; };
  for (const Case& c : {Case{"12,x", {12, 0}, {0, 0}}, Case{"abc", {0, 0}, {0, 0}}, Case{"7", {7, 0}, {0, 0}},
                        Case{"10,20", {10, 20}, {10, 20}}, Case{"-60,1", {-60, 1}, {-60, 1}},
                        Case{"a,3", {0, 0}, {0, 0}}, Case{"436, 267", {436, 267}, {436, 267}}}) {
    EXPECT_EQ(TSystemHelper::TextToPoint(c.text), c.lenient) << c.text;
    EXPECT_EQ(StrToPoint(c.text), c.strict) << c.text;
  }
}

TEST(SystemHelper, DirectXVersion) {
  EXPECT_FALSE(IsDirectX8Version("4.07.00.0700"));
  EXPECT_FALSE(IsDirectX8Version("4.05.01.1721"));
  EXPECT_TRUE(IsDirectX8Version("4.08.01.0881"));
  EXPECT_TRUE(IsDirectX8Version("4.09.00.0904"));
  // A higher first part is enough, whatever the second; with a first part of 4, the second must be
  // at least 08.
  EXPECT_TRUE(IsDirectX8Version("5.03.00.0000"));
  for (const char* bad : {"", "x.09", "4.x9", "4.0"})
    EXPECT_THROW(IsDirectX8Version(bad), classlib::EConvertError) << bad;
}
