/*
 * Checks that a time kept at a changing rate carries on from its value at each change, maps back
 * to the other clock and never goes back.
 */
#include "RatedTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(RatedTime, GoesOnFromWhereItWasAtEachRateAndNeverBack) {
  TRatedTime time;
  EXPECT_EQ(time.At(1000), 1000) << "the other clock's time until the rate changes";
  EXPECT_EQ(time.BaseAt(1500), 1500);

  time.SetRate(2.0, 1000);
  EXPECT_EQ(time.At(1000), 1000);
  EXPECT_EQ(time.At(1500), 2000);
  EXPECT_EQ(time.BaseAt(3000), 2000) << "an advise comes at the rate";
  EXPECT_EQ(time.BaseAt(500), 750) << "a time past comes at once";

  // By then the time is 1000 + 1000 * 2 = 3000, so 5000 comes at 2000 + 2000 / 0.5 = 6000.
  time.SetRate(0.5, 2000);
  EXPECT_EQ(time.At(2000), 3000);
  EXPECT_EQ(time.At(4000), 4000);
  EXPECT_EQ(time.BaseAt(5000), 6000);
  EXPECT_EQ(time.At(3000), 4000) << "the other clock read behind: the time stays";

  for (const double ignored : {0.0, -1.0, std::nan("")}) {
    time.SetRate(ignored, 4000);
    EXPECT_EQ(time.Rate(), 0.5);
    EXPECT_EQ(time.At(6000), 5000);
  }
  EXPECT_EQ(time.BaseAt(std::numeric_limits<std::int64_t>::max()), 9200000000000000000) << "no overflow";
}
